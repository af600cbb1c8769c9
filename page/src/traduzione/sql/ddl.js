// The tables as SQL DDL for one dialect: each table with its columns, key, UNIQUE and CHECK
// constraints and the foreign keys it can hold when it is created; the foreign keys that close
// a cycle after every table, where the engine wants the referenced table to exist. Every line
// carries a short comment with the rule that made it; names and texts from the schema are data,
// quoted by the dialect, and the comments never hold a line break.
import { cicli } from "../relazionale.js";
import { nonImposti } from "../testi.js";
import { sqlite } from "./sqlite.js";
import { postgresql } from "./postgresql.js";
import { mariadb } from "./mariadb.js";
import { sqlserver } from "./sqlserver.js";

/** @typedef {import("./comune.js").Dialetto} Dialetto */
/** @typedef {import("../tabelle").TabellaDati} TabellaDati */
/** @typedef {import("../tabelle").Esterna} Esterna */

/** @type {Record<"sqlite" | "postgresql" | "mariadb" | "sqlserver", Dialetto>} */
export const DIALETTI = { sqlite, postgresql, mariadb, sqlserver };

/** @param {unknown} testo */
export function commento(testo) {
    return "-- " + String(testo).replace(/[\u0000-\u001f\u007f-\u009f\u2028\u2029]+/g, " ");
}

/**
 * @param {import("../tabelle").Espressione} x
 * @param {Dialetto} d
 * @returns {string}
 */
function espressione(x, d) {
    const q = d.citaNome;
    switch (x.op) {
        case "in": return q(x.nome) + " IN (" + x.valori.map(d.stringa).join(", ") + ")";
        case "null": return q(x.nome) + " IS NULL";
        case "notnull": return q(x.nome) + " IS NOT NULL";
        case "eq": return q(x.nome) + " = " + d.stringa(x.valore);
        case "ne": return q(x.nome) + " <> " + d.stringa(x.valore);
        case "and": return "(" + x.args.map((a) => espressione(a, d)).join(" AND ") + ")";
        case "or": return "(" + x.args.map((a) => espressione(a, d)).join(" OR ") + ")";
        default: throw new Error("unknown expression " + /** @type {{ op: string }} */ (x).op);
    }
}

// A constraint's name: unique in the database (MariaDB and SQL Server want that), at most 60
// characters (MariaDB takes 64), shortened with a hash of the whole name when longer.
/**
 * @param {string} prefisso
 * @param {string} tabella
 * @param {string[]} colonne
 * @param {Set<string>} usati
 */
function nomeVincolo(prefisso, tabella, colonne, usati) {
    let n = prefisso + "_" + tabella + "_" + colonne.join("_");
    if ([...n].length > 60) {
        let h = 0x811c9dc5;
        for (const ch of n) h = Math.imul(h ^ /** @type {number} */ (ch.codePointAt(0)), 0x01000193) >>> 0;
        n = [...n].slice(0, 51).join("") + "_" + h.toString(16).padStart(8, "0");
    }
    while (usati.has(n.toLowerCase())) n = n + "_";
    usati.add(n.toLowerCase());
    return n;
}

// Lines of code with their comments: the comma goes before the comment.
/**
 * @param {[string, string][]} elenco
 * @param {string} rientro
 */
function righe(elenco, rientro) {
    return elenco.map(([codice, nota], i) => rientro + codice + (i < elenco.length - 1 ? "," : "") + (nota ? "  " + commento(nota) : "")).join("\n");
}

/**
 * @param {TabellaDati[]} tabelle
 * @param {string | Dialetto} [dialetto]
 */
export function sqlDdl(tabelle, dialetto = "sqlite") {
    const d = typeof dialetto === "string" ? (Object.hasOwn(DIALETTI, dialetto) ? DIALETTI[/** @type {keyof typeof DIALETTI} */ (dialetto)] : null) : dialetto;
    if (!d) throw new Error("unknown dialect " + dialetto);
    const q = d.citaNome;
    const nelCiclo = new Set(cicli(tabelle).flatMap((c) => c.vincoli.map((x) => x.vincolo)));
    for (const t of tabelle) for (const f of t.esterne) if (f.tabella === t.nome) nelCiclo.add(f);
    const obbligatori = cicli(tabelle, true);
    /** @type {Set<string>} */
    const usati = new Set();
    /** @type {Map<Esterna, string>} */
    const nomiFk = new Map();
    for (const c of obbligatori) for (const { tabella, vincolo } of c.vincoli) nomiFk.set(vincolo, nomeVincolo("fk", tabella.nome, vincolo.colonne, usati));
    /** @param {Esterna} f */
    const riferimento = (f) => "FOREIGN KEY (" + f.colonne.map(q).join(", ") + ") REFERENCES " + q(f.tabella) + " (" + f.riferite.map(q).join(", ") + ")" +
        (d.differibili && nelCiclo.has(f) ? " DEFERRABLE INITIALLY DEFERRED" : "");
    const parti = [commento("SQL per " + d.nome + ", tradotto da uno schema E-R. Ogni riga dice da quale elemento dello schema viene."), ...d.inizio];
    /** @type {Set<string>} */
    const creati = new Set();
    /** @type {{ t: TabellaDati, f: Esterna }[]} */
    const dopo = [];
    for (const t of tabelle) {
        /** @type {[string, string][]} */
        const corpo = t.colonne.map((c) => [q(c.nome) + " " + d.tipo(c.tipo) + (c.nulla ? "" : " NOT NULL"), c.regola]);
        corpo.push(["PRIMARY KEY (" + t.chiave.map(q).join(", ") + ")", t.regolaChiave]);
        /** @type {string[]} */
        const indici = [];
        for (const u of t.uniche) {
            if (u.nulla && !d.uniciConNulli) {
                indici.push("CREATE UNIQUE INDEX " + q(nomeVincolo("uq", t.nome, u.colonne, usati)) + " ON " + q(t.nome) + " (" + u.colonne.map(q).join(", ") + ") WHERE " +
                    u.colonne.map((c) => q(c) + " IS NOT NULL").join(" AND ") + ";  " + commento(u.regola + " (un indice filtrato: UNIQUE ammetterebbe un solo NULL)"));
            } else corpo.push(["UNIQUE (" + u.colonne.map(q).join(", ") + ")", u.regola]);
        }
        for (const k of t.controlli) corpo.push(["CHECK (" + espressione(k.espressione, d) + ")", k.regola]);
        for (const f of t.esterne) {
            if (!d.riferimentiAllaCreazione || creati.has(f.tabella) || f.tabella === t.nome) {
                const nome = nomiFk.get(f);
                corpo.push([(nome !== undefined ? "CONSTRAINT " + q(nome) + " " : "") + riferimento(f), f.regola]);
            } else dopo.push({ t, f });
        }
        creati.add(t.nome);
        let testo = commento("«" + t.nome + "»: " + t.regola) + "\n" + "CREATE TABLE " + q(t.nome) + " (\n" + righe(corpo, "  ") + "\n)" + d.dopoTabella + ";\n";
        for (const i of indici) testo += i + "\n";
        for (const n of t.note) testo += commento("Il database non impone: " + n.testo + ".") + "\n";
        parti.push(testo);
    }
    if (dopo.length) {
        parti.push(commento("Chiavi esterne verso tabelle create dopo: le tabelle si riferiscono a vicenda.") + "\n" + dopo.map(({ t, f }) =>
            "ALTER TABLE " + q(t.nome) + " ADD " + (nomiFk.has(f) ? "CONSTRAINT " + q(/** @type {string} */ (nomiFk.get(f))) + " " : "") + riferimento(f) + ";  " + commento(f.regola)).join("\n") + "\n");
    }
    for (const c of obbligatori) {
        const vincoli = c.vincoli.map(({ tabella, vincolo }) => tabella.nome + "." + vincolo.colonne.join(", ") + " → " + vincolo.tabella).join("; ");
        const testo = d.differibili
            ? ["Queste chiavi esterne obbligatorie formano un ciclo: " + vincoli + ".",
                "Sono controllate alla fine della transazione (DEFERRABLE INITIALLY DEFERRED): inserisci le righe che si riferiscono a vicenda nella stessa transazione."]
            : /** @type {NonNullable<Dialetto["comeInserire"]>} */ (d.comeInserire)(vincoli, c.vincoli.map(({ tabella, vincolo }) => [q(tabella.nome), q(/** @type {string} */ (nomiFk.get(vincolo)))]));
        parti.push(testo.map(commento).join("\n") + "\n");
    }
    // Everything the tables leave to the application, once more in one list at the end.
    const note = nonImposti(tabelle).map((n) => "- " + n.testo + " (tabella «" + n.tabella + "»)");
    if (note.length) parti.push(["Vincoli dello schema E-R che il database non impone (li deve far rispettare l'applicazione):", ...note].map(commento).join("\n") + "\n");
    return parti.join("\n");
}
