// Verifica and Traduci of a large schema run in a worker (lavoratore.js), so that the page
// answers meanwhile; a small one is quicker on the spot. A newer request of one kind supersedes
// the one before: that one resolves to null.
import codice from "schemora:lavoratore";

const SOGLIA = 2000;
let lavoratore = null;
let contatore = 0;
const attese = new Map(); // id -> { tipo, fatto, avanzamento }

export function daLavoratore(schema) {
    return schema.entita.length + schema.relazioni.length > SOGLIA && typeof Worker === "function";
}

function avvia() {
    const url = URL.createObjectURL(new Blob([codice], { type: "text/javascript" }));
    lavoratore = new Worker(url);
    URL.revokeObjectURL(url);
    lavoratore.onmessage = (e) => {
        const a = attese.get(e.data.id);
        if (!a) return;
        if (e.data.avanzamento !== undefined) {
            a.avanzamento(e.data.avanzamento);
            return;
        }
        if (e.data.tabelle) {
            a.tabelle.push(...e.data.tabelle);
            return;
        }
        if (e.data.esito && a.tipo === "traduci") e.data.esito.tabelle = a.tabelle;
        attese.delete(e.data.id);
        a.fatto(e.data);
    };
    lavoratore.onerror = (e) => {
        e.preventDefault();
        for (const a of attese.values()) a.fatto({ guasto: e.message || "errore del lavoratore" });
        attese.clear();
        lavoratore.terminate();
        lavoratore = null;
    };
}

// Resolves to { esito } or { errore, ids, problemi } (a refusal: an ErroreFile's message, with
// Verifica's errors when they are the reason) or { guasto }, or null when superseded.
// opzioni go to the worker as they are (Traduci's dialect).
export function inLavoratore(tipo, testo, avanzamento = () => {}, opzioni = {}) {
    if (!lavoratore) avvia();
    for (const [id, a] of attese) {
        if (a.tipo === tipo) {
            attese.delete(id);
            a.fatto(null);
        }
    }
    const id = ++contatore;
    return new Promise((fatto) => {
        attese.set(id, { tipo, fatto, avanzamento, tabelle: [] });
        lavoratore.postMessage({ id, tipo, testo, opzioni });
    });
}
