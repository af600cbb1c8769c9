// Exports cover the whole schema, not only the part in view; the PNG is drawn at twice the
// screen's scale or more; printing shows the diagram alone; "Disponi" lays the schema out.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { conBrowser, apriConScelta, centro, schemaDi, costruisci } from "./browser.mjs";

const ambiente = conBrowser();

const LARGO = costruisci({
    ent: { Vicina: { x: 40, y: 40, attr: ["Codice"], id: ["Codice"] }, Lontana: { x: 3000, y: 1600, attr: ["Codice"], id: ["Codice"] } },
    rel: { Unisce: { x: 1500, y: 800, part: [["Vicina", 0, "N"], ["Lontana", 1, 1]] } },
});

async function aperto(p, schema, nome = "largo.er") {
    await apriConScelta(p, nome, JSON.stringify(schema));
    await p.waitForFunction((t) => document.title === t + " — Schemora", nome);
}

// From the toolbar's Esporta menu.
async function scaricaDa(p, etichetta) {
    await p.getByRole("button", { name: "Esporta", exact: true }).click();
    const [giu] = await Promise.all([p.waitForEvent("download"), p.getByRole("menuitem", { name: etichetta, exact: true }).click()]);
    return { nome: giu.suggestedFilename(), dati: readFileSync(await giu.path()) };
}

test("SVG and PNG exports hold the whole schema, the PNG at twice the scale at least", async (t) => {
    const p = await ambiente.pagina({ deviceScaleFactor: 1 });
    await aperto(p, LARGO);
    // Zoom in on Vicina: Lontana goes out of view (and out of the document).
    const v = await centro(p, "#strato-nodi g.ent rect");
    await p.mouse.move(v.x, v.y);
    await p.keyboard.down("Control");
    for (let i = 0; i < 8; i++) await p.mouse.wheel(0, -200);
    await p.keyboard.up("Control");
    await p.waitForFunction(() => document.querySelectorAll("#strato-nodi text.nome").length === 1);

    let larghezza, altezza;
    await t.test("SVG", async () => {
        const { nome, dati } = await scaricaDa(p, "Immagine SVG");
        assert.equal(nome, "largo.svg");
        const svg = dati.toString("utf8");
        for (const n of ["Vicina", "Lontana", "Unisce", "Codice", "(0,N)", "(1,1)"]) assert.ok(svg.includes(">" + n + "<"), n + " in the SVG");
        const [x, y, w, h] = svg.match(/viewBox="([^"]+)"/)[1].split(" ").map(Number);
        assert.ok(x <= 40 && y <= 40 && x + w >= 3110 && y + h >= 1648, "the view box holds every element: " + [x, y, w, h]);
        [larghezza, altezza] = [Number(svg.match(/width="(\d+)"/)[1]), Number(svg.match(/height="(\d+)"/)[1])];
        // The export stands on its own: it opens as an image.
        const img = await p.evaluate((s) => new Promise((ok) => {
            const i = new Image();
            i.onload = () => ok([i.naturalWidth, i.naturalHeight]);
            i.onerror = () => ok(null);
            i.src = "data:image/svg+xml;base64," + btoa(unescape(encodeURIComponent(s)));
        }), svg);
        assert.deepEqual(img, [larghezza, altezza]);
    });
    await t.test("PNG", async () => {
        const { nome, dati } = await scaricaDa(p, "Immagine PNG");
        assert.equal(nome, "largo.png");
        assert.equal(dati.subarray(1, 4).toString("latin1"), "PNG");
        const w = dati.readUInt32BE(16), h = dati.readUInt32BE(20);
        assert.ok(w >= 2 * larghezza && h >= 2 * altezza, `PNG ${w}×${h} for a diagram of ${larghezza}×${altezza}`);
    });
});

test("printing shows the whole diagram alone", async () => {
    const p = await ambiente.pagina();
    await aperto(p, LARGO);
    await p.emulateMedia({ media: "print" });
    await p.evaluate(() => window.dispatchEvent(new Event("beforeprint")));
    const immagine = p.locator("#per-stampa");
    await immagine.waitFor({ state: "visible" });
    assert.equal(await p.locator(".strumenti").isVisible(), false);
    assert.equal(await p.locator("#tela").isVisible(), false);
    const testo = decodeURIComponent((await immagine.getAttribute("src")).split(",")[1]);
    for (const n of ["Vicina", "Lontana", "Unisce"]) assert.ok(testo.includes(">" + n + "<"), n);
    await p.evaluate(() => window.dispatchEvent(new Event("afterprint")));
    assert.equal(await immagine.count(), 0);
});

// What the page prints, as a PDF: its sheets' sizes (in points), and what the sheet showed.
async function stampato(p) {
    await p.evaluate(() => window.addEventListener("beforeprint", () => {
        const f = document.getElementById("foglio-stampa"), i = document.getElementById("per-stampa");
        window.stampato = { testata: f.querySelector("p").textContent, w: i.width, h: i.height };
    }, { once: true }));
    const pdf = (await p.pdf({ preferCSSPageSize: true })).toString("latin1");
    const fogli = [...pdf.matchAll(/\/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)\s*\]/g)].map((m) => [Math.round(+m[1]), Math.round(+m[2])]);
    return { fogli, ...(await p.evaluate(() => window.stampato)), avviso: await p.locator("#avviso-testo").textContent() };
}

test("print: one sheet of A4, turned as the diagram lies, the picture filling it below the schema's name and the day", async (t) => {
    const oggi = new Date().toLocaleDateString("it-IT");
    const casi = [
        ["a wide diagram, on a landscape sheet", costruisci({ ent: { A: { x: 0, y: 0 }, B: { x: 500, y: 0 } }, rel: { R: { x: 250, y: 0, part: [["A", 0, "N"], ["B", 1, 1]] } } }), [842, 595]],
        ["a tall one, on a portrait sheet", costruisci({ ent: { A: { x: 0, y: 0 }, B: { x: 0, y: 600 } }, rel: { R: { x: 0, y: 300, part: [["A", 0, "N"], ["B", 1, 1]] } } }), [595, 842]],
    ];
    for (const [caso, schema, foglio] of casi) {
        await t.test(caso, async () => {
            const p = await ambiente.pagina();
            await aperto(p, schema, "stampa.er");
            const s = await stampato(p);
            assert.deepEqual(s.fogli, [foglio]);
            assert.equal(s.testata, "stampa — " + oggi);
            // A4 less margins of 10 mm is 1047 by 718 CSS pixels: the picture reaches one of its sides.
            const [lungo, corto] = [1047, 718 - 28];
            const [w, h] = foglio[0] > foglio[1] ? [lungo, corto] : [718, 1047 - 28];
            assert.ok(s.w <= w && s.h <= h && (s.w >= w - 2 || s.h >= h - 2), `picture ${s.w}×${s.h} on ${w}×${h}`);
            assert.equal(s.avviso, "", "its text prints at 8 points or more");
            assert.equal(await p.locator("#foglio-stampa").count(), 0, "gone after printing");
        });
    }
    await t.test("a diagram whose text would print under 8 points: the user is told, and how to print it larger", async () => {
        const p = await ambiente.pagina();
        await aperto(p, LARGO);
        const s = await stampato(p);
        assert.deepEqual(s.fogli, [[842, 595]]);
        assert.match(s.avviso, /^Su un foglio A4 il testo più piccolo dello schema si stampa di \d,\d punti, meno di 8: per stamparlo più grande esporta l'immagine SVG/);
    });
});

test("Disponi lays the schema out without overlaps, and an undo puts it back", async () => {
    const tutti = costruisci({
        ent: Object.fromEntries(["A", "B", "C", "D", "E"].map((n) => [n, { x: 0, y: 0, attr: ["Codice", "Nome"], id: ["Codice"] }])),
        rel: { R1: { x: 0, y: 0, part: [["A", 0, "N"], ["B", 1, 1]] }, R2: { x: 0, y: 0, part: [["B", 0, "N"], ["C", 0, "N"]] }, R3: { x: 0, y: 0, part: [["C", 0, 1], ["D", 1, "N"]] } },
        gen: [{ padre: "D", figli: ["E"] }],
    });
    const p = await ambiente.pagina();
    await aperto(p, tutti, "ammucchiato.er");
    const prima = await schemaDi(p);
    await p.getByRole("button", { name: "Disponi" }).click();
    await p.waitForFunction(() => document.getElementById("stato-barra").textContent === "Schema disposto.");
    const scatole = await p.locator("#strato-nodi :is(g.ent > rect, g.rel > path)").evaluateAll((xs) => xs.map((x) => x.getBoundingClientRect().toJSON()));
    assert.equal(scatole.length, 8);
    for (let i = 0; i < scatole.length; i++) {
        for (let j = i + 1; j < scatole.length; j++) {
            const a = scatole[i], b = scatole[j];
            assert.ok(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top, `elements ${i} and ${j} overlap`);
        }
    }
    await p.locator("#tela").focus();
    await p.keyboard.press("Control+z");
    assert.deepEqual(await schemaDi(p), prima);
    assert.deepEqual(p.errori, []);
});
