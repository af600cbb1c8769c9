// The page's doors to the program that hosts it: files handed over by the program (through
// erFileEsterno in pagina.html, or a script named by #apri=), and links to other sites, which
// the program opens in the default browser.
import { avviso } from "./avvisi.js";
import { apriByte } from "./file.js";

const corpo = document.body;

function daBase64(s) {
    const bin = atob(s); // throws when the text is not valid base64
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
}

// Hand-offs one after the other: each waits for the one before (and for its question).
let codaEsterni = Promise.resolve();
export function riceviEsterno(obj) {
    codaEsterni = codaEsterni.then(async () => {
        let nome, dati;
        try {
            if (!obj || typeof obj !== "object" || typeof obj.nome64 !== "string" || typeof obj.dati !== "string") {
                throw new Error("campi mancanti");
            }
            nome = new TextDecoder("utf-8", { fatal: true }).decode(daBase64(obj.nome64));
            if (!nome) throw new Error("nome vuoto");
            dati = daBase64(obj.dati);
        } catch (err) {
            avviso("Il file passato dal programma non è leggibile: i dati ricevuti sono incompleti o danneggiati.");
            corpo.dataset.stato = "errore";
            return;
        }
        await apriByte(nome, dati, "esterno", null);
    });
    return codaEsterni;
}

// #apri=NAME loads the script NAME from the page's own folder. Only a plain file name is
// taken: no paths, schemes, percent-encodings, queries or fragments.
const NOME_SCRIPT = /^[A-Za-z0-9_-][A-Za-z0-9._-]*\.js$/;
const caricati = {};

function controllaFrammento() {
    const h = location.hash;
    if (h.indexOf("#apri=") !== 0) return;
    const nome = h.slice(6);
    if (!NOME_SCRIPT.test(nome) || caricati[nome]) return;
    caricati[nome] = true;
    const s = document.createElement("script");
    s.src = nome;
    s.onerror = () => {
        avviso("Impossibile caricare il file passato dal programma.");
        corpo.dataset.stato = "errore";
    };
    document.body.appendChild(s);
}

// Inside the program, links to other sites do not navigate the window: the program is asked
// to open them in the default browser.
function ospite() {
    const c = window.chrome;
    return !!(c && c.webview && typeof c.webview.postMessage === "function");
}

function gestisciLink(e) {
    if (e.defaultPrevented || (e.type === "auxclick" && e.button !== 1)) return;
    if (!ospite()) return;
    const a = e.target && e.target.closest ? e.target.closest("a[href]") : null;
    if (!a) return;
    let url;
    try { url = new URL(a.getAttribute("href"), document.baseURI); } catch (_) { return; }
    if (url.origin === location.origin && url.origin !== "null") return;
    e.preventDefault();
    window.chrome.webview.postMessage("apri:" + url.href);
}

// Takes the hand-offs that came before the page was ready, then listens for the next ones.
export function avvia() {
    (window.erInAttesa || []).splice(0).forEach(riceviEsterno);
    controllaFrammento();
    window.addEventListener("hashchange", controllaFrammento);
    document.addEventListener("click", gestisciLink);
    document.addEventListener("auxclick", gestisciLink);
}
