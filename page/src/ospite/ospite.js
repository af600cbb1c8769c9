// The page's doors to the program that hosts it: files handed over by the program (through
// erFileEsterno in pagina.html, or a script named by #apri=), and links to other sites, which
// the program opens in the default browser.

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaOspite(ed) {
    const { avviso } = ed.avvisi;
    const { apriByte } = ed.file;
    const corpo = ed.pagina.corpo;

    /** @param {string} s */
    function daBase64(s) {
        const bin = atob(s); // throws when the text is not valid base64
        const out = new Uint8Array(bin.length);
        for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
        return out;
    }

    // Hand-offs one after the other: each waits for the one before (and for its question). Whatever
    // becomes of one, the next one is taken: a failure is shown and ends only its own turn.
    /** @type {Promise<unknown>} */
    let codaEsterni = Promise.resolve();
    /** @param {unknown} obj */
    function riceviEsterno(obj) {
        codaEsterni = codaEsterni.then(() => prendiEsterno(obj)).catch(() => {
            avviso("Impossibile aprire il file passato dal programma: si è verificato un errore imprevisto.");
            corpo.dataset.stato = "errore";
        });
        return codaEsterni;
    }

    /** @param {unknown} obj */
    async function prendiEsterno(obj) {
        let nome, dati;
        try {
            const o = /** @type {{ nome64?: unknown, dati?: unknown } | null} */ (obj);
            if (!o || typeof o !== "object" || typeof o.nome64 !== "string" || typeof o.dati !== "string") {
                throw new Error("campi mancanti");
            }
            nome = new TextDecoder("utf-8", { fatal: true }).decode(daBase64(o.nome64));
            if (!nome) throw new Error("nome vuoto");
            dati = daBase64(o.dati);
        } catch (err) {
            avviso("Il file passato dal programma non è leggibile: i dati ricevuti sono incompleti o danneggiati.");
            corpo.dataset.stato = "errore";
            return;
        }
        await apriByte(nome, dati, "esterno", null);
    }

    // #apri=NAME loads the script NAME from the page's own folder. Only a plain file name is
    // taken: no paths, schemes, percent-encodings, queries or fragments. Each launch of the program
    // names its script anew, so a name already taken, by this window before a reload or by an
    // engine that was restarted, is not taken again: the names are remembered in local storage.
    const NOME_SCRIPT = /^[A-Za-z0-9_-][A-Za-z0-9._-]*\.js$/;
    const CHIAVE_PRESI = "schemora.consegne";
    /** @type {Set<string>} */
    const caricati = new Set();

    function presi() {
        try {
            const l = JSON.parse(localStorage.getItem(CHIAVE_PRESI) || "[]");
            return Array.isArray(l) ? l.filter((x) => typeof x === "string") : [];
        } catch (e) {
            return [];
        }
    }

    /** @param {string} nome */
    function ricordaPreso(nome) {
        try {
            localStorage.setItem(CHIAVE_PRESI, JSON.stringify([...presi().filter((x) => x !== nome), nome].slice(-200)));
        } catch (e) { /* without room the name is remembered by this page only */ }
    }

    // A name is remembered as taken before its file is opened, and as under way until the file is
    // open (drawn, or refused): a hand-off that made the page crash or close while it opened is not
    // taken again by itself at the next start, but offered, with a warning.
    const CHIAVE_IN_CORSO = "schemora.consegna-in-corso";
    /** @param {string | null} nome */
    function inCorso(nome) {
        try {
            if (nome) localStorage.setItem(CHIAVE_IN_CORSO, nome);
            else localStorage.removeItem(CHIAVE_IN_CORSO);
        } catch (e) { /* without storage, nothing is offered again */ }
    }

    function controllaFrammento() {
        const h = location.hash;
        if (h.indexOf("#apri=") !== 0) return;
        const nome = h.slice(6);
        if (!NOME_SCRIPT.test(nome) || caricati.has(nome)) return;
        if (presi().includes(nome)) {
            let rimasto = null;
            try { rimasto = localStorage.getItem(CHIAVE_IN_CORSO); } catch (e) { /* nothing to offer */ }
            if (rimasto === nome) {
                caricati.add(nome);
                avviso("L'ultima volta la pagina si è chiusa mentre apriva il file passato dal programma: forse il file la blocca.", "errore", [["Apri di nuovo", () => carica(nome)]]);
            }
            return;
        }
        ricordaPreso(nome);
        carica(nome);
    }

    /** @param {string} nome */
    function carica(nome) {
        caricati.add(nome);
        inCorso(nome);
        const s = document.createElement("script");
        s.src = nome;
        // The script has handed its file over by its load: done once that hand-off is done.
        s.onload = () => { codaEsterni.then(() => inCorso(null)); };
        s.onerror = () => {
            inCorso(null);
            avviso("Impossibile caricare il file passato dal programma.");
            corpo.dataset.stato = "errore";
        };
        document.body.appendChild(s);
    }

    // Inside the program, links to other sites do not navigate the window: the program is asked
    // to open them in the default browser, and only for the user's own click: a click that a script
    // makes (no user activation, or an event the browser did not raise) posts nothing.
    function ospite() {
        const c = window.chrome;
        return !!(c && c.webview && typeof c.webview.postMessage === "function");
    }

    /** @param {MouseEvent} e */
    function gestisciLink(e) {
        if (e.defaultPrevented || (e.type === "auxclick" && e.button !== 1)) return;
        if (!ospite()) return;
        const t = /** @type {Element | null} */ (e.target);
        const a = t && t.closest ? t.closest("a[href]") : null;
        if (!a) return;
        let url;
        try { url = new URL(/** @type {string} */ (a.getAttribute("href")), document.baseURI); } catch (_) { return; }
        if (url.origin === location.origin && url.origin !== "null") return;
        e.preventDefault();
        const utente = e.isTrusted && !!navigator.userActivation && navigator.userActivation.isActive;
        if (utente) /** @type {{ postMessage(m: string): void }} */ (/** @type {NonNullable<Window["chrome"]>} */ (window.chrome).webview).postMessage("apri:" + url.href);
    }

    // Takes the hand-offs that came before the page was ready, then listens for the next ones.
    function avvia() {
        (window.erInAttesa || []).splice(0).forEach(riceviEsterno);
        controllaFrammento();
        window.addEventListener("hashchange", controllaFrammento);
        ed.pagina.ascoltaQui("click", gestisciLink);
        ed.pagina.ascoltaQui("auxclick", gestisciLink);
    }

    return { riceviEsterno, avvia };
}
