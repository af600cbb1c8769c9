// The translation's texts, from the tables alone: the textbook text of the relational schema, the
// same as Markdown, and which construct made each table and column (for the Traduci panel).
import { vincoliReferenziali } from "./vincoli.js";

/** @typedef {import("./tabelle").TabellaDati} TabellaDati */

// The rules the tables do not hold, each with its table's name.
/** @param {TabellaDati[]} tabelle */
export function nonImposti(tabelle) {
    return tabelle.flatMap((t) => t.note.map((n) => ({ tabella: t.nome, ...n })));
}

// Textbook form: key columns between underscores, optional ones with an asterisk, then the keys
// of the alternative identifiers, the referential constraints and what the tables cannot enforce.
/** @param {TabellaDati[]} tabelle */
export function testoRelazionale(tabelle) {
    const righe = tabelle.map((t) => t.nome + "(" + t.colonne.map((c) =>
        (t.chiave.includes(c.nome) ? "_" + c.nome + "_" : c.nome) + (c.nulla ? "*" : "")).join(", ") + ")");
    const alternative = tabelle.flatMap((t) => t.uniche.filter((u) => u.chiaveAlternativa).map((u) => t.nome + "(" + u.colonne.map((c) =>
        c + (t.colonne.some((x) => x.nome === c && x.nulla) ? "*" : "")).join(", ") + ")"));
    const vincoli = vincoliReferenziali(tabelle).map((v) => v.testo);
    const note = nonImposti(tabelle).map((n) => n.testo);
    let testo = righe.join("\n") + "\n";
    if (alternative.length) testo += "\nChiavi alternative (UNIQUE):\n" + alternative.join("\n") + "\n";
    if (vincoli.length) testo += "\nVincoli di integrità referenziale:\n" + vincoli.join("\n") + "\n";
    if (note.length) testo += "\nVincoli che le tabelle non impongono:\n" + note.join("\n") + "\n";
    testo += "\n(le chiavi sono tra trattini bassi, gli attributi che ammettono valori nulli hanno l'asterisco)\n";
    return testo;
}

// Markdown: a table of columns for each relational table, with where each column comes from.
// Inline Markdown: the characters that would start emphasis, code, a link, HTML or a cell.
/** @param {unknown} s */
const md = (s) => String(s).replace(/[\\`*_[\]<>|~]/g, (c) => "\\" + c).replace(/[\r\n]+/g, " ");
/** @param {TabellaDati[]} tabelle */
export function markdownRelazionale(tabelle) {
    const parti = ["# Schema relazionale", ""];
    for (const t of tabelle) {
        parti.push("## " + md(t.nome), "", md(t.regola.charAt(0).toUpperCase() + t.regola.slice(1)) + ".", "",
            "| Colonna | Tipo | Chiave | Valori nulli | Da |", "| --- | --- | --- | --- | --- |");
        for (const c of t.colonne) {
            parti.push("| " + [md(c.nome), md(c.tipo.scritto), t.chiave.includes(c.nome) ? "sì" : "", c.nulla ? "sì" : "no", md(c.regola)].join(" | ") + " |");
        }
        parti.push("", "Chiave: " + t.chiave.map(md).join(", ") + (t.regolaChiave ? " (" + md(t.regolaChiave) + ")" : "") + ".");
        for (const u of t.uniche) parti.push("", "Unico: " + u.colonne.map(md).join(", ") + " (" + md(u.regola) + ").");
        for (const k of t.controlli) parti.push("", "Controllo: " + md(k.regola) + ".");
        for (const n of t.note) parti.push("", "Non imposto dalle tabelle: " + md(n.testo) + ".");
        parti.push("");
    }
    const vincoli = vincoliReferenziali(tabelle);
    if (vincoli.length) {
        parti.push("## Vincoli di integrità referenziale", "");
        for (const v of vincoli) parti.push("- " + md(v.testo) + " (" + md(v.vincolo.regola) + ")");
        parti.push("");
    }
    return parti.join("\n");
}

// Which tables and columns each construct of the schema became: id -> [{ tabella, colonna? }].
/**
 * @param {TabellaDati[]} tabelle
 * @returns {Map<string, { tabella: string, colonna?: string }[]>}
 */
export function provenienze(tabelle) {
    /** @type {Map<string, { tabella: string, colonna?: string }[]>} */
    const mappa = new Map();
    /** @type {(id: string, x: { tabella: string, colonna?: string }) => void} */
    const aggiungi = (id, x) => {
        let l = mappa.get(id);
        if (!l) mappa.set(id, (l = []));
        if (!l.some((y) => y.tabella === x.tabella && y.colonna === x.colonna)) l.push(x);
    };
    for (const t of tabelle) {
        for (const id of t.origine) aggiungi(id, { tabella: t.nome });
        for (const c of t.colonne) for (const id of c.origine) aggiungi(id, { tabella: t.nome, colonna: c.nome });
        for (const f of t.esterne) for (const id of f.origine) for (const c of f.colonne) aggiungi(id, { tabella: t.nome, colonna: c });
    }
    return mappa;
}
