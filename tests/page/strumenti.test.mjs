// The page around the canvas: the toolbar on one row at 1280 pixels with its exports behind
// "Esporta"; the status bar, which stops naming a choice that is gone; the Guida, offline,
// with the notation's legend and the keys; the dark scheme, with exports and print light.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { readFileSync } from "node:fs";
import { conBrowser, nuovaPagina, apriConScelta, clic, forma, costruisci, cartellaUscita } from "./browser.mjs";

const ambiente = conBrowser();

const SCUOLA = costruisci({
    ent: {
        Studente: { x: 60, y: 60, attr: ["Matricola", "Nome", "Telefono"], id: ["Matricola"], multi: { Telefono: [0, "N"] } },
        Corso: { x: 560, y: 60, attr: ["Codice", "Titolo"], id: ["Codice"] },
    },
    rel: { Esame: { x: 320, y: 260, part: [["Studente", 0, "N"], ["Corso", 1, "N"]], attr: ["Voto"] } },
});

async function conScuola(opzioni) {
    const p = await ambiente.pagina(opzioni);
    await apriConScelta(p, "scuola.er", JSON.stringify(SCUOLA));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    return p;
}

const barra = (p) => p.locator("#stato-barra").innerText();

test("the toolbar fits on one row at 1280 pixels, its titles and keys from the commands", async () => {
    const p = await ambiente.pagina({ viewport: { width: 1280, height: 800 } });
    const pulsanti = await p.locator(".strumenti button:visible").evaluateAll((bs) => bs.map((b) => {
        const r = b.getBoundingClientRect();
        return { testo: b.textContent, top: r.top, right: r.right, title: b.title, tasti: b.getAttribute("aria-keyshortcuts") };
    }));
    assert.ok(pulsanti.length >= 15, "the toolbar's buttons are there");
    assert.deepEqual([...new Set(pulsanti.map((b) => b.top))].length, 1, "one row: " + pulsanti.map((b) => b.testo + "@" + b.top).join(" "));
    assert.ok(Math.max(...pulsanti.map((b) => b.right)) <= 1280, "nothing beyond the window");
    const salva = pulsanti.find((b) => b.testo === "Salva");
    assert.deepEqual([salva.title, salva.tasti], ["Salva (Ctrl+S)", "Control+S"]);
    assert.ok(pulsanti.every((b) => b.title), "every button says what it does");
    assert.deepEqual(p.errori, []);
});

test("Esporta: a menu of the exports and print, by mouse and keyboard", async () => {
    const p = await conScuola();
    const esporta = p.getByRole("button", { name: "Esporta", exact: true });
    const voci = p.locator("#menu-esporta [role=menuitem]");
    assert.equal(await esporta.getAttribute("aria-expanded"), "false");
    await esporta.click();
    assert.deepEqual(await voci.allTextContents(), ["Immagine SVG", "Immagine PNG", "Stampa…"]);
    assert.equal(await esporta.getAttribute("aria-expanded"), "true");
    assert.equal(await voci.nth(0).getAttribute("title"), "Esporta tutto lo schema come SVG");
    // A second press closes it.
    await esporta.click();
    assert.equal(await voci.nth(0).isVisible(), false);
    assert.equal(await esporta.getAttribute("aria-expanded"), "false");
    // The keyboard: Enter opens with the focus on the first item, the arrows go round, Escape
    // gives the focus back to the button.
    await esporta.focus();
    await p.keyboard.press("Enter");
    assert.equal(await p.evaluate(() => document.activeElement.textContent), "Immagine SVG");
    await p.keyboard.press("ArrowUp");
    assert.equal(await p.evaluate(() => document.activeElement.textContent), "Stampa…");
    await p.keyboard.press("ArrowDown");
    await p.keyboard.press("ArrowDown");
    const [giu] = await Promise.all([p.waitForEvent("download"), p.keyboard.press("Enter")]);
    assert.equal(giu.suggestedFilename(), "scuola.png");
    assert.equal(await voci.nth(0).isVisible(), false, "closed once chosen");
    await esporta.click();
    await p.keyboard.press("Escape");
    assert.equal(await voci.nth(0).isVisible(), false);
    assert.equal(await p.evaluate(() => document.activeElement.id), "pulsante-esporta");
    assert.deepEqual(p.errori, []);
});

test("the status bar names the choice while there is one, and then stops", async (t) => {
    const p = await conScuola();
    const tela = await p.locator("#tela").boundingBox();
    const vuoto = () => p.mouse.click(tela.x + tela.width - 20, tela.y + tela.height - 20);
    const casi = [
        ["a click on the empty canvas", vuoto],
        ["Escape", () => p.keyboard.press("Escape")],
        ["the chosen element deleted", () => p.keyboard.press("Delete")],
        ["the choice undone away", async () => { await p.keyboard.press("Control+z"); await p.keyboard.press("Control+z"); }],
    ];
    for (const [etichetta, lascia] of casi) {
        await t.test(etichetta, async () => {
            if (etichetta.startsWith("the choice undone")) {
                // A new entity, chosen as it is made; two undos take the name and then the entity away.
                await p.locator("#tela").focus();
                await p.keyboard.press("e");
                await p.keyboard.type("Aula");
                await p.keyboard.press("Enter");
                assert.equal(await barra(p), "Scelto: entità «Aula»");
            } else {
                await clic(p, forma("Corso"));
                assert.equal(await barra(p), "Scelto: entità «Corso»");
            }
            await lascia();
            assert.equal(await barra(p), "Nessun elemento scelto");
            if (etichetta.startsWith("the chosen")) await p.keyboard.press("Control+z");
        });
    }
    await t.test("two chosen, then one", async () => {
        await clic(p, forma("Corso"));
        await clic(p, forma("Studente"), { modifiers: ["Shift"] });
        assert.equal(await barra(p), "2 elementi scelti");
        await clic(p, forma("Studente"), { modifiers: ["Shift"] });
        assert.equal(await barra(p), "Scelto: entità «Corso»");
    });
    await t.test("a message that is not about the choice stays", async () => {
        await clic(p, forma("Corso"));
        await p.locator('#proprieta input[data-campo="nome"]').fill(" ");
        await p.keyboard.press("Enter");
        assert.match(await barra(p), /Il nome non può essere vuoto/);
        await vuoto();
        assert.match(await barra(p), /Il nome non può essere vuoto/);
    });
    await t.test("another schema in place of this one", async () => {
        await clic(p, forma("Corso"));
        await p.keyboard.press("ArrowRight");
        assert.equal(await barra(p), "Scelto: entità «Corso»");
        await p.keyboard.press("Control+n");
        // With a change unsaved, the page asks first.
        await p.locator("#domanda-si").click();
        await p.waitForFunction(() => document.querySelectorAll("#strato-nodi g.ent").length === 0);
        assert.equal(await barra(p), "Nessun elemento scelto");
    });
    assert.deepEqual(p.errori, []);
});

test("the Guida opens offline, with the legend drawn as the canvas draws and the keys of the commands", async () => {
    const p = await nuovaPagina(ambiente.browser, null);
    const richieste = [];
    await p.context().route("**/*", (r) => {
        if (r.request().url().startsWith("file:")) return r.continue();
        richieste.push(r.request().url());
        return r.abort();
    });
    await p.goto(ambiente.url);
    // No placeholder link remains, nor any link out of the page.
    assert.equal(await p.locator('a[href*="example"]').count(), 0);
    assert.equal(await p.locator("a[href]").count(), 0);
    await p.locator("footer.piede").getByRole("button", { name: "Guida" }).click();
    const guida = p.locator("#risultati");
    await guida.waitFor({ state: "visible" });
    assert.equal(await p.locator("#risultati-titolo").textContent(), "Guida");
    // The signs, each drawn by the drawing code: the same classes and shapes as on the canvas.
    const segni = guida.locator("svg.legenda");
    assert.ok(await segni.count() >= 7);
    for (const [cosa, selettore] of [
        ["an entity", "g.ent > rect"], ["a relationship", "g.rel > path"], ["an attribute", "g.att circle:not(.id)"],
        ["an identifier", "g.att circle.id"], ["a composite identifier", "path.idcomp"], ["an external identifier", "path.lin.est"],
        ["a role", "text.ruolo"], ["a generalization's arrow", '.gen path[marker-end]'], ["its coverage", "text.cop"],
    ]) assert.ok(await segni.locator(selettore).count() > 0, cosa + " in the legend");
    assert.ok((await segni.locator("text.card").allTextContents()).includes("(0,N)"));
    for (const parola of ["Entità", "Relazione", "Cardinalità", "Identificatore esterno", "Generalizzazione", "(t,e)"]) {
        assert.ok((await guida.innerText()).includes(parola), parola);
    }
    // The keys: every toolbar button's key is in the table, as the user reads it.
    const tasti = await guida.locator("table.tasti kbd").allTextContents();
    for (const k of ["Ctrl+N", "Ctrl+S", "Ctrl+Maiusc+S", "Ctrl+Z", "E", "R", "T", "L", "G", "C", "F2", "Canc", "Esc", "F1"]) {
        assert.ok(tasti.includes(k), k + " among " + tasti.join(" "));
    }
    const daPulsanti = await p.locator(".strumenti [aria-keyshortcuts]").evaluateAll((bs) => bs.map((b) => b.getAttribute("aria-keyshortcuts")));
    for (const k of daPulsanti) assert.ok(tasti.includes(k.replace("Control", "Ctrl").replace("Shift", "Maiusc")), k);
    await p.locator("#risultati").screenshot({ path: path.join(cartellaUscita(), "guida.png") });
    await p.locator("#risultati-chiudi").click();
    assert.equal(await guida.isVisible(), false);
    // F1 opens it too.
    await p.locator("#tela").focus();
    await p.keyboard.press("F1");
    await guida.waitFor({ state: "visible" });
    assert.deepEqual(richieste, [], "nothing asked of the network");
    assert.deepEqual(p.errori, []);
});

function luminanza(colore) {
    const [r, g, b] = colore.match(/[\d.]+/g).map(Number);
    return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
}

test("the system's dark scheme darkens the page and the canvas; exports and print stay light", async (t) => {
    const colori = async (p) => p.evaluate(() => {
        const cs = (sel, prop) => getComputedStyle(document.querySelector(sel))[prop];
        return { pagina: cs("body", "backgroundColor"), testo: cs("body", "color"), tela: cs("#tela", "backgroundColor"),
            entita: cs("#strato-nodi g.ent > rect", "fill"), tratto: cs("#strato-nodi g.ent > rect", "stroke"),
            nome: cs("#strato-nodi text.nome", "fill") };
    });
    for (const [schema, scuro] of [["light", false], ["dark", true]]) {
        await t.test(schema, async () => {
            const p = await conScuola({ colorScheme: schema });
            await p.screenshot({ path: path.join(cartellaUscita(), "schema-" + schema + ".png") });
            const c = await colori(p);
            for (const k of ["pagina", "tela", "entita"]) assert.equal(luminanza(c[k]) < 0.3, scuro, k + ": " + c[k]);
            for (const k of ["testo", "tratto", "nome"]) assert.equal(luminanza(c[k]) > 0.6, scuro, k + ": " + c[k]);

            // The SVG export: light colours of its own, nothing taken from the page.
            await p.getByRole("button", { name: "Esporta", exact: true }).click();
            const [svg] = await Promise.all([p.waitForEvent("download"), p.getByRole("menuitem", { name: "Immagine SVG" }).click()]);
            const testo = readFileSync(await svg.path(), "utf8");
            assert.ok(!testo.includes("var("), "no variables of the page in the export");
            assert.match(testo, /<rect [^>]*fill="#fff"\/>/);
            // The PNG: its background pixel is white.
            await p.getByRole("button", { name: "Esporta", exact: true }).click();
            const [png] = await Promise.all([p.waitForEvent("download"), p.getByRole("menuitem", { name: "Immagine PNG" }).click()]);
            const pixel = await p.evaluate((b64) => new Promise((ok) => {
                const i = new Image();
                i.onload = () => {
                    const c = document.createElement("canvas");
                    c.width = i.naturalWidth;
                    c.height = i.naturalHeight;
                    const g = c.getContext("2d");
                    g.drawImage(i, 0, 0);
                    ok([...g.getImageData(2, 2, 1, 1).data]);
                };
                i.src = "data:image/png;base64," + b64;
            }), readFileSync(await png.path()).toString("base64"));
            assert.deepEqual(pixel, [255, 255, 255, 255]);
            // Print: the page's own colours are the light ones, and the picture printed is the export's.
            await p.emulateMedia({ media: "print" });
            assert.ok(luminanza(await p.evaluate(() => getComputedStyle(document.body).color)) < 0.3, "dark text on paper");
            await p.evaluate(() => window.dispatchEvent(new Event("beforeprint")));
            const stampato = decodeURIComponent((await p.locator("#per-stampa").getAttribute("src")).split(",")[1]);
            assert.ok(!stampato.includes("var(") && /fill="#fff"/.test(stampato));
            await p.evaluate(() => window.dispatchEvent(new Event("afterprint")));
            await p.emulateMedia({ media: "screen" });
            assert.deepEqual(p.errori, []);
        });
    }
});
