// Attribute types. A type is written as a name of letters and spaces with an optional (n) or
// (n,m); anything else could end the column definition and go on as SQL of its own, so it is
// refused. A few portable types (text with a length, integer, decimal, date, time, boolean) are
// known by their SQL names and by Italian ones, and each dialect writes them its own way; any
// other type that reads as one goes into the SQL as written.

// Words that would turn a type into a column constraint or a generated column.
const VIETATE = new Set(["NOT", "NULL", "PRIMARY", "KEY", "UNIQUE", "CHECK", "DEFAULT", "REFERENCES", "FOREIGN",
    "CONSTRAINT", "COLLATE", "GENERATED", "ALWAYS", "AS", "STORED", "VIRTUAL", "PERSISTED", "IDENTITY",
    "AUTOINCREMENT", "ON", "CONFLICT", "DEFERRABLE", "INITIALLY", "DEFERRED", "IMMEDIATE", "COMMENT",
    "INVISIBLE", "SPARSE", "ROWGUIDCOL", "FILESTREAM", "MASKED", "ENCRYPTED"]);

const FORMA = /^([A-Za-z]+(?: +[A-Za-z]+)*) *(?:\( *(\d{1,5}) *(?:, *(\d{1,5}) *)?\))?$/;

/** @typedef {"testo" | "intero" | "decimale" | "data" | "ora" | "booleano"} Genere */
/**
 * A type as read: its portable kind (null for a type passed through as written), its numbers
 * and its text, tidied.
 * @typedef {{ genere: Genere | null, n?: number, m?: number, scritto: string }} Tipo
 */

// Portable types: the names that mean each one.
/** @type {[Genere, string[]][]} */
const PORTABILI = [
    ["testo", ["VARCHAR", "CHARACTER VARYING", "CHAR VARYING", "TESTO"]],
    ["intero", ["INTEGER", "INT", "INTERO"]],
    ["decimale", ["DECIMAL", "NUMERIC", "DECIMALE"]],
    ["data", ["DATE", "DATA"]],
    ["ora", ["TIME", "ORA"]],
    ["booleano", ["BOOLEAN", "BOOL", "BOOLEANO"]],
];
const GENERE = new Map(PORTABILI.flatMap(([g, nomi]) => nomi.map((n) => [n, g])));
// Which of them take a length or a precision, and how many numbers at most.
/** @type {Record<Genere, number>} */
const NUMERI = { testo: 1, intero: 0, decimale: 2, data: 0, ora: 0, booleano: 0 };

/** @type {Tipo & { genere: "testo", n: number }} */
export const TIPO_PREDEFINITO = { genere: "testo", n: 100, scritto: "VARCHAR(100)" };

// The type as written -> { genere, n, m, scritto } (genere null for a type passed through), or
// null when it does not read as a type.
/**
 * @param {unknown} scritto
 * @returns {Tipo | null}
 */
export function leggiTipo(scritto) {
    if (typeof scritto !== "string") return null;
    const t = scritto.trim();
    const m = FORMA.exec(t);
    if (!m) return null;
    const nome = m[1].toUpperCase().replace(/ +/g, " ");
    if (nome.split(" ").some((w) => VIETATE.has(w))) return null;
    const numeri = [m[2], m[3]].filter((x) => x !== undefined).map(Number);
    let genere = GENERE.get(nome) || null;
    if (genere && numeri.length > NUMERI[genere]) genere = null;
    if (genere === "testo" && !numeri.length) genere = nome === "TESTO" ? "testo" : null;
    /** @type {Tipo} */
    const tipo = { genere, n: numeri[0], m: numeri[1], scritto: t.replace(/ +/g, " ") };
    if (genere === "testo" && tipo.n === undefined) tipo.n = TIPO_PREDEFINITO.n;
    return tipo;
}

/** @param {unknown} scritto */
export function tipoValido(scritto) {
    return leggiTipo(scritto) !== null;
}

export const REGOLA_TIPO = "usa un nome di lettere e spazi, con (n) o (n,m) facoltativi, per esempio VARCHAR(30), INTEGER o DECIMAL(8,2)";
