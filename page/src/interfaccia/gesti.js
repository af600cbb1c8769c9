// Pointer gestures on the canvas, as small states. A press picks the state (panning, dragging
// what is chosen, a rubber band, connecting from the handle); the state then handles the moves
// and the release. The wheel pans and, with Ctrl, zooms; a double click renames or makes an entity.
import { scatola } from "../disegno/disegno.js";

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaGesti(ed) {
    const { ascolta, cambia, provvisorio, schemaAttuale } = ed.documento;
    const { ha, inverti, scegli, scelte } = ed.scelta;
    const { guida, puntoModello, togliGuide, trasformazione, trasla, zoom } = ed.vista;
    const { rinomina, chiudiRinomina, inCorso } = ed.rinomina;
    const { collega, aggiungiEntita, preparaSpostamento } = ed.modifica;
    const { apriCardinalita } = ed.cardinalita;
    const tela = ed.pagina.$("tela");
    /** @typedef {import("../disegno/forme").Punto} Punto */
    /** @typedef {{ muovi(e: PointerEvent, p: Punto): void, fine(e: PointerEvent | null): void }} Gesto */

    // The gesture under way, or null.
    /** @type {Gesto | null} */
    let gesto = null;
    // Space held down: a press of the left button pans.
    let spazio = false;

    /** @param {boolean} giu */
    function tieniSpazio(giu) {
        spazio = giu;
    }
    // Escape: the gesture under way stops where it is.
    function lascia() {
        gesto = null;
    }

    // Panning: the view follows the pointer.
    /**
     * @param {PointerEvent} e
     * @returns {Gesto}
     */
    function pan(e) {
        const x = e.clientX, y = e.clientY, { tx, ty } = trasformazione();
        return {
            muovi(ev) { trasla(tx + ev.clientX - x, ty + ev.clientY - y); },
            fine() {},
        };
    }

    // Dragging what is chosen: entities and relationships on the grid (freely with Alt),
    // attributes and components anywhere. The moves are one step, recorded at the release.
    /**
     * @param {Punto} p0
     * @returns {Gesto}
     */
    function trascina(p0) {
        const applica = preparaSpostamento();
        let mosso = false;
        return {
            muovi(e, p) {
                const dx = p.x - p0.x, dy = p.y - p0.y;
                if (!applica || (!mosso && Math.hypot(dx, dy) * trasformazione().k < 3)) return;
                mosso = true;
                provvisorio((s, i) => applica(i, dx, dy, e.altKey ? "intero" : "griglia"));
            },
            fine() { if (mosso) cambia("spostamento", () => {}); },
        };
    }

    // A rubber band: what it touches joins what was chosen before.
    /**
     * @param {Punto} p0
     * @returns {Gesto}
     */
    function banda(p0) {
        const prima = scelte();
        /** @type {Punto | null} */
        let p1 = null;
        return {
            muovi(e, p) {
                const r = guida("banda");
                r.setAttribute("x", String(Math.min(p.x, p0.x)));
                r.setAttribute("y", String(Math.min(p.y, p0.y)));
                r.setAttribute("width", String(Math.abs(p.x - p0.x)));
                r.setAttribute("height", String(Math.abs(p.y - p0.y)));
                p1 = p;
            },
            fine() {
                if (!p1) return;
                const x0 = Math.min(p0.x, p1.x), x1 = Math.max(p0.x, p1.x);
                const y0 = Math.min(p0.y, p1.y), y1 = Math.max(p0.y, p1.y);
                const s = schemaAttuale();
                const toccati = [...s.entita, ...s.relazioni].filter((x) => {
                    const b = scatola(x);
                    return b.x < x1 && b.x + b.w > x0 && b.y < y1 && b.y + b.h > y0;
                }).map((x) => x.id);
                scegli([...new Set([...prima, ...toccati])]);
            },
        };
    }

    // A press on a participation's cardinality label: released, it opens the quick pick.
    /**
     * @param {string} id
     * @returns {Gesto}
     */
    function etichettaCardinalita(id) {
        return {
            muovi() {},
            fine(e) { if (e) apriCardinalita(id); },
        };
    }

    // Connecting: a line from the handle; released on an element, the two are connected.
    /**
     * @param {string} da
     * @param {Punto} p0
     * @returns {Gesto}
     */
    function collegamento(da, p0) {
        return {
            muovi(e, p) {
                const l = guida("filo");
                l.setAttribute("x1", String(p0.x));
                l.setAttribute("y1", String(p0.y));
                l.setAttribute("x2", String(p.x));
                l.setAttribute("y2", String(p.y));
            },
            fine(e) {
                if (!e) return;
                const sotto = document.elementFromPoint(e.clientX, e.clientY);
                const nodo = /** @type {HTMLElement | null} */ (sotto && sotto.closest("[data-id]"));
                if (nodo) collega(da, /** @type {string} */ (nodo.dataset.id));
            },
        };
    }

    tela.addEventListener("pointerdown", (e) => {
        const t = /** @type {HTMLElement} */ (e.target);
        if (inCorso()) chiudiRinomina(true);
        tela.focus({ preventScroll: true });
        const p = puntoModello(e);
        if (e.button === 1 || (e.button === 0 && spazio)) {
            gesto = pan(e);
        } else if (e.button !== 0) {
            return;
        } else if (t.classList.contains("maniglia")) {
            gesto = collegamento(/** @type {string} */ (t.dataset.da), p);
        } else if (t.matches("text.card[data-id]") && !e.shiftKey && !e.ctrlKey) {
            const id = /** @type {string} */ (t.dataset.id);
            scegli([id]);
            gesto = etichettaCardinalita(id);
        } else {
            const nodo = /** @type {HTMLElement | null} */ (t.closest("[data-id]"));
            if (nodo) {
                const id = /** @type {string} */ (nodo.dataset.id);
                if (e.shiftKey || e.ctrlKey) {
                    inverti(id);
                    return;
                }
                if (!ha(id)) scegli([id]);
                gesto = trascina(p);
            } else {
                if (!e.shiftKey) scegli([]);
                gesto = banda(p);
            }
        }
        try {
            tela.setPointerCapture(e.pointerId);
        } catch (err) {
            // A pointer that is already gone: the gesture goes on without capture.
        }
        e.preventDefault();
    });

    tela.addEventListener("pointermove", (e) => {
        if (gesto) gesto.muovi(e, puntoModello(e));
    });

    /** @param {PointerEvent | null} e */
    function fineGesto(e) {
        if (!gesto) return;
        const g = gesto;
        gesto = null;
        togliGuide();
        g.fine(e);
    }
    tela.addEventListener("pointerup", fineGesto);
    tela.addEventListener("pointercancel", () => fineGesto(null));

    // The gesture under way ends where it is (a drag becomes its step), before another document
    // takes the open one's place.
    function chiudiGesto() {
        fineGesto(null);
    }
    // One that is still under way then belongs to no document: it stops.
    ascolta((tipo) => {
        if (tipo === "nuovo") gesto = null;
    });

    // The canvas holds the pointer's capture from each press, so the event's target is the canvas
    // itself: what was double-clicked is what lies under the pointer.
    tela.addEventListener("dblclick", (e) => {
        const sotto = document.elementFromPoint(e.clientX, e.clientY);
        const nodo = /** @type {HTMLElement | null} */ (sotto && tela.contains(sotto) ? sotto.closest("[data-id]") : null);
        if (nodo) rinomina(/** @type {string} */ (nodo.dataset.id));
        else aggiungiEntita(puntoModello(e));
    });

    tela.addEventListener("wheel", (e) => {
        e.preventDefault();
        if (e.ctrlKey) {
            const r = tela.getBoundingClientRect();
            zoom(Math.exp(-e.deltaY * 0.0015), e.clientX - r.left, e.clientY - r.top);
        } else {
            const { tx, ty } = trasformazione();
            trasla(tx - (e.shiftKey ? e.deltaY : e.deltaX), ty - (e.shiftKey ? 0 : e.deltaY));
        }
    }, { passive: false });

    return { tieniSpazio, lascia, chiudiGesto };
}
