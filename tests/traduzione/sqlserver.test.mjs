// SQL Server has no engine on these machines: its output is read by the T-SQL grammar of
// antlr4ts-sql (page/package-lock.json), which must find no syntax error and the tables,
// references and filtered indexes that the translation made.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { traduci, sqlDdl } from "../../page/src/lavoratori/traduci.js";
import { costruisci } from "../page/schemi.mjs";
import { SCHEMI } from "./esercizio.mjs";

const require = createRequire(new URL("../../page/package.json", import.meta.url));
const { antlr4tsSQL, SQLDialect } = require("antlr4ts-sql");
const tsql = new antlr4tsSQL(SQLDialect.TSQL);

// The syntax errors of a script, and its tokens' texts (comments left out).
function leggi(sql) {
    const errori = [];
    const ascolta = { syntaxError: (_r, _s, riga, colonna, messaggio) => errori.push(riga + ":" + colonna + " " + messaggio) };
    const gettoni = tsql.getTokens(sql, [ascolta]);
    tsql.getParseTree(tsql.getParser(gettoni, [ascolta]));
    gettoni.fill();
    // The case-folding stream under the lexer gives tokens no text of their own.
    const testi = gettoni.getTokens().filter((t) => t.channel === 0 && t.type !== -1).map((t) => sql.slice(t.startIndex, t.stopIndex + 1));
    return { errori, testi };
}
const nome = (gettone) => gettone.replace(/^\[|\]$/g, "").replace(/]]/g, "]");

test("SQL Server: the T-SQL grammar reads the output of every textbook schema", async (t) => {
    for (const [quale, schema] of SCHEMI) {
        await t.test(quale, () => {
            const tabelle = traduci(schema());
            const { errori, testi } = leggi(sqlDdl(tabelle, "sqlserver"));
            assert.deepEqual(errori, []);
            const create = testi.flatMap((x, i) => (x.toUpperCase() === "CREATE" && testi[i + 1].toUpperCase() === "TABLE" ? [nome(testi[i + 2])] : []));
            assert.deepEqual(create, tabelle.map((x) => x.nome));
            assert.equal(testi.filter((x) => x.toUpperCase() === "REFERENCES").length, tabelle.reduce((n, x) => n + x.esterne.length, 0));
            const filtrati = testi.filter((x, i) => x.toUpperCase() === "UNIQUE" && testi[i + 1].toUpperCase() === "INDEX").length;
            assert.equal(filtrati, tabelle.reduce((n, x) => n + x.uniche.filter((u) => u.nulla).length, 0), "a filtered index for each UNIQUE that admits NULL");
        });
    }
    await t.test("names with brackets and quotes stay names", () => {
        const tabelle = traduci(costruisci({
            ent: { "Prova]x": { attr: ["a'b", "[c]"], id: ["a'b"] }, Altra: { attr: ["K"], id: ["K"] } },
            rel: { "R]": { part: [["Prova]x", 0, 1], ["Altra", 0, "N", "ruolo]"]] } },
        }));
        const { errori, testi } = leggi(sqlDdl(tabelle, "sqlserver"));
        assert.deepEqual(errori, []);
        for (const n of ["Prova]x", "a'b", "[c]", "ruolo]"]) assert.ok(testi.map(nome).includes(n), n);
    });
    await t.test("the grammar refuses what SQL Server would refuse", () => {
        const tabelle = traduci(SCHEMI[0][1]());
        assert.notDeepEqual(leggi(sqlDdl(tabelle, "mariadb")).errori, [], "backquoted names and ENGINE=InnoDB");
        assert.notDeepEqual(leggi(sqlDdl(tabelle, "sqlserver").replace("PRIMARY KEY (", "PRIMARY KEY ((")).errori, []);
    });
});
