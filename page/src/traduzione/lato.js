// Where a binary relationship goes in the relational model. One to many: into the table of the
// side with maximum 1. One to one: the textbook's choice is the side that takes part with (1,1),
// else the first; the designer may choose the other side, or a table of its own (the
// relationship's `lato`). Many to many, or more than two entities: a table of its own.

/** @typedef {{ id: string, min: number, max: import("../modello/schema").Max }} Lato */

// Two entities, one of them at most once: the relationship can go into a side's table.
/** @param {readonly Lato[]} ps */
const inUnLato = (ps) => ps.length === 2 && (ps[0].max === 1 || ps[1].max === 1);
// Both at most once: the designer chooses.
/** @param {readonly Lato[]} ps */
export const unoAUno = (ps) => ps.length === 2 && ps[0].max === 1 && ps[1].max === 1;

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
    return inUnLato(ps) && (r.lato === "tabella" || ps.some((p) => p.id === r.lato && p.max === 1));
}
