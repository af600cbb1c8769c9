// Files: opening (the picker, the file input, a drop, bytes from the host), saving (in place
// through the File System Access API, or as a download), a new schema, and the question before
// the open schema is replaced. The name in the title and the unsaved mark are shown here too.
import * as documento from "./documento.js";
import { leggi, serializza, schemaVuoto, ErroreFile } from "./formato.js";
import { avviso, barra, domanda, chiediTesto } from "./avvisi.js";
import { salvaLocale, conservaSostituito, prendiSostituito, lavoroDaRipristinare } from "./recupero.js";

const $ = (id) => document.getElementById(id);
const corpo = document.body;
const scelta = $("scelta-file");

// The file the document was opened from, when it can be written in place; else null.
let maniglia = null;

function nuovoDocumento(schema, nome, salvato, m = null) {
    documento.imposta(schema, nome, salvato);
    maniglia = m;
}

export function aggiornaTitolo() {
    const m = documento.modificato();
    const nome = documento.nomeDocumento();
    document.title = (m ? "• " : "") + nome + ".er — Schemora";
    $("nome-file").textContent = nome + ".er";
    $("segno-modifica").hidden = !m;
    corpo.dataset.modificato = m ? "si" : "no";
}

function nomeSenzaEstensione(nome) {
    return nome.replace(/^.*[\\/]/, "").replace(/\.er$/i, "") || "senza nome";
}

function recuperaSostituito() {
    const v = prendiSostituito();
    if (!v) return;
    nuovoDocumento(v.schema, v.nome, v.salvato);
    barra("Recuperato lo schema «" + v.nome + ".er».");
}

// Before the open schema is replaced: with unsaved changes, ask; a yes keeps it recoverable.
async function lasciaSchema(perche) {
    if (!documento.modificato()) return true;
    const si = await domanda("Le modifiche a «" + documento.nomeDocumento() + ".er» non sono salvate. " + perche +
        " Lo schema attuale resterà recuperabile.", "Continua");
    if (si) conservaSostituito();
    return si;
}

// Opens the bytes of a file named nomeFile; origine ("locale", "esterno") is shown on the body.
// False when the file could not be read or the user kept the open schema.
export async function apriByte(nomeFile, byte, origine, m) {
    let schema;
    try {
        let testo;
        try {
            testo = new TextDecoder("utf-8", { fatal: true }).decode(byte);
        } catch (e) {
            throw new ErroreFile("il contenuto non è testo UTF-8.");
        }
        schema = leggi(testo.replace(/^\uFEFF/, ""));
    } catch (e) {
        if (!(e instanceof ErroreFile)) throw e;
        avviso("Impossibile aprire «" + nomeFile + "»: " + e.message + " Lo schema aperto non è stato toccato.");
        corpo.dataset.stato = "errore";
        return false;
    }
    const sostituito = documento.modificato();
    if (!(await lasciaSchema("Aprire «" + nomeFile + "» al suo posto?"))) return false;
    nuovoDocumento(schema, nomeSenzaEstensione(nomeFile), undefined, m || null);
    corpo.dataset.stato = "aperto";
    corpo.dataset.origine = origine;
    avviso(sostituito ? "Aperto «" + nomeFile + "». Lo schema che aveva modifiche non salvate si può recuperare." : "", "info",
        sostituito ? [["Recupera lo schema sostituito", recuperaSostituito]] : []);
    barra("Aperto «" + nomeFile + "».");
    salvaLocale();
    return true;
}

async function apriFile(file, m) {
    if (!file) return;
    let buf;
    try {
        buf = await file.arrayBuffer();
    } catch (e) {
        avviso("Impossibile leggere il file «" + file.name + "».");
        corpo.dataset.stato = "errore";
        return;
    }
    await apriByte(file.name, new Uint8Array(buf), "locale", m);
}

scelta.addEventListener("change", () => {
    const f = scelta.files && scelta.files[0];
    scelta.value = "";
    apriFile(f, null);
});

// Hands the blob to the browser as a download named nomeFile.
export function scarica(nomeFile, blob) {
    const url = URL.createObjectURL(blob);
    const a = document.createElement("a");
    a.href = url;
    a.download = nomeFile;
    a.hidden = true;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function segnaSalvato() {
    documento.segnaSalvato();
    aggiornaTitolo();
    salvaLocale();
}

export async function nuovo() {
    if (!(await lasciaSchema("Iniziare un nuovo schema?"))) return;
    nuovoDocumento(schemaVuoto(), "senza nome");
    corpo.dataset.stato = "vuoto";
    delete corpo.dataset.origine;
}

export async function apri() {
    // With the File System Access API the file opened can be saved in place. A browser under
    // automation cannot be answered through that picker, so it gets the file input instead.
    if (typeof window.showOpenFilePicker === "function" && !navigator.webdriver) {
        try {
            const [h] = await window.showOpenFilePicker({ types: [{ description: "Schema E-R", accept: { "application/json": [".er"] } }] });
            await apriFile(await h.getFile(), h);
        } catch (e) {
            if (e.name !== "AbortError") scelta.click();
        }
    } else {
        scelta.click();
    }
}

export async function salva() {
    const testo = serializza(documento.schemaAttuale());
    const nome = documento.nomeDocumento();
    if (maniglia) {
        try {
            const w = await maniglia.createWritable();
            await w.write(testo);
            await w.close();
            segnaSalvato();
            barra("Salvato «" + nome + ".er».");
            return;
        } catch (e) {
            maniglia = null; // saved as a download below
        }
    }
    scarica(nome + ".er", new Blob([testo], { type: "application/json" }));
    segnaSalvato();
    barra("Scaricato «" + nome + ".er».");
}

export function salvaCome() {
    chiediTesto("Nome del file:", "Nome del file", documento.nomeDocumento(), "Salva", (valore) => {
        const nome = (valore || "").trim().replace(/\.er$/i, "").replace(/[\\/:*?"<>|]/g, "_");
        if (valore !== null && nome) {
            documento.cambiaNome(nome);
            maniglia = null;
            salva();
        }
        $("tela").focus();
    });
}

// Drag and drop of a file; keeps the engine from navigating to it.
function conFile(e) {
    const t = e.dataTransfer && e.dataTransfer.types;
    return !!t && Array.prototype.indexOf.call(t, "Files") >= 0;
}
document.addEventListener("dragover", (e) => {
    if (!conFile(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = "copy";
    corpo.classList.add("trascina");
});
document.addEventListener("dragleave", (e) => { if (!e.relatedTarget) corpo.classList.remove("trascina"); });
document.addEventListener("drop", (e) => {
    if (!conFile(e)) return;
    e.preventDefault();
    corpo.classList.remove("trascina");
    const item = e.dataTransfer.items && e.dataTransfer.items[0];
    const file = e.dataTransfer.files[0];
    const h = item && typeof item.getAsFileSystemHandle === "function" ? item.getAsFileSystemHandle() : null;
    Promise.resolve(h).catch(() => null).then((x) => apriFile(file, x && x.kind === "file" ? x : null));
});

window.addEventListener("beforeunload", (e) => {
    salvaLocale();
    if (documento.modificato()) {
        e.preventDefault();
        e.returnValue = "";
    }
});
window.addEventListener("pagehide", salvaLocale);

// At the start: the unsaved work of the last time, when there is some.
export function ripristina() {
    const v = lavoroDaRipristinare();
    if (!v) return;
    nuovoDocumento(v.schema, v.nome, v.salvato);
    corpo.dataset.stato = "ripristinato";
    avviso("È stato ripristinato il lavoro non salvato su «" + v.nome + ".er».", "info");
}
