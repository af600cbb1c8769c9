// PostgreSQL: standard double-quoted names; a foreign key must name a table that exists, so the
// references that close a cycle come after the tables, and they wait for the end of the
// transaction.
export const postgresql = {
    id: "postgresql",
    nome: "PostgreSQL",
    citaNome: (n) => '"' + n.replace(/"/g, '""') + '"',
    // standard_conforming_strings is on: a backslash is an ordinary character.
    stringa: (s) => "'" + s.replace(/'/g, "''") + "'",
    tipo: (t) => ({ testo: "VARCHAR(" + t.n + ")", intero: "INTEGER", decimale: t.m !== undefined ? "DECIMAL(" + t.n + "," + t.m + ")" : t.n !== undefined ? "DECIMAL(" + t.n + ")" : "DECIMAL",
        data: "DATE", ora: "TIME", booleano: "BOOLEAN" })[t.genere] ?? t.scritto,
    riferimentiAllaCreazione: true,
    differibili: true,
    uniciConNulli: true,
    dopoTabella: "",
    inizio: [],
};
