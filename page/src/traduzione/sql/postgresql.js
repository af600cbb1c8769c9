// PostgreSQL: standard double-quoted names; a foreign key must name a table that exists, so the
// references that close a cycle come after the tables, and they wait for the end of the
// transaction.
import { nomeStandard, stringaStandard, tipiDi } from "./comune.js";

/** @type {import("./comune.js").Dialetto} */
export const postgresql = {
    id: "postgresql",
    nome: "PostgreSQL",
    citaNome: nomeStandard,
    // standard_conforming_strings is on: a backslash is an ordinary character.
    stringa: stringaStandard,
    tipo: tipiDi(),
    riferimentiAllaCreazione: true,
    differibili: true,
    uniciConNulli: true,
    dopoTabella: "",
    inizio: [],
};
