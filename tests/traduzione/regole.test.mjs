// The translation module fed plain schemas: the textbook rules where they used to go wrong, the
// refusals (each an Italian message that names the construct), the types, the origins of every
// table and column, the texts. The real engines run the SQL in the other files here.
import { test } from "node:test";
import assert from "node:assert/strict";
import { traduci, tabelleDi, testoRelazionale, markdownRelazionale, sqlDdl, provenienze, ErroreTraduzione, DIALETTI } from "../../page/src/lavoratori/traduci.js";
import { verifica } from "../../page/src/verifica/verifica.js";
import { leggi, ErroreFile } from "../../page/src/modello/formato.js";
import { applicaCampo } from "../../page/src/interfaccia/proprieta.js";
import { indicizza } from "../../page/src/modello/modello.js";
import { leggiTipo } from "../../page/src/modello/tipi.js";
import { costruisci, AZIENDA, UNIVERSITA, PERSONE, RICORSIVE } from "../page/schemi.mjs";

// Each table as "Name(_key_, optional*, other)", as the textbook writes it.
const forma = (tabelle) => Object.fromEntries(tabelle.map((t) => [t.nome, t.colonne.map((c) => (t.chiave.includes(c.nome) ? "_" + c.nome + "_" : c.nome) + (c.nulla ? "*" : "")).join(", ")]));
const rifiuto = (schema) => {
    try {
        traduci(schema);
    } catch (e) {
        assert.ok(e instanceof ErroreTraduzione, "a message, not " + e.stack);
        return e;
    }
    assert.fail("translated");
};
const errori = (schema) => verifica(schema).filter((p) => p.livello === "errore");
const idDi = (schema, nome) => [...schema.entita, ...schema.relazioni, ...schema.entita.flatMap((e) => e.attributi), ...schema.relazioni.flatMap((r) => r.attributi)].find((x) => x.nome === nome).id;

// Persona, identified by CF, and a Tessera identified through Possiede by Persona.
const TESSERE = (strategia) => costruisci({
    ent: { Persona: { attr: ["CF"], id: ["CF"] }, Studente: { attr: ["Matricola"] }, Docente: { attr: ["Materia"] }, Tessera: { attr: ["Numero"], id: ["Numero"] } },
    rel: { Possiede: { part: [["Tessera", 1, 1], ["Persona", 0, "N"]], est: "Tessera" } },
    gen: [{ padre: "Persona", figli: ["Studente", "Docente"], totale: true, strategia }],
});

test("generalizations: a strategy that does not apply is refused with the reason and another to choose", async (t) => {
    await t.test("children taking the parent's place, when the parent identifies another entity", () => {
        const e = rifiuto(TESSERE("figli"));
        assert.match(e.message, /La generalizzazione di «Persona» non si traduce accorpando il padre nei figli: «Tessera» è identificata tramite «Possiede», a cui partecipa «Persona»/);
        assert.match(e.message, /Scegli «accorpa i figli nel padre» o «sostituisci con relazioni»/);
        assert.deepEqual(errori(TESSERE("figli")).map((p) => p.tipo), ["strategia"]);
        for (const altra of ["padre", "relazioni"]) assert.equal(forma(traduci(TESSERE(altra))).Tessera, "_Numero_, _Persona_", altra);
    });
    await t.test("children taking the parent's place, when some instances belong to no child", () => {
        const e = rifiuto(PERSONE("figli", { totale: false }));
        assert.match(e.message, /è parziale, e le istanze di «Persona» che non sono di nessun figlio non avrebbero una tabella/);
        assert.deepEqual(Object.keys(forma(traduci(PERSONE("figli")))).sort(), ["Badge", "Città", "Corso", "Docente", "Studente"]);
    });
    await t.test("the parent's relationship is split among the children, and nobody must take part in each", () => {
        const tabelle = traduci(costruisci({
            ent: { Persona: { attr: ["CF"], id: ["CF"] }, Studente: { attr: ["M"] }, Docente: { attr: ["D"] }, Badge: { attr: ["N"], id: ["N"] } },
            rel: { Uso: { part: [["Badge", 1, 1], ["Persona", 0, "N"]] } },
            gen: [{ padre: "Persona", figli: ["Studente", "Docente"], totale: true, strategia: "figli" }],
        }));
        assert.equal(forma(tabelle).Badge, "_N_, Studente*, Docente*");
        const sql = sqlDdl(tabelle, "postgresql");
        assert.match(sql, /CHECK \(\("Docente" IS NULL OR "Studente" IS NULL\)\), {2}-- una riga si riferisce a uno solo fra «Studente», «Docente»/);
        assert.match(sql, /CHECK \(\("Studente" IS NOT NULL OR "Docente" IS NOT NULL\)\), {2}-- ogni riga si riferisce ad almeno uno fra «Studente», «Docente»/);
        assert.doesNotMatch(testoRelazionale(tabelle), /ogni «Badge» partecipa a «Uso»/, "no note for what a CHECK says");
        // Where the copies are not columns of one table, a note says what is not enforced.
        const altrove = traduci(costruisci({
            ent: { Persona: { attr: ["CF"], id: ["CF"] }, Studente: { attr: ["M"] }, Docente: { attr: ["D"] }, Club: { attr: ["N"], id: ["N"] } },
            rel: { Iscritti: { part: [["Club", 1, "N"], ["Persona", 0, "N"]] } },
            gen: [{ padre: "Persona", figli: ["Studente", "Docente"], totale: true, strategia: "figli" }],
        }));
        assert.match(testoRelazionale(altrove), /ogni «Club» partecipa a «Iscritti» con uno fra «Studente», «Docente», come faceva con «Persona»/);
    });
});

test("a multivalued attribute of a relationship gets a table: the relationship's key and the value", () => {
    const tabelle = traduci(costruisci({
        ent: { Impiegato: { attr: ["Codice"], id: ["Codice"] }, Dipartimento: { attr: ["Nome"], id: ["Nome"] }, Progetto: { attr: ["Sigla"], id: ["Sigla"] } },
        rel: {
            Afferenza: { part: [["Impiegato", 1, 1], ["Dipartimento", 0, "N"]], attr: ["Dal", "Incarichi"], multi: { Incarichi: [1, "N"] } },
            Lavoro: { part: [["Impiegato", 0, "N"], ["Progetto", 0, "N"]], attr: ["Giorni"], multi: { Giorni: [0, "N"] } },
        },
    }));
    assert.deepEqual(forma(tabelle), {
        Impiegato: "_Codice_, Dipartimento, Dal",
        Dipartimento: "_Nome_",
        Progetto: "_Sigla_",
        Afferenza_Incarichi: "_Impiegato_, _Incarichi_",
        Lavoro: "_Impiegato_, _Progetto_",
        Lavoro_Giorni: "_Lavoro_Impiegato_, _Lavoro_Progetto_, _Giorni_",
    });
    assert.match(testoRelazionale(tabelle), /^ogni riga di «Impiegato» ha almeno un valore di «Incarichi»$/m);
});

test("a cycle of mandatory foreign keys: Verifica warns, and every dialect's SQL can be filled", async (t) => {
    const schema = AZIENDA();
    const avviso = verifica(schema).find((p) => p.tipo === "ciclo-obbligatorio");
    assert.equal(avviso.livello, "avviso");
    assert.match(avviso.testo, /«Dipartimento», «Impiegato» si riferiscono in cerchio/);
    assert.ok(avviso.ids.includes(idDi(schema, "Afferenza")) && avviso.ids.includes(idDi(schema, "Direzione")));
    const tabelle = traduci(schema);
    const casi = [
        // dialect, references added after the tables, deferred, how the rows go in
        ["sqlite", false, true, /controllate alla fine della transazione/],
        ["postgresql", true, true, /controllate alla fine della transazione/],
        ["mariadb", true, false, /SET FOREIGN_KEY_CHECKS = 0;.*SET FOREIGN_KEY_CHECKS = 1;/],
        ["sqlserver", true, false, /NOCHECK CONSTRAINT \[fk_Dipartimento_Direttore\];(.|\n)*WITH CHECK CHECK CONSTRAINT \[fk_Dipartimento_Direttore\]/],
    ];
    for (const [dialetto, dopo, differite, come] of casi) {
        await t.test(dialetto, () => {
            const sql = sqlDdl(tabelle, dialetto);
            const ultimaCreate = sql.lastIndexOf("CREATE TABLE");
            const alter = sql.indexOf("ALTER TABLE " + DIALETTI[dialetto].citaNome("Dipartimento") + " ADD");
            assert.equal(alter > ultimaCreate, dopo, "the director's reference after every table");
            assert.equal(/DEFERRABLE INITIALLY DEFERRED/.test(sql), differite);
            assert.match(sql, come);
        });
    }
});

test("foreign key columns are named after roles and relationships, never with a number", async (t) => {
    await t.test("two references to the same table", () => {
        assert.equal(forma(traduci(RICORSIVE())).Persona, "_CF_, Tutore*, CittàNascita_Nome, CittàNascita_Provincia, CittàResidenza_Nome*, CittàResidenza_Provincia*");
    });
    await t.test("a role, where one is given", () => {
        assert.equal(forma(traduci(AZIENDA())).Dipartimento, "_Nome_, Direttore, Sede");
    });
    await t.test("an attribute with the referenced entity's name", () => {
        const tabelle = traduci(costruisci({
            ent: { Impiegato: { attr: ["Codice", "Dipartimento"], id: ["Codice"] }, Dipartimento: { attr: ["Nome"], id: ["Nome"] } },
            rel: { Afferenza: { part: [["Impiegato", 1, 1], ["Dipartimento", 0, "N"]] } },
        }));
        assert.equal(forma(tabelle).Impiegato, "_Codice_, Dipartimento, DipartimentoAfferenza");
    });
    await t.test("a name that two constructs would give is refused, naming both", () => {
        const e = rifiuto(costruisci({ ent: { Persona: { attr: ["CF", "Telefono"], id: ["CF"], multi: { Telefono: [0, "N"] } }, Persona_Telefono: { attr: ["N"], id: ["N"] } } }));
        assert.match(e.message, /Due tabelle si chiamerebbero «Persona_Telefono» \(dall'entità «Persona_Telefono»; dall'attributo multivalore «Telefono» di «Persona»/);
    });
    await t.test("a participation twice without roles in a table of its own", () => {
        const e = rifiuto(costruisci({ ent: { Persona: { attr: ["CF"], id: ["CF"] } }, rel: { Amicizia: { part: [["Persona", 0, "N"], ["Persona", 0, "N"]] } } }));
        assert.match(e.message, /«Persona» partecipa più volte a «Amicizia»: dai un ruolo a ogni partecipazione/);
    });
});

test("what Verifica finds an error is refused in its own words, never translated in part", async (t) => {
    const casi = [
        ["an external identifier through a relationship of one participation", costruisci({
            ent: { A: { attr: ["K"], id: ["K"] } }, rel: { Sola: { part: [["A", 1, 1]], est: "A" } },
        }), /La relazione «Sola» ha una sola partecipazione/],
        ["a child that is its own parent", costruisci({
            ent: { A: { attr: ["K"], id: ["K"] }, B: { attr: ["J"], id: ["J"] } }, gen: [{ padre: "A", figli: ["A", "B"] }],
        }), /Le generalizzazioni formano un ciclo: «A»/],
        ["a cycle of two generalizations", costruisci({
            ent: { A: { attr: ["K"], id: ["K"] }, B: { attr: ["J"] } }, gen: [{ padre: "A", figli: ["B"] }, { padre: "B", figli: ["A"] }],
        }), /Le generalizzazioni formano un ciclo: «A» → «B»/],
        ["an entity without identifier", costruisci({ ent: { Senza: { attr: ["A"] } } }), /L'entità «Senza» non ha un identificatore/],
        ["a name with a line break", costruisci({ ent: { "A\nDROP TABLE x": { attr: ["K"], id: ["K"] } } }), /contiene caratteri di controllo/],
        ["a name with an emoji, which MariaDB refuses", costruisci({ ent: { "Gatto 🐈": { attr: ["K"], id: ["K"] } } }), /contiene caratteri \(come le emoji\)/],
        ["a column name longer than 63 bytes", costruisci({ ent: { A: { attr: ["K", "è".repeat(32)], id: ["K"] } } }), /Il nome della colonna «è+» della tabella «A» \(dall'attributo «è+» di «A»\) è più lungo di 63 byte/],
        ["a child of two generalizations", costruisci({
            ent: { A: { attr: ["K"], id: ["K"] }, B: { attr: ["J"], id: ["J"] }, C: { attr: ["X"] } }, gen: [{ padre: "A", figli: ["C"] }, { padre: "B", figli: ["C"] }],
        }), /«C» è figlia di due generalizzazioni, di «A» e di «B»/],
        ["an external identifier through a ternary relationship", costruisci({
            ent: { A: { attr: ["K"], id: ["K"] }, B: { attr: ["J"], id: ["J"] }, C: { attr: ["X"], id: ["X"] } },
            rel: { T: { part: [["A", 1, 1], ["B", 0, "N"], ["C", 0, "N"]], est: "A" } },
        }), /passa per «T», che lega più di due entità/],
        ["children taking the place of a parent in a relationship with itself", costruisci({
            ent: { P: { attr: ["K"], id: ["K"] }, F: { attr: ["X"] }, G: { attr: ["Y"] } },
            rel: { Capo: { part: [["P", 0, 1, "sottoposto"], ["P", 0, "N", "capo"]] } },
            gen: [{ padre: "P", figli: ["F", "G"], totale: true, strategia: "figli" }],
        }), /«Capo» lega «P» a sé stessa, e andrebbe ripetuta per ogni coppia di figli/],
        ["children taking the place of a parent of two generalizations", costruisci({
            ent: { P: { attr: ["K"], id: ["K"] }, F: { attr: ["X"] }, G: { attr: ["Y"] }, H: { attr: ["Z"] } },
            gen: [{ padre: "P", figli: ["F", "G"], totale: true, strategia: "figli" }, { padre: "P", figli: ["H"] }],
        }), /«P» è padre anche di un'altra generalizzazione, che resterebbe senza padre/],
    ];
    for (const [nome, schema, testo] of casi) {
        await t.test(nome, () => {
            const e = rifiuto(schema);
            assert.match(e.message, /^Lo schema non si può tradurre finché Verifica vi trova/);
            assert.match(e.message, testo);
            for (const p of errori(schema)) assert.ok(e.message.includes(p.testo), p.testo);
        });
    }
});

test("types: only what reads as a type goes into the SQL", async (t) => {
    const veleno = 'INTEGER); DROP TABLE IF EXISTS "ORDER"; CREATE TABLE pwn ("id" INT';
    await t.test("what reads as a type, and what does not", () => {
        for (const buono of ["VARCHAR(30)", "decimal(8, 2)", "DOUBLE PRECISION", "TIMESTAMP WITH TIME ZONE", "testo(20)", " INT "]) assert.ok(leggiTipo(buono), buono);
        for (const cattivo of [veleno, "INT NOT NULL", "INTEGER REFERENCES pwn", "INT DEFAULT 5", "INT CHECK (1)", "VARCHAR(", "INT -- x", "INT;", "X(1,2,3)", "", "  ", 5, { toString: 1 }]) {
            assert.equal(leggiTipo(cattivo), null, String(typeof cattivo === "string" ? cattivo : typeof cattivo));
        }
    });
    await t.test("a file with a bad type opens; Verifica names the attribute; Traduci waits", () => {
        const testo = JSON.stringify(costruisci({ ent: { ORDER: { attr: ["Numero"], id: ["Numero"], tipi: { Numero: veleno } } } }));
        const schema = leggi(testo);
        const [p] = errori(schema);
        assert.equal(p.tipo, "tipo");
        assert.ok(p.testo.startsWith("L'attributo «Numero» di «ORDER» ha il tipo «INTEGER); DROP"), p.testo);
        assert.deepEqual(p.ids, [schema.entita[0].attributi[0].id]);
        assert.match(rifiuto(schema).message, /non si legge come un tipo SQL/);
        // Nor does the translation alone, without Verifica before it, write it.
        assert.throws(() => tabelleDi(schema), (e) => e instanceof ErroreTraduzione && /«Numero» ha un tipo che non si legge/.test(e.message));
    });
    await t.test("a type that is not a string is refused on reading", () => {
        const schema = costruisci({ ent: { A: { attr: ["K"], id: ["K"] } } });
        schema.entita[0].attributi[0].tipo = { toString: 1 };
        assert.throws(() => leggi(JSON.stringify(schema)), (e) => e instanceof ErroreFile && /attributo «K»: il tipo SQL dev'essere un testo, non un oggetto/.test(e.message));
    });
    await t.test("the properties panel refuses it and keeps the old type", () => {
        const schema = costruisci({ ent: { A: { attr: ["K"], id: ["K"], tipi: { K: "INTEGER" } } } });
        const a = schema.entita[0].attributi[0];
        const indice = indicizza(schema);
        assert.match(applicaCampo(schema, indice, a.id, "tipo", veleno), /non si legge come un tipo SQL/);
        assert.equal(a.tipo, "INTEGER");
        assert.equal(applicaCampo(schema, indice, a.id, "tipo", "decimal(8,2)"), null);
        assert.equal(a.tipo, "decimal(8,2)");
    });
    await t.test("portable types by their Italian names, other types as written", () => {
        const tabelle = traduci(costruisci({ ent: { A: { attr: ["K", "T", "D"], id: ["K"], tipi: { K: "intero", T: "testo(20)", D: "double precision" } } } }));
        const colonne = (d) => sqlDdl(tabelle, d).split("\n").filter((r) => /^ {2}\S+ \S/.test(r) && !/^ {2}PRIMARY/.test(r)).map((r) => r.replace(/,? {2}--.*/, "").trim());
        assert.deepEqual(colonne("sqlserver"), ["[K] INT NOT NULL", "[T] NVARCHAR(20) NOT NULL", "[D] double precision NOT NULL"]);
        assert.deepEqual(colonne("postgresql"), ['"K" INTEGER NOT NULL', '"T" VARCHAR(20) NOT NULL', '"D" double precision NOT NULL']);
    });
    await t.test("each portable type in each dialect's own name", () => {
        // written -> SQLite, PostgreSQL, MariaDB, SQL Server
        const attesi = {
            "caratteri(8)": ["CHAR(8)", "CHAR(8)", "CHAR(8)", "NCHAR(8)"],
            "CHAR": ["CHAR(1)", "CHAR(1)", "CHAR(1)", "NCHAR(1)"],
            "testo lungo": ["TEXT", "TEXT", "TEXT", "NVARCHAR(MAX)"],
            "text": ["TEXT", "TEXT", "TEXT", "NVARCHAR(MAX)"],
            "data e ora": ["DATETIME", "TIMESTAMP", "DATETIME", "DATETIME2"],
            "DATETIME": ["DATETIME", "TIMESTAMP", "DATETIME", "DATETIME2"],
            "TIMESTAMP": ["DATETIME", "TIMESTAMP", "DATETIME", "DATETIME2"],
            "booleano": ["BOOLEAN", "BOOLEAN", "BOOLEAN", "BIT"],
            "decimale(8,2)": ["DECIMAL(8,2)", "DECIMAL(8,2)", "DECIMAL(8,2)", "DECIMAL(8,2)"],
            "TIMESTAMP(3)": ["TIMESTAMP(3)", "TIMESTAMP(3)", "TIMESTAMP(3)", "TIMESTAMP(3)"],
        };
        const nomi = Object.keys(attesi).map((_, i) => "A" + i);
        const schema = costruisci({ ent: { E: { attr: ["K", ...nomi], id: ["K"], tipi: Object.fromEntries(Object.keys(attesi).map((tipo, i) => ["A" + i, tipo])) } } });
        const tabelle = traduci(schema);
        ["sqlite", "postgresql", "mariadb", "sqlserver"].forEach((d, j) => {
            const sql = sqlDdl(tabelle, d);
            Object.entries(attesi).forEach(([tipo, scritti], i) => assert.match(sql, new RegExp("\\W" + nomi[i] + "\\W+ " + scritti[j].replace(/[()]/g, "\\$&") + " NOT NULL"), d + ": " + tipo));
        });
        // The file keeps each type as it was written.
        assert.deepEqual(schema.entita[0].attributi.slice(1).map((a) => a.tipo), Object.keys(attesi));
    });
    await t.test("Verifica warns of a type a dialect would refuse, naming it", () => {
        const avvisi = (tipi, id = ["K"]) => verifica(costruisci({ ent: { E: { attr: Object.keys(tipi), id, tipi } } })).filter((p) => p.tipo === "tipo-dialetto").map((p) => p.testo);
        const casi = [
            [{ K: "INTEGER", Prezzo: "MONEY" }, [/^Il tipo «MONEY» dell'attributo «Prezzo» di «E» non è portabile: MariaDB non lo conosce\. Per ogni database usa uno dei tipi portabili: testo\(n\), caratteri\(n\)/]],
            [{ K: "SERIAL" }, [/«SERIAL» .* MariaDB e SQL Server non lo conoscono/]],
            [{ K: "INTEGER", Z: "timestamp with time zone" }, [/«timestamp with time zone» .* MariaDB e SQL Server non lo conoscono/]],
            [{ K: "INTEGER", S: "STRINGA(3)" }, [/PostgreSQL, MariaDB e SQL Server non lo conoscono/]],
            [{ K: "testo lungo" }, [/«testo lungo» dell'attributo «K» di «E» è un testo lungo, e l'attributo è nell'identificatore: MariaDB e SQL Server/]],
            [{ K: "INTEGER", Note: "TEXT", T: "VARCHAR(10)", D: "DATETIME", B: "BOOLEAN", G: "BIGINT(20)" }, []],
        ];
        for (const [tipi, attesi] of casi) {
            const trovati = avvisi(tipi);
            assert.equal(trovati.length, attesi.length, JSON.stringify(tipi) + ": " + trovati.join(" | "));
            attesi.forEach((re, i) => assert.match(trovati[i], re));
        }
    });
});

test("one to one: the textbook's side, the designer's other side, or a table of its own", async (t) => {
    // [cardinalities of A and B, the choice (index of a participation, "tabella" or none), the tables, a Verifica warning]
    const casi = [
        ["(1,1) and (0,1), none", [[1, 1], [0, 1]], undefined, { A: "_KA_, B", B: "_KB_" }, null],
        ["(0,1) and (1,1) in the file's other order, none", [[0, 1], [1, 1]], undefined, { A: "_KA_", B: "_KB_, A" }, null],
        ["(1,1) and (0,1), the (0,1) side chosen", [[1, 1], [0, 1]], 1, { A: "_KA_", B: "_KB_, A*" }, null],
        ["both (1,1), the second side", [[1, 1], [1, 1]], 1, { A: "_KA_", B: "_KB_, A" }, null],
        ["both (0,1), a table of its own", [[0, 1], [0, 1]], "tabella", { A: "_KA_", B: "_KB_", R: "_A_, B" }, null],
        ["one to many, a table of its own", [[0, 1], [0, "N"]], "tabella", { A: "_KA_", B: "_KB_", R: "_A_, B" }, null],
        ["one to many, the many side: not possible", [[1, 1], [0, "N"]], 1, { A: "_KA_, B", B: "_KB_" }, /La scelta di dove va la relazione «R» nelle tabelle non vale più con queste cardinalità: Traduci segue il libro/],
        ["a participation that is not there", [[1, 1], [0, 1]], "altro", { A: "_KA_, B", B: "_KB_" }, /non vale più/],
        ["both (1,1), one table", [[1, 1], [1, 1]], "fusione", { A: "_KA_, KB" }, null],
        ["one table, but one side (0,1): not possible", [[1, 1], [0, 1]], "fusione", { A: "_KA_, B", B: "_KB_" }, /non vale più/],
    ];
    for (const [nome, [a, b], scelta, attese, avviso] of casi) {
        await t.test(nome, () => {
            const schema = costruisci({ ent: { A: { attr: ["KA"], id: ["KA"] }, B: { attr: ["KB"], id: ["KB"] } }, rel: { R: { part: [["A", ...a], ["B", ...b]] } } });
            const r = schema.relazioni[0];
            if (scelta !== undefined) r.lato = typeof scelta === "number" ? r.partecipazioni[scelta].id : scelta;
            const tabelle = traduci(schema);
            assert.deepEqual(forma(tabelle), attese);
            const avvisi = verifica(schema).filter((p) => p.tipo === "lato");
            if (avviso) { assert.equal(avvisi.length, 1); assert.match(avvisi[0].testo, avviso); assert.deepEqual(avvisi[0].ids, [r.id]); } else assert.deepEqual(avvisi, []);
            // The other side at most once, whichever side holds it (made one table, B's key is unique in it).
            if (a[1] === 1 && b[1] === 1) assert.equal(tabelle.reduce((n, x) => n + x.uniche.length, 0), 1, "one UNIQUE");
        });
    }
    await t.test("two entities made one table take the other's relationships, multivalued attributes and the relationship's own", () => {
        const schema = costruisci({
            ent: { A: { attr: ["KA"], id: ["KA"] }, B: { attr: ["KB", "Note"], id: ["KB"], alt: [["Note"]], multi: {} }, C: { attr: ["KC"], id: ["KC"] }, D: { attr: ["KD", "Tel"], id: ["KD"], multi: { Tel: [0, "N"] } } },
            rel: { R: { part: [["A", 1, 1], ["B", 1, 1]], attr: ["Dal"] }, S: { part: [["B", 0, "N"], ["C", 1, 1]] }, T: { part: [["B", 1, 1], ["D", 1, 1]] } },
        });
        schema.relazioni[0].lato = "fusione";
        schema.relazioni[2].lato = "fusione";
        const tabelle = traduci(schema);
        assert.deepEqual(forma(tabelle), { A: "_KA_, KB, Note, Dal, KD", C: "_KC_, A", A_Tel: "_A_, _Tel_" });
        const a = tabelle.find((t) => t.nome === "A");
        assert.deepEqual(a.uniche.map((u) => [u.colonne, u.regola]), [
            [["KB"], "dall'identificatore di «B», accorpata in «A»: «KB»"],
            [["Note"], "dall'identificatore alternativo di «B», accorpata in «A»: «Note»"],
            [["KD"], "dall'identificatore di «D», accorpata in «A»: «KD»"]]);
        assert.equal(a.regola, "dalle entità «A», «B», «D», accorpate in una tabella («R», «T», uno a uno)");
        assert.deepEqual(verifica(schema).filter((p) => p.tipo === "lato"), []);
    });
    await t.test("entities that cannot be made one table: the textbook's side, and Verifica says why", () => {
        const casi = [
            ["one in a generalization", (s) => s.generalizzazioni.push({ id: "g", padre: s.entita[1].id, figli: [s.entita[2].id], totale: false, esclusiva: true, strategia: "padre" }), /non si possono accorpare in una tabella: «B» è in una generalizzazione\. Traduci segue il libro/],
            ["the second identified through another", (s) => { s.entita[1].identificatore.relazioni.push(s.relazioni[1].id); }, /non si possono accorpare in una tabella: «B» ha un identificatore esterno/],
        ];
        for (const [nome, cambia, avviso] of casi) {
            const schema = costruisci({ ent: { A: { attr: ["KA"], id: ["KA"] }, B: { attr: ["KB"], id: ["KB"] }, C: { attr: ["KC"], id: ["KC"] } },
                rel: { R: { part: [["A", 1, 1], ["B", 1, 1]] }, S: { part: [["B", 1, 1], ["C", 0, "N"]] } } });
            schema.relazioni[0].lato = "fusione";
            cambia(schema);
            assert.ok(traduci(schema).some((t) => t.nome === "B"), nome + ": B keeps its table");
            assert.match(verifica(schema).find((p) => p.tipo === "lato").testo, avviso, nome);
        }
    });
    await t.test("a relationship that identifies an entity keeps going into its table", () => {
        const schema = costruisci({ ent: { A: { attr: ["KA"], id: ["KA"] }, B: { attr: ["KB"], id: ["KB"] } }, rel: { R: { part: [["A", 1, 1], ["B", 0, 1]], est: "A" } } });
        schema.relazioni[0].lato = "tabella";
        assert.deepEqual(forma(traduci(schema)), { A: "_KA_, _B_", B: "_KB_" });
        assert.match(verifica(schema).find((p) => p.tipo === "lato").testo, /^La relazione «R» identifica «A» e va sempre nella sua tabella/);
    });
});

test("the relational text writes each reference from column to column", () => {
    const testo = testoRelazionale(traduci(AZIENDA())) + testoRelazionale(traduci(UNIVERSITA()));
    for (const riga of ["Dipartimento.Direttore → Impiegato.Codice", "Impiegato.Dipartimento → Dipartimento.Nome",
        "Studente_Telefono.(Studente_Matricola, Studente_Università) → Studente.(Matricola, Università)"]) {
        assert.ok(testo.split("\n").includes(riga), riga + "\n" + testo);
    }
});

test("every table, column and reference knows its construct and rule, and the SQL says it", async (t) => {
    const schema = AZIENDA();
    const tabelle = traduci(schema);
    const impiegato = tabelle.find((x) => x.nome === "Impiegato");
    const colonna = (nome) => impiegato.colonne.find((c) => c.nome === nome);
    await t.test("the data", () => {
        assert.deepEqual(impiegato.origine, [idDi(schema, "Impiegato")]);
        assert.equal(colonna("Dipartimento").regola, "dalla relazione «Afferenza» fra «Impiegato» (1,1) e «Dipartimento» (0,N): chiave esterna in «Impiegato»");
        assert.equal(colonna("Dipartimento").origine[0], idDi(schema, "Afferenza"));
        assert.equal(colonna("Dal").origine[0], idDi(schema, "Dal"));
        const da = provenienze(tabelle);
        assert.deepEqual(da.get(idDi(schema, "Afferenza")), [{ tabella: "Impiegato", colonna: "Dipartimento" },
            { tabella: "Afferenza_Incarichi" }, { tabella: "Afferenza_Incarichi", colonna: "Impiegato" }]);
        assert.deepEqual(da.get(idDi(schema, "Incarichi")), [{ tabella: "Afferenza_Incarichi" }, { tabella: "Afferenza_Incarichi", colonna: "Incarichi" }]);
        for (const t of tabelle) for (const c of t.colonne) assert.ok(c.origine.length && c.regola, t.nome + "." + c.nome);
    });
    await t.test("through a generalization, to the parent's own attribute", () => {
        const persone = PERSONE("figli");
        const cf = persone.entita[0].attributi[0].id;
        assert.deepEqual(provenienze(traduci(persone)).get(cf), [{ tabella: "Studente", colonna: "CF" }, { tabella: "Docente", colonna: "CF" }]);
    });
    for (const dialetto of Object.keys(DIALETTI)) {
        await t.test("SQL comments in " + dialetto, () => {
            const righe = sqlDdl(tabelle, dialetto).split("\n");
            righe.forEach((r, i) => {
                if (r.startsWith("CREATE TABLE")) assert.match(righe[i - 1], /^-- «[^»]+»: dal(l'entità|la relazione|l'attributo multivalore) «/);
            });
            assert.ok(righe.some((r) => r.includes("-- dalla relazione «Afferenza» fra «Impiegato» (1,1) e «Dipartimento» (0,N): chiave esterna in «Impiegato»")));
        });
    }
});

test("coverage: CHECKs where the columns show it, a comment where nothing can", async (t) => {
    const casi = [
        ["merged into the parent", PERSONE("padre"), [/CHECK \("Tipo" IN \('Studente', 'Docente'\)\)/, /-- solo le righe di tipo «Docente» hanno «Materia», «Ufficio»/], "Tipo NOT NULL"],
        ["merged into the parent, partial", PERSONE("padre", { totale: false }), [/CHECK \("Tipo" IN/], "Tipo admits NULL"],
        ["merged into the parent: a child's relationship", PERSONE("padre"), [/-- Il database non impone: le righe di «Persona» a cui «Corso» si riferisce tramite «Titolare» sono di tipo «Docente»\./], "Tipo NOT NULL"],
        ["merged into the parent: a child that must take part", costruisci({
            ent: { Medico: { attr: ["Matricola"], id: ["Matricola"] }, Chirurgo: { attr: ["Sala"] }, Internista: {}, Intervento: { attr: ["Codice"], id: ["Codice"] } },
            rel: { Opera: { part: [["Chirurgo", 1, "N"], ["Intervento", 1, 1]] } },
            gen: [{ padre: "Medico", figli: ["Chirurgo", "Internista"], totale: true, strategia: "padre" }],
        }), [/-- Il database non impone: ogni «Medico» di tipo «Chirurgo» partecipa ad almeno un'istanza di «Opera»\./,
            /-- Il database non impone: le righe di «Medico» a cui «Intervento» si riferisce tramite «Opera» sono di tipo «Chirurgo»\./], null],
        ["moved into the children", PERSONE("figli"), [/-- Il database non impone: nessuna istanza di «Persona» sta in due fra «Studente», «Docente»/], null],
        ["replaced by relationships", PERSONE("relazioni"), [/-- Il database non impone: ogni istanza di «Persona» sta anche in uno fra/, /nessuna istanza di «Persona» sta in due fra/], null],
    ];
    for (const [nome, schema, attesi, tipo] of casi) {
        await t.test(nome, () => {
            const tabelle = traduci(schema);
            const sql = sqlDdl(tabelle, "postgresql");
            for (const a of attesi) assert.match(sql, a);
            if (tipo) assert.equal(/"Tipo" VARCHAR\(30\) NOT NULL/.test(sql), tipo === "Tipo NOT NULL");
        });
    }
});

test("the relational schema as Markdown: a table of columns each, names escaped", () => {
    const md = markdownRelazionale(traduci(costruisci({ ent: { "A_B|C": { attr: ["K*"], id: ["K*"] } } })));
    assert.match(md, /^## A\\_B\\\|C$/m);
    assert.match(md, /^\| K\\\* \| VARCHAR\(100\) \| sì \| no \| dall'attributo «K\\\*» di «A\\_B\\\|C», nell'identificatore \|$/m);
});

test("a relationship of more entities where one takes part at most once: that one's key is the table's", () => {
    const schema = (master) => costruisci({
        ent: { Brano: { attr: ["Titolo"], id: ["Titolo"] }, Master: { attr: ["Numero"], id: ["Numero"] }, Studio: { attr: ["Città"], id: ["Città"] } },
        rel: { Registra: { part: [["Brano", 1, 1], ["Master", 0, master], ["Studio", 0, "N"]] } },
    });
    const tutte = traduci(schema("N")).find((t) => t.nome === "Registra");
    assert.deepEqual(tutte.chiave, ["Brano"]);
    assert.deepEqual(tutte.uniche, []);
    assert.match(tutte.regolaChiave, /la chiave di «Brano», che vi partecipa al più una volta/);
    const tabelle = traduci(schema(1));
    const registra = tabelle.find((t) => t.nome === "Registra");
    assert.deepEqual(registra.chiave, ["Brano"]);
    assert.deepEqual(registra.uniche.map((u) => u.colonne), [["Master"]]);
    assert.match(testoRelazionale(tabelle), /^Registra\(_Brano_, Master, Studio\)$/m);
    // With every entity there many times, the keys of all of them, as before.
    const libera = traduci(costruisci({
        ent: { A: { attr: ["K"], id: ["K"] }, B: { attr: ["K"], id: ["K"] }, C: { attr: ["K"], id: ["K"] } },
        rel: { R: { part: [["A", 0, "N"], ["B", 1, "N"], ["C", 0, "N"]] } },
    })).find((t) => t.nome === "R");
    assert.deepEqual(libera.chiave, ["A", "B", "C"]);
});

test("an optional reference of more columns holds all of them or none", async (t) => {
    const casi = [
        ["to a key of two attributes", costruisci({
            ent: { Impiegato: { attr: ["Codice"], id: ["Codice"] }, Dipartimento: { attr: ["Nome", "Sede"], id: ["Nome", "Sede"] } },
            rel: { Dirige: { part: [["Impiegato", 0, 1], ["Dipartimento", 0, "N"]] } },
        }), "Impiegato", ["Dipartimento_Nome", "Dipartimento_Sede"]],
        ["the textbook's recursive schema", RICORSIVE(), "Persona", ["CittàResidenza_Nome", "CittàResidenza_Provincia"]],
    ];
    for (const [nome, schema, tabella, colonne] of casi) {
        await t.test(nome, () => {
            const tab = traduci(schema).find((x) => x.nome === tabella);
            const k = tab.controlli.find((c) => c.tutteONessuna);
            assert.deepEqual(k && k.tutteONessuna, colonne);
            assert.match(sqlDdl([tab], "sqlite"), new RegExp('CHECK \\(\\(\\("' + colonne[0] + '" IS NULL AND "' + colonne[1] + '" IS NULL\\) OR \\("' + colonne[0] + '" IS NOT NULL AND "' + colonne[1] + '" IS NOT NULL\\)\\)\\)'));
        });
    }
    // A mandatory reference needs none: NOT NULL holds every column.
    const obbligatoria = traduci(costruisci({
        ent: { Impiegato: { attr: ["Codice"], id: ["Codice"] }, Dipartimento: { attr: ["Nome", "Sede"], id: ["Nome", "Sede"] } },
        rel: { Afferisce: { part: [["Impiegato", 1, 1], ["Dipartimento", 0, "N"]] } },
    })).find((x) => x.nome === "Impiegato");
    assert.equal(obbligatoria.controlli.some((c) => c.tutteONessuna), false);
});

test("alternative identifiers: a key other than the primary one, UNIQUE, in the text and checked by Verifica", async (t) => {
    const schema = (alt, piu = {}) => costruisci({ ent: { Studente: { attr: ["Matricola", "CF", "Nome", "Cognome", "Email", "Telefoni"], id: ["Matricola"], opz: ["Email"],
        multi: { Telefoni: [0, "N"] }, alt, ...piu } } });
    await t.test("the relational text lists them, optional columns with their asterisk", () => {
        const testo = testoRelazionale(traduci(schema([["CF"], ["Nome", "Cognome"], ["Email"]])));
        assert.match(testo, /\nChiavi alternative \(UNIQUE\):\nStudente\(CF\)\nStudente\(Nome, Cognome\)\nStudente\(Email\*\)\n/);
        assert.doesNotMatch(testoRelazionale(traduci(schema(undefined))), /Chiavi alternative/);
    });
    await t.test("SQL Server: an optional one is a filtered unique index, as UNIQUE would take one NULL only", () => {
        const sql = sqlDdl(traduci(schema([["CF"], ["Email"]])), "sqlserver");
        assert.match(sql, /UNIQUE \(\[CF\]\),?\s+-- dall'identificatore alternativo di «Studente»: «CF»/);
        assert.match(sql, /CREATE UNIQUE INDEX \[\w+\] ON \[Studente\] \(\[Email\]\) WHERE \[Email\] IS NOT NULL;/);
    });
    await t.test("one that is the primary key again adds nothing", () => {
        assert.deepEqual(traduci(schema([["Matricola"]]))[0].uniche, []);
    });
    // [case, the alternative identifiers by name, the problem's kind and level, its text]
    const casi = [
        ["a multivalued attribute", [["Telefoni"]], "errore", /^L'attributo «Telefoni» dell'identificatore alternativo «Telefoni» di «Studente» ha più valori/],
        ["the primary one again", [["Matricola"]], "avviso", /^L'identificatore alternativo «Matricola» di «Studente» ripete l'identificatore primario/],
        ["the primary one and more", [["Matricola", "CF"]], "avviso", /contiene l'identificatore primario: un identificatore non ha attributi di troppo/],
        ["another alternative one and more", [["CF"], ["CF", "Nome"]], "avviso", /«CF», «Nome» di «Studente» contiene l'identificatore alternativo «CF»/],
        ["none", [[]], "avviso", /^Un identificatore alternativo di «Studente» non nomina attributi/],
        ["a long text, which SQL Server cannot make unique", [["CF"]], "avviso", /è in un identificatore alternativo: SQL Server non accetta un testo lungo in un vincolo UNIQUE/, { tipi: { CF: "testo lungo" } }],
    ];
    for (const [nome, alt, livello, testo, piu] of casi) {
        await t.test(nome, () => {
            const problemi = verifica(schema(alt, piu)).filter((p) => p.tipo !== "isolato");
            assert.equal(problemi.length, 1, JSON.stringify(problemi));
            assert.equal(problemi[0].livello, livello);
            assert.match(problemi[0].testo, testo);
        });
    }
    await t.test("a sound one gives no problem", () => {
        assert.deepEqual(verifica(schema([["CF"], ["Nome", "Cognome"], ["Email"]])).filter((p) => p.tipo !== "isolato"), []);
    });
});

test("a merged child's relationship is named with the child and its own cardinality", () => {
    const schema = costruisci({ ent: { Medico: { attr: ["Matricola"], id: ["Matricola"] }, Internista: {}, Reparto: { attr: ["Nome"], id: ["Nome"] } },
        rel: { Guida: { part: [["Internista", 1, 1], ["Reparto", 0, "N"]] } }, gen: [{ padre: "Medico", figli: ["Internista"], totale: false, strategia: "padre" }] });
    const colonna = traduci(schema).find((t) => t.nome === "Medico").colonne.find((c) => c.nome === "Reparto");
    assert.match(colonna.regola, /^dalla relazione «Guida» fra «Medico» di tipo «Internista» \(1,1\) e «Reparto» \(0,N\)/);
});

test("a copy pasted keeps what names its own pieces: the alternative identifiers' attributes, the one-to-one choice", async () => {
    const { copia, incolla } = await import("../../page/src/modello/modello.js");
    const schema = costruisci({ ent: { Persona: { attr: ["CF", "Tessera"], id: ["CF"], alt: [["Tessera"]] }, Auto: { attr: ["Targa"], id: ["Targa"] } },
        rel: { Guida: { part: [["Persona", 0, 1], ["Auto", 0, 1]] } } });
    schema.relazioni[0].lato = schema.relazioni[0].partecipazioni[1].id;
    const prima = testoRelazionale(traduci(schema));
    const indice = indicizza(schema);
    incolla(schema, indice, copia(schema, [...schema.entita, ...schema.relazioni].map((x) => x.id)), 40, 40);
    const [, , p2, a2] = schema.entita;
    assert.deepEqual(p2.identificatoriAlternativi.map((x) => x.attributi.map((id) => p2.attributi.find((a) => a.id === id).nome)), [["Tessera"]]);
    const r2 = schema.relazioni[1];
    assert.equal(r2.lato, r2.partecipazioni[1].id);
    assert.ok(a2);
    assert.deepEqual(verifica(schema).filter((p) => p.tipo === "lato"), []);
    // The file still reads: every id it names is there.
    leggi(JSON.stringify({ formato: "schemora-er", versione: 1, ...schema }));
    assert.ok(testoRelazionale(traduci(schema)).includes(prima.split("\n")[0]));
});

test("a chain as long as the schema is walked without recursion: references, generalizations", () => {
    const N = 20000;
    /** A chain of N entities, each with a key, each linked to the next by lega(i). */
    const catena = (lega) => {
        const s = { entita: [], relazioni: [], generalizzazioni: [] };
        for (let i = 0; i < N; i++) s.entita.push({ id: "e" + i, nome: "E" + i, x: 0, y: 0, attributi: [{ id: "a" + i, nome: "K" + i, min: 1, max: 1 }], identificatore: { attributi: ["a" + i], relazioni: [] } });
        for (let i = 1; i < N; i++) lega(s, i);
        return s;
    };
    // Each table refers to the one before: the tables come out in that order, and no cycle.
    const riferimenti = catena((s, i) => s.relazioni.push({ id: "r" + i, nome: "R" + i, x: 0, y: 0, attributi: [],
        partecipazioni: [{ id: "p" + i, entita: "e" + i, min: 1, max: 1 }, { id: "q" + i, entita: "e" + (i - 1), min: 0, max: "N" }] }));
    const tabelle = traduci(riferimenti);
    assert.equal(tabelle.length, N);
    assert.equal(tabelle[0].nome, "E0");
    assert.equal(tabelle[N - 1].nome, "E" + (N - 1));
    // Each entity a child of the one before, each generalization replaced by relationships.
    const generalizzazioni = catena((s, i) => {
        s.entita[i].identificatore.attributi = [];
        s.generalizzazioni.push({ id: "g" + i, padre: "e" + (i - 1), figli: ["e" + i], totale: false, esclusiva: true, strategia: "relazioni" });
    });
    assert.deepEqual(verifica(generalizzazioni).filter((p) => p.livello === "errore"), []);
});

test("external identifiers that go round in a circle are refused, naming the entity", () => {
    const s = costruisci({ ent: { A: { attr: ["KA"], id: ["KA"] }, B: { attr: ["KB"], id: ["KB"] } },
        rel: { R: { part: [["A", 1, 1], ["B", 0, "N"]], est: "A" }, S: { part: [["B", 1, 1], ["A", 0, "N"]], est: "B" } } });
    assert.throws(() => tabelleDi(s), (e) => e instanceof ErroreTraduzione && /^Gli identificatori esterni di «A» girano in tondo/.test(e.message) && e.ids[0] === s.entita[0].id);
});
