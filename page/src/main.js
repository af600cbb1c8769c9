// The editor page's start: the editor is made (editore.js) and started, and the page's hooks for
// the host and the tests are set.
import { creaEditore } from "./editore.js";

const ed = creaEditore();
ed.avvia();

// The hooks of an editor for the tests and the benchmark: the schema's text, opening a text as a
// file, undo and redo. The keys are quoted: they are read from outside the bundle, whose own
// property names the build may shorten (nomi-parti.mjs).
/** @param {ReturnType<typeof creaEditore>} ed */
const ganci = (ed) => ({
    "testo": ed.documento.testoSchema,
    "apriTesto": (/** @type {string} */ nome, /** @type {string} */ testo) => ed.file.apriByte(nome, new TextEncoder().encode(testo), "locale", null),
    "annulla": ed.documento.annullaPasso,
    "ripeti": ed.documento.ripetiPasso,
});

window.Schemora = {
    ...ganci(ed),
    // For the tests: another editor, on an element marked data-editore that holds a copy of the
    // page's markup; it gets the same hooks.
    "nuovoEditore": (/** @type {HTMLElement} */ radice) => {
        const ed = creaEditore(radice);
        ed.avvia();
        return ganci(ed);
    },
    "riceviEsterno": ed.ospite.riceviEsterno,
    // The collisions of the drawing (collisioni.js), for the tests and the benchmark: a promise.
    "collisioni": () => ed.pannelli.collisioni(ed.documento.schemaAttuale(), ed.vista.postiRicordati()),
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
