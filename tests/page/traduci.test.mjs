// "Traduci" on textbook schemas: the tables come out as the standard rules say, and the SQL is
// run through a real SQL engine (sqlite3), whose own reading of it is what is compared.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { conBrowser, apriConScelta, costruisci, risultatiPronti } from "./browser.mjs";

const ambiente = conBrowser();

// Each table as sqlite3 reads it: columns in order, "_key_" for the primary key, "name*" for a
// column that admits NULL; foreign keys as "columns → Table.columns"; UNIQUE column sets.
function comeLaLeggeSqlite(sql) {
    // One JSON array per query, empty ones too.
    const query = (campi, da) => `SELECT json_group_array(json_object(${campi})) FROM ${da};`;
    const out = execFileSync("sqlite3", ["-bail", ":memory:"], {
        encoding: "utf8",
        input: "PRAGMA foreign_keys = ON;\n" + sql + "\n" +
            query("'t', m.name, 'c', p.name, 'pk', p.pk, 'nn', p.\"notnull\", 'n', p.cid", "sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table'") + "\n" +
            query("'t', m.name, 'id', f.id, 'seq', f.seq, 'da', f.\"from\", 'verso', f.\"table\", 'a', f.\"to\"", "sqlite_master m, pragma_foreign_key_list(m.name) f") + "\n" +
            query("'t', m.name, 'i', i.name, 'c', c.name", "sqlite_master m, pragma_index_list(m.name) i, pragma_index_info(i.name) c WHERE i.origin = 'u'"),
    });
    const [colonne, esterne, uniche] = out.trim().split("\n").map((x) => JSON.parse(x));
    const tabelle = {};
    const tab = (t) => (tabelle[t] ??= { colonne: [], fk: [], unique: [] });
    for (const r of colonne.sort((a, b) => a.n - b.n)) tab(r.t).colonne.push(r.pk ? "_" + r.c + "_" : r.c + (r.nn ? "" : "*"));
    const fk = {};
    for (const r of esterne.sort((a, b) => a.seq - b.seq)) ((fk[r.t + "/" + r.id] ??= { t: r.t, da: [], verso: r.verso, a: [] }), fk[r.t + "/" + r.id].da.push(r.da), fk[r.t + "/" + r.id].a.push(r.a));
    for (const f of Object.values(fk)) tab(f.t).fk.push(f.da.join(", ") + " → " + f.verso + "." + f.a.join(", "));
    const un = {};
    for (const r of uniche) (un[r.t + "/" + r.i] ??= { t: r.t, c: [] }).c.push(r.c);
    for (const u of Object.values(un)) tab(u.t).unique.push(u.c.join(", "));
    for (const t of Object.values(tabelle)) t.fk.sort();
    return tabelle;
}

const T = (colonne, fk = [], unique = []) => ({ colonne, fk: fk.slice().sort(), unique });

const PERSONA = { ent: {
    Persona: { attr: ["CF", "Nome"], id: ["CF"] },
    Studente: { attr: ["Matricola"] },
    Docente: { attr: ["Materia"] },
} };

const CASI = [
    ["one-to-many: the key on the side with maximum 1, NOT NULL from minimum 1", costruisci({
        ent: { Impiegato: { attr: ["Matricola", "Nome"], id: ["Matricola"] }, Dipartimento: { attr: ["Codice", "Nome"], id: ["Codice"] } },
        rel: { Afferenza: { part: [["Impiegato", 1, 1], ["Dipartimento", 0, "N"]], attr: ["Dal"] } },
    }), null, {
        Impiegato: T(["_Matricola_", "Nome", "Dipartimento", "Dal"], ["Dipartimento → Dipartimento.Codice"]),
        Dipartimento: T(["_Codice_", "Nome"]),
    }],
    ["one-to-many with an optional side: the foreign key admits NULL", costruisci({
        ent: { Impiegato: { attr: ["Matricola"], id: ["Matricola"] }, Progetto: { attr: ["Sigla"], id: ["Sigla"] } },
        rel: { Lavora: { part: [["Impiegato", 0, 1], ["Progetto", 0, "N"]] } },
    }), null, {
        Impiegato: T(["_Matricola_", "Progetto*"], ["Progetto → Progetto.Sigla"]),
        Progetto: T(["_Sigla_"]),
    }],
    ["many-to-many: a table of its own, keyed by both", costruisci({
        ent: { Studente: { attr: ["Matricola", "Cognome"], id: ["Matricola"] }, Corso: { attr: ["Codice"], id: ["Codice"] } },
        rel: { Esame: { part: [["Studente", 0, "N"], ["Corso", 0, "N"]], attr: ["Voto", "Lode"], opz: ["Lode"] } },
    }), null, {
        Studente: T(["_Matricola_", "Cognome"]),
        Corso: T(["_Codice_"]),
        Esame: T(["_Studente_", "_Corso_", "Voto", "Lode*"], ["Studente → Studente.Matricola", "Corso → Corso.Codice"]),
    }],
    ["one-to-one: the key on the (1,1) side, UNIQUE", costruisci({
        ent: { Impiegato: { attr: ["Matricola"], id: ["Matricola"] }, Dipartimento: { attr: ["Codice"], id: ["Codice"] } },
        rel: { Direzione: { part: [["Impiegato", 0, 1], ["Dipartimento", 1, 1]] } },
    }), null, {
        Impiegato: T(["_Matricola_"]),
        Dipartimento: T(["_Codice_", "Impiegato"], ["Impiegato → Impiegato.Matricola"], ["Impiegato"]),
    }],
    ["external identifier: a composite key with the foreign key in it", costruisci({
        ent: { Università: { attr: ["Nome", "Città"], id: ["Nome"] }, Studente: { attr: ["Matricola", "Cognome"], id: ["Matricola"] } },
        rel: { Iscrizione: { part: [["Studente", 1, 1], ["Università", 0, "N"]], est: "Studente", attr: ["Anno"] } },
    }), null, {
        Università: T(["_Nome_", "Città"]),
        Studente: T(["_Matricola_", "_Università_", "Anno", "Cognome"], ["Università → Università.Nome"]),
    }],
    ["multivalued attributes get a table, composite ones are flattened", costruisci({
        ent: { Persona: { attr: ["CF", "Telefono", "Indirizzo"], id: ["CF"], multi: { Telefono: [0, "N"] }, comp: { Indirizzo: ["Via", "CAP"] }, opz: ["Indirizzo"] } },
    }), null, {
        Persona: T(["_CF_", "Indirizzo_Via*", "Indirizzo_CAP*"]),
        Persona_Telefono: T(["_Persona_", "_Telefono_"], ["Persona → Persona.CF"]),
    }],
    ["recursive relationships take their column names from the roles", costruisci({
        ent: { Persona: { attr: ["CF"], id: ["CF"] } },
        rel: {
            Parentela: { part: [["Persona", 0, "N", "genitore"], ["Persona", 0, "N", "figlio"]] },
            Tutela: { part: [["Persona", 0, 1, "tutelato"], ["Persona", 0, "N", "tutore"]] },
        },
    }), null, {
        Persona: T(["_CF_", "tutore*"], ["tutore → Persona.CF"]),
        Parentela: T(["_genitore_", "_figlio_"], ["figlio → Persona.CF", "genitore → Persona.CF"]),
    }],
    ["generalization merged into the parent: optional columns and a type", costruisci({ ...PERSONA, gen: [{ padre: "Persona", figli: ["Studente", "Docente"], totale: true }] }), "padre", {
        Persona: T(["_CF_", "Nome", "Matricola*", "Materia*", "Tipo"]),
    }],
    ["generalization moved into the children", costruisci({ ...PERSONA, gen: [{ padre: "Persona", figli: ["Studente", "Docente"], totale: true }] }), "figli", {
        Studente: T(["_CF_", "Nome", "Matricola"]),
        Docente: T(["_CF_", "Nome", "Materia"]),
    }],
    ["generalization replaced with relationships: each child keyed by the parent", costruisci({ ...PERSONA, gen: [{ padre: "Persona", figli: ["Studente", "Docente"] }] }), "relazioni", {
        Persona: T(["_CF_", "Nome"]),
        Studente: T(["_Persona_", "Matricola"], ["Persona → Persona.CF"]),
        Docente: T(["_Persona_", "Materia"], ["Persona → Persona.CF"]),
    }],
];

test("Traduci gives the textbook tables, and SQL that sqlite3 accepts", async (t) => {
    const p = await ambiente.pagina();
    for (const [nome, schema, strategia, attese] of CASI) {
        await t.test(nome, async () => {
            await apriConScelta(p, "prova.er", JSON.stringify(schema));
            await p.waitForFunction(() => document.title === "prova.er — Schemora");
            await p.getByRole("button", { name: "Traduci" }).click();
            await risultatiPronti(p);
            if (strategia) {
                await p.locator("#risultati select[data-gen]").selectOption(strategia);
                await risultatiPronti(p);
            }
            const sql = await p.locator("#sql").textContent();
            assert.deepEqual(comeLaLeggeSqlite(sql), attese);
            // The textbook form names the same tables, keys between underscores.
            const testo = await p.locator("#relazionale").innerText();
            for (const [tabella, { colonne }] of Object.entries(attese)) {
                assert.ok(testo.includes(tabella + "("), tabella + " in the relational schema:\n" + testo);
                for (const c of colonne.filter((c) => c.startsWith("_"))) assert.ok(testo.includes(c.slice(1, -1)), c);
            }
            assert.deepEqual(await p.locator("#relazionale u").allTextContents(),
                Object.entries(attese).sort(([a], [b]) => testo.indexOf(a + "(") - testo.indexOf(b + "(")).flatMap(([, x]) => x.colonne.filter((c) => c.startsWith("_")).map((c) => c.slice(1, -1))));
            if (strategia) {
                // The choice of strategy is a change like any other.
                await p.locator("#tela").focus();
                await p.keyboard.press("Control+z");
                assert.equal(await p.title(), "prova.er — Schemora");
            }
        });
    }
    await t.test("the SQL and the relational schema copy and download as shown", async () => {
        await p.context().grantPermissions(["clipboard-read", "clipboard-write"]);
        for (const [quale, mostrato] of [["sql", "#sql"], ["testo", null]]) {
            await p.locator(`[data-copia="${quale}"]`).click();
            await p.waitForFunction(() => document.getElementById("stato-barra").textContent === "Copiato negli appunti.");
            const copiato = await p.evaluate(() => navigator.clipboard.readText());
            if (mostrato) assert.equal(copiato, await p.locator(mostrato).textContent());
            else assert.match(copiato, /^Persona\(_CF_, Nome, Matricola\*, Materia\*, Tipo\*\)$/m);
            await p.evaluate(() => { document.getElementById("stato-barra").textContent = ""; });
        }
        const [sqlGiu] = await Promise.all([p.waitForEvent("download"), p.locator('[data-scarica="sql"]').click()]);
        assert.equal(sqlGiu.suggestedFilename(), "prova.sql");
        assert.equal(readFileSync(await sqlGiu.path(), "utf8"), await p.locator("#sql").textContent());
        const [testoGiu] = await Promise.all([p.waitForEvent("download"), p.locator('[data-scarica="testo"]').click()]);
        const relazionale = readFileSync(await testoGiu.path(), "utf8");
        // The last schema (a partial generalization), back to its first strategy by the undo.
        assert.match(relazionale, /^Persona\(_CF_, Nome, Matricola\*, Materia\*, Tipo\*\)$/m);
        assert.equal(relazionale.split("\n")[0].replace(/_/g, ""), await p.locator("#relazionale p").first().innerText(), "what the panel shows");
    });
    await t.test("a schema that cannot be translated says why", async () => {
        await apriConScelta(p, "prova.er", JSON.stringify(costruisci({ ent: { Senza: { attr: ["A"] } } })));
        await p.waitForFunction(() => document.title === "prova.er — Schemora" && !document.querySelector("#risultati:not([hidden])"));
        await p.getByRole("button", { name: "Traduci" }).click();
        await risultatiPronti(p);
        assert.match(await p.locator("#risultati-corpo").textContent(), /L'entità «Senza» non ha un identificatore/);
    });
});
