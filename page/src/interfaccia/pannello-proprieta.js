// The properties panel: the fields of the chosen element (built in proprieta.js); each change
// of a field is one step of the document.
import * as documento from "../modello/documento.js";
import * as scelta from "./scelta.js";
import { nodiProprieta, applicaCampo } from "./proprieta.js";
import { pannelloComponente } from "./pannello-componente.js";
import { barra } from "./avvisi.js";
import { nuovoAttributo, elimina } from "./modifica.js";

const pannello = document.getElementById("proprieta");

export function aggiornaPannello() {
    const uno = scelta.soloScelto();
    if (uno && uno.tipo === "componente") {
        const attributo = documento.trova(uno.di.id);
        pannello.replaceChildren(pannelloComponente(uno, attributo && attributo.di));
        return;
    }
    const s = documento.schemaAttuale();
    pannello.replaceChildren(nodiProprieta(s, { get: (id) => documento.trova(id) || undefined }, new Set(scelta.scelte())));
}

pannello.addEventListener("change", (e) => {
    const t = e.target;
    if (!t.dataset.campo) return;
    let errore = null;
    documento.cambia((schema, indice) => { errore = applicaCampo(schema, indice, t.dataset.id, t.dataset.campo, t.type === "checkbox" ? t.checked : t.value); });
    if (errore) {
        barra(errore);
        const stesso = pannello.querySelector(`[data-id="${CSS.escape(t.dataset.id)}"][data-campo="${CSS.escape(t.dataset.campo)}"]`);
        if (stesso) stesso.focus();
    }
});

pannello.addEventListener("click", (e) => {
    const b = e.target.closest("button[data-comando]");
    if (!b) return;
    const { comando, id } = b.dataset;
    if (comando === "card") {
        documento.cambia((s, i) => {
            const p = i.get(id).obj;
            p.min = Number(b.dataset.min);
            p.max = b.dataset.max === "N" ? "N" : Number(b.dataset.max);
        });
    } else if (comando === "attributo") {
        nuovoAttributo(id);
    } else if (comando === "elimina") {
        elimina(id);
    } else if (comando === "scegli") {
        // The panel now shows the element chosen: the keyboard goes on from its first field.
        scelta.scegli([id]);
        const primo = pannello.querySelector("button, input, select");
        if (primo) primo.focus();
        return;
    }
    const stesso = comando === "card" ? `[data-min="${CSS.escape(b.dataset.min)}"][data-max="${CSS.escape(b.dataset.max)}"]` : "";
    const dopoFocus = pannello.querySelector(`[data-comando="${CSS.escape(comando)}"][data-id="${CSS.escape(id)}"]${stesso}`);
    if (dopoFocus) dopoFocus.focus();
});
