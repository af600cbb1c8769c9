// Exports of the whole diagram (not only the part in view): a standalone SVG, and a PNG drawn
// from it at a multiple of the screen's scale.
import { disegnaNodo, disegnaPartecipazioni, disegnaGeneralizzazione, limiti, pianoDi, pianoDiAPassi, STILE_SVG } from "./disegno.js";
import { h } from "../comune/dom.js";
import { serializza, leggiAPassi, ErroreFile } from "../modello/formato.js";
import { aPezzi } from "../comune/pezzi.js";

// The schema, with its attributes where the canvas shows them (ricordo: the view's remembered
// places, see pianoDi).
/**
 * @param {import("./disegno.js").SchemaL} schema
 * @param {Map<string, import("./forme").Posa> | null} [ricordo]
 * @returns {string}
 */
export function svgCompleto(schema, ricordo = null) {
    return svgDi(schema, ricordo).svg;
}
/**
 * @param {import("./disegno.js").SchemaL} schema
 * @param {Map<string, import("./forme").Posa> | null} ricordo
 */
export function svgDi(schema, ricordo) {
    const { forme, b } = disegnoDi(schema, ricordo);
    return { b, svg: h`<svg xmlns="http://www.w3.org/2000/svg" width="${Math.ceil(b.w)}" height="${Math.ceil(b.h)}" viewBox="${b.x} ${b.y} ${b.w} ${b.h}">` +
        "<style>" + STILE_SVG + ".tocco{display:none}</style>" +
        '<defs><marker id="freccia" viewBox="0 0 10 10" refX="10" refY="5" markerWidth="10" markerHeight="10" markerUnits="userSpaceOnUse" orient="auto"><path d="M0 0L10 5L0 10z" fill="#1d2433"/></marker></defs>' +
        h`<rect x="${b.x}" y="${b.y}" width="${b.w}" height="${b.h}" fill="#fff"/>` + forme + "</svg>" };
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
    // The picture's size is that of the drawing it shows, attributes where the canvas has them.
    const { svg, b } = svgDi(schema, ricordo);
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

// The text of the file, which must open drawn as the canvas draws it now: the attributes whose
// automatic places a drawing made afresh from it would put elsewhere carry them ("posto"). A place
// kept changes where the others go, so the file as it would be written is read and drawn again,
// until every place comes back as shown (at worst when every place is kept). A place the document
// already carries is written again where it is now, so that a file opened and saved is unchanged.
// testo: the document's text as it was when the save was asked for (what is changed meanwhile
// belongs to the next save); ricordo: the view's remembered places, then. The work is done in
// short tasks. A text that does not read as a file is written as it is.
/**
 * @param {string} testo
 * @param {Map<string, import("./forme").Posa>} ricordo
 */
export async function testoDaSalvare(testo, ricordo) {
    try {
        const schema = await leggiAPassi(testo);
        const visto = await aPezzi(pianoDiAPassi(schema, { ricordo }));
        /** @type {Map<string, object>} */
        const scritti = new Map();
        /** @type {(x: number) => number} */
        const t = (x) => Math.round(x * 1e4) / 1e4;
        /** @param {string} id */
        const scrivi = (id) => {
            const posa = /** @type {import("./forme").Posa} */ (/** @type {import("./forme").Posto} */ (visto.attributi.get(id)).posa), a = posa.att;
            scritti.set(id, a ? { p: { x: t(a.p.x), y: t(a.p.y) }, u: { x: t(a.u.x), y: t(a.u.y) }, lato: a.lato, lungo: t(a.lungo), ...(a.dy ? { dy: t(a.dy) } : {}) }
                : { k: posa.k, lungo: posa.lungo });
        };
        for (const x of [...schema.entita, ...schema.relazioni]) {
            for (const a of x.attributi) for (const k of [a, ...(a.componenti || [])]) if (k.posto && visto.attributi.get(k.id)?.posa) scrivi(k.id);
        }
        for (;;) {
            const scritto = serializza(schema, scritti);
            const riaperto = await aPezzi(pianoDiAPassi(await leggiAPassi(scritto)));
            let altri = 0;
            for (const [id, q] of visto.attributi) {
                const r = riaperto.attributi.get(id);
                if (!q.posa || scritti.has(id) || r && [[q.c, r.c], [q.da, r.da], [q.testo, r.testo]].every(([m, n]) => Math.abs(m.x - n.x) + Math.abs(m.y - n.y) < 0.05)) continue;
                scrivi(id);
                altri++;
            }
            if (!altri) return scritto;
        }
    } catch (e) {
        if (e instanceof ErroreFile) return testo;
        throw e;
    }
}
