/**
 * A problem that Verifica finds: an error (the schema cannot be translated) or a warning, of a
 * kind, in words, about the elements with the given ids.
 * @typedef {{ livello: "errore" | "avviso", tipo: string, testo: string, ids: string[] }} Problema
 */

// The errors that reading a file and translating a schema throw, apart from the code that throws
// them: the page's side of the Verifica/Traduci worker rebuilds them from its answers without
// loading the reader's checks or the translation.
export class ErroreFile extends Error {}

// A schema the translation refuses; ids: the elements it is about.
export class ErroreTraduzione extends ErroreFile {
    /**
     * @param {string} testo
     * @param {string[]} [ids]
     */
    constructor(testo, ids = []) {
        super(testo);
        this.ids = ids;
        /** @type {Problema[] | null} Verifica's errors, when they are the reason */
        this.problemi = null;
    }
}
