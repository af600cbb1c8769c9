// Reads a drawn diagram back as plain geometry for collisioni.js: the boxes of its texts, its
// visible lines as polylines, its shapes as polygons. The whole schema is drawn at full detail in
// a hidden SVG for it, whatever the view shows.
import { contaCollisioni } from "./collisioni.js";

/** @typedef {import("./forme").Punto} Punto */

// The points of a path made of M, L, H, V commands (absolute), as polylines.
/**
 * @param {string} d
 * @returns {Punto[][]}
 */
export function puntiDiPercorso(d) {
    /** @type {Punto[][]} */
    const linee = [];
    // A path begins with M: the other commands always find the polyline it began.
    /** @type {Punto[]} */
    let cur = [];
    let x = 0, y = 0;
    const re = /([MLHVZ])\s*([-\d.e\s,]*)/gi;
    let m;
    while ((m = re.exec(d))) {
        const n = m[2].trim().split(/[\s,]+/).filter(Boolean).map(Number);
        const c = m[1].toUpperCase();
        if (c === "M") { x = n[0]; y = n[1]; cur = [{ x, y }]; linee.push(cur); }
        else if (c === "L") { x = n[0]; y = n[1]; cur.push({ x, y }); }
        else if (c === "H") { x = n[0]; cur.push({ x, y }); }
        else if (c === "V") { y = n[0]; cur.push({ x, y }); }
        else if (c === "Z") cur.push({ ...cur[0] });
    }
    return linee;
}

/** @param {Element} el */
function idDi(el) {
    const g = /** @type {HTMLElement | SVGElement | null} */ (el.closest("[data-id]"));
    return g ? g.dataset.id || "" : "";
}

/**
 * @param {Element} svg
 * @returns {import("./collisioni.js").Misure}
 */
export function misuraSvg(svg) {
    /** @type {import("./collisioni.js").Misure} */
    const { etichette, linee, forme } = { etichette: [], linee: [], forme: [] };
    for (const t of svg.querySelectorAll("text")) {
        const b = t.getBBox();
        if (!b.width) continue;
        etichette.push({ id: idDi(t), testo: t.textContent, x0: b.x, y0: b.y, x1: b.x + b.width, y1: b.y + b.height });
    }
    for (const p of svg.querySelectorAll("path.lin, path.idcomp, .att path, .att line")) {
        const id = idDi(p);
        if (p.tagName === "line") {
            /** @param {string} a */
            const v = (a) => Number(p.getAttribute(a));
            linee.push({ id, punti: [{ x: v("x1"), y: v("y1") }, { x: v("x2"), y: v("y2") }] });
        } else {
            for (const punti of puntiDiPercorso(p.getAttribute("d") || "")) linee.push({ id, punti });
        }
    }
    for (const r of svg.querySelectorAll(".ent > rect")) {
        /** @param {string} a */
        const v = (a) => Number(r.getAttribute(a));
        forme.push({ id: idDi(r), punti: [{ x: v("x"), y: v("y") }, { x: v("x") + v("width"), y: v("y") }, { x: v("x") + v("width"), y: v("y") + v("height") }, { x: v("x"), y: v("y") + v("height") }] });
    }
    for (const p of svg.querySelectorAll(".rel > path")) forme.push({ id: idDi(p), punti: puntiDiPercorso(p.getAttribute("d") || "")[0].slice(0, 4) });
    for (const c of svg.querySelectorAll(".att circle")) {
        const cx = Number(c.getAttribute("cx")), cy = Number(c.getAttribute("cy")), r = Number(c.getAttribute("r"));
        /** @type {Punto[]} */
        const punti = [];
        for (let i = 0; i < 8; i++) punti.push({ x: cx + r * Math.cos(i * Math.PI / 4), y: cy + r * Math.sin(i * Math.PI / 4) });
        forme.push({ id: idDi(c), punti });
    }
    return { etichette, linee, forme };
}

// The collisions of a whole schema's drawing (esporta.js's svgCompleto).
/** @param {string} svg */
export function collisioniSvg(svg) {
    const box = document.createElement("div");
    box.style.cssText = "position:absolute;left:-100000px;top:0;visibility:hidden";
    box.innerHTML = svg;
    document.body.appendChild(box);
    try {
        return contaCollisioni(misuraSvg(/** @type {Element} */ (box.firstElementChild)));
    } finally {
        box.remove();
    }
}
