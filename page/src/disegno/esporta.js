// Exports of the whole diagram (not only the part in view): a standalone SVG, and a PNG drawn
// from it at a multiple of the screen's scale.
import { disegnaNodo, disegnaPartecipazioni, disegnaGeneralizzazione, limiti, pianoDi, STILE_SVG } from "./disegno.js";
import { h } from "../comune/dom.js";

// The schema, with its attributes where the canvas shows them (ricordo: the view's remembered
// places, see pianoDi).
/**
 * @param {import("./disegno.js").SchemaL} schema
 * @param {Map<string, import("./forme").Posa> | null} [ricordo]
 * @returns {string}
 */
export function svgCompleto(schema, ricordo = null) {
    const { forme, b } = disegnoDi(schema, ricordo);
    return h`<svg xmlns="http://www.w3.org/2000/svg" width="${Math.ceil(b.w)}" height="${Math.ceil(b.h)}" viewBox="${b.x} ${b.y} ${b.w} ${b.h}">` +
        "<style>" + STILE_SVG + ".tocco{display:none}</style>" +
        '<defs><marker id="freccia" viewBox="0 0 10 10" refX="10" refY="5" markerWidth="10" markerHeight="10" markerUnits="userSpaceOnUse" orient="auto"><path d="M0 0L10 5L0 10z" fill="#1d2433"/></marker></defs>' +
        h`<rect x="${b.x}" y="${b.y}" width="${b.w}" height="${b.h}" fill="#fff"/>` + forme + "</svg>";
}

// The drawing of a whole schema, nothing chosen: its shapes' markup (forme) and their bounds (for the
// exports, and the Guida's signs).
/**
 * @param {import("./disegno.js").SchemaL} schema
 * @param {Map<string, import("./forme").Posa> | null} [ricordo]
 */
export function disegnoDi(schema, ricordo = null) {
    const piano = pianoDi(schema, { ricordo });
    const nessuno = new Set();
    const ids = new Set(schema.entita.flatMap((e) => e.identificatore.attributi));
    const perId = new Map(schema.entita.map((e) => [e.id, e]));
    let corpo = "";
    for (const g of schema.generalizzazioni) corpo += disegnaGeneralizzazione(g, perId, nessuno, piano);
    for (const r of schema.relazioni) corpo += disegnaPartecipazioni(r, perId, nessuno, 2, piano);
    for (const x of [...schema.entita, ...schema.relazioni]) corpo += disegnaNodo(x, ids, nessuno, 2, piano);
    return { forme: corpo, b: limiti(schema, piano) };
}

/**
 * @param {import("./disegno.js").SchemaL} schema
 * @param {number} scala
 * @param {Map<string, import("./forme").Posa> | null} [ricordo]
 * @returns {Promise<Blob>}
 */
export function scaricaPng(schema, scala, ricordo = null) {
    const svg = svgCompleto(schema, ricordo);
    const b = limiti(schema);
    return new Promise((fatto, fallito) => {
        const img = new Image();
        img.onload = () => {
            const c = document.createElement("canvas");
            c.width = Math.ceil(b.w * scala);
            c.height = Math.ceil(b.h * scala);
            const g = /** @type {CanvasRenderingContext2D} */ (c.getContext("2d"));
            g.scale(scala, scala);
            g.drawImage(img, 0, 0, b.w, b.h);
            c.toBlob((blob) => (blob ? fatto(blob) : fallito(new Error("toBlob"))), "image/png");
        };
        img.onerror = () => fallito(new Error("immagine"));
        img.src = "data:image/svg+xml;charset=utf-8," + encodeURIComponent(svg);
    });
}
