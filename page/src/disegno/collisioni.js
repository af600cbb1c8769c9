// Collisions in a drawing, measured on plain data: the labels' boxes, the lines as polylines and
// the shapes as convex polygons, all in the same coordinates. Each item carries the id of the
// element it belongs to. Four kinds are counted:
//   sovrapposte   a label over another label
//   attraversate  a label crossed by a line (its own line too)
//   forme         two shapes overlapping
//   suForme       a label over a shape that is not its element's own
// Touching does not count: boxes are first shrunk by the tolerance.

import { segmentoInScatola, dentro as scatoleSiSovrappongono } from "./geometria.js";

/** @typedef {import("./forme").Punto} Punto */
/** @typedef {import("./forme").Riquadro} Riquadro */
/**
 * What a drawing holds, each item with the id of its element.
 * @typedef {{ etichette: (Riquadro & { id: string, testo?: string })[], linee: { id: string, punti: Punto[] }[],
 *   forme: { id: string, punti: Punto[] }[] }} Misure
 */

export { segmentoInScatola };

/**
 * @param {Punto[]} punti
 * @param {number} ax
 * @param {number} ay
 * @returns {[number, number]}
 */
function proiezione(punti, ax, ay) {
    let lo = Infinity, hi = -Infinity;
    for (const p of punti) {
        const v = p.x * ax + p.y * ay;
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    }
    return [lo, hi];
}

// Do two convex polygons overlap by more than the tolerance (separating axis test)?
/**
 * @param {Punto[]} p
 * @param {Punto[]} q
 * @param {number} [tolleranza]
 */
export function poligoniSiSovrappongono(p, q, tolleranza = 0) {
    for (const poly of [p, q]) {
        for (let i = 0; i < poly.length; i++) {
            const a = poly[i], b = poly[(i + 1) % poly.length];
            let ax = -(b.y - a.y), ay = b.x - a.x;
            const l = Math.hypot(ax, ay);
            if (!l) continue;
            ax /= l; ay /= l;
            const [p0, p1] = proiezione(p, ax, ay), [q0, q1] = proiezione(q, ax, ay);
            if (p1 - tolleranza <= q0 || q1 - tolleranza <= p0) return false;
        }
    }
    return true;
}

/**
 * @param {Riquadro} s
 * @returns {Punto[]}
 */
export function rettangolo(s) {
    return [{ x: s.x0, y: s.y0 }, { x: s.x1, y: s.y0 }, { x: s.x1, y: s.y1 }, { x: s.x0, y: s.y1 }];
}

/**
 * @param {Riquadro} s
 * @param {number} t
 * @returns {Riquadro}
 */
function restringi(s, t) {
    return { x0: s.x0 + t, y0: s.y0 + t, x1: s.x1 - t, y1: s.y1 - t };
}

/**
 * @param {Punto[]} punti
 * @returns {Riquadro}
 */
function limitiDi(punti) {
    const xs = punti.map((p) => p.x), ys = punti.map((p) => p.y);
    return { x0: Math.min(...xs), y0: Math.min(...ys), x1: Math.max(...xs), y1: Math.max(...ys) };
}

// A coarse grid over the boxes, so that a large drawing is not compared pair by pair.
/**
 * @param {{ b: Riquadro }[]} voci
 * @param {number} [lato]
 * @returns {(b: Riquadro) => number[]}
 */
function griglia(voci, lato = 200) {
    /** @type {Map<string, number[]>} */
    const celle = new Map();
    voci.forEach((v, i) => {
        for (let gx = Math.floor(v.b.x0 / lato); gx <= Math.floor(v.b.x1 / lato); gx++) {
            for (let gy = Math.floor(v.b.y0 / lato); gy <= Math.floor(v.b.y1 / lato); gy++) {
                const k = gx + "," + gy;
                let c = celle.get(k);
                if (!c) celle.set(k, (c = []));
                c.push(i);
            }
        }
    });
    return (b) => {
        /** @type {Set<number>} */
        const trovati = new Set();
        for (let gx = Math.floor(b.x0 / lato); gx <= Math.floor(b.x1 / lato); gx++) {
            for (let gy = Math.floor(b.y0 / lato); gy <= Math.floor(b.y1 / lato); gy++) {
                for (const i of celle.get(gx + "," + gy) || []) trovati.add(i);
            }
        }
        return [...trovati];
    };
}

// misure: { etichette: [{ id, x0, y0, x1, y1, testo? }], linee: [{ id, punti: [{x,y}...] }],
// forme: [{ id, punti: [{x,y}...] }] }. Returns the counts and, in elenco, each collision.
/**
 * @param {Misure} misure
 * @param {number} [tolleranza]
 */
export function contaCollisioni(misure, tolleranza = 1) {
    const etichette = misure.etichette.map((e) => ({ ...e, b: restringi(e, tolleranza) }));
    const forme = misure.forme.map((f) => ({ ...f, b: limitiDi(f.punti) }));
    /** @type {{ id: string, a: Punto, b: Punto, b0: Riquadro }[]} */
    const segmenti = [];
    for (const l of misure.linee) {
        for (let i = 0; i + 1 < l.punti.length; i++) {
            const a = l.punti[i], b = l.punti[i + 1];
            segmenti.push({ id: l.id, a, b, b0: { x0: Math.min(a.x, b.x), y0: Math.min(a.y, b.y), x1: Math.max(a.x, b.x), y1: Math.max(a.y, b.y) } });
        }
    }
    /** @type {{ tipo: string, a: string, b: string }[]} */
    const elenco = [];
    const conti = { sovrapposte: 0, attraversate: 0, forme: 0, suForme: 0 };
    /** @type {(tipo: keyof typeof conti, a: string, b: string) => void} */
    const nota = (tipo, a, b) => { conti[tipo]++; elenco.push({ tipo, a, b }); };
    /** @param {{ id: string, testo?: string }} x */
    const nome = (x) => x.testo !== undefined ? x.id + " «" + x.testo + "»" : x.id;

    const vicineEtichette = griglia(etichette);
    etichette.forEach((e, i) => {
        for (const j of vicineEtichette(e.b)) {
            if (j > i && scatoleSiSovrappongono(e.b, etichette[j].b)) nota("sovrapposte", nome(e), nome(etichette[j]));
        }
    });
    const vicineSegmenti = griglia(segmenti.map((s) => ({ b: s.b0 })));
    for (const e of etichette) {
        const tagliata = new Set();
        for (const j of vicineSegmenti(e.b)) {
            const s = segmenti[j];
            if (!tagliata.has(s.id) && segmentoInScatola(s.a, s.b, e.b)) {
                tagliata.add(s.id);
                nota("attraversate", nome(e), s.id);
            }
        }
    }
    const vicineForme = griglia(forme);
    forme.forEach((f, i) => {
        for (const j of vicineForme(f.b)) {
            const g = forme[j];
            if (j > i && f.id !== g.id && scatoleSiSovrappongono(f.b, g.b) && poligoniSiSovrappongono(f.punti, g.punti, tolleranza)) {
                nota("forme", f.id, g.id);
            }
        }
    });
    for (const e of etichette) {
        for (const j of vicineForme(e.b)) {
            const f = forme[j];
            if (f.id !== e.id && scatoleSiSovrappongono(e.b, f.b) && poligoniSiSovrappongono(rettangolo(e.b), f.punti)) nota("suForme", nome(e), f.id);
        }
    }
    return { ...conti, totale: conti.sovrapposte + conti.attraversate + conti.forme + conti.suForme, elenco };
}
