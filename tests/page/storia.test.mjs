// The history keeps the changes of each step, not copies: every kind of change is undone to the
// exact text before it and redone to the text after, and the text the page reports (made from
// each element's cached JSON) is the schema's own, as a save writes it. Each change is one named
// step, and the whole test runs with the schema read-only for everything but those changes: a
// part of the page that wrote into it otherwise would throw, and the test would see the error.
import { test } from "node:test";
import assert from "node:assert/strict";
import { conBrowser, apriConScelta, clic, forma, scrivi, salvaConCtrlS, costruisci, centro, senzaPosti } from "./browser.mjs";

const ambiente = conBrowser();

const RICCO = costruisci({
    ent: {
        Persona: { attr: ["CF", "Nome", "Telefono", "Indirizzo"], id: ["CF"], multi: { Telefono: [0, "N"] }, comp: { Indirizzo: ["Via", "Città"] } },
        Studente: { y: 260, attr: ["Matricola"] },
        Docente: { y: 260, attr: ["Stanza"] },
        Camera: { x: 900, attr: ["Numero"], id: ["Numero"] },
    },
    rel: { Alloggia: { x: 620, y: 80, part: [["Persona", 0, "N"], ["Camera", 1, 1]], est: "Camera", attr: ["Dal"] } },
    gen: [{ padre: "Persona", figli: ["Studente", "Docente"], totale: true }],
});

test("every kind of change is undone and redone exactly, and the text is the schema's own", async () => {
    const p = await ambiente.pagina();
    // From here on, a write outside a change throws: sorveglia says it tried one and was refused.
    assert.equal(await p.evaluate(() => window.Schemora.sorveglia()), true);
    await apriConScelta(p, "ricco.er", JSON.stringify(RICCO));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    const testo = () => p.evaluate(() => window.Schemora.testo());
    const nomiDeiPassi = () => p.evaluate(() => window.Schemora.passi());
    const passi = [await testo()];
    const nomi = [];
    const passo = async (etichetta, nome, fn) => {
        await fn();
        const t = await testo();
        assert.notEqual(t, passi[passi.length - 1], etichetta + " changed the schema");
        assert.equal((await nomiDeiPassi()).annulla, nome, etichetta + " is the step named «" + nome + "»");
        passi.push(t);
        nomi.push(nome);
    };
    await passo("a move", "spostamento", async () => { await clic(p, forma("Camera")); await p.keyboard.press("ArrowLeft"); });
    await passo("a drag", "spostamento", async () => {
        const c = await centro(p, forma("Camera"));
        await p.mouse.move(c.x, c.y);
        await p.mouse.down();
        await p.mouse.move(c.x + 60, c.y + 40, { steps: 5 });
        await p.mouse.up();
    });
    await passo("a rename", "nome", async () => { await p.keyboard.press("F2"); await scrivi(p, "Stanza d'albergo"); });
    await passo("an attribute's cardinality", "cardinalità", async () => {
        await p.locator("#proprieta button.collegamento", { hasText: "Numero" }).click();
        await p.locator("#proprieta button[data-comando=card]", { hasText: "(0,N)" }).click();
    });
    await passo("a new attribute", "nuovo attributo", async () => { await p.locator("#tela").focus(); await p.keyboard.press("t"); await scrivi(p, "Piano"); });
    await passo("the external identifier unticked", "proprietà", async () => {
        await clic(p, forma("Stanza d'albergo"));
        await p.locator("#proprieta input[data-campo^='esterno:']").uncheck();
    });
    await passo("a new entity", "nuova entità", async () => { await p.locator("#tela").focus(); await p.keyboard.press("e"); await p.keyboard.press("Escape"); });
    await passo("a relationship between two chosen entities", "nuova relazione", async () => {
        await clic(p, forma("Docente"));
        await clic(p, forma("Persona"), { modifiers: ["Shift"] });
        await p.keyboard.press("r");
        await p.keyboard.press("Escape");
    });
    await passo("a generalization", "nuova generalizzazione", async () => {
        await clic(p, forma("Persona"));
        await clic(p, forma("Entità"), { modifiers: ["Shift"] });
        await p.keyboard.press("g");
    });
    await passo("a deletion with what hangs on it", "eliminazione", async () => { await clic(p, forma("Studente")); await p.keyboard.press("Delete"); });
    await passo("a copy pasted", "incolla", async () => {
        await clic(p, forma("Persona"));
        await p.keyboard.press("Control+c");
        await p.keyboard.press("Control+v");
    });
    await passo("a generalization's strategy", "strategia", async () => {
        await p.getByRole("button", { name: "Traduci", exact: true }).click();
        await p.locator("#risultati-corpo select[data-gen]").first().selectOption("figli");
    });
    await passo("the layout", "disposizione", async () => {
        await p.getByRole("button", { name: "Disponi", exact: true }).click();
        await p.waitForFunction(() => /disposto|riuscita|cambiato/.test(document.getElementById("stato-barra").textContent));
        assert.equal(await p.locator("#stato-barra").textContent(), "Schema disposto.", JSON.stringify(p.errori));
    });
    await passo("everything deleted", "eliminazione", async () => {
        await p.locator("#tela").focus();
        await p.keyboard.press("Control+a");
        await p.keyboard.press("Delete");
    });

    // The text reported is what a save writes, but for the places it keeps for the figure.
    const salvato = senzaPosti((await salvaConCtrlS(p)).testo);
    assert.deepEqual(JSON.parse(await testo()), salvato);

    await p.locator("#tela").focus();
    for (let i = passi.length - 2; i >= 0; i--) {
        await p.keyboard.press("Control+z");
        assert.equal(await testo(), passi[i], "undo back to step " + i);
        assert.equal((await nomiDeiPassi()).ripeti, nomi[i], "a redo would make «" + nomi[i] + "» again");
    }
    assert.equal(await p.title(), "• ricco.er — Schemora", "saved at the last step, so unsaved here");
    for (let i = 1; i < passi.length; i++) {
        await p.keyboard.press("Control+y");
        assert.equal(await testo(), passi[i], "redo to step " + i);
    }
    // Half way back, the text is still the schema's own.
    for (let i = 0; i < 4; i++) await p.keyboard.press("Control+z");
    const mezzo = senzaPosti((await salvaConCtrlS(p)).testo);
    assert.deepEqual(JSON.parse(await testo()), mezzo);
    assert.deepEqual(mezzo, JSON.parse(passi[passi.length - 5]));
    assert.deepEqual(p.errori, []);
});
