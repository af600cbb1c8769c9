// What the Guida shows, as data: the small schemas of the notation's signs with their words, the
// mouse's gestures, and how "Traduci" turns the choices of the schema into tables. It travels in
// the Verifica/Traduci worker's compressed script, not in the page's start; the page draws the
// signs with the canvas's own code (interfaccia/guida.js).

/** @typedef {import("../modello/schema").Schema} Schema */
/** @typedef {import("../modello/schema").Max} Max */
/** @typedef {Partial<Pick<Schema, "entita" | "relazioni" | "generalizzazioni">>} Segno */

// A small schema of its own for each sign: { entita, relazioni, generalizzazioni } as in a file.
/**
 * @param {string} id
 * @param {string} nome
 * @param {number} x
 * @param {number} y
 * @param {import("../modello/schema").Attributo[]} [attributi]
 * @param {string[]} [identificatore]
 * @param {string[]} [relazioni]
 * @returns {import("../modello/schema").Entita}
 */
function ent(id, nome, x, y, attributi = [], identificatore = [], relazioni = []) {
    return { id, nome, x, y, attributi, identificatore: { attributi: identificatore, relazioni } };
}
/**
 * @param {string} id
 * @param {string} nome
 * @param {number} [min]
 * @param {Max} [max]
 * @param {string[]} [componenti]
 * @returns {import("../modello/schema").Attributo}
 */
function att(id, nome, min = 1, max = 1, componenti) {
    return { id, nome, min, max, ...(componenti ? { componenti: componenti.map((c, i) => ({ id: id + "c" + i, nome: c })) } : {}) };
}
/**
 * @param {string} id
 * @param {string} nome
 * @param {number} x
 * @param {number} y
 * @param {import("../modello/schema").Partecipazione[]} partecipazioni
 * @param {import("../modello/schema").Attributo[]} [attributi]
 * @returns {import("../modello/schema").Relazione}
 */
function rel(id, nome, x, y, partecipazioni, attributi = []) {
    return { id, nome, x, y, attributi, partecipazioni };
}
/**
 * @param {string} id
 * @param {string} entita
 * @param {number} min
 * @param {Max} max
 * @param {string} [ruolo]
 * @returns {import("../modello/schema").Partecipazione}
 */
function par(id, entita, min, max, ruolo) {
    return { id, entita, min, max, ...(ruolo ? { ruolo } : {}) };
}


/** @type {[Segno, string, string][]} */
export const SEGNI = [
    [{ entita: [ent("e", "Studente", 0, 0)] }, "Entità",
        "Un rettangolo: un insieme di oggetti dello stesso tipo (gli studenti, i corsi…)."],
    [{ relazioni: [rel("r", "Esame", 0, 0, [])] }, "Relazione",
        "Un rombo: un legame fra entità, unito a ciascuna da una linea (una partecipazione)."],
    [{ entita: [ent("e", "Studente", 0, 0), ent("f", "Corso", 330, 0)], relazioni: [rel("r", "Esame", 170, -8, [par("p", "e", 0, "N"), par("q", "f", 1, "N")])] }, "Cardinalità di una partecipazione",
        "(min,max) vicino all'entità: quante volte ciascuna sua istanza partecipa alla relazione. Minima 0: può non partecipare; 1: partecipa sempre. Massima 1: al più una volta; N: quante volte vuole. Qui uno studente sostiene zero o più esami, un corso ne ha almeno uno. Un clic sull'etichetta la cambia."],
    [{ entita: [ent("e", "Studente", 0, 0, [att("a", "Matricola"), att("b", "Nome"), att("c", "Telefono", 0, "N"), att("d", "Secondo nome", 0, 1)], ["a"])] }, "Attributi",
        "Un cerchio vuoto: un attributo, una proprietà dell'entità o della relazione, (1,1) quando non è scritto. (0,1): facoltativo; (0,N) o (1,N): con più valori. Il cerchio pieno: l'identificatore, che distingue ogni istanza dalle altre."],
    [{ entita: [ent("e", "Persona", 0, 0, [att("a", "Nome"), att("b", "Indirizzo", 1, 1, ["Via", "CAP"]), att("c", "Cognome")], ["a", "c"])] }, "Identificatore composto e attributo composto",
        "Più attributi che insieme identificano: la barra che unisce le loro linee, con il punto pieno. I componenti di un attributo composto sono i cerchi legati al suo cerchio."],
    [{ entita: [ent("e", "Esame", 340, 0, [att("a", "Data")], ["a"], ["r"]), ent("f", "Studente", 0, 0)],
        relazioni: [rel("r", "Sostiene", 170, -8, [par("q", "f", 0, "N"), par("p", "e", 1, 1)])] }, "Identificatore esterno",
        "La linea spessa con il punto pieno: l'entità è identificata anche dall'entità dall'altra parte della relazione (qui un esame dalla sua data e dallo studente)."],
    [{ entita: [ent("e", "Impiegato", 0, 0)], relazioni: [rel("r", "Dirige", 300, -8, [par("p", "e", 0, 1, "capo"), par("q", "e", 0, "N", "sottoposto")])] }, "Relazione ricorsiva e ruoli",
        "Una relazione fra un'entità e se stessa: due linee, ciascuna con il suo ruolo in corsivo."],
    [{ entita: [ent("e", "Persona", 110, 0), ent("f", "Studente", 0, 140), ent("g", "Docente", 220, 140)],
        generalizzazioni: [{ id: "x", padre: "e", figli: ["f", "g"], totale: true, esclusiva: true, strategia: "padre" }] }, "Generalizzazione",
        "La freccia va dai figli al padre: ogni figlio è un caso particolare del padre e ne eredita gli attributi. (t,e): totale ed esclusiva, ogni istanza del padre è in esattamente un figlio; (p,s): parziale e sovrapposta, in nessuno, in uno o in più figli."],
];

/** @type {[string, string][]} */
export const GESTI = [
    ["Doppio clic sulla tela", "Nuova entità in quel punto"],
    ["Doppio clic su un elemento", "Rinomina"],
    ["Trascina un elemento", "Spostalo (con Alt fuori dalla griglia)"],
    ["Trascina sulla tela vuota", "Scegli ciò che il riquadro tocca"],
    ["Maiusc o Ctrl + clic", "Aggiungi o togli dalla scelta"],
    ["Trascina dalla maniglia", "Collega due elementi (fra due entità nasce una relazione)"],
    ["Clic su una cardinalità", "Scegline un'altra"],
    ["Rotellina, Maiusc + rotellina", "Scorri la vista"],
    ["Ctrl + rotellina", "Ingrandisci o riduci"],
    ["Tasto centrale, o Spazio + trascina", "Sposta la vista"],
];


// How "Traduci" reads the choices that the schema leaves to the designer: [title, text].
/** @type {[string, string][]} */
export const TRADUZIONE = [
    ["Tipi portabili", "Nel campo «Tipo SQL»: testo(n), caratteri(n), testo lungo, intero, decimale(p,s), data, ora, data e ora, booleano. " +
        "Traduci li scrive nel modo di ogni dialetto (data e ora: TIMESTAMP in PostgreSQL, DATETIME2 in SQL Server). Un tipo scritto a mano resta com'è: Verifica dice chi non lo accetta."],
    ["Relazioni uno a uno", "Il riferimento va nella tabella dell'entità che partecipa con (1,1), come nel libro; «Nelle tabelle» lo sposta dall'altra parte, in una tabella propria " +
        "o, se entrambe partecipano con (1,1), fa delle due entità una tabella sola."],
    ["Identificatori alternativi", "Nel pannello dell'entità, per nome: virgole fra gli attributi, punto e virgola fra gli identificatori (es. «CF; Nome, Cognome»). " +
        "Traduci ne fa vincoli UNIQUE; «Rendi primario» ne fa la chiave."],
    ["Ciò che le tabelle non impongono", "Le regole che l'SQL non può esprimere sono elencate nel pannello di Traduci e in fondo all'SQL: le deve far rispettare l'applicazione."],
];

// What each command with keys does: [the command's name (interfaccia/comandi.js), its words]; a
// command without words here is not in the guide's keys.
/** @type {[string, string][]} */
export const AIUTI = [
    ["nuovo", "Nuovo schema"],
    ["apri", "Apri un file .er"],
    ["salvaCome", "Salva con nome"],
    ["salva", "Salva"],
    ["stampa", "Stampa lo schema"],
    ["adatta", "Tutto lo schema nella finestra"],
    ["guida", "Questa guida"],
    ["ripeti", "Ripeti"],
    ["annulla", "Annulla l'ultima modifica"],
    ["selezionaTutto", "Scegli tutto"],
    ["copia", "Copia gli elementi scelti"],
    ["taglia", "Taglia gli elementi scelti"],
    ["incolla", "Incolla"],
    ["elimina", "Elimina gli elementi scelti"],
    ["lascia", "Interrompi il gesto e non scegliere niente"],
    ["rinomina", "Rinomina l'elemento scelto"],
    ["sposta", "Sposta gli elementi scelti (con Maiusc di un punto)"],
    ["scorri", "Scegli l'elemento seguente (con Maiusc il precedente)"],
    ["nuovaEntita", "Nuova entità"],
    ["nuovaRelazione", "Nuova relazione (fra le entità scelte, se ce ne sono)"],
    ["nuovoAttributo", "Nuovo attributo dell'elemento scelto"],
    ["collega", "Collega l'entità e la relazione scelte"],
    ["nuovaGeneralizzazione", "Generalizzazione: scegli prima il padre, poi i figli"],
    ["cardinalita", "Cardinalità della partecipazione scelta"],
    ["panConSpazio", "Tenuto premuto: il tasto sinistro sposta la vista"],
];
