// The Verifica panel: the problems of the schema; a click on one chooses the elements it is about.
import { el, aPezzi, frammento } from "../comune/dom.js";

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaPannelloVerifica(ed) {
    const { esiste, testoSchema } = ed.documento;
    const { scegli } = ed.scelta;
    const { mostraElemento } = ed.vista;
    const { inLavoratore } = ed.fuori;
    const { inArrivo } = ed.risultati;
    const corpo = ed.pagina.$("risultati-corpo");
    /** @typedef {import("../modello/errori.js").Problema} Problema */

    // totale: how many there are, when problemi holds only the first ones.
    /** @param {number} totale */
    function titoloProblemi(totale) {
        return "Verifica: " + (totale === 1 ? "1 problema" : totale + " problemi");
    }

    // The schema's problems come from the worker (fuori.js); the panel says what it is doing when
    // that takes a while.
    // Asked for (annuncia), its outcome is also said in the status bar, which a screen reader reads;
    // made again after each change of the schema, it is not.
    function mostraVerifica(annuncia = true) {
        const risultato = inArrivo("Verifica in corso…", () => mostraVerifica(false));
        inLavoratore("verifica", testoSchema, risultato.avanzamento).then((r) => {
            if (!r) return;
            const esito = /** @type {Problema[] | undefined} */ (r.esito), totale = /** @type {number} */ (r.totale);
            if (esito && risultato.mostra(titoloProblemi(totale), () => elencoProblemi(esito, totale)) && annuncia) {
                ed.avvisi.barra(totale ? titoloProblemi(totale) + ": l'elenco è nel pannello dei risultati." : "Verifica: nessun problema trovato.");
            }
            if (!esito) risultato.mostra("Verifica non riuscita", () => el("p", { class: "errore" }, "La verifica non è riuscita: " + (r.errore || r.guasto)));
        });
    }

    /**
     * @param {Problema[]} problemi
     * @param {number} [totale]
     */
    function elencoProblemi(problemi, totale = problemi.length) {
        if (!problemi.length) return el("p", { class: "tutto-bene" }, "Nessun problema trovato.");
        // A list longer than this is not read through: the first ones are shown, the title tells all.
        const MOSTRATI = 4000;
        const lista = aPezzi(el("ul", { class: "problemi" }), problemi.slice(0, MOSTRATI), (p) => el("li", {},
            el("button", { type: "button", class: "problema livello-" + p.livello, "data-ids": p.ids.join(" "), "data-tipo": p.tipo },
                el("span", { class: "livello" }, p.livello === "errore" ? "Errore" : "Avviso"), " " + p.testo)));
        if (totale <= MOSTRATI) return lista;
        return frammento(lista, el("p", { class: "tenue" }, "… e altri " + (totale - MOSTRATI) + " problemi: correggi questi e verifica di nuovo."));
    }

    corpo.addEventListener("click", (e) => {
        const prob = /** @type {HTMLElement | null} */ (/** @type {Element} */ (e.target).closest(".problema"));
        if (!prob) return;
        const ids = /** @type {string} */ (prob.dataset.ids).split(" ").filter((id) => esiste(id));
        if (ids.length) mostraElemento(ids[0]);
        scegli(ids);
    });

    return { mostraVerifica, elencoProblemi };
}
