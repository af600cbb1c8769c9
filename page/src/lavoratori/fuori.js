// Verifica and Traduci run in a worker (lavoratore.js), so that the page answers meanwhile and
// their code is not part of the page's start: the worker's script travels compressed, in the data
// block "codice-verifica", and starts the first time it is wanted (compresso.js). A newer request
// of one kind supersedes the one before: that one resolves to null. A worker that cannot start or
// fails answers every request waiting with { guasto }, and the next request starts a new one.
import { codiceNellaPagina, lavoratoreCompresso } from "./compresso.js";

/** @typedef {import("./ambito").Risposta} Risposta */
/**
 * A request waiting for its answer: its kind, how it ends (with the answer, a fault or null when
 * superseded), where its progress goes and Traduci's tables so far.
 * @typedef {{ tipo: string, fatto: (r: Risposta | null) => void, avanzamento: (testo: string) => void,
 *   tabelle: import("../traduzione/tabelle").TabellaDati[] }} Attesa
 */

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaFuori(ed) {
    /** @type {Worker | null} */
    let lavoratore = null;
    // Ends the running worker, failing what waits on it with a reason; null when none runs.
    /** @type {((motivo: string) => void) | null} */
    let ferma = null;
    let contatore = 0;
    /** @type {Map<number, Attesa>} */
    const attese = new Map();

    /**
     * @param {Worker} w
     * @param {string} url
     * @param {string} motivo
     */
    function lascia(w, url, motivo) {
        URL.revokeObjectURL(url);
        w.terminate();
        if (lavoratore === w) lavoratore = ferma = null;
        for (const a of attese.values()) a.fatto({ guasto: motivo });
        attese.clear();
    }

    function avvia() {
        const { w, url } = lavoratoreCompresso(codiceNellaPagina("codice-verifica"));
        w.onmessage = (e) => {
            /** @type {Risposta} */
            const m = e.data;
            if (m.pronto) {
                URL.revokeObjectURL(url);
                return;
            }
            if (m.interrotto !== undefined) {
                lascia(w, url, "il calcolo si è interrotto (" + m.interrotto + ")");
                return;
            }
            const a = attese.get(/** @type {number} */ (m.id));
            if (!a) return;
            if (m.avanzamento !== undefined) {
                a.avanzamento(m.avanzamento);
                return;
            }
            if (m.tabelle) {
                a.tabelle.push(...m.tabelle);
                return;
            }
            if (m.esito && a.tipo === "traduci") /** @type {import("./ambito").EsitoTraduzione} */ (m.esito).tabelle = a.tabelle;
            attese.delete(/** @type {number} */ (m.id));
            a.fatto(m);
        };
        w.onerror = (e) => {
            e.preventDefault();
            lascia(w, url, "il calcolo si è interrotto" + (e.message ? " (" + e.message + ")" : ""));
        };
        lavoratore = w;
        ferma = (motivo) => lascia(w, url, motivo);
    }

    // Resolves to { esito } or { errore, ids, problemi } (a refusal: an ErroreFile's message, with
    // Verifica's errors when they are the reason) or { guasto }, or null when superseded.
    // opzioni go to the worker as they are (Traduci's dialect).
    /**
     * @param {"verifica" | "traduci" | "guida"} tipo
     * @param {() => string} testo
     * @param {(testo: string) => void} [avanzamento]
     * @param {{ dialetto?: string }} [opzioni]
     * @returns {Promise<Risposta | null>}
     */
    function inLavoratore(tipo, testo, avanzamento = () => {}, opzioni = {}) {
        // The schema's text (tens of megabytes) is made, by testo(), and copied to the worker in a
        // task of its own after the next frame, not on top of the layout that the panel's opening
        // causes; a newer request of the kind made meanwhile takes its place before anything is sent.
        const questa = (richieste.get(tipo) || 0) + 1;
        richieste.set(tipo, questa);
        return new Promise((fatto) => requestAnimationFrame(() => setTimeout(() => {
            if (richieste.get(tipo) !== questa) {
                fatto(null);
                return;
            }
            fatto(invia(tipo, testo(), avanzamento, opzioni));
        })));
    }
    /** @type {Map<string, number>} tipo -> number of the newest request */
    const richieste = new Map();

    /**
     * @param {"verifica" | "traduci" | "guida"} tipo
     * @param {string} testo
     * @param {(testo: string) => void} avanzamento
     * @param {{ dialetto?: string }} opzioni
     * @returns {Promise<Risposta | null>}
     */
    function invia(tipo, testo, avanzamento, opzioni) {
        // A newer request of a kind takes the place of the one under way: the worker busy with
        // that one (which may never end) is ended, and a new one answers.
        let superata = false;
        for (const [id, a] of attese) {
            if (a.tipo === tipo) {
                attese.delete(id);
                a.fatto(null);
                superata = true;
            }
        }
        if (superata) interrompi("il calcolo è stato sostituito da uno più recente");
        if (!lavoratore) {
            try {
                avvia();
            } catch (e) {
                return Promise.resolve({ guasto: "il calcolo non si è potuto avviare in questo browser" });
            }
        }
        const id = ++contatore;
        const w = /** @type {Worker} */ (lavoratore);
        return new Promise((fatto) => {
            // Past the time limit the worker is ended, and the request fails saying so.
            const limite = setTimeout(() => { if (attese.has(id)) interrompi("il calcolo ha superato i 2 minuti ed è stato interrotto"); }, 120000);
            attese.set(id, { tipo, fatto: (r) => { clearTimeout(limite); fatto(r); }, avanzamento, tabelle: [] });
            w.postMessage({ id, tipo, testo, opzioni });
        });
    }

    // Stops the calculation under way (the panels' "Interrompi"): its requests fail with motivo.
    function interrompi(motivo = "il calcolo è stato interrotto") {
        if (ferma) ferma(motivo);
    }

    return { inLavoratore, interrompi };
}
