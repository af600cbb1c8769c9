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
import * as documento from "./documento.js";
import * as scelta from "./scelta.js";
import * as vista from "./vista.js";
import * as modifica from "./modifica.js";
import * as file from "./file.js";
import * as M from "./modello.js";
import { barra, avviso, domandaAperta } from "./avvisi.js";
import { rinomina } from "./rinomina.js";
import { tieniSpazio, lascia } from "./gesti.js";
import { disponi } from "./disponi.js";
import { svgCompleto, scaricaPng } from "./esporta.js";
import { mostraVerifica } from "./pannello-verifica.js";
import { mostraTraduzione } from "./pannello-traduci.js";
import { stampa } from "./stampa.js";

const tela = document.getElementById("tela");

async function disponiSchema() {
    barra("Disposizione in corso…");
    try {
        const pos = await disponi(documento.schemaAttuale());
        documento.cambia((s, i) => { for (const [id, p] of pos) { const x = i.get(id).obj; x.x = M.aGriglia(p.x); x.y = M.aGriglia(p.y); } });
        vista.adatta();
        barra("Schema disposto.");
    } catch (e) {
        barra("Disposizione automatica non riuscita.");
    }
}

async function esportaPng() {
    try {
        const nome = documento.nomeDocumento();
        file.scarica(nome + ".png", await scaricaPng(documento.schemaAttuale(), Math.max(2, 2 * (window.devicePixelRatio || 1))));
    } catch (e) {
        avviso("Impossibile creare l'immagine PNG.");
    }
}

function sposta(e) {
    const passo = e.shiftKey ? 1 : M.GRIGLIA;
    const k = e.key;
    modifica.sposta(k === "ArrowLeft" ? -passo : k === "ArrowRight" ? passo : 0, k === "ArrowUp" ? -passo : k === "ArrowDown" ? passo : 0);
}

const COMANDI = [
    { nome: "nuovo", tasti: ["Control+N"], dove: "ovunque", titolo: "Nuovo schema (Ctrl+N)", esegui: file.nuovo },
    { nome: "apri", tasti: ["Control+O"], dove: "ovunque", titolo: "Apri un file dal disco (Ctrl+O)", esegui: file.apri },
    { nome: "salvaCome", tasti: ["Control+Shift+S"], dove: "ovunque", titolo: "Salva con nome (Ctrl+Maiusc+S)", esegui: file.salvaCome },
    { nome: "salva", tasti: ["Control+S"], dove: "ovunque", titolo: "Salva (Ctrl+S)", esegui: file.salva },
    { nome: "stampa", tasti: ["Control+P"], dove: "ovunque", titolo: "Stampa lo schema (Ctrl+P)", esegui: stampa },
    { nome: "adatta", tasti: ["Control+0"], dove: "ovunque", titolo: "Adatta alla finestra (Ctrl+0)", esegui: vista.adatta },
    { nome: "ripeti", tasti: ["Control+Y", "Control+Shift+Z"], titolo: "Ripeti (Ctrl+Y)", esegui: documento.ripeti },
    { nome: "annulla", tasti: ["Control+Z"], titolo: "Annulla (Ctrl+Z)", esegui: documento.annulla },
    { nome: "selezionaTutto", tasti: ["Control+A"], esegui: modifica.selezionaTutto },
    { nome: "copia", tasti: ["Control+C"], esegui: () => { modifica.copiaScelti(); } },
    { nome: "taglia", tasti: ["Control+X"], esegui: modifica.tagliaScelti },
    { nome: "incolla", tasti: ["Control+V"], esegui: modifica.incolla },
    { nome: "elimina", tasti: ["Delete", "Backspace"], esegui: modifica.eliminaScelti },
    { nome: "lascia", tasti: ["Escape"], esegui: () => { lascia(); scelta.scegli([]); } },
    { nome: "rinomina", tasti: ["F2"], esegui: () => { const u = scelta.soloScelto(); if (u) rinomina(u.obj.id); } },
    { nome: "sposta", tasti: ["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown"], esegui: sposta },
    // Past the first or the last element, Tab leaves the canvas as usual.
    { nome: "scorri", tasti: ["Tab"], dove: "solo-tela", esegui: (e) => modifica.scorriScelta(!e.shiftKey) },
    { nome: "nuovaEntita", tasti: ["E"], dove: "tela", titolo: "Nuova entità (E)", esegui: () => modifica.nuovaEntita() },
    { nome: "nuovaRelazione", tasti: ["R"], dove: "tela", titolo: "Nuova relazione (R)", esegui: () => modifica.nuovaRelazione() },
    { nome: "nuovoAttributo", tasti: ["T"], dove: "tela", titolo: "Nuovo attributo dell'elemento scelto (T)", esegui: () => { modifica.nuovoAttributo(); } },
    { nome: "collega", tasti: ["L"], dove: "tela", titolo: "Collega l'entità e la relazione scelte (L), oppure trascina dalla maniglia", esegui: modifica.collegaScelti },
    { nome: "nuovaGeneralizzazione", tasti: ["G"], dove: "tela", titolo: "Generalizzazione: scegli prima il padre, poi i figli (G)", esegui: () => { modifica.nuovaGeneralizzazione(); } },
    // Space held down: the left button pans.
    { nome: "panConSpazio", tasti: [" "], dove: "tela", esegui: () => tieniSpazio(true) },
    { nome: "disponi", titolo: "Disposizione automatica", esegui: disponiSchema },
    { nome: "verifica", titolo: "Cerca i problemi dello schema", esegui: mostraVerifica },
    { nome: "traduci", titolo: "Traduzione nel modello relazionale e in SQL", esegui: mostraTraduzione },
    { nome: "esportaSvg", titolo: "Esporta tutto lo schema come SVG", esegui: () => file.scarica(documento.nomeDocumento() + ".svg", new Blob([svgCompleto(documento.schemaAttuale())], { type: "image/svg+xml" })) },
    { nome: "esportaPng", titolo: "Esporta tutto lo schema come PNG", esegui: esportaPng },
];
const PER_NOME = new Map(COMANDI.map((c) => [c.nome, c]));

// Runs the command named nome (from a button, the keyboard, or the code).
export function esegui(nome, e) {
    return PER_NOME.get(nome).esegui(e);
}

// A key of the table against a key event: { ctrl, shift, tasto }.
function leggiTasto(t) {
    const parti = t === " " ? [" "] : t.split("+");
    const tasto = parti.pop();
    return { ctrl: parti.includes("Control"), shift: parti.includes("Shift"), tasto: tasto.length === 1 ? tasto.toLowerCase() : tasto };
}
const TASTI = COMANDI.flatMap((c) => (c.tasti || []).map((t) => ({ ...leggiTasto(t), comando: c })));

function inCampo(t) {
    return t && (t.tagName === "INPUT" || t.tagName === "TEXTAREA" || t.tagName === "SELECT" || t.isContentEditable);
}

function puoQui(dove, e, campo) {
    if (dove === "ovunque") return true;
    if (campo) return false;
    if (dove === "solo-tela") return e.target === tela;
    if (dove === "tela") return e.target === tela || e.target === document.body;
    return true;
}

// The command that a key event runs, or null.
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

document.addEventListener("keydown", (e) => {
    if (domandaAperta()) return;
    const c = comandoPer(e);
    if (c && c.esegui(e) !== false) e.preventDefault();
});
document.addEventListener("keyup", (e) => { if (e.key === " ") tieniSpazio(false); });

// The toolbar: each button runs its command, and shows its title and keys.
export function collegaPulsanti() {
    for (const b of document.querySelectorAll("[data-azione]")) {
        const c = PER_NOME.get(b.dataset.azione);
        if (c.titolo) b.title = c.titolo;
        if (c.tasti) b.setAttribute("aria-keyshortcuts", c.tasti[0]);
        b.addEventListener("click", () => c.esegui());
    }
}
