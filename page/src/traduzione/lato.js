// Where a binary relationship goes in the relational model. One to many: into the table of the
// side with maximum 1. One to one: the textbook's choice is the side that takes part with (1,1),
// else the first; the designer may choose the other side, or a table of its own (the
// relationship's `lato`), and, when both take part exactly once, one table for the two entities
// ("fusione"). Many to many, or more than two entities: a table of its own.

/** @typedef {{ id: string, entita: string, min: number, max: import("../modello/schema").Max }} Lato */

// Two entities, one of them at most once: the relationship can go into a side's table.
/** @param {readonly Lato[]} ps */
const inUnLato = (ps) => ps.length === 2 && (ps[0].max === 1 || ps[1].max === 1);
// Both at most once: the designer chooses.
/** @param {readonly Lato[]} ps */
export const unoAUno = (ps) => ps.length === 2 && ps[0].max === 1 && ps[1].max === 1;
// Both exactly once, two entities: they can also become one table.
/** @param {readonly Lato[]} ps */
export const fondibili = (ps) => unoAUno(ps) && ps[0].min === 1 && ps[1].min === 1 && ps[0].entita !== ps[1].entita;

/**
 * The index of the participation whose table takes the reference, or undefined for a table of
 * its own.
 * @param {{ partecipazioni: readonly Lato[], lato?: string }} r
 * @returns {number | undefined}
 */
export function latoDi(r) {
    const ps = r.partecipazioni;
    if (!inUnLato(ps)) return undefined;
    if (sceltaValida(r)) {
        if (r.lato === "tabella") return undefined;
        // Two entities made one table take no reference; where they could not be, the textbook's side.
        const i = ps.findIndex((p) => p.id === r.lato);
        if (i >= 0) return i;
    }
    return latoDelLibro(ps);
}

/** @param {readonly Lato[]} ps */
export function latoDelLibro(ps) {
    return ps[0].max === 1 && ps[1].max !== 1 ? 0 : ps[1].max === 1 && ps[0].max !== 1 ? 1 : ps[1].min === 1 && ps[0].min !== 1 ? 1 : 0;
}

// Whether the designer's choice can apply: none, a table of its own, or a side with maximum 1
// of a binary relationship that has one.
/** @param {{ partecipazioni: readonly Lato[], lato?: string }} r */
export function sceltaValida(r) {
    if (r.lato === undefined) return true;
    const ps = r.partecipazioni;
    return inUnLato(ps) && (r.lato === "tabella" || ps.some((p) => p.id === r.lato && p.max === 1)) || (r.lato === "fusione" && fondibili(ps));
}

// Why the two entities of a one-to-one relationship cannot become one table, or null when they
// can: the first entity takes the second's attributes, identifiers (as alternative ones) and
// relationships, so the second must not be identified through another, and neither may be in a
// generalization (its strategy moves them), nor identified through this relationship.
/**
 * @param {import("../modello/schema").Letto<import("../modello/schema").Schema>} schema
 * @param {import("../modello/schema").Letto<import("../modello/schema").Relazione>} r
 * @returns {string | null}
 */
export function fusioneImpedita(schema, r) {
    const ps = r.partecipazioni;
    if (!fondibili(ps)) return "ci vogliono due entità che vi partecipano entrambe con (1,1)";
    const [a, b] = ps.map((p) => schema.entita.find((e) => e.id === p.entita));
    if (!a || !b) return "";
    const inGen = [a, b].find((e) => schema.generalizzazioni.some((g) => g.padre === e.id || g.figli.includes(e.id)));
    if (inGen) return "«" + inGen.nome + "» è in una generalizzazione";
    if (b.identificatore.relazioni.length) return "«" + b.nome + "» ha un identificatore esterno";
    if (a.identificatore.relazioni.includes(r.id)) return "«" + a.nome + "» è identificata tramite «" + r.nome + "»";
    return null;
}
