// Autosave and recovery, in the browser's local storage: the work in progress (saved a moment
// after each change, and when the page goes away), restored at the next start when it had
// unsaved changes; and the schema that an opened file replaced, recoverable from the notice.
import * as documento from "./documento.js";
import { leggi } from "./formato.js";
import { barra } from "./avvisi.js";

const CHIAVE_LAVORO = "schemora.lavoro";
const CHIAVE_SOSTITUITO = "schemora.sostituito";

function copia() {
    return JSON.stringify({ nome: documento.nomeDocumento(), testo: documento.testo(), salvato: documento.testoSalvato() });
}

let timer = 0;
export function salvaLocale() {
    clearTimeout(timer);
    timer = 0;
    try {
        localStorage.setItem(CHIAVE_LAVORO, copia());
    } catch (e) {
        barra("Impossibile conservare il lavoro nella memoria del browser.");
    }
}
export function pianificaLocale() {
    clearTimeout(timer);
    timer = setTimeout(salvaLocale, 300);
}

// The work kept from the last time, when it had unsaved changes and still reads:
// { schema, nome, salvato }, or null.
export function lavoroDaRipristinare() {
    let v;
    try { v = JSON.parse(localStorage.getItem(CHIAVE_LAVORO) || "null"); } catch (e) { v = null; }
    if (!v || typeof v.testo !== "string" || v.testo === v.salvato) return null;
    try {
        return { schema: leggi(v.testo), nome: String(v.nome || "senza nome"), salvato: typeof v.salvato === "string" ? v.salvato : "" };
    } catch (e) {
        return null;
    }
}

// Keeps the open document as the replaced one.
export function conservaSostituito() {
    try {
        localStorage.setItem(CHIAVE_SOSTITUITO, copia());
    } catch (e) { /* the question before already said what is at stake */ }
}

// The replaced schema, taken out of storage: { schema, nome, salvato }, or null. When the open
// document has unsaved changes, it is kept in the replaced one's place.
export function prendiSostituito() {
    let v;
    try { v = JSON.parse(localStorage.getItem(CHIAVE_SOSTITUITO)); } catch (e) { v = null; }
    if (!v) return null;
    if (documento.modificato()) conservaSostituito();
    else localStorage.removeItem(CHIAVE_SOSTITUITO);
    return { schema: leggi(v.testo), nome: v.nome, salvato: v.salvato };
}
