// The guide, in the side panel: the notation's legend, each sign drawn by the same code as the
// canvas, then the mouse's gestures, the keys (given by the command table) and how the schema
// becomes tables. Its words travel in the Verifica/Traduci worker's compressed script
// (lavoratori/guida-dati.js): nothing is fetched.
// The guide is made the first time it is wanted, with the panels (pannelli-pigri.js); the drawing
// code is the page's own, given to it (disegno/esporta.js, disegnoDi).
import { el, h } from "../comune/dom.js";

// This part of the editor: made once for each editor (interfaccia/pannelli.js), which passes it
// the editor as ed and the drawing of a schema.
/**
 * @param {import("../parti").Editore} ed
 * @param {typeof import("../disegno/esporta.js").disegnoDi} disegnoDi
 */
export function creaGuida(ed, disegnoDi) {
    const { mostraRisultati, inArrivo } = ed.risultati;
    const { inLavoratore } = ed.fuori;

    /** @typedef {import("../lavoratori/guida-dati.js").Segno} Segno */
    /** @typedef {import("../modello/schema").Schema} Schema */

    /**
     * @param {Segno} schema
     * @param {string} etichetta
     */
    function disegno(schema, etichetta) {
        // The drawing reads only the lists.
        const { forme: corpo, b: l } = disegnoDi(/** @type {Schema} */ ({ entita: [], relazioni: [], generalizzazioni: [], ...schema }));
        // The bounds' outer margin, made narrower: the sign sits in a frame of its own.
        const b = { x: l.x + 12, y: l.y + 14, w: l.w - 24, h: l.h - 28 };
        return h`<svg class="diagramma legenda" role="img" aria-label="${etichetta}" xmlns="http://www.w3.org/2000/svg" ` +
            h`viewBox="${b.x} ${b.y} ${b.w} ${b.h}" width="${Math.ceil(b.w)}" height="${Math.ceil(b.h)}">` + corpo + "</svg>";
    }

    /**
     * @param {[import("../comune/dom.js").Figlio, string][]} righe
     * @param {string} prima
     */
    function tabella(righe, prima) {
        return el("table", { class: "tasti" },
            el("thead", {}, el("tr", {}, el("th", { scope: "col" }, prima), el("th", { scope: "col" }, "Azione"))),
            el("tbody", {}, righe.map(([k, v]) => el("tr", {}, el("td", {}, k), el("td", {}, v)))));
    }

    // A sign's picture: the drawing code's markup (every value in it escaped), read as SVG.
    /**
     * @param {Segno} schema
     * @param {string} titolo
     */
    function segno(schema, titolo) {
        const d = new DOMParser().parseFromString(disegno(schema, titolo), "image/svg+xml");
        return document.importNode(d.documentElement, true);
    }

    /** @typedef {import("../lavoratori/ambito").DatiGuida} DatiGuida */
    // The guide's words and signs come from the worker, once (they are not part of the page's start).
    /** @type {{ dati: DatiGuida, legenda: HTMLElement[] } | null} */
    let pronta = null;

    /**
     * @param {DatiGuida} dati
     * @param {[string[], string][]} tasti
     */
    function guida(dati, tasti) {
        if (!pronta) {
            pronta = { dati, legenda: dati.segni.map(([schema, titolo, testo]) =>
                el("figure", { class: "segno" }, segno(schema, titolo), el("figcaption", {}, el("strong", {}, titolo), ". " + testo))) };
        }
        const aiuti = new Map(dati.aiuti);
        /** @param {string[]} ks */
        const tasto = (ks) => ks.flatMap((k, i) => (i ? [" o ", el("kbd", {}, k)] : [el("kbd", {}, k)]));
        return el("div", { class: "guida" },
            el("h3", {}, "La notazione"), pronta.legenda.map((f) => f.cloneNode(true)),
            el("h3", {}, "Con il mouse"), tabella(dati.mouse, "Gesto"),
            el("h3", {}, "Tasti"), tabella(tasti.flatMap(([ks, nome]) => (aiuti.has(nome) ? [[tasto(ks), /** @type {string} */ (aiuti.get(nome))]] : [])), "Tasti"),
            el("h3", {}, "Dallo schema alle tabelle"), dati.traduzione.map(([titolo, testo]) => el("p", {}, el("strong", {}, titolo), ". " + testo)));
    }

    // Opens the guide; tasti: [[keys, the command's name]] from the command table.
    /** @param {[string[], string][]} tasti */
    function mostraGuida(tasti) {
        if (pronta) {
            mostraRisultati("Guida", guida(pronta.dati, tasti), null);
            return;
        }
        const risultato = inArrivo("Apertura della guida…", null);
        inLavoratore("guida", () => "").then((r) => {
            if (!r) return;
            const dati = /** @type {DatiGuida | undefined} */ (r.esito);
            if (dati) risultato.mostra("Guida", () => guida(dati, tasti));
            else risultato.mostra("Guida non disponibile", () => el("p", { class: "errore" }, "La guida non si è potuta aprire: " + (r.errore || r.guasto)));
        });
    }

    return { mostraGuida };
}
