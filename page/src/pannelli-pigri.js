// What the page runs only when first wanted: Verifica's and Traduci's panels, the Guida,
// "Disponi", the fields of the properties panel (once one element is chosen), and the count of a
// drawing's collisions (for the tests and the benchmark). Bundled apart
// (build.mjs), carried compressed in the page's data block "codice-pannelli" and run, once
// decoded, as an inline script that the page's policy allows by its hash (interfaccia/pannelli.js).
// Running, it hands their factories to the editor that asked, in the event "schemora-pannelli".
import { creaPannelloVerifica } from "./interfaccia/pannello-verifica.js";
import { creaPannelloTraduci } from "./interfaccia/pannello-traduci.js";
import { creaGuida } from "./interfaccia/guida.js";
import { creaDisponi } from "./lavoratori/disponi.js";
import { collisioniSvg } from "./disegno/misura.js";
import { nodiProprieta, applicaCampo } from "./interfaccia/proprieta.js";
import { pannelloComponente } from "./interfaccia/pannello-componente.js";

document.dispatchEvent(new CustomEvent("schemora-pannelli", { detail: { creaPannelloVerifica, creaPannelloTraduci, creaGuida, creaDisponi, collisioniSvg, proprieta: { nodiProprieta, applicaCampo, pannelloComponente } } }));
