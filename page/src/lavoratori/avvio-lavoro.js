// The worker the page starts for a worker whose script it carries compressed: "Disponi"'s layout
// (disponi.js) and Verifica/Traduci (fuori.js). This script begins with that code as the page
// carries it, in CODICE_LAVORO: "<bytes>:<crc-32>:<text>", the 7-bit text (codifica7.js) of an
// LZMA stream (lzma.js) of that many bytes, whose decoded script has that CRC-32. This worker
// decodes it, off the editor's thread, and runs it in a worker of its own (the page's policy lets
// workers start from blob: URLs, not scripts be imported from them), passing messages both ways.
// A code that does not decode, or an inner worker that fails, is reported as { interrotto: reason }.
// The panels that the page runs only when first wanted are carried the same way: for them this
// worker posts the decoded text back, { testo }, and runs nothing (compresso.js, testoCompresso).
import { decodifica7 } from "./codifica7.js";
import { decodificaCodice } from "./lzma.js";

// The code: a global of this worker's script, which compresso.js begins with var CODICE_LAVORO;
// with var SOLO_TESTO too, the decoded text is posted back ({ testo }) and nothing runs.
const globali = /** @type {{ CODICE_LAVORO: string, SOLO_TESTO?: number }} */ (/** @type {unknown} */ (globalThis));
const codice = globali.CODICE_LAVORO;
const io = /** @type {import("./ambito").AmbitoLavoro} */ (/** @type {unknown} */ (self));
/** @type {unknown[]} */
const attese = [];
/** @type {Worker | null} */
let interno = null;
io.onmessage = (/** @type {MessageEvent} */ e) => {
    if (interno) interno.postMessage(e.data);
    else attese.push(e.data);
};
/** @returns {void} */
function avvia() {
    if (globali.SOLO_TESTO) {
        io.postMessage({ testo: new TextDecoder().decode(decodificaCodice(codice, decodifica7)) });
        return;
    }
    const url = URL.createObjectURL(new Blob([decodificaCodice(codice, decodifica7)], { type: "text/javascript" }));
    const w = new Worker(url);
    w.onmessage = (e) => {
        if (e.data && e.data.pronto) URL.revokeObjectURL(url);
        io.postMessage(e.data);
    };
    w.onerror = (e) => {
        e.preventDefault();
        io.postMessage({ interrotto: e.message || "errore nel calcolo" });
    };
    interno = w;
    for (const m of attese.splice(0)) w.postMessage(m);
}
try {
    avvia();
} catch (e) {
    io.postMessage({ interrotto: String((e instanceof Error && e.message) || e) });
}
