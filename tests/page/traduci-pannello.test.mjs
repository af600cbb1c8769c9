// The Traduci panel in the browser: the dialect chosen, the tracing both ways between the
// relational schema and the drawing, the texts to copy and download, and the messages when there
// is nothing to translate.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { conBrowser, apriConScelta, clic, forma, cartellaUscita, risultatiPronti } from "./browser.mjs";
import { AZIENDA } from "./schemi.mjs";
import { traduci, sqlDdl, markdownRelazionale, testoRelazionale } from "../../page/src/lavoratori/traduci.js";
import { costruisci } from "./schemi.mjs";

const ambiente = conBrowser();

async function apriEtraduci(p, schema) {
    await apriConScelta(p, "prova.er", JSON.stringify(schema));
    await p.waitForFunction(() => document.title === "prova.er — Schemora");
    await p.getByRole("button", { name: "Traduci" }).click();
    await risultatiPronti(p);
}
const idDi = (schema, nome) => [...schema.entita, ...schema.relazioni, ...schema.entita.flatMap((e) => e.attributi)].find((x) => x.nome === nome).id;
const indicati = (p) => p.locator("#tela .indicato").evaluateAll((es) => [...new Set(es.map((e) => e.dataset.id))].sort());

test("the Traduci panel", async (t) => {
    const p = await ambiente.pagina();
    const schema = AZIENDA();
    const tabelle = traduci(schema);
    await apriEtraduci(p, schema);

    await t.test("each dialect's SQL, shown and downloaded as .sql", async () => {
        for (const d of ["postgresql", "mariadb", "sqlserver", "sqlite"]) {
            await p.locator("#dialetto").selectOption(d);
            await risultatiPronti(p);
            assert.equal(await p.locator("#dialetto").evaluate((s) => document.activeElement === s), true, "the choice keeps the focus");
            assert.equal(await p.locator("#sql").textContent(), sqlDdl(tabelle, d), d);
            const [giu] = await Promise.all([p.waitForEvent("download"), p.locator('[data-scarica="sql"]').click()]);
            assert.equal(giu.suggestedFilename(), "prova.sql");
            assert.equal(readFileSync(await giu.path(), "utf8"), sqlDdl(tabelle, d));
        }
    });

    await t.test("the relational schema downloaded as text and as Markdown", async () => {
        for (const [quale, nome, atteso] of [["testo", "prova-relazionale.txt", testoRelazionale(tabelle)], ["markdown", "prova-relazionale.md", markdownRelazionale(tabelle)]]) {
            const [giu] = await Promise.all([p.waitForEvent("download"), p.locator(`[data-scarica="${quale}"]`).click()]);
            assert.equal(giu.suggestedFilename(), nome);
            assert.equal(readFileSync(await giu.path(), "utf8"), atteso);
        }
        assert.ok((await p.locator("#relazionale").innerText()).includes("Dipartimento.Direttore → Impiegato.Codice"));
    });

    await t.test("pointing at a column lights up its construct; a click chooses it", async () => {
        const colonna = (tabella, c) => p.locator(`#relazionale [data-tabella="${tabella}"] [data-colonna="${c}"]`);
        await colonna("Impiegato", "Dipartimento").hover();
        const afferenza = schema.relazioni.find((r) => r.nome === "Afferenza");
        assert.deepEqual(await indicati(p), [afferenza.id, ...afferenza.partecipazioni.map((x) => x.id)].sort());
        await p.screenshot({ path: path.join(cartellaUscita(), "traduci-indicato.png") });
        await colonna("Impiegato", "Cognome").hover();
        assert.deepEqual(await indicati(p), [idDi(schema, "Cognome")]);
        await colonna("Impiegato", "Cognome").click();
        assert.equal(await p.locator('#proprieta input[data-campo="nome"]').inputValue(), "Cognome");
        await p.mouse.move(5, 400);
        assert.deepEqual(await indicati(p), []);
        await p.locator('#relazionale [data-tabella="Impiegato"] strong').focus();
        assert.deepEqual(await indicati(p), [idDi(schema, "Impiegato")]);
        await p.keyboard.press("Enter");
        assert.equal(await p.locator("#strato-nodi .scelto text.nome").textContent(), "Impiegato");
    });

    await t.test("choosing in the drawing lights up what it became", async () => {
        await clic(p, forma("Afferenza"));
        const accesi = await p.locator("#relazionale .evidenziato").evaluateAll((es) => es.map((e) => e.innerText.trim()));
        assert.deepEqual(accesi, ["Dipartimento", "Afferenza_Incarichi", "Impiegato", "Impiegato.Dipartimento → Dipartimento.Nome", "Afferenza_Incarichi.Impiegato → Impiegato.Codice"]);
        await p.screenshot({ path: path.join(cartellaUscita(), "traduci-evidenziato.png") });
        await clic(p, forma("Direzione"));
        assert.deepEqual(await p.locator('#relazionale .evidenziato').evaluateAll((es) => es.map((e) => e.innerText.trim())), ["Direttore", "Dipartimento.Direttore → Impiegato.Codice"]);
    });
    assert.deepEqual(p.errori, []);
});

test("the Traduci panel says why there is nothing to translate", async (t) => {
    const p = await ambiente.pagina();
    await t.test("Verifica's errors, each choosing its element", async () => {
        await apriConScelta(p, "prova.er", JSON.stringify(costruisci({ ent: { Senza: { attr: ["A"] }, Buona: { attr: ["K"], id: ["K"], tipi: { K: "INT); DROP TABLE x; --" } } } })));
        await p.waitForFunction(() => document.title === "prova.er — Schemora");
        await p.getByRole("button", { name: "Verifica" }).click();
        await p.getByRole("button", { name: "Traduci" }).click();
        await risultatiPronti(p);
        assert.equal(await p.locator("#risultati-titolo").textContent(), "Traduzione nel modello relazionale");
        assert.match(await p.locator("#risultati-corpo .errore").innerText(), /^Lo schema non si può tradurre finché Verifica vi trova 2 errori:$/);
        const problemi = p.locator("#risultati-corpo .problema");
        assert.deepEqual((await problemi.allInnerTexts()).map((x) => x.replace(/\s+/g, " ")), [
            "Errore L'attributo «K» di «Buona» ha il tipo «INT); DROP TABLE x; --», che non si legge come un tipo SQL: usa un nome di lettere e spazi, con (n) o (n,m) facoltativi, per esempio VARCHAR(30), INTEGER o DECIMAL(8,2).",
            "Errore L'entità «Senza» non ha un identificatore.",
        ]);
        assert.equal(await p.locator("#sql").count(), 0, "no SQL");
        await problemi.nth(0).click();
        assert.equal(await p.locator('#proprieta input[data-campo="nome"]').inputValue(), "K");
        // The properties panel refuses the same type, and keeps the one there; the field keeps
        // what was written, to be mended.
        const prima = await p.evaluate(() => window.Schemora.testo());
        await p.locator('#proprieta input[data-campo="tipo"]').fill("INTEGER REFERENCES pwn");
        await p.locator('#proprieta input[data-campo="tipo"]').press("Enter");
        await p.waitForFunction(() => /non si legge come un tipo SQL/.test(document.getElementById("stato-barra").textContent));
        assert.equal(await p.evaluate(() => window.Schemora.testo()), prima);
        assert.equal(await p.locator('#proprieta input[data-campo="tipo"]').inputValue(), "INTEGER REFERENCES pwn");
        assert.equal(await p.locator('#proprieta input[data-campo="tipo"]').getAttribute("aria-invalid"), "true");
    });
    await t.test("a strategy that does not apply, and the tables once another is chosen", async () => {
        await p.locator("#tela").focus();
        await p.keyboard.press("Control+n");
        await apriEtraduci(p, costruisci({
            ent: { Persona: { attr: ["CF"], id: ["CF"] }, Studente: { attr: ["M"] }, Docente: { attr: ["D"] }, Tessera: { attr: ["Numero"], id: ["Numero"] } },
            rel: { Possiede: { part: [["Tessera", 1, 1], ["Persona", 0, "N"]], est: "Tessera" } },
            gen: [{ padre: "Persona", figli: ["Studente", "Docente"], totale: true, strategia: "figli" }],
        }));
        assert.match(await p.locator("#risultati-corpo .problema").innerText(), /«Tessera» è identificata tramite «Possiede», a cui partecipa «Persona»(.|\n)*Scegli «accorpa i figli nel padre» o «sostituisci con relazioni»/);
        await p.screenshot({ path: path.join(cartellaUscita(), "traduci-messaggio.png") });
        await p.locator("#risultati select[data-gen]").selectOption("padre");
        await risultatiPronti(p);
        assert.match(await p.locator("#relazionale").innerText(), /^Tessera\(Numero, Persona\)$/m);
    });
    assert.deepEqual(p.errori, []);
});

test("the type field offers the portable types; each dialect writes them; Verifica warns of a type some database refuses", async (t) => {
    const p = await ambiente.pagina();
    await apriEtraduci(p, costruisci({ ent: { Evento: { attr: ["Codice", "Quando"], id: ["Codice"], tipi: { Codice: "INTEGER" } } } }));
    const tipo = p.locator('#proprieta input[data-campo="tipo"]');
    await t.test("the suggestions, and one typed from the keyboard", async () => {
        await p.locator('#relazionale [data-tabella="Evento"] [data-colonna="Quando"]').click();
        assert.deepEqual(await tipo.evaluate((i) => [...i.list.options].map((o) => o.value)),
            ["testo(100)", "caratteri(10)", "testo lungo", "intero", "decimale(8,2)", "data", "ora", "data e ora", "booleano"]);
        await tipo.focus();
        await p.keyboard.press("Control+a");
        await p.keyboard.type("data e ora");
        await p.keyboard.press("Enter");
        assert.equal(await tipo.evaluate((i) => document.activeElement === i), true, "the keyboard stays on the field");
        await p.screenshot({ path: path.join(cartellaUscita(), "tipo-portabile.png") });
        for (const [d, scritto] of [["postgresql", '"Quando" TIMESTAMP NOT NULL'], ["mariadb", "`Quando` DATETIME NOT NULL"], ["sqlserver", "[Quando] DATETIME2 NOT NULL"]]) {
            await p.locator("#dialetto").selectOption(d);
            await risultatiPronti(p);
            assert.ok((await p.locator("#sql").textContent()).includes(scritto), d);
        }
    });
    await t.test("a type written by hand is kept, and Verifica names the databases that refuse it", async () => {
        await p.locator('#relazionale [data-tabella="Evento"] [data-colonna="Quando"]').click();
        await tipo.fill("MONEY");
        await tipo.press("Enter");
        await p.getByRole("button", { name: "Verifica" }).click();
        await risultatiPronti(p);
        assert.match((await p.locator("#risultati-corpo .problema").allInnerTexts()).join("\n"), /Il tipo «MONEY» dell'attributo «Quando» di «Evento» non è portabile: MariaDB non lo conosce\./);
        const testo = await p.evaluate(() => window.Schemora.testo());
        assert.equal(JSON.parse(testo).entita[0].attributi[1].tipo, "MONEY");
    });
    assert.deepEqual(p.errori, []);
});

test("a one-to-one relationship's place in the tables, chosen from the keyboard in its panel, undone and saved", async (t) => {
    const p = await ambiente.pagina();
    await apriEtraduci(p, costruisci({ ent: { Persona: { attr: ["CF"], id: ["CF"] }, Auto: { attr: ["Targa"], id: ["Targa"] } }, rel: { Guida: { part: [["Persona", 0, 1], ["Auto", 0, 1]] } } }));
    const scelta = p.locator('#proprieta select[data-campo="lato"]');
    const tabelle = async () => (await p.locator("#relazionale .tabella").allInnerTexts()).map((x) => x.trim());
    await t.test("the textbook's side first, then the choices", async () => {
        await clic(p, forma("Guida"));
        assert.deepEqual(await scelta.locator("option").allInnerTexts(), ["nella tabella di «Persona», come nel libro", "nella tabella di «Auto»", "in una tabella propria"]);
        assert.equal(await scelta.inputValue(), "");
        assert.deepEqual(await tabelle(), ["Auto(Targa)", "Persona(CF, Auto*)"]);
    });
    await t.test("a table of its own, from the keyboard", async () => {
        await scelta.focus();
        await p.keyboard.press("End");
        await risultatiPronti(p);
        await p.waitForFunction(() => [...document.querySelectorAll("#relazionale .tabella")].some((x) => x.textContent.startsWith("Guida(")));
        assert.deepEqual(await tabelle(), ["Persona(CF)", "Auto(Targa)", "Guida(Persona, Auto)"]);
        assert.equal(await scelta.evaluate((s) => document.activeElement === s), true, "the keyboard stays on the choice, in the panel made anew");
        assert.equal(JSON.parse(await p.evaluate(() => window.Schemora.testo())).relazioni[0].lato, "tabella");
        await p.screenshot({ path: path.join(cartellaUscita(), "uno-a-uno.png") });
    });
    await t.test("undone, the textbook's choice and no field in the file", async () => {
        await p.locator("#tela").focus();
        await p.keyboard.press("Control+z");
        await p.waitForFunction(() => ![...document.querySelectorAll("#relazionale .tabella")].some((x) => x.textContent.startsWith("Guida(")));
        assert.equal("lato" in JSON.parse(await p.evaluate(() => window.Schemora.testo())).relazioni[0], false);
        assert.equal(await scelta.inputValue(), "");
    });
    assert.deepEqual(p.errori, []);
});

test("alternative identifiers written in the entity's panel from the keyboard, one made primary, undone and saved", async (t) => {
    const p = await ambiente.pagina();
    await apriEtraduci(p, costruisci({ ent: { Studente: { attr: ["Matricola", "CF", "Nome", "Cognome"], id: ["Matricola"] } } }));
    const campo = p.locator('#proprieta input[data-campo="alternativi"]');
    const file = async () => JSON.parse(await p.evaluate(() => window.Schemora.testo())).entita[0];
    const nomi = (e, ids) => ids.map((id) => e.attributi.find((a) => a.id === id).nome);
    const sql = () => p.locator("#sql").innerText();
    await clic(p, forma("Studente"));
    await t.test("a name that is no attribute: the message, nothing changed, the keyboard still on the field", async () => {
        await campo.focus();
        await p.keyboard.type("CF; Nome, Cognom");
        await p.keyboard.press("Enter");
        await p.waitForFunction(() => /«Cognom» non è il nome di un solo attributo di «Studente»/.test(document.body.innerText));
        assert.equal("identificatoriAlternativi" in await file(), false);
        assert.equal(await campo.evaluate((c) => document.activeElement === c), true);
        assert.equal(await campo.inputValue(), "CF; Nome, Cognom", "what was written stays, to be mended");
        assert.equal(await campo.getAttribute("aria-invalid"), "true");
    });
    await t.test("two identifiers: UNIQUE in the SQL, the field and its buttons as written", async () => {
        await p.keyboard.type("e");
        await p.keyboard.press("Enter");
        await p.waitForFunction(() => /UNIQUE \("Nome", "Cognome"\)/.test(document.querySelector("#sql")?.textContent || ""));
        const e = await file();
        assert.deepEqual(e.identificatoriAlternativi.map((x) => nomi(e, x.attributi)), [["CF"], ["Nome", "Cognome"]]);
        assert.match(await sql(), /UNIQUE \("CF"\)/);
        assert.equal(await campo.inputValue(), "CF; Nome, Cognome");
        assert.doesNotMatch(await p.locator("#stato-barra").innerText(), /Cognom»/, "the refusal is no longer told once the value is taken");
        assert.equal(await p.locator("#proprieta").getByText("Identificatore primario: Matricola").count(), 1);
        assert.deepEqual(await p.locator('#proprieta button[data-comando="primario"]').allInnerTexts(), ["Rendi primario: CF", "Rendi primario: Nome, Cognome"]);
        await p.screenshot({ path: path.join(cartellaUscita(), "alternativi.png") });
    });
    await t.test("CF made primary from the keyboard: the key is CF, Matricola an alternative one", async () => {
        await p.locator('#proprieta button[data-comando="primario"]').first().focus();
        await p.keyboard.press("Enter");
        await p.waitForFunction(() => /PRIMARY KEY \("CF"\)/.test(document.querySelector("#sql")?.textContent || ""));
        const e = await file();
        assert.deepEqual(nomi(e, e.identificatore.attributi), ["CF"]);
        assert.deepEqual(e.identificatoriAlternativi.map((x) => nomi(e, x.attributi)), [["Matricola"], ["Nome", "Cognome"]]);
        assert.equal(await campo.evaluate((c) => document.activeElement === c), true, "the keyboard goes to the field, which says what the identifiers are now");
        assert.equal(await campo.inputValue(), "Matricola; Nome, Cognome");
    });
    await t.test("undone twice: the file as it was opened", async () => {
        await p.locator("#tela").focus();
        await p.keyboard.press("Control+z");
        await p.keyboard.press("Control+z");
        await p.waitForFunction(() => !/UNIQUE/.test(document.querySelector("#sql")?.textContent || ""));
        const e = await file();
        assert.equal("identificatoriAlternativi" in e, false);
        assert.deepEqual(nomi(e, e.identificatore.attributi), ["Matricola"]);
    });
    await t.test("an attribute deleted leaves the identifier it was in", async () => {
        await p.locator("#tela").focus();
        await p.keyboard.press("Control+y");
        await p.waitForFunction(() => /UNIQUE/.test(document.querySelector("#sql")?.textContent || ""));
        await clic(p, forma("Studente"));
        await p.locator("#proprieta").getByRole("button", { name: "Cognome", exact: true }).click();
        await p.locator("#proprieta").getByRole("button", { name: "Elimina" }).click();
        await p.waitForFunction(() => /UNIQUE \("Nome"\)/.test(document.querySelector("#sql")?.textContent || ""));
        const e = await file();
        assert.deepEqual(e.identificatoriAlternativi.map((x) => nomi(e, x.attributi)), [["CF"], ["Nome"]]);
    });
    assert.deepEqual(p.errori, []);
});

test("two entities of a one-to-one relationship, both (1,1), made one table from the keyboard", async () => {
    const p = await ambiente.pagina();
    await apriEtraduci(p, costruisci({ ent: { Persona: { attr: ["CF"], id: ["CF"] }, Badge: { attr: ["Numero"], id: ["Numero"] } }, rel: { Porta: { part: [["Persona", 1, 1], ["Badge", 1, 1]] } } }));
    const tabelle = async () => (await p.locator("#relazionale .tabella").allInnerTexts()).map((x) => x.trim());
    await clic(p, forma("Porta"));
    const scelta = p.locator('#proprieta select[data-campo="lato"]');
    assert.deepEqual(await scelta.locator("option").allInnerTexts(), ["nella tabella di «Persona», come nel libro", "nella tabella di «Badge»", "in una tabella propria", "le due entità in una tabella"]);
    await scelta.focus();
    await p.keyboard.press("End");
    await p.waitForFunction(() => document.querySelectorAll("#relazionale .tabella").length === 1);
    assert.deepEqual(await tabelle(), ["Persona(CF, Numero)"]);
    assert.match(await p.locator("#sql").innerText(), /UNIQUE \("Numero"\)/);
    assert.equal(JSON.parse(await p.evaluate(() => window.Schemora.testo())).relazioni[0].lato, "fusione");
    assert.equal(await scelta.evaluate((s) => document.activeElement === s), true);
    await p.screenshot({ path: path.join(cartellaUscita(), "fusione.png") });
    assert.deepEqual(p.errori, []);
});

test("Traduci's lists of constraints are lists: each item holds the control that points at where it came from", async () => {
    const p = await ambiente.pagina();
    await apriEtraduci(p, AZIENDA());
    const voci = await p.locator("#relazionale li.vincolo").evaluateAll((ls) => ls.map((l) => ({ ruolo: l.getAttribute("role"), dentro: l.querySelector(":scope > .traccia[role=button][tabindex='0']") !== null })));
    assert.ok(voci.length > 0);
    assert.deepEqual(voci.filter((v) => v.ruolo !== null || !v.dentro), []);
    // The control is reached and pressed from the keyboard.
    const primo = p.locator("#relazionale li.vincolo > .traccia").first();
    await primo.focus();
    await p.keyboard.press("Enter");
    assert.equal(await primo.evaluate((x) => x.classList.contains("evidenziato")), true);
    assert.deepEqual(p.errori, []);
});
