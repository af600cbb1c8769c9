// Pointer gestures on the canvas, as small states. A press picks the state (panning, dragging
// what is chosen, a rubber band, connecting from the handle); the state then handles the moves
// and the release. The wheel pans and, with Ctrl, zooms; a double click renames or makes an entity.
import * as documento from "../modello/documento.js";
import * as scelta from "./scelta.js";
import * as vista from "./vista.js";
import { scatola } from "../disegno/disegno.js";
import { rinomina, chiudiRinomina, inCorso } from "./rinomina.js";
import { collega, nuovaEntita, preparaSpostamento } from "./modifica.js";
import { apriCardinalita } from "./cardinalita.js";

const tela = document.getElementById("tela");

// The gesture under way (an object with muovi and fine), or null.
let gesto = null;
// Space held down: a press of the left button pans.
let spazio = false;

export function tieniSpazio(giu) {
    spazio = giu;
}
// Escape: the gesture under way stops where it is.
export function lascia() {
    gesto = null;
}

// Panning: the view follows the pointer.
function pan(e) {
    const x = e.clientX, y = e.clientY, { tx, ty } = vista.trasformazione();
    return {
        muovi(ev) { vista.trasla(tx + ev.clientX - x, ty + ev.clientY - y); },
        fine() {},
    };
}

// Dragging what is chosen: entities and relationships on the grid (freely with Alt),
// attributes and components anywhere. The moves are one step, recorded at the release.
function trascina(p0) {
    const applica = preparaSpostamento();
    let mosso = false;
    return {
        muovi(e, p) {
            const dx = p.x - p0.x, dy = p.y - p0.y;
            if (!applica || (!mosso && Math.hypot(dx, dy) * vista.trasformazione().k < 3)) return;
            mosso = true;
            documento.provvisorio((s, i) => applica(i, dx, dy, e.altKey ? "intero" : "griglia"));
        },
        fine() { if (mosso) documento.cambia(() => {}); },
    };
}

// A rubber band: what it touches joins what was chosen before.
function banda(p0) {
    const prima = scelta.scelte();
    let p1 = null;
    return {
        muovi(e, p) {
            const r = vista.guida("banda");
            r.setAttribute("x", Math.min(p.x, p0.x));
            r.setAttribute("y", Math.min(p.y, p0.y));
            r.setAttribute("width", Math.abs(p.x - p0.x));
            r.setAttribute("height", Math.abs(p.y - p0.y));
            p1 = p;
        },
        fine() {
            if (!p1) return;
            const x0 = Math.min(p0.x, p1.x), x1 = Math.max(p0.x, p1.x);
            const y0 = Math.min(p0.y, p1.y), y1 = Math.max(p0.y, p1.y);
            const s = documento.schemaAttuale();
            const toccati = [...s.entita, ...s.relazioni].filter((x) => {
                const b = scatola(x);
                return b.x < x1 && b.x + b.w > x0 && b.y < y1 && b.y + b.h > y0;
            }).map((x) => x.id);
            scelta.scegli([...new Set([...prima, ...toccati])]);
        },
    };
}

// A press on a participation's cardinality label: released, it opens the quick pick.
function etichettaCardinalita(id) {
    return {
        muovi() {},
        fine(e) { if (e) apriCardinalita(id); },
    };
}

// Connecting: a line from the handle; released on an element, the two are connected.
function collegamento(da, p0) {
    return {
        muovi(e, p) {
            const l = vista.guida("filo");
            l.setAttribute("x1", p0.x);
            l.setAttribute("y1", p0.y);
            l.setAttribute("x2", p.x);
            l.setAttribute("y2", p.y);
        },
        fine(e) {
            if (!e) return;
            const sotto = document.elementFromPoint(e.clientX, e.clientY);
            const nodo = sotto && sotto.closest("[data-id]");
            if (nodo) collega(da, nodo.dataset.id);
        },
    };
}

tela.addEventListener("pointerdown", (e) => {
    if (inCorso()) chiudiRinomina(true);
    tela.focus({ preventScroll: true });
    const p = vista.puntoModello(e);
    if (e.button === 1 || (e.button === 0 && spazio)) {
        gesto = pan(e);
    } else if (e.button !== 0) {
        return;
    } else if (e.target.classList.contains("maniglia")) {
        gesto = collegamento(e.target.dataset.da, p);
    } else if (e.target.matches("text.card[data-id]") && !e.shiftKey && !e.ctrlKey) {
        scelta.scegli([e.target.dataset.id]);
        gesto = etichettaCardinalita(e.target.dataset.id);
    } else {
        const nodo = e.target.closest("[data-id]");
        if (nodo) {
            const id = nodo.dataset.id;
            if (e.shiftKey || e.ctrlKey) {
                scelta.inverti(id);
                return;
            }
            if (!scelta.ha(id)) scelta.scegli([id]);
            gesto = trascina(p);
        } else {
            if (!e.shiftKey) scelta.scegli([]);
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
    if (gesto) gesto.muovi(e, vista.puntoModello(e));
});

function fineGesto(e) {
    if (!gesto) return;
    const g = gesto;
    gesto = null;
    vista.togliGuide();
    g.fine(e);
}
tela.addEventListener("pointerup", fineGesto);
tela.addEventListener("pointercancel", () => fineGesto(null));

// The gesture under way ends where it is (a drag becomes its step), before another document
// takes the open one's place.
export function chiudiGesto() {
    fineGesto(null);
}
// One that is still under way then belongs to no document: it stops.
documento.ascolta((tipo) => {
    if (tipo === "nuovo") gesto = null;
});

// The canvas holds the pointer's capture from each press, so the event's target is the canvas
// itself: what was double-clicked is what lies under the pointer.
tela.addEventListener("dblclick", (e) => {
    const sotto = document.elementFromPoint(e.clientX, e.clientY);
    const nodo = sotto && tela.contains(sotto) ? sotto.closest("[data-id]") : null;
    if (nodo) rinomina(nodo.dataset.id);
    else nuovaEntita(vista.puntoModello(e));
});

tela.addEventListener("wheel", (e) => {
    e.preventDefault();
    if (e.ctrlKey) {
        const r = tela.getBoundingClientRect();
        vista.zoom(Math.exp(-e.deltaY * 0.0015), e.clientX - r.left, e.clientY - r.top);
    } else {
        const { tx, ty } = vista.trasformazione();
        vista.trasla(tx - (e.shiftKey ? e.deltaY : e.deltaX), ty - (e.shiftKey ? 0 : e.deltaY));
    }
}, { passive: false });
