// The .er file: JSON in UTF-8 (see page/FORMATO-ER.md). Reading checks every field the editor
// uses and keeps every other one, so that a save gives them back.
import convalida from "schemora:convalida";
import { ErroreFile } from "./errori.js";

export const FORMATO = "schemora-er";
export const VERSIONE = 1;

export { ErroreFile };

/** @typedef {import("./schema").Schema} Schema */
/** @typedef {import("./formato-er").FileEr} FileEr */
/**
 * A file's JSON once its header is known good; its fields are still to be checked.
 * @typedef {{ formato: "schemora-er", versione: number, [campo: string]: unknown }} Grezzo
 */

/** @returns {Schema} */
export function schemaVuoto() {
    return { formato: FORMATO, versione: VERSIONE, entita: [], relazioni: [], generalizzazioni: [] };
}

// With posti (id -> "posto"), each attribute and component whose id it names carries that place,
// in the place of its own if it has one; the others carry none.
/**
 * @param {import("./schema").Letto<Schema>} schema
 * @param {Map<string, object>} [posti]
 */
export function serializza(schema, posti) {
    return JSON.stringify(schema, posti && posti.size ? (/** @type {string} */ _, /** @type {unknown} */ v) => {
        if (!oggetto(v) || !(Object.hasOwn(v, "posto") || posti.has(/** @type {string} */ (v.id)))) return v;
        const o = { ...v };
        const p = posti.get(/** @type {string} */ (v.id));
        if (p) o.posto = p;
        else delete o.posto;
        return o;
    } : undefined, 2) + "\n";
}

/**
 * @param {unknown} v
 * @returns {v is Record<string, unknown>}
 */
function oggetto(v) {
    return v !== null && typeof v === "object" && !Array.isArray(v);
}

// A value of a file in a message: a text is quoted (shortened when long); anything else is only
// named by its type, since it may be anything at all (an object with its own toString, say).
/** @param {unknown} v */
export function descrivi(v) {
    if (typeof v === "string") return "il testo «" + (v.length > 60 ? v.slice(0, 60) + "…" : v) + "»";
    if (v === null) return "null";
    if (Array.isArray(v)) return "un elenco";
    if (typeof v === "object") return "un oggetto";
    if (typeof v === "number") return "un numero";
    if (typeof v === "boolean") return "un valore vero o falso";
    return "un valore";
}

/** @param {unknown} v */
function citato(v) {
    return typeof v === "string" ? "«" + (v.length > 60 ? v.slice(0, 60) + "…" : v) + "»" : null;
}

// Where a value is in the file, in words: "entità «Studente», attributo «Età»"; an element whose
// name is not a text is named by its place in its list.
/** @type {Record<string, string>} */
const ELEMENTI = { entita: "entità", relazioni: "relazione", generalizzazioni: "generalizzazione", attributi: "attributo",
    componenti: "componente", partecipazioni: "partecipazione", figli: "figlio", identificatoriAlternativi: "identificatore alternativo" };

/**
 * @param {unknown} dati
 * @param {string[]} percorso
 */
function luogo(dati, percorso) {
    const parti = [];
    /** @type {unknown} a value of the file, of any shape */
    let v = dati;
    for (let i = 0; i < percorso.length; i++) {
        const k = percorso[i];
        const padre = v;
        v = v == null ? undefined : /** @type {Record<string, unknown>} */ (v)[k];
        const cosa = Object.hasOwn(ELEMENTI, percorso[i - 1] ?? "") ? ELEMENTI[percorso[i - 1]] : null;
        if (cosa && Array.isArray(padre) && percorso[i - 2] !== "identificatore" && percorso[i - 3] !== "identificatoriAlternativi") {
            const nome = oggetto(v) ? citato(v.nome) : null;
            parti.push(cosa + " " + (nome || "n. " + (Number(k) + 1)));
        }
    }
    return parti.length ? parti.join(", ") : "Schema";
}

// Whether the JSON text t nests lists and objects more than limite deep: one pass over its
// characters, skipping the strings.
/**
 * @param {string} t
 * @param {number} limite
 */
function annidato(t, limite) {
    let n = 0;
    for (let i = 0; i < t.length; i++) {
        const c = t.charCodeAt(i);
        if (c === 34) {
            for (i++; i < t.length; i++) {
                const d = t.charCodeAt(i);
                if (d === 92) i++;
                else if (d === 34) break;
            }
        } else if (c === 91 || c === 123) {
            if (++n > limite) return true;
        } else if (c === 93 || c === 125) n--;
    }
    return false;
}

// Half of a UTF-16 surrogate pair, alone.
const MEZZO = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;

// How far a position may be.
const LONTANO = ", ogni coordinata fra -1.000.000 e 1.000.000.";

// What each field the editor knows must be, for the messages: one for every field of the format
// (and for a participation's entity, which shares its name with the schema's list).
/** @type {Record<import("./schema").NomeCampo | "entitaPartecipante", [string, string]>} */
const CAMPI = {
    id: ["l'identificativo «id»", "un testo"],
    nome: ["il nome", "un testo"],
    x: ["la posizione «x»", "un numero"],
    y: ["la posizione «y»", "un numero"],
    min: ["la cardinalità minima", "un intero non negativo"],
    max: ["la cardinalità massima", "un intero non negativo o «N»"],
    ruolo: ["il ruolo", "un testo"],
    tipo: ["il tipo SQL", "un testo"],
    entita: ["«entita»", "un elenco"],
    relazioni: ["«relazioni»", "un elenco"],
    generalizzazioni: ["«generalizzazioni»", "un elenco"],
    attributi: ["«attributi»", "un elenco"],
    componenti: ["«componenti»", "un elenco"],
    partecipazioni: ["«partecipazioni»", "un elenco"],
    figli: ["«figli»", "un elenco"],
    identificatore: ["l'identificatore", "un oggetto"],
    identificatoriAlternativi: ["«identificatoriAlternativi»", "un elenco"],
    padre: ["il padre", "l'identificativo di un'entità"],
    entitaPartecipante: ["l'entità", "l'identificativo di un'entità"],
    totale: ["«totale»", "vero o falso"],
    esclusiva: ["«esclusiva»", "vero o falso"],
    strategia: ["la strategia", "«padre», «figli» o «relazioni»"],
    lato: ["«lato»", "un testo"],
};

// The Italian message for the first fault the check of the fields found (campi.js).
/**
 * @param {unknown} dati
 * @param {import("./campi.js").Fallo[]} errori
 */
function messaggio(dati, errori) {
    // Of the errors of one alternative (anyOf), the last one speaks for the field as a whole.
    const e = errori[errori.length - 1];
    const percorso = e.instancePath.split("/").slice(1).map((k) => k.replace(/~1/g, "/").replace(/~0/g, "~"));
    // An attribute's or a component's place is one value to the user, whatever part of it is wrong.
    const posto = percorso.findIndex((k) => k === "scostamento" || k === "posto");
    if (posto >= 0 || (e.keyword === "required" && /^(scostamento|posto)$/.test(percorso[percorso.length - 1]))) {
        const finoA = posto >= 0 ? percorso.slice(0, posto) : percorso.slice(0, -1);
        return luogo(dati, finoA) + (percorso[finoA.length] === "posto" ? ": il posto in cui era disegnato («posto») non si legge: numeri fra -1.000.000 e 1.000.000 e il lato, un testo."
            : ": la posizione («scostamento») non è una coppia di numeri x, y" + LONTANO);
    }
    /** @type {unknown} a value of the file, of any shape */
    let valore = dati;
    for (const k of percorso) valore = valore == null ? undefined : /** @type {Record<string, unknown>} */ (valore)[k];
    const ultimo = percorso[percorso.length - 1];
    if (e.keyword === "minimum" && (ultimo === "x" || ultimo === "y") || e.keyword === "maximum") {
        return luogo(dati, percorso) + ": la posizione «" + ultimo + "» è troppo lontana (" + valore + ")" + LONTANO;
    }
    if (e.keyword === "required") {
        const manca = String(e.params.missingProperty);
        return luogo(dati, percorso) + ": manca " + (Object.hasOwn(CAMPI, manca) ? CAMPI[/** @type {keyof typeof CAMPI} */ (manca)][0] : "«" + manca + "»") + ".";
    }
    if (/^\d+$/.test(ultimo || "")) {
        const lista = percorso[percorso.length - 2];
        if (percorso[percorso.length - 3] === "identificatore" || percorso[percorso.length - 4] === "identificatoriAlternativi" || lista === "figli") {
            return luogo(dati, percorso.slice(0, -1)) + ": un elemento di «" + lista + "» dev'essere un identificativo, non " + descrivi(valore) + ".";
        }
        return luogo(dati, percorso.slice(0, -1)) + ": un elemento di «" + lista + "» dev'essere un oggetto, non " + descrivi(valore) + ".";
    }
    // "entita" is the schema's list, and in a participation the entity it names.
    const chiave = ultimo === "entita" && percorso.length > 1 ? "entitaPartecipante" : ultimo;
    const [campo, atteso] = Object.hasOwn(CAMPI, chiave) ? CAMPI[/** @type {keyof typeof CAMPI} */ (chiave)] : ["«" + ultimo + "»", "di un altro tipo"];
    return luogo(dati, percorso) + ": " + campo + " dev'essere " + atteso + ", non " + descrivi(valore) + ".";
}

// dove(): where the element is, in words; made only for a message.
/**
 * @param {string} id
 * @param {Set<string>} ids
 * @param {() => string} dove
 */
function nuovoId(id, ids, dove) {
    if (ids.has(id)) throw new ErroreFile(dove() + ": l'identificativo " + citato(id) + " è ripetuto.");
    ids.add(id);
}

/** @param {{ min?: number, max?: import("./schema").Max }} o */
function cardinalita(o) {
    if (o.min === undefined) o.min = 1;
    if (o.max === undefined) o.max = 1;
}

// A list field: missing is empty (and is written so, when the editor needs it there).
/**
 * @template {object} O
 * @template {keyof O} K
 * @param {O} padre
 * @param {K} campo
 * @returns {NonNullable<O[K]>}
 */
function lista(padre, campo) {
    if (padre[campo] === undefined) /** @type {Record<K, unknown[]>} */ (/** @type {unknown} */ (padre))[campo] = [];
    return /** @type {NonNullable<O[K]>} */ (padre[campo]);
}

/**
 * @param {{ attributi?: import("./formato-er").Attributo[] }} proprietario
 * @param {() => string} dove
 * @param {Set<string>} ids
 */
function attributi(proprietario, dove, ids) {
    for (const a of lista(proprietario, "attributi")) {
        const qui = () => dove() + ", attributo " + citato(a.nome);
        nuovoId(a.id, ids, qui);
        cardinalita(a);
        if (a.componenti) for (const c of a.componenti) nuovoId(c.id, ids, qui);
    }
}

// Text of a file -> schema; throws ErroreFile with an Italian message that names the fault.
// First the header, then the type of every field the editor knows (the check made from
// FORMATO-ER.schema.json), then what types cannot say: unique ids and references that hold.
/**
 * @param {string} testoFile
 * @returns {Schema}
 */
export function leggi(testoFile) {
    return controlla(convalidaCampi(leggiJSON(testoFile)));
}

// leggi in its three steps, each in a task of its own when the text is long (a million characters
// or more), so that the page answers in between.
/**
 * @param {string} testoFile
 * @returns {Promise<Schema>}
 */
export async function leggiAPassi(testoFile) {
    const pausa = () => (testoFile.length >= 1 << 20 ? new Promise((fatto) => setTimeout(fatto, 0)) : null);
    const dati = leggiJSON(testoFile);
    await pausa();
    convalidaCampi(dati);
    await pausa();
    return controlla(dati);
}

// The steps of leggi, for a caller that lets the page breathe in between: the JSON and its
// header (leggiJSON), its fields' types (convalidaCampi), then the ids and references (controlla).
/**
 * @param {string} testoFile
 * @returns {Grezzo}
 */
export function leggiJSON(testoFile) {
    /** @type {unknown} */
    let dati;
    // Values nested deeper than any the format has (in a field the page does not know) would
    // overflow the stack of whatever walks them, such as the save's JSON.stringify: refused first.
    if (annidato(testoFile, 1000)) throw new ErroreFile("contiene valori annidati per più di 1000 livelli.");
    try {
        dati = JSON.parse(testoFile);
    } catch (e) {
        throw new ErroreFile("il contenuto è danneggiato o non è JSON.");
    }
    if (!oggetto(dati) || dati.formato !== FORMATO) throw new ErroreFile("non è uno schema E-R di Schemora.");
    // A text with half of a UTF-16 pair would be saved as text that other programs refuse. It can
    // only come as an escape (the decoder refuses such bytes), which the page never writes: the
    // values are looked at only when the text has one.
    if (testoFile.indexOf("\\u") >= 0 && /\\u[dD][89a-fA-F]/.test(testoFile)) {
        for (const pila = /** @type {unknown[]} */ ([dati]); pila.length;) {
            const v = /** @type {Record<string, unknown>} */ (pila.pop());
            for (const k in v) {
                const x = v[k];
                if (MEZZO.test(k) || (typeof x === "string" && MEZZO.test(x))) throw new ErroreFile("contiene un testo con un carattere non valido (metà di una coppia UTF-16), che altri programmi rifiuterebbero: correggilo nel file.");
                if (x && typeof x === "object") pila.push(x);
            }
        }
    }
    const versione = dati.versione;
    if (typeof versione !== "number" || !Number.isInteger(versione) || versione < 1) throw new ErroreFile("la versione del formato non è valida.");
    if (versione > VERSIONE) {
        throw new ErroreFile("è stato salvato da una versione più recente di Schemora (formato " + versione +
            "); questa versione legge fino al formato " + VERSIONE + ".");
    }
    return /** @type {Grezzo} */ (dati);
}

/**
 * @param {Grezzo} dati
 * @returns {FileEr}
 */
export function convalidaCampi(dati) {
    if (!convalida(dati)) throw new ErroreFile(messaggio(dati, convalida.errors || []));
    return /** @type {FileEr} */ (dati);
}

// Fills in every list and default as it checks, so that what it returns is a whole Schema.
/**
 * @param {FileEr} dati
 * @returns {Schema}
 */
export function controlla(dati) {
    /** @type {Set<string>} */
    const ids = new Set();
    /** @type {Map<string, import("./formato-er").Entita>} */
    const entita = new Map();
    for (const e of lista(dati, "entita")) {
        const dove = () => "entità " + citato(e.nome);
        nuovoId(e.id, ids, dove);
        attributi(e, dove, ids);
        entita.set(e.id, e);
    }
    /** @type {Map<string, import("./formato-er").Relazione>} */
    const relazioni = new Map();
    for (const r of lista(dati, "relazioni")) {
        const dove = () => "relazione " + citato(r.nome);
        nuovoId(r.id, ids, dove);
        attributi(r, dove, ids);
        for (const p of lista(r, "partecipazioni")) {
            nuovoId(p.id, ids, dove);
            if (!entita.has(p.entita)) throw new ErroreFile(dove() + ": partecipa un'entità che non esiste.");
            cardinalita(p);
        }
        relazioni.set(r.id, r);
    }
    for (const e of entita.values()) {
        const dove = () => "entità " + citato(e.nome);
        if (e.identificatore === undefined) e.identificatore = { attributi: [], relazioni: [] };
        const chiave = lista(e.identificatore, "attributi");
        const propriAttributi = lista(e, "attributi");
        // Most identifiers name one attribute or two of a few: a set only for a long list.
        const propri = chiave.length > 4 ? new Set(propriAttributi.map((a) => a.id)) : null;
        for (const a of chiave) {
            if (!(propri ? propri.has(a) : propriAttributi.some((x) => x.id === a))) {
                throw new ErroreFile(dove() + ": l'identificatore nomina un attributo che non è dell'entità.");
            }
        }
        for (const alt of e.identificatoriAlternativi || []) {
            for (const a of alt.attributi) {
                if (!propriAttributi.some((x) => x.id === a)) throw new ErroreFile(dove() + ": un identificatore alternativo nomina un attributo che non è dell'entità.");
            }
        }
        for (const r of lista(e.identificatore, "relazioni")) {
            const rel = relazioni.get(r);
            if (!rel || !lista(rel, "partecipazioni").some((p) => p.entita === e.id)) {
                throw new ErroreFile(dove() + ": l'identificatore esterno passa per una relazione a cui l'entità non partecipa.");
            }
        }
    }
    for (const g of lista(dati, "generalizzazioni")) {
        nuovoId(g.id, ids, () => "generalizzazione");
        if (!entita.has(g.padre)) throw new ErroreFile("una generalizzazione ha un padre che non esiste.");
        for (const f of lista(g, "figli")) {
            if (!entita.has(f)) throw new ErroreFile("una generalizzazione ha un figlio che non esiste.");
        }
        if (g.totale === undefined) g.totale = false;
        if (g.esclusiva === undefined) g.esclusiva = true;
        if (g.strategia === undefined) g.strategia = "padre";
    }
    return /** @type {Schema} */ (dati);
}
