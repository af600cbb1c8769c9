// A participation's cardinality in one step: a click on its label on the canvas (or C with the
// participation chosen) opens a menu of the usual values and "Altro…"; each choice is one undo
// step; Escape or a press elsewhere closes the menu and changes nothing.
import { test } from "node:test";
import assert from "node:assert/strict";
import { conBrowser, apriConScelta, schemaDi, clic, forma, costruisci } from "./browser.mjs";

const ambiente = conBrowser();

const SCUOLA = costruisci({
    ent: { Studente: { x: 60, y: 60, attr: ["Matricola"], id: ["Matricola"] }, Corso: { x: 560, y: 60, attr: ["Codice"], id: ["Codice"] } },
    rel: { Esame: { x: 320, y: 260, part: [["Studente", 0, "N"], ["Corso", 1, "N"]] } },
});

async function conScuola() {
    const p = await ambiente.pagina();
    await apriConScelta(p, "scuola.er", JSON.stringify(SCUOLA));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    return p;
}

// [entity, min, max] of each participation of the first relationship.
async function cardinalita(p) {
    const s = await schemaDi(p);
    const nome = (id) => s.entita.find((e) => e.id === id).nome;
    return s.relazioni[0].partecipazioni.map((q) => [nome(q.entita), q.min, q.max]);
}

const etichettaDi = (p, i) => p.locator("#strato-linee text.card").nth(i);
const menu = (p) => p.locator("#menu-cardinalita");

test("a click on a cardinality label, a click on a value: one step, undone by one Ctrl+Z", async () => {
    const p = await conScuola();
    const prima = await p.evaluate(() => window.Schemora.testo());
    await clic(p, "#strato-linee text.card >> nth=0");
    await menu(p).waitFor({ state: "visible" });
    assert.deepEqual(await menu(p).getByRole("menuitemradio").allTextContents(), ["(0,1)", "(1,1)", "(0,N)", "(1,N)"]);
    assert.equal(await menu(p).getByRole("menuitem").textContent(), "Altro…");
    // The value it has is marked and has the focus; the menu says whose it is.
    assert.equal(await menu(p).locator('[aria-checked="true"]').textContent(), "(0,N)");
    assert.equal(await p.evaluate(() => document.activeElement.textContent), "(0,N)");
    assert.equal(await menu(p).getAttribute("aria-label"), "Cardinalità di «Studente» in «Esame»");
    // Beside the label it came from.
    const e = await etichettaDi(p, 0).boundingBox(), m = await menu(p).boundingBox();
    assert.ok(Math.abs(m.x - e.x) < 40 && Math.abs(m.y - (e.y + e.height)) < 40, "the menu opens at its label");

    await menu(p).getByRole("menuitemradio", { name: "(1,1)" }).click();
    await menu(p).waitFor({ state: "hidden" });
    assert.deepEqual(await cardinalita(p), [["Studente", 1, 1], ["Corso", 1, "N"]]);
    assert.equal(await etichettaDi(p, 0).textContent(), "(1,1)");
    assert.equal(await p.evaluate(() => document.activeElement.id), "tela", "the keyboard goes on from the canvas");
    await p.keyboard.press("Control+z");
    assert.equal(await p.evaluate(() => window.Schemora.testo()), prima, "one undo step");
    await p.keyboard.press("Control+y");
    assert.deepEqual(await cardinalita(p), [["Studente", 1, 1], ["Corso", 1, "N"]]);
    assert.deepEqual(p.errori, []);
});

test("with the keyboard: C on the chosen participation, arrows, Enter; Escape changes nothing", async () => {
    const p = await conScuola();
    // The participation chosen through the relationship's panel, then back to the canvas.
    await clic(p, forma("Esame"));
    await p.locator("#proprieta button.collegamento", { hasText: "Corso" }).click();
    await p.locator("#tela").focus();
    await p.keyboard.press("c");
    await menu(p).waitFor({ state: "visible" });
    assert.equal(await p.evaluate(() => document.activeElement.textContent), "(1,N)");
    await p.keyboard.press("Home");
    await p.keyboard.press("ArrowDown");
    assert.equal(await p.evaluate(() => document.activeElement.textContent), "(1,1)");
    // Keys inside the menu are the menu's: no entity from E, no deletion from Delete.
    await p.keyboard.press("e");
    await p.keyboard.press("Delete");
    assert.equal((await schemaDi(p)).entita.length, 2);
    await p.keyboard.press("Enter");
    await menu(p).waitFor({ state: "hidden" });
    assert.deepEqual(await cardinalita(p), [["Studente", 0, "N"], ["Corso", 1, 1]]);

    const prima = await p.evaluate(() => window.Schemora.testo());
    await p.keyboard.press("c");
    await menu(p).waitFor({ state: "visible" });
    await p.keyboard.press("ArrowUp");
    await p.keyboard.press("Escape");
    await menu(p).waitFor({ state: "hidden" });
    assert.equal(await p.evaluate(() => document.activeElement.id), "tela");
    // A press elsewhere closes it as well.
    await p.keyboard.press("c");
    await menu(p).waitFor({ state: "visible" });
    const t = await p.locator("#tela").boundingBox();
    await p.mouse.click(t.x + t.width - 30, t.y + t.height - 30);
    await menu(p).waitFor({ state: "hidden" });
    assert.equal(await p.evaluate(() => window.Schemora.testo()), prima, "nothing changed");
    // C with anything but a participation chosen opens nothing.
    await clic(p, forma("Studente"));
    await p.keyboard.press("c");
    assert.equal(await menu(p).isVisible(), false);
    assert.deepEqual(p.errori, []);
});

test("Altro… takes any sound cardinality, and refuses the rest with a message", async (t) => {
    const p = await conScuola();
    const casi = [
        ["two numbers in brackets", "(2,5)", [2, 5]],
        ["without brackets, n for N", "1, n", [1, "N"]],
        ["a minimum above the maximum", "(3,1)", /minima non può superare la massima/],
        ["a maximum of 0", "(0,0)", /massima dev'essere almeno 1/],
        ["not a cardinality", "molti", /Scrivi la cardinalità come \(minima,massima\)/],
    ];
    for (const [etichetta, scritto, atteso] of casi) {
        await t.test(etichetta, async () => {
            const prima = await cardinalita(p);
            await clic(p, "#strato-linee text.card >> nth=1");
            await menu(p).getByRole("menuitem", { name: "Altro…" }).click();
            const campo = p.locator("#domanda input");
            await campo.waitFor({ state: "visible" });
            assert.equal(await campo.inputValue(), "(" + prima[1].slice(1).join(",") + ")", "the field starts from the value it has");
            await campo.fill(scritto);
            await p.keyboard.press("Enter");
            if (Array.isArray(atteso)) {
                assert.deepEqual(await cardinalita(p), [prima[0], ["Corso", ...atteso]]);
                assert.equal(await etichettaDi(p, 1).textContent(), "(" + atteso.join(",") + ")");
            } else {
                assert.match(await p.locator("#avviso-testo").innerText(), atteso);
                assert.deepEqual(await cardinalita(p), prima, "unchanged");
            }
        });
    }
    // Annulla in the question changes nothing either.
    const prima = await p.evaluate(() => window.Schemora.testo());
    await clic(p, "#strato-linee text.card >> nth=1");
    await menu(p).getByRole("menuitem", { name: "Altro…" }).click();
    await p.locator("#domanda input").fill("(4,4)");
    await p.locator("#domanda-no").click();
    assert.equal(await p.evaluate(() => window.Schemora.testo()), prima);
    assert.deepEqual(p.errori, []);
});
