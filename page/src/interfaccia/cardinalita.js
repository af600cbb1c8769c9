// The quick pick of a participation's cardinality, opened from its label on the canvas (a
// click, or C with the participation chosen): the usual four values and "Altro…" for any
// other. Each choice is one step of the document.
import { testoCard } from "../modello/modello.js";

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaCardinalita(ed) {
    const { cambia, trova } = ed.documento;
    const { apriMenu, chiudiMenu } = ed.tendine;
    const { avviso, chiediTesto } = ed.avvisi;
    /** @typedef {import("../modello/schema").Max} Max */
    /** @typedef {import("../modello/schema").Letto<Extract<import("../modello/schema").Elemento, { specie: "partecipazione" }>>} InfoPartecipazione */
    /** @type {[number, Max][]} */
    const SOLITE = [[0, 1], [1, 1], [0, "N"], [1, "N"]];
    const tela = ed.pagina.$("tela");

    const menu = document.createElement("div");
    menu.className = "menu";
    menu.id = "menu-cardinalita";
    menu.setAttribute("role", "menu");
    menu.hidden = true;
    ed.pagina.corpo.appendChild(menu);

    // "(2,5)", "2,N", "2 - n" -> [min, max]; or an Italian message saying what is wrong.
    /**
     * @param {unknown} testo
     * @returns {string | [number, Max]}
     */
    function leggiCardinalita(testo) {
        const m = /^\s*\(?\s*(\d+)\s*[,;\-]\s*(\d+|[nN])\s*\)?\s*$/.exec(String(testo));
        if (!m) return "Scrivi la cardinalità come (minima,massima), per esempio (2,5) o (1,N).";
        const min = Number(m[1]);
        /** @type {Max} */
        const max = /n/i.test(m[2]) ? "N" : Number(m[2]);
        if (!Number.isSafeInteger(min) || (max !== "N" && !Number.isSafeInteger(max))) return "La cardinalità è troppo grande.";
        if (max !== "N" && max < 1) return "La cardinalità massima dev'essere almeno 1, oppure N.";
        if (max !== "N" && min > max) return "La cardinalità minima non può superare la massima.";
        return [min, max];
    }

    /**
     * @param {string} id
     * @param {number} min
     * @param {Max} max
     */
    function imposta(id, min, max) {
        cambia("cardinalità", (s, i) => {
            const v = i.get(id);
            const p = v && /** @type {import("../modello/schema").Partecipazione} */ (v.obj);
            if (!p) return;
            p.min = min;
            p.max = max;
        });
    }

    /** @param {InfoPartecipazione} info */
    function nomi(info) {
        const e = trova(info.obj.entita);
        return "«" + (e && "nome" in e.obj ? e.obj.nome : "?") + "» in «" + info.di.nome + "»";
    }

    /**
     * @param {string} id
     * @param {InfoPartecipazione} info
     */
    function altro(id, info) {
        chiudiMenu(false);
        chiediTesto("Cardinalità di " + nomi(info) + ": minima e massima, per esempio (2,5) o (1,N).", "Cardinalità",
            testoCard(info.obj), "Applica", (testo) => {
                tela.focus({ preventScroll: true });
                if (testo === null) return;
                const v = leggiCardinalita(testo);
                if (typeof v === "string") {
                    avviso(v + " La cardinalità non è cambiata.");
                    return;
                }
                avviso("");
                imposta(id, v[0], v[1]);
            });
    }

    // Opens the pick for the participation id, beside its label (or in the middle of the canvas
    // when the label is not drawn, as when zoomed far out). poi: what follows a value chosen.
    /**
     * @param {string} id
     * @param {(() => void) | null} [poi]
     */
    function apriCardinalita(id, poi = null) {
        const info = trova(id);
        if (!info || info.specie !== "partecipazione") return false;
        const p = info.obj;
        menu.setAttribute("aria-label", "Cardinalità di " + nomi(info));
        menu.textContent = "";
        /** @type {HTMLButtonElement | null} */
        let attuale = null, scelto = false;
        for (const [min, max] of SOLITE) {
            const b = document.createElement("button");
            b.type = "button";
            b.setAttribute("role", "menuitemradio");
            const qui = p.min === min && p.max === max;
            b.setAttribute("aria-checked", String(qui));
            b.textContent = testoCard({ min, max });
            b.addEventListener("click", () => { imposta(id, min, max); scelto = true; });
            if (qui) attuale = b;
            menu.appendChild(b);
        }
        const b = document.createElement("button");
        b.type = "button";
        b.setAttribute("role", "menuitem");
        b.textContent = "Altro…";
        b.addEventListener("click", () => altro(id, info));
        menu.appendChild(b);
        const etichetta = tela.querySelector(`text.card[data-id="${CSS.escape(id)}"]`);
        let r = etichetta && etichetta.getBoundingClientRect();
        if (!r || !r.width) {
            const t = tela.getBoundingClientRect();
            r = new DOMRect(t.left + t.width / 2, t.top + t.height / 2, 0, 0);
        }
        apriMenu(menu, r, { ritorno: tela, primo: attuale, chiuso: () => { if (scelto && poi) poi(); } });
        return true;
    }

    // The cardinalities of the participations ids, one pick after the other (those of a new
    // relationship, once named); Escape ends them.
    /** @param {string[]} ids */
    function cardinalitaInFila(ids) {
        if (ids.length) apriCardinalita(ids[0], () => cardinalitaInFila(ids.slice(1)));
    }

    return { leggiCardinalita, apriCardinalita, cardinalitaInFila };
}
