// Renaming in place: a text field over the element, confirmed with Enter or by leaving it,
// dropped with Escape.

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaRinomina(ed) {
    const { ascolta, cambia, trova } = ed.documento;
    const { annunciaScelta } = ed.scelta;
    const { $ } = ed.pagina;
    const tela = $("tela");
    const campo = /** @type {HTMLInputElement} */ ($("rinomina"));

    // What Enter on the name goes on to (the next attribute, a new relationship's cardinalities).
    /** @type {(() => void) | null} */
    let poi = null;

    // The field over the element id, or just below it (sotto: for an attribute not made yet, below
    // its owner, which stays free to be pointed at).
    /**
     * @param {string} id
     * @param {string} valore
     * @param {string} etichetta
     */
    function apri(id, valore, etichetta, sotto = false) {
        const g = tela.querySelector(`[data-id="${CSS.escape(id)}"]`);
        const nodo = (sotto && g && g.querySelector(":scope > :is(rect, path)")) || g;
        const rc = $("tela-contenitore").getBoundingClientRect();
        const r = nodo ? nodo.getBoundingClientRect() : { left: rc.left + 20, top: rc.top + 20, width: 140, height: 30, bottom: rc.top + 50 };
        campo.hidden = false;
        campo.style.left = Math.max(0, r.left - rc.left + r.width / 2 - 80) + "px";
        campo.style.top = Math.max(0, sotto ? r.bottom - rc.top + 6 : r.top - rc.top + r.height / 2 - 15) + "px";
        campo.value = valore;
        campo.setAttribute("aria-label", etichetta);
        campo.focus();
        campo.select();
    }

    // With appenaCreato the new name joins the step that created the element; then, after Enter, dopo.
    /**
     * @param {string} id
     * @param {(() => void) | null} [dopo]
     */
    function rinomina(id, appenaCreato = false, dopo = null) {
        const info = trova(id);
        if (!info || !("nome" in info.obj)) return;
        apri(id, info.obj.nome, "Nuovo nome");
        // What was just made is said as such, not only as the element chosen.
        if (appenaCreato) ed.avvisi.barra((({ entita: "Nuova entità", relazione: "Nuova relazione", attributo: "Nuovo attributo" })[/** @type {string} */ (info.specie)] || "Nuovo elemento") + ": scrivi il nome e premi Invio; con Esc resta «" + info.obj.nome + "».");
        campo.dataset.id = id;
        campo.dataset.di = "";
        campo.dataset.unisci = appenaCreato ? "1" : "";
        poi = dopo;
    }

    // The name of one more attribute of the element di, which Enter makes; then the next one's.
    // Enter on nothing, or Escape, ends them.
    /** @param {string} di */
    function prossimoAttributo(di) {
        const info = trova(di);
        if (!info || !("nome" in info.obj)) return;
        apri(di, "", "Nome del prossimo attributo di «" + info.obj.nome + "»: Invio lo aggiunge, Esc finisce", true);
        campo.dataset.id = "";
        campo.dataset.di = di;
        poi = () => prossimoAttributo(di);
    }

    function inCorso() {
        return !campo.hidden;
    }

    // invio: confirmed by Enter, which goes on to what follows (poi); leaving the field does not.
    /** @param {boolean} conferma */
    function chiudiRinomina(conferma, invio = false) {
        if (campo.hidden) return;
        const { id, di } = /** @type {{ id: string, di: string }} */ (campo.dataset);
        const dopo = poi;
        poi = null;
        campo.hidden = true;
        const nome = campo.value.trim();
        if (di) {
            if (conferma && nome) ed.modifica.aggiungiAttributo(di, nome);
            else invio = false;
        } else if (conferma && nome) {
            const info = trova(id);
            if (info && "nome" in info.obj && info.obj.nome !== nome) {
                cambia("nome", (s, i) => { /** @type {{ nome: string }} */ (/** @type {import("../modello/schema").ElementoVivo} */ (i.get(id)).obj).nome = nome; }, campo.dataset.unisci === "1");
                annunciaScelta();
            }
        }
        tela.focus();
        if (invio && conferma && dopo) dopo();
    }

    campo.addEventListener("keydown", (e) => {
        if (e.key === "Enter") { e.preventDefault(); chiudiRinomina(true, true); }
        else if (e.key === "Escape") { e.preventDefault(); e.stopPropagation(); chiudiRinomina(false); }
        e.stopPropagation();
    });
    campo.addEventListener("blur", () => chiudiRinomina(true));
    // A name being typed for an element of the document that another has replaced goes nowhere.
    ascolta((tipo) => {
        if (tipo === "nuovo" && !campo.hidden) chiudiRinomina(false);
    });

    return { rinomina, prossimoAttributo, inCorso, chiudiRinomina };
}
