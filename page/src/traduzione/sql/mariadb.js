// MariaDB and MySQL: backquoted names, InnoDB tables (the engine that keeps foreign keys) in
// utf8mb4; a foreign key must name a table that exists, and none can wait for the end of a
// transaction: a comment says how rows that refer to each other go in. A date and time is
// DATETIME: a TIMESTAMP ends in 2038, and the first one of a table may set itself on every update.
import { tipiDi } from "./comune.js";

/** @type {import("./comune.js").Dialetto} */
export const mariadb = {
    id: "mariadb",
    nome: "MariaDB/MySQL",
    citaNome: (n) => "`" + n.replace(/`/g, "``") + "`",
    // Without NO_BACKSLASH_ESCAPES a backslash starts an escape in a string.
    stringa: (s) => "'" + s.replace(/\\/g, "\\\\").replace(/'/g, "''") + "'",
    tipo: tipiDi({ intero: () => "INT", dataora: () => "DATETIME" }),
    riferimentiAllaCreazione: true,
    differibili: false,
    uniciConNulli: true,
    dopoTabella: " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    inizio: [],
    comeInserire: (vincoli) => [
        "Queste chiavi esterne obbligatorie formano un ciclo: " + vincoli + ".",
        "MariaDB e MySQL controllano ogni riga subito. Le righe che si riferiscono a vicenda entrano così:",
        "  START TRANSACTION; SET FOREIGN_KEY_CHECKS = 0; (gli INSERT) SET FOREIGN_KEY_CHECKS = 1; COMMIT;",
        "Riattivati, i controlli non rileggono le righe già inserite: inseriscile complete e coerenti.",
    ],
};
