// "Verifica": the problems of a schema. Each names the elements it is about (ids), so that the
// panel can choose them. A schema without errors is also translated (relazionale.js): what the
// translation cannot do is an error here too, and a cycle of mandatory foreign keys a warning.
import { tipoValido, leggiTipo, REGOLA_TIPO, NOMI_PORTABILI } from "../modello/tipi.js";
import { chiRifiuta } from "../traduzione/sql/tipi-dei-dialetti.js";
import { sceltaValida, fusioneImpedita } from "../traduzione/lato.js";
import { tabelleDi, cicli as cicliDiChiavi, ErroreTraduzione } from "../traduzione/relazionale.js";

/**
 * @param {number} min
 * @param {import("../modello/schema").Max} max
 */
function maggiore(min, max) {
    return max !== "N" && min > max;
}

/** @typedef {import("../modello/errori.js").Problema} Problema */
/** @typedef {import("../modello/schema").Letto<import("../modello/schema").Schema>} SchemaLetto */
/**
 * What every check reads and writes: the schema, the entities' names by id, the problems found
 * so far, and how an error is added.
 * @typedef {{ schema: SchemaLetto, nomeEnt: Map<string, string>, problemi: Problema[],
 *   errore: (tipo: string, testo: string, ids: string[]) => void }} Contesto
 */

/** @type {((c: Contesto) => void)[]} */
const CONTROLLI = [nomiDoppi, nomiImpossibili, identificatori, relazioni, cicliDiGeneralizzazioni, generalizzazioni, tipiDeiDialetti, isolati, traduzione];

/**
 * @param {SchemaLetto} schema
 * @returns {Problema[]}
 */
export function verifica(schema) {
    /** @type {Problema[]} */
    const problemi = [];
    /** @type {Contesto["errore"]} */
    const errore = (tipo, testo, ids) => void problemi.push({ livello: "errore", tipo, testo, ids });
    const nomeEnt = new Map(schema.entita.map((e) => [e.id, e.nome]));

    const contesto = { schema, nomeEnt, problemi, errore };
    // In this order: the translation runs only when the checks before it found no error.
    for (const controllo of CONTROLLI) controllo(contesto);
    return problemi;
}

// Duplicate names: entities and relationships share one name space; attributes, their owner's.
/** @param {Contesto} c */
function nomiDoppi({ schema, errore }) {
    /** @type {Map<string, { id: string, nome: string }[]>} */
    const perNome = new Map();
    for (const x of [...schema.entita, ...schema.relazioni]) {
        const k = x.nome.trim().toLowerCase();
        perNome.set(k, [...(perNome.get(k) || []), x]);
    }
    for (const stessi of perNome.values()) {
        if (stessi.length > 1) errore("nome-doppio", "Il nome «" + stessi[0].nome + "» è usato da " + stessi.length + " elementi.", stessi.map((x) => x.id));
    }
    for (const x of [...schema.entita, ...schema.relazioni]) {
        const visti = new Map();
        for (const a of x.attributi) {
            const k = a.nome.trim().toLowerCase();
            if (visti.has(k)) errore("nome-doppio", "«" + x.nome + "» ha due attributi di nome «" + a.nome + "».", [visti.get(k), a.id]);
            else visti.set(k, a.id);
        }
        for (const a of x.attributi) {
            if (a.tipo !== undefined && a.tipo !== "" && !tipoValido(a.tipo)) {
                errore("tipo", "L'attributo «" + a.nome + "» di «" + x.nome + "» ha il tipo «" + a.tipo + "», che non si legge come un tipo SQL: " + REGOLA_TIPO + ".", [a.id]);
            }
            if (maggiore(a.min, a.max)) errore("min-max", "L'attributo «" + a.nome + "» di «" + x.nome + "» ha la cardinalità minima maggiore della massima " + "(" + a.min + "," + a.max + ").", [a.id]);
        }
    }
}

// Names that no table or column could take: empty, or with characters that a database
// refuses in a name (control characters; MariaDB also takes none outside the BMP).
/** @param {Contesto} c */
function nomiImpossibili({ schema, errore }) {
    /** @param {string} n */
    const nomeCattivo = (n) => !n.trim() ? "è vuoto" : /[\u0000-\u001f\u007f]/.test(n) ? "contiene caratteri di controllo" : /[\u{10000}-\u{10ffff}]/u.test(n) ? "contiene caratteri (come le emoji) che un database non accetta nei nomi" : null;
    /** @type {(import("../modello/schema").Letto<import("../modello/schema").Entita> & { partecipazioni?: undefined } | import("../modello/schema").Letto<import("../modello/schema").Relazione>)[]} */
    const elementi = [...schema.entita, ...schema.relazioni];
    for (const x of elementi) {
        const c = nomeCattivo(x.nome);
        if (c) errore("nome", "Il nome del" + (x.partecipazioni ? "la relazione" : "l'entità") + " «" + x.nome + "» " + c + ".", [x.id]);
        for (const a of x.attributi) {
            const ca = nomeCattivo(a.nome);
            if (ca) errore("nome", "Il nome di un attributo di «" + x.nome + "» («" + a.nome + "») " + ca + ".", [a.id]);
            for (const k of a.componenti || []) {
                const ck = nomeCattivo(k.nome);
                if (ck) errore("nome", "Il nome di un componente di «" + a.nome + "» («" + k.nome + "») " + ck + ".", [a.id]);
            }
        }
        for (const p of x.partecipazioni || []) {
            const cr = p.ruolo ? nomeCattivo(p.ruolo) : null;
            if (cr && p.ruolo && p.ruolo.trim()) errore("nome", "Un ruolo in «" + x.nome + "» («" + p.ruolo + "») " + cr + ".", [p.id]);
        }
    }
}

// Identifiers. A child of a generalization takes its parent's.
/** @param {Contesto} c */
function identificatori(c) {
    const { schema, errore } = c;
    const figli = new Set(schema.generalizzazioni.flatMap((g) => g.figli));
    for (const e of schema.entita) {
        alternativi(c, e);
        const id = e.identificatore;
        if (id.attributi.length === 0 && id.relazioni.length === 0) {
            if (!figli.has(e.id)) errore("senza-identificatore", "L'entità «" + e.nome + "» non ha un identificatore.", [e.id]);
            continue;
        }
        const attr = e.attributi.filter((a) => id.attributi.includes(a.id));
        if (attr.length && attr.every((a) => a.min === 0)) {
            errore("identificatore-opzionale", "L'identificatore di «" + e.nome + "» è fatto solo di attributi opzionali (" + attr.map((a) => a.nome).join(", ") + ").", [e.id, ...attr.map((a) => a.id)]);
        } else {
            for (const a of attr.filter((a) => a.min === 0 || a.max !== 1)) {
                errore("identificatore-opzionale", "L'attributo «" + a.nome + "» dell'identificatore di «" + e.nome + "» è opzionale o multivalore.", [a.id]);
            }
        }
        for (const rid of id.relazioni) {
            const r = schema.relazioni.find((x) => x.id === rid);
            const p = r && r.partecipazioni.find((q) => q.entita === e.id);
            if (r && r.partecipazioni.length > 2) {
                errore("esterno-non-binario", "L'identificatore esterno di «" + e.nome + "» passa per «" + r.nome + "», che lega più di due entità: passa per una relazione binaria.", [e.id, r.id]);
            }
            if (p && !(p.min === 1 && p.max === 1)) {
                errore("esterno-non-11", "L'identificatore esterno di «" + e.nome + "» passa per «" + r.nome + "», a cui l'entità non partecipa con (1,1).", [e.id, p.id]);
            }
        }
    }
}

// An entity's other identifiers: each of its single-valued attributes, not one that repeats, or
// holds, the primary identifier or one before it (an identifier is minimal).
/**
 * @param {Contesto} c
 * @param {import("../modello/schema").Letto<import("../modello/schema").Entita>} e
 */
function alternativi({ problemi, errore }, e) {
    const alt = e.identificatoriAlternativi || [];
    /** @type {(ids: readonly string[]) => string} */
    const nomi = (ids) => ids.map((a) => "«" + (e.attributi.find((x) => x.id === a) || { nome: "?" }).nome + "»").join(", ");
    /** @type {[readonly string[], string][]} the identifiers before, with how they are named */
    const prima = e.identificatore.relazioni.length || !e.identificatore.attributi.length ? [] : [[e.identificatore.attributi, "l'identificatore primario"]];
    for (const x of alt) {
        const ids = x.attributi;
        if (!ids.length) {
            problemi.push({ livello: "avviso", tipo: "identificatore-alternativo", ids: [e.id], testo: "Un identificatore alternativo di «" + e.nome + "» non nomina attributi: Traduci non ne fa nulla." });
            continue;
        }
        for (const a of e.attributi.filter((a) => ids.includes(a.id) && a.max !== 1)) {
            errore("identificatore-alternativo", "L'attributo «" + a.nome + "» dell'identificatore alternativo " + nomi(ids) + " di «" + e.nome + "» ha più valori: un identificatore ne prende uno solo.", [a.id]);
        }
        const contenuto = prima.find(([p]) => p.every((a) => ids.includes(a)));
        if (contenuto) {
            problemi.push({ livello: "avviso", tipo: "identificatore-alternativo", ids: [e.id],
                testo: "L'identificatore alternativo " + nomi(ids) + " di «" + e.nome + "» " + (contenuto[0].length === new Set(ids).size ? "ripete " : "contiene ") + contenuto[1] +
                    ": un identificatore non ha attributi di troppo. Toglilo, o togline gli attributi in più." });
        }
        prima.push([ids, "l'identificatore alternativo " + nomi(ids)]);
    }
}

// Types that some database would refuse: one written by hand whose name a dialect does not know,
// and a long text in an identifier (MariaDB and SQL Server take none in a key, nor in a reference
// to one).
/** @param {string[]} xs */
const elenco = (xs) => (xs.length > 1 ? xs.slice(0, -1).join(", ") + " e " + xs[xs.length - 1] : xs[0]);
/** @param {Contesto} c */
function tipiDeiDialetti({ schema, problemi }) {
    const chiave = new Set(schema.entita.flatMap((e) => e.identificatore.attributi));
    const unici = new Set(schema.entita.flatMap((e) => (e.identificatoriAlternativi || []).flatMap((x) => x.attributi)));
    for (const x of [...schema.entita, ...schema.relazioni]) {
        for (const a of x.attributi) {
            const t = a.tipo === undefined || a.tipo === "" ? null : leggiTipo(a.tipo);
            if (!t) continue;
            const di = "dell'attributo «" + a.nome + "» di «" + x.nome + "»";
            const no = t.genere === null ? chiRifiuta(t.scritto) : [];
            if (no.length) {
                problemi.push({ livello: "avviso", tipo: "tipo-dialetto", ids: [a.id],
                    testo: "Il tipo «" + t.scritto + "» " + di + " non è portabile: " + elenco(no) + (no.length > 1 ? " non lo conoscono" : " non lo conosce") + ". Per ogni database usa uno dei tipi portabili: " + NOMI_PORTABILI + "." });
            }
            if (t.genere === "testolungo" && chiave.has(a.id)) {
                problemi.push({ livello: "avviso", tipo: "tipo-dialetto", ids: [a.id],
                    testo: "Il tipo «" + t.scritto + "» " + di + " è un testo lungo, e l'attributo è nell'identificatore: MariaDB e SQL Server non accettano un testo lungo in una chiave. Usa testo(n)." });
            } else if (t.genere === "testolungo" && unici.has(a.id)) {
                problemi.push({ livello: "avviso", tipo: "tipo-dialetto", ids: [a.id],
                    testo: "Il tipo «" + t.scritto + "» " + di + " è un testo lungo, e l'attributo è in un identificatore alternativo: SQL Server non accetta un testo lungo in un vincolo UNIQUE. Usa testo(n)." });
            }
        }
    }
}

// Relationships.
/** @param {Contesto} c */
function relazioni({ schema, nomeEnt, problemi, errore }) {
    for (const r of schema.relazioni) {
        if (r.partecipazioni.length < 2) {
            errore("poche-partecipazioni", "La relazione «" + r.nome + "» ha " + (r.partecipazioni.length === 1 ? "una sola partecipazione" : "nessuna partecipazione") + ": ne servono almeno due.", [r.id]);
        }
        for (const p of r.partecipazioni) {
            if (maggiore(p.min, p.max)) {
                errore("min-max", "La partecipazione di «" + nomeEnt.get(p.entita) + "» a «" + r.nome + "» ha la cardinalità minima maggiore della massima (" + p.min + "," + p.max + ").", [p.id]);
            }
        }
        /** @type {Map<string, import("../modello/schema").Letto<import("../modello/schema").Partecipazione>[]>} */
        const perEntita = new Map();
        for (const p of r.partecipazioni) perEntita.set(p.entita, [...(perEntita.get(p.entita) || []), p]);
        for (const [eid, ps] of perEntita) {
            if (ps.length > 1 && ps.some((p) => !p.ruolo)) {
                problemi.push({ livello: "avviso", tipo: "ruolo", testo: "«" + nomeEnt.get(eid) + "» partecipa più volte a «" + r.nome + "»: dai un ruolo a ogni partecipazione.", ids: ps.map((p) => p.id) });
            }
        }
        // The designer's choice of where the relationship goes, once the cardinalities changed
        // under it, or on a relationship that identifies an entity (which takes it, always).
        if (r.lato !== undefined) {
            const identifica = schema.entita.find((e) => e.identificatore.relazioni.includes(r.id));
            const testo = identifica ? "La relazione «" + r.nome + "» identifica «" + identifica.nome + "» e va sempre nella sua tabella: la scelta di dove metterla non conta."
                : !sceltaValida(r) ? "La scelta di dove va la relazione «" + r.nome + "» nelle tabelle non vale più con queste cardinalità: Traduci segue il libro. Scegli di nuovo fra le proprietà della relazione."
                : r.lato === "fusione" && fusioneImpedita(schema, r) ? "Le entità di «" + r.nome + "» non si possono accorpare in una tabella: " + fusioneImpedita(schema, r) + ". Traduci segue il libro." : "";
            if (testo) problemi.push({ livello: "avviso", tipo: "lato", ids: [r.id], testo });
        }
    }
}

// Cycles in the generalizations: a parent that is, through them, its own descendant.
/** @param {Contesto} c */
function cicliDiGeneralizzazioni({ schema, nomeEnt, errore }) {
    /** @type {Map<string, string[]>} */
    const sotto = new Map();
    for (const g of schema.generalizzazioni) {
        let l = sotto.get(g.padre);
        if (!l) sotto.set(g.padre, (l = []));
        l.push(...g.figli);
    }
    /** @type {Map<string, number>} */
    const colore = new Map();
    /** @type {string[][]} */
    const cicli = [];
    // Depth first with a stack of its own (a chain of generalizations may be as long as the
    // schema); the path from the search's start is the stack's entities.
    for (const e of schema.entita) {
        if (colore.get(e.id)) continue;
        /** @type {string[]} */
        const cammino = [e.id];
        /** @type {number[]} the next child to look at, of each entity on the path */
        const prossimo = [0];
        colore.set(e.id, 1);
        while (cammino.length) {
            const id = cammino[cammino.length - 1];
            const figli = sotto.get(id) || [];
            const i = prossimo[prossimo.length - 1]++;
            if (i >= figli.length) {
                colore.set(id, 2);
                cammino.pop();
                prossimo.pop();
                continue;
            }
            const f = figli[i];
            if (colore.get(f) === 1) cicli.push(cammino.slice(cammino.indexOf(f)));
            else if (!colore.get(f)) {
                colore.set(f, 1);
                cammino.push(f);
                prossimo.push(0);
            }
        }
    }
    for (const c of cicli) {
        errore("ciclo", "Le generalizzazioni formano un ciclo: " + c.map((id) => "«" + nomeEnt.get(id) + "»").join(" → ") + ".", c);
    }
}

// Generalizations that a translation would get wrong.
/** @param {Contesto} c */
function generalizzazioni({ schema, nomeEnt, errore }) {
    /** @type {Map<string, string>} */
    const padreDi = new Map();
    for (const g of schema.generalizzazioni) {
        for (const f of g.figli) {
            const altro = padreDi.get(f);
            if (altro !== undefined && altro !== g.padre) {
                errore("figlio-di-due", "«" + nomeEnt.get(f) + "» è figlia di due generalizzazioni, di «" + nomeEnt.get(altro) + "» e di «" + nomeEnt.get(g.padre) + "»: un'entità può specializzarne una sola.", [f, g.id]);
            }
            padreDi.set(f, g.padre);
        }
    }
    const altre = " Scegli «accorpa i figli nel padre» o «sostituisci con relazioni».";
    // Looked up once: the entities by id, each entity's relationships, those each relationship
    // identifies, and how many generalizations each parent has.
    const entita = new Map(schema.entita.map((e, i) => [e.id, { e, i }]));
    /** @type {Map<string, import("../modello/schema").Letto<import("../modello/schema").Relazione>[]>} */
    const relazioniDi = new Map();
    for (const r of schema.relazioni) {
        for (const id of new Set(r.partecipazioni.map((p) => p.entita))) {
            let l = relazioniDi.get(id);
            if (!l) relazioniDi.set(id, (l = []));
            l.push(r);
        }
    }
    /** @type {Map<string, import("../modello/schema").Letto<import("../modello/schema").Entita>[]>} */
    const identificate = new Map();
    for (const e of schema.entita) {
        for (const rid of e.identificatore.relazioni) {
            let l = identificate.get(rid);
            if (!l) identificate.set(rid, (l = []));
            l.push(e);
        }
    }
    /** @type {Map<string, number>} */
    const generalizzazioniDi = new Map();
    for (const g of schema.generalizzazioni) generalizzazioniDi.set(g.padre, (generalizzazioniDi.get(g.padre) || 0) + 1);
    for (const g of schema.generalizzazioni) {
        if (g.strategia !== "figli") continue;
        const padre = entita.get(g.padre)?.e;
        if (!padre) continue;
        const quale = "La generalizzazione di «" + padre.nome + "» non si traduce accorpando il padre nei figli: ";
        if (!g.totale) {
            errore("strategia", quale + "è parziale, e le istanze di «" + padre.nome + "» che non sono di nessun figlio non avrebbero una tabella." + altre, [g.id]);
        }
        const sue = relazioniDi.get(padre.id) || [];
        // In the entities' order, and each entity's identifier's.
        const tramite = sue.flatMap((r) => (identificate.get(r.id) || []).filter((e) => e.id !== padre.id).map((e) => ({ e, r })));
        /** @type {(x: { e: { id: string, identificatore: { relazioni: readonly string[] } }, r: { id: string } }) => number[]} */
        const dove = ({ e, r }) => [/** @type {{ i: number }} */ (entita.get(e.id)).i, e.identificatore.relazioni.indexOf(r.id)];
        tramite.sort((a, b) => dove(a)[0] - dove(b)[0] || dove(a)[1] - dove(b)[1]);
        for (const { e, r } of tramite) {
            errore("strategia", quale + "«" + e.nome + "» è identificata tramite «" + r.nome + "», a cui partecipa «" + padre.nome + "», e nei figli quella relazione diventerebbe più relazioni: l'identificatore non avrebbe più senso." + altre, [g.id, e.id, r.id]);
        }
        for (const r of sue) {
            if (r.partecipazioni.filter((p) => p.entita === padre.id).length > 1) {
                errore("strategia", quale + "«" + r.nome + "» lega «" + padre.nome + "» a sé stessa, e andrebbe ripetuta per ogni coppia di figli." + altre, [g.id, r.id]);
            }
        }
        if ((generalizzazioniDi.get(g.padre) || 0) > 1) {
            errore("strategia", quale + "«" + padre.nome + "» è padre anche di un'altra generalizzazione, che resterebbe senza padre." + altre, [g.id]);
        }
    }
}

// Isolated elements.
/** @param {Contesto} c */
function isolati({ schema, problemi }) {
    const legate = new Set();
    for (const r of schema.relazioni) for (const p of r.partecipazioni) legate.add(p.entita);
    for (const g of schema.generalizzazioni) { legate.add(g.padre); g.figli.forEach((f) => legate.add(f)); }
    for (const e of schema.entita) {
        if (!legate.has(e.id) && schema.entita.length > 1) {
            problemi.push({ livello: "avviso", tipo: "isolato", testo: "L'entità «" + e.nome + "» non è collegata a nulla.", ids: [e.id] });
        }
    }
    for (const r of schema.relazioni) {
        if (!r.partecipazioni.length) problemi.push({ livello: "avviso", tipo: "isolato", testo: "La relazione «" + r.nome + "» non è collegata a nulla.", ids: [r.id] });
    }
}

// The translation, once nothing else is wrong.
/** @param {Contesto} c */
function traduzione({ schema, problemi, errore }) {
    if (!problemi.some((p) => p.livello === "errore")) {
        try {
            const tabelle = tabelleDi(schema);
            for (const c of cicliDiChiavi(tabelle, true)) {
                const ids = [...new Set(c.vincoli.flatMap(({ vincolo }) => vincolo.origine))].filter((id) => !id.startsWith("_t"));
                problemi.push({ livello: "avviso", tipo: "ciclo-obbligatorio", ids,
                    testo: "Le chiavi esterne obbligatorie di " + c.tabelle.map((t) => "«" + t + "»").join(", ") + " si riferiscono in cerchio (" +
                        c.vincoli.map(({ tabella, vincolo }) => tabella.nome + " → " + vincolo.tabella).join(", ") + "): nessuna riga può entrare da sola. " +
                        "Nell'SQL, dove il database vuole che la tabella riferita esista già, quelle chiavi si aggiungono dopo le tabelle; dove può, il database le controlla alla fine della transazione, altrimenti un commento dice come inserire le righe." });
            }
        } catch (e) {
            if (!(e instanceof ErroreTraduzione)) throw e;
            errore("traduzione", e.message, e.ids);
        }
    }
}
