// The commands: each with its name, what it does, the keys that run it and the title of its
// button. The toolbar (buttons with data-azione="name") and the keyboard run the same commands.
//
// Keys are written as in aria-keyshortcuts ("Control+Shift+S", "E", "ArrowLeft"). With Control,
// Shift counts only where it is written: the first command in the table that matches wins.
// Where a key works:
//   "ovunque"      everywhere, text fields included
//   (not given)    anywhere but in a text field
//   "tela"         on the canvas or on nothing in particular (the page's body)
//   "solo-tela"    only with the canvas focused
import * as M from "../modello/modello.js";
import { svgCompleto, scaricaPng } from "../disegno/esporta.js";

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaComandi(ed) {
    const documento = ed.documento;
    const { nomeDocumento, schemaAttuale } = ed.documento;
    const scelta = ed.scelta;
    const { soloScelto } = ed.scelta;
    const vista = ed.vista;
    const { postiRicordati } = ed.vista;
    const modifica = ed.modifica;
    const { collegaScelti, copiaScelti, eliminaScelti, scorriScelta, tagliaScelti } = ed.modifica;
    const file = ed.file;
    const { scaricaFile } = ed.file;
    const { barra, avviso, domandaAperta } = ed.avvisi;
    const { rinomina } = ed.rinomina;
    const { tieniSpazio, lascia } = ed.gesti;
    const { mostraVerifica, mostraTraduzione, mostraGuida, disponiSchema } = ed.pannelli;
    const { stampa } = ed.stampa;
    const { apriMenu, chiudiMenu, menuAperto } = ed.tendine;
    const { apriCardinalita } = ed.cardinalita;
    const tela = ed.pagina.$("tela");
    /**
     * A command: its name, its keys, where they work, the title of its button, what the guide
     * says of it, and what it does (false: the key was not used).
     * @typedef {{ nome: string, tasti?: string[], dove?: "ovunque" | "tela" | "solo-tela", titolo?: string,
     *   esegui: (e?: KeyboardEvent) => unknown }} Comando
     */

    async function esportaPng() {
        try {
            const nome = nomeDocumento();
            scaricaFile(nome + ".png", await scaricaPng(schemaAttuale(), Math.max(2, 2 * (window.devicePixelRatio || 1)), postiRicordati()));
        } catch (e) {
            avviso("Impossibile creare l'immagine PNG.");
        }
    }

    // The toolbar's "Esporta": its menu of exports, under the button; a second press closes it.
    function menuEsporta() {
        const b = ed.pagina.$("pulsante-esporta");
        const m = ed.pagina.$("menu-esporta");
        if (menuAperto() && !m.hidden) {
            chiudiMenu(true);
            return;
        }
        b.setAttribute("aria-expanded", "true");
        apriMenu(m, b.getBoundingClientRect(), { ritorno: b, chiuso: () => b.setAttribute("aria-expanded", "false") });
    }

    // C: the quick pick of the chosen participation's cardinality.
    function cardinalitaScelta() {
        const u = soloScelto();
        if (!u || u.specie !== "partecipazione") return false;
        return apriCardinalita(u.obj.id);
    }

    // Only its keys run it.
    /** @param {KeyboardEvent} [tasto] */
    function sposta(tasto) {
        const e = /** @type {KeyboardEvent} */ (tasto);
        const passo = e.shiftKey ? 1 : M.GRIGLIA;
        const k = e.key;
        modifica.sposta(k === "ArrowLeft" ? -passo : k === "ArrowRight" ? passo : 0, k === "ArrowUp" ? -passo : k === "ArrowDown" ? passo : 0);
    }

    // F6: from the canvas (or anywhere) to the chosen element's fields, and from them back; the
    // first time, once the fields' code is there.
    /** @returns {unknown} */
    function alPannello() {
        const { $ } = ed.pagina, lato = $("pannello");
        if (lato.contains(document.activeElement)) return $("tela").focus();
        if ($("proprieta").ariaBusy) return ed.pannelli.carica().then(alPannello);
        (/** @type {HTMLElement | null} */ (lato.classList.contains("piegato") ? $("pannello-piega") : lato.querySelector("#proprieta :is(button, input, select)")) || $("tela")).focus();
    }

    /** @type {Comando[]} */
    const COMANDI = [
        { nome: "nuovo", tasti: ["Control+N"], dove: "ovunque", titolo: "Nuovo schema (Ctrl+N)", esegui: file.nuovo },
        { nome: "apri", tasti: ["Control+O"], dove: "ovunque", titolo: "Apri un file dal disco (Ctrl+O)", esegui: file.apri },
        { nome: "salvaCome", tasti: ["Control+Shift+S"], dove: "ovunque", titolo: "Salva con nome (Ctrl+Maiusc+S)", esegui: file.salvaCome },
        { nome: "salva", tasti: ["Control+S"], dove: "ovunque", titolo: "Salva (Ctrl+S)", esegui: () => file.salva() },
        { nome: "stampa", tasti: ["Control+P"], dove: "ovunque", titolo: "Stampa lo schema (Ctrl+P)", esegui: stampa },
        { nome: "adatta", tasti: ["Control+0"], dove: "ovunque", titolo: "Adatta alla finestra (Ctrl+0)", esegui: () => vista.adatta() },
        { nome: "guida", tasti: ["F1"], dove: "ovunque", titolo: "La notazione e i tasti (F1)", esegui: () => mostraGuida(tastiComandi()) },
        { nome: "pannello", tasti: ["F6"], dove: "ovunque", titolo: "Dalla tela al pannello delle proprietà, e ritorno (F6)", esegui: alPannello },
        { nome: "ripeti", tasti: ["Control+Y", "Control+Shift+Z"], titolo: "Ripeti (Ctrl+Y)", esegui: documento.ripetiPasso },
        { nome: "annulla", tasti: ["Control+Z"], titolo: "Annulla (Ctrl+Z)", esegui: documento.annullaPasso },
        { nome: "selezionaTutto", tasti: ["Control+A"], esegui: modifica.selezionaTutto },
        { nome: "copia", tasti: ["Control+C"], esegui: () => { copiaScelti(); } },
        { nome: "taglia", tasti: ["Control+X"], esegui: tagliaScelti },
        { nome: "incolla", tasti: ["Control+V"], esegui: modifica.incollaAppunti },
        { nome: "elimina", tasti: ["Delete", "Backspace"], esegui: eliminaScelti },
        { nome: "lascia", tasti: ["Escape"], esegui: () => { lascia(); scelta.scegli([]); } },
        { nome: "rinomina", tasti: ["F2"], esegui: () => { const u = soloScelto(); if (u) rinomina(u.obj.id); } },
        { nome: "sposta", tasti: ["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown"], esegui: sposta },
        // Past the first or the last element, Tab leaves the canvas as usual.
        { nome: "scorri", tasti: ["Tab"], dove: "solo-tela", esegui: (e) => scorriScelta(!(/** @type {KeyboardEvent} */ (e)).shiftKey) },
        { nome: "nuovaEntita", tasti: ["E"], dove: "tela", titolo: "Nuova entità (E)", esegui: () => modifica.aggiungiEntita() },
        { nome: "nuovaRelazione", tasti: ["R"], dove: "tela", titolo: "Nuova relazione (R)", esegui: () => modifica.aggiungiRelazione() },
        { nome: "nuovoAttributo", tasti: ["T"], dove: "tela", titolo: "Nuovo attributo dell'elemento scelto (T)", esegui: () => { modifica.aggiungiAttributo(); } },
        { nome: "collega", tasti: ["L"], dove: "tela", titolo: "Collega l'entità e la relazione scelte (L), oppure trascina dalla maniglia", esegui: collegaScelti },
        { nome: "nuovaGeneralizzazione", tasti: ["G"], dove: "tela", titolo: "Generalizzazione: scegli prima il padre, poi i figli (G)", esegui: () => { modifica.aggiungiGeneralizzazione(); } },
        { nome: "cardinalita", tasti: ["C"], dove: "tela", esegui: cardinalitaScelta },
        // Space held down: the left button pans.
        { nome: "panConSpazio", tasti: [" "], dove: "tela", esegui: () => tieniSpazio(true) },
        { nome: "disponi", titolo: "Disposizione automatica", esegui: disponiSchema },
        { nome: "verifica", titolo: "Cerca i problemi dello schema", esegui: mostraVerifica },
        { nome: "traduci", titolo: "Traduzione nel modello relazionale e in SQL", esegui: mostraTraduzione },
        { nome: "esporta", titolo: "Esporta lo schema come immagine, o stampalo", esegui: menuEsporta },
        { nome: "esportaSvg", titolo: "Esporta tutto lo schema come SVG", esegui: () => scaricaFile(nomeDocumento() + ".svg", new Blob([svgCompleto(schemaAttuale(), postiRicordati())], { type: "image/svg+xml" })) },
        { nome: "esportaPng", titolo: "Esporta tutto lo schema come PNG", esegui: esportaPng },
    ];
    const PER_NOME = new Map(COMANDI.map((c) => [c.nome, c]));

    // The commands that have keys, for the guide: [keys as the user reads them, the command's name]
    // (the guide's words say what each does).
    /** @type {Record<string, string>} */
    const NOMI_TASTI = { Control: "Ctrl", Shift: "Maiusc", Delete: "Canc", Escape: "Esc", ArrowLeft: "←", ArrowRight: "→",
        ArrowUp: "↑", ArrowDown: "↓", " ": "Spazio" };
    /** @returns {[string[], string][]} */
    function tastiComandi() {
        /** @param {string} t */
        const leggibile = (t) => (t === " " ? [" "] : t.split("+")).map((k) => NOMI_TASTI[k] || k).join("+");
        return COMANDI.filter((c) => c.tasti).map((c) => [/** @type {string[]} */ (c.tasti).map(leggibile), c.nome]);
    }

    // Runs the command named nome (from a button, the keyboard, or the code).
    /**
     * @param {string} nome
     * @param {KeyboardEvent} [e]
     */
    function eseguiComando(nome, e) {
        return /** @type {Comando} */ (PER_NOME.get(nome)).esegui(e);
    }

    // A key of the table against a key event: { ctrl, shift, tasto }.
    /** @param {string} t */
    function leggiTasto(t) {
        const parti = t === " " ? [" "] : t.split("+");
        const tasto = /** @type {string} */ (parti.pop());
        return { ctrl: parti.includes("Control"), shift: parti.includes("Shift"), tasto: tasto.length === 1 ? tasto.toLowerCase() : tasto };
    }
    const TASTI = COMANDI.flatMap((c) => (c.tasti || []).map((t) => ({ ...leggiTasto(t), comando: c })));

    /** @param {EventTarget | null} bersaglio */
    function inCampo(bersaglio) {
        const t = /** @type {HTMLElement | null} */ (bersaglio);
        return t && (t.tagName === "INPUT" || t.tagName === "TEXTAREA" || t.tagName === "SELECT" || t.isContentEditable);
    }

    /**
     * @param {Comando["dove"]} dove
     * @param {KeyboardEvent} e
     * @param {boolean | null} campo
     */
    function puoQui(dove, e, campo) {
        if (dove === "ovunque") return true;
        if (campo) return false;
        if (dove === "solo-tela") return e.target === tela;
        if (dove === "tela") return e.target === tela || e.target === ed.pagina.corpo;
        return true;
    }

    // The command that a key event runs, or null.
    /** @param {KeyboardEvent} e */
    function comandoPer(e) {
        const ctrl = e.ctrlKey || e.metaKey;
        if (e.altKey) return null;
        const k = e.key.length === 1 ? e.key.toLowerCase() : e.key;
        const campo = inCampo(e.target);
        for (const t of TASTI) {
            if (t.tasto !== k || t.ctrl !== ctrl) continue;
            if (ctrl && t.shift && !e.shiftKey) continue;
            // A key without Control works only where nothing more particular took it first: the
            // order of the table keeps the editing keys ahead of the canvas's letters.
            if (!puoQui(t.comando.dove, e, campo)) return null;
            return t.comando;
        }
        return null;
    }

    ed.pagina.ascoltaQui("keydown", (e) => {
        if (domandaAperta()) return;
        const c = comandoPer(e);
        if (c && c.esegui(e) !== false) e.preventDefault();
    });
    ed.pagina.ascoltaQui("keyup", (e) => { if (e.key === " ") tieniSpazio(false); });

    // The toolbar: each button runs its command, and shows its title and keys.
    function collegaPulsanti() {
        for (const b of ed.pagina.tutti("[data-azione]")) {
            const c = /** @type {Comando} */ (PER_NOME.get(/** @type {string} */ (b.dataset.azione)));
            if (c.titolo) b.title = c.titolo;
            if (c.tasti) b.setAttribute("aria-keyshortcuts", c.tasti[0]);
            b.addEventListener("click", () => c.esegui());
        }
    }

    return { tastiComandi, eseguiComando, collegaPulsanti };
}
