// The properties panel: the fields of the chosen element (built in proprieta.js, whose code runs
// with the panels' the first time one element is chosen); each change of a field is one step of
// the document.
import { el } from "../comune/dom.js";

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

    // The keyboard stays on the same control of the panel made anew, or, where it is gone (the
    // element deleted, the choice let go), goes to the canvas: never to the page's body.
    function aggiornaPannello() {
        const a = /** @type {HTMLElement | null} */ (document.activeElement);
        const qui = a && pannello.contains(a) ? chiave(a) : null;
        riempiPannello();
        if (qui !== null && !pannello.contains(document.activeElement)) torna(qui);
    }
    // A control of the panel, as a selector that finds the same one in the panel made anew.
    /** @param {Element | undefined} a */
    const chiave = (a) => (a instanceof HTMLElement ? ["id", "campo", "comando", "min", "max"].map((k) => a.dataset[k] === undefined ? "" : `[data-${k}="${CSS.escape(a.dataset[k] || "")}"]`).join("") : "");
    /** @param {string} qui */
    const torna = (qui) => (/** @type {HTMLElement | null} */ (qui && pannello.querySelector(qui)) || ed.pagina.$("tela")).focus();
    function riempiPannello() {
        const n = scelte().length, campi = ed.pannelli.campiProprieta();
        if (n !== 1) {
            pannello.replaceChildren(n ? el("p", {}, n + " elementi scelti.") : el("p", { class: "tenue" }, "Nessun elemento scelto."));
            return;
        }
        if (!campi) {
            // Once the code is there, the panel shows what is chosen then.
            pannello.setAttribute("aria-busy", "true");
            ed.pannelli.carica().then(aggiornaPannello, () => {
                pannello.replaceChildren(el("p", { class: "errore" }, "Le proprietà non si possono mostrare: il codice del pannello non si è potuto leggere in questo browser. Riprova scegliendo di nuovo l'elemento."));
            }).finally(() => pannello.removeAttribute("aria-busy"));
            return;
        }
        const uno = soloScelto();
        pannello.replaceChildren(uno && uno.specie === "componente" ? campi.pannelloComponente(uno, trova(uno.di.id)?.di)
            : campi.nodiProprieta(schemaAttuale(), { get: (/** @type {string} */ id) => trova(id) || undefined }, new Set(scelte())));
    }
    /** @type {import("./proprieta.js").applicaCampo} */
    const applicaCampo = (...a) => /** @type {import("./pannelli.js").Proprieta} */ (ed.pannelli.campiProprieta()).applicaCampo(...a);

    pannello.addEventListener("change", (e) => {
        const t = /** @type {HTMLInputElement} */ (e.target);
        const campo = t.dataset.campo, id = /** @type {string} */ (t.dataset.id);
        if (!campo) return;
        // A change with the field still focused (Enter, a select's arrows, a checkbox's space), not
        // one made as the focus left it.
        const restava = t.ownerDocument.activeElement === t;
        // Left with Tab, the field's change makes the panel anew under the keyboard's way: it goes
        // on to the control after the field, in the new panel.
        if (!restava) {
            const tutti = [...pannello.querySelectorAll("button, input, select")];
            const dopo = chiave(tutti[tutti.indexOf(t) + 1]);
            setTimeout(() => { if (document.activeElement === document.body) torna(dopo); });
        }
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
        // The panel made anew keeps the keyboard on the same button (aggiornaPannello); after a swap
        // of identifiers it goes to the field that lists the alternative ones as they are now.
        if (comando === "primario") /** @type {HTMLElement | null} */ (pannello.querySelector(`[data-campo="alternativi"][data-id="${CSS.escape(id)}"]`))?.focus();
    });

    // The panel folds away to a strip, and its width follows the divider beside it (dragged, or
    // the arrows with it focused); both are remembered for the next time.
    const divisore = ed.pagina.$("divisore"), piega = ed.pagina.$("pannello-piega"), lato = ed.pagina.$("pannello"), tela = ed.pagina.$("tela");
    const CHIAVE = "schemora.pannello";
    let larghezza = 290, piegato = false;
    try {
        ({ larghezza = 290, piegato = false } = JSON.parse(localStorage.getItem(CHIAVE) || "{}"));
    } catch { /* none remembered */ }
    // ricorda: false while dragged, null at the start (the view is not yet fitted).
    /**
     * @param {number} w
     * @param {boolean | null} [ricorda]
     */
    function mettiLarghezza(w, ricorda = true) {
        const prima = ricorda === null ? 0 : tela.getBoundingClientRect().width;
        larghezza = Math.round(Math.min(640, Math.max(200, Number(w) || 290)));
        lato.style.width = piegato ? "" : larghezza + "px";
        lato.classList.toggle("piegato", piegato);
        divisore.hidden = piegato;
        divisore.setAttribute("aria-valuenow", String(larghezza));
        piega.setAttribute("aria-expanded", String(!piegato));
        piega.setAttribute("aria-label", piegato ? "Mostra il pannello delle proprietà" : "Nascondi il pannello delle proprietà");
        piega.textContent = piegato ? "«" : "»";
        // What was in the middle of the canvas stays there.
        const { tx, ty } = ed.vista.trasformazione();
        if (ricorda !== null) ed.vista.trasla(tx + (tela.getBoundingClientRect().width - prima) / 2, ty);
        if (ricorda) try { localStorage.setItem(CHIAVE, JSON.stringify({ larghezza, piegato })); } catch { /* kept for this page only */ }
    }
    mettiLarghezza(larghezza, null);
    piega.addEventListener("click", () => {
        piegato = !piegato;
        mettiLarghezza(larghezza);
    });
    divisore.addEventListener("keydown", (e) => {
        const passo = { ArrowLeft: 16, ArrowRight: -16, Home: -1000, End: 1000 }[e.key];
        if (!passo) return;
        e.preventDefault();
        e.stopPropagation();
        mettiLarghezza(larghezza + passo);
    });
    divisore.addEventListener("pointerdown", (e) => {
        const x0 = e.clientX, w0 = larghezza;
        divisore.setPointerCapture(e.pointerId);
        /** @param {PointerEvent} m */
        const muovi = (m) => mettiLarghezza(w0 + x0 - m.clientX, false);
        divisore.addEventListener("pointermove", muovi);
        divisore.addEventListener("pointerup", () => {
            divisore.removeEventListener("pointermove", muovi);
            mettiLarghezza(larghezza);
        }, { once: true });
    });

    return { aggiornaPannello };
}
