// The open document: the schema, its index by id, its name, its history and what was saved.
// Every change goes through cambia (one undo step) or provvisorio (a step still in the making,
// such as a drag); nothing else changes the schema. Listeners hear of each change.
import { schemaVuoto } from "./formato.js";
import * as M from "./modello.js";
import { Storia } from "./storia.js";

/** @typedef {import("./schema").Schema} Schema */
/** @typedef {import("./schema").Elemento} Elemento */
/** @template T @typedef {import("./schema").Letto<T>} Letto */
/** @typedef {"passo" | "unito" | "annullato" | "ripetuto" | "provvisorio" | "nuovo"} TipoAnnuncio */
/**
 * The changes of the schema, by name: each is one step of the history, which keeps its name.
 * @typedef {"nuova entità" | "nuova relazione" | "nuovo attributo" | "nuova partecipazione" | "nuova generalizzazione"
 *   | "eliminazione" | "incolla" | "spostamento" | "nome" | "proprietà" | "cardinalità" | "strategia" | "disposizione"} Modifica
 */
/**
 * The index as a change sees it: what it finds is seen through the history's recording views;
 * it keeps the count of the ids it has handed out (modello.js's nuovoId).
 * @typedef {{ get(id: string): import("./schema").ElementoVivo | null | undefined, has(id: string): boolean,
 *   set(id: string, v: Elemento | null): void, ultimoId: number }} IndiceVivo
 */

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
// The document needs none of the other parts.
/** @param {unknown} ed */
export function creaDocumento(ed) {
    let schema = schemaVuoto();
    let indice = M.indicizza(schema);
    let nome = "senza nome";
    /** @type {Storia<Schema>} */
    const storia = new Storia(schema);
    // The version of the history last saved; -1 when none is (work restored with unsaved changes).
    let salvato = 0;
    /** @type {((tipo: TipoAnnuncio) => void)[]} */
    const ascoltatori = [];
    // How many times the index has been made: a new one follows a step that adds, removes or
    // reconnects elements.
    let generazione = 0;
    /** @type {((radice: unknown) => void)[]} */
    const tocchi = [];
    storia.alTocco = (radice) => { for (const fn of tocchi) fn(radice); };

    // fn(tipo): tipo is "passo" after a change ("unito" when it joined the last step), "annullato"
    // after an undo and "ripetuto" after a redo, "provvisorio" during a gesture, and "nuovo" when
    // another document takes the place of this one.
    /** @param {(tipo: TipoAnnuncio) => void} fn */
    function ascolta(fn) {
        ascoltatori.push(fn);
    }
    // fn(radice): each entity, relationship or generalization that a change or an undo touches, as
    // it happens.
    /** @param {(radice: unknown) => void} fn */
    function ascoltaTocchi(fn) {
        tocchi.push(fn);
    }
    function generazioneIndice() {
        return generazione;
    }
    /** @param {TipoAnnuncio} tipo */
    function annuncia(tipo) {
        for (const fn of ascoltatori) fn(tipo);
    }

    // The schema and its index, to read. Changes go through cambia.
    // The schema as everything but a change sees it: to read. A change gets it to write through
    // cambia. For the tests, sorveglia() makes what these give read-only views, through which a
    // write throws.
    /** @returns {Letto<Schema>} */
    function schemaAttuale() {
        return soloLettura ? letto(schema) : schema;
    }
    /**
     * @param {string} id
     * @returns {Letto<Elemento> | null}
     */
    function trova(id) {
        const v = indice.get(id) || null;
        return v && soloLettura ? /** @type {Letto<Elemento>} */ ({ specie: v.specie, obj: letto(v.obj), di: v.di && letto(v.di), radice: letto(v.radice) }) : v;
    }

    // The read-only view of each object, once made (null: the schema is handed out as it is).
    /** @type {WeakMap<object, object> | null} */
    let soloLettura = null;
    /**
     * @template {object} T
     * @param {T} x
     * @returns {Letto<T>}
     */
    function letto(x) {
        const viste = /** @type {WeakMap<object, object>} */ (soloLettura);
        let v = viste.get(x);
        if (!v) {
            const vieta = () => { throw new TypeError("lo schema si cambia solo con un comando (documento.cambia)"); };
            v = new Proxy(x, {
                get: (t, k) => { const y = Reflect.get(t, k); return y !== null && typeof y === "object" ? letto(y) : y; },
                set: vieta, deleteProperty: vieta, defineProperty: vieta,
            });
            viste.set(x, v);
        }
        return /** @type {Letto<T>} */ (v);
    }
    function sorveglia() {
        soloLettura = new WeakMap();
    }
    /** @param {string} id */
    function esiste(id) {
        return indice.has(id);
    }

    function nomeDocumento() {
        return nome;
    }
    /** @param {string} n */
    function cambiaNome(n) {
        nome = n;
    }

    // The schema's text (JSON.stringify of it), made from what each step touched.
    function testoSchema() {
        return storia.testo();
    }
    // The history's version: a number for each state the schema has been in.
    function versioneSchema() {
        return storia.versione;
    }
    function nonSalvato() {
        return storia.versione !== salvato;
    }
    // versione: the one that was written (a write takes a while; changes made meanwhile are not in it).
    function segnaSalvato(versione = storia.versione) {
        salvato = versione;
    }

    // A new document: from a file, a restored copy, or empty. conModifiche: it has changes that
    // were never saved (restored work).
    /**
     * @param {Schema} nuovo
     * @param {string} n
     */
    function imposta(nuovo, n, conModifiche = false) {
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
    /** @type {IndiceVivo} */
    const indiceVivo = {
        get(id) {
            const v = indice.get(id);
            return v ? /** @type {import("./schema").ElementoVivo} */ ({ specie: v.specie, obj: storia.vivo(v.obj, v.radice), di: v.di && storia.vivo(v.di, v.radice) }) : v;
        },
        has: (id) => indice.has(id),
        set: (id, v) => { indice.set(id, v); },
        ultimoId: 0,
    };

    /** @param {{ struttura: boolean } | null} esito */
    function dopoPasso(esito) {
        if (esito && esito.struttura) {
            indice = M.indicizza(schema);
            generazione++;
        }
    }

    // The one way the schema changes: the change nome, one history step, in which fn(schema, index,
    // grezzo) changes the schema in place, through views that record each change (grezzo: the same
    // schema, to read directly where the change touches little of a large one); then whatever
    // follows a change (the saved mark, the autosave, the drawing) hears of it. Returns what fn
    // returns. With correggi the change joins the last step (a name typed right after a creation).
    /**
     * @template R
     * @param {Modifica} nome
     * @param {(s: Schema, i: IndiceVivo, grezzo: Letto<Schema>) => R} fn
     * @returns {R}
     */
    function cambia(nome, fn, correggi = false) {
        const esito = storia.registra((s) => fn(s, indiceVivo, schema));
        const unito = correggi && storia.passi().annulla !== null;
        dopoPasso(storia.chiudi(correggi, nome));
        annuncia(unito ? "unito" : "passo");
        return esito;
    }

    // The names of the changes that an undo and a redo would take back and make again (null: none).
    function nomiDeiPassi() {
        return storia.passi();
    }

    // A change that is not a step yet: the gesture that makes it ends with a cambia, which names it.
    /** @param {(s: Schema, i: IndiceVivo) => unknown} fn */
    function provvisorio(fn) {
        storia.registra((s) => fn(s, indiceVivo));
        annuncia("provvisorio");
    }

    function annullaPasso() {
        const esito = storia.annulla();
        if (esito === null) return;
        dopoPasso(esito);
        annuncia("annullato");
    }
    function ripetiPasso() {
        const esito = storia.ripeti();
        if (esito === null) return;
        dopoPasso(esito);
        annuncia("ripetuto");
    }

    return { ascolta, ascoltaTocchi, generazioneIndice, schemaAttuale, trova, esiste, nomeDocumento, cambiaNome, testoSchema, versioneSchema, nonSalvato, segnaSalvato, imposta, cambia, provvisorio, annullaPasso, ripetiPasso, nomiDeiPassi, sorveglia };
}
