// The side panel of results that Verifica and Traduci share. The one open follows the schema:
// its owner gives a function that fills it again.
import { el } from "../comune/dom.js";

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaRisultati(ed) {
    const { $ } = ed.pagina;

    /** @type {(() => void) | null} */
    let aggiorna = null;
    // A result on its way (inArrivo): { timer }, or null.
    /** @type {{ timer: ReturnType<typeof setTimeout> } | null} */
    let attesa = null;

    // Past this wait for a result the panel shows what is being done; a quicker answer replaces what
    // was there with no flash of the progress in between.
    const MOSTRA_ATTESA_MS = 150;

    /**
     * @param {string} titolo
     * @param {Node} contenuto
     */
    function riempi(titolo, contenuto) {
        $("risultati-titolo").textContent = titolo;
        $("risultati-corpo").replaceChildren(contenuto);
        $("risultati").hidden = false;
    }

    function lasciaAttesa() {
        if (!attesa) return;
        clearTimeout(attesa.timer);
        attesa = null;
        $("risultati-corpo").removeAttribute("aria-busy");
    }

    // contenuto: the panel's nodes, built from values.
    /**
     * @param {string} titolo
     * @param {Node} contenuto
     * @param {(() => void) | null} rifai
     */
    function mostraRisultati(titolo, contenuto, rifai) {
        lasciaAttesa();
        aggiorna = rifai;
        riempi(titolo, contenuto);
    }

    // A result that comes later (from the worker): the panel is its owner from now on, so that a
    // change to the schema asks again (rifai) even before anything is shown, and the panel is busy
    // (aria-busy) until the result is in. Gives avanzamento(text), what is being done, shown under
    // the title inCorso once the wait is long, and mostra(titolo, crea), which shows the result that
    // crea() builds and says true, unless the panel was closed or given to something else meanwhile.
    /**
     * @param {string} inCorso
     * @param {(() => void) | null} rifai
     */
    function inArrivo(inCorso, rifai) {
        lasciaAttesa();
        aggiorna = rifai;
        let fatto = "Avvio…";
        /** @type {HTMLElement | null} */
        let testo = null;
        const mia = {
            timer: setTimeout(() => {
                testo = el("span", {}, fatto);
                riempi(inCorso, el("p", { class: "avanzamento", role: "status" }, el("progress", { "aria-label": inCorso }), " ", testo, " ",
                    el("button", { type: "button", "data-interrompi": "" }, "Interrompi")));
            }, MOSTRA_ATTESA_MS),
        };
        attesa = mia;
        $("risultati-corpo").setAttribute("aria-busy", "true");
        return {
            // Whether the panel still waits for this result (not closed, nor given to another).
            ancora: () => attesa === mia,
            /** @param {string} t */
            avanzamento(t) {
                fatto = t;
                if (testo) testo.textContent = t;
            },
            /**
             * @param {string} titolo
             * @param {() => Node} crea
             */
            mostra(titolo, crea) {
                if (attesa !== mia) return false;
                mostraRisultati(titolo, crea(), rifai);
                return true;
            },
        };
    }

    function chiudiRisultati() {
        lasciaAttesa();
        $("risultati").hidden = true;
    }

    // After a change: the open panel, or the one waiting for its result, shows the schema as it is now.
    function aggiornaRisultati() {
        if ((!$("risultati").hidden || attesa) && aggiorna) aggiorna();
    }

    // Closed by its button or by Escape within it, the keyboard goes back to the canvas.
    const chiudiQui = () => {
        chiudiRisultati();
        $("tela").focus();
    };
    $("risultati-chiudi").addEventListener("click", chiudiQui);
    $("risultati").addEventListener("keydown", (e) => {
        if (e.key !== "Escape" || e.defaultPrevented) return;
        e.preventDefault();
        e.stopPropagation();
        chiudiQui();
    });
    $("risultati-corpo").addEventListener("click", (e) => {
        if (/** @type {Element} */ (e.target).closest("[data-interrompi]")) ed.fuori.interrompi();
    });

    return { mostraRisultati, inArrivo, chiudiRisultati, aggiornaRisultati };
}
