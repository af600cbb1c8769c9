// The open document: the schema, its index by id, its name, its history and what was saved.
// Every change goes through cambia (one undo step) or provvisorio (a step still in the making,
// such as a drag); nothing else changes the schema. Listeners hear of each change.
import { schemaVuoto } from "./formato.js";
import * as M from "./modello.js";
import { Storia } from "./storia.js";

let schema = schemaVuoto();
let indice = M.indicizza(schema);
let nome = "senza nome";
const storia = new Storia(JSON.stringify(schema));
let salvato = storia.attuale;
const ascoltatori = [];

// fn(tipo): tipo is "passo" after a change or an undo, "provvisorio" during a gesture, and
// "nuovo" when another document takes the place of this one.
export function ascolta(fn) {
    ascoltatori.push(fn);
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

// The schema's text as the history holds it.
export function testo() {
    return storia.attuale;
}
export function testoSalvato() {
    return salvato;
}
export function modificato() {
    return storia.attuale !== salvato;
}
export function segnaSalvato() {
    salvato = storia.attuale;
}

// A new document: from a file, a restored copy, or empty. salvato is the text last saved
// (by default this very one: nothing unsaved).
export function imposta(nuovo, n, testoSalvatoPrima) {
    schema = nuovo;
    indice = M.indicizza(schema);
    nome = n;
    storia.reset(JSON.stringify(schema));
    salvato = testoSalvatoPrima === undefined ? storia.attuale : testoSalvatoPrima;
    annuncia("nuovo");
}

// One history step: fn(schema, index) changes the schema in place. With correggi the change
// joins the last step (a name typed right after a creation).
export function cambia(fn, correggi = false) {
    fn(schema, indice);
    const t = JSON.stringify(schema);
    if (correggi ? storia.correggi(t) : storia.registra(t)) indice = M.indicizza(schema);
    annuncia("passo");
}

// A change that is not a step yet: the gesture that makes it ends with a cambia.
export function provvisorio(fn) {
    fn(schema, indice);
    annuncia("provvisorio");
}

function ricarica(t) {
    schema = JSON.parse(t);
    indice = M.indicizza(schema);
    annuncia("passo");
}

export function annulla() {
    const t = storia.annulla();
    if (t !== null) ricarica(t);
}
export function ripeti() {
    const t = storia.ripeti();
    if (t !== null) ricarica(t);
}
