// SQL Server: bracketed names, Unicode text (NVARCHAR, NCHAR), BIT for booleans and DATETIME2 for a
// date and time (its TIMESTAMP is a row version, not a time); a foreign key must
// name a table that exists, and none can wait for the end of a transaction: a comment says how
// rows that refer to each other go in. A UNIQUE constraint admits one NULL only, so a unique
// column that admits NULL gets a filtered unique index instead.
import { tipiDi } from "./comune.js";

/** @type {import("./comune.js").Dialetto} */
export const sqlserver = {
    id: "sqlserver",
    nome: "SQL Server",
    citaNome: (n) => "[" + n.replace(/]/g, "]]") + "]",
    stringa: (s) => "N'" + s.replace(/'/g, "''") + "'",
    tipo: tipiDi({ testo: (t) => "NVARCHAR(" + t.n + ")", carattere: (t) => "NCHAR(" + t.n + ")", testolungo: () => "NVARCHAR(MAX)", intero: () => "INT", dataora: () => "DATETIME2", booleano: () => "BIT" }),
    riferimentiAllaCreazione: true,
    differibili: false,
    uniciConNulli: false,
    dopoTabella: "",
    inizio: [],
    comeInserire: (vincoli, nomi) => [
        "Queste chiavi esterne obbligatorie formano un ciclo: " + vincoli + ".",
        "SQL Server controlla ogni riga subito. Le righe che si riferiscono a vicenda entrano così, in una transazione:",
        ...nomi.map(([t, v]) => "  ALTER TABLE " + t + " NOCHECK CONSTRAINT " + v + ";"),
        "  (gli INSERT)",
        ...nomi.map(([t, v]) => "  ALTER TABLE " + t + " WITH CHECK CHECK CONSTRAINT " + v + ";"),
        "L'ultimo passo rilegge tutte le righe e rifiuta quelle che non trovano la riga a cui si riferiscono.",
    ],
};
