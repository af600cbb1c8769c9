// What most dialects write alike: standard double-quoted names and strings, and the portable
// types under their common names. A dialect names only the types it writes otherwise.
export const nomeStandard = (n) => '"' + n.replace(/"/g, '""') + '"';
export const stringaStandard = (s) => "'" + s.replace(/'/g, "''") + "'";

const COMUNI = {
    testo: (t) => "VARCHAR(" + t.n + ")",
    intero: () => "INTEGER",
    decimale: (t) => (t.m !== undefined ? "DECIMAL(" + t.n + "," + t.m + ")" : t.n !== undefined ? "DECIMAL(" + t.n + ")" : "DECIMAL"),
    data: () => "DATE",
    ora: () => "TIME",
    booleano: () => "BOOLEAN",
};

// tipo(t) for a dialect: a portable type in its name, any other as written.
export function tipiDi(altri = {}) {
    const nomi = { ...COMUNI, ...altri };
    return (t) => (Object.hasOwn(nomi, t.genere) ? nomi[t.genere](t) : t.scritto);
}
