// The editor page's start: the editor is made (editore.js) and started, and the page's hooks for
// the host and the tests are set.
import { creaEditore } from "./editore.js";
import { collisioniSchema } from "./disegno/misura.js";

const ed = creaEditore();
ed.avvia();

// The keys are quoted: they are read from outside the bundle, whose own property names the
// build may shorten (nomi-parti.mjs).
window.Schemora = {
    "riceviEsterno": ed.ospite.riceviEsterno,
    // For the tests and the benchmark: the schema's text, and opening a text as a file.
    "testo": ed.documento.testoSchema,
    "apriTesto": (/** @type {string} */ nome, /** @type {string} */ testo) => ed.file.apriByte(nome, new TextEncoder().encode(testo), "locale", null),
    // The collisions of the drawing (collisioni.js), for the tests and the benchmark.
    "collisioni": () => collisioniSchema(ed.documento.schemaAttuale(), ed.vista.postiRicordati()),
    "annulla": ed.documento.annullaPasso,
    "ripeti": ed.documento.ripetiPasso,
    // For the tests: what every part but a change reads of the schema becomes read-only (a write
    // throws), and the names of the steps an undo and a redo would take.
    "sorveglia": () => {
        ed.documento.sorveglia();
        try {
            /** @type {Record<string, unknown>} */ (/** @type {unknown} */ (ed.documento.schemaAttuale())).prova = 1;
            return false;
        } catch {
            return true;
        }
    },
    "passi": ed.documento.nomiDeiPassi,
};
ed.ospite.avvia();
