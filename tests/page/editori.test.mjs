// An editor is made in a known state in a few lines, and two editors on one page share nothing:
// each has its own document, history, selection and drawing, and hears only its own keys and
// clicks.
import { test } from "node:test";
import assert from "node:assert/strict";
import { conBrowser, costruisci } from "./browser.mjs";

const ambiente = conBrowser();

const UNO = costruisci({ ent: { Studente: { attr: ["Matricola"], id: ["Matricola"] } } });
const DUE = costruisci({
    ent: { Corso: { attr: ["Codice"], id: ["Codice"] }, Docente: { x: 400, attr: ["Nome"], id: ["Nome"] } },
    rel: { Tiene: { x: 200, y: 120, part: [["Docente", 1, "N"], ["Corso", 1, 1]] } },
});

// A second editor on a copy of the page's markup as the page starts (before anything is drawn in
// it), opened on a schema of its own.
async function secondoEditore(p, schema) {
    await p.evaluate(async (testo) => {
        const radice = document.createElement("div");
        radice.dataset.editore = "secondo";
        radice.style.cssText = "position:fixed;left:0;top:0;width:900px;height:600px;display:flex;flex-direction:column;background:#fff";
        for (const n of document.body.children) if (n.tagName !== "SCRIPT") radice.append(n.cloneNode(true));
        document.body.append(radice);
        window.secondo = window.Schemora.nuovoEditore(radice);
        await window.secondo.apriTesto("due.er", testo);
    }, JSON.stringify(schema));
}

const testi = (p) => p.evaluate(() => [window.Schemora.testo(), window.secondo.testo()].map((t) => JSON.parse(t)));
const nomi = (s) => s.entita.map((e) => e.nome).sort();

test("a second editor opens in the state it is given, and the page's own keeps its own", async () => {
    const p = await ambiente.pagina();
    await secondoEditore(p, DUE);
    await p.evaluate((t) => window.Schemora.apriTesto("uno.er", t), JSON.stringify(UNO));
    const [a, b] = await testi(p);
    assert.deepEqual(nomi(a), ["Studente"]);
    assert.deepEqual(nomi(b), ["Corso", "Docente"]);
    assert.equal(b.relazioni[0].nome, "Tiene");
    // Each draws its own schema in its own canvas.
    assert.equal(await p.locator("body > header ~ main #tela .ent").count(), 1);
    assert.equal(await p.locator("[data-editore] #tela .ent").count(), 2);
    assert.deepEqual(p.errori, []);
});

test("a change, an undo and a choice in one editor leave the other as it was", async () => {
    const p = await ambiente.pagina();
    await secondoEditore(p, DUE);
    await p.evaluate((t) => window.Schemora.apriTesto("uno.er", t), JSON.stringify(UNO));
    const prima = await testi(p);
    const secondo = p.locator("[data-editore]");

    // A new entity from the second editor's toolbar, named there.
    await secondo.locator("button[data-azione=nuovaEntita]").click();
    await p.keyboard.type("Aula");
    await p.keyboard.press("Enter");
    let [a, b] = await testi(p);
    assert.deepEqual(a, prima[0], "the page's own editor did not change");
    assert.deepEqual(nomi(b), ["Aula", "Corso", "Docente"]);
    assert.equal(await secondo.locator("#nome-file").textContent(), "due.er");
    assert.equal(await p.locator("body > header #nome-file").textContent(), "uno.er");

    // Its undo, from its own canvas, takes back only its own step.
    await secondo.locator("#tela").focus();
    await p.keyboard.press("Control+z");
    [a, b] = await testi(p);
    assert.deepEqual(a, prima[0]);
    assert.deepEqual(b, prima[1]);

    // A key on the page's own canvas makes an entity there only.
    await p.locator("body > main #tela").focus();
    await p.keyboard.press("e");
    await p.keyboard.press("Escape");
    [a, b] = await testi(p);
    assert.deepEqual(nomi(a), ["Entità", "Studente"]);
    assert.deepEqual(b, prima[1]);

    // Choosing in one leaves the other's choice and panel alone.
    await secondo.locator("#tela .ent", { hasText: "Corso" }).first().click();
    assert.match(await secondo.locator("#proprieta").innerText(), /Entità/);
    assert.match(await secondo.locator("#proprieta input[data-campo=nome]").inputValue(), /Corso/);
    assert.doesNotMatch(await p.locator("body > main #proprieta").innerText(), /Corso/);
    assert.deepEqual(p.errori, []);
});
