// The figure a student hands in is the one seen: what the canvas draws after a drag, the exported
// SVG, the saved file opened again, and what an undo and a redo give back are the same drawing,
// to the half pixel (every shape, line end and text). A file opened and saved without a change is
// written as it was.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { conBrowser, centro, clic, forma, salvaConCtrlS, schemaDi } from "./browser.mjs";
import { AZIENDA } from "./schemi.mjs";

const ambiente = conBrowser();

// The drawing under root (the canvas's layers, or an exported SVG) as sorted lines, one per shape,
// line or text, with its element's id and its coordinates to the half pixel.
function geometria(radice) {
    const mezzo = (v) => String(Math.round(Number(v) * 2) / 2);
    const righe = [];
    for (const el of radice.querySelectorAll("rect, circle, path, line, text")) {
        if (el.classList.contains("tocco") || el.id === "sfondo" || el.getAttribute("fill") === "#fff" || el.closest("defs")) continue;
        const id = el.closest("[data-id]")?.getAttribute("data-id") || "";
        const numeri = {
            rect: ["x", "y", "width", "height"], circle: ["cx", "cy", "r"], line: ["x1", "y1", "x2", "y2"], text: ["x", "y"],
        }[el.tagName.toLowerCase()];
        const valori = numeri ? numeri.map((a) => mezzo(el.getAttribute(a))) : (el.getAttribute("d") || "").replace(/-?\d+(\.\d+)?/g, mezzo);
        righe.push([id, el.tagName, valori, el.getAttribute("text-anchor") || "", el.tagName.toLowerCase() === "text" ? el.textContent : ""].join(" "));
    }
    return righe.sort();
}

const sulloSchermo = (p) => p.evaluate(`(${geometria})(document.getElementById("vista"))`);
const diSvg = (p, svg) => p.evaluate(([f, t]) => (0, eval)(f)(new DOMParser().parseFromString(t, "image/svg+xml").documentElement), [`(${geometria})`, svg]);

async function apri(p, testo, nome = "azienda.er") {
    await p.evaluate(([n, t]) => window.Schemora.apriTesto(n, t), [nome, testo]);
    await p.waitForFunction((n) => document.title === n + " — Schemora", nome);
    await p.evaluate(() => new Promise(requestAnimationFrame));
}

async function trascina(p, nome, dx, dy) {
    const c = await centro(p, forma(nome));
    await p.mouse.move(c.x, c.y);
    await p.mouse.down();
    for (let i = 1; i <= 8; i++) await p.mouse.move(c.x + (dx * i) / 8, c.y + (dy * i) / 8);
    await p.mouse.up();
    await p.keyboard.press("Escape");
    await p.evaluate(() => new Promise(requestAnimationFrame));
}

async function svgEsportato(p) {
    await p.getByRole("button", { name: "Esporta", exact: true }).click();
    const [giu] = await Promise.all([p.waitForEvent("download"), p.getByRole("menuitem", { name: "Immagine SVG", exact: true }).click()]);
    return readFileSync(await giu.path(), "utf8");
}

test("after a drag, the screen, the SVG, the reopened file, undo and redo show one figure", async () => {
    const p = await ambiente.pagina();
    await apri(p, JSON.stringify(AZIENDA()));
    const prima = await sulloSchermo(p);
    // Sede dragged up beside Dipartimento: its attributes take new places around it.
    await trascina(p, "Sede", -40, -130);
    const dopo = await sulloSchermo(p);
    assert.notDeepEqual(dopo, prima, "the drag moved Sede");

    assert.deepEqual(await diSvg(p, await svgEsportato(p)), dopo, "the exported SVG is the figure on screen");

    const { testo } = await salvaConCtrlS(p);
    assert.match(testo, /"posto"/, "places that a fresh drawing would change are written");
    const q = await ambiente.pagina();
    await apri(q, testo);
    assert.deepEqual(await sulloSchermo(q), dopo, "the saved file opens drawn as it was saved");
    // Saved again without a change, it is the same file.
    assert.equal((await salvaConCtrlS(q)).testo, testo);

    await p.keyboard.press("Control+z");
    await p.evaluate(() => new Promise(requestAnimationFrame));
    assert.deepEqual(await sulloSchermo(p), prima, "undo gives back the figure before the drag");
    await p.keyboard.press("Control+y");
    await p.evaluate(() => new Promise(requestAnimationFrame));
    assert.deepEqual(await sulloSchermo(p), dopo, "redo gives back the figure after it");
    assert.deepEqual(p.errori, []);
});

test("a file opened and saved without a change is written as it was, with no place added", async () => {
    const p = await ambiente.pagina();
    const testo = JSON.stringify(AZIENDA(), null, 2) + "\n";
    await apri(p, testo);
    const salvato = (await salvaConCtrlS(p)).testo;
    assert.equal(salvato, testo);
});

test("a place the file does not know how to read is refused, with the attribute named", async () => {
    const p = await ambiente.pagina();
    const s = AZIENDA();
    s.entita[0].attributi[0].posto = { p: { x: 1, y: 0 }, u: { x: 1, y: "0" }, lato: "R", lungo: 16 };
    await p.evaluate(([n, t]) => window.Schemora.apriTesto(n, t), ["rotto.er", JSON.stringify(s)]);
    await p.waitForFunction(() => /posto/.test(document.body.textContent));
    const testo = await p.evaluate(() => document.body.innerText);
    assert.match(testo, /«Codice».*il posto in cui era disegnato \(«posto»\) non si legge/s);
    assert.equal((await schemaDi(p)).entita.length, 0, "nothing of the broken file was taken in");
});

test("after Disponi and a drag, the reopened file, the SVG, undo and redo give back every figure as it was seen", async () => {
    const p = await ambiente.pagina();
    await apri(p, JSON.stringify(AZIENDA()));
    const aperto = await sulloSchermo(p);
    await p.getByRole("button", { name: "Disponi" }).click();
    await p.waitForFunction(() => /^Schema disposto/.test(document.getElementById("stato-barra").textContent));
    await p.evaluate(() => new Promise(requestAnimationFrame));
    const disposto = await sulloSchermo(p);
    assert.notDeepEqual(disposto, aperto);
    // Sede dragged onto the middle of the figure, where lines run past its attributes.
    await trascina(p, "Sede", -200, 60);
    const trascinato = await sulloSchermo(p);

    const { testo } = await salvaConCtrlS(p);
    const q = await ambiente.pagina();
    await apri(q, testo);
    assert.deepEqual(await sulloSchermo(q), trascinato, "the saved file opens drawn as it was saved");
    assert.deepEqual(await diSvg(p, await svgEsportato(p)), trascinato, "the exported SVG is the figure on screen");

    for (const [tasto, atteso, dove] of [["Control+z", disposto, "undo of the drag"], ["Control+z", aperto, "undo of Disponi"],
        ["Control+y", disposto, "redo of Disponi"], ["Control+y", trascinato, "redo of the drag"]]) {
        await p.keyboard.press(tasto);
        await p.evaluate(() => new Promise(requestAnimationFrame));
        assert.deepEqual(await sulloSchermo(p), atteso, dove);
    }
    assert.deepEqual(p.errori, []);
});

test("work kept for recovery comes back drawn as it was when the window went", async () => {
    const p = await ambiente.pagina();
    await apri(p, JSON.stringify(AZIENDA()));
    await trascina(p, "Sede", -40, -130);
    const visto = await sulloSchermo(p);
    await p.waitForFunction(() => document.body.dataset.protetto === "si");
    const dopo = await p.context().newPage();
    await p.close({ runBeforeUnload: false });
    await dopo.goto(ambiente.url);
    await dopo.waitForFunction(() => document.body.dataset.stato === "recupero");
    await dopo.getByRole("button", { name: "Ripristina" }).first().click();
    await dopo.waitForFunction(() => document.body.dataset.stato === "ripristinato");
    await dopo.evaluate(() => new Promise(requestAnimationFrame));
    assert.deepEqual(await sulloSchermo(dopo), visto);
});

test("a place the file keeps stays where it was drawn until the schema changes, even where something lies over it", async () => {
    const p = await ambiente.pagina();
    const s = AZIENDA();
    // Codice and Cognome both at the middle of Impiegato's right side, one over the other.
    for (const a of s.entita[0].attributi.slice(0, 2)) a.posto = { p: { x: 1, y: 0 }, u: { x: 1, y: 0 }, lato: "R", lungo: 20 };
    const testo = JSON.stringify(s, null, 2) + "\n";
    await apri(p, testo);
    const aperto = await sulloSchermo(p);
    // Chosen and let go: the canvas is drawn again, and nothing moves.
    await clic(p, forma("Impiegato"));
    await p.keyboard.press("Escape");
    await p.evaluate(() => new Promise(requestAnimationFrame));
    assert.deepEqual(await sulloSchermo(p), aperto);
    assert.equal((await salvaConCtrlS(p)).testo, testo, "saved as it was read");
    // A change: the place is one remembered like any other, and gives way.
    await trascina(p, "Progetto", 0, 80);
    const cognome = (await sulloSchermo(p)).filter((r) => r.startsWith("a2 "));
    assert.notDeepEqual(cognome, aperto.filter((r) => r.startsWith("a2 ")));
    assert.deepEqual(p.errori, []);
});
