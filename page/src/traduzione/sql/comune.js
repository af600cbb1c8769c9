// What most dialects write alike: standard double-quoted names and strings, and the portable
// types under their common names. A dialect names only the types it writes otherwise.
/** @typedef {import("../../modello/tipi.js").Tipo} Tipo */
/**
 * A dialect of SQL: how it quotes names and strings, writes a type, and adds constraints.
 * @typedef {{ id: string, nome: string, citaNome: (n: string) => string, stringa: (s: string) => string,
 *   tipo: (t: Tipo) => string, riferimentiAllaCreazione: boolean, differibili: boolean, uniciConNulli: boolean,
 *   dopoTabella: string, inizio: string[], comeInserire?: (vincoli: string, nomi: [string, string][]) => string[] }} Dialetto
 */

/** @param {string} n */
export const nomeStandard = (n) => '"' + n.replace(/"/g, '""') + '"';
/** @param {string} s */
export const stringaStandard = (s) => "'" + s.replace(/'/g, "''") + "'";

/** @typedef {Partial<Record<import("../../modello/tipi.js").Genere, (t: Tipo) => string>>} NomiDeiTipi */
/** @type {Required<NomiDeiTipi>} */
const COMUNI = {
    testo: (t) => "VARCHAR(" + t.n + ")",
    carattere: (t) => "CHAR(" + t.n + ")",
    testolungo: () => "TEXT",
    intero: () => "INTEGER",
    decimale: (t) => (t.m !== undefined ? "DECIMAL(" + t.n + "," + t.m + ")" : t.n !== undefined ? "DECIMAL(" + t.n + ")" : "DECIMAL"),
    data: () => "DATE",
    ora: () => "TIME",
    dataora: () => "TIMESTAMP",
    booleano: () => "BOOLEAN",
};

// tipo(t) for a dialect: a portable type in its name, any other as written.
/**
 * @param {NomiDeiTipi} [altri]
 * @returns {(t: Tipo) => string}
 */
export function tipiDi(altri = {}) {
    const nomi = { ...COMUNI, ...altri };
    return (t) => (t.genere !== null && Object.hasOwn(nomi, t.genere) ? nomi[t.genere](t) : t.scritto);
}
