// The selection: the ids of the chosen elements, in the order they were chosen (a
// generalization takes its parent first). Listeners hear of every change of it.

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaScelta(ed) {
    const { esiste, trova } = ed.documento;
    const { barra, testoBarra } = ed.avvisi;
    /** @type {Set<string>} */
    let scelti = new Set();
    /** @type {(() => void)[]} */
    const ascoltatori = [];

    /** @param {() => void} fn */
    function ascolta(fn) {
        ascoltatori.push(fn);
    }

    function scelte() {
        return [...scelti];
    }
    /** @param {string} id */
    function ha(id) {
        return scelti.has(id);
    }
    function quante() {
        return scelti.size;
    }

    // For drawing: a read-only view of the chosen ids.
    function insieme() {
        return { has: (/** @type {string} */ id) => scelti.has(id) };
    }

    // The elements chosen, as the document's index has them.
    function elementiScelti() {
        return /** @type {import("../modello/schema").Elemento[]} */ ([...scelti].map((id) => trova(id)).filter(Boolean));
    }

    // The only chosen element, or null.
    function soloScelto() {
        if (scelti.size !== 1) return null;
        return trova(/** @type {string} */ (scelti.values().next().value));
    }

    // Chooses ids, in place of what was chosen, or in addition to it.
    /** @param {Iterable<string>} ids */
    function scegli(ids, aggiungi = false) {
        if (!aggiungi) scelti.clear();
        for (const id of ids) scelti.add(id);
        for (const fn of ascoltatori) fn();
        annunciaScelta();
    }

    // Adds id to the selection, or takes it out when it was in.
    /** @param {string} id */
    function inverti(id) {
        if (scelti.has(id)) scelti.delete(id); else scelti.add(id);
        scegli([], true);
    }

    // Without telling the listeners: the ids that no longer exist leave (the status bar hears of
    // it), or everything does.
    function pota() {
        const prima = scelti.size;
        for (const id of [...scelti]) if (!esiste(id)) scelti.delete(id);
        if (scelti.size !== prima) annunciaScelta();
    }
    function svuota() {
        const prima = scelti.size;
        scelti.clear();
        if (prima) annunciaScelta();
    }

    /** @type {Record<string, string>} */
    const NOMI_SPECIE = { entita: "entità", relazione: "relazione", attributo: "attributo", componente: "componente",
        partecipazione: "partecipazione", generalizzazione: "generalizzazione" };

    // Said aloud by assistive technology: the status bar is a live region. Once nothing is chosen,
    // a line that named the last choice gives way; any other message stays.
    /** @type {string | null} */
    let annunciato = null;
    function annunciaScelta() {
        const uno = soloScelto();
        let testo = null;
        if (uno) testo = "Scelto: " + NOMI_SPECIE[uno.specie] + ("nome" in uno.obj && uno.obj.nome ? " «" + uno.obj.nome + "»" : "");
        else if (scelti.size) testo = scelti.size + " elementi scelti";
        else if (annunciato !== null && testoBarra() === annunciato) testo = "Nessun elemento scelto";
        if (testo === null) return;
        barra(testo);
        annunciato = testo;
    }

    return { ascolta, scelte, ha, quante, insieme, elementiScelti, soloScelto, scegli, inverti, pota, svuota, annunciaScelta };
}
