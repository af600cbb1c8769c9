// Verifica's and Traduci's panels and the Guida, made the first time one is wanted: their code is not part of
// the page's start (pannelli-pigri.js). Until then this part stands in for them, with the same
// functions; a code that cannot be read is said in the results panel, and the next use tries
// again.
import { codiceNellaPagina, testoCompresso } from "../lavoratori/compresso.js";
import { el } from "../comune/dom.js";
import { disegnoDi, svgCompleto } from "../disegno/esporta.js";
import { scatola, limiti } from "../disegno/disegno.js";
import { lavoratoreCompresso } from "../lavoratori/compresso.js";

/** @typedef {import("./pannello-verifica.js").creaPannelloVerifica} CreaVerifica */
/** @typedef {import("./pannello-traduci.js").creaPannelloTraduci} CreaTraduci */
/** @typedef {import("./guida.js").creaGuida} CreaGuida */
/** @typedef {import("../lavoratori/disponi.js").creaDisponi} CreaDisponi */
/** @typedef {import("../disegno/misura.js").collisioniSvg} CollisioniSvg */
/** @typedef {{ nodiProprieta: typeof import("./proprieta.js").nodiProprieta, applicaCampo: typeof import("./proprieta.js").applicaCampo,
 *   pannelloComponente: typeof import("./pannello-componente.js").pannelloComponente }} Proprieta */

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaPannelli(ed) {
    /** @type {Promise<void> | null} */
    let pronti = null;
    /** @type {CollisioniSvg | null} */
    let collisioniSvg = null;
    /** @type {Proprieta | null} */
    let campi = null;

    // The panels, made from their code run as a script of the page: parts of the editor from now on.
    /** @param {string} testo */
    function esegui(testo) {
        return new Promise((fatto) => {
            /** @param {Event} e */
            const presi = (e) => {
                document.removeEventListener("schemora-pannelli", presi);
                const { creaPannelloVerifica, creaPannelloTraduci, creaGuida, creaDisponi, collisioniSvg: c, proprieta } = /** @type {CustomEvent<{ creaPannelloVerifica: CreaVerifica,
                    creaPannelloTraduci: CreaTraduci, creaGuida: CreaGuida, creaDisponi: CreaDisponi, collisioniSvg: CollisioniSvg, proprieta: Proprieta }>} */ (e).detail;
                collisioniSvg = c;
                campi = proprieta;
                ed.pannelloVerifica = creaPannelloVerifica(ed);
                ed.pannelloTraduci = creaPannelloTraduci(ed);
                ed.guida = creaGuida(ed, disegnoDi);
                ed.disponi = creaDisponi(ed, { scatola, limiti, codiceNellaPagina, lavoratoreCompresso });
                fatto(undefined);
            };
            document.addEventListener("schemora-pannelli", presi);
            const s = document.createElement("script");
            s.textContent = testo;
            document.head.append(s);
            s.remove();
        });
    }

    // The panels once made (the next uses go straight to them); until then the results panel waits
    // for them as for a result, so that closing it meanwhile leaves it closed. A code that cannot
    // be read is said as the panel would say a calculation that cannot start.
    let fatti = false;
    // The code read and run once; read again after a failure.
    function carica() {
        pronti ??= testoCompresso(codiceNellaPagina("codice-pannelli")).then(esegui).then(() => { fatti = true; }, (/** @type {unknown} */ e) => {
            pronti = null;
            throw e;
        });
        return pronti;
    }
    /**
     * @param {string} inCorso
     * @param {string} nonRiuscita
     * @param {string} frase
     * @param {() => void} fa
     */
    function conPannelli(inCorso, nonRiuscita, frase, fa) {
        if (fatti) return fa();
        const attesa = ed.risultati.inArrivo(inCorso, null);
        carica().then(() => {
            if (attesa.ancora()) fa();
        }, (/** @type {unknown} */ e) => {
            const motivo = e instanceof Error && e.message.startsWith("il calcolo") ? e.message : "il calcolo non si è potuto avviare in questo browser";
            attesa.mostra(nonRiuscita, () => el("p", { class: "errore" }, frase + motivo));
        });
    }

    function mostraVerifica() {
        conPannelli("Verifica in corso…", "Verifica non riuscita", "La verifica non è riuscita: ", () => ed.pannelloVerifica?.mostraVerifica());
    }
    function mostraTraduzione() {
        conPannelli("Traduzione in corso…", "Traduzione non riuscita", "La traduzione non è riuscita: ", () => ed.pannelloTraduci?.mostraTraduzione());
    }

    // tasti: [[keys, the command's name]] from the command table.
    /** @param {[string[], string][]} tasti */
    function mostraGuida(tasti) {
        conPannelli("Apertura della guida…", "Guida non disponibile", "La guida non si è potuta aprire: ", () => ed.guida?.mostraGuida(tasti));
    }

    // "Disponi" says how it went in the status bar and a notice, as when its layout fails.
    function disponiSchema() {
        if (fatti) return ed.disponi?.disponiSchema();
        const prima = ed.documento.testoSchema();
        ed.avvisi.barra("Disposizione in corso…");
        carica().then(() => ed.disponi?.disponiSchema(prima), () => {
            ed.avvisi.barra("Disposizione automatica non riuscita.");
            ed.avvisi.avviso("Disposizione automatica non riuscita: lo schema è rimasto com'era.");
        });
    }

    // The collisions of the whole schema as drawn (ricordo: the view's remembered places).
    /**
     * @param {import("../disegno/disegno.js").SchemaL} schema
     * @param {Map<string, import("../disegno/forme").Posa>} ricordo
     */
    async function collisioni(schema, ricordo) {
        await carica();
        return /** @type {CollisioniSvg} */ (collisioniSvg)(svgCompleto(schema, ricordo));
    }

    // The code of the properties panel's fields: null until the panels' code has run (carica).
    function campiProprieta() {
        return campi;
    }

    return { mostraVerifica, mostraTraduzione, mostraGuida, disponiSchema, collisioni, carica, campiProprieta };
}
