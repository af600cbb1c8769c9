// Notices and questions: the notice bar under the toolbar, the status bar, and the modal
// questions (yes/no, or a line of text).

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaAvvisi(ed) {
    const { $ } = ed.pagina;

    // A notice; an empty text hides it. Each action is [label, function], a button in the notice.
    /**
     * @param {string} testo
     * @param {string} [tipo]
     * @param {[string, () => void][]} [azioni]
     */
    function avviso(testo, tipo = "errore", azioni = []) {
        const a = $("avviso");
        $("avviso-testo").textContent = testo || "";
        const box = $("avviso-azioni");
        box.textContent = "";
        for (const [etichetta, fn] of azioni) {
            const b = document.createElement("button");
            b.type = "button";
            b.textContent = etichetta;
            b.addEventListener("click", () => { avviso(""); fn(); });
            box.appendChild(b);
        }
        a.className = "avviso" + (testo ? " visibile " + tipo : "");
    }
    $("avviso-chiudi").addEventListener("click", () => avviso(""));

    // The status bar: a live region, so what it says is read aloud too.
    /** @param {string} testo */
    function barra(testo) {
        $("stato-barra").textContent = testo;
    }
    function testoBarra() {
        return $("stato-barra").textContent;
    }

    // True while a question is open: the keyboard's shortcuts stay quiet meanwhile.
    function domandaAperta() {
        return !$("domanda").hidden;
    }

    // A yes/no question; resolves to true for yes. Escape is a no.
    /**
     * @param {string} testo
     * @param {string} si
     * @returns {Promise<boolean>}
     */
    function domanda(testo, si) {
        return new Promise((fine) => {
            const velo = $("domanda");
            $("domanda-testo").textContent = testo;
            $("domanda-si").textContent = si;
            const prima = /** @type {HTMLElement | null} */ (document.activeElement);
            velo.hidden = false;
            $("domanda-si").focus();
            /** @param {boolean} v */
            const chiudi = (v) => {
                velo.hidden = true;
                velo.removeEventListener("keydown", tasto);
                $("domanda-si").onclick = $("domanda-no").onclick = null;
                if (prima && prima.focus) prima.focus();
                fine(v);
            };
            /** @param {KeyboardEvent} e */
            const tasto = (e) => { if (e.key === "Escape") { e.stopPropagation(); chiudi(false); } };
            velo.addEventListener("keydown", tasto);
            $("domanda-si").onclick = () => chiudi(true);
            $("domanda-no").onclick = () => chiudi(false);
        });
    }

    // A question with a line of text, already filled with valore; calls fatto(text) on Enter or
    // the yes button, fatto(null) on Escape or Annulla.
    /**
     * @param {string} testo
     * @param {string} etichetta
     * @param {string} valore
     * @param {string} si
     * @param {(testo: string | null) => void} fatto
     */
    function chiediTesto(testo, etichetta, valore, si, fatto) {
        const campo = document.createElement("input");
        const velo = $("domanda");
        $("domanda-testo").textContent = testo;
        campo.type = "text";
        campo.value = valore;
        campo.setAttribute("aria-label", etichetta);
        $("domanda-testo").appendChild(campo);
        $("domanda-si").textContent = si;
        const prima = /** @type {HTMLElement | null} */ (document.activeElement);
        velo.hidden = false;
        campo.focus();
        campo.select();
        // Closed, the keyboard goes back where it was (fatto may send it elsewhere).
        /** @param {boolean} ok */
        const chiudi = (ok) => {
            velo.hidden = true;
            $("domanda-si").onclick = $("domanda-no").onclick = campo.onkeydown = velo.onkeydown = null;
            if (prima && prima.focus) prima.focus();
            fatto(ok ? campo.value : null);
        };
        campo.onkeydown = (e) => { if (e.key === "Enter") chiudi(true); else if (e.key === "Escape") chiudi(false); e.stopPropagation(); };
        velo.onkeydown = (e) => { if (e.key === "Escape") { e.stopPropagation(); chiudi(false); } };
        $("domanda-si").onclick = () => chiudi(true);
        $("domanda-no").onclick = () => chiudi(false);
    }

    // The dialogs are modal: Tab and Shift+Tab go round within the one open, and Escape closes
    // the list of work to recover as its Chiudi does.
    ed.pagina.ascoltaQui("keydown", (e) => {
        const velo = [$("domanda"), $("recuperi")].find((v) => !v.hidden);
        if (!velo) return;
        if (e.key === "Escape" && velo.id === "recuperi") {
            e.preventDefault();
            e.stopPropagation();
            $("recuperi-chiudi").click();
            return;
        }
        if (e.key !== "Tab") return;
        const voci = /** @type {HTMLElement[]} */ ([...velo.querySelectorAll("button, input, select, [href], [tabindex]")]).filter((x) => x.offsetParent && !(/** @type {HTMLButtonElement} */ (x).disabled));
        const i = voci.indexOf(/** @type {HTMLElement} */ (document.activeElement)), n = voci.length;
        if (!n) return;
        e.preventDefault();
        voci[e.shiftKey ? (i <= 0 ? n - 1 : i - 1) : (i + 1) % n].focus();
    }, true);

    return { avviso, barra, testoBarra, domandaAperta, domanda, chiediTesto };
}
