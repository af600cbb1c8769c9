// The view: zoom and pan, and the drawn SVG. Only what is in view (with a margin) is in the
// document, so a large diagram stays quick to draw; each element's markup is kept and compared,
// and only what changed is touched. The drawing is made from the document and the selection.
import { disegnaNodo, disegnaPartecipazioni, disegnaGeneralizzazione, scatola, limiti, limitiStimati, ingombro, pianoDi, pianoDiAPassi, ricordaPiano, attorno } from "../disegno/disegno.js";
import { dentro } from "../disegno/geometria.js";
import { aPezzi } from "../comune/pezzi.js";
import { IndiceVista } from "../disegno/griglia.js";

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaVista(ed) {
    const { ascolta, ascoltaTocchi, generazioneIndice, schemaAttuale, trova, versioneSchema } = ed.documento;
    const { insieme, soloScelto } = ed.scelta;
    /** @template T @typedef {import("../modello/schema").Letto<T>} Letto */
    /** @typedef {Letto<import("../modello/schema").Schema>} SchemaL */
    /** @typedef {import("../disegno/forme").Piano} Piano */
    /** @typedef {import("../disegno/forme").Riquadro} Riquadro */
    /** @typedef {import("../disegno/forme").Scatola} Scatola */
    /** @typedef {{ tx: number, ty: number, k: number }} Trasformazione */
    /** @typedef {[Element, string, string]} Gruppo a layer, a key, the markup */

    /** @typedef {import("../disegno/forme").Posa} Posa */
    /** @typedef {Map<string, [Posa | undefined, Posa]>} Epoca the places changed while the document stayed in one state: id -> [before, after] */
    // What the places of each state of the document became, as the history keeps its steps: the
    // states an undo goes back to, those a redo makes again, and the present one. An undo finds
    // the figure it goes back to, a redo the one it makes again.
    /** @type {Epoca[]} */
    const primaDi = [];
    /** @type {Epoca[]} */
    const dopoDi = [];
    /** @type {Epoca} */
    let epoca = new Map();
    // The state of the document whose places the present epoch holds.
    let ora = 0;
    // The automatic places of the open document's attributes, as its last plans chose them
    // (piano.js keeps each where it was while it stays free): id -> place.
    const posti = new (class extends Map {
        /**
         * @param {string} id
         * @param {Posa} v
         */
        set(id, v) {
            const prima = this.get(id), c = epoca.get(id);
            if (c) c[1] = v;
            else if (prima !== v) epoca.set(id, [prima, v]);
            return super.set(id, v);
        }
    })();
    /**
     * @param {Epoca} e
     * @param {0 | 1} i 0: the places before, 1: after
     */
    function riporta(e, i) {
        for (const [id, v] of e) {
            const p = v[i];
            if (p) Map.prototype.set.call(posti, id, p);
            else posti.delete(id);
        }
    }
    ascolta((tipo) => {
        const prima = ora;
        ora = versioneSchema();
        // A change that changed nothing leaves the document in its state.
        if (tipo === "passo" && ora !== prima) {
            primaDi.push(epoca);
            dopoDi.length = 0;
            epoca = new Map();
            // The document changed: the places read from its file are remembered ones from now on,
            // given up where something else comes to lie (an undo back gives them back as read).
            for (const [id, v] of posti) if (v.dalFile) posti.set(id, { ...v, dalFile: false });
        } else if (tipo === "unito") {
            dopoDi.length = 0;
        } else if (tipo === "annullato") {
            riporta(epoca, 0);
            dopoDi.push(epoca);
            epoca = primaDi.pop() || new Map();
        } else if (tipo === "ripetuto") {
            primaDi.push(epoca);
            epoca = /** @type {Epoca} */ (dopoDi.pop());
            riporta(epoca, 1);
        }
    });
    // Another document is open: none of the places remembered belong to it.
    function dimenticaPosti() {
        posti.clear();
        primaDi.length = dopoDi.length = 0;
        epoca = new Map();
        ora = versioneSchema();
    }
    // The places remembered, for the drawings made apart from the canvas (exports, print).
    function postiRicordati() {
        return posti;
    }

    const { $ } = ed.pagina;
    const tela = $("tela");
    const SVG = "http://www.w3.org/2000/svg";

    // Model to screen: screen = model * k + (tx, ty).
    /** @type {Trasformazione} */
    let vista = { tx: 40, ty: 40, k: 1 };

    // Zoomed out so far that a 13 px name is drawn less than about 2.4 pixels of the screen high
    // (k times the device's pixel ratio under this), the names and labels are a grey smear, never
    // words. They are then kept out of the layout (the "lontano" rule of stile.css): laying out
    // thousands of texts is most of what a large diagram costs whenever the canvas changes size.
    const LONTANO = 0.18;

    // The canvas's size in pixels, kept up to date without asking for a layout on every frame.
    const schermo = { w: tela.getBoundingClientRect().width, h: tela.getBoundingClientRect().height };
    // A canvas that only grows narrower or shorter (a side panel opening) keeps its pan and zoom, so
    // it shows part of what is drawn already: that is not drawn again, which in a large diagram
    // would be a long task on top of the panel's own layout; the next drawing leaves out the rest.
    new ResizeObserver(([voce]) => {
        const cresce = voce.contentRect.width > schermo.w || voce.contentRect.height > schermo.h;
        schermo.w = voce.contentRect.width;
        schermo.h = voce.contentRect.height;
        if (cresce) pianificaDisegno();
    }).observe(tela);

    // The plan of the last drawing (piano.js): where each attribute is drawn.
    /** @type {Piano | null} */
    let piano = null;
    // The plan made ahead for a change being made (cambiaDisegnando): its drawings draw from it.
    /** @type {Piano | null} */
    let preparato = null;
    // A gesture is moving things: the automatic places of attributes hold still until it ends.
    let fermo = false;
    /** @param {boolean} si */
    function fermaPosti(si) {
        fermo = si;
    }
    // Attributes just made, not drawn yet: their first place is chosen in view.
    /** @type {Set<string>} */
    const appenaFatti = new Set();
    /** @param {string} id */
    function nuovoInVista(id) {
        appenaFatti.add(id);
    }

    // key -> { g, s }: the group drawn for an element, and the markup it holds. Keys are the id behind
    // a prefix of its kind ("n:" a shape, "l:" a relationship's lines, "g:" a generalization), so no
    // id of one kind can take another's place. New groups are
    // gathered and added to their layer at once: one parse for many elements.
    /** @type {Map<string, { g: Element, s: string }>} */
    const cache = new Map();
    /**
     * @param {Element} strato
     * @param {string} chiave
     * @param {string} markup
     * @param {Set<string>} visti
     * @param {Gruppo[]} nuovi
     */
    function metti(strato, chiave, markup, visti, nuovi) {
        visti.add(chiave);
        const c = cache.get(chiave);
        if (!c) {
            nuovi.push([strato, chiave, markup]);
        } else if (c.s !== markup) {
            c.g.innerHTML = markup;
            c.s = markup;
        }
    }
    /**
     * @param {Gruppo[]} nuovi
     * @param {Map<string, { g: Element, s: string }>} [gruppiDi]
     */
    function aggiungiNuovi(nuovi, gruppiDi = cache) {
        for (const strato of new Set(nuovi.map((n) => n[0]))) {
            const qui = nuovi.filter((n) => n[0] === strato);
            const primo = strato.children.length;
            strato.insertAdjacentHTML("beforeend", qui.map((n) => "<g>" + n[2] + "</g>").join(""));
            qui.forEach(([, chiave, markup], i) => gruppiDi.set(chiave, { g: strato.children[primo + i], s: markup }));
        }
    }

    /** @param {SchemaL} schema */
    function identificanti(schema) {
        /** @type {Set<string>} */
        const s = new Set();
        for (const e of schema.entita) for (const a of e.identificatore.attributi) s.add(a);
        return s;
    }

    // What the pan and zoom v show, with a margin, in model coordinates: 300 pixels about the view;
    // far out, where that would be thousands of shapes more, less.
    /**
     * @param {Trasformazione} v
     * @returns {Riquadro}
     */
    function areaDi(v) {
        const m = Math.min(300 / v.k, 2000);
        return { x0: -v.tx / v.k - m, y0: -v.ty / v.k - m, x1: (schermo.w - v.tx) / v.k + m, y1: (schermo.h - v.ty) / v.k + m };
    }
    const inVista = () => areaDi(vista);

    // The groups of the drawing of schema from its plan p, about the area: [layer, key, markup] for
    // each, one at a time, so that a drawing can also be made a piece at a time.
    /**
     * @param {SchemaL} schema
     * @param {Piano} p
     * @param {Riquadro} area
     * @param {number} dettaglio
     * @param {{ has(id: string): boolean }} scelti
     * @param {Element} linee
     * @param {Element} nodi
     * @returns {Generator<Gruppo>}
     */
    function* gruppi(schema, p, area, dettaglio, scelti, linee, nodi) {
        const ids = identificanti(schema);
        const perId = new Map(schema.entita.map((e) => [e.id, e]));
        const ing = new Map();
        for (const x of schema.entita) ing.set(x.id, ingombro(x));
        for (const x of schema.relazioni) ing.set(x.id, ingombro(x));
        // Whether the boxes of an element and of those it joins, together, overlap the area; for
        // each relationship of a large diagram, so without making arrays.
        let u0 = Infinity, v0 = Infinity, u1 = -Infinity, v1 = -Infinity;
        /** @param {string} id */
        const prendi = (id) => {
            const b = ing.get(id);
            if (b) { u0 = Math.min(u0, b.x0); v0 = Math.min(v0, b.y0); u1 = Math.max(u1, b.x1); v1 = Math.max(v1, b.y1); }
        };
        const inArea = () => u0 < area.x1 && u1 > area.x0 && v0 < area.y1 && v1 > area.y0;
        for (const g of schema.generalizzazioni) {
            u0 = v0 = Infinity; u1 = v1 = -Infinity;
            prendi(g.padre);
            for (const f of g.figli) prendi(f);
            if (inArea()) yield [linee, "g:" + g.id, disegnaGeneralizzazione(g, perId, scelti, p)];
        }
        for (const r of schema.relazioni) {
            u0 = v0 = Infinity; u1 = v1 = -Infinity;
            prendi(r.id);
            for (const q of r.partecipazioni) prendi(q.entita);
            if (inArea()) yield [linee, "l:" + r.id, disegnaPartecipazioni(r, perId, scelti, dettaglio, p)];
        }
        for (const x of schema.entita) if (dentro(/** @type {Riquadro} */ (ing.get(x.id)), area)) yield [nodi, "n:" + x.id, disegnaNodo(x, ids, scelti, dettaglio, p)];
        for (const x of schema.relazioni) if (dentro(/** @type {Riquadro} */ (ing.get(x.id)), area)) yield [nodi, "n:" + x.id, disegnaNodo(x, ids, scelti, dettaglio, p)];
    }

    /** @param {string} id */
    function entitaDi(id) {
        const v = trova(id);
        return v && v.specie === "entita" ? v.obj : null;
    }

    // Where the elements are (griglia.js), made again after a step that changes the lists, and
    // told in between of each element changed.
    /** @type {IndiceVista | null} */
    let griglia = null;
    let generazione = -1;
    /** @type {Set<unknown>} */
    const toccati = new Set();
    ascoltaTocchi((radice) => { if (griglia) toccati.add(radice); });
    function grigliaAttuale() {
        const schema = schemaAttuale();
        if (!griglia || generazione !== generazioneIndice() || griglia.schema !== schema) {
            griglia = new IndiceVista(schema, entitaDi);
            generazione = generazioneIndice();
            toccati.clear();
        }
        for (const r of toccati) griglia.tocca(r);
        toccati.clear();
        return griglia;
    }
    // A schema whose elements are too many to look at one by one at every change.
    /** @param {SchemaL} s */
    const grande = (s) => s.entita.length + s.relazioni.length > 2000;
    /** @param {Riquadro} area */
    function parteAttorno(area) {
        return attorno(schemaAttuale(), area, entitaDi, grigliaAttuale().candidati(area));
    }

    /** @param {number} k */
    const dettaglioDi = (k) => (k >= 0.35 ? 2 : k >= 0.18 ? 1 : 0);

    // Far out nothing but the lines is drawn; nearer, only what is about the view is planned.
    /**
     * @param {SchemaL} schema
     * @param {Riquadro} area
     * @param {number} dettaglio
     */
    function pianoInVista(schema, area, dettaglio) {
        return pianoDi(schema, dettaglio === 0 ? { soloLinee: true, area } : { area, ricordo: posti, fermo, inVista: appenaFatti.size ? { ids: appenaFatti, area: visibile() } : null });
    }

    // pronto: a plan made just before (of the whole schema, or of the view as it is), to draw from
    // instead of planning again.
    /** @param {Piano | null} [pronto] */
    function disegna(pronto) {
        /** @type {Set<string>} */
        const visti = new Set();
        /** @type {Gruppo[]} */
        const nuovi = [];
        const area = inVista();
        const dettaglio = dettaglioDi(vista.k);
        // Of a large schema only the part about the view is planned and looked through (see attorno).
        const tutto = schemaAttuale();
        const schema = grande(tutto) ? parteAttorno(area) : tutto;
        tela.classList.toggle("lontano", vista.k * (window.devicePixelRatio || 1) < LONTANO);
        const p = (piano = pronto || preparato || pianoInVista(schema, area, dettaglio));
        for (const id of appenaFatti) if (p.attributi.has(id)) appenaFatti.delete(id);
        for (const [strato, chiave, markup] of gruppi(schema, p, area, dettaglio, insieme(), $("strato-linee"), $("strato-nodi"))) {
            metti(strato, chiave, markup, visti, nuovi);
        }
        aggiungiNuovi(nuovi);
        for (const [k, c] of cache) {
            if (!visti.has(k)) {
                c.g.remove();
                cache.delete(k);
            }
        }
        disegnaManiglia();
    }

    // The handle for connecting: on the only chosen entity or relationship.
    function disegnaManiglia() {
        const guide = $("strato-guide");
        const vecchia = guide.querySelector(".maniglia");
        if (vecchia) vecchia.remove();
        const uno = soloScelto();
        if (!uno || (uno.specie !== "entita" && uno.specie !== "relazione")) return;
        const b = scatola(uno.obj);
        const c = document.createElementNS(SVG, "circle");
        c.setAttribute("class", "maniglia");
        c.setAttribute("cx", String(b.x + b.w + (b.rombo ? -b.w / 2 : 0)));
        c.setAttribute("cy", String(b.rombo ? b.y - 8 : b.y));
        c.setAttribute("r", String(7));
        c.dataset.da = uno.obj.id;
        const titolo = document.createElementNS(SVG, "title");
        titolo.textContent = "Trascina per collegare";
        c.appendChild(titolo);
        guide.appendChild(c);
    }

    // A guide drawn over the diagram during a gesture: "banda" (a rectangle) or "filo" (a line).
    /** @param {"banda" | "filo"} tipo */
    function guida(tipo) {
        let g = $("strato-guide").querySelector("." + tipo);
        if (!g) {
            g = document.createElementNS(SVG, tipo === "banda" ? "rect" : "line");
            g.setAttribute("class", tipo);
            $("strato-guide").appendChild(g);
        }
        return g;
    }
    function togliGuide() {
        for (const x of $("strato-guide").querySelectorAll(".banda,.filo")) x.remove();
    }

    let disegnoPianificato = 0;
    function pianificaDisegno() {
        if (!disegnoPianificato) disegnoPianificato = requestAnimationFrame(() => { disegnoPianificato = 0; disegna(); });
    }

    function applicaVista() {
        $("vista").setAttribute("transform", `translate(${vista.tx} ${vista.ty}) scale(${vista.k})`);
        pianificaDisegno();
    }

    // Pan and zoom that show the box b (model coordinates) whole in the window.
    /**
     * @param {Scatola} b
     * @returns {Trasformazione}
     */
    function inquadratura(b) {
        const k = Math.min(1.5, Math.max(0.05, Math.min((schermo.w - 40) / b.w, (schermo.h - 40) / b.h)));
        return { k, tx: (schermo.w - b.w * k) / 2 - b.x * k, ty: (schermo.h - b.h * k) / 2 - b.y * k };
    }

    let disegnoDopo = 0;
    /** @type {(() => void) | null} resolves the promise of disegnato, once the deferred drawing is made */
    let finito = null;

    // Resolves once the drawing asked for is made (at once, unless a large document just opened
    // waits for its own).
    function disegnato() {
        return disegnoDopo ? new Promise(/** @param {(v?: undefined) => void} fatto */ (fatto) => { const prima = finito; finito = () => { if (prima) prima(); fatto(); }; }) : Promise.resolve();
    }

    // The whole diagram in the window. altro: another document has just taken the open one's place.
    function adatta(altro = false) {
        const schema = schemaAttuale();
        // A large diagram is not planned whole: its rough bounds are enough to fit it.
        const pieno = grande(schema) ? null : pianoDi(schema, { ricordo: posti, fermo });
        vista = inquadratura(pieno ? limiti(schema, pieno) : limitiStimati(schema));
        applicaVista();
        if (disegnoDopo) {
            clearTimeout(disegnoDopo);
            disegnoDopo = 0;
            const f = finito;
            finito = null;
            if (f) queueMicrotask(f);
        }
        if (grande(schema) && altro) {
            // A large document just opened is planned, then drawn, each in a task of its own after
            // the one that took it in; the drawing of the one before is gone meanwhile, and so is
            // its plan. What changes in between (an edit, a zoom) is drawn at once and planned anew.
            $("strato-linee").replaceChildren();
            $("strato-nodi").replaceChildren();
            cache.clear();
            piano = null;
            disegnaManiglia();
            disegnoDopo = setTimeout(() => {
                const prima = { schema, versione: versioneSchema(), ...vista };
                const pronto = pianoInVista(parteAttorno(inVista()), inVista(), dettaglioDi(vista.k));
                disegnoDopo = setTimeout(() => {
                    disegnoDopo = 0;
                    const uguale = schemaAttuale() === prima.schema && versioneSchema() === prima.versione &&
                        vista.k === prima.k && vista.tx === prima.tx && vista.ty === prima.ty && !appenaFatti.size;
                    try {
                        disegna(uguale ? pronto : undefined);
                    } finally {
                        const f = finito;
                        finito = null;
                        if (f) f();
                    }
                }, 0);
            }, 0);
        } else {
            disegna(pieno);
        }
        // That drawing is of the whole plan, from the schema and the choice as they are now: the
        // frame's redraw asked for meanwhile would only plan it all again.
        cancelAnimationFrame(disegnoPianificato);
        disegnoPianificato = 0;
    }

    // A change that moves much at once ("Disponi"), drawn in one go. The whole plan of schema (a
    // copy of the open document as applica() will change it) and its drawing, fitted to the window,
    // are made a few milliseconds per task, in layers out of sight while the present drawing stays.
    // Then, when valido() still holds, the change is made and the new layers take the old ones'
    // place, in one task: the user sees the old drawing or the new one, never a part of each.
    // Resolves true when the change was made. The drawing is the one adatta would make after it (of
    // a large diagram, the plan is of what is about the view).
    /**
     * @param {SchemaL} schema
     * @param {() => void} applica
     * @param {() => boolean} valido
     */
    async function cambiaDisegnando(schema, applica, valido) {
        let p, v;
        if (grande(schema)) {
            v = inquadratura(limitiStimati(schema));
            p = await aPezzi(pianoDiAPassi(schema, dettaglioDi(v.k) === 0 ? { soloLinee: true, ricordo: posti } : { area: areaDi(v), fermo, ricordo: posti }));
        } else {
            p = await aPezzi(pianoDiAPassi(schema, { fermo, ricordo: posti }));
            v = inquadratura(limiti(schema, p));
        }
        const strati = [0, 1].map(() => {
            const g = document.createElementNS(SVG, "g");
            g.setAttribute("display", "none");
            $("strato-guide").before(g);
            return g;
        });
        /** @type {Map<string, { g: Element, s: string }>} */
        const nuova = new Map();
        let messi = false;
        try {
            await aPezzi((function* () {
                /** @type {Gruppo[]} */
                let nuovi = [];
                for (const voce of gruppi(schema, p, areaDi(v), dettaglioDi(v.k), insieme(), strati[0], strati[1])) {
                    nuovi.push(voce);
                    if (nuovi.length === 100) {
                        aggiungiNuovi(nuovi, nuova);
                        nuovi = [];
                        yield;
                    }
                }
                aggiungiNuovi(nuovi, nuova);
            })());
            if (!valido()) return false;
            for (const id of ["strato-linee", "strato-nodi"]) $(id).remove();
            [strati[0].id, strati[1].id] = ["strato-linee", "strato-nodi"];
            for (const g of strati) g.removeAttribute("display");
            messi = true;
            cache.clear();
            for (const [k, c] of nuova) cache.set(k, c);
            // The view the new layers were drawn for (fitted to the window as it was then).
            vista = v;
            $("vista").setAttribute("transform", `translate(${vista.tx} ${vista.ty}) scale(${vista.k})`);
            preparato = p;
            try {
                applica();
            } catch (e) {
                preparato = null;
                disegna();
                throw e;
            } finally {
                preparato = null;
            }
            // The change announced itself and was drawn from the plan; drawn here should nothing have heard.
            if (piano !== p) disegna(p);
            ricordaPiano(p, posti);
            cancelAnimationFrame(disegnoPianificato);
            disegnoPianificato = 0;
            return true;
        } finally {
            if (!messi) for (const g of strati) g.remove();
        }
    }

    // Brings the element into view, when it is out of it.
    /** @param {string} id */
    function mostraElemento(id) {
        const info = trova(id);
        const x = info && (info.specie === "entita" || info.specie === "relazione" ? info.obj : info.di && "x" in info.di && info.di.x !== undefined ? info.di : null);
        if (!x) return;
        const b = scatola(x);
        const sx = b.x * vista.k + vista.tx, sy = b.y * vista.k + vista.ty;
        if (sx >= 0 && sy >= 0 && sx + b.w * vista.k <= schermo.w && sy + b.h * vista.k <= schermo.h) return;
        vista.tx = schermo.w / 2 - (b.x + b.w / 2) * vista.k;
        vista.ty = schermo.h / 2 - (b.y + b.h / 2) * vista.k;
        applicaVista();
        disegna();
    }

    // Where the circle of an attribute or a component is drawn, and the point its offset is
    // counted from (its owner's centre, or its attribute's circle); null when it is not drawn.
    /** @param {string} id */
    function postoAttributo(id) {
        if (!piano) disegna();
        // A drawing leaves its plan.
        const p = /** @type {Piano} */ (piano);
        const q = p.attributi.get(id);
        if (!q) return null;
        const di = /** @type {string} */ (q.proprietario);
        const b = p.scatole.get(di);
        const origine = b ? { x: b.x + b.w / 2, y: b.y + b.h / 2 } : /** @type {import("../disegno/forme").Posto} */ (p.attributi.get(di)).c;
        return { x: q.c.x, y: q.c.y, origine };
    }

    // What the last drawing occupies about the view: the boxes of shapes, labels and circles, and
    // the lines as segments, for placing something new where nothing is. zona: the shapes that
    // reach into it at least (found through the grid), else every shape.
    /**
     * @param {Riquadro | null} [zona]
     * @returns {{ occupati: Riquadro[], segmenti: import("../disegno/forme").Segmento[] }}
     */
    function ingombri(zona = null) {
        if (!piano) disegna();
        const p = /** @type {Piano} */ (piano);
        /** @type {Riquadro[]} */
        const occupati = [];
        /** @type {import("../disegno/forme").Segmento[]} */
        const segmenti = [];
        const tutto = schemaAttuale();
        const s = zona && grande(tutto) ? grigliaAttuale().candidati(zona) : tutto;
        for (const x of [...s.entita, ...s.relazioni]) {
            const b = scatola(x);
            occupati.push({ x0: b.x, y0: b.y, x1: b.x + b.w, y1: b.y + b.h });
        }
        for (const q of p.attributi.values()) {
            occupati.push(q.testo.s, { x0: q.c.x - 5, y0: q.c.y - 5, x1: q.c.x + 5, y1: q.c.y + 5 });
            segmenti.push([q.da, q.fine]);
        }
        for (const l of p.linee.values()) {
            segmenti.push([l.da, l.fin]);
            for (const e of [l.card, l.ruolo]) if (e) occupati.push(e.s);
        }
        for (const g of p.generalizzazioni.values()) {
            for (const r of [...g.rami, g.freccia]) for (let i = 0; i + 1 < r.length; i++) segmenti.push([r[i], r[i + 1]]);
        }
        return { occupati, segmenti };
    }

    // The part of the diagram the canvas shows, in model coordinates.
    function visibile() {
        return { x0: -vista.tx / vista.k, y0: -vista.ty / vista.k, x1: (schermo.w - vista.tx) / vista.k, y1: (schermo.h - vista.ty) / vista.k };
    }

    // The present pan and zoom, as a copy.
    function trasformazione() {
        return { ...vista };
    }

    // Pans to the translation (tx, ty), in screen pixels.
    /**
     * @param {number} tx
     * @param {number} ty
     */
    function trasla(tx, ty) {
        vista.tx = tx;
        vista.ty = ty;
        applicaVista();
    }

    // Zooms by the factor f around the point (mx, my) of the canvas, within 10% and 400%.
    /**
     * @param {number} f
     * @param {number} mx
     * @param {number} my
     */
    function zoom(f, mx, my) {
        const k = Math.min(4, Math.max(0.1, vista.k * f));
        vista.tx = mx - (mx - vista.tx) * (k / vista.k);
        vista.ty = my - (my - vista.ty) * (k / vista.k);
        vista.k = k;
        applicaVista();
    }

    // The point of the model under a pointer event.
    /** @param {{ clientX: number, clientY: number }} e */
    function puntoModello(e) {
        const r = tela.getBoundingClientRect();
        return { x: (e.clientX - r.left - vista.tx) / vista.k, y: (e.clientY - r.top - vista.ty) / vista.k };
    }

    // The middle of the view, in model coordinates.
    function centroVisibile() {
        return { x: (schermo.w / 2 - vista.tx) / vista.k, y: (schermo.h / 2 - vista.ty) / vista.k };
    }

    // The first drawing, once the page is ready.
    function avvia() {
        applicaVista();
    }

    return { dimenticaPosti, postiRicordati, fermaPosti, nuovoInVista, disegna, guida, togliGuide, pianificaDisegno, disegnato, adatta, cambiaDisegnando, mostraElemento, postoAttributo, ingombri, visibile, trasformazione, trasla, zoom, puntoModello, centroVisibile, avvia };
}
