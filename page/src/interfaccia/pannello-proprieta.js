// The properties panel: the fields of the chosen element (built in proprieta.js); each change
// of a field is one step of the document.
import { nodiProprieta, applicaCampo } from "./proprieta.js";
import { pannelloComponente } from "./pannello-componente.js";

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaPannelloProprieta(ed) {
    const { cambia, schemaAttuale, trova } = ed.documento;
    const scelta = ed.scelta;
    const { scelte, soloScelto } = ed.scelta;
    const { barra, testoBarra } = ed.avvisi;
    // The last refusal said in the status bar: a value then taken clears it, so that it no longer
    // tells of a fault that is gone.
    let rifiuto = "";
    const { aggiungiAttributo, eliminaElemento } = ed.modifica;
    const pannello = ed.pagina.$("proprieta");

    function aggiornaPannello() {
        const uno = soloScelto();
        if (uno && uno.specie === "componente") {
            const attributo = trova(uno.di.id);
            pannello.replaceChildren(pannelloComponente(uno, attributo && attributo.di));
            return;
        }
        const s = schemaAttuale();
        pannello.replaceChildren(nodiProprieta(s, { get: (/** @type {string} */ id) => trova(id) || undefined }, new Set(scelte())));
    }

    pannello.addEventListener("change", (e) => {
        const t = /** @type {HTMLInputElement} */ (e.target);
        const campo = t.dataset.campo, id = /** @type {string} */ (t.dataset.id);
        if (!campo) return;
        // A change with the field still focused (Enter, a select's arrows, a checkbox's space), not
        // one made as the focus left it.
        const restava = t.ownerDocument.activeElement === t;
        /** @type {string | null | undefined} */
        let errore = null;
        cambia("proprietà", (schema, indice) => { errore = applicaCampo(schema, indice, id, campo, t.type === "checkbox" ? t.checked : t.value); });
        if (errore) barra((rifiuto = errore));
        else if (rifiuto && testoBarra() === rifiuto) barra((rifiuto = ""));
        // The panel was made anew: the keyboard stays on the field (on a refused value, always,
        // with the text as the user wrote it, to mend).
        if (!restava && !errore) return;
        const stesso = /** @type {HTMLInputElement | null} */ (pannello.querySelector(`[data-id="${CSS.escape(id)}"][data-campo="${CSS.escape(campo)}"]`));
        if (stesso && errore && stesso.type === "text") {
            stesso.value = t.value;
            stesso.setAttribute("aria-invalid", "true");
        }
        if (stesso && t.ownerDocument.activeElement !== stesso) stesso.focus();
    });

    pannello.addEventListener("click", (e) => {
        const b = /** @type {HTMLElement | null} */ (/** @type {Element} */ (e.target).closest("button[data-comando]"));
        if (!b) return;
        const comando = /** @type {string} */ (b.dataset.comando), id = /** @type {string} */ (b.dataset.id);
        if (comando === "card") {
            cambia("cardinalità", (s, i) => {
                const p = /** @type {import("../modello/schema").Partecipazione} */ (/** @type {import("../modello/schema").ElementoVivo} */ (i.get(id)).obj);
                p.min = Number(b.dataset.min);
                p.max = b.dataset.max === "N" ? "N" : Number(b.dataset.max);
            });
        } else if (comando === "primario") {
            cambia("proprietà", (s, i) => { applicaCampo(s, i, id, "primario", b.dataset.indice); });
        } else if (comando === "attributo") {
            aggiungiAttributo(id);
        } else if (comando === "elimina") {
            eliminaElemento(id);
        } else if (comando === "scegli") {
            // The panel now shows the element chosen: the keyboard goes on from its first field.
            scelta.scegli([id]);
            const primo = /** @type {HTMLElement | null} */ (pannello.querySelector("button, input, select"));
            if (primo) primo.focus();
            return;
        }
        const stesso = comando === "card" ? `[data-min="${CSS.escape(String(b.dataset.min))}"][data-max="${CSS.escape(String(b.dataset.max))}"]` : "";
        // After a swap of identifiers, the field that lists the alternative ones as they are now.
        const dopoFocus = /** @type {HTMLElement | null} */ (pannello.querySelector(comando === "primario" ? `[data-campo="alternativi"][data-id="${CSS.escape(id)}"]`
            : `[data-comando="${CSS.escape(comando)}"][data-id="${CSS.escape(id)}"]${stesso}`));
        if (dopoFocus) dopoFocus.focus();
    });

    return { aggiornaPannello };
}
