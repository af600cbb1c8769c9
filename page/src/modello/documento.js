// The open document: the schema, its index by id, its name, its history and what was saved.
// Every change goes through cambia (one undo step) or provvisorio (a step still in the making,
// such as a drag); nothing else changes the schema. Listeners hear of each change.
import { schemaVuoto } from "./formato.js";
import * as M from "./modello.js";
import { Storia } from "./storia.js";

let schema = schemaVuoto();
let indice = M.indicizza(schema);
let nome = "senza nome";
const storia = new Storia(schema);
// The version of the history last saved; -1 when none is (work restored with unsaved changes).
let salvato = 0;
const ascoltatori = [];
// How many times the index has been made: a new one follows a step that adds, removes or
// reconnects elements.
let generazione = 0;
const tocchi = [];
storia.alTocco = (radice) => { for (const fn of tocchi) fn(radice); };

// fn(tipo): tipo is "passo" after a change or an undo, "provvisorio" during a gesture, and
// "nuovo" when another document takes the place of this one.
export function ascolta(fn) {
    ascoltatori.push(fn);
}
// fn(radice): each entity, relationship or generalization that a change or an undo touches, as
// it happens.
export function ascoltaTocchi(fn) {
    tocchi.push(fn);
}
export function generazioneIndice() {
    return generazione;
}
function annuncia(tipo) {
    for (const fn of ascoltatori) fn(tipo);
}

// The schema and its index, to read. Changes go through cambia.
export function schemaAttuale() {
    return schema;
}
export function trova(id) {
    return indice.get(id) || null;
}
export function esiste(id) {
    return indice.has(id);
}

export function nomeDocumento() {
    return nome;
}
export function cambiaNome(n) {
    nome = n;
}

// The schema's text (JSON.stringify of it), made from what each step touched.
export function testo() {
    return storia.testo();
}
// The history's version: a number for each state the schema has been in.
export function versione() {
    return storia.versione;
}
export function modificato() {
    return storia.versione !== salvato;
}
export function segnaSalvato() {
    salvato = storia.versione;
}

// A new document: from a file, a restored copy, or empty. conModifiche: it has changes that
// were never saved (restored work).
export function imposta(nuovo, n, conModifiche = false) {
    schema = nuovo;
    indice = M.indicizza(schema);
    generazione++;
    nome = n;
    storia.reset(schema);
    storia.riscalda();
    salvato = conModifiche ? -1 : 0;
    annuncia("nuovo");
}

// The index as the changes see it: each element through the history's recording view.
const indiceVivo = {
    get(id) {
        const v = indice.get(id);
        return v ? { tipo: v.tipo, obj: storia.vivo(v.obj, v.radice), di: v.di && storia.vivo(v.di, v.radice) } : v;
    },
    has: (id) => indice.has(id),
    set: (id, v) => { indice.set(id, v); },
};

function dopoPasso(esito) {
    if (esito && esito.struttura) {
        indice = M.indicizza(schema);
        generazione++;
    }
}

// One history step: fn(schema, index) changes the schema in place, through views that record
// each change. With correggi the change joins the last step (a name typed right after a creation).
export function cambia(fn, correggi = false) {
    storia.registra((s) => fn(s, indiceVivo));
    dopoPasso(storia.chiudi(correggi));
    annuncia("passo");
}

// A change that is not a step yet: the gesture that makes it ends with a cambia.
export function provvisorio(fn) {
    storia.registra((s) => fn(s, indiceVivo));
    annuncia("provvisorio");
}

export function annulla() {
    const esito = storia.annulla();
    if (esito === null) return;
    dopoPasso(esito);
    annuncia("passo");
}
export function ripeti() {
    const esito = storia.ripeti();
    if (esito === null) return;
    dopoPasso(esito);
    annuncia("passo");
}
