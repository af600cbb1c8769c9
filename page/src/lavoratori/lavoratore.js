// The worker that runs Verifica and Traduci off the page's main thread (fuori.js). Once loaded it
// says { pronto: true }; for each request it gets the schema's text, and posts back what it is
// doing, then the result:
//   in:  { id, tipo: "verifica" | "traduci" | "guida", testo, opzioni: { dialetto } }
//   out: { id, avanzamento: text } ..., { id, tabelle: a piece of Traduci's tables } ..., then { id, esito }
//        (Traduci's with the dialects to choose from, { id, nome }; the Guida's words and signs) or
//        { id, errore: message of an ErroreFile, ids, problemi } or { id, guasto }
import { verifica } from "../verifica/verifica.js";
import { traduci, testoRelazionale, markdownRelazionale, sqlDdl, DIALETTI } from "./traduci.js";
import { ErroreFile, ErroreTraduzione } from "../modello/errori.js";
import { SEGNI, GESTI, TRADUZIONE, AIUTI } from "./guida-dati.js";

const io = /** @type {import("./ambito").AmbitoLavoro} */ (/** @type {unknown} */ (self));
io.onmessage = (/** @type {MessageEvent} */ e) => {
    /** @type {{ id: number, tipo: "verifica" | "traduci" | "guida", testo: string, opzioni?: { dialetto?: string } }} */
    const { id, tipo, testo, opzioni = {} } = e.data;
    /** @param {string} t */
    const passo = (t) => io.postMessage({ id, avanzamento: t });
    if (tipo === "guida") {
        /** @type {import("./ambito").DatiGuida} */
        const esito = { segni: SEGNI, mouse: GESTI, traduzione: TRADUZIONE, aiuti: AIUTI };
        io.postMessage({ id, esito });
        return;
    }
    try {
        passo("Lettura dello schema…");
        const schema = JSON.parse(testo);
        if (tipo === "verifica") {
            passo("Ricerca dei problemi…");
            // Only what the panel shows travels back, with the count of all.
            const problemi = verifica(schema);
            io.postMessage({ id, esito: problemi.slice(0, 4000), totale: problemi.length });
        } else {
            passo("Traduzione di entità e relazioni in tabelle…");
            const tabelle = traduci(schema);
            passo("Scrittura dello schema relazionale e dell'SQL…");
            // The tables go in pieces, each a small message to read on the page's side.
            for (let i = 0; i < tabelle.length; i += 2000) {
                io.postMessage({ id, tabelle: JSON.parse(JSON.stringify(tabelle.slice(i, i + 2000))) });
            }
            io.postMessage({ id, esito: { testo: testoRelazionale(tabelle), markdown: markdownRelazionale(tabelle), sql: sqlDdl(tabelle, opzioni.dialetto || "sqlite"),
                dialetti: Object.values(DIALETTI).map(({ id: d, nome }) => ({ id: d, nome })) } });
        }
    } catch (err) {
        const t = err instanceof ErroreTraduzione ? err : null;
        if (err instanceof ErroreFile) io.postMessage({ id, errore: err.message, ids: (t && t.ids) || [], problemi: (t && t.problemi) || null });
        else io.postMessage({ id, guasto: String(err && /** @type {Error} */ (err).message) });
    }
};

io.postMessage({ pronto: true });
