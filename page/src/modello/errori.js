// The errors that reading a file and translating a schema throw, apart from the code that throws
// them: the page's side of the Verifica/Traduci worker rebuilds them from its answers without
// loading the reader's checks or the translation.
export class ErroreFile extends Error {}

// A schema the translation refuses; ids: the elements it is about.
export class ErroreTraduzione extends ErroreFile {
    constructor(testo, ids = []) {
        super(testo);
        this.ids = ids;
    }
}
