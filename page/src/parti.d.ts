// The editor object that editore.js makes: each part, as its module's factory makes it.
import type { creaPagina } from "./interfaccia/pagina.js";
import type { creaDocumento } from "./modello/documento.js";
import type { creaAvvisi } from "./interfaccia/avvisi.js";
import type { creaScelta } from "./interfaccia/scelta.js";
import type { creaVista } from "./interfaccia/vista.js";
import type { creaRecupero } from "./ospite/recupero.js";
import type { creaRinomina } from "./interfaccia/rinomina.js";
import type { creaModifica } from "./interfaccia/modifica.js";
import type { creaMenu } from "./interfaccia/menu.js";
import type { creaCardinalita } from "./interfaccia/cardinalita.js";
import type { creaGesti } from "./interfaccia/gesti.js";
import type { creaFile } from "./ospite/file.js";
import type { creaOspite } from "./ospite/ospite.js";
import type { creaDisponi } from "./lavoratori/disponi.js";
import type { creaFuori } from "./lavoratori/fuori.js";
import type { creaRisultati } from "./interfaccia/risultati.js";
import type { creaPannelli } from "./interfaccia/pannelli.js";
import type { creaPannelloVerifica } from "./interfaccia/pannello-verifica.js";
import type { creaPannelloTraduci } from "./interfaccia/pannello-traduci.js";
import type { creaStampa } from "./interfaccia/stampa.js";
import type { creaGuida } from "./interfaccia/guida.js";
import type { creaComandi } from "./interfaccia/comandi.js";
import type { creaPannelloProprieta } from "./interfaccia/pannello-proprieta.js";

export interface Editore {
    pagina: ReturnType<typeof creaPagina>;
    documento: ReturnType<typeof creaDocumento>;
    avvisi: ReturnType<typeof creaAvvisi>;
    scelta: ReturnType<typeof creaScelta>;
    vista: ReturnType<typeof creaVista>;
    recupero: ReturnType<typeof creaRecupero>;
    rinomina: ReturnType<typeof creaRinomina>;
    modifica: ReturnType<typeof creaModifica>;
    tendine: ReturnType<typeof creaMenu>;
    cardinalita: ReturnType<typeof creaCardinalita>;
    gesti: ReturnType<typeof creaGesti>;
    file: ReturnType<typeof creaFile>;
    ospite: ReturnType<typeof creaOspite>;
    fuori: ReturnType<typeof creaFuori>;
    risultati: ReturnType<typeof creaRisultati>;
    pannelli: ReturnType<typeof creaPannelli>;
    // Made by pannelli the first time one is wanted.
    pannelloVerifica?: ReturnType<typeof creaPannelloVerifica>;
    pannelloTraduci?: ReturnType<typeof creaPannelloTraduci>;
    guida?: ReturnType<typeof creaGuida>;
    disponi?: ReturnType<typeof creaDisponi>;
    stampa: ReturnType<typeof creaStampa>;
    comandi: ReturnType<typeof creaComandi>;
    pannelloProprieta: ReturnType<typeof creaPannelloProprieta>;
}
