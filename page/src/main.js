// The editor page's start: the modules are wired together here, and nothing else.
//   documento.js         the schema, its changes and their history
//   scelta.js            the selection
//   vista.js             zoom, pan and the drawn SVG
//   gesti.js             pointer gestures on the canvas
//   comandi.js           commands with their keys, for the toolbar and the keyboard
//   modifica.js          the editing operations the commands and gestures run
//   rinomina.js          renaming in place
//   file.js, recupero.js files; autosave and recovery
//   ospite.js            the host's hand-off and links
//   menu.js              popup menus (Esporta, a participation's cardinality: cardinalita.js)
//   guida.js             the guide: the notation's legend, gestures and keys
//   tema.js              the canvas's colours follow the page's colour scheme
//   pannello-*.js        the panels: properties, Verifica, Traduci (risultati.js: their side panel)
//   avvisi.js            notices, the status bar, questions
import * as documento from "./modello/documento.js";
import * as scelta from "./interfaccia/scelta.js";
import * as vista from "./interfaccia/vista.js";
import * as file from "./ospite/file.js";
import * as ospite from "./ospite/ospite.js";
import { collegaPulsanti } from "./interfaccia/comandi.js";
import { pianificaLocale, avvia as avviaRecupero } from "./ospite/recupero.js";
import { aggiornaPannello } from "./interfaccia/pannello-proprieta.js";
import { aggiornaRisultati, chiudiRisultati } from "./interfaccia/risultati.js";
import { STILE_SVG, dimenticaPosti } from "./disegno/disegno.js";
import { stileConTema } from "./disegno/tema.js";
import { collisioniSchema } from "./disegno/misura.js";
import "./interfaccia/gesti.js";

const $ = (id) => document.getElementById(id);

// Everything that follows a change of the schema.
function dopo() {
    aggiornaRisultati();
    file.aggiornaTitolo();
    pianificaLocale();
    aggiornaPannello();
    const s = documento.schemaAttuale();
    $("vuoto").hidden = s.entita.length + s.relazioni.length > 0;
}

documento.ascolta((tipo) => {
    // While a gesture moves things, automatic places hold still; after it they may move on.
    vista.fermaPosti(tipo === "provvisorio");
    if (tipo === "provvisorio") {
        vista.disegna();
        return;
    }
    if (tipo === "nuovo") {
        dimenticaPosti();
        scelta.svuota();
        chiudiRisultati();
        vista.adatta(true);
    } else {
        scelta.pota();
        vista.disegna();
    }
    dopo();
});

scelta.ascolta(() => {
    vista.disegna();
    aggiornaPannello();
});

const stileTela = document.createElement("style");
stileTela.textContent = stileConTema(STILE_SVG);
document.head.appendChild(stileTela);
collegaPulsanti();
vista.avvia();
avviaRecupero();
file.ripristina();
vista.disegna();
dopo();

window.Schemora = {
    riceviEsterno: ospite.riceviEsterno,
    // For the tests and the benchmark: the schema's text, and opening a text as a file.
    testo: documento.testo,
    apriTesto: (nome, testo) => file.apriByte(nome, new TextEncoder().encode(testo), "locale", null),
    // The collisions of the drawing (collisioni.js), for the tests and the benchmark.
    collisioni: () => collisioniSchema(documento.schemaAttuale()),
    annulla: documento.annulla,
    ripeti: documento.ripeti,
};
ospite.avvia();
