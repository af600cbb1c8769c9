// SQLite: standard double-quoted names; it checks foreign keys only when a connection asks
// (PRAGMA foreign_keys), never when a table is created, so every constraint is written in its
// table, and those of a cycle wait for the end of the transaction. Integers are INT: a key of
// one column typed exactly INTEGER would become the rowid, and a NULL put there a new number.
import { nomeStandard, stringaStandard, tipiDi } from "./comune.js";

/** @type {import("./comune.js").Dialetto} */
export const sqlite = {
    id: "sqlite",
    nome: "SQLite",
    citaNome: nomeStandard,
    stringa: stringaStandard,
    tipo: tipiDi({ intero: () => "INT", dataora: () => "DATETIME" }),
    riferimentiAllaCreazione: false,
    differibili: true,
    uniciConNulli: true,
    dopoTabella: "",
    inizio: ["PRAGMA foreign_keys = ON;  -- SQLite controlla le chiavi esterne solo se la connessione lo chiede"],
};
