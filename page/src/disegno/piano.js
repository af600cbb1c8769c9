// Where everything of the diagram goes, as plain geometry: the participations' lines and their
// labels, the attributes (stored places, or free places chosen around their owner), the
// generalizations' paths and the identifiers' bars. The markup (disegno.js) only draws what this
// plans. Free means: not over a shape, a label or a circle, not crossed by a line, and not
// crossing a label with its own line. Each piece is placed against what was placed before it,
// kept in a coarse grid so that a large diagram stays quick to plan.
import { testoCard } from "../modello/modello.js";
import { segmentoInScatola as taglia, dentro as sovrapposte } from "./geometria.js";
import { tutto } from "../comune/pezzi.js";

/** @typedef {import("./forme").Punto} Punto */
/** @typedef {import("./forme").Riquadro} Riquadro */
/** @typedef {import("./forme").Scatola} Scatola */
/** @typedef {import("./forme").Voce} Voce */

export const ALTO_TESTO = 16; // the height of a label's box
const LINEA = 20; // from an owner's border to its attribute's circle
const RAGGIO = 4; // an attribute's circle
const PASSO_ID = 10; // an identifier's bar, from its entity's border

// --- small pieces of geometry ------------------------------------------------------------

/**
 * @param {Scatola} b
 * @returns {Punto}
 */
function centro(b) {
    return { x: b.x + b.w / 2, y: b.y + b.h / 2 };
}

/**
 * @param {Scatola} b
 * @param {Punto} q
 */
function interno(b, q) {
    const c = centro(b);
    return b.rombo
        ? Math.abs(q.x - c.x) / (b.w / 2) + Math.abs(q.y - c.y) / (b.h / 2) <= 1
        : Math.abs(q.x - c.x) <= b.w / 2 && Math.abs(q.y - c.y) <= b.h / 2;
}

// Where the segment from da (inside box b) towards verso leaves b; da itself when it is outside.
/**
 * @param {Scatola} b
 * @param {Punto} da
 * @param {Punto} verso
 * @returns {Punto}
 */
export function uscita(b, da, verso) {
    if (!interno(b, da)) return da;
    let dentro = 0, fuori = 1;
    for (let i = 0; i < 16; i++) {
        const t = (dentro + fuori) / 2;
        if (interno(b, { x: da.x + (verso.x - da.x) * t, y: da.y + (verso.y - da.y) * t })) dentro = t; else fuori = t;
    }
    return { x: da.x + (verso.x - da.x) * fuori, y: da.y + (verso.y - da.y) * fuori };
}

/**
 * @param {Scatola} b
 * @returns {Riquadro}
 */
const scatolaR = (b) => ({ x0: b.x, y0: b.y, x1: b.x + b.w, y1: b.y + b.h });
/**
 * @param {Riquadro} s
 * @param {number} d
 * @returns {Riquadro}
 */
const gonfia = (s, d) => ({ x0: s.x0 - d, y0: s.y0 - d, x1: s.x1 + d, y1: s.y1 + d });
// Wider than high: two labels side by side keep a space between their words.
/**
 * @param {Riquadro} s
 * @param {number} dx
 * @param {number} dy
 * @returns {Riquadro}
 */
const allarga = (s, dx, dy) => ({ x0: s.x0 - dx, y0: s.y0 - dy, x1: s.x1 + dx, y1: s.y1 + dy });

// Where a label goes beside a circle at c, for an attribute that leaves its owner in the
// direction u: to the right, to the left, above or below.
/**
 * @param {Punto} c
 * @param {Punto} u
 * @param {number} w
 * @returns {import("./forme").Etichetta}
 */
export function etichettaAccanto(c, u, w) {
    if (u.x >= 0.4) return { x: c.x + 8, y: c.y, ancora: "start", s: { x0: c.x + 8, y0: c.y - ALTO_TESTO / 2, x1: c.x + 8 + w, y1: c.y + ALTO_TESTO / 2 } };
    if (u.x <= -0.4) return { x: c.x - 8, y: c.y, ancora: "end", s: { x0: c.x - 8 - w, y0: c.y - ALTO_TESTO / 2, x1: c.x - 8, y1: c.y + ALTO_TESTO / 2 } };
    const y = u.y < 0 ? c.y - 6 - ALTO_TESTO / 2 : c.y + 6 + ALTO_TESTO / 2;
    return { x: c.x, y, ancora: "middle", s: { x0: c.x - w / 2, y0: y - ALTO_TESTO / 2, x1: c.x + w / 2, y1: y + ALTO_TESTO / 2 } };
}

// What is placed so far: boxes (shapes, labels, circles) and segments, in a grid.
class Occupato {
    /** @type {Map<number, Voce[]>} */
    #celle = new Map();
    #giro = 0;
    #lato;
    constructor(lato = 80) {
        this.#lato = lato;
    }
    /** @param {Riquadro} s */
    #celleDi(s) {
        const l = this.#lato, out = [];
        for (let gx = Math.floor(s.x0 / l); gx <= Math.floor(s.x1 / l); gx++) {
            for (let gy = Math.floor(s.y0 / l); gy <= Math.floor(s.y1 / l); gy++) out.push(gx * 65536 + gy);
        }
        return out;
    }
    /** @param {Voce} voce */
    #metti(voce) {
        // A voce is a box, or a segment from a to b.
        const a = /** @type {Punto} */ (voce.a), b = /** @type {Punto} */ (voce.b);
        const s = voce.s || { x0: Math.min(a.x, b.x), y0: Math.min(a.y, b.y), x1: Math.max(a.x, b.x), y1: Math.max(a.y, b.y) };
        for (const k of this.#celleDi(s)) {
            let c = this.#celle.get(k);
            if (!c) this.#celle.set(k, (c = []));
            c.push(voce);
        }
    }
    /**
     * @param {Riquadro} s
     * @param {string} id
     * @param {Voce["tipo"]} tipo
     * @returns {Voce}
     */
    scatola(s, id, tipo) {
        /** @type {Voce} */
        const voce = { s, id, tipo };
        this.#metti(voce);
        return voce;
    }
    /**
     * @param {Punto} a
     * @param {Punto} b
     * @param {string} id
     */
    segmento(a, b, id) {
        this.#metti({ a, b, id });
    }
    // Calls fn once for each voce near the box s, until fn says true.
    /**
     * @param {Riquadro} s
     * @param {(v: Voce) => unknown} fn
     */
    vicini(s, fn) {
        const giro = ++this.#giro;
        const l = this.#lato;
        for (let gx = Math.floor(s.x0 / l); gx <= Math.floor(s.x1 / l); gx++) {
            for (let gy = Math.floor(s.y0 / l); gy <= Math.floor(s.y1 / l); gy++) {
                const cella = this.#celle.get(gx * 65536 + gy);
                if (!cella) continue;
                for (const v of cella) {
                    if (v.giro === giro || v.via) continue;
                    v.giro = giro;
                    if (fn(v) === true) return;
                }
            }
        }
    }
    // How many things the label box etichetta, the circle box cerchio and the line a-b run into;
    // counted up to basta at most (a place that runs into that many is of no use to the caller).
    /**
     * @param {{ etichetta?: Riquadro, cerchio?: Riquadro, linea?: { a: Punto, b: Punto } }} cosa
     * @param {number} [basta]
     */
    urti({ etichetta, cerchio, linea }, basta = Infinity) {
        let n = 0;
        // Each asks for a label or a circle at least.
        let zona = /** @type {Riquadro} */ (etichetta || cerchio);
        for (const s of [cerchio, linea && { x0: Math.min(linea.a.x, linea.b.x), y0: Math.min(linea.a.y, linea.b.y), x1: Math.max(linea.a.x, linea.b.x), y1: Math.max(linea.a.y, linea.b.y) }]) {
            if (s) zona = { x0: Math.min(zona.x0, s.x0), y0: Math.min(zona.y0, s.y0), x1: Math.max(zona.x1, s.x1), y1: Math.max(zona.y1, s.y1) };
        }
        this.vicini(gonfia(zona, 1), (v) => {
            if (v.s) {
                if (etichetta && sovrapposte(etichetta, v.s)) n++;
                if (cerchio && sovrapposte(cerchio, v.s)) n++;
                if (linea && v.tipo !== "forma" && taglia(linea.a, linea.b, v.s, -0.5)) n++;
            } else {
                const a = /** @type {Punto} */ (v.a), b = /** @type {Punto} */ (v.b);
                if (etichetta && taglia(a, b, etichetta)) n++;
                if (cerchio && taglia(a, b, cerchio)) n++;
            }
            return n >= basta;
        });
        return n;
    }
}

// --- attributes ----------------------------------------------------------------------------

// How many of an owner's attributes look for the cheapest free place.
const MOLTI = 200;

// Places on an owner's border where an attribute's line can start: { p, u (outward), lato, peso }.
/**
 * @param {Scatola} b
 * @returns {import("./forme").Attacco[]}
 */
function attacchi(b) {
    const out = [];
    const c = centro(b);
    if (b.rombo) {
        const v = [{ x: c.x, y: b.y }, { x: b.x + b.w, y: c.y }, { x: c.x, y: b.y + b.h }, { x: b.x, y: c.y }];
        const lati = ["T", "R", "B", "L"];
        const assi = [{ x: 0, y: -1 }, { x: 1, y: 0 }, { x: 0, y: 1 }, { x: -1, y: 0 }];
        for (let i = 0; i < 4; i++) {
            out.push({ p: v[i], u: assi[i], lato: lati[i], peso: 0, lungo: LINEA });
            out.push({ p: v[i], u: assi[i], lato: lati[i], peso: 12, lungo: LINEA * 2 });
            const a = v[i], z = v[(i + 1) % 4];
            const nx = z.y - a.y, ny = -(z.x - a.x), l = Math.hypot(nx, ny);
            for (const t of [0.3, 0.5, 0.7]) {
                const p = { x: a.x + (z.x - a.x) * t, y: a.y + (z.y - a.y) * t };
                out.push({ p, u: { x: nx / l, y: ny / l }, lato: lati[i] + lati[(i + 1) % 4], peso: 4 + Math.abs(t - 0.5) * 10, lungo: LINEA });
            }
        }
        return out;
    }
    const x0 = b.x, y0 = b.y, x1 = b.x + b.w, y1 = b.y + b.h;
    for (const [lato, ux] of /** @type {[string, number][]} */ ([["R", 1], ["L", -1]])) {
        const x = ux > 0 ? x1 : x0;
        for (let y = y0 + 8; y <= y1 - 8; y += 8) out.push({ p: { x, y }, u: { x: ux, y: 0 }, lato, peso: Math.abs(y - c.y) * 0.3, lungo: LINEA });
        // Beyond the corners: a slanting line to a circle above or below the side.
        for (let k = 1; k <= 4; k++) {
            out.push({ p: { x, y: y0 + 6 }, u: { x: ux, y: 0 }, lato, peso: 6 + k * 8, lungo: LINEA, dy: -k * 20 });
            out.push({ p: { x, y: y1 - 6 }, u: { x: ux, y: 0 }, lato, peso: 6 + k * 8, lungo: LINEA, dy: k * 20 });
        }
    }
    for (const [lato, uy] of /** @type {[string, number][]} */ ([["T", -1], ["B", 1]])) {
        const y = uy < 0 ? y0 : y1;
        for (let x = x0 + 8; x <= x1 - 8; x += 10) {
            out.push({ p: { x, y }, u: { x: 0, y: uy }, lato, peso: 3 + Math.abs(x - c.x) * 0.2, lungo: LINEA });
            out.push({ p: { x, y }, u: { x: 0, y: uy }, lato, peso: 14 + Math.abs(x - c.x) * 0.2, lungo: LINEA + 18 });
        }
    }
    for (const [x, y, ux, uy, lato] of /** @type {[number, number, number, number, string][]} */ ([[x1, y0, 1, -1, "R"], [x1, y1, 1, 1, "R"], [x0, y1, -1, 1, "L"], [x0, y0, -1, -1, "L"]])) {
        out.push({ p: { x, y }, u: { x: ux * Math.SQRT1_2, y: uy * Math.SQRT1_2 }, lato, peso: 8, lungo: LINEA });
    }
    return out;
}

/** @type {Record<string, number>} */
const PREFERENZA = { R: 0, L: 2, B: 5, T: 6 };

// A candidate place: the circle, the line to it, the label beside it.
/**
 * @param {import("./forme").Attacco} att
 * @param {number} larghezza
 * @returns {Posto}
 */
function posto(att, larghezza) {
    const c = { x: att.p.x + att.u.x * att.lungo, y: att.p.y + att.u.y * att.lungo + (att.dy || 0) };
    const d = Math.hypot(c.x - att.p.x, c.y - att.p.y) || 1;
    const fine = { x: c.x - (c.x - att.p.x) / d * RAGGIO, y: c.y - (c.y - att.p.y) / d * RAGGIO };
    const e = etichettaAccanto(c, att.u, larghezza);
    return { c, da: att.p, fine, u: att.u, testo: e, lato: att.lato, att };
}

// An automatic place as its owner's plan remembers it: the point where its line starts, in
// halves of the owner's width and height from the owner's centre, so that it follows the owner
// (and its border, when a new name widens it).
/**
 * @param {Scatola} b
 * @param {import("./forme").Attacco} att
 * @returns {import("./forme").Attacco}
 */
function ricordaAttacco(b, att) {
    const c = centro(b);
    return { ...att, p: { x: (att.p.x - c.x) / (b.w / 2), y: (att.p.y - c.y) / (b.h / 2) } };
}
/**
 * @param {Scatola} b
 * @param {import("./forme").Attacco} r
 * @returns {import("./forme").Attacco}
 */
function attaccoRicordato(b, r) {
    const c = centro(b);
    return { ...r, p: { x: c.x + r.p.x * b.w / 2, y: c.y + r.p.y * b.h / 2 } };
}

// A component's place around its attribute's circle: k twelfths of a turn from the way the
// attribute leaves its owner, at the distance lungo.
/**
 * @param {Posto} q
 * @param {number} k
 * @param {number} lungo
 * @param {number} wc
 * @returns {Posto}
 */
function postoComponente(q, k, lungo, wc) {
    const ang = Math.atan2(q.u.y, q.u.x) + k * Math.PI / 6;
    const u = { x: Math.cos(ang), y: Math.sin(ang) };
    const cc = { x: q.c.x + u.x * lungo, y: q.c.y + u.y * lungo };
    const da = { x: q.c.x + u.x * RAGGIO, y: q.c.y + u.y * RAGGIO };
    const fine = { x: cc.x - u.x * RAGGIO, y: cc.y - u.y * RAGGIO };
    return { c: cc, da, fine, u, testo: etichettaAccanto(cc, u, wc), k, lungo };
}

/**
 * @param {Posto} q
 * @returns {{ cerchio: Riquadro, etichetta: Riquadro, linea: { a: Punto, b: Punto } }}
 */
function ingombroPosto(q) {
    return { cerchio: { x0: q.c.x - RAGGIO - 1, y0: q.c.y - RAGGIO - 1, x1: q.c.x + RAGGIO + 1, y1: q.c.y + RAGGIO + 1 }, etichetta: allarga(q.testo.s, 4, 1), linea: { a: q.da, b: q.fine } };
}

// A place kept in the file: the circle at the owner's centre (for a component, its attribute's
// circle) plus the offset.
/**
 * @param {Scatola | null} b
 * @param {import("./forme").Punto} o
 * @param {number} larghezza
 * @param {Punto} [daCerchio]
 * @returns {Posto}
 */
function postoFisso(b, o, larghezza, daCerchio) {
    // A component's place starts from its attribute's circle, an attribute's from its owner.
    const c0 = daCerchio || centro(/** @type {Scatola} */ (b));
    const c = { x: c0.x + o.x, y: c0.y + o.y };
    const d = Math.hypot(o.x, o.y) || 1;
    const u = { x: o.x / d, y: o.y / d };
    const da = daCerchio ? { x: c0.x + u.x * RAGGIO, y: c0.y + u.y * RAGGIO } : uscita(/** @type {Scatola} */ (b), c0, c);
    const l = Math.hypot(c.x - da.x, c.y - da.y) || 1;
    return { c, da, fine: { x: c.x - (c.x - da.x) / l * RAGGIO, y: c.y - (c.y - da.y) / l * RAGGIO }, u, testo: etichettaAccanto(c, u, larghezza), fisso: true };
}

// Position along the border of box b (clockwise from the top-left corner) of a point on it.
/**
 * @param {Scatola} b
 * @param {Punto} p
 */
function lungoBordo(b, p) {
    const dx0 = Math.abs(p.y - b.y), dx1 = Math.abs(p.x - (b.x + b.w)), dy1 = Math.abs(p.y - (b.y + b.h)), dy0 = Math.abs(p.x - b.x);
    const m = Math.min(dx0, dx1, dy1, dy0);
    if (m === dx0) return Math.max(0, Math.min(b.w, p.x - b.x));
    if (m === dx1) return b.w + Math.max(0, Math.min(b.h, p.y - b.y));
    if (m === dy1) return b.w + b.h + Math.max(0, Math.min(b.w, b.x + b.w - p.x));
    return 2 * b.w + b.h + Math.max(0, Math.min(b.h, b.y + b.h - p.y));
}

// The points along the border of b moved out by d, from s0 clockwise to s1, corners included.
/**
 * @param {Scatola} b
 * @param {number} s0
 * @param {number} s1
 * @param {number} d
 * @returns {Punto[]}
 */
function percorsoBordo(b, s0, s1, d) {
    const per = 2 * (b.w + b.h);
    /** @param {number} s */
    const punto = (s) => {
        s = ((s % per) + per) % per;
        if (s <= b.w) return { x: b.x + s, y: b.y - d };
        if (s <= b.w + b.h) return { x: b.x + b.w + d, y: b.y + s - b.w };
        if (s <= 2 * b.w + b.h) return { x: b.x + b.w - (s - b.w - b.h), y: b.y + b.h + d };
        return { x: b.x - d, y: b.y + b.h - (s - 2 * b.w - b.h) };
    };
    /** @type {[number, Punto][]} */
    const angoli = [[b.w, { x: b.x + b.w + d, y: b.y - d }], [b.w + b.h, { x: b.x + b.w + d, y: b.y + b.h + d }],
        [2 * b.w + b.h, { x: b.x - d, y: b.y + b.h + d }], [per, { x: b.x - d, y: b.y - d }]];
    const a = ((s0 % per) + per) % per;
    const z = a + (((s1 - s0) % per) + per) % per;
    const punti = [punto(a)];
    for (let giro = 0; giro < 2; giro++) for (const [s, q] of angoli) if (s + giro * per > a && s + giro * per < z) punti.push(q);
    punti.push(punto(z));
    return punti;
}

// --- the plan -------------------------------------------------------------------------------

// misure: { larghezza(testo) in px at 13px, scatola(x), and optionally stimata(x): a quick box,
// rather larger than scatola's }. With area (a box), only the lines, labels and attributes of what is
// near it are planned, and what is far gets its quick box; with soloLinee, no labels or attributes.
// ricordo: the automatic places of an earlier plan (id -> the `posa` of its attribute in that
// plan). An attribute keeps its remembered place as long as it is free there, so that the
// drawing does not shuffle from one change to the next; with fermo (a gesture under way) it
// keeps it even when something now lies there, and finds a new one once the gesture ends.
// inVista ({ ids, area }): attributes just made, whose first place is chosen inside area (the
// part of the diagram in view) when there is room there.
/**
 * @param {Letto<Schema>} schema
 * @param {Misure} misure
 * @param {import("./forme").OpzioniPiano} [opzioni]
 * @returns {Piano}
 */
export function pianifica(schema, misure, opzioni) {
    return tutto(pianificaAPassi(schema, misure, opzioni));
}

// The same plan, as a generator that yields between one element's part and the next (pezzi.js
// runs it in pieces) and returns the plan. Its steps, in order, each placing against what the
// ones before it placed: the shapes' boxes, the participations' lines, the generalizations,
// the labels of the lines, then each element's attributes with their components and its
// identifier's bar.
/**
 * @param {Letto<Schema>} schema
 * @param {Misure} misure
 * @param {import("./forme").OpzioniPiano} [opzioni]
 * @returns {Generator<void, Piano>}
 */
export function* pianificaAPassi(schema, misure, { area = null, soloLinee = false, ricordo = null, fermo = false, inVista = null } = {}) {
    // What the steps share: the plan so far, what is placed (occ), which shapes are planned in
    // full (vicino: near the area) and which are in the way (serve), the entities by id, the
    // lines that end on each entity and the participation of each line.
    /** @type {Piano} */
    const piano = { scatole: new Map(), linee: new Map(), attributi: new Map(), generalizzazioni: new Map(), barre: new Map() };
    const occ = new Occupato();
    /** @type {(b: Scatola, d: number) => boolean} */
    const presso = (b, d) => !soloLinee && (!area || sovrapposte(gonfia(scatolaR(b), d), area));
    /** @param {Scatola} b */
    const vicino = (b) => presso(b, 250);
    /** @param {Scatola} b */
    const serve = (b) => presso(b, 700);
    const ent = new Map(schema.entita.map((e) => [e.id, e]));
    /** @type {Map<string, Linea[]>} */
    const lineeDi = new Map();
    /** @type {Map<string, Partecipazione>} */
    const partecipazioni = new Map();

    scatole();
    yield* lineeDellePartecipazioni();
    yield* generalizzazioni();
    yield* etichetteDelleLinee();
    for (const x of [...schema.entita, ...schema.relazioni]) {
        const b = /** @type {Scatola} */ (piano.scatole.get(x.id));
        if (!vicino(b)) continue;
        const membri = attributiDi(x, b);
        if (!b.rombo && membri.length > 1) barraIdentificatore(x, b, membri);
        yield;
    }
    return piano;

    // Every shape's box. Far from the area a shape is neither drawn nor in the way: its quick box is
    // enough there, and measuring every name of a large diagram is most of the cost of its first plan.
    function scatole() {
        const stimata = area && misure.stimata;
        for (const x of [...schema.entita, ...schema.relazioni]) {
            let b = stimata ? stimata(x) : null;
            if (!b || sovrapposte(gonfia(scatolaR(b), 700), /** @type {Riquadro} */ (area))) b = misure.scatola(x);
            piano.scatole.set(x.id, b);
            if (serve(b)) occ.scatola(scatolaR(b), x.id, "forma");
        }
    }

    // Participation lines: between the two centres, cut at both shapes; several between the
    // same pair side by side.
    function* lineeDellePartecipazioni() {
        for (const r of schema.relazioni) {
            const rb = /** @type {Scatola} */ (piano.scatole.get(r.id)), rc = centro(rb);
            /** @type {Map<string, Partecipazione[]>} */
            const perEntita = new Map();
            for (const p of r.partecipazioni) {
                if (!ent.has(p.entita)) continue;
                let di = perEntita.get(p.entita);
                if (!di) perEntita.set(p.entita, (di = []));
                di.push(p);
            }
            for (const [eid, parti] of perEntita) {
                const eb = /** @type {Scatola} */ (piano.scatole.get(eid)), ec = centro(eb);
                // Far from the area the line is neither drawn nor in the way.
                if (area && !sovrapposte(gonfia({ x0: Math.min(eb.x, rb.x), y0: Math.min(eb.y, rb.y), x1: Math.max(eb.x + eb.w, rb.x + rb.w), y1: Math.max(eb.y + eb.h, rb.y + rb.h) }, 300), area)) continue;
                const lung = Math.hypot(ec.x - rc.x, ec.y - rc.y) || 1;
                const nx = -(ec.y - rc.y) / lung, ny = (ec.x - rc.x) / lung;
                const esterno = /** @type {Entita} */ (ent.get(eid)).identificatore.relazioni.includes(r.id);
                parti.forEach((p, i) => {
                    const off = (i - (parti.length - 1) / 2) * 34;
                    const a0 = { x: rc.x + nx * off, y: rc.y + ny * off };
                    const b0 = { x: ec.x + nx * off, y: ec.y + ny * off };
                    const da = uscita(rb, a0, b0);
                    const fin = uscita(eb, b0, a0);
                    const l = Math.hypot(da.x - fin.x, da.y - fin.y) || 1;
                    /** @type {Linea} */
                    const linea = { id: p.id, rel: r.id, entita: eid, da, fin, ux: (da.x - fin.x) / l, uy: (da.y - fin.y) / l, nx, ny, lung: l,
                        esterno, lato: off < 0 ? -1 : off > 0 ? 1 : 0 };
                    piano.linee.set(p.id, linea);
                    partecipazioni.set(p.id, p);
                    if (serve(eb) || serve(rb)) occ.segmento(da, fin, p.id);
                    let sue = lineeDi.get(eid);
                    if (!sue) lineeDi.set(eid, (sue = []));
                    sue.push(linea);
                });
            }
            yield;
        }
    }

    // Generalizations: the children's lines join and one arrow goes into the parent, from
    // below when the children are below it, else from above; the coverage beside the arrow, on
    // the side with room.
    function* generalizzazioni() {
        for (const g of schema.generalizzazioni) {
            const pb = piano.scatole.get(g.padre);
            if (!pb) continue;
            const figli = /** @type {Scatola[]} */ (g.figli.map((f) => piano.scatole.get(f)).filter(Boolean));
            const px = pb.x + pb.w / 2;
            const sotto = !figli.length || figli.reduce((t, f) => t + f.y, 0) / figli.length >= pb.y;
            const py = sotto ? pb.y + pb.h : pb.y;
            const jy = py + (sotto ? 28 : -28);
            const rami = figli.map((fb) => {
                const fx = fb.x + fb.w / 2, fy = sotto ? fb.y : fb.y + fb.h;
                return [{ x: fx, y: fy }, { x: fx, y: (fy + jy) / 2 }, { x: px, y: (fy + jy) / 2 }, { x: px, y: jy }];
            });
            const freccia = [{ x: px, y: jy }, { x: px, y: py }];
            for (const ramo of [...rami, freccia]) for (let i = 0; i + 1 < ramo.length; i++) occ.segmento(ramo[i], ramo[i + 1], g.id);
            const cop = "(" + (g.totale ? "t" : "p") + "," + (g.esclusiva ? "e" : "s") + ")";
            const w = misure.larghezza(cop);
            const candidati = [px + 8, px - 8 - w].map((x0) => ({ x0, y0: (py + jy) / 2 - ALTO_TESTO / 2, x1: x0 + w, y1: (py + jy) / 2 + ALTO_TESTO / 2 }));
            const s = candidati.reduce((m, k) => (occ.urti({ etichetta: k }) < occ.urti({ etichetta: m }) ? k : m));
            occ.scatola(gonfia(s, 1), g.id, "etichetta");
            piano.generalizzazioni.set(g.id, { rami, freccia, cop: { testo: cop, x: s.x0, y: (py + jy) / 2 } });
            yield;
        }
    }

    // Labels of the participations: the cardinality beside its line near the entity, the role
    // beside it further along, each on the side with the most room.
    function* etichetteDelleLinee() {
        for (const linea of piano.linee.values()) {
            const sb = /** @type {Scatola} */ (piano.scatole.get(linea.entita));
            if (!vicino(sb)) continue;
            const p = /** @type {Partecipazione} */ (partecipazioni.get(linea.id));
            const eb = gonfia(scatolaR(sb), 6);
            // The entity's other lines: a label must be clearly nearer its own line than any of them.
            const altre = /** @type {Linea[]} */ (lineeDi.get(linea.entita)).filter((l) => l !== linea);
            // and, where it can, outside the angle that its line makes with a neighbouring one.
            const vicine = altre.filter((l) => l.ux * linea.ux + l.uy * linea.uy > 0);
            /** @type {(testo: string, dist: number[], pesoLato: number) => import("./forme").EtichettaLinea} */
            const accanto = (testo, dist, pesoLato) => {
                const w = misure.larghezza(testo) * 12 / 13;
                /** @type {import("./forme").EtichettaLinea | null} */
                let meglio = null;
                for (const t of dist) {
                    if (t > linea.lung - 8) continue;
                    for (const [lato, scosta] of [[1, 3], [-1, 3], [1, 12], [-1, 12]]) {
                        const ext = Math.abs(linea.nx) * w / 2 + Math.abs(linea.ny) * ALTO_TESTO / 2 + scosta;
                        const x = linea.fin.x + linea.ux * t + linea.nx * lato * ext;
                        const y = linea.fin.y + linea.uy * t + linea.ny * lato * ext;
                        const s = { x0: x - w / 2, y0: y - ALTO_TESTO / 2, x1: x + w / 2, y1: y + ALTO_TESTO / 2 };
                        const costo = occ.urti({ etichetta: gonfia(s, 1) }) * 1000 + (sovrapposte(s, eb) ? 500 : 0) + t * 0.5 +
                            altre.filter((l) => taglia(l.da, l.fin, s, scosta + 14)).length * 600 +
                            (vicine.some((l) => lato * (l.ux * linea.nx + l.uy * linea.ny) > 0) ? 30 : 0) +
                            (linea.lato && lato !== linea.lato ? pesoLato : 0) + scosta;
                        if (!meglio || costo < /** @type {number} */ (meglio.costo)) meglio = { costo, x, y, s, testo };
                    }
                }
                if (!meglio) {
                    const x = (linea.fin.x + linea.da.x) / 2, y = (linea.fin.y + linea.da.y) / 2;
                    meglio = { x, y, s: { x0: x - w / 2, y0: y - 8, x1: x + w / 2, y1: y + 8 }, testo };
                }
                meglio.voce = occ.scatola(gonfia(meglio.s, 1), linea.id, "etichetta");
                return meglio;
            };
            linea.etichette = () => {
                linea.card = accanto(testoCard(p), [16, 24, 32, 42, 54, 68, 84, 100, 120, 140], 40);
                if (p.ruolo) {
                    const meta = linea.lung / 2;
                    linea.ruolo = accanto(p.ruolo, [meta, meta - 14, meta + 14, meta - 28, meta + 28, meta + 42, meta + 56, meta + 70], 40);
                }
            };
            linea.etichette();
            yield;
        }
    }

    // Puts an attribute's or a component's circle, label and line in the way of what comes next.
    /**
     * @param {Posto} q
     * @param {string} id
     */
    function metti(q, id) {
        const z = ingombroPosto(q);
        occ.scatola(z.cerchio, id, "cerchio");
        occ.scatola(z.etichetta, id, "etichetta");
        occ.segmento(q.da, q.fine, id);
    }

    // The attributes of an entity or a relationship: the places kept in the file first, then the
    // identifiers (together, near the external identifier's line when there is one), then the
    // others; each with its components. Returns the border positions of the identifier's members.
    /**
     * @param {Entita | Relazione} x
     * @param {Scatola} b
     * @returns {number[]}
     */
    function attributiDi(x, b) {
        const larghezza = misure.larghezza;
        const ids = new Set(x.identificatore ? x.identificatore.attributi : []);
        const ordine = [...x.attributi.filter((a) => a.scostamento), ...x.attributi.filter((a) => !a.scostamento && ids.has(a.id)),
            ...x.attributi.filter((a) => !a.scostamento && !ids.has(a.id))];
        /** @type {Record<string, number>} */
        const contaLato = { R: 0, L: 0, T: 0, B: 0 };
        /** @type {number[]} border positions of the identifier's members */
        const membri = [];
        if (!b.rombo && ids.size) {
            for (const l of lineeDi.get(x.id) || []) if (l.esterno) membri.push(lungoBordo(b, l.fin));
        }
        const esterni = membri.length > 0;
        // The remembered place of an attribute, when it may keep it. Not remembered yet, it is
        // where the file says it was drawn, if it says so; a place from the file is kept there, as
        // it was seen, until the view's first change lets it go like any other (vista.js).
        /** @type {(a: Attributo, w: number) => Posto | null} */
        const ricordato = (a, w) => {
            const r = ricordo && ricordo.get(a.id);
            const prima = r || (a.posto && { di: x.id, att: /** @type {import("./forme").Attacco} */ ({ peso: 0, ...a.posto }), dalFile: true });
            if (!prima || prima.di !== x.id || !prima.att) return null;
            // A member of an identifier keeps only a straight line, which the bar can cross; with
            // an external identifier it goes near that line, wherever the line now is.
            if (!prima.dalFile && ids.has(a.id) && !b.rombo && (esterni || prima.att.dy || (prima.att.u.x !== 0 && prima.att.u.y !== 0))) return null;
            const cand = posto(attaccoRicordato(b, prima.att), w);
            cand.posa = prima;
            return fermo || prima.dalFile || occ.urti(ingombroPosto(cand)) === 0 ? cand : null;
        };
        // Those that keep their places go before those that look for one, which avoid them.
        const gruppo = new Map(ordine.map((a) => [a, a.scostamento ? 0 : ricordato(a, larghezza(etichetta(a))) ? 1 : 2]));
        ordine.sort((m, n) => /** @type {number} */ (gruppo.get(m)) - /** @type {number} */ (gruppo.get(n)));
        /** @type {import("./forme").Attacco[] | null} */
        let tutti = null;
        let cercati = 0;
        for (const a of ordine) {
            const testo = etichetta(a);
            const w = larghezza(testo);
            let q = a.scostamento && validoScostamento(a.scostamento) ? postoFisso(b, a.scostamento, w) : ricordato(a, w);
            if (!q) {
                if (!tutti) tutti = attacchi(b);
                // Past the first couple of hundred of an owner every place around it is taken: the
                // rest go round it further out, ring by ring, without a search (which grew with
                // the square of their number).
                const k = cercati++ - MOLTI, giro = tutti[k % tutti.length];
                q = k < 0 ? postoMigliore(a, b, w, tutti, { ids, membri, contaLato }) : posto({ ...giro, lungo: giro.lungo + 40 * (1 + Math.floor(k / tutti.length)) }, w);
            }
            if (q.att && !q.posa) q.posa = { di: x.id, att: ricordaAttacco(b, q.att) };
            q.testo.testo = testo;
            if (ids.has(a.id) && !b.rombo) membri.push(lungoBordo(b, q.da));
            contaLato[q.lato ? q.lato[0] : "R"] = (contaLato[q.lato ? q.lato[0] : "R"] || 0) + 1;
            metti(q, a.id);
            q.proprietario = x.id;
            piano.attributi.set(a.id, q);
            componenti(a, q);
        }
        return membri;
    }

    // The cheapest place without collisions for an attribute that has none: the places in order of
    // their own cost, up to the first whose own cost alone is more than the best found.
    /**
     * @param {Attributo} a
     * @param {Scatola} b
     * @param {number} w
     * @param {import("./forme").Attacco[]} tutti
     * @param {{ ids: Set<string>, membri: number[], contaLato: Record<string, number> }} finora
     * @returns {Posto}
     */
    function postoMigliore(a, b, w, tutti, { ids, membri, contaLato }) {
        const per = 2 * (b.w + b.h);
        const vicinoId = ids.has(a.id) && membri.length && !b.rombo;
        const composto = !!(a.componenti && a.componenti.length);
        // A member of an identifier leaves its side straight, so that the bar crosses its line.
        const adatti = ids.has(a.id) && !b.rombo ? tutti.filter((att) => !att.dy && (att.u.x === 0 || att.u.y === 0)) : tutti;
        const base = adatti.map((att) => {
            let costo = att.peso + (PREFERENZA[att.lato[0]] || 0) + 30 * (contaLato[att.lato[0]] || 0);
            // A composite attribute goes to a side, where its components have room around it.
            if (composto && Math.abs(att.u.x) < 0.4) costo += 60;
            if (vicinoId) {
                const s = lungoBordo(b, att.p);
                costo += Math.min(...membri.map((m) => Math.min(Math.abs(m - s), per - Math.abs(m - s)))) * 1.5 - 30 * (contaLato[att.lato[0]] || 0);
            }
            return { att, costo };
        }).sort((m, n) => m.costo - n.costo);
        /** @type {{ costo: number, cand: Posto } | null} */
        let meglio = null;
        const qui = inVista && inVista.ids.has(a.id) ? gonfia(inVista.area, -8) : null;
        for (const { att, costo } of base) {
            if (meglio && costo >= meglio.costo) break;
            const cand = posto(att, w);
            const z = ingombroPosto(cand);
            const fuori = qui && ![z.cerchio, z.etichetta].every((s) => s.x0 >= qui.x0 && s.x1 <= qui.x1 && s.y0 >= qui.y0 && s.y1 <= qui.y1);
            // Collisions are counted only as far as they could still leave this place the best:
            // around an owner of thousands of attributes every place collides, and counting all
            // of them each time made the search quadratic.
            /** @type {number} */
            const tot = costo + occ.urti(z, meglio ? Math.ceil((meglio.costo - costo) / 1000) : Infinity) * 1000 + (fuori ? 400 : 0);
            if (!meglio || tot < meglio.costo) meglio = { costo: tot, cand };
        }
        // Every owner's border offers places.
        return /** @type {{ costo: number, cand: Posto }} */ (meglio).cand;
    }

    // The components of a composite attribute hang from its circle (q), further out.
    /**
     * @param {Attributo} a
     * @param {Posto} q
     */
    function componenti(a, q) {
        for (const k of a.componenti || []) {
            const wc = misure.larghezza(k.nome);
            /** @type {Posto | null} */
            let qc = null;
            const r = ricordo && ricordo.get(k.id);
            const primaC = r || (k.posto && { di: a.id, ...k.posto, dalFile: true });
            if (k.scostamento && validoScostamento(k.scostamento)) {
                qc = postoFisso(null, k.scostamento, wc, q.c);
            } else if (primaC && primaC.di === a.id && Number.isFinite(primaC.k)) {
                const cand = postoComponente(q, /** @type {number} */ (primaC.k), /** @type {number} */ (primaC.lungo), wc);
                cand.posa = primaC;
                if (fermo || primaC.dalFile || occ.urti(ingombroPosto(cand)) === 0) qc = cand;
            }
            if (!qc) {
                /** @type {{ costo: number, cand: Posto } | null} */
                let meglio = null;
                // Around the way the attribute leaves, nearer first; further round and
                // further out only when that is crowded.
                for (let g = -5; g <= 5; g++) {
                    for (const lungo of [26, 44, 62]) {
                        const cand = postoComponente(q, g, lungo, wc);
                        const costo = occ.urti(ingombroPosto(cand)) * 1000 + Math.abs(g) * 6 + (Math.abs(g) > 3 ? 30 : 0) + (lungo - 26) * 0.6;
                        if (!meglio || costo < meglio.costo) meglio = { costo, cand };
                    }
                }
                qc = /** @type {{ costo: number, cand: Posto }} */ (meglio).cand;
            }
            if (qc.k !== undefined && !qc.posa) qc.posa = { di: a.id, k: qc.k, lungo: qc.lungo };
            qc.testo.testo = k.nome;
            qc.proprietario = a.id;
            metti(qc, k.id);
            piano.attributi.set(k.id, qc);
        }
    }

    // The identifier's bar: along the border, across the lines of its members, ending in a filled
    // circle (one member alone is its filled circle, or the line's dot). The labels of the entity's
    // lines that the bar crosses find another place.
    /**
     * @param {Entita | Relazione} x
     * @param {Scatola} b
     * @param {number[]} membri
     */
    function barraIdentificatore(x, b, membri) {
        const per = 2 * (b.w + b.h);
        const ordinati = [...membri].sort((m, n) => m - n);
        let buco = -1, dove = 0;
        ordinati.forEach((m, i) => {
            const n = i + 1 < ordinati.length ? ordinati[i + 1] : ordinati[0] + per;
            if (n - m > buco) { buco = n - m; dove = i; }
        });
        const inizio = ordinati[(dove + 1) % ordinati.length] - 6, fine = ordinati[dove] + 10;
        const punti = percorsoBordo(b, inizio, fine, PASSO_ID);
        piano.barre.set(x.id, punti);
        for (let i = 0; i + 1 < punti.length; i++) occ.segmento(punti[i], punti[i + 1], x.id + ":id");
        for (const l of lineeDi.get(x.id) || []) {
            const tagliata = [l.card, l.ruolo].some((e) => e && punti.some((q, i) => i > 0 && taglia(punti[i - 1], q, e.s)));
            if (!tagliata || !l.etichette) continue;
            for (const e of [l.card, l.ruolo]) if (e && e.voce) e.voce.via = true;
            l.etichette();
        }
    }
}

/** @typedef {import("../modello/schema").Schema} Schema */
/** @template T @typedef {import("../modello/schema").Letto<T>} Letto */
/** @typedef {Letto<import("../modello/schema").Entita>} Entita */
/** @typedef {Letto<import("../modello/schema").Relazione>} Relazione */
/** @typedef {Letto<import("../modello/schema").Attributo>} Attributo */
/** @typedef {Letto<import("../modello/schema").Partecipazione>} Partecipazione */
/** @typedef {import("./forme").Piano} Piano */
/** @typedef {import("./forme").Misure} Misure */
/** @typedef {import("./forme").Posto} Posto */
/** @typedef {import("./forme").Linea} Linea */
/**
 * @param {unknown} o
 * @returns {o is import("./forme").Punto}
 */
export function validoScostamento(o) {
    return !!o && typeof o === "object" && Number.isFinite(/** @type {Punto} */ (o).x) && Number.isFinite(/** @type {Punto} */ (o).y);
}

// The label of an attribute: its name, and its cardinality when it is not (1,1).
/** @param {{ nome: string, min: number, max: import("../modello/schema").Max }} a */
export function etichetta(a) {
    let t = a.nome;
    if (!(a.min === 1 && a.max === 1)) t += " " + testoCard(a);
    return t;
}
