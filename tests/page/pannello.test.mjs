// The properties panel's Elimina stands apart, below the element's other controls, so that it is
// not pressed for the button next to it (such as "Aggiungi attributo", whose row it used to share).
import { test } from "node:test";
import assert from "node:assert/strict";
import { conBrowser, apriConScelta, clic, forma, costruisci } from "./browser.mjs";
import { GERARCHIA } from "./schemi.mjs";

const ambiente = conBrowser();

const SCUOLA = costruisci({
    ent: { Studente: { x: 60, y: 60, attr: ["Matricola"], id: ["Matricola"] }, Aula: { x: 560, y: 60 }, Corso: { x: 560, y: 300, attr: ["Codice"], id: ["Codice"] } },
    rel: { Esame: { x: 320, y: 260, part: [["Studente", 0, "N"], ["Corso", 1, "N"]], attr: ["Voto"] } },
});

test("Elimina is below every other control of the panel", async (t) => {
    const p = await ambiente.pagina();
    await apriConScelta(p, "scuola.er", JSON.stringify(SCUOLA));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    const casi = [
        ["an entity in no relationship", forma("Aula")],
        ["an entity with an external identifier to choose", forma("Studente")],
        ["a relationship with attributes", forma("Esame")],
        ["an attribute", '#strato-nodi g.att text:text-is("Voto")'],
    ];
    for (const [caso, selettore] of casi) {
        await t.test(caso, async () => {
            await clic(p, selettore);
            // The first time, the panel's fields come with the panels' code, a moment later.
            await p.locator('#proprieta [data-comando="elimina"]').waitFor();
            const { elimina, altri } = await p.evaluate(() => {
                const box = (n) => { const r = n.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, testo: n.textContent }; };
                const tutti = [...document.querySelectorAll("#proprieta :is(button, input, select)")];
                const e = tutti.find((n) => n.dataset.comando === "elimina");
                return { elimina: box(e), altri: tutti.filter((n) => n !== e).map(box) };
            });
            for (const a of altri) assert.ok(elimina.top >= a.bottom + 8, `Elimina at ${elimina.top}, «${a.testo}» down to ${a.bottom}`);
        });
    }
    assert.deepEqual(p.errori, []);
});

test("a generalization's parent and children changed in its panel from the keyboard, refused where they cannot be, and undone", async (t) => {
    const p = await ambiente.pagina();
    await apriConScelta(p, "gerarchia.er", JSON.stringify(GERARCHIA()));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    const schema = async () => JSON.parse(await p.evaluate(() => window.Schemora.testo()));
    const nomi = (s, ids) => ids.map((id) => s.entita.find((e) => e.id === id).nome);
    const prima = await schema();
    // The generalization under Persona: its arrow goes into Persona's box from below.
    const scegliDi = async (padre) => {
        const s = await schema();
        const g = s.generalizzazioni.find((x) => nomi(s, [x.padre])[0] === padre);
        await clic(p, `#strato-linee .gen[data-id="${g.id}"] path[marker-end]`);
        await p.locator("#proprieta").getByText(`Generalizzazione di «${padre}»`).waitFor();
        return g.id;
    };
    const scrivi = async (campo, testo) => {
        const c = p.locator(`#proprieta input[data-campo="${campo}"]`);
        await c.focus();
        await p.keyboard.press("Control+a");
        await p.keyboard.press("Delete");
        await p.keyboard.type(testo);
        await p.keyboard.press("Enter");
        return c;
    };
    const id = await scegliDi("Persona");
    await t.test("a child removed, then given back by undo", async () => {
        await scrivi("figli", "Studente");
        await p.waitForFunction((id) => JSON.parse(window.Schemora.testo()).generalizzazioni.find((g) => g.id === id).figli.length === 1, id);
        assert.equal(await p.locator(`#strato-linee .gen[data-id="${id}"] path`).count() < 4, true);
        await p.locator("#tela").focus();
        await p.keyboard.press("Control+z");
        assert.deepEqual(await schema(), prima);
    });
    await t.test("a child added, and the parent changed", async () => {
        await scegliDi("Persona");
        await scrivi("figli", "Studente, Docente, Ordinario");
        await scrivi("padre", "Erasmus");
        await p.waitForFunction(() => /Erasmus/.test(document.getElementById("stato-barra").textContent));
        const s = await schema(), g = s.generalizzazioni.find((x) => x.id === id);
        assert.deepEqual(nomi(s, g.figli), ["Studente", "Docente", "Ordinario"]);
        assert.deepEqual(nomi(s, [g.padre]), ["Persona"], "Erasmus is under Studente: it cannot be Studente's parent");
    });
    const casi = [
        ["figli", "Studente, Docentx", /«Docentx» non è il nome di una sola entità dello schema/],
        ["figli", "", /almeno un figlio/],
        ["padre", "Docente", /«Docente» non può essere padre e figlio della stessa generalizzazione/],
        ["padre", "Erasmus", /«Studente» è già sopra «Erasmus» nella gerarchia: non può esserne figlio/],
    ];
    for (const [campo, testo, messaggio] of casi) {
        await t.test(`refused: ${campo} «${testo}»`, async () => {
            const prima = await schema();
            const c = await scrivi(campo, testo);
            await p.waitForFunction((m) => new RegExp(m).test(document.getElementById("stato-barra").textContent), messaggio.source);
            assert.deepEqual(await schema(), prima, "nothing changed");
            assert.equal(await c.inputValue(), testo, "what was written stays, to be mended");
            assert.equal(await c.getAttribute("aria-invalid"), "true");
        });
    }
    await t.test("the children of Studente cannot take in Persona, which is above it", async () => {
        await scegliDi("Studente");
        await scrivi("figli", "Erasmus, Persona");
        await p.waitForFunction(() => /«Persona» è già sopra «Studente»/.test(document.getElementById("stato-barra").textContent));
    });
    assert.deepEqual(p.errori, []);
});

test("the properties panel folds away and comes back, is made wider by its divider, and remembers both; the canvas keeps its middle", async (t) => {
    const p = await ambiente.pagina();
    await apriConScelta(p, "scuola.er", JSON.stringify(SCUOLA));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    const larghezza = () => p.locator("#pannello").evaluate((x) => Math.round(x.getBoundingClientRect().width));
    // The point of the diagram at the middle of the canvas.
    const mezzo = () => p.evaluate(() => {
        const t = document.getElementById("tela").getBoundingClientRect();
        const [tx, ty, k] = document.getElementById("vista").getAttribute("transform").match(/-?[\d.]+/g).map(Number);
        return { x: (t.width / 2 - tx) / k, y: (t.height / 2 - ty) / k };
    });
    const prima = await mezzo();
    const vicino = async (come) => {
        const a = await mezzo();
        assert.ok(Math.abs(a.x - prima.x) <= 1 && Math.abs(a.y - prima.y) <= 1, `the middle at ${JSON.stringify(a)}, first at ${JSON.stringify(prima)}, ${come}`);
    };
    await t.test("folded from the keyboard, and brought back", async () => {
        const piega = p.locator("#pannello-piega");
        assert.equal(await piega.getAttribute("aria-label"), "Nascondi il pannello delle proprietà");
        await piega.focus();
        await p.keyboard.press("Enter");
        assert.equal(await piega.getAttribute("aria-expanded"), "false");
        assert.equal(await piega.evaluate((b) => b === document.activeElement), true, "the keyboard stays on the button");
        assert.equal(await p.locator("#proprieta").isVisible(), false);
        assert.ok(await larghezza() < 60, "a strip");
        await vicino("folded");
        await p.getByRole("button", { name: "Mostra il pannello delle proprietà" }).press("Enter");
        assert.equal(await larghezza(), 290);
        await vicino("back");
    });
    await t.test("wider by the divider: arrows, then a drag", async () => {
        const divisore = p.getByRole("separator", { name: "Larghezza del pannello delle proprietà" });
        await divisore.focus();
        for (let i = 0; i < 3; i++) await p.keyboard.press("ArrowLeft");
        assert.equal(await larghezza(), 290 + 48);
        assert.equal(await divisore.getAttribute("aria-valuenow"), "338");
        await vicino("wider");
        const b = await divisore.boundingBox();
        await p.mouse.move(b.x + 3, b.y + 200);
        await p.mouse.down();
        await p.mouse.move(b.x - 97, b.y + 200, { steps: 5 });
        await p.mouse.up();
        assert.equal(await larghezza(), 438);
        await p.keyboard.press("End");
        assert.equal(await larghezza(), 640, "at most 640 pixels");
        await p.keyboard.press("Home");
        assert.equal(await larghezza(), 200, "at least 200");
    });
    await t.test("remembered by the next page", async () => {
        await p.getByRole("button", { name: "Nascondi il pannello delle proprietà" }).click();
        const q = await p.context().newPage();
        await q.goto(ambiente.url);
        assert.equal(await q.getByRole("button", { name: "Mostra il pannello delle proprietà" }).getAttribute("aria-expanded"), "false");
        await q.getByRole("button", { name: "Mostra il pannello delle proprietà" }).click();
        assert.equal(await q.locator("#pannello").evaluate((x) => Math.round(x.getBoundingClientRect().width)), 200);
    });
    assert.deepEqual(p.errori, []);
});

test("the keyboard never falls to the page's body: after the panel's Elimina, after a field left with Tab, and when a results panel closes", async (t) => {
    const p = await ambiente.pagina();
    await apriConScelta(p, "scuola.er", JSON.stringify(SCUOLA));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    const dove = () => p.evaluate(() => { const a = document.activeElement; return a === document.body ? "body" : a.id || a.dataset.campo || a.dataset.comando || a.textContent; });
    await t.test("a name changed and left with Tab: the keyboard goes on in the panel", async () => {
        await clic(p, forma("Aula"));
        const nome = p.locator('#proprieta input[data-campo="nome"]');
        await nome.waitFor();
        await nome.focus();
        await p.keyboard.press("Control+a");
        await p.keyboard.type("Laboratorio");
        await p.keyboard.press("Tab");
        await p.waitForFunction(() => document.activeElement !== document.body).catch(() => {});
        assert.notEqual(await dove(), "body");
        assert.equal(await p.evaluate(() => document.getElementById("proprieta").contains(document.activeElement)), true, "still in the panel: " + await dove());
        assert.notEqual(await dove(), "nome", "on the control after the name");
        assert.equal(JSON.parse(await p.evaluate(() => window.Schemora.testo())).entita.some((e) => e.nome === "Laboratorio"), true);
    });
    await t.test("Elimina pressed from the keyboard: the element goes, the keyboard is on the canvas", async () => {
        await clic(p, forma("Laboratorio"));
        await p.locator('#proprieta [data-comando="elimina"]').focus();
        await p.keyboard.press("Enter");
        assert.equal(JSON.parse(await p.evaluate(() => window.Schemora.testo())).entita.some((e) => e.nome === "Laboratorio"), false);
        assert.equal(await dove(), "tela");
    });
    await t.test("Escape on a button of the panel: the choice is let go, the keyboard is on the canvas", async () => {
        await clic(p, forma("Corso"));
        await p.locator('#proprieta [data-comando="elimina"]').focus();
        await p.keyboard.press("Escape");
        assert.equal(await dove(), "tela");
    });
    for (const [come, chiudi] of [["Escape", () => p.keyboard.press("Escape")], ["its × button", () => p.locator("#risultati-chiudi").press("Enter")]]) {
        await t.test(`Verifica's panel closed by ${come}: the keyboard is on the canvas`, async () => {
            await p.locator("#tela").focus();
            await p.getByRole("button", { name: "Verifica", exact: true }).click();
            await p.waitForFunction(() => /^Verifica/.test(document.getElementById("risultati-titolo").textContent) && !document.getElementById("risultati-corpo").hasAttribute("aria-busy"));
            await p.locator("#risultati-corpo :is(button, [tabindex])").first().focus().catch(() => p.locator("#risultati-chiudi").focus());
            await chiudi();
            assert.equal(await p.locator("#risultati").isVisible(), false);
            assert.equal(await dove(), "tela");
        });
    }
    assert.deepEqual(p.errori, []);
});

test("at 320 CSS pixels (a phone, or a zoom of 400%) nothing runs off the page: the tools wrap, the panel goes below the canvas", async () => {
    const p = await ambiente.pagina({ viewport: { width: 320, height: 640 } });
    await apriConScelta(p, "scuola.er", JSON.stringify(SCUOLA));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    const m = await p.evaluate(() => ({
        largo: document.documentElement.scrollWidth,
        tela: document.getElementById("tela").getBoundingClientRect().toJSON(),
        pannello: document.getElementById("pannello").getBoundingClientRect().toJSON(),
        fuori: [...document.querySelectorAll(".strumenti button")].filter((b) => b.getBoundingClientRect().right > 320).map((b) => b.textContent),
    }));
    assert.equal(m.largo, 320, "no scrolling sideways");
    assert.deepEqual(m.fuori, [], "every tool within the window");
    assert.ok(m.tela.width === 320 && m.tela.height >= 200, "a canvas to work on: " + JSON.stringify(m.tela));
    assert.ok(m.pannello.top >= m.tela.bottom - 1 && m.pannello.width === 320, "the panel below it: " + JSON.stringify(m.pannello));
    assert.deepEqual(p.errori, []);
});

test("F6 takes the keyboard from the canvas to the chosen element's fields, whichever it is, and back", async () => {
    const p = await ambiente.pagina();
    await apriConScelta(p, "scuola.er", JSON.stringify(SCUOLA));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    await p.locator("#tela").focus();
    // Tab goes through the elements; the second is neither the first nor the last.
    await p.keyboard.press("Tab");
    await p.keyboard.press("Tab");
    const scelto = (await p.locator("#stato-barra").innerText()).replace(/^Scelto: \S+ «(.*)»$/, "$1");
    await p.keyboard.press("F6");
    const nome = p.locator('#proprieta input[data-campo="nome"]');
    await nome.waitFor();
    assert.equal(await nome.evaluate((x) => x === document.activeElement), true, "on the element's name");
    assert.equal(await nome.inputValue(), scelto);
    await p.keyboard.press("Control+a");
    await p.keyboard.type(scelto + " bis");
    await p.keyboard.press("Enter");
    assert.equal(JSON.parse(await p.evaluate(() => window.Schemora.testo())).entita.concat(JSON.parse(await p.evaluate(() => window.Schemora.testo())).relazioni).some((x) => x.nome === scelto + " bis"), true);
    await p.keyboard.press("F6");
    assert.equal(await p.evaluate(() => document.activeElement.id), "tela");
    assert.deepEqual(p.errori, []);
});
