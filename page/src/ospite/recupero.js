// Unsaved work kept in the browser's IndexedDB, one record per document and per window: written
// a moment after each change (and when the page goes away), with strict durability, so that a
// write that has completed survives the browser being killed. At the start the page offers every
// unsaved schema whose window is gone (a crash, a reload), with its name and time; the user
// restores or discards each. While writes fail, a notice says that the work is not protected.
//
// A large text is kept in pieces, one record each beside the document's own (which then says how
// many there are), all written in the one transaction, a piece per task, so that no single copy
// of the whole text holds the page; the transaction makes them one write: a crash before it
// completes leaves the state written before.
//
// A window is an id kept in the tab's session storage (a reload keeps it) and held as a Web
// Lock while the page lives: the records of a window whose lock is held belong to a live page
// and are not offered elsewhere.
import { leggiAPassi } from "../modello/formato.js";

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaRecupero(ed) {
    const documento = ed.documento;
    const { ascolta, nonSalvato, nomeDocumento } = ed.documento;
    /**
     * A record of unsaved work: the document's id, its window, name, time and whether another
     * document replaced it; its text, or the number of pieces it is kept in.
     * @typedef {{ id: string, finestra: string, nome: string, quando: number, sostituito: boolean, testo?: string, pezzi?: number, di?: string,
     *   posti?: Map<string, import("../disegno/forme").Posa> }} Record
     */
    /** @typedef {{ id: string, di: string, pezzo: number, parte: string }} Pezzo */
    const BASE = "schemora";
    const ARCHIVIO = "lavori";
    const { $ } = ed.pagina;

    function nuovoId() {
        const b = new Uint8Array(9);
        crypto.getRandomValues(b);
        return Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
    }

    function idFinestra() {
        try {
            let id = sessionStorage.getItem("schemora.finestra");
            if (!id) sessionStorage.setItem("schemora.finestra", (id = nuovoId()));
            return id;
        } catch (e) {
            return nuovoId();
        }
    }

    const finestra = idFinestra();
    let idDocumento = nuovoId();
    ascolta((tipo) => { if (tipo === "nuovo") idDocumento = nuovoId(); });

    /** @type {Promise<IDBDatabase> | null} */
    let base = null;
    function apriBase() {
        if (!base) {
            base = new Promise((fatto, fallito) => {
                const r = indexedDB.open(BASE, 1);
                r.onupgradeneeded = () => r.result.createObjectStore(ARCHIVIO, { keyPath: "id" });
                // The site's data cleared (the database deleted or closed under the page): the next
                // write opens it anew.
                r.onsuccess = () => {
                    const db = r.result;
                    db.onclose = db.onversionchange = () => {
                        db.close();
                        base = null;
                    };
                    fatto(db);
                };
                r.onerror = () => fallito(r.error);
                r.onblocked = () => fallito(new Error("bloccato"));
            });
            base.catch(() => { base = null; });
        }
        return base;
    }

    // Characters in one piece of a large text.
    const PEZZO = 1 << 20;
    // The keys of the pieces of record id's text: id#000000, id#000001, ...
    /** @type {(id: string, i: number) => string} */
    const chiavePezzo = (id, i) => id + "#" + String(i).padStart(6, "0");
    /** @param {string} id */
    const pezziDi = (id) => IDBKeyRange.bound(id + "#", id + "#\uffff");

    // One transaction; resolves once it has completed (with strict durability for writes).
    /**
     * @param {IDBTransactionMode} modo
     * @param {(s: IDBObjectStore) => IDBRequest | null | undefined | void} fn
     * @returns {Promise<unknown>} what the request fn returned gave
     */
    async function transazione(modo, fn) {
        const db = await apriBase();
        return new Promise((fatto, fallito) => {
            const t = db.transaction(ARCHIVIO, modo, modo === "readwrite" ? { durability: "strict" } : undefined);
            /** @type {unknown} */
            let esito;
            const r = fn(t.objectStore(ARCHIVIO));
            if (r) r.onsuccess = () => { esito = r.result; };
            t.oncomplete = () => fatto(esito);
            t.onerror = () => fallito(t.error);
            t.onabort = () => fallito(t.error || new Error("interrotta"));
        });
    }

    // --- the notice that the work is not protected ------------------------------------------------

    let protetto = true;
    /** @param {boolean} ok */
    function segnaProtezione(ok) {
        protetto = ok;
        ed.pagina.corpo.dataset.protetto = ok ? "si" : "no";
        const a = $("avviso-protezione");
        if (a) a.hidden = ok;
    }

    // --- writing ------------------------------------------------------------------------------------

    /** @type {ReturnType<typeof setTimeout> | 0} */
    let timer = 0;
    /** @type {Promise<boolean>} */
    let scritture = Promise.resolve(true);
    // Counts the document's states that want writing: a write only marks the work protected when no
    // newer state came after the one it wrote.
    let stati = 0;

    // Writes record (without its text) and the text testo of document id, or with record null takes
    // them away. With subito every piece is handed over at once (the page is going away).
    /**
     * @param {IDBObjectStore} s
     * @param {string} id
     * @param {Record | null} record
     * @param {string} testo
     * @param {boolean} subito
     */
    function scrivi(s, id, record, testo, subito) {
        s.delete(pezziDi(id));
        if (!record) return s.delete(id);
        if (testo.length <= PEZZO) return s.put({ ...record, testo });
        const n = Math.ceil(testo.length / PEZZO);
        let i = 0;
        const prossimo = () => {
            const r = s.put({ id: chiavePezzo(id, i), di: id, pezzo: i, parte: testo.slice(i * PEZZO, (i + 1) * PEZZO) });
            if (++i === n) s.put({ ...record, pezzi: n });
            else if (subito) prossimo();
            else r.onsuccess = prossimo;
        };
        prossimo();
        return null;
    }

    // Writes the open document now; resolves to true once it is kept (or, with no unsaved changes,
    // once its record is gone), false when the browser refused. subito: every piece of a large
    // text handed over in this task.
    function salvaLocale(subito = false) {
        clearTimeout(timer);
        timer = 0;
        const id = idDocumento;
        // With the automatic places drawn, so that the work comes back drawn as it was (of a
        // schema of up to some tens of thousands of attributes).
        const posti = ed.vista.postiRicordati();
        const record = nonSalvato()
            ? { id, finestra, nome: nomeDocumento(), quando: Date.now(), sostituito: false, ...(posti.size <= 50000 ? { posti: new Map(posti) } : {}) }
            : null;
        const testo = record ? documento.testoSchema() : "";
        const questo = stati;
        scritture = scritture.then(async () => {
            try {
                await transazione("readwrite", (s) => scrivi(s, id, record, testo, subito));
                if (questo === stati) segnaProtezione(true);
                return true;
            } catch (e) {
                segnaProtezione(false);
                return false;
            }
        });
        return scritture;
    }

    // body[data-protetto]: "si" once the last state is written, "attesa" until then, "no" when the
    // browser refused it.
    function pianificaLocale() {
        stati++;
        if (protetto) ed.pagina.corpo.dataset.protetto = "attesa";
        clearTimeout(timer);
        timer = setTimeout(salvaLocale, 300);
    }

    // Before another document takes this one's place: its unsaved work written now and kept as the
    // replaced one. True only once that write has succeeded.
    async function conservaSostituito() {
        if (!(await salvaLocale())) return false;
        try {
            const id = idDocumento;
            const r = /** @type {Record | undefined} */ (await transazione("readonly", (s) => s.get(id)));
            if (!r) return false;
            await transazione("readwrite", (s) => s.put({ ...r, sostituito: true }));
            ultimoSostituito = id;
            return true;
        } catch (e) {
            return false;
        }
    }

    /** @type {string | null} */
    let ultimoSostituito = null;

    // The replaced schema, taken out of storage: { schema, nome }, or null. The open document,
    // with unsaved changes, stays in storage in its own record.
    async function prendiSostituito() {
        if (!ultimoSostituito) return null;
        const id = ultimoSostituito;
        const v = await riprendi(id);
        if (v === "altrove") return null;
        if (v) ultimoSostituito = null;
        return v;
    }

    // --- recovery -------------------------------------------------------------------------------------

    // Work that an earlier version of the page kept in local storage becomes a record like the
    // others (offered with them), and leaves local storage once it is written.
    async function daVecchiaVersione() {
        let v;
        try { v = JSON.parse(localStorage.getItem("schemora.lavoro") || "null"); } catch (e) { v = null; }
        if (!v || typeof v.testo !== "string") return;
        try {
            if (v.testo !== v.salvato) {
                await transazione("readwrite", (s) => s.put({ id: nuovoId(), finestra: "", nome: String(v.nome || "senza nome"), testo: v.testo, quando: Date.now(), sostituito: false }));
            }
            localStorage.removeItem("schemora.lavoro");
        } catch (e) { /* left where it is, for the next start */ }
    }

    // The unsaved schemas of windows that are gone: [{ id, nome, quando }], newest first.
    async function daRecuperare() {
        await daVecchiaVersione();
        /** @type {Record[]} */
        let tutti = [];
        try {
            tutti = /** @type {Record[] | undefined} */ (await transazione("readonly", (s) => s.getAll())) || [];
        } catch (e) {
            return [];
        }
        const leggibili = tutti.filter((r) => r && !r.di && (typeof r.testo === "string" || Number.isInteger(r.pezzi)) && r.id !== idDocumento);
        /** @param {Record} r */
        const altrove = (r) => r.finestra !== finestra && r.finestra;
        let vive = new Set();
        // A window that has just crashed may hold its lock a moment longer: a record that only a held
        // lock keeps back is looked at again a few times before it counts as a live page's.
        for (let giro = 0; giro < 8; giro++) {
            try {
                const stato = await navigator.locks.query();
                vive = new Set((stato.held || []).map((l) => l.name));
            } catch (e) { /* without locks every record is offered */ }
            if (!leggibili.some((r) => altrove(r) && vive.has("schemora.finestra." + r.finestra))) break;
            await new Promise((fatto) => setTimeout(fatto, 250));
        }
        return leggibili.filter((r) => (!altrove(r) || !vive.has("schemora.finestra." + r.finestra)) && !vive.has("schemora.lavoro." + r.id))
            .map((r) => ({ id: r.id, nome: String(r.nome || "senza nome"), quando: Number(r.quando) || 0 }))
            .sort((a, b) => b.quando - a.quando);
    }

    // The lock of record id, held by the window that takes the record back for as long as it lives
    // (or until it lets it go): another window neither offers nor takes it. Resolves to the way to
    // let it go, or to null when another window holds it.
    /**
     * @param {string} id
     * @returns {Promise<(() => void) | null>}
     */
    function tieni(id) {
        return new Promise((fatto) => {
            try {
                navigator.locks.request("schemora.lavoro." + id, { ifAvailable: true }, (l) => (l ? new Promise((via) => fatto(() => via(undefined))) : fatto(null)));
            } catch (e) {
                fatto(() => {});
            }
        });
    }

    // The schema of record id, read again: { schema, nome, adotta, rilascia }, "altrove" when another
    // window took it back, or null when it is gone or unreadable. Once restored (adotta), it is this
    // window's document and keeps its record; rilascia lets it go for another window.
    /** @param {string} id */
    async function riprendi(id) {
        const lascia = await tieni(id);
        if (!lascia) return "altrove";
        const v = await leggiRecord(id);
        if (!v) lascia();
        return v && { ...v, rilascia: lascia };
    }

    /** @param {string} id */
    async function leggiRecord(id) {
        /** @type {Record | undefined} */
        let r;
        try {
            r = /** @type {Record | undefined} */ (await transazione("readonly", (s) => s.get(id)));
        } catch (e) {
            return null;
        }
        if (!r) return null;
        const rec = r;
        let testo = r.testo;
        if (typeof testo !== "string" && Number.isInteger(r.pezzi)) {
            try {
                /** @type {Pezzo[]} */
                const pezzi = /** @type {Pezzo[] | undefined} */ (await transazione("readonly", (s) => s.getAll(pezziDi(id)))) || [];
                pezzi.sort((a, b) => a.pezzo - b.pezzo);
                if (pezzi.length !== r.pezzi || pezzi.some((p, i) => p.pezzo !== i || typeof p.parte !== "string")) return null;
                testo = pezzi.map((p) => p.parte).join("");
            } catch (e) {
                return null;
            }
        }
        let schema;
        try {
            schema = await leggiAPassi(/** @type {string} */ (testo));
        } catch (e) {
            return null;
        }
        return { schema, nome: String(rec.nome || "senza nome"), posti: rec.posti instanceof Map ? rec.posti : null, adotta: () => adotta(rec) };
    }

    // After the document has been set up from record r: the record is this window's document's.
    /** @param {Record} r */
    async function adotta(r) {
        idDocumento = r.id;
        try {
            await transazione("readwrite", (s) => s.put({ ...r, finestra, sostituito: false }));
        } catch (e) {
            segnaProtezione(false);
        }
    }

    /** @param {string} id */
    async function scarta(id) {
        try {
            await transazione("readwrite", (s) => { s.delete(pezziDi(id)); return s.delete(id); });
            return true;
        } catch (e) {
            return false;
        }
    }

    // Holds this window's lock for as long as the page lives.
    function avvia() {
        try {
            navigator.locks.request("schemora.finestra." + finestra, () => new Promise(() => {}));
        } catch (e) { /* no Web Locks: records are told apart by their window only */ }
        window.addEventListener("pagehide", () => { salvaLocale(true); });
    }

    return { salvaLocale, pianificaLocale, conservaSostituito, prendiSostituito, daRecuperare, riprendi, scarta, avvia };
}
