// Attribute types. A type is written as a name of letters and spaces with an optional (n) or
// (n,m); anything else could end the column definition and go on as SQL of its own, so it is
// refused. A few portable types (text with a length, fixed text, long text, integer, decimal, date,
// time, date and time, boolean) are known by their SQL names and by Italian ones, and each
// dialect writes them its own way; any other type that reads as one goes into the SQL as written.

// Words that would turn a type into a column constraint or a generated column.
const VIETATE = new Set(["NOT", "NULL", "PRIMARY", "KEY", "UNIQUE", "CHECK", "DEFAULT", "REFERENCES", "FOREIGN",
    "CONSTRAINT", "COLLATE", "GENERATED", "ALWAYS", "AS", "STORED", "VIRTUAL", "PERSISTED", "IDENTITY",
    "AUTOINCREMENT", "ON", "CONFLICT", "DEFERRABLE", "INITIALLY", "DEFERRED", "IMMEDIATE", "COMMENT",
    "INVISIBLE", "SPARSE", "ROWGUIDCOL", "FILESTREAM", "MASKED", "ENCRYPTED"]);

const FORMA = /^([A-Za-z]+(?: +[A-Za-z]+)*) *(?:\( *(\d{1,5}) *(?:, *(\d{1,5}) *)?\))?$/;

/** @typedef {"testo" | "carattere" | "testolungo" | "intero" | "decimale" | "data" | "ora" | "dataora" | "booleano"} Genere */
/**
 * A type as read: its portable kind (null for a type passed through as written), its numbers
 * and its text, tidied.
 * @typedef {{ genere: Genere | null, n?: number, m?: number, scritto: string }} Tipo
 */

// Portable types: the names that mean each one.
/** @type {[Genere, string[]][]} */
const PORTABILI = [
    ["testo", ["VARCHAR", "CHARACTER VARYING", "CHAR VARYING", "TESTO"]],
    ["carattere", ["CHAR", "CHARACTER", "CARATTERI"]],
    ["testolungo", ["TEXT", "TESTO LUNGO"]],
    ["intero", ["INTEGER", "INT", "INTERO"]],
    ["decimale", ["DECIMAL", "NUMERIC", "DECIMALE"]],
    ["data", ["DATE", "DATA"]],
    ["ora", ["TIME", "ORA"]],
    ["dataora", ["DATETIME", "DATETIME2", "TIMESTAMP", "DATA E ORA"]],
    ["booleano", ["BOOLEAN", "BOOL", "BOOLEANO"]],
];
// The same as the type field suggests them, and as messages name them.
export const SUGGERITI = ["testo(100)", "caratteri(10)", "testo lungo", "intero", "decimale(8,2)", "data", "ora", "data e ora", "booleano"];
export const NOMI_PORTABILI = "testo(n), caratteri(n), testo lungo, intero, decimale(p,s), data, ora, data e ora, booleano";
// Which of them take a length or a precision, and how many numbers at most.
/** @type {Record<Genere, number>} */
const NUMERI = { testo: 1, carattere: 1, testolungo: 0, intero: 0, decimale: 2, data: 0, ora: 0, dataora: 0, booleano: 0 };

/** @type {Tipo & { genere: "testo", n: number }} */
export const TIPO_PREDEFINITO = { genere: "testo", n: 100, scritto: "VARCHAR(100)" };

// A type as written -> its text trimmed, its name in capitals and its numbers, or null when it
// does not read as a type. The editor's panel needs only this; the portable kinds are read by
// the translation and Verifica, in their worker.
/** @param {unknown} scritto */
function forma(scritto) {
    if (typeof scritto !== "string") return null;
    const t = scritto.trim();
    const m = FORMA.exec(t);
    if (!m) return null;
    const nome = m[1].toUpperCase().replace(/ +/g, " ");
    if (nome.split(" ").some((w) => VIETATE.has(w))) return null;
    return { t, nome, numeri: [m[2], m[3]].filter((x) => x !== undefined).map(Number) };
}

// The type as written -> { genere, n, m, scritto } (genere null for a type passed through), or
// null when it does not read as a type.
/**
 * @param {unknown} scritto
 * @returns {Tipo | null}
 */
export function leggiTipo(scritto) {
    const f = forma(scritto);
    if (!f) return null;
    const { t, nome, numeri } = f;
    const voce = PORTABILI.find(([, nomi]) => nomi.includes(nome));
    let genere = voce ? voce[0] : null;
    if (genere && numeri.length > NUMERI[genere]) genere = null;
    if (genere === "testo" && !numeri.length) genere = nome === "TESTO" ? "testo" : null;
    /** @type {Tipo} */
    const tipo = { genere, n: numeri[0], m: numeri[1], scritto: t.replace(/ +/g, " ") };
    if (genere === "testo" && tipo.n === undefined) tipo.n = TIPO_PREDEFINITO.n;
    // CHAR alone is one character, in every dialect.
    if (genere === "carattere" && tipo.n === undefined) tipo.n = 1;
    return tipo;
}

// A type's name in capitals, without its numbers (null when it does not read as a type).
/** @param {unknown} scritto */
export function nomeDelTipo(scritto) {
    const f = forma(scritto);
    return f ? f.nome : null;
}

/** @param {unknown} scritto */
export function tipoValido(scritto) {
    return forma(scritto) !== null;
}

export const REGOLA_TIPO = "usa un nome di lettere e spazi, con (n) o (n,m) facoltativi, per esempio VARCHAR(30), INTEGER o DECIMAL(8,2)";
