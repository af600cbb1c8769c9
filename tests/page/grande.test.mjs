// Verifica and Traduci run in a worker, for a large schema as for a small one; the panel shows
// what it is doing, and the results are those of the page's own rules on the same elements.
import { test } from "node:test";
import assert from "node:assert/strict";
import { conBrowser, apriConScelta } from "./browser.mjs";

const ambiente = conBrowser();

// n entities in rows, each with a key, a relationship between each pair; every tenth entity
// has no identifier (a problem for Verifica).
function schema(n) {
    const s = { formato: "schemora-er", versione: 1, entita: [], relazioni: [], generalizzazioni: [] };
    for (let i = 0; i < n; i++) {
        s.entita.push({ id: "e" + i, nome: "E" + i, x: (i % 60) * 300, y: Math.floor(i / 60) * 200,
            attributi: [{ id: "a" + i, nome: "codice", min: 1, max: 1 }], identificatore: { attributi: i % 10 ? ["a" + i] : [], relazioni: [] } });
    }
    for (let i = 1; i + 1 < n; i += 2) {
        s.relazioni.push({ id: "r" + i, nome: "R" + i, x: 0, y: 0, attributi: [],
            partecipazioni: [{ id: "p" + i, entita: "e" + i, min: 0, max: "N" }, { id: "q" + i, entita: "e" + (i + 1), min: 1, max: 1 }] });
    }
    return s;
}

async function conLavoratoreOsservato() {
    const p = await ambiente.pagina();
    await p.addInitScript(() => {
        window.dalLavoratore = [];
        const Vero = window.Worker;
        window.Worker = function (...a) {
            const w = new Vero(...a);
            w.addEventListener("message", (e) => window.dalLavoratore.push(e.data.avanzamento !== undefined ? "avanzamento" : e.data.esito ? "esito" : "altro"));
            return w;
        };
    });
    await p.reload();
    return p;
}

test("Verifica and Traduci of a large schema and of a small one run in the worker", async (t) => {
    for (const [etichetta, n] of [["3000 entities", 3000], ["30 entities", 30]]) {
        await t.test(etichetta, async () => {
            const p = await conLavoratoreOsservato();
            await apriConScelta(p, "grande.er", JSON.stringify(schema(n)));
            await p.waitForFunction(() => document.body.dataset.stato === "aperto");
            await p.getByRole("button", { name: "Verifica", exact: true }).click();
            await p.waitForFunction(() => /^Verifica: /.test(document.getElementById("risultati-titolo").textContent));
            // Each entity without an identifier, and a few problems more of the schema's edges.
            const attese = Number((await p.locator("#risultati-titolo").innerText()).match(/^Verifica: (\d+) problemi$/)[1]);
            assert.ok(attese >= n / 10 && attese <= n / 10 + 5, String(attese));
            await p.waitForFunction((k) => document.querySelectorAll("#risultati-corpo .problema").length === k, attese);
            assert.equal(await p.locator("#risultati-corpo .problema", { hasText: "identificatore" }).count(), n / 10);
            assert.match(await p.locator("#risultati-corpo .problema").first().innerText(), /E0/);
            await p.getByRole("button", { name: "Traduci", exact: true }).click();
            await p.locator("#risultati-corpo .errore").waitFor();
            // Traduci refuses with Verifica's own words, each problem choosing its elements.
            assert.match(await p.locator("#risultati-corpo .errore").innerText(), /finché Verifica vi trova \d+ errori/);
            assert.match(await p.locator("#risultati-corpo .problema").first().innerText(), /E0/);
            const messaggi = await p.evaluate(() => window.dalLavoratore);
            assert.ok(messaggi.filter((m) => m === "avanzamento").length >= 4, messaggi.join(" "));
            assert.equal(messaggi.filter((m) => m === "esito").length, 1, "Verifica's result; Traduci's is an error");
            assert.deepEqual(p.errori, []);
            await p.context().close();
        });
    }
});

test("Verifica asked for again before its text went to the worker sends the schema once", async () => {
    const p = await ambiente.pagina();
    await p.addInitScript(() => {
        window.alLavoratore = [];
        const invia = Worker.prototype.postMessage;
        Worker.prototype.postMessage = function (m, ...resto) {
            window.alLavoratore.push(m.tipo);
            return invia.call(this, m, ...resto);
        };
    });
    await p.reload();
    await apriConScelta(p, "grande.er", JSON.stringify(schema(3000)));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    // Twice in one task: the panel is shown twice, the schema's text is made and copied once.
    await p.evaluate(() => {
        const b = document.querySelector('[data-azione="verifica"]');
        b.click();
        b.click();
    });
    await p.waitForFunction(() => /^Verifica: \d+ problemi$/.test(document.getElementById("risultati-titolo").textContent));
    assert.deepEqual(await p.evaluate(() => window.alLavoratore), ["verifica"]);
    assert.deepEqual(p.errori, []);
    await p.context().close();
});

test("the SQL of a large schema comes from the worker, whole in Scarica, cut in the panel", async () => {
    const s = schema(3000);
    for (const e of s.entita) e.identificatore.attributi = ["a" + e.id.slice(1)];
    const p = await conLavoratoreOsservato();
    await apriConScelta(p, "grande.er", JSON.stringify(s));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    await p.getByRole("button", { name: "Traduci", exact: true }).click();
    await p.locator("#sql").waitFor();
    assert.match(await p.locator("#sql").innerText(), /righe ancora: usa Copia o Scarica per tutto il testo\)$/);
    const [scaricato] = await Promise.all([p.waitForEvent("download"), p.locator('[data-scarica="sql"]').click()]);
    const { readFileSync } = await import("node:fs");
    const sql = readFileSync(await scaricato.path(), "utf8");
    assert.equal((sql.match(/^CREATE TABLE /gm) || []).length, 3000);
    await p.waitForFunction(() => document.querySelectorAll("#relazionale .tabella").length === 3000);
    assert.equal(await p.locator("#risultati-corpo p.tenue", { hasText: "altre" }).count(), 0, "3000 tables are all shown");
    assert.ok((await p.evaluate(() => window.dalLavoratore)).includes("esito"));
});

test("a list of more problems than anyone reads shows the first ones and says how many more", async () => {
    const s = schema(4500);
    for (const e of s.entita) e.identificatore.attributi = [];
    const p = await ambiente.pagina();
    await apriConScelta(p, "grande.er", JSON.stringify(s));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    await p.getByRole("button", { name: "Verifica", exact: true }).click();
    await p.waitForFunction(() => /^Verifica: /.test(document.getElementById("risultati-titolo").textContent));
    const tutti = Number((await p.locator("#risultati-titolo").innerText()).match(/(\d+) problemi/)[1]);
    assert.ok(tutti >= 4500);
    await p.waitForFunction(() => document.querySelectorAll("#risultati-corpo .problema").length === 4000);
    assert.equal(await p.locator("#risultati-corpo p.tenue").innerText(), "… e altri " + (tutti - 4000) + " problemi: correggi questi e verifica di nuovo.");
});

// Choosing a dialect or a strategy redraws the panel; in a large schema the worker answers
// later, and the choice made from the keyboard keeps the focus on its select all the same.
test("the dialect and a strategy chosen from the keyboard keep the focus while the worker translates", async (t) => {
    const s = schema(3000);
    for (const e of s.entita) e.identificatore.attributi = ["a" + e.id.slice(1)];
    s.entita[2].attributi[0].nome = "matricola";
    s.entita[2].identificatore.attributi = [];
    s.generalizzazioni.push({ id: "g1", padre: "e0", figli: ["e2"], totale: false, esclusiva: true, strategia: "padre" });
    const p = await ambiente.pagina();
    await apriConScelta(p, "grande.er", JSON.stringify(s));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    await p.getByRole("button", { name: "Traduci", exact: true }).click();
    await p.locator("#sql").waitFor();
    const casi = [["the dialect", "#dialetto", "postgresql"], ["a generalization's strategy", 'select[data-gen="g1"]', "figli"]];
    const corpo = () => p.evaluate(() => document.getElementById("risultati-corpo").textContent);
    for (const [caso, selettore, valore] of casi) {
        await t.test(caso, async () => {
            const prima = await corpo();
            await p.locator(selettore).focus();
            await p.keyboard.press("ArrowDown");
            // Redrawn: the worker's answer is in, in place of what was there. The panel is busy from
            // the change until then (the list before may still be growing meanwhile).
            await p.waitForFunction((prima) => document.getElementById("risultati-titolo").textContent === "Traduzione nel modello relazionale"
                && !document.getElementById("risultati-corpo").hasAttribute("aria-busy")
                && document.getElementById("risultati-corpo").textContent !== prima, prima);
            assert.equal(await p.locator(selettore).inputValue(), valore);
            assert.notEqual(await corpo(), prima);
            assert.ok(await p.evaluate((sel) => !!document.activeElement && document.activeElement.matches(sel), selettore),
                "focus on " + await p.evaluate(() => document.activeElement && document.activeElement.outerHTML.slice(0, 80)));
        });
    }
    assert.deepEqual(p.errori, []);
});
