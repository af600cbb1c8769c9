// The workers whose scripts the page carries compressed (build.mjs): each code is the text of a
// data block of the page (a <script type="text/plain">, which the browser never runs nor hands to
// the JavaScript engine), read only when its worker is first wanted. The worker starts from a
// Blob of the code and the decoding script (AVVIO, src/avvio-lavoro.js), which unpacks the code
// off the editor's thread and runs it in a worker of its own.

// The decoding worker's script, as a string.
const AVVIO = "@@AVVIO-LAVORO@@";

// The code in the page's data block of that id: "" when the page has none.
/** @param {string} id */
export function codiceNellaPagina(id) {
    const n = document.getElementById(id);
    return n ? n.textContent : "";
}

// The text of that code, decoded off the editor's thread by the same decoding worker, which then
// posts it back ({ testo }) instead of running it: the code of the panels that the page runs only
// when first wanted (interfaccia/pannelli.js). Rejects when the page has no such code or it does
// not decode.
/**
 * @param {string} codice
 * @returns {Promise<string>}
 */
export function testoCompresso(codice) {
    return new Promise((fatto, fallito) => {
        const { w, url } = lavoratoreCompresso(codice, true);
        const fine = () => { w.terminate(); URL.revokeObjectURL(url); };
        w.onmessage = (e) => {
            fine();
            if (typeof e.data.testo === "string") fatto(e.data.testo);
            else fallito(new Error("il calcolo si è interrotto (" + e.data.interrotto + ")"));
        };
        w.onerror = (e) => {
            e.preventDefault();
            fine();
            fallito(new Error("il calcolo si è interrotto" + (e.message ? " (" + e.message + ")" : "")));
        };
    });
}

// A new worker running that code, with the URL of its script, to be revoked once the inner
// worker says it is ready ({ pronto: true }) or the start fails. Throws when the page has no
// such code or the browser refuses the worker.
// soloTesto: the decoded text is posted back instead (testoCompresso).
/**
 * @param {string} codice
 * @param {boolean} [soloTesto]
 * @returns {{ w: Worker, url: string }}
 */
export function lavoratoreCompresso(codice, soloTesto = false) {
    if (!codice || !AVVIO) throw new Error("la pagina non contiene il codice del calcolo");
    const url = URL.createObjectURL(new Blob(["var CODICE_LAVORO=\"", codice, "\";\n" + (soloTesto ? "var SOLO_TESTO=1;\n" : ""), AVVIO], { type: "text/javascript" }));
    try {
        return { w: new Worker(url), url };
    } catch (e) {
        URL.revokeObjectURL(url);
        throw e;
    }
}
