// Geometry as plain functions of plain data: boxes are { x0, y0, x1, y1 }.

/** @typedef {import("./forme").Punto} Punto */
/** @typedef {import("./forme").Riquadro} Riquadro */
/** @typedef {import("./forme").Segmento} Segmento */
/**
 * A place asked for: the shape's size, the point it should be near, the points its lines will
 * reach, the room kept around it and the grid it is tried on.
 * @typedef {{ w: number, h: number, vicino: Punto, raggi?: Punto[], margine?: number, passo?: number }} Richiesta
 */

// True when the two boxes overlap (touching edges do not).
/**
 * @param {Riquadro} a
 * @param {Riquadro} b
 */
export function dentro(a, b) {
    return a.x0 < b.x1 && a.x1 > b.x0 && a.y0 < b.y1 && a.y1 > b.y0;
}

// The smallest box around all the boxes given (at least one).
/**
 * @param {Riquadro[]} scatole
 * @returns {Riquadro}
 */
export function unione(scatole) {
    return scatole.reduce((a, b) => ({ x0: Math.min(a.x0, b.x0), y0: Math.min(a.y0, b.y0), x1: Math.max(a.x1, b.x1), y1: Math.max(a.y1, b.y1) }));
}

// Whether the segment a-b crosses the box s grown by d on every side (Liang-Barsky clipping:
// the part of the segment, from t0 to t1, inside each of the box's four edges in turn). It runs
// for every candidate place against every segment near it: it allocates nothing.
/**
 * @param {Punto} a
 * @param {Punto} b
 * @param {Riquadro} s
 * @param {number} [d]
 */
export function segmentoInScatola(a, b, s, d = 0) {
    const dx = b.x - a.x, dy = b.y - a.y;
    let t0 = 0, t1 = 1;
    for (let i = 0; i < 4; i++) {
        const p = i === 0 ? -dx : i === 1 ? dx : i === 2 ? -dy : dy;
        const q = i === 0 ? a.x - (s.x0 - d) : i === 1 ? (s.x1 + d) - a.x : i === 2 ? a.y - (s.y0 - d) : (s.y1 + d) - a.y;
        if (p === 0) {
            if (q < 0) return false;
            continue;
        }
        const r = q / p;
        if (p < 0) {
            if (r > t1) return false;
            if (r > t0) t0 = r;
        } else {
            if (r < t0) return false;
            if (r < t1) t1 = r;
        }
    }
    return t0 < t1;
}

/**
 * @param {Punto} p
 * @param {Segmento} segmento the segment [a, b]
 */
function distanzaDaSegmento(p, [a, b]) {
    const dx = b.x - a.x, dy = b.y - a.y;
    const t = Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy || 1)));
    return Math.hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// How many rings of places around vicino postoLiberoVicino tries.
const ANELLI = 80;

// The box that holds every place postoLiberoVicino can try for the same w, h, vicino, raggi,
// margine and passo, with the lines to raggi: shapes and segments wholly outside it never count.
/**
 * @param {Richiesta} richiesta
 * @returns {Riquadro}
 */
export function zonaRicerca({ w, h, vicino, raggi = [], margine = 30, passo = 10 }) {
    const r = (ANELLI + 1) * passo + 2 * (w + h) + margine;
    const z = { x0: vicino.x - r, y0: vicino.y - r, x1: vicino.x + r, y1: vicino.y + r };
    for (const q of raggi) {
        z.x0 = Math.min(z.x0, q.x); z.y0 = Math.min(z.y0, q.y); z.x1 = Math.max(z.x1, q.x); z.y1 = Math.max(z.y1, q.y);
    }
    return z;
}

// The top-left corner for a new w x h shape nearest to vicino (its centre there at best) whose
// box, grown by margine, touches none of the boxes occupati nor the segments, preferring places
// inside area (the visible part of the diagram). The lines from its centre to each point of
// raggi (the shapes it will connect) must not run through a box that holds not their point,
// nor along a segment. Places are tried on a grid of passo.
/**
 * @param {Richiesta & { occupati: Riquadro[], segmenti?: Segmento[], area?: Riquadro | null }} richiesta
 * @returns {Punto}
 */
export function postoLiberoVicino({ w, h, vicino, occupati, segmenti = [], raggi = [], area = null, margine = 30, passo = 10 }) {
    /** @type {(x: number, y: number) => boolean} */
    const libero = (x, y) => {
        const s = { x0: x - margine, y0: y - margine, x1: x + w + margine, y1: y + h + margine };
        if (occupati.some((o) => dentro(o, s)) || segmenti.some(([a, b]) => segmentoInScatola(a, b, s))) return false;
        const c = { x: x + w / 2, y: y + h / 2 };
        for (const r of raggi) {
            /** @param {Riquadro} o */
            const qui = (o) => r.x >= o.x0 && r.x <= o.x1 && r.y >= o.y0 && r.y <= o.y1;
            if (occupati.some((o) => !qui(o) && segmentoInScatola(c, r, o))) return false;
            const lungo = [0.25, 0.5, 0.75].map((t) => ({ x: c.x + (r.x - c.x) * t, y: c.y + (r.y - c.y) * t }));
            if (segmenti.some((g) => lungo.filter((q) => distanzaDaSegmento(q, g) < 12).length >= 2)) return false;
        }
        return true;
    };
    const x0 = Math.round((vicino.x - w / 2) / passo) * passo, y0 = Math.round((vicino.y - h / 2) / passo) * passo;
    /** @type {Punto | null} */
    let fuori = null;
    for (let anello = 0; anello <= ANELLI; anello++) {
        // The places at this distance (in steps) around the start, nearest first.
        /** @type {[number, number][]} */
        const qui = [];
        for (let i = -anello; i <= anello; i++) {
            for (const [dx, dy] of anello === 0 ? [[0, 0]] : [[i, -anello], [i, anello], [-anello, i], [anello, i]]) qui.push([x0 + dx * passo, y0 + dy * passo]);
        }
        qui.sort((a, b) => Math.hypot(a[0] - x0, a[1] - y0) - Math.hypot(b[0] - x0, b[1] - y0));
        for (const [x, y] of qui) {
            if (!libero(x, y)) continue;
            if (!area || (x >= area.x0 && y >= area.y0 && x + w <= area.x1 && y + h <= area.y1)) return { x, y };
            if (!fuori) fuori = { x, y };
        }
    }
    return fuori || { x: x0, y: y0 };
}
