// The Verifica panel: the problems of the schema; a click on one chooses the elements it is about.
import * as documento from "./documento.js";
import * as scelta from "./scelta.js";
import * as vista from "./vista.js";
import { verifica } from "./verifica.js";
import { esc } from "./disegno.js";
import { mostraRisultati } from "./risultati.js";

const corpo = document.getElementById("risultati-corpo");

export function mostraVerifica() {
    const problemi = verifica(documento.schemaAttuale());
    let html;
    if (!problemi.length) {
        html = '<p class="tutto-bene">Nessun problema trovato.</p>';
    } else {
        html = '<ul class="problemi">' + problemi.map((p) =>
            `<li><button type="button" class="problema livello-${p.livello}" data-ids="${esc(p.ids.join(" "))}" data-tipo="${esc(p.tipo)}">` +
            `<span class="livello">${p.livello === "errore" ? "Errore" : "Avviso"}</span> ${esc(p.testo)}</button></li>`).join("") + "</ul>";
    }
    mostraRisultati("Verifica: " + (problemi.length === 1 ? "1 problema" : problemi.length + " problemi"), html, mostraVerifica);
}

corpo.addEventListener("click", (e) => {
    const prob = e.target.closest(".problema");
    if (!prob) return;
    const ids = prob.dataset.ids.split(" ").filter((id) => documento.esiste(id));
    if (ids.length) vista.mostra(ids[0]);
    scelta.scegli(ids);
});
