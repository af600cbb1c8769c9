// The guide, in the side panel: the notation's legend, each sign drawn by the same code as the
// canvas, then the mouse's gestures and the keys (given by the command table). It is part of
// the page: nothing is fetched.
import { disegnaNodo, disegnaPartecipazioni, disegnaGeneralizzazione, limiti, pianoDi } from "../disegno/disegno.js";
import { el, h } from "../comune/dom.js";

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaGuida(ed) {
    const { mostraRisultati } = ed.risultati;
    const nessuno = { has: () => false };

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

    /**
     * @param {Segno} schema
     * @param {string} etichetta
     */
    function disegno(schema, etichetta) {
        // The drawing reads only the lists.
        const s = /** @type {Schema} */ ({ entita: [], relazioni: [], generalizzazioni: [], ...schema });
        const ids = new Set(s.entita.flatMap((e) => e.identificatore.attributi));
        const perId = new Map(s.entita.map((e) => [e.id, e]));
        const piano = pianoDi(s);
        let corpo = "";
        for (const g of s.generalizzazioni) corpo += disegnaGeneralizzazione(g, perId, nessuno, piano);
        for (const r of s.relazioni) corpo += disegnaPartecipazioni(r, perId, nessuno, 2, piano);
        for (const x of [...s.entita, ...s.relazioni]) corpo += disegnaNodo(x, ids, nessuno, 2, piano);
        // The bounds' outer margin, made narrower: the sign sits in a frame of its own.
        const l = limiti(s, piano);
        const b = { x: l.x + 12, y: l.y + 14, w: l.w - 24, h: l.h - 28 };
        return h`<svg class="diagramma legenda" role="img" aria-label="${etichetta}" xmlns="http://www.w3.org/2000/svg" ` +
            h`viewBox="${b.x} ${b.y} ${b.w} ${b.h}" width="${Math.ceil(b.w)}" height="${Math.ceil(b.h)}">` + corpo + "</svg>";
    }

    /** @type {[Segno, string, string][]} */
    const SEGNI = [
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
    const GESTI = [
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

    /**
     * @param {[import("../comune/dom.js").Figlio, string][]} righe
     * @param {string} prima
     */
    function tabella(righe, prima) {
        return el("table", { class: "tasti" },
            el("thead", {}, el("tr", {}, el("th", { scope: "col" }, prima), el("th", { scope: "col" }, "Azione"))),
            el("tbody", {}, righe.map(([k, v]) => el("tr", {}, el("td", {}, k), el("td", {}, v)))));
    }

    // A sign's picture: the drawing code's markup (every value in it escaped), read as SVG.
    /**
     * @param {Segno} schema
     * @param {string} titolo
     */
    function segno(schema, titolo) {
        const d = new DOMParser().parseFromString(disegno(schema, titolo), "image/svg+xml");
        return document.importNode(d.documentElement, true);
    }

    /** @type {HTMLElement[] | null} */
    let legenda = null;

    // Opens the guide; tasti: [[keys, what they do]] from the command table.
    /** @param {[string[], string][]} tasti */
    function mostraGuida(tasti) {
        if (!legenda) {
            legenda = SEGNI.map(([schema, titolo, testo]) =>
                el("figure", { class: "segno" }, segno(schema, titolo), el("figcaption", {}, el("strong", {}, titolo), ". " + testo)));
        }
        /** @param {string[]} ks */
        const tasto = (ks) => ks.flatMap((k, i) => (i ? [" o ", el("kbd", {}, k)] : [el("kbd", {}, k)]));
        mostraRisultati("Guida", el("div", { class: "guida" },
            el("h3", {}, "La notazione"), legenda.map((f) => f.cloneNode(true)),
            el("h3", {}, "Con il mouse"), tabella(GESTI, "Gesto"),
            el("h3", {}, "Tasti"), tabella(tasti.map(([ks, a]) => [tasto(ks), a]), "Tasti")), null);
    }

    return { mostraGuida };
}
