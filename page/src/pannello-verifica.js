// The Verifica panel: the problems of the schema; a click on one chooses the elements it is about.
import * as documento from "./documento.js";
import * as scelta from "./scelta.js";
import * as vista from "./vista.js";
import { verifica } from "./verifica.js";
import { el } from "./dom.js";
import { mostraRisultati } from "./risultati.js";

const corpo = document.getElementById("risultati-corpo");

export function mostraVerifica() {
    const problemi = verifica(documento.schemaAttuale());
    mostraRisultati("Verifica: " + (problemi.length === 1 ? "1 problema" : problemi.length + " problemi"), elencoProblemi(problemi), mostraVerifica);
}

export function elencoProblemi(problemi) {
    if (!problemi.length) return el("p", { class: "tutto-bene" }, "Nessun problema trovato.");
    return el("ul", { class: "problemi" }, problemi.map((p) => el("li", {},
        el("button", { type: "button", class: "problema livello-" + p.livello, "data-ids": p.ids.join(" "), "data-tipo": p.tipo },
            el("span", { class: "livello" }, p.livello === "errore" ? "Errore" : "Avviso"), " " + p.testo))));
}

corpo.addEventListener("click", (e) => {
    const prob = e.target.closest(".problema");
    if (!prob) return;
    const ids = prob.dataset.ids.split(" ").filter((id) => documento.esiste(id));
    if (ids.length) vista.mostra(ids[0]);
    scelta.scegli(ids);
});
