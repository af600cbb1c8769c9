// From an E-R schema to relational tables, by the textbook rules. The schema is taken as sound
// (traduci.js refuses one that Verifica finds errors in); what the rules cannot translate is
// refused here with an ErroreTraduzione that names the construct.
//
// Every table, column, key and constraint keeps where it came from: `origine`, the ids of the
// constructs of the schema that made it (first the one it is about), and `regola`, the rule in
// words. Constraints that the tables cannot hold are kept as notes (`note`).
//
// Generalizations are first replaced in a copy of the schema, each by the strategy it names,
// the deepest ones first; every piece of that copy keeps the id of the piece it comes from
// (`orig`). Then every entity becomes a table, and each relationship a foreign key or a table.
import { ErroreTraduzione } from "../modello/errori.js";
import { leggiTipo, TIPO_PREDEFINITO } from "../modello/tipi.js";
import { latoDi, fusioneImpedita } from "./lato.js";

export { ErroreTraduzione };

/** @typedef {import("../modello/schema").Schema} Schema */
/** @typedef {import("../modello/schema").Letto<Schema>} SchemaLetto */
/** @typedef {import("./tabelle").EntitaL} EntitaL */
/** @typedef {import("./tabelle").RelazioneL} RelazioneL */
/** @typedef {import("./tabelle").AttributoL} AttributoL */
/** @typedef {import("./tabelle").PartecipazioneL} PartecipazioneL */
/** @typedef {import("./tabelle").GeneralizzazioneL} GeneralizzazioneL */
/** @typedef {import("./tabelle").SchemaL} SchemaL */
/** @typedef {import("./tabelle").NotaGen} NotaGen */
/** @typedef {import("./tabelle").Colonna} Colonna */
/** @typedef {import("./tabelle").Esterna} Esterna */
/** @typedef {import("./tabelle").Espressione} Espressione */
/** @typedef {import("./tabelle").TabellaDati} TabellaDati */

/** @type {[import("../modello/schema").Strategia, string][]} */
export const STRATEGIE = [["padre", "accorpa i figli nel padre"], ["figli", "accorpa il padre nei figli"], ["relazioni", "sostituisci con relazioni"]];

/** @param {{ readonly max: import("../modello/schema").Max }} a */
export function multivalore(a) {
    return a.max === "N" || a.max > 1;
}

/** @param {{ min: number, max: import("../modello/schema").Max }} c */
const card = (c) => "(" + c.min + "," + c.max + ")";
/** @param {string} s */
const lc = (s) => s.toLowerCase();

// --- generalizations ------------------------------------------------------------------------

/**
 * @param {SchemaLetto} schema
 * @returns {SchemaL}
 */
function copiaConOrigini(schema) {
    /** @type {SchemaL} */
    const s = JSON.parse(JSON.stringify(schema));
    // Names as the user reads them: spaces at the ends would make MariaDB refuse the table.
    /** @param {{ id: string, orig?: string, nome?: string, ruolo?: string }} x */
    const segna = (x) => { x.orig = x.id; if (typeof x.nome === "string") x.nome = x.nome.trim(); if (typeof x.ruolo === "string") x.ruolo = x.ruolo.trim() || undefined; };
    for (const e of s.entita) {
        segna(e);
        for (const a of e.attributi) { segna(a); for (const c of a.componenti || []) segna(c); }
    }
    for (const r of s.relazioni) {
        segna(r);
        for (const a of r.attributi) { segna(a); for (const c of a.componenti || []) segna(c); }
        for (const p of r.partecipazioni) segna(p);
    }
    for (const g of s.generalizzazioni) segna(g);
    return s;
}

/**
 * @template T
 * @param {T} x
 * @returns {T}
 */
const clona = (x) => JSON.parse(JSON.stringify(x));

// A name for the type column that no attribute of the entity or of its children has yet; named
// after the parent when the parent is itself a child (its own parent's type is "Tipo").
/**
 * @param {EntitaL} padre
 * @param {GeneralizzazioneL} g
 * @param {EntitaL[]} figli
 * @param {boolean} figlioAncheLui
 */
function nomeDelTipo(padre, g, figli, figlioAncheLui) {
    const usati = new Set([padre, ...figli].flatMap((e) => e.attributi.map((a) => lc(a.nome))));
    const nomi = ["Tipo", "Tipo" + padre.nome, "Tipo" + figli.map((f) => f.nome).join("")];
    if (figlioAncheLui) nomi.unshift(nomi.splice(1, 1)[0]);
    for (const n of nomi) if (!usati.has(lc(n))) return n;
    throw new ErroreTraduzione("La generalizzazione di «" + padre.nome + "» non trova un nome libero per la colonna del tipo: rinomina l'attributo «Tipo» di «" + padre.nome + "».", [g.orig]);
}

/**
 * @param {SchemaLetto} schema
 * @param {NotaGen[]} note
 * @returns {SchemaL}
 */
function senzaGeneralizzazioni(schema, note) {
    const s = copiaConOrigini(schema);
    // Ids for the pieces the strategies make, apart from the schema's own.
    let contatore = 0;
    /** @param {string} p */
    const nuovoId = (p) => "_t" + p + (++contatore);
    // Where the rows of an entity that a strategy took away went (for the notes).
    /** @type {Map<string, string>} */
    const andata = new Map();
    s.dove = (id) => { for (let i = 0; andata.has(id) && i < 1000; i++) id = /** @type {string} */ (andata.get(id)); return id; };
    // Entities by id, and the relationships each takes part in, kept up to date as the strategies
    // move them: each generalization reads only its own entities' (a schema of thousands of
    // generalizations looked through every entity and relationship for each one). Entities and
    // relationships taken away leave their lists at the end.
    const perId = new Map(s.entita.map((e) => [e.id, e]));
    /** @param {string} id */
    const ent = (id) => perId.get(id);
    /** @type {Set<EntitaL>} */
    const entitaVia = new Set();
    /** @type {Set<RelazioneL>} */
    const relazioniVia = new Set();
    /** @type {Map<RelazioneL, number>} the relationships' order in the list */
    const posto = new Map(s.relazioni.map((r, i) => [r, i]));
    /** @type {Map<string, Set<RelazioneL>>} */
    const relazioniDi = new Map();
    /** @param {RelazioneL} r */
    const aggiungi = (r) => {
        if (!posto.has(r)) posto.set(r, posto.size);
        for (const p of r.partecipazioni) {
            let l = relazioniDi.get(p.entita);
            if (!l) relazioniDi.set(p.entita, (l = new Set()));
            l.add(r);
        }
    };
    s.relazioni.forEach(aggiungi);
    // Those entity id takes part in, in the list's order.
    /** @param {string} id */
    const partecipate = (id) => [...(relazioniDi.get(id) || [])].filter((r) => !relazioniVia.has(r) && r.partecipazioni.some((p) => p.entita === id))
        .sort((a, b) => /** @type {number} */ (posto.get(a)) - /** @type {number} */ (posto.get(b)));
    // Deepest first: a generalization whose parent has more ancestors comes earlier.
    /** @type {Map<string, string>} */
    const genitore = new Map();
    for (const g of s.generalizzazioni) for (const f of g.figli) genitore.set(f, g.padre);
    /** @param {string} id */
    const profondita = (id) => { let n = 0; for (let x = id; genitore.has(x) && n <= genitore.size; x = /** @type {string} */ (genitore.get(x))) n++; return n; };
    const ordine = s.generalizzazioni.map((g, i) => /** @type {const} */ ([g, profondita(g.padre), i])).sort((a, b) => b[1] - a[1] || a[2] - b[2]).map(([g]) => g);
    for (const g of ordine) {
        const padre = ent(g.padre);
        const figli = /** @type {EntitaL[]} */ (g.figli.map(ent).filter(Boolean));
        if (!padre || !figli.length) continue;
        const nomi = figli.map((f) => "«" + f.nome + "»").join(", ");
        if (g.strategia === "figli") {
            // The parent's attributes, identifier and relationships go to each child.
            /** @type {Map<string, RelazioneL>} relationship id + child id -> copy */
            const copie = new Map();
            for (const r of partecipate(padre.id)) {
                relazioniVia.add(r);
                for (const f of figli) {
                    const c = clona(r);
                    c.id = nuovoId("r");
                    c.nome = r.nome + "_" + f.nome;
                    const altre = r.partecipazioni.filter((p) => p.entita !== padre.id);
                    c.sdoppiata = { chiave: r.orig + " " + g.orig, nome: r.nome, figli: figli.map((x) => x.nome), esclusiva: g.esclusiva,
                        almenoUno: altre.length === 1 && altre[0].min > 0, padre: padre.nome, g: g.orig };
                    for (const p of c.partecipazioni) {
                        p.id = nuovoId("p");
                        if (p.entita === padre.id) { p.entita = f.id; p.delFiglio = true; }
                        else if (figli.length > 1) p.min = 0;
                    }
                    copie.set(r.id + " " + f.id, c);
                    s.relazioni.push(c);
                    aggiungi(c);
                }
                for (const p of r.partecipazioni.filter((p) => p.entita !== padre.id && p.min > 0 && figli.length > 1)) {
                    const altra = ent(p.entita);
                    if (altra) note.push({ entita: altra.id, sdoppiata: r.orig + " " + g.orig, testo: "ogni «" + altra.nome + "» partecipa a «" + r.nome + "» con uno fra " + nomi + ", come faceva con «" + padre.nome + "»", origine: [r.orig, g.orig] });
                }
            }
            for (const f of figli) {
                /** @type {Map<string, string>} */
                const mappa = new Map();
                const attributi = padre.attributi.map((a) => { const c = { ...clona(a), id: nuovoId("a"), diPadre: a.diPadre || padre.nome }; mappa.set(a.id, c.id); return c; });
                f.attributi = [...attributi, ...f.attributi];
                // Every attribute and relationship of the parent's identifier has its copy just made.
                f.identificatore = {
                    attributi: padre.identificatore.attributi.map((a) => /** @type {string} */ (mappa.get(a))),
                    relazioni: padre.identificatore.relazioni.map((r) => /** @type {RelazioneL} */ (copie.get(r + " " + f.id)).id),
                };
                // The parent's other identifiers hold in each child's table, on the copies.
                const delPadre = (padre.identificatoriAlternativi || []).map((alt) => ({ ...alt, attributi: alt.attributi.map((a) => /** @type {string} */ (mappa.get(a))),
                    di: alt.di || " alternativo di «" + padre.nome + "», accorpato nel figlio «" + f.nome + "»" }));
                if (delPadre.length) f.identificatoriAlternativi = [...delPadre, ...(f.identificatoriAlternativi || [])];
            }
            // Across the children's tables nothing holds them.
            if (figli.length > 1) {
                for (const alt of padre.identificatoriAlternativi || []) {
                    const quali = alt.attributi.map((a) => "«" + (padre.attributi.find((x) => x.id === a) || { nome: "?" }).nome + "»").join(", ");
                    if (!quali) continue;
                    note.push({ entita: figli[0].id, origine: [padre.orig, g.orig],
                        testo: (g.esclusiva ? "uno stesso valore di " + quali + " non sta in due fra " : "uno stesso valore di " + quali + " in più fra ") + nomi +
                            (g.esclusiva ? "" : " è della stessa istanza di «" + padre.nome + "»") + " (un identificatore alternativo di «" + padre.nome + "»)" });
                }
            }
            if (g.esclusiva && figli.length > 1) note.push({ entita: figli[0].id, testo: "nessuna istanza di «" + padre.nome + "» sta in due fra " + nomi + " (la generalizzazione è esclusiva)", origine: [g.orig] });
            for (const h of s.generalizzazioni) {
                if (h !== g) h.figli = h.figli.flatMap((x) => (x === padre.id ? figli.map((f) => f.id) : [x]));
            }
            andata.set(padre.id, figli[0].id);
            entitaVia.add(padre);
            perId.delete(padre.id);
        } else if (g.strategia === "relazioni") {
            for (const f of figli) {
                /** @type {RelazioneL} */
                const r = { id: nuovoId("r"), orig: g.orig, nome: f.nome + "_" + padre.nome, x: 0, y: 0, attributi: [], daGeneralizzazione: true,
                    partecipazioni: [{ id: nuovoId("p"), orig: g.orig, entita: f.id, min: 1, max: 1 }, { id: nuovoId("p"), orig: g.orig, entita: padre.id, min: 0, max: 1 }] };
                s.relazioni.push(r);
                aggiungi(r);
                f.identificatore = { attributi: [], relazioni: [r.id] };
            }
            if (g.totale) note.push({ entita: padre.id, testo: "ogni istanza di «" + padre.nome + "» sta anche in " + (figli.length > 1 ? "uno fra " : "") + nomi + " (la generalizzazione è totale)", origine: [g.orig] });
            if (g.esclusiva && figli.length > 1) note.push({ entita: padre.id, testo: "nessuna istanza di «" + padre.nome + "» sta in due fra " + nomi + " (la generalizzazione è esclusiva)", origine: [g.orig] });
        } else {
            // The children's attributes and relationships go to the parent, optional, with a
            // column that says which child each row is.
            /** @type {AttributoL} */
            const tipo = { id: nuovoId("a"), orig: g.orig, nome: nomeDelTipo(padre, g, figli, genitore.has(padre.id)), min: g.totale ? 1 : 0, max: g.esclusiva ? 1 : "N",
                tipo: "VARCHAR(" + Math.max(30, ...figli.map((f) => f.nome.length)) + ")",
                discriminatore: { g: g.orig, padre: padre.nome, valori: figli.map((f) => f.nome), esclusiva: g.esclusiva, totale: g.totale } };
            for (const f of figli) {
                for (const a of f.attributi) {
                    // In place: an attribute merged up a chain of generalizations takes one more
                    // at each level, and copying the list each time would be quadratic in the chain.
                    (a.coperture ??= []).push({ g: g.orig, figlio: f.nome, obbligatorio: a.min >= 1 && !multivalore(a) });
                    padre.attributi.push({ ...a, min: 0 });
                }
                const delFiglio = (f.identificatoriAlternativi || []).map((alt) => ({ ...alt, di: alt.di || " alternativo di «" + f.nome + "», accorpato in «" + padre.nome + "»" }));
                if (delFiglio.length) padre.identificatoriAlternativi = [...(padre.identificatoriAlternativi || []), ...delFiglio];
                for (const r of partecipate(f.id)) {
                    for (const p of r.partecipazioni) {
                        if (p.entita !== f.id) continue;
                        (p.coperture ??= []).push({ g: g.orig, figlio: f.nome, obbligatorio: p.min >= 1, min: p.min });
                        p.entita = padre.id;
                        p.min = 0;
                    }
                    aggiungi(r);
                }
                for (const h of s.generalizzazioni) {
                    if (h.padre === f.id) h.padre = padre.id;
                    h.figli = h.figli.map((x) => (x === f.id ? padre.id : x));
                }
            }
            padre.attributi.push(tipo);
            if (!g.esclusiva) note.push({ entita: padre.id, testo: "le colonne dei figli (" + nomi + ") hanno un valore solo per le righe del tipo corrispondente", origine: [g.orig] });
            for (const f of figli) andata.set(f.id, padre.id);
            for (const f of figli) {
                entitaVia.add(f);
                perId.delete(f.id);
            }
        }
    }
    s.entita = s.entita.filter((e) => !entitaVia.has(e));
    s.relazioni = s.relazioni.filter((r) => !relazioniVia.has(r));
    s.generalizzazioni = [];
    return s;
}

// The one-to-one relationships whose two entities the designer made one table (lato "fusione",
// both sides (1,1)): the first entity takes the second's attributes, its identifiers as alternative
// ones, its relationships, and the relationship's own attributes; the relationship goes. Where they
// cannot be one table (fusioneImpedita: Verifica says why), the relationship is translated as
// the textbook does.
/**
 * @param {SchemaL} s
 * @param {SchemaLetto} schema
 */
function accorpaUnoAUno(s, schema) {
    /** @type {Map<string, string>} the entity taken in -> the one that took it */
    const dove = new Map();
    const prima = s.dove;
    s.dove = (id) => { let x = prima(id); for (let i = 0; dove.has(x) && i < 1000; i++) x = /** @type {string} */ (dove.get(x)); return x; };
    for (const originale of schema.relazioni) {
        if (originale.lato !== "fusione" || fusioneImpedita(schema, originale) !== null) continue;
        const r = s.relazioni.find((x) => x.orig === originale.id);
        const a = r && s.entita.find((e) => e.id === r.partecipazioni[0].entita);
        const b = r && s.entita.find((e) => e.id === r.partecipazioni[1].entita);
        // Made one already, through another relationship: nothing more to take.
        if (!r || !a || !b || a === b || b.identificatore.relazioni.length) continue;
        /** @type {(x: { nome: string }) => (at: AttributoL) => AttributoL} */
        const daDi = (x) => (at) => ({ ...at, accorpato: at.accorpato || x.nome });
        a.attributi.push(...b.attributi.map(daDi(b)), ...r.attributi.map(daDi(r)));
        const di = " di «" + b.nome + "», accorpata in «" + a.nome + "»";
        a.identificatoriAlternativi = [...(a.identificatoriAlternativi || []), { attributi: b.identificatore.attributi, di },
            ...(b.identificatoriAlternativi || []).map((alt) => ({ ...alt, di: alt.di || " alternativo" + di }))];
        a.accorpate = [...(a.accorpate || []), { nome: b.nome, orig: b.orig, relazione: r.nome, origRelazione: r.orig }, ...(b.accorpate || [])];
        s.relazioni = s.relazioni.filter((x) => x !== r);
        for (const x of s.relazioni) for (const p of x.partecipazioni) if (p.entita === b.id) p.entita = a.id;
        s.entita = s.entita.filter((e) => e !== b);
        dove.set(b.id, a.id);
    }
}

// --- tables ---------------------------------------------------------------------------------

/** @implements {TabellaDati} */
class Tabella {
    /**
     * @param {string} nome
     * @param {string[]} origine
     * @param {string} regola
     */
    constructor(nome, origine, regola) {
        this.nome = nome;
        this.origine = origine;
        this.regola = regola;
        /** @type {Colonna[]} */
        this.colonne = [];
        /** @type {string[]} */
        this.chiave = [];
        this.regolaChiave = "";
        /** @type {Esterna[]} */
        this.esterne = [];
        /** @type {import("./tabelle").Unica[]} */
        this.uniche = [];
        /** @type {import("./tabelle").Controllo[]} */
        this.controlli = [];
        /** @type {import("./tabelle").Nota[]} */
        this.note = [];
    }
    // The columns by their name in lower case: a table of thousands of columns checks each name
    // in one step.
    /** @type {Map<string, Colonna>} */
    #perNome = new Map();
    /**
     * @param {string} nome
     * @param {import("../modello/tipi.js").Tipo} tipo
     * @param {boolean} nulla
     * @param {string[]} origine
     * @param {string} regola
     * @param {Partial<Colonna>} [extra]
     * @returns {Colonna}
     */
    colonna(nome, tipo, nulla, origine, regola, extra = {}) {
        const gia = this.#perNome.get(lc(nome));
        if (gia) {
            throw new ErroreTraduzione("Nella tabella «" + this.nome + "» due colonne si chiamerebbero «" + nome + "» (" + gia.regola + "; " + regola +
                "): rinomina uno dei due elementi, o dai un ruolo alla partecipazione.", [...gia.origine, ...origine]);
        }
        const c = { nome, tipo, nulla, origine, regola, ...extra };
        this.colonne.push(c);
        this.#perNome.set(lc(nome), c);
        return c;
    }
    /** @param {string} nome */
    libera(nome) {
        return !this.#perNome.has(lc(nome));
    }
    // Columns that refer to the key of table u. Each candidate is a base name; the first whose
    // columns are all free is taken (one key column: the base itself; more: base_column).
    /**
     * @param {TabellaDati} u
     * @param {string[]} candidati
     * @param {boolean} nulla
     * @param {string[]} origine
     * @param {string} regola
     * @param {Partial<Colonna>} [extra]
     * @returns {Esterna}
     */
    riferimento(u, candidati, nulla, origine, regola, extra = {}) {
        /** @param {string} b */
        const nomi = (b) => (u.chiave.length === 1 ? [b] : u.chiave.map((k) => b + "_" + k));
        const base = candidati.find((b) => nomi(b).every((n) => this.libera(n))) ?? candidati[0];
        const cols = u.chiave.map((k, i) => {
            const c = colonnaDi(u, k);
            return this.colonna(nomi(base)[i], c.tipo, nulla, origine, regola, extra).nome;
        });
        /** @type {Esterna} */
        const f = { colonne: cols, tabella: u.nome, riferite: u.chiave.slice(), nulla, origine, regola };
        this.esterne.push(f);
        // An optional reference of more columns: all of them, or none. Under SQL's default
        // matching a row whose columns are half NULL refers to nothing and is still accepted.
        if (nulla && cols.length > 1) {
            this.controlli.push({ espressione: X.o(X.e(...cols.map(X.nullo)), X.e(...cols.map(X.nonNullo))), origine,
                regola: cols.map((c) => "«" + c + "»").join(", ") + " tutte nulle o tutte presenti: " + regola, tutteONessuna: cols });
        }
        return f;
    }
}

// The column of a table with the name given, which the caller knows to be there (a key's, or
// one just made).
/**
 * @param {TabellaDati} t
 * @param {string} nome
 * @returns {Colonna}
 */
function colonnaDi(t, nome) {
    const c = t.colonne.find((x) => x.nome === nome);
    if (!c) throw new Error("no column " + nome + " in " + t.nome);
    return c;
}

// A value of a map that the caller knows to hold the key.
/**
 * @template K, V
 * @param {Map<K, V>} m
 * @param {K} k
 * @returns {V}
 */
function di(m, k) {
    const v = m.get(k);
    if (v === undefined) throw new Error("missing " + String(k));
    return v;
}

// CHECK expressions, as small trees that each dialect writes: in, null, notnull, eq, ne, and, or.
export const X = {
    /** @type {(nome: string, valori: string[]) => Espressione} */
    in: (nome, valori) => ({ op: "in", nome, valori }),
    /** @type {(nome: string) => Espressione} */
    nullo: (nome) => ({ op: "null", nome }),
    /** @type {(nome: string) => Espressione} */
    nonNullo: (nome) => ({ op: "notnull", nome }),
    /** @type {(nome: string, valore: string) => Espressione} */
    eq: (nome, valore) => ({ op: "eq", nome, valore }),
    /** @type {(nome: string, valore: string) => Espressione} */
    ne: (nome, valore) => ({ op: "ne", nome, valore }),
    /** @type {(...args: Espressione[]) => Espressione} */
    e: (...args) => (args.length === 1 ? args[0] : { op: "and", args }),
    /** @type {(...args: Espressione[]) => Espressione} */
    o: (...args) => (args.length === 1 ? args[0] : { op: "or", args }),
};

// The translation itself, for a schema without errors. A fault of the translation code still
// gives a message, never a half result.
/**
 * @param {SchemaLetto} schema
 * @returns {Tabella[]}
 */
export function tabelleDi(schema) {
    try {
        const tabelle = relazionale(schema);
        nomiAccettabili(tabelle);
        return tabelle;
    } catch (e) {
        if (e instanceof ErroreTraduzione) throw e;
        throw new ErroreTraduzione("La traduzione si è fermata per un errore interno (" + (e instanceof Error ? e.message : String(e)) + "): non c'è un risultato da mostrare.");
    }
}

// PostgreSQL cuts names longer than 63 bytes (and two long names could become one); MariaDB
// refuses names longer than 64 characters.
const LIMITE = 63;
/** @param {TabellaDati[]} tabelle */
function nomiAccettabili(tabelle) {
    /** @param {string} s */
    const byte = (s) => new TextEncoder().encode(s).length;
    for (const t of tabelle) {
        if (byte(t.nome) > LIMITE) throw new ErroreTraduzione("Il nome della tabella «" + t.nome + "» (" + t.regola + ") è più lungo di " + LIMITE + " byte, più di quanto un database accetti: accorcia il nome.", t.origine);
        for (const c of t.colonne) {
            if (byte(c.nome) > LIMITE) throw new ErroreTraduzione("Il nome della colonna «" + c.nome + "» della tabella «" + t.nome + "» (" + c.regola + ") è più lungo di " + LIMITE + " byte, più di quanto un database accetti: accorcia il nome o dai un ruolo più breve.", c.origine);
        }
    }
}

/**
 * @param {SchemaLetto} schema
 * @returns {Tabella[]}
 */
function relazionale(schema) {
    /** @type {NotaGen[]} */
    const noteGen = [];
    const s = senzaGeneralizzazioni(schema, noteGen);
    accorpaUnoAUno(s, schema);
    /** @type {Tabella[]} */
    const tabelle = [];
    /** @type {Map<string, Tabella>} */
    const perNome = new Map();
    /** @type {(nome: string, origine: string[], regola: string) => Tabella} */
    const nuovaTabella = (nome, origine, regola) => {
        const gia = perNome.get(lc(nome));
        if (gia) {
            throw new ErroreTraduzione("Due tabelle si chiamerebbero «" + nome + "» (" + gia.regola + "; " + regola + "): rinomina uno dei due elementi.", [...gia.origine, ...origine]);
        }
        const t = new Tabella(nome, origine, regola);
        perNome.set(lc(nome), t);
        tabelle.push(t);
        return t;
    };
    const entita = new Map(s.entita.map((e) => [e.id, e]));
    /** @param {string} id */
    const nomeEnt = (id) => di(entita, id).nome;
    /** @type {Map<string, Tabella>} */
    const perEntita = new Map();
    const esterni = new Set(s.entita.flatMap((e) => e.identificatore.relazioni));
    const relazione = new Map(s.relazioni.map((r) => [r.id, r]));
    /** @type {(r: RelazioneL, e: EntitaL) => PartecipazioneL | undefined} */
    const partecipa = (r, e) => r.partecipazioni.find((p) => p.entita === e.id);
    /** @type {(r: RelazioneL, e: EntitaL) => PartecipazioneL} */
    const altra = (r, e) => r.partecipazioni.find((p) => p !== partecipa(r, e)) || r.partecipazioni[1];


    // Where each relationship goes: one-to-many and one-to-one into the table of one side (lato.js).
    // Returns relationship id -> index of the participation whose table takes the key.
    function doveVaOgniRelazione() {
        /** @type {Map<string, number>} */
        const lato = new Map();
        for (const r of s.relazioni) {
            if (esterni.has(r.id)) continue;
            const l = latoDi(r);
            if (l !== undefined) lato.set(r.id, l);
        }
        return lato;
    }

    // How many times each entity's table refers to each other entity without a role: a second
    // reference is named after its relationship.
    function riferimentiSenzaRuolo() {
        /** @type {Map<string, number>} */
        const quante = new Map();
        /** @type {(da: string, verso: string) => unknown} */
        const conta = (da, verso) => quante.set(da + " " + verso, (quante.get(da + " " + verso) || 0) + 1);
        for (const e of s.entita) for (const rid of e.identificatore.relazioni) {
            const r = di(relazione, rid);
            const p = altra(r, e);
            if (!p.ruolo) conta(e.id, p.entita);
        }
        for (const r of s.relazioni) {
            const l = lato.get(r.id);
            if (l === undefined) continue;
            const qui = r.partecipazioni[l], la = r.partecipazioni[1 - l];
            if (!la.ruolo && qui.entita !== la.entita) conta(qui.entita, la.entita);
        }
        return quante;
    }

    /** @type {(da: string, r: RelazioneL, p: PartecipazioneL, proprio: boolean) => string[]} */
    const candidati = (da, r, p, proprio) => {
        const verso = nomeEnt(p.entita);
        if (p.ruolo) return [p.ruolo, p.ruolo + r.nome, r.nome + "_" + p.ruolo];
        if (!proprio && da === p.entita) return [r.nome, verso + r.nome];
        if ((quante.get(da + " " + p.entita) || 0) > 1) return [verso + r.nome, r.nome + "_" + verso];
        return [verso, verso + r.nome, r.nome + "_" + verso];
    };

    /** @type {(t: Tabella, a: AttributoL, nulla: boolean, regola: string, extra?: Partial<Colonna>) => string[]} */
    const colonneAttributo = (t, a, nulla, regola, extra = {}) => {
        const tipo = a.tipo === undefined || a.tipo === "" ? TIPO_PREDEFINITO : leggiTipo(a.tipo);
        // Verifica refuses such a type first; nothing that is not one ever reaches the SQL.
        if (!tipo) throw new ErroreTraduzione("L'attributo «" + a.nome + "» ha un tipo che non si legge come un tipo SQL.", [a.orig]);
        const conCoperture = a.coperture ? { coperture: a.coperture } : {};
        if (a.componenti && a.componenti.length) {
            return a.componenti.map((c) => t.colonna(a.nome + "_" + c.nome, tipo, nulla, [c.orig ?? c.id, a.orig], "dal componente «" + c.nome + "» dell'attributo composto «" + a.nome + "»" + regola, { ...conCoperture, ...extra }).nome);
        }
        const col = t.colonna(a.nome, tipo, nulla, [a.orig], (a.discriminatore ? "dalla generalizzazione di «" + a.discriminatore.padre + "», accorpata nel padre: dice di quale figlio è la riga" : "dall'attributo «" + a.nome + "»" + regola),
            { ...conCoperture, ...extra });
        const d = a.discriminatore;
        if (d) {
            col.discriminatore = d;
            t.controlli.push({ espressione: X.in(col.nome, d.valori), origine: [a.orig], regola: "i valori del tipo: " + d.valori.map((v) => "«" + v + "»").join(", ") });
        }
        return [col.nome];
    };
    // The participations of a relationship in words, in the order the relational text has them:
    // "fra «Impiegato» (1,1) e «Dipartimento» (0,N)".
    /** @param {PartecipazioneL[]} ps */
    const fra = (ps) => {
        // A merged child's participation: the parent's rows of that child, with the child's own minimum.
        const v = ps.map((p) => { const k = p.coperture && p.coperture[0]; return "«" + nomeEnt(p.entita) + "» " + (k ? "di tipo «" + k.figlio + "» " + card({ min: k.min ?? p.min, max: p.max }) : card(p)); });
        return "fra " + (v.length > 1 ? v.slice(0, -1).join(", ") + " e " + v[v.length - 1] : v[0]);
    };
    /** @param {{ nome: string }} x */
    const daDi = (x) => " di «" + x.nome + "»";
    // Whose attribute it was before a generalization moved it.
    /** @type {(a: AttributoL, e: EntitaL) => string} */
    const diChi = (a, e) => (a.coperture ? " di «" + a.coperture[0].figlio + "», accorpato in «" + e.nome + "»"
        : a.diPadre ? " di «" + a.diPadre + "», accorpato nel figlio «" + e.nome + "»" : a.accorpato ? " di «" + a.accorpato + "», accorpato in «" + e.nome + "»" : daDi(e));

    // Multivalued attributes of an entity or a relationship: a table each, keyed by the key of
    // the table that holds the owner and the value.
    /** @type {(proprietario: EntitaL | RelazioneL, t: Tabella, nomeBase: string) => void} */
    const multivalori = (proprietario, t, nomeBase) => {
        for (const a of proprietario.attributi.filter(multivalore)) {
            const m = nuovaTabella(nomeBase + "_" + a.nome, [a.orig, proprietario.orig], "dall'attributo multivalore «" + a.nome + "»" + (a.accorpato ? diChi(a, /** @type {EntitaL} */ (proprietario)) : daDi(proprietario)) + " " + card(a) + ": una tabella con la chiave di «" + t.nome + "» e il valore");
            const f = m.riferimento(t, [t.nome, t.nome + "_" + a.nome], false, [proprietario.orig], "riferisce la riga di «" + t.nome + "» a cui appartiene il valore");
            m.chiave.push(...f.colonne);
            m.chiave.push(...colonneAttributo(m, { ...a, min: 1, max: 1 }, false, daDi(proprietario) + ", un valore per riga"));
            m.regolaChiave = "la chiave di «" + t.nome + "» con il valore";
            if (a.min > 0) m.note.push({ testo: "ogni riga di «" + t.nome + "» ha almeno " + (a.min === 1 ? "un valore" : a.min + " valori") + " di «" + a.nome + "»", origine: [a.orig] });
            if (a.max !== "N") m.note.push({ testo: "ogni riga di «" + t.nome + "» ha al più " + a.max + " valori di «" + a.nome + "»", origine: [a.orig] });
        }
    };

    // A reference to a parent's row that stands for one of its children (merged into it): the
    // row referred to must be of that child, which no constraint of the referring table can see.
    /** @type {(t: Tabella, r: RelazioneL, p: PartecipazioneL) => void} */
    const diFiglio = (t, r, p) => {
        for (const k of p.coperture || []) {
            t.note.push({ testo: "le righe di «" + nomeEnt(p.entita) + "» a cui «" + t.nome + "» si riferisce tramite «" + r.nome + "» sono di tipo «" + k.figlio + "»", origine: [r.orig, p.orig, k.g] });
        }
    };
    /** @type {(r: RelazioneL, p: PartecipazioneL) => void} */
    const nonImposto = (r, p) => {
        const t = di(perEntita, p.entita);
        const e = di(entita, p.entita);
        /** @type {(min: number) => string} */
        const almeno = (min) => "partecipa ad almeno " + (min === 1 ? "un'istanza" : min + " istanze") + " di «" + r.nome + "»";
        if (p.min > 0) t.note.push({ testo: "ogni «" + e.nome + "» " + almeno(p.min), origine: [r.orig, p.orig] });
        // A child merged into its parent took part for its own rows only: its minimum, which the
        // parent's rows no longer have, is theirs.
        for (const k of p.coperture || []) {
            if (k.min) t.note.push({ testo: "ogni «" + e.nome + "» di tipo «" + k.figlio + "» " + almeno(k.min), origine: [r.orig, p.orig, k.g] });
        }
        if (p.max !== "N" && p.max > 1) t.note.push({ testo: "ogni «" + e.nome + "» partecipa ad al più " + p.max + " istanze di «" + r.nome + "»", origine: [r.orig, p.orig] });
    };

    // An entity's table, with its key: its identifier's attributes, and the keys of the
    // entities it is identified through, whose tables are made already (see below).
    // The identifier's attributes are the entity's own (the reader makes sure of it).
    /** @type {(e: EntitaL, aid: string) => AttributoL} */
    const attributoDi = (e, aid) => /** @type {AttributoL} */ (e.attributi.find((x) => x.id === aid));
    /** @type {(e: EntitaL) => void} */
    const tabellaDi = (e) => {
        const id = e.identificatore;
        const esterne = id.relazioni.map((rid) => di(relazione, rid));
        const fuse = e.accorpate || [];
        const t = nuovaTabella(e.nome, [e.orig, ...fuse.flatMap((f) => [f.orig, f.origRelazione])], fuse.length
            ? "dalle entità «" + e.nome + "», " + fuse.map((f) => "«" + f.nome + "»").join(", ") + ", accorpate in una tabella (" + fuse.map((f) => "«" + f.relazione + "»").join(", ") + ", uno a uno)"
            : "dall'entità «" + e.nome + "»");
        // The columns of each attribute, for the alternative identifiers.
        /** @type {Map<string, string[]>} */
        const colonneDi = new Map();
        for (const aid of id.attributi) {
            const a = attributoDi(e, aid);
            const c = colonneAttributo(t, a, false, diChi(a, e) + ", nell'identificatore");
            colonneDi.set(aid, c);
            t.chiave.push(...c);
        }
        const parti = id.attributi.map((aid) => "«" + attributoDi(e, aid).nome + "»");
        for (const r of esterne) {
            const p = altra(r, e);
            const u = di(perEntita, p.entita);
            const regola = r.daGeneralizzazione
                ? "dalla generalizzazione di «" + u.nome + "», sostituita con relazioni: chiave esterna verso «" + u.nome + "», che è anche la chiave"
                : "dall'identificatore esterno di «" + e.nome + "» tramite «" + r.nome + "»: chiave esterna verso «" + u.nome + "», parte della chiave";
            const f = t.riferimento(u, candidati(e.id, r, p, false), false, [r.orig, p.orig], regola);
            t.chiave.push(...f.colonne);
            parti.push("la chiave di «" + u.nome + "»");
            if (!r.daGeneralizzazione) nonImposto(r, p);
            for (const a of r.attributi.filter((a) => !multivalore(a))) colonneAttributo(t, a, a.min === 0, daDi(r));
        }
        t.regolaChiave = "dall'identificatore di «" + e.nome + "»: " + parti.join(", ");
        for (const a of e.attributi) {
            if (id.attributi.includes(a.id) || multivalore(a)) continue;
            colonneDi.set(a.id, colonneAttributo(t, a, a.min === 0, diChi(a, e)));
        }
        // Each other identifier: UNIQUE on its columns (NOT NULL already when its attributes are
        // required). One on the key's own columns says nothing more.
        for (const alt of e.identificatoriAlternativi || []) {
            const colonne = alt.attributi.flatMap((aid) => colonneDi.get(aid) || []);
            if (!colonne.length || (colonne.length === t.chiave.length && colonne.every((c) => t.chiave.includes(c)))) continue;
            const attributi = alt.attributi.map((aid) => attributoDi(e, aid));
            t.uniche.push({ colonne, nulla: t.colonne.some((c) => c.nulla && colonne.includes(c.nome)), origine: [e.orig, ...attributi.map((a) => a.orig)], chiaveAlternativa: true,
                regola: "dall'identificatore" + (alt.di || " alternativo" + daDi(e)) + ": " + attributi.map((a) => "«" + a.nome + "»").join(", ") });
        }
        perEntita.set(e.id, t);
    };
    // The procedure, as the textbook gives it: where each relationship goes, then a table for
    // each entity, one for each multivalued attribute, each relationship into a table of one
    // side or one of its own, and last the rules of the generalizations.
    const lato = doveVaOgniRelazione();
    const quante = riferimentiSenzaRuolo();
    // An entity's table after those of the entities it is identified through, in an order found
    // with a stack of its own (a chain of external identifiers may be as long as the schema), so
    // that tabellaDi finds them made; an entity met again while its own are being made means that
    // the external identifiers go round in a circle.
    /** @type {Set<string>} */
    const inCorso = new Set();
    for (const e of s.entita) {
        if (perEntita.has(e.id)) continue;
        /** @type {[EntitaL, number][]} */
        const pila = [[e, 0]];
        inCorso.add(e.id);
        while (pila.length) {
            const cima = pila[pila.length - 1];
            const x = cima[0], rel = x.identificatore.relazioni;
            if (cima[1] < rel.length) {
                const u = di(entita, altra(di(relazione, rel[cima[1]++]), x).entita);
                if (perEntita.has(u.id)) continue;
                if (inCorso.has(u.id)) throw new ErroreTraduzione("Gli identificatori esterni di «" + u.nome + "» girano in tondo: ogni entità sarebbe identificata tramite l'altra.", [u.orig]);
                inCorso.add(u.id);
                pila.push([u, 0]);
            } else {
                pila.pop();
                inCorso.delete(x.id);
                tabellaDi(x);
            }
        }
    }
    attributiMultivalore();
    for (const r of s.relazioni) {
        if (esterni.has(r.id)) continue;
        const l = lato.get(r.id);
        if (l !== undefined) relazioneInUnLato(r, l); else relazioneInTabellaPropria(r);
    }
    vincoliDelleGeneralizzazioni();
    return ordina(tabelle);

    // The tables of the multivalued attributes of each entity, and of the relationships it is
    // identified through.
    function attributiMultivalore() {
        for (const e of s.entita) {
            multivalori(e, di(perEntita, e.id), e.nome);
            for (const rid of e.identificatore.relazioni) {
                const r = di(relazione, rid);
                multivalori(r, di(perEntita, e.id), r.nome);
            }
        }
    }

    // One-to-many: the key goes to the side with maximum 1; one-to-one: to the (1,1) side.
    /**
     * @param {RelazioneL} r
     * @param {number} l the participation whose table takes the key
     */
    function relazioneInUnLato(r, l) {
            const ps = r.partecipazioni;
            const qui = ps[l], la = ps[1 - l];
            const t = di(perEntita, qui.entita);
            const regola = (r.daGeneralizzazione ? "dalla generalizzazione di «" + nomeEnt(la.entita) + "», sostituita con relazioni" : "dalla relazione «" + r.nome + "» " + fra([qui, la])) +
                ": chiave esterna in «" + t.nome + "»" + (qui.min === 0 ? ", facoltativa" : "");
            const f = t.riferimento(di(perEntita, la.entita), candidati(qui.entita, r, la, false), qui.min === 0, [r.orig, la.orig, qui.orig], regola,
                qui.coperture ? { coperture: qui.coperture } : {});
            if (r.sdoppiata && la.delFiglio) f.sdoppiata = r.sdoppiata;
            diFiglio(t, r, la);
            if (la.max === 1) t.uniche.push({ colonne: f.colonne, nulla: qui.min === 0, origine: [r.orig, la.orig], regola: "dalla relazione «" + r.nome + "» " + fra([qui, la]) + ": ogni «" + nomeEnt(la.entita) + "» al più una volta" });
            for (const a of r.attributi.filter((a) => !multivalore(a))) colonneAttributo(t, a, qui.min === 0 || a.min === 0, daDi(r), qui.coperture ? { coperture: qui.coperture } : {});
            multivalori(r, t, r.nome);
            nonImposto(r, la);
    }

    // Many-to-many, or more than two entities: a table of its own.
    /** @param {RelazioneL} r */
    function relazioneInTabellaPropria(r) {
        const ps = r.partecipazioni;
        for (const p of ps) {
            if (!p.ruolo && ps.filter((q) => q.entita === p.entita).length > 1) {
                throw new ErroreTraduzione("«" + nomeEnt(p.entita) + "» partecipa più volte a «" + r.nome + "»: dai un ruolo a ogni partecipazione, perché le colonne della tabella «" + r.nome + "» abbiano un nome che dica quale è quale.", [r.orig, p.orig]);
            }
        }
        const t = nuovaTabella(r.nome, [r.orig], "dalla relazione «" + r.nome + "» " + fra(ps) + ": una tabella propria, con le chiavi delle entità che lega");
        // An entity that takes part at most once is in at most one row: its key is the table's,
        // and the key of a second such entity is UNIQUE. Else the keys of all the entities.
        const unaVolta = ps.filter((p) => p.max === 1);
        for (const p of ps) {
            const daChiave = !unaVolta.length || p === unaVolta[0];
            const f = t.riferimento(di(perEntita, p.entita), candidati("r " + r.id, r, p, true), false, [p.orig, r.orig],
                "dalla partecipazione di «" + nomeEnt(p.entita) + "» a «" + r.nome + "»: chiave esterna" + (daChiave ? (unaVolta.length ? ", la chiave" : ", parte della chiave") : ""));
            if (daChiave) t.chiave.push(...f.colonne);
            else if (unaVolta.includes(p)) t.uniche.push({ colonne: f.colonne, nulla: false, origine: [r.orig, p.orig], regola: "dalla relazione «" + r.nome + "»: ogni «" + nomeEnt(p.entita) + "» al più una volta" });
            nonImposto(r, p);
            diFiglio(t, r, p);
        }
        t.regolaChiave = unaVolta.length
            ? "dalla relazione «" + r.nome + "»: la chiave di «" + nomeEnt(unaVolta[0].entita) + "», che vi partecipa al più una volta"
            : "dalla relazione «" + r.nome + "»: le chiavi delle entità che lega";
        for (const a of r.attributi.filter((x) => !multivalore(x))) colonneAttributo(t, a, a.min === 0, daDi(r));
        multivalori(r, t, r.nome);
    }

    // The rules of the generalizations that the tables can hold (CHECKs), and as notes those
    // they cannot, on the table that took the rows.
    function vincoliDelleGeneralizzazioni() {
        /** @type {Set<string>} */
        const scritte = new Set();
        for (const t of tabelle) { coperture(t); alternative(t, scritte); }
        for (const n of noteGen) if (n.sdoppiata === undefined || !scritte.has(n.sdoppiata)) di(perEntita, s.dove(n.entita)).note.push({ testo: n.testo, origine: n.origine });
    }
}

// Under "accorpa i figli nel padre", a column that came from a child has a value only for that
// child's rows, and a mandatory one always has it there: CHECKs on the type column.
/** @param {Tabella} t */
function coperture(t) {
    /** @type {Map<string, Colonna & { discriminatore: import("./tabelle").Discriminatore }>} */
    const tipi = new Map();
    for (const c of t.colonne) if (c.discriminatore && c.discriminatore.esclusiva) tipi.set(c.discriminatore.g, /** @type {Colonna & { discriminatore: import("./tabelle").Discriminatore }} */ (c));
    /** @type {Map<string, { tipo: Colonna & { discriminatore: import("./tabelle").Discriminatore }, figlio: string, colonne: Set<string>, obbligatorie: Set<string> }>} */
    const gruppi = new Map();
    for (const c of t.colonne) {
        for (const k of c.coperture || []) {
            const tipo = tipi.get(k.g);
            if (!tipo) continue;
            const chiave = k.g + "\u0000" + k.figlio;
            let gr = gruppi.get(chiave);
            if (!gr) gruppi.set(chiave, (gr = { tipo, figlio: k.figlio, colonne: new Set(), obbligatorie: new Set() }));
            gr.colonne.add(c.nome);
            if (k.obbligatorio) gr.obbligatorie.add(c.nome);
        }
    }
    for (const { tipo, figlio, colonne: tutte, obbligatorie: dovute } of gruppi.values()) {
        const colonne = [...tutte], obbligatorie = [...dovute];
        const origine = [tipo.discriminatore.g];
        const elenco = colonne.map((c) => "«" + c + "»").join(", ");
        t.controlli.push({
            espressione: X.o(X.e(X.nonNullo(tipo.nome), X.eq(tipo.nome, figlio)), X.e(...colonne.map(X.nullo))),
            origine, regola: "solo le righe di tipo «" + figlio + "» hanno " + elenco,
        });
        if (obbligatorie.length) {
            t.controlli.push({
                espressione: X.o(X.nullo(tipo.nome), X.ne(tipo.nome, figlio), X.e(...obbligatorie.map(X.nonNullo))),
                origine, regola: "le righe di tipo «" + figlio + "» hanno sempre " + obbligatorie.map((c) => "«" + c + "»").join(", "),
            });
        }
    }
}

// Under "accorpa il padre nei figli" a relationship of the parent becomes one for each child. Where
// the copies are foreign keys of one table, a CHECK says that a row refers to one child at most
// (exclusive generalization), and to one at least (where every row took part with the parent).
/**
 * @param {Tabella} t
 * @param {Set<string>} scritte
 */
function alternative(t, scritte) {
    /** @type {Map<string, { d: import("./tabelle").Sdoppiata, fs: Esterna[] }>} */
    const gruppi = new Map();
    for (const f of t.esterne) {
        const d = f.sdoppiata;
        if (!d) continue;
        let gr = gruppi.get(d.chiave);
        if (!gr) gruppi.set(d.chiave, (gr = { d, fs: [] }));
        gr.fs.push(f);
    }
    for (const [chiave, { fs }] of gruppi) {
        if (fs.length < 2) continue;
        const d = /** @type {import("./tabelle").Sdoppiata} */ (fs[0].sdoppiata);
        const colonne = fs.map((f) => f.colonne);
        fs.forEach((f, indice) => f.colonne.forEach((n) => { colonnaDi(t, n).alternativa = { chiave, indice, di: fs.length }; }));
        const elenco = colonne.map((c) => c.join(", ")).map((c) => "«" + c + "»").join(", ");
        const origine = [fs[0].origine[0], d.g];
        if (d.esclusiva) {
            t.controlli.push({ espressione: X.o(...colonne.map((_, i) => X.e(...colonne.filter((_, j) => j !== i).flat().map(X.nullo)))),
                origine, regola: "una riga si riferisce a uno solo fra " + elenco + " («" + d.nome + "» di «" + d.padre + "», ora dei figli)", alternative: { colonne, esclusiva: true } });
        }
        if (d.almenoUno) {
            t.controlli.push({ espressione: X.o(...colonne.map((c) => X.e(...c.map(X.nonNullo)))),
                origine, regola: "ogni riga si riferisce ad almeno uno fra " + elenco + " («" + d.nome + "» di «" + d.padre + "», ora dei figli)", alternative: { colonne, almenoUno: true } });
        }
        scritte.add(chiave);
    }
}

// Referenced tables first, where the references allow it; the tables of a cycle of references
// in the order they came.
/**
 * @template {TabellaDati} T
 * @param {T[]} tabelle
 * @returns {T[]}
 */
function ordina(tabelle) {
    /** @type {Set<string>} */
    const fatte = new Set();
    /** @type {T[]} */
    const out = [];
    // The first table of each name, as a search from the start would find it.
    /** @type {Map<string, T>} */
    const perNome = new Map();
    for (const t of tabelle) if (!perNome.has(t.nome)) perNome.set(t.nome, t);
    // A search from each table not yet placed, its tables placed after those they refer to; with a
    // stack of its own, since a chain of references may be as long as the schema.
    for (const radice of tabelle) {
        if (fatte.has(radice.nome)) continue;
        const sopra = new Set([radice.nome]);
        /** @type {[T, number][]} */
        const pila = [[radice, 0]];
        while (pila.length) {
            const cima = pila[pila.length - 1];
            const t = cima[0];
            if (cima[1] < t.esterne.length) {
                const u = perNome.get(t.esterne[cima[1]++].tabella);
                if (u && u !== t && !fatte.has(u.nome) && !sopra.has(u.nome)) {
                    sopra.add(u.nome);
                    pila.push([u, 0]);
                }
            } else {
                pila.pop();
                fatte.add(t.nome);
                out.push(t);
            }
        }
    }
    return out;
}

// The strongly connected groups of tables by their foreign keys (only the mandatory ones when
// soloObbligatorie): each group of two or more tables is a cycle. Tarjan's algorithm.
/**
 * @template {TabellaDati} T
 * @param {T[]} tabelle
 * @returns {{ tabelle: string[], vincoli: { tabella: T, vincolo: Esterna }[] }[]}
 */
export function cicli(tabelle, soloObbligatorie = false) {
    /** @type {Map<T, number>} */
    const indice = new Map(), basso = new Map();
    /** @type {T[]} */
    const pila = [];
    /** @type {Set<T>} */
    const inPila = new Set();
    /** @type {T[][]} */
    const gruppi = [];
    let n = 0;
    const perNome = new Map(tabelle.map((t) => [t.nome, t]));
    /** @param {T} t */
    const archi = (t) => /** @type {T[]} */ (t.esterne.filter((f) => !soloObbligatorie || !f.nulla).map((f) => perNome.get(f.tabella)).filter(Boolean));
    /** @param {T} t */
    const apri = (t) => {
        indice.set(t, n); basso.set(t, n); n++;
        pila.push(t); inPila.add(t);
    };
    // Depth first with a stack of its own: a chain of references may be as long as the schema.
    for (const radice of tabelle) {
        if (indice.has(radice)) continue;
        apri(radice);
        /** @type {[T, T[], number][]} */
        const lavoro = [[radice, archi(radice), 0]];
        while (lavoro.length) {
            const cima = lavoro[lavoro.length - 1];
            const [t, vicini] = cima;
            if (cima[2] < vicini.length) {
                const u = vicini[cima[2]++];
                if (!indice.has(u)) {
                    apri(u);
                    lavoro.push([u, archi(u), 0]);
                } else if (inPila.has(u)) basso.set(t, Math.min(di(basso, t), di(indice, u)));
                continue;
            }
            lavoro.pop();
            if (basso.get(t) === indice.get(t)) {
                /** @type {T[]} */
                const g = [];
                let u;
                do { u = /** @type {T} */ (pila.pop()); inPila.delete(u); g.push(u); } while (u !== t);
                gruppi.push(g);
            }
            if (lavoro.length) {
                const su = lavoro[lavoro.length - 1][0];
                basso.set(su, Math.min(di(basso, su), di(basso, t)));
            }
        }
    }
    const posto = new Map(tabelle.map((t, i) => [t.nome, i]));
    return gruppi.filter((g) => g.length > 1).map((g) => {
        const nomi = new Set(g.map((t) => t.nome));
        const vincoli = g.flatMap((t) => t.esterne.filter((f) => nomi.has(f.tabella) && (!soloObbligatorie || !f.nulla)).map((f) => ({ tabella: t, vincolo: f })));
        return { tabelle: g.map((t) => t.nome).sort((a, b) => /** @type {number} */ (posto.get(a)) - /** @type {number} */ (posto.get(b))), vincoli };
    });
}
