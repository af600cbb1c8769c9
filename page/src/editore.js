// The editor: its parts made in order and connected, here and nowhere else. Each part is made by
// its module's factory, which is given the editor itself (ed) and finds the parts made before it
// there; a module does nothing when it is imported. The parts, in the order they are made:
//   pagina             the part of the HTML page it lives in (interfaccia/pagina.js)
//   documento          the schema, its changes and their history (modello/documento.js)
//   avvisi             notices, the status bar, questions
//   scelta             the selection
//   vista              zoom, pan and the drawn SVG, with the attributes' remembered places
//   recupero           unsaved work kept in the browser, and taking it back (ospite/)
//   rinomina           renaming in place
//   modifica           the editing operations the commands and gestures run
//   tendine, cardinalita  popup menus, and a participation's cardinality
//   gesti              pointer gestures on the canvas
//   file, ospite       files; the host's hand-off and links (ospite/)
//   fuori              Verifica and Traduci's worker (lavoratori/)
//   risultati          the side panel of results
//   pannelli           the Verifica and Traduci panels, the guide and Disponi (the layout's
//                      worker), made when first wanted
//   stampa             printing
//   comandi            commands with their keys, for the toolbar and the keyboard
//   pannelloProprieta  the properties panel
import { creaPagina } from "./interfaccia/pagina.js";
import { creaDocumento } from "./modello/documento.js";
import { creaAvvisi } from "./interfaccia/avvisi.js";
import { creaScelta } from "./interfaccia/scelta.js";
import { creaVista } from "./interfaccia/vista.js";
import { creaRecupero } from "./ospite/recupero.js";
import { creaRinomina } from "./interfaccia/rinomina.js";
import { creaModifica } from "./interfaccia/modifica.js";
import { creaMenu } from "./interfaccia/menu.js";
import { creaCardinalita } from "./interfaccia/cardinalita.js";
import { creaGesti } from "./interfaccia/gesti.js";
import { creaFile } from "./ospite/file.js";
import { creaOspite } from "./ospite/ospite.js";
import { creaFuori } from "./lavoratori/fuori.js";
import { creaRisultati } from "./interfaccia/risultati.js";
import { creaPannelli } from "./interfaccia/pannelli.js";
import { creaStampa } from "./interfaccia/stampa.js";
import { creaComandi } from "./interfaccia/comandi.js";
import { creaPannelloProprieta } from "./interfaccia/pannello-proprieta.js";
import { STILE_SVG } from "./disegno/disegno.js";
import { stileConTema } from "./disegno/tema.js";

// Makes the editor on the page's markup (by default the whole page; else an element marked
// data-editore that holds a copy of it), and connects its parts; avvia() then starts it (the
// canvas, the recovery of unsaved work). Two editors on one page share nothing but the page.
/**
 * @param {Document | HTMLElement} [radice]
 * @returns {import("./parti").Editore & { avvia: () => void }}
 */
export function creaEditore(radice = document) {
    // Filled part by part, each part finding there the ones made before it.
    const ed = /** @type {import("./parti").Editore} */ (/** @type {unknown} */ ({}));
    ed.pagina = creaPagina(radice);
    ed.documento = creaDocumento(ed);
    ed.avvisi = creaAvvisi(ed);
    ed.scelta = creaScelta(ed);
    ed.vista = creaVista(ed);
    ed.recupero = creaRecupero(ed);
    ed.rinomina = creaRinomina(ed);
    ed.modifica = creaModifica(ed);
    ed.tendine = creaMenu(ed);
    ed.cardinalita = creaCardinalita(ed);
    ed.gesti = creaGesti(ed);
    ed.file = creaFile(ed);
    ed.ospite = creaOspite(ed);
    ed.fuori = creaFuori(ed);
    ed.risultati = creaRisultati(ed);
    ed.pannelli = creaPannelli(ed);
    ed.stampa = creaStampa(ed);
    ed.comandi = creaComandi(ed);
    ed.pannelloProprieta = creaPannelloProprieta(ed);
    const { documento, scelta, vista, file, risultati, recupero, pannelloProprieta } = ed;
    const { $ } = ed.pagina;

    // Everything that follows a change of the schema.
    function dopo() {
        risultati.aggiornaRisultati();
        file.aggiornaTitolo();
        recupero.pianificaLocale();
        pannelloProprieta.aggiornaPannello();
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
            vista.dimenticaPosti();
            scelta.svuota();
            risultati.chiudiRisultati();
            vista.adatta(true);
        } else {
            scelta.pota();
            vista.disegna();
        }
        dopo();
    });

    scelta.ascolta(() => {
        vista.disegna();
        pannelloProprieta.aggiornaPannello();
    });

    function avvia() {
        const stileTela = document.createElement("style");
        stileTela.textContent = stileConTema(STILE_SVG);
        document.head.appendChild(stileTela);
        ed.comandi.collegaPulsanti();
        vista.avvia();
        recupero.avvia();
        file.ripristina();
        vista.disegna();
        dopo();
    }

    return { ...ed, avvia };
}
