// Files: opening (the picker, the file input, a drop, bytes from the host), saving (in place
// through the File System Access API, or as a download), a new schema, and the question before
// the open schema is replaced. The name in the title and the unsaved mark are shown here too.
import { leggiJSON, convalidaCampi, controlla, serializza, schemaVuoto, ErroreFile } from "../modello/formato.js";
import { testoDaSalvare } from "../disegno/esporta.js";
import { el } from "../comune/dom.js";

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaFile(ed) {
    const documento = ed.documento;
    const { cambiaNome, imposta, nomeDocumento, schemaAttuale } = ed.documento;
    const { avviso, barra, testoBarra, domanda, chiediTesto } = ed.avvisi;
    const { salvaLocale, conservaSostituito, prendiSostituito, daRecuperare, riprendi, scarta } = ed.recupero;
    const { disegnato } = ed.vista;
    const { chiudiRinomina } = ed.rinomina;
    const { chiudiGesto } = ed.gesti;
    const { $ } = ed.pagina;
    const corpo = ed.pagina.corpo;
    const sceltaFile = /** @type {HTMLInputElement} */ ($("scelta-file"));
    /** @typedef {import("../modello/schema").Schema} Schema */

    // The file the document was opened from, when it can be written in place; else null.
    /** @type {FileSystemFileHandle | null} */
    let maniglia = null;

    /**
     * @param {Schema} schema
     * @param {string} nome
     * @param {boolean} [conModifiche]
     * @param {FileSystemFileHandle | null} [m]
     */
    function nuovoDocumento(schema, nome, conModifiche, m = null) {
        imposta(schema, nome, conModifiche);
        maniglia = m;
        aperti++;
    }
    // How many documents have been opened: a save that ends in another's time writes nothing.
    let aperti = 0;

    function aggiornaTitolo() {
        const m = documento.nonSalvato();
        const nome = nomeDocumento();
        if (!ed.pagina.propria) document.title = (m ? "• " : "") + nome + ".er — Schemora";
        // A live region: written only when the name changes, so that it is not read again at each edit.
        if ($("nome-file").textContent !== nome + ".er") $("nome-file").textContent = nome + ".er";
        $("segno-modifica").hidden = !m;
        corpo.dataset.modificato = m ? "si" : "no";
    }

    /** @param {string} nome */
    function nomeSenzaEstensione(nome) {
        return nome.replace(/^.*[\\/]/, "").replace(/\.er$/i, "") || "senza nome";
    }

    // Work taken back from the page's storage: drawn where it was.
    /** @param {{ schema: Schema, nome: string, posti: Map<string, import("../disegno/forme").Posa> | null }} v */
    function ripreso(v) {
        nuovoDocumento(v.schema, v.nome, true);
        if (!v.posti) return;
        const posti = ed.vista.postiRicordati();
        for (const [k, x] of v.posti) posti.set(k, x);
        ed.vista.disegna();
    }

    async function recuperaSostituito() {
        // The open document, when it has unsaved changes, stays in storage in its own record.
        await salvaLocale();
        const v = await prendiSostituito();
        if (!v) {
            avviso("Lo schema sostituito non si può più recuperare.");
            return;
        }
        ripreso(v);
        await v.adotta();
        barra("Recuperato lo schema «" + v.nome + ".er».");
    }

    // Before the open schema is replaced: with unsaved changes, ask. It is said to stay recoverable
    // only when its last state has been written; { si, conservato }.
    /**
     * @param {string} perche
     * @returns {Promise<{ si: boolean, conservato: boolean }>}
     */
    async function lasciaSchema(perche) {
        // A name being typed and a drag under way are finished first: they are changes too.
        chiudiRinomina(true);
        chiudiGesto();
        if (!documento.nonSalvato()) return { si: true, conservato: false };
        const scritto = await salvaLocale();
        const si = await domanda("Le modifiche a «" + nomeDocumento() + ".er» non sono salvate. " + perche +
            (scritto ? " Lo schema attuale resterà recuperabile."
                : " Il browser non riesce a conservarlo: se continui, le modifiche andranno perse (con «Annulla» puoi salvarle prima in un file)."), "Continua");
        return { si, conservato: si && scritto && (await conservaSostituito()) };
    }

    // A large file is read, checked and drawn in separate tasks: the page answers in between. The
    // open document stays as it is until the new one is whole and sound, and takes its place in one
    // step; changes made meanwhile are the open document's (and are asked about before it goes).
    // A small one is quicker read at once.
    const GRANDE = 1 << 20;
    /** @param {Uint8Array} byte */
    const libera = (byte) => (byte.length >= GRANDE ? new Promise((fatto) => setTimeout(fatto, 0)) : null);

    // Each stage's time, for the benchmark ("Apertura: ..." in the performance timeline).
    /**
     * @param {string} nome
     * @param {number} inizio
     */
    function fase(nome, inizio) {
        const fine = performance.now();
        performance.measure("Apertura: " + nome, { start: inizio, end: fine });
        return fine;
    }

    // Opens one after the other: a file chosen or handed over while another is being opened waits
    // for it, so that each open ends (or fails) on its own and the last one asked for is the last
    // to take the document's place.
    /** @type {Promise<unknown>} */
    let aperture = Promise.resolve();

    // Opens the bytes of a file named nomeFile; origine ("locale", "esterno") is shown on the body.
    // False when the file could not be read or the user kept the open schema.
    /**
     * @param {string} nomeFile
     * @param {Uint8Array} byte
     * @param {string} origine
     * @param {FileSystemFileHandle | null} m
     * @returns {Promise<boolean>}
     */
    function apriByte(nomeFile, byte, origine, m) {
        const questa = aperture.then(() => apriOra(nomeFile, byte, origine, m));
        aperture = questa.catch(() => false);
        return questa;
    }

    /**
     * @param {string} nomeFile
     * @param {Uint8Array} byte
     * @param {string} origine
     * @param {FileSystemFileHandle | null} m
     * @returns {Promise<boolean>}
     */
    async function apriOra(nomeFile, byte, origine, m) {
        const statoPrima = corpo.dataset.stato, barraPrima = testoBarra();
        corpo.dataset.stato = "apertura";
        barra("Apertura di «" + nomeFile + "» in corso…");
        let schema;
        try {
            let t = performance.now();
            /** @type {string | null} */
            let testo;
            try {
                testo = new TextDecoder("utf-8", { fatal: true }).decode(byte);
            } catch (e) {
                throw new ErroreFile("il contenuto non è testo UTF-8.");
            }
            if (testo.charCodeAt(0) === 0xfeff) testo = testo.slice(1);
            t = fase("testo", t);
            await libera(byte);
            t = performance.now();
            const dati = leggiJSON(/** @type {string} */ (testo));
            testo = null;
            t = fase("JSON", t);
            await libera(byte);
            t = performance.now();
            convalidaCampi(dati);
            t = fase("campi", t);
            await libera(byte);
            t = performance.now();
            schema = controlla(dati);
            fase("riferimenti", t);
        } catch (e) {
            if (!(e instanceof ErroreFile)) {
                corpo.dataset.stato = statoPrima;
                barra(barraPrima);
                throw e;
            }
            avviso("Impossibile aprire «" + nomeFile + "»: " + e.message + " Lo schema aperto non è stato toccato.");
            corpo.dataset.stato = "errore";
            barra(barraPrima);
            return false;
        }
        await libera(byte);
        const { si, conservato } = await lasciaSchema("Aprire «" + nomeFile + "» al suo posto?");
        if (!si) {
            corpo.dataset.stato = statoPrima;
            barra(barraPrima);
            return false;
        }
        let t = performance.now();
        // The schema open until now comes back if the new one cannot be drawn.
        const prima = [schemaAttuale(), nomeDocumento(), documento.nonSalvato(), maniglia];
        try {
            nuovoDocumento(schema, nomeSenzaEstensione(nomeFile), false, m || null);
            t = fase("documento", t);
            await disegnato();
        } catch (e) {
            nuovoDocumento(.../** @type {[Schema, string, boolean, FileSystemFileHandle | null]} */ (prima));
            avviso("Impossibile aprire «" + nomeFile + "»: non si è potuto disegnare. Lo schema aperto è ancora quello di prima.");
            corpo.dataset.stato = "errore";
            barra(barraPrima);
            return false;
        }
        fase("disegno", t);
        corpo.dataset.stato = "aperto";
        corpo.dataset.origine = origine;
        avviso(conservato ? "Aperto «" + nomeFile + "». Lo schema che aveva modifiche non salvate si può recuperare." : "", "info",
            conservato ? [["Recupera lo schema sostituito", recuperaSostituito]] : []);
        barra("Aperto «" + nomeFile + "».");
        salvaLocale();
        return true;
    }

    /**
     * @param {File | null | undefined} file
     * @param {FileSystemFileHandle | null} m
     */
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

    sceltaFile.addEventListener("change", () => {
        const f = sceltaFile.files && sceltaFile.files[0];
        sceltaFile.value = "";
        apriFile(f, null);
    });

    // Hands the blob to the browser as a download named nomeFile.
    /**
     * @param {string} nomeFile
     * @param {Blob} blob
     */
    function scaricaFile(nomeFile, blob) {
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

    /** @param {number} [versione] */
    function segnaSalvato(versione) {
        documento.segnaSalvato(versione);
        aggiornaTitolo();
        salvaLocale();
    }

    // A new schema asked for while a file is being opened comes after that open.
    function nuovo() {
        const questo = aperture.then(async () => {
            if (!(await lasciaSchema("Iniziare un nuovo schema?")).si) return;
            nuovoDocumento(schemaVuoto(), "senza nome");
            corpo.dataset.stato = "vuoto";
            delete corpo.dataset.origine;
        });
        aperture = questo.catch(() => false);
        return questo;
    }

    async function apri() {
        // With the File System Access API the file opened can be saved in place. A browser under
        // automation cannot be answered through that picker, so it gets the file input instead.
        if (typeof window.showOpenFilePicker === "function" && !navigator.webdriver) {
            try {
                const [h] = await window.showOpenFilePicker({ types: [{ description: "Schema E-R", accept: { "application/json": [".er"] } }] });
                await apriFile(await h.getFile(), h);
            } catch (e) {
                if (/** @type {Error} */ (e).name !== "AbortError") sceltaFile.click();
            }
        } else {
            sceltaFile.click();
        }
    }

    // Saved only once the file is known to be written: in the file opened or chosen here (the File
    // System Access API: the system's Save dialog the first time), reported after the write is
    // closed. Where there is no such API, a download, whose outcome the page cannot know: the
    // changes stay marked unsaved, and kept for recovery, until a write is known to have been made.
    // Why a file could not be written, in words (the browser's own are in English).
    /** @param {unknown} e */
    const perche = (e) => ({ NotAllowedError: "il permesso di scrivere il file è stato negato", QuotaExceededError: "non c'è più spazio sul disco",
        NoModificationAllowedError: "il file è bloccato da un altro programma" })[String(/** @type {Error} */ (e).name)] || "la scrittura del file non è riuscita";

    // altrove: in a file to be chosen anew (Salva come), not the one the document has. A schema
    // never named, where there is no Save dialog, is given a name first (nominato: it was).
    async function salva(altrove = false, nominato = false) {
        if (!altrove && !nominato && !maniglia && !("showSaveFilePicker" in window) && nomeDocumento() === "senza nome") return salvaCome();
        const versione = documento.versioneSchema();
        // The text as it is now, with the places drawn now; made once the system's dialog, which
        // must follow the key at once, has answered.
        // The document saved may be left meanwhile for another (opened as this one is written):
        // what is written is the first one, and the other's file, name and saved mark stay its own.
        const testo = serializza(schemaAttuale()), posti = new Map(ed.vista.postiRicordati()), aperto = aperti;
        const nome = nomeDocumento();
        const scegli = /** @type {{ showSaveFilePicker?: (o: object) => Promise<FileSystemFileHandle> }} */ (/** @type {unknown} */ (window)).showSaveFilePicker;
        let m = altrove ? null : maniglia;
        if (!m && scegli) {
            try {
                m = await scegli({ suggestedName: nome + ".er", types: [{ description: "Schema E-R", accept: { "application/json": [".er"] } }] });
            } catch (e) {
                barra(/** @type {Error} */ (e).name === "AbortError" ? "Salvataggio annullato: le modifiche non sono salvate." : "Impossibile salvare: " + perche(e) + ". Le modifiche non sono salvate.");
                return;
            }
        }
        if (m) {
            try {
                const t = await testoDaSalvare(testo, posti);
                const w = await m.createWritable();
                await w.write(t);
                await w.close();
            } catch (e) {
                if (aperto === aperti) maniglia = null;
                barra("Impossibile salvare «" + m.name + "»: " + perche(e) + ". Le modifiche non sono salvate: riprova, e scegli dove salvarle.");
                return;
            }
            if (aperto === aperti) {
                maniglia = m;
                cambiaNome(nomeSenzaEstensione(m.name));
                segnaSalvato(versione);
            }
            barra("Salvato «" + m.name + "».");
            return;
        }
        scaricaFile(nome + ".er", new Blob([await testoDaSalvare(testo, posti)], { type: "application/json" }));
        aggiornaTitolo();
        barra("Scaricato «" + nome + ".er», se il browser lo accetta: le modifiche restano segnate come non salvate, e conservate qui, finché un salvataggio non è confermato.");
    }

    function salvaCome() {
        // The system's Save dialog asks for the name; without it, the page does.
        if ("showSaveFilePicker" in window) {
            salva(true);
            return;
        }
        chiediTesto("Nome del file:", "Nome del file", nomeDocumento(), "Salva", (valore) => {
            const nome = (valore || "").trim().replace(/\.er$/i, "").replace(/[\\/:*?"<>|]/g, "_");
            if (valore !== null && nome) {
                cambiaNome(nome);
                maniglia = null;
                salva(false, true);
            }
        });
    }

    // Drag and drop of a file; keeps the engine from navigating to it.
    /** @param {DragEvent} e */
    function conFile(e) {
        const t = e.dataTransfer && e.dataTransfer.types;
        return !!t && Array.prototype.indexOf.call(t, "Files") >= 0;
    }
    ed.pagina.ascoltaQui("dragover", (e) => {
        if (!conFile(e)) return;
        e.preventDefault();
        /** @type {DataTransfer} */ (e.dataTransfer).dropEffect = "copy";
        corpo.classList.add("trascina");
    });
    ed.pagina.ascoltaQui("dragleave", (e) => { if (!e.relatedTarget) corpo.classList.remove("trascina"); });
    ed.pagina.ascoltaQui("drop", (e) => {
        if (!conFile(e)) return;
        e.preventDefault();
        corpo.classList.remove("trascina");
        const d = /** @type {DataTransfer} */ (e.dataTransfer);
        const item = d.items && d.items[0];
        const file = d.files[0];
        const h = item && typeof item.getAsFileSystemHandle === "function" ? item.getAsFileSystemHandle() : null;
        Promise.resolve(h).catch(() => null).then((x) => apriFile(file, x && x.kind === "file" ? /** @type {FileSystemFileHandle} */ (x) : null));
    });

    window.addEventListener("beforeunload", (e) => {
        salvaLocale();
        if (documento.nonSalvato()) {
            e.preventDefault();
            e.returnValue = "";
        }
    });
    window.addEventListener("pagehide", () => salvaLocale(true));

    // At the start: every unsaved schema kept from windows that are gone, offered with its name and
    // time, to restore or discard one by one. Closing the list keeps the rest for the next time.
    async function ripristina() {
        const elenco = await daRecuperare();
        if (!elenco.length) return;
        const velo = $("recuperi"), lista = $("recuperi-elenco");
        /** @param {number} t */
        const quando = (t) => new Date(t).toLocaleString("it-IT", { day: "numeric", month: "long", year: "numeric", hour: "2-digit", minute: "2-digit" });
        lista.replaceChildren(...elenco.map((r) => {
            const voce = el("li", { "data-id": r.id }, el("span", {}, "«" + r.nome + ".er», modificato il " + quando(r.quando)),
                el("button", { type: "button", "data-azione-recupero": "ripristina" }, "Ripristina"),
                el("button", { type: "button", "data-azione-recupero": "scarta" }, "Scarta"));
            /** @type {HTMLElement} */ (voce.querySelector("[data-azione-recupero=ripristina]")).addEventListener("click", async () => {
                const v = await riprendi(r.id);
                if (!v || v === "altrove") {
                    voce.remove();
                    avviso("Il lavoro su «" + r.nome + ".er» " + (v ? "è già stato ripreso in un'altra finestra." : "non si può più leggere."));
                } else {
                    chiudi();
                    if (!(await lasciaSchema("Ripristinare «" + r.nome + ".er» al suo posto?")).si) return v.rilascia();
                    ripreso(v);
                    await v.adotta();
                    corpo.dataset.stato = "ripristinato";
                    avviso("È stato ripristinato il lavoro non salvato su «" + v.nome + ".er».", "info");
                    voce.remove();
                }
            });
            /** @type {HTMLElement} */ (voce.querySelector("[data-azione-recupero=scarta]")).addEventListener("click", async () => {
                if (await scarta(r.id)) voce.remove();
                if (!lista.children.length) chiudi();
            });
            return voce;
        }));
        const chiudi = () => { velo.hidden = true; };
        $("recuperi-chiudi").onclick = chiudi;
        corpo.dataset.stato = "recupero";
        velo.hidden = false;
        /** @type {HTMLElement} */ (lista.querySelector("button")).focus();
    }

    return { aggiornaTitolo, apriByte, scaricaFile, nuovo, apri, salva, salvaCome, ripristina };
}
