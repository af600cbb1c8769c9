// The Verifica panel: the problems of the schema; a click on one chooses the elements it is about.
import * as documento from "./documento.js";
import * as scelta from "./scelta.js";
import * as vista from "./vista.js";
import { verifica } from "./verifica.js";
import { el, aPezzi, frammento } from "./dom.js";
import { daLavoratore, inLavoratore } from "./fuori.js";
import { mostraRisultati } from "./risultati.js";

const corpo = document.getElementById("risultati-corpo");

// totale: how many there are, when problemi holds only the first ones.
function mostraProblemi(problemi, totale = problemi.length) {
    mostraRisultati("Verifica: " + (totale === 1 ? "1 problema" : totale + " problemi"), elencoProblemi(problemi, totale), mostraVerifica);
}

// The panel while the worker is at it: what it is doing.
export function inCorso(titolo, rifai) {
    const testo = el("span", {}, "Avvio…");
    mostraRisultati(titolo, el("p", { class: "avanzamento", role: "status" }, el("progress", { "aria-label": titolo }), " ", testo), rifai);
    return (t) => { testo.textContent = t; };
}

export function mostraVerifica() {
    const schema = documento.schemaAttuale();
    if (!daLavoratore(schema)) {
        mostraProblemi(verifica(schema));
        return;
    }
    const avanzamento = inCorso("Verifica in corso…", mostraVerifica);
    // The schema's text (tens of megabytes) is made and copied to the worker in a task of its
    // own after the frame that draws the panel, not on top of the layout that the panel causes.
    // A newer request made meanwhile takes its place.
    const questa = ++richieste;
    requestAnimationFrame(() => setTimeout(() => {
        if (questa !== richieste) return;
        inLavoratore("verifica", documento.testo(), avanzamento).then((r) => {
            if (!r) return;
            if (r.esito) mostraProblemi(r.esito, r.totale);
            else mostraRisultati("Verifica non riuscita", el("p", { class: "errore" }, "La verifica non è riuscita: " + (r.errore || r.guasto)), mostraVerifica);
        });
    }));
}
let richieste = 0;

export function elencoProblemi(problemi, totale = problemi.length) {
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
    const prob = e.target.closest(".problema");
    if (!prob) return;
    const ids = prob.dataset.ids.split(" ").filter((id) => documento.esiste(id));
    if (ids.length) vista.mostra(ids[0]);
    scelta.scegli(ids);
});
