// SVG markup of the diagram, from its plan (piano.js). Each entity, relationship, participation
// and generalization is drawn as one string of markup; the view (vista.js) compares strings to
// touch only what changed.
import { testoCard } from "../modello/modello.js";
import { pianifica, pianificaAPassi, uscita } from "./piano.js";
import { h } from "../comune/dom.js";

const CARATTERE = '13px "Segoe UI", system-ui, "DejaVu Sans", Arial, sans-serif';
export const STILE_SVG = `
.ent rect,.rel path{fill:#fff;stroke:#1d2433;stroke-width:1.6}
.rel path{fill:#fdf6e3}
.nome{font:600 ${CARATTERE};fill:#1d2433;text-anchor:middle;dominant-baseline:central}
.att line,.att path{stroke:#1d2433;stroke-width:1.2;fill:none}
.att{cursor:move}
.att circle{fill:#fff;stroke:#1d2433;stroke-width:1.3}
.att circle.id{fill:#1d2433}
.att text,.card,.ruolo,.cop{font:${CARATTERE};fill:#1d2433;dominant-baseline:central}
.card{font-size:12px;fill:#2348ad}
.ruolo{font-style:italic;fill:#5b6577}
.lin{stroke:#1d2433;stroke-width:1.4;fill:none}
path.idcomp{stroke:#1d2433;stroke-width:1.3;fill:none}
circle.idcomp{fill:#1d2433}
.lin.est{stroke-width:3}
.tocco{stroke:transparent;stroke-width:12;fill:none}
.gen .lin{stroke-width:1.6}
.scelto rect,.scelto path,.att.scelto circle{stroke:#2f5bd3;stroke-width:3}
.scelto .lin,.lin.scelto{stroke:#2f5bd3}
.att.scelto text{fill:#2f5bd3;font-weight:700}
.guasto rect,.guasto path{stroke:#b42318}
`;

/** @template T @typedef {import("../modello/schema").Letto<T>} L */
/** @typedef {L<import("../modello/schema").Schema>} SchemaL */
/** @typedef {L<import("../modello/schema").Entita>} EntitaL */
/** @typedef {L<import("../modello/schema").Relazione>} RelazioneL */
/** @typedef {import("./forme").Piano} Piano */
/** @typedef {import("./forme").Scatola} Scatola */
/** @typedef {import("./forme").Riquadro} Riquadro */
/** @typedef {{ has(id: string): boolean }} Scelti */
/** @typedef {{ x: number, y: number, nome: string, partecipazioni?: unknown }} Misurabile */

// The widths of texts measured so far: the same text always measures the same, in every editor.
/** @type {Map<string, number>} */
const misure = new Map();
/** @type {CanvasRenderingContext2D | null} */
let contesto = null;
/**
 * @param {string} testo
 * @returns {number}
 */
export function larghezza(testo) {
    let w = misure.get(testo);
    if (w === undefined) {
        if (!contesto) {
            contesto = /** @type {CanvasRenderingContext2D} */ (document.createElement("canvas").getContext("2d"));
            contesto.font = CARATTERE;
        }
        w = Math.ceil(contesto.measureText(testo).width);
        misure.set(testo, w);
    }
    return w;
}


// A quick, slightly generous width: the sum of its characters' widths, each measured once. For
// what needs no exact pixel (what is in view, the bounds of a large diagram), where measuring
// each of 100,000 names would take a second. The widths of the characters of the Basic
// Multilingual Plane are kept in a table (-1: not measured yet), the others in a map; summing
// them again is quicker than keeping each name's sum.
const perCodice = new Float32Array(65536).fill(-1);
/** @type {Map<string, number>} */
const perCarattere = new Map();
/**
 * @param {string} testo
 * @returns {number}
 */
function larghezzaStimata(testo) {
    const w = misure.get(testo);
    if (w !== undefined) return w;
    let t = 0;
    for (let i = 0; i < testo.length; i++) {
        const u = testo.charCodeAt(i);
        if (u < 0xd800 || u > 0xdfff) {
            let k = perCodice[u];
            if (k < 0) perCodice[u] = k = larghezza(testo[i]);
            t += k;
        } else {
            const c = String.fromCodePoint(/** @type {number} */ (testo.codePointAt(i)));
            if (c.length === 2) i++;
            let k = perCarattere.get(c);
            if (k === undefined) perCarattere.set(c, (k = larghezza(c)));
            t += k;
        }
    }
    return Math.ceil(t * 1.05) + 1;
}

// Box of an entity or a relationship, in model coordinates.
/**
 * @param {Misurabile} x
 * @param {(testo: string) => number} [misuraTesto]
 * @returns {Scatola}
 */
export function scatola(x, misuraTesto = larghezza) {
    if (x.partecipazioni) {
        const w = Math.max(100, misuraTesto(x.nome) + 56);
        return { x: x.x, y: x.y, w, h: 64, rombo: true };
    }
    const w = Math.max(110, misuraTesto(x.nome) + 32);
    return { x: x.x, y: x.y, w, h: 48 };
}

/**
 * @param {Scatola} b
 * @returns {import("./forme").Punto}
 */
function centro(b) {
    return { x: b.x + b.w / 2, y: b.y + b.h / 2 };
}

// The plan of the whole schema: where every line, label and attribute goes. With ricordo (the
// automatic places of the attributes as the last plans chose them, which the view keeps, id ->
// place), the plan starts from those places, and remembers its own there.
/** @type {import("./forme").Misure} */
const misureDelPiano = { larghezza, scatola, stimata: (x) => scatola(x, larghezzaStimata) };
/**
 * @param {SchemaL} schema
 * @param {import("./forme").OpzioniPiano} [opzioni]
 * @returns {Piano}
 */
export function pianoDi(schema, opzioni = {}) {
    const { ricordo, ...resto } = opzioni;
    if (!ricordo) return pianifica(schema, misureDelPiano, resto);
    const piano = pianifica(schema, misureDelPiano, { ...resto, ricordo });
    ricordaPiano(piano, ricordo);
    return piano;
}

// The same plan in steps (pianificaAPassi): it starts from the places remembered now, and what
// it chooses is remembered only once it is drawn (ricordaPiano).
/**
 * @param {SchemaL} schema
 * @param {import("./forme").OpzioniPiano} [opzioni]
 */
export function pianoDiAPassi(schema, opzioni = {}) {
    const { ricordo, ...resto } = opzioni;
    return pianificaAPassi(schema, { larghezza, scatola }, { ...resto, ricordo: new Map(ricordo || []) });
}
/**
 * @param {Piano} piano
 * @param {Map<string, import("./forme").Posa>} ricordo
 */
export function ricordaPiano(piano, ricordo) {
    for (const [id, q] of piano.attributi) if (q.posa) ricordo.set(id, q.posa);
}

/** @param {number} v */
const f = (v) => Math.round(v * 10) / 10;

/**
 * @param {string} id
 * @param {import("./forme").Posto} q
 * @param {boolean} identificante
 * @param {Scelti} scelti
 * @param {number} dettaglio
 * @param {string} [classe]
 */
function disegnaAttributo(id, q, identificante, scelti, dettaglio, classe = "att") {
    let s = h`<g class="${classe}${scelti.has(id) ? " scelto" : ""}" data-id="${id}">`;
    s += h`<line x1="${f(q.da.x)}" y1="${f(q.da.y)}" x2="${f(q.fine.x)}" y2="${f(q.fine.y)}"/>`;
    s += identificante ? h`<circle class="id" cx="${f(q.c.x)}" cy="${f(q.c.y)}" r="4"/>` : h`<circle cx="${f(q.c.x)}" cy="${f(q.c.y)}" r="4"/>`;
    if (dettaglio > 1) s += h`<text x="${f(q.testo.x)}" y="${f(q.testo.y)}" text-anchor="${q.testo.ancora}">${q.testo.testo}</text>`;
    return s + "</g>";
}

// Level of detail: 2 everything; 1 (far out) without the labels of attributes and cardinalities,
// too small to read; 0 (farther) without the attributes either, smaller than a pixel. They are
// most of the cost of a large diagram.
/**
 * @param {EntitaL | RelazioneL} x
 * @param {Scelti} identificanti
 * @param {Scelti} scelti
 * @param {number} [dettaglio]
 * @param {Piano | null} [piano]
 */
export function disegnaNodo(x, identificanti, scelti, dettaglio = 2, piano) {
    // A plan has every shape's box.
    const b = piano ? /** @type {Scatola} */ (piano.scatole.get(x.id)) : scatola(x);
    let s = "";
    const cls = (x.partecipazioni ? "rel" : "ent") + (scelti.has(x.id) ? " scelto" : "");
    s += h`<g class="${cls}" data-id="${x.id}">`;
    if (b.rombo) {
        const cx = b.x + b.w / 2, cy = b.y + b.h / 2;
        s += h`<path d="M${cx} ${b.y}L${b.x + b.w} ${cy}L${cx} ${b.y + b.h}L${b.x} ${cy}Z"/>`;
    } else {
        s += h`<rect x="${b.x}" y="${b.y}" width="${b.w}" height="${b.h}"/>`;
    }
    s += h`<text class="nome" x="${b.x + b.w / 2}" y="${b.y + b.h / 2}">${x.nome}</text></g>`;
    if (dettaglio === 0 || !piano) return s;
    // An identifier of several members: the bar across their lines, ending in a filled circle.
    const barra = piano.barre.get(x.id);
    if (barra) {
        const u = barra[barra.length - 1];
        s += h`<g data-id="${x.id}"><path class="idcomp" d="M${barra.map((p) => f(p.x) + " " + f(p.y)).join("L")}"/><circle class="idcomp" cx="${f(u.x)}" cy="${f(u.y)}" r="3"/></g>`;
    }
    for (const a of x.attributi) {
        const q = piano.attributi.get(a.id);
        if (!q) continue;
        // The sole member of an identifier is a filled circle; with a bar, the bar says it.
        s += disegnaAttributo(a.id, q, identificanti.has(a.id) && !barra, scelti, dettaglio);
        for (const c of a.componenti || []) {
            const qc = piano.attributi.get(c.id);
            if (qc) s += disegnaAttributo(c.id, qc, false, scelti, dettaglio, "att comp");
        }
    }
    return s;
}

// The lines of a relationship's participations with their labels.
/**
 * @param {RelazioneL} r
 * @param {unknown} entitaPerId
 * @param {Scelti} scelti
 * @param {number} [dettaglio]
 * @param {Piano | null} [piano]
 */
export function disegnaPartecipazioni(r, entitaPerId, scelti, dettaglio = 2, piano) {
    let s = "";
    for (const p of r.partecipazioni) {
        const l = piano && piano.linee.get(p.id);
        if (!l) continue;
        const pcls = "lin" + (l.esterno ? " est" : "") + (scelti.has(p.id) ? " scelto" : "");
        const d = `M${f(l.da.x)} ${f(l.da.y)}L${f(l.fin.x)} ${f(l.fin.y)}`;
        s += h`<g class="par" data-id="${p.id}"><path class="tocco" d="${d}"/><path class="${pcls}" d="${d}"/>`;
        if (dettaglio > 1 && l.card) s += h`<text class="card" data-id="${p.id}" x="${f(l.card.x)}" y="${f(l.card.y)}" text-anchor="middle">${l.card.testo}</text>`;
        if (l.ruolo && dettaglio > 1) s += h`<text class="ruolo" x="${f(l.ruolo.x)}" y="${f(l.ruolo.y)}" text-anchor="middle">${l.ruolo.testo}</text>`;
        if (l.esterno && !(/** @type {Piano} */ (piano).barre.has(l.entita))) s += h`<circle cx="${f(l.fin.x)}" cy="${f(l.fin.y)}" r="4.5" fill="#1d2433"/>`;
        s += "</g>";
    }
    return s;
}

/**
 * @param {L<import("../modello/schema").Generalizzazione>} g
 * @param {unknown} entitaPerId
 * @param {Scelti} scelti
 * @param {Piano | null} [piano]
 */
export function disegnaGeneralizzazione(g, entitaPerId, scelti, piano) {
    const q = piano && piano.generalizzazioni.get(g.id);
    if (!q) return "";
    const cls = "gen" + (scelti.has(g.id) ? " scelto" : "");
    const d = q.rami.map((r) => "M" + r.map((p) => f(p.x) + " " + f(p.y)).join("L")).join("");
    const [j, pp] = q.freccia;
    const freccia = `M${f(j.x)} ${f(j.y)}L${f(pp.x)} ${f(pp.y)}`;
    let s = h`<g class="${cls}" data-id="${g.id}"><path class="tocco" d="${d}${freccia}"/>`;
    s += h`<path class="lin" d="${d}"/><path class="lin" d="${freccia}" marker-end="url(#freccia)"/>`;
    s += h`<text class="cop" x="${f(q.cop.x)}" y="${f(q.cop.y)}">${q.cop.testo}</text></g>`;
    return s;
}

// How far an element's attributes reach from its box, at most (stored places included).
/** @param {EntitaL | RelazioneL} x */
function portata(x) {
    let m = 200;
    for (const a of x.attributi) {
        if (a.scostamento) m = Math.max(m, Math.abs(a.scostamento.x) + 200, Math.abs(a.scostamento.y) + 60);
    }
    return m;
}

// A generous box around an element with its attributes' labels, for leaving out what is not in view.
/**
 * @param {EntitaL | RelazioneL} x
 * @returns {Riquadro}
 */
export function ingombro(x) {
    const b = scatola(x, larghezzaStimata);
    const m = portata(x);
    return { x0: b.x - m, y0: b.y - Math.min(m, 140), x1: b.x + b.w + m, y1: b.y + b.h + Math.min(m, 140) };
}

// The part of a schema that the plan of the area needs, in the schema's own order: the entities
// and relationships whose generous box, grown by the reach of what can be in the way (700 in
// piano.js, with some to spare), comes near the area; the relationships whose lines can pass near
// it, with all their entities (a line is planned only with both its ends); every generalization
// with its parent and children. Planned with the same area, this part gives what the whole
// would give about the area, while a large diagram's far elements cost one look each.
// entitaDi(id): the entity of that id. candidati (griglia.js): { entita, relazioni, posto }, the
// only entities and relationships that can be near, in their lists' order, and posto(x) the
// place of any element in its list; without it every element is looked at.
/**
 * @param {SchemaL} schema
 * @param {Riquadro} area
 * @param {(id: string) => EntitaL | null | undefined} entitaDi
 * @param {{ entita: readonly EntitaL[], relazioni: readonly RelazioneL[], posto: (x: EntitaL | RelazioneL) => number } | null} [candidati]
 * @returns {SchemaL}
 */
export function attorno(schema, area, entitaDi, candidati = null) {
    // u grows to take in ingombro(x): the same numbers, without making a box for each element.
    const u = { x0: 0, y0: 0, x1: 0, y1: 0 };
    /** @type {(x: EntitaL | RelazioneL, primo: boolean) => void} */
    const prendi = (x, primo) => {
        const rel = !!x.partecipazioni;
        const w = Math.max(rel ? 100 : 110, larghezzaStimata(x.nome) + (rel ? 56 : 32));
        const h = rel ? 64 : 48;
        const m = portata(x), my = Math.min(m, 140);
        const x0 = x.x - m, y0 = x.y - my, x1 = x.x + w + m, y1 = x.y + h + my;
        if (primo) { u.x0 = x0; u.y0 = y0; u.x1 = x1; u.y1 = y1; return; }
        if (x0 < u.x0) u.x0 = x0;
        if (y0 < u.y0) u.y0 = y0;
        if (x1 > u.x1) u.x1 = x1;
        if (y1 > u.y1) u.y1 = y1;
    };
    /** @param {number} d */
    const raggiunge = (d) => u.x0 - d < area.x1 && u.x1 + d > area.x0 && u.y0 - d < area.y1 && u.y1 + d > area.y0;
    /** @type {(x: EntitaL | RelazioneL, d: number) => boolean} */
    const vicino = (x, d) => { prendi(x, true); return raggiunge(d); };
    /** @type {Set<EntitaL | RelazioneL>} */
    const scelti = new Set();
    const dove = candidati || schema;
    for (const x of dove.entita) if (vicino(x, 760)) scelti.add(x);
    for (const r of dove.relazioni) {
        if (!vicino(r, 760)) {
            // The box around the relationship and all its entities, as the drawing tests it.
            for (const p of r.partecipazioni) {
                const e = entitaDi(p.entita);
                if (e) prendi(e, false);
            }
            if (!raggiunge(360)) continue;
        }
        scelti.add(r);
        for (const p of r.partecipazioni) {
            const e = entitaDi(p.entita);
            if (e) scelti.add(e);
        }
    }
    for (const g of schema.generalizzazioni) {
        for (const id of [g.padre, ...g.figli]) {
            const e = entitaDi(id);
            if (e) scelti.add(e);
        }
    }
    if (candidati) {
        /** @type {EntitaL[]} */
        const entita = [];
        /** @type {RelazioneL[]} */
        const relazioni = [];
        for (const x of scelti) {
            if (x.partecipazioni) relazioni.push(x); else entita.push(/** @type {EntitaL} */ (x));
        }
        /** @type {(a: EntitaL | RelazioneL, b: EntitaL | RelazioneL) => number} */
        const ordine = (a, b) => candidati.posto(a) - candidati.posto(b);
        return { ...schema, entita: entita.sort(ordine), relazioni: relazioni.sort(ordine) };
    }
    return {
        ...schema,
        entita: schema.entita.filter((x) => scelti.has(x)),
        relazioni: schema.relazioni.filter((x) => scelti.has(x)),
    };
}

// Bounds of the whole diagram, labels included, in model coordinates.
/**
 * @param {SchemaL} schema
 * @param {Piano} [piano]
 * @returns {Scatola}
 */
export function limiti(schema, piano = pianoDi(schema)) {
    let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    /** @param {Riquadro} s */
    const allarga = (s) => { x0 = Math.min(x0, s.x0); y0 = Math.min(y0, s.y0); x1 = Math.max(x1, s.x1); y1 = Math.max(y1, s.y1); };
    for (const b of piano.scatole.values()) allarga({ x0: b.x, y0: b.y - 20, x1: b.x + b.w, y1: b.y + b.h + 20 });
    for (const q of piano.attributi.values()) {
        allarga(q.testo.s);
        allarga({ x0: q.c.x - 5, y0: q.c.y - 5, x1: q.c.x + 5, y1: q.c.y + 5 });
    }
    for (const l of piano.linee.values()) {
        for (const e of [l.card, l.ruolo]) if (e) allarga(e.s);
    }
    if (x0 === Infinity) return { x: 0, y: 0, w: 400, h: 300 };
    return { x: x0 - 20, y: y0 - 20, w: x1 - x0 + 40, h: y1 - y0 + 40 };
}

// Rough bounds from each element's generous box, for a diagram too large to plan whole.
/**
 * @param {SchemaL} schema
 * @returns {Scatola}
 */
export function limitiStimati(schema) {
    let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    for (const x of [...schema.entita, ...schema.relazioni]) {
        const b = ingombro(x);
        x0 = Math.min(x0, b.x0); y0 = Math.min(y0, b.y0); x1 = Math.max(x1, b.x1); y1 = Math.max(y1, b.y1);
    }
    if (x0 === Infinity) return { x: 0, y: 0, w: 400, h: 300 };
    return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

export { centro, uscita };
