// The side panel of results that Verifica and Traduci share. The one open follows the schema:
// its owner gives a function that fills it again.
const $ = (id) => document.getElementById(id);

let aggiorna = null;

// contenuto: the panel's nodes, built from values.
export function mostraRisultati(titolo, contenuto, rifai) {
    aggiorna = rifai;
    $("risultati-titolo").textContent = titolo;
    $("risultati-corpo").replaceChildren(contenuto);
    $("risultati").hidden = false;
}

export function chiudiRisultati() {
    $("risultati").hidden = true;
}

// After a change: the open panel shows the schema as it is now.
export function aggiornaRisultati() {
    if (!$("risultati").hidden && aggiorna) aggiorna();
}

$("risultati-chiudi").addEventListener("click", chiudiRisultati);
