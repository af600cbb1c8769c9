// The view: zoom and pan, and the drawn SVG. Only what is in view (with a margin) is in the
// document, so a large diagram stays quick to draw; each element's markup is kept and compared,
// and only what changed is touched. The drawing is made from the document and the selection.
import * as documento from "./documento.js";
import * as scelta from "./scelta.js";
import { disegnaNodo, disegnaPartecipazioni, disegnaGeneralizzazione, scatola, limiti, limitiStimati, ingombro, pianoDi, attorno } from "./disegno.js";
import { dentro, unione } from "./geometria.js";
import { IndiceVista } from "./griglia.js";

const $ = (id) => document.getElementById(id);
const tela = $("tela");
const SVG = "http://www.w3.org/2000/svg";

// Model to screen: screen = model * k + (tx, ty).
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
let piano = null;
// A gesture is moving things: the automatic places of attributes hold still until it ends.
let fermo = false;
export function fermaPosti(si) {
    fermo = si;
}
// Attributes just made, not drawn yet: their first place is chosen in view.
const appenaFatti = new Set();
export function nuovoInVista(id) {
    appenaFatti.add(id);
}

// key -> { g, s }: the group drawn for an element, and the markup it holds. Keys are the id behind
// a prefix of its kind ("n:" a shape, "l:" a relationship's lines, "g:" a generalization), so no
// id of one kind can take another's place. New groups are
// gathered and added to their layer at once: one parse for many elements.
const cache = new Map();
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
function aggiungiNuovi(nuovi) {
    for (const strato of new Set(nuovi.map((n) => n[0]))) {
        const qui = nuovi.filter((n) => n[0] === strato);
        const primo = strato.children.length;
        strato.insertAdjacentHTML("beforeend", qui.map((n) => "<g>" + n[2] + "</g>").join(""));
        qui.forEach(([, chiave, markup], i) => cache.set(chiave, { g: strato.children[primo + i], s: markup }));
    }
}

function identificanti(schema) {
    const s = new Set();
    for (const e of schema.entita) for (const a of e.identificatore.attributi) s.add(a);
    return s;
}

// What is in view, with a margin, in model coordinates.
function inVista() {
    const m = 300 / vista.k;
    return { x0: -vista.tx / vista.k - m, y0: -vista.ty / vista.k - m, x1: (schermo.w - vista.tx) / vista.k + m, y1: (schermo.h - vista.ty) / vista.k + m };
}

function entitaDi(id) {
    const v = documento.trova(id);
    return v && v.tipo === "entita" ? v.obj : null;
}

// Where the elements are (griglia.js), made again after a step that changes the lists, and
// told in between of each element changed.
let griglia = null, generazione = -1;
const toccati = new Set();
documento.ascoltaTocchi((radice) => { if (griglia) toccati.add(radice); });
function grigliaAttuale() {
    const schema = documento.schemaAttuale();
    if (!griglia || generazione !== documento.generazioneIndice() || griglia.schema !== schema) {
        griglia = new IndiceVista(schema, entitaDi);
        generazione = documento.generazioneIndice();
        toccati.clear();
    }
    for (const r of toccati) griglia.tocca(r);
    toccati.clear();
    return griglia;
}
// A schema whose elements are too many to look at one by one at every change.
const grande = (s) => s.entita.length + s.relazioni.length > 2000;
function parteAttorno(area) {
    return attorno(documento.schemaAttuale(), area, entitaDi, grigliaAttuale().candidati(area));
}

// pronto: a plan of the whole schema made just before, to draw from instead of planning again.
export function disegna(pronto) {
    const visti = new Set();
    const nuovi = [];
    const area = inVista();
    // Of a large schema only the part about the view is planned and looked through (see attorno).
    const tutto = documento.schemaAttuale();
    const schema = pronto || !grande(tutto) ? tutto : parteAttorno(area);
    const scelti = scelta.insieme();
    const ids = identificanti(schema);
    const perId = new Map(schema.entita.map((e) => [e.id, e]));
    const dettaglio = vista.k >= 0.35 ? 2 : vista.k >= 0.18 ? 1 : 0;
    const linee = $("strato-linee"), nodi = $("strato-nodi");
    tela.classList.toggle("lontano", vista.k * (window.devicePixelRatio || 1) < LONTANO);
    // Far out nothing but the lines is drawn; nearer, only what is about the view is planned.
    piano = pronto || pianoDi(schema, dettaglio === 0 ? { soloLinee: true, area } : { area, ricorda: true, fermo, inVista: appenaFatti.size ? { ids: appenaFatti, area: visibile() } : null });
    for (const id of appenaFatti) if (piano.attributi.has(id)) appenaFatti.delete(id);
    const ing = new Map();
    for (const x of schema.entita) ing.set(x.id, ingombro(x));
    for (const x of schema.relazioni) ing.set(x.id, ingombro(x));
    for (const g of schema.generalizzazioni) {
        if (dentro(unione([g.padre, ...g.figli].map((id) => ing.get(id)).filter(Boolean)), area)) {
            metti(linee, "g:" + g.id, disegnaGeneralizzazione(g, perId, scelti, piano), visti, nuovi);
        }
    }
    for (const r of schema.relazioni) {
        if (dentro(unione([r.id, ...r.partecipazioni.map((p) => p.entita)].map((id) => ing.get(id)).filter(Boolean)), area)) {
            metti(linee, "l:" + r.id, disegnaPartecipazioni(r, perId, scelti, dettaglio, piano), visti, nuovi);
        }
    }
    for (const x of schema.entita) if (dentro(ing.get(x.id), area)) metti(nodi, "n:" + x.id, disegnaNodo(x, ids, scelti, dettaglio, piano), visti, nuovi);
    for (const x of schema.relazioni) if (dentro(ing.get(x.id), area)) metti(nodi, "n:" + x.id, disegnaNodo(x, ids, scelti, dettaglio, piano), visti, nuovi);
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
    const uno = scelta.soloScelto();
    if (!uno || (uno.tipo !== "entita" && uno.tipo !== "relazione")) return;
    const b = scatola(uno.obj);
    const c = document.createElementNS(SVG, "circle");
    c.setAttribute("class", "maniglia");
    c.setAttribute("cx", b.x + b.w + (b.rombo ? -b.w / 2 : 0));
    c.setAttribute("cy", b.rombo ? b.y - 8 : b.y);
    c.setAttribute("r", 7);
    c.dataset.da = uno.obj.id;
    const titolo = document.createElementNS(SVG, "title");
    titolo.textContent = "Trascina per collegare";
    c.appendChild(titolo);
    guide.appendChild(c);
}

// A guide drawn over the diagram during a gesture: "banda" (a rectangle) or "filo" (a line).
export function guida(tipo) {
    let g = $("strato-guide").querySelector("." + tipo);
    if (!g) {
        g = document.createElementNS(SVG, tipo === "banda" ? "rect" : "line");
        g.setAttribute("class", tipo);
        $("strato-guide").appendChild(g);
    }
    return g;
}
export function togliGuide() {
    for (const x of $("strato-guide").querySelectorAll(".banda,.filo")) x.remove();
}

let disegnoPianificato = 0;
export function pianificaDisegno() {
    if (!disegnoPianificato) disegnoPianificato = requestAnimationFrame(() => { disegnoPianificato = 0; disegna(); });
}

function applicaVista() {
    $("vista").setAttribute("transform", `translate(${vista.tx} ${vista.ty}) scale(${vista.k})`);
    pianificaDisegno();
}

// The whole diagram in the window.
export function adatta() {
    const schema = documento.schemaAttuale();
    // A large diagram is not planned whole: its rough bounds are enough to fit it.
    const pieno = grande(schema) ? null : pianoDi(schema, { ricorda: true, fermo });
    const b = pieno ? limiti(schema, pieno) : limitiStimati(schema);
    const k = Math.min(1.5, Math.max(0.05, Math.min((schermo.w - 40) / b.w, (schermo.h - 40) / b.h)));
    vista = { k, tx: (schermo.w - b.w * k) / 2 - b.x * k, ty: (schermo.h - b.h * k) / 2 - b.y * k };
    applicaVista();
    disegna(pieno);
    // That drawing is of the whole plan, from the schema and the choice as they are now: the
    // frame's redraw asked for meanwhile would only plan it all again.
    cancelAnimationFrame(disegnoPianificato);
    disegnoPianificato = 0;
}

// Brings the element into view, when it is out of it.
export function mostra(id) {
    const info = documento.trova(id);
    const x = info && (info.tipo === "entita" || info.tipo === "relazione" ? info.obj : info.di && info.di.x !== undefined ? info.di : null);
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
export function postoAttributo(id) {
    if (!piano) disegna();
    const q = piano.attributi.get(id);
    if (!q) return null;
    const b = piano.scatole.get(q.proprietario);
    const origine = b ? { x: b.x + b.w / 2, y: b.y + b.h / 2 } : piano.attributi.get(q.proprietario).c;
    return { x: q.c.x, y: q.c.y, origine };
}

// What the last drawing occupies about the view: the boxes of shapes, labels and circles, and
// the lines as segments, for placing something new where nothing is. zona: the shapes that
// reach into it at least (found through the grid), else every shape.
export function ingombri(zona = null) {
    if (!piano) disegna();
    const occupati = [], segmenti = [];
    const tutto = documento.schemaAttuale();
    const s = zona && grande(tutto) ? grigliaAttuale().candidati(zona) : tutto;
    for (const x of [...s.entita, ...s.relazioni]) {
        const b = scatola(x);
        occupati.push({ x0: b.x, y0: b.y, x1: b.x + b.w, y1: b.y + b.h });
    }
    for (const q of piano.attributi.values()) {
        occupati.push(q.testo.s, { x0: q.c.x - 5, y0: q.c.y - 5, x1: q.c.x + 5, y1: q.c.y + 5 });
        segmenti.push([q.da, q.fine]);
    }
    for (const l of piano.linee.values()) {
        segmenti.push([l.da, l.fin]);
        for (const e of [l.card, l.ruolo]) if (e) occupati.push(e.s);
    }
    for (const g of piano.generalizzazioni.values()) {
        for (const r of [...g.rami, g.freccia]) for (let i = 0; i + 1 < r.length; i++) segmenti.push([r[i], r[i + 1]]);
    }
    return { occupati, segmenti };
}

// The part of the diagram the canvas shows, in model coordinates.
export function visibile() {
    return { x0: -vista.tx / vista.k, y0: -vista.ty / vista.k, x1: (schermo.w - vista.tx) / vista.k, y1: (schermo.h - vista.ty) / vista.k };
}

// The present pan and zoom, as a copy.
export function trasformazione() {
    return { ...vista };
}

// Pans to the translation (tx, ty), in screen pixels.
export function trasla(tx, ty) {
    vista.tx = tx;
    vista.ty = ty;
    applicaVista();
}

// Zooms by the factor f around the point (mx, my) of the canvas, within 10% and 400%.
export function zoom(f, mx, my) {
    const k = Math.min(4, Math.max(0.1, vista.k * f));
    vista.tx = mx - (mx - vista.tx) * (k / vista.k);
    vista.ty = my - (my - vista.ty) * (k / vista.k);
    vista.k = k;
    applicaVista();
}

// The point of the model under a pointer event.
export function puntoModello(e) {
    const r = tela.getBoundingClientRect();
    return { x: (e.clientX - r.left - vista.tx) / vista.k, y: (e.clientY - r.top - vista.ty) / vista.k };
}

// The middle of the view, in model coordinates.
export function centroVisibile() {
    return { x: (schermo.w / 2 - vista.tx) / vista.k, y: (schermo.h / 2 - vista.ty) / vista.k };
}

// The first drawing, once the page is ready.
export function avvia() {
    applicaVista();
}
