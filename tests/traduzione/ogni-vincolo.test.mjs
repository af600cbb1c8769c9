// Every constraint of the E-R schema ends up somewhere: held by the tables (a key, a UNIQUE, a
// NOT NULL reference, a CHECK that refuses the row that would break it), or listed among the
// rules the tables do not hold, and then also at the end of the SQL. The walk goes over every
// participation, identifier (alternative ones too), generalization and merged child of the textbook schemas, and asks
// the tables, not the translation's reasons: a CHECK counts only if it refuses the row.
import { test } from "node:test";
import assert from "node:assert/strict";
import { traduci, sqlDdl } from "../../page/src/lavoratori/traduci.js";
import { costruisci } from "../page/schemi.mjs";
import { SCHEMI } from "./esercizio.mjs";

const ALTRI = [
    // A child that must take part many times, and one that takes part once at most.
    ["medici", () => costruisci({
        ent: { Medico: { attr: ["Matricola"], id: ["Matricola"] }, Chirurgo: { attr: ["Sala"] }, Internista: {}, Intervento: { attr: ["Codice"], id: ["Codice"] }, Reparto: { attr: ["Nome"], id: ["Nome"] } },
        rel: { Opera: { part: [["Chirurgo", 1, "N"], ["Intervento", 1, 1]] }, Guida: { part: [["Internista", 1, 1], ["Reparto", 0, "N"]] } },
        gen: [{ padre: "Medico", figli: ["Chirurgo", "Internista"], totale: true, strategia: "padre" }],
    })],
    // Maximums and minimums above one, on both sides of a relationship of its own.
    ["squadre", () => costruisci({
        ent: { Giocatore: { attr: ["Tessera"], id: ["Tessera"] }, Squadra: { attr: ["Nome"], id: ["Nome"] } },
        rel: { Rosa: { part: [["Giocatore", 1, 3], ["Squadra", 11, "N"]] } },
    })],
    // Multivalued attributes with a least and a most number of values.
    ["multivalori", () => costruisci({
        ent: { Cliente: { attr: ["Codice", "Telefono", "Email"], id: ["Codice"], multi: { Telefono: [1, "N"], Email: [0, 3] } } },
    })],
    // One to one, each side at most once.
    ["sposi", () => costruisci({
        ent: { Persona: { attr: ["CF"], id: ["CF"] }, Auto: { attr: ["Targa"], id: ["Targa"] } },
        rel: { Guida: { part: [["Persona", 0, 1], ["Auto", 0, 1]] } },
    })],
];

// SQL's three values: true, false, and null for unknown. A CHECK refuses a row only when false.
const valuta = (x, riga) => {
    const v = (n) => riga[n] ?? null;
    switch (x.op) {
        case "null": return v(x.nome) === null;
        case "notnull": return v(x.nome) !== null;
        case "in": return v(x.nome) === null ? null : x.valori.includes(v(x.nome));
        case "eq": return v(x.nome) === null ? null : v(x.nome) === x.valore;
        case "ne": return v(x.nome) === null ? null : v(x.nome) !== x.valore;
        case "and": { const a = x.args.map((y) => valuta(y, riga)); return a.includes(false) ? false : a.includes(null) ? null : true; }
        case "or": { const a = x.args.map((y) => valuta(y, riga)); return a.includes(true) ? true : a.includes(null) ? null : false; }
    }
    throw new Error("unknown operator " + x.op);
};
const rifiutata = (t, riga) => t.colonne.some((c) => !c.nulla && riga[c.nome] === null) || t.controlli.some((k) => valuta(k.espressione, riga) === false);
// A row that the table takes, of the type given (where it has a type column), then the given
// columns changed: does a CHECK or a NOT NULL refuse it?
const rifiuta = (t, cambiate) => {
    const riga = {};
    for (const c of t.colonne) riga[c.nome] = c.discriminatore ? (c.discriminatore.valori.includes(cambiate[c.nome]) ? cambiate[c.nome] : c.discriminatore.valori[0]) : "x";
    for (const c of t.colonne) {
        // A merged child's column is empty in the other children's rows; of the copies of a
        // parent's reference, the first one is set.
        for (const k of c.coperture || []) {
            const d = t.colonne.find((x) => x.discriminatore && x.discriminatore.g === k.g);
            if (d && riga[d.nome] !== k.figlio) riga[c.nome] = null;
        }
        if (c.alternativa && c.alternativa.indice > 0) riga[c.nome] = null;
    }
    assert.ok(!rifiutata(t, riga), "a row that «" + t.nome + "» should take: " + JSON.stringify(riga));
    return rifiutata(t, { ...riga, ...cambiate });
};
const stesse = (a, b) => a.length === b.length && a.every((x) => b.includes(x));
const contenute = (a, b) => a.length > 0 && a.every((x) => b.includes(x));

// What is missing, walking the schema over its tables (or over tables a test took a rule from).
function cammina(schema, ritocca = (ts) => ts) {
    const tabelle = ritocca(traduci(schema));
    const ent = new Map(schema.entita.map((e) => [e.id, e]));
    const nome = (id) => ent.get(id).nome;
    const gen = schema.generalizzazioni;
    // Where an entity's rows are: its own table, its parent's (merged, under a type value), or
    // its children's tables (the parent moved into them).
    const dove = (eid) => {
        // Two entities made one table: the first one's, which names the other among its origins.
        const propria = tabelle.find((t) => t.origine[0] === eid && t.origine.length === 1) || tabelle.find((t) => ent.has(t.origine[0]) && t.origine.includes(eid));
        if (propria) return [{ t: propria }];
        const comeFiglio = gen.find((g) => g.figli.includes(eid) && g.strategia === "padre");
        if (comeFiglio) return dove(comeFiglio.padre).map((x) => ({ ...x, figlio: { g: comeFiglio, nome: nome(eid) } }));
        const comePadre = gen.find((g) => g.padre === eid && g.strategia === "figli");
        if (comePadre) return comePadre.figli.flatMap(dove);
        throw new Error("no table holds the rows of «" + nome(eid) + "»");
    };
    const tabelleDi = (eid) => dove(eid).map((x) => x.t.nome);
    // A listed rule of the construct that says what it is about.
    const nota = (testo, ...origine) => tabelle.some((t) => t.note.some((n) => testo.test(n.testo) && origine.every((o) => n.origine.includes(o))));
    const ALMENO = /almeno/, ALPIU = /al più/;
    const unica = (t, colonne) => contenute(t.chiave, colonne) || t.uniche.some((u) => contenute(u.colonne, colonne));
    // The type column's value that stands for a merged child, where one column holds it.
    const tipoDi = (t, figlio) => {
        const c = figlio && t.colonne.find((x) => x.discriminatore && x.discriminatore.g === figlio.g.id);
        return c ? { [c.nome]: figlio.nome } : null;
    };

    const mancanti = [];
    const manca = (cosa) => mancanti.push(cosa);

    for (const r of schema.relazioni) {
        // A one-to-one relationship whose entities became one table: each row is one of each.
        const fusa = tabelle.find((t) => ent.has(t.origine[0]) && t.origine.includes(r.id));
        if (fusa) {
            if (!r.partecipazioni.every((p) => p.min === 1 && p.max === 1 && fusa.origine.includes(p.entita))) manca("«" + r.nome + "»: accorpata, ma non fra due (1,1)");
            continue;
        }
        for (const p of r.partecipazioni) {
            const cosa = "«" + nome(p.entita) + "» (" + p.min + "," + p.max + ") in «" + r.nome + "»";
            const altre = r.partecipazioni.filter((q) => q !== p);
            const suoi = dove(p.entita);
            // The references that each row of the entity holds, in its own table(s).
            const tenute = suoi.map((x) => ({ ...x, fs: x.t.esterne.filter((f) => f.origine.includes(r.id) &&
                (f.origine.at(-1) === p.id || !f.origine.includes(p.id)) && altre.some((q) => f.origine.includes(q.id) || f.origine.length === 1)) })).filter((x) => x.fs.length);
            // The references to the entity's rows, from the other side's table or the relationship's.
            const verso = tabelle.flatMap((t) => t.esterne.filter((f) => f.origine.includes(p.id) && tabelleDi(p.entita).includes(f.tabella) &&
                !tenute.some((x) => x.t === t && x.fs.includes(f))).map((f) => ({ t, f })));
            if (!tenute.length && !verso.length) { manca(cosa + ": nessuna tabella la rappresenta"); continue; }
            if (tenute.length) {
                for (const { t, fs, figlio } of tenute) {
                    const nulle = Object.fromEntries(fs.flatMap((f) => f.colonne).map((c) => [c, null]));
                    const tipo = tipoDi(t, figlio);
                    if (p.min >= 1 && !(tipo ? rifiuta(t, { ...nulle, ...tipo }) : rifiuta(t, nulle)) && !nota(ALMENO, p.id)) manca(cosa + ": il minimo in «" + t.nome + "»");
                    if (fs.length > 1) {
                        const due = Object.fromEntries(fs.slice(0, 2).flatMap((f) => f.colonne).map((c) => [c, "x"]));
                        if (!rifiuta(t, { ...nulle, ...due }) && !nota(ALPIU, r.id)) manca(cosa + ": il massimo in «" + t.nome + "»");
                    }
                    // A reference held by a merged child's column: the other children's rows have none.
                    if (figlio && tipo) {
                        const altro = figlio.g.figli.map(nome).find((n) => n !== figlio.nome);
                        if (altro && !rifiuta(t, { ...Object.fromEntries(Object.keys(tipo).map((c) => [c, altro])), ...Object.fromEntries(fs.flatMap((f) => f.colonne).map((c) => [c, "x"])) })) manca(cosa + ": le righe di altro tipo in «" + t.nome + "»");
                    }
                }
            } else {
                if (p.min >= 1 && !nota(ALMENO, r.id, p.id)) manca(cosa + ": il minimo");
                for (const { t, f } of verso) {
                    if (p.max === 1 && !unica(t, f.colonne) && !nota(ALPIU, r.id, p.id)) manca(cosa + ": il massimo in «" + t.nome + "»");
                }
                if (p.max !== "N" && p.max > 1 && !nota(ALPIU, r.id, p.id)) manca(cosa + ": il massimo");
                // A merged child's rows referred to: the type is not the reference's to check.
                for (const { figlio } of suoi) if (figlio && !nota(/sono di tipo/, p.id, figlio.g.id)) manca(cosa + ": le righe riferite sono di «" + figlio.nome + "»");
            }
        }
    }

    // Attributes: a required one has a value in every row of its owner (a merged child's, in its
    // rows: the generalization's walk below), a multivalued one its least and most values listed.
    for (const e of schema.entita) {
        for (const a of e.attributi) {
            if (a.max === 1) {
                if (a.min < 1) continue;
                for (const { t, figlio } of dove(e.id)) {
                    const cs = t.colonne.filter((c) => c.origine.includes(a.id)).map((c) => c.nome);
                    if (!cs.length) manca("«" + a.nome + "» di «" + e.nome + "»: nessuna colonna in «" + t.nome + "»");
                    // Each column on its own: a composite one's components are all required.
                    else if (!figlio && cs.some((c) => !rifiuta(t, { [c]: null }))) manca("«" + a.nome + "» di «" + e.nome + "»: obbligatorio in «" + t.nome + "»");
                }
                continue;
            }
            if (a.min >= 1 && !nota(ALMENO, a.id)) manca("«" + a.nome + "» di «" + e.nome + "»: il minimo dei valori");
            if (a.max !== "N" && !nota(ALPIU, a.id)) manca("«" + a.nome + "» di «" + e.nome + "»: il massimo dei valori");
        }
    }

    for (const e of schema.entita) {
        const id = e.identificatore;
        if (!id || (!id.attributi.length && !id.relazioni.length)) continue;
        for (const { t } of dove(e.id)) {
            const colonne = t.colonne.filter((c) => c.origine.some((o) => id.attributi.includes(o) || id.relazioni.includes(o) ||
                e.attributi.some((a) => id.attributi.includes(a.id) && (a.componenti || []).some((k) => k.id === o)))).map((c) => c.nome);
            if (!(stesse(t.chiave, colonne) || t.uniche.some((u) => stesse(u.colonne, colonne))) ) manca("l'identificatore di «" + e.nome + "» in «" + t.nome + "»");
        }
    }

    // Each alternative identifier: UNIQUE on its columns in every table of the entity's rows,
    // and, when the rows are in several children's tables, listed as not held across them.
    for (const e of schema.entita) {
        for (const alt of e.identificatoriAlternativi || []) {
            const di = (o) => alt.attributi.includes(o) || e.attributi.some((a) => alt.attributi.includes(a.id) && (a.componenti || []).some((k) => k.id === o));
            const cosa = "l'identificatore alternativo " + alt.attributi.map((a) => "«" + e.attributi.find((x) => x.id === a).nome + "»").join(", ") + " di «" + e.nome + "»";
            const suoi = dove(e.id);
            for (const { t } of suoi) {
                const colonne = t.colonne.filter((c) => c.origine.some(di)).map((c) => c.nome);
                if (!(stesse(t.chiave, colonne) || t.uniche.some((u) => stesse(u.colonne, colonne)))) manca(cosa + " in «" + t.nome + "»");
            }
            if (suoi.length > 1 && !nota(/stesso valore/, e.id)) manca(cosa + ": fra le tabelle dei figli");
        }
    }

    for (const g of gen) {
        const cosa = "la generalizzazione di «" + nome(g.padre) + "»";
        if (g.strategia === "padre") {
            for (const { t } of dove(g.padre)) {
                const c = t.colonne.find((x) => x.discriminatore && x.discriminatore.g === g.id);
                if (c) {
                    // A row of no child, with none of their columns: only a partial one has it.
                    const diFigli = t.colonne.filter((x) => (x.coperture || []).some((k) => k.g === g.id)).map((x) => [x.nome, null]);
                    if (g.totale && !rifiuta(t, { [c.nome]: null, ...Object.fromEntries(diFigli) })) manca(cosa + ": totale");
                    if (!g.totale && rifiuta(t, { [c.nome]: null, ...Object.fromEntries(diFigli) })) manca(cosa + ": parziale, ma una riga senza tipo è rifiutata");
                    if (!rifiuta(t, { [c.nome]: "nessuno" })) manca(cosa + ": i valori del tipo");
                } else if (!nota(/solo per le righe del tipo/, g.id)) manca(cosa + ": il tipo");
                if (!c && g.totale && !nota(ALMENO, g.id)) manca(cosa + ": totale");
                // Each child's columns: only its rows have them, and a required one always.
                for (const f of g.figli) {
                    for (const a of ent.get(f).attributi) {
                        const cs = t.colonne.filter((x) => x.origine.includes(a.id)).map((x) => x.nome);
                        if (!cs.length) continue;
                        if (!c) continue;
                        const altro = g.figli.find((x) => x !== f);
                        if (!rifiuta(t, { [c.nome]: nome(altro), ...Object.fromEntries(cs.map((x) => [x, "x"])) })) manca(cosa + ": «" + a.nome + "» di «" + nome(f) + "» in righe d'altro tipo");
                        if (a.min >= 1 && a.max === 1 && !rifiuta(t, { [c.nome]: nome(f), ...Object.fromEntries(cs.map((x) => [x, null])) })) manca(cosa + ": «" + a.nome + "» obbligatorio per «" + nome(f) + "»");
                    }
                }
            }
        } else {
            // Moved into the children, a parent's row is always a child's; replaced by
            // relationships, nothing in the tables says which.
            if (g.esclusiva && !nota(/sta in due/, g.id)) manca(cosa + ": esclusiva");
            if (g.strategia !== "figli" && g.totale && !nota(/anche in uno/, g.id)) manca(cosa + ": totale");
        }
    }
    return { tabelle, mancanti };
}

test("every constraint of the E-R schema is held by the tables or listed, and the list closes the SQL", async (t) => {
    for (const [nome, schema] of [...SCHEMI, ...ALTRI]) {
        await t.test(nome, () => {
            const { tabelle, mancanti } = cammina(schema());
            assert.deepEqual(mancanti, []);
            for (const dialetto of ["sqlite", "postgresql", "mariadb", "sqlserver"]) {
                const sql = sqlDdl(tabelle, dialetto);
                const note = tabelle.flatMap((x) => x.note);
                const coda = sql.slice(sql.lastIndexOf("-- Vincoli dello schema E-R che il database non impone"));
                if (!note.length) { assert.doesNotMatch(sql, /Vincoli dello schema E-R che il database non impone/); continue; }
                for (const n of note) assert.ok(coda.includes("-- - " + n.testo + " (tabella «"), dialetto + ": " + n.testo);
            }
        });
    }
});

test("the walk finds a constraint that is missing", () => {
    // The same schemas with one rule taken away from the tables each time must be caught.
    const tolte = [
        ["a NOT NULL reference made optional", "azienda", (ts) => { const t = ts.find((x) => x.nome === "Impiegato"); t.colonne.find((c) => c.nome === "Dipartimento").nulla = true; }, /«Impiegato» \(1,1\) in «Afferenza»: il minimo/],
        ["a UNIQUE dropped", "azienda", (ts) => { ts.find((x) => x.nome === "Dipartimento").uniche = []; }, /«Impiegato» \(0,1\) in «Direzione»: il massimo/],
        ["a listed rule dropped", "azienda", (ts) => { ts.find((x) => x.nome === "Sede").note = []; }, /«Sede» \(1,N\) in «Ubicazione»: il minimo/],
        ["a key widened", "ternaria", (ts) => { const t = ts.find((x) => x.nome === "Registra"); t.chiave = t.colonne.filter((c) => c.nome !== "Data").map((c) => c.nome); }, /«Brano» \(1,1\) in «Registra»: il massimo/],
        ["a recursive reference's UNIQUE dropped", "sposi", (ts) => { for (const t of ts) t.uniche = []; }, /in «Guida»: il massimo/],
        ["the type column made optional", "persone_padre", (ts) => { ts.find((x) => x.nome === "Persona").colonne.find((c) => c.nome === "Tipo").nulla = true; }, /la generalizzazione di «Persona»: totale/],
        ["an exclusive generalization's rule dropped", "persone_figli", (ts) => { for (const t of ts) t.note = t.note.filter((n) => !/sta in due/.test(n.testo)); }, /la generalizzazione di «Persona»: esclusiva/],
        ["a merged child's reference set in another child's rows", "medici", (ts) => { const t = ts.find((x) => x.nome === "Medico"); t.controlli = t.controlli.filter((k) => !/solo le righe di tipo «Internista»/.test(k.regola)); }, /«Internista» \(1,1\) in «Guida»: le righe di altro tipo/],
        ["the copies of a parent's reference both set", "persone_figli", (ts) => { ts.find((x) => x.nome === "Badge").controlli = []; }, /«Badge» \(1,1\) in «Uso»: il (minimo|massimo)/],
        ["a required attribute made optional", "azienda", (ts) => { ts.find((x) => x.nome === "Impiegato").colonne.find((c) => c.nome === "Cognome").nulla = true; }, /«Cognome» di «Impiegato»: obbligatorio/],
        ["a required component made optional", "azienda", (ts) => { ts.find((x) => x.nome === "Sede").colonne.find((c) => c.nome === "Indirizzo_CAP").nulla = true; }, /«Indirizzo» di «Sede»: obbligatorio/],
        ["a multivalued attribute's least values dropped", "multivalori", (ts) => { for (const t of ts) t.note = t.note.filter((n) => !/almeno/.test(n.testo)); }, /«Telefono» di «Cliente»: il minimo dei valori/],
        ["an alternative identifier's UNIQUE dropped", "alternativi_padre", (ts) => { ts.find((x) => x.nome === "Studente").uniche.splice(1, 1); }, /l'identificatore alternativo «Nome», «Cognome» di «Studente» in «Studente»/],
        ["a merged child's alternative identifier dropped", "alternativi_padre", (ts) => { const t = ts.find((x) => x.nome === "Persona"); t.uniche = t.uniche.filter((u) => !u.colonne.includes("Albo")); }, /«Albo» di «Medico» in «Persona»/],
        ["a parent's alternative identifier across its children unlisted", "alternativi_figli", (ts) => { for (const t of ts) t.note = t.note.filter((n) => !/stesso valore/.test(n.testo)); }, /«Passaporto» di «Persona»: fra le tabelle dei figli/],
        ["a parent's alternative identifier dropped in one child", "alternativi_figli", (ts) => { ts.find((x) => x.nome === "Paziente").uniche = []; }, /«Passaporto» di «Persona» in «Paziente»/],
        ["a child's CHECK dropped", "persone_padre", (ts) => { const t = ts.find((x) => x.nome === "Persona"); t.controlli = t.controlli.filter((k) => !/hanno sempre «Matricola»/.test(k.regola)); }, /«Matricola» obbligatorio per «Studente»/],
    ];
    for (const [cosa, quale, togli, atteso] of tolte) {
        const schema = [...SCHEMI, ...ALTRI].find(([n]) => n === quale)[1]();
        const { mancanti } = cammina(schema, (ts) => { togli(ts); return ts; });
        assert.ok(mancanti.some((m) => atteso.test(m)), cosa + ": " + JSON.stringify(mancanti));
    }
});
