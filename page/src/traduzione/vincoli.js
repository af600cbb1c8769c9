// The referential constraints of a list of tables, each with its text: shared by the
// translation's texts and the Traduci panel, which draws them from the tables alone.

// "T.a → U.k", or "T.(a, b) → U.(k, l)" for keys of more columns.
/**
 * @param {string} tabella
 * @param {string[]} nomi
 */
function colonne(tabella, nomi) {
    return tabella + "." + (nomi.length === 1 ? nomi[0] : "(" + nomi.join(", ") + ")");
}

/**
 * @param {import("./tabelle").TabellaDati[]} tabelle
 * @returns {{ tabella: string, vincolo: import("./tabelle").Esterna, testo: string }[]}
 */
export function vincoliReferenziali(tabelle) {
    return tabelle.flatMap((t) => t.esterne.map((f) => ({ tabella: t.nome, vincolo: f, testo: colonne(t.nome, f.colonne) + " → " + colonne(f.tabella, f.riferite) })));
}
