// The worker the page starts for a worker whose script it carries compressed: "Disponi"'s layout
// (disponi.js) and Verifica/Traduci (fuori.js). This script begins with that code as the page
// carries it, in CODICE_LAVORO: "<bytes>:<crc-32>:<text>", the 7-bit text (codifica7.js) of an
// LZMA stream (lzma.js) of that many bytes, whose decoded script has that CRC-32. This worker
// decodes it, off the editor's thread, and runs it in a worker of its own (the page's policy lets
// workers start from blob: URLs, not scripts be imported from them), passing messages both ways.
// A code that does not decode, or an inner worker that fails, is reported as { interrotto: reason }.
/* global CODICE_LAVORO */
import { decodifica7 } from "./codifica7.js";
import { decodificaCodice } from "./lzma.js";

const attese = [];
let interno = null;
self.onmessage = (e) => {
    if (interno) interno.postMessage(e.data);
    else attese.push(e.data);
};
try {
    const url = URL.createObjectURL(new Blob([decodificaCodice(CODICE_LAVORO, decodifica7)], { type: "text/javascript" }));
    const w = new Worker(url);
    w.onmessage = (e) => {
        if (e.data && e.data.pronto) URL.revokeObjectURL(url);
        self.postMessage(e.data);
    };
    w.onerror = (e) => {
        e.preventDefault();
        self.postMessage({ interrotto: e.message || "errore nel calcolo" });
    };
    interno = w;
    for (const m of attese.splice(0)) w.postMessage(m);
} catch (e) {
    self.postMessage({ interrotto: String((e && e.message) || e) });
}
