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

    // With appenaCreato the new name joins the step that created the element.
    /** @param {string} id */
    function rinomina(id, appenaCreato = false) {
        const info = trova(id);
        if (!info || !("nome" in info.obj)) return;
        const nodo = tela.querySelector(`[data-id="${CSS.escape(id)}"]`);
        const rc = $("tela-contenitore").getBoundingClientRect();
        const r = nodo ? nodo.getBoundingClientRect() : { left: rc.left + 20, top: rc.top + 20, width: 140, height: 30 };
        campo.hidden = false;
        campo.style.left = Math.max(0, r.left - rc.left + r.width / 2 - 80) + "px";
        campo.style.top = Math.max(0, r.top - rc.top + r.height / 2 - 15) + "px";
        campo.value = info.obj.nome;
        campo.dataset.id = id;
        campo.dataset.unisci = appenaCreato ? "1" : "";
        campo.focus();
        campo.select();
    }

    function inCorso() {
        return !campo.hidden;
    }

    /** @param {boolean} conferma */
    function chiudiRinomina(conferma) {
        if (campo.hidden) return;
        const id = /** @type {string} */ (campo.dataset.id);
        campo.hidden = true;
        const nome = campo.value.trim();
        if (conferma && nome) {
            const info = trova(id);
            if (info && "nome" in info.obj && info.obj.nome !== nome) {
                cambia("nome", (s, i) => { /** @type {{ nome: string }} */ (/** @type {import("../modello/schema").ElementoVivo} */ (i.get(id)).obj).nome = nome; }, campo.dataset.unisci === "1");
                annunciaScelta();
            }
        }
        tela.focus();
    }

    campo.addEventListener("keydown", (e) => {
        if (e.key === "Enter") { e.preventDefault(); chiudiRinomina(true); }
        else if (e.key === "Escape") { e.preventDefault(); e.stopPropagation(); chiudiRinomina(false); }
        e.stopPropagation();
    });
    campo.addEventListener("blur", () => chiudiRinomina(true));
    // A name being typed for an element of the document that another has replaced goes nowhere.
    ascolta((tipo) => {
        if (tipo === "nuovo" && !campo.hidden) chiudiRinomina(false);
    });

    return { rinomina, inCorso, chiudiRinomina };
}
