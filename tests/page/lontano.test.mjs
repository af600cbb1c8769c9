// Zoomed far out, the canvas's names and labels are too small to read and are not laid out (they
// stay in the document); nearer, or on a screen of finer pixels, they are. Whatever the zoom, the
// exports, the printed picture and the Guida's legend draw every name at full size.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { conBrowser, apriConScelta, costruisci } from "./browser.mjs";

const ambiente = conBrowser();

const SCHEMA = costruisci({
    ent: { Persona: { x: 40, y: 40, attr: ["Codice"], id: ["Codice"] }, Studente: { x: 40, y: 240 }, Corso: { x: 420, y: 240, attr: ["Sigla"], id: ["Sigla"] } },
    rel: { Segue: { x: 240, y: 400, part: [["Studente", 0, "N"], ["Corso", 1, "N"]] } },
    gen: [{ padre: "Persona", figli: ["Studente"], totale: true }],
});
const NOMI = ["Persona", "Studente", "Corso", "Segue"];

async function aperto(opzioni) {
    const p = await ambiente.pagina(opzioni);
    await apriConScelta(p, "lontano.er", JSON.stringify(SCHEMA));
    await p.waitForFunction(() => document.title === "lontano.er — Schemora");
    return p;
}

const zoomAttuale = (p) => p.evaluate(() => Number(document.getElementById("vista").getAttribute("transform").match(/scale\(([^)]+)\)/)[1]));

// Ctrl and the wheel over the canvas, one notch after another (each notch times e^(-0.0015 dy)),
// then the frame that draws it.
async function zoomConRotella(p, dy, volte) {
    const t = await p.locator("#tela").boundingBox();
    await p.mouse.move(t.x + t.width / 2, t.y + t.height / 2);
    await p.keyboard.down("Control");
    for (let i = 0; i < volte; i++) await p.mouse.wheel(0, dy);
    await p.keyboard.up("Control");
    await p.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// Each text of the canvas: its words, and whether it is laid out with some size.
const testiDellaTela = (p) => p.evaluate(() => [...document.querySelectorAll("#strato-nodi text, #strato-linee text")].map((t) => {
    const r = t.getClientRects();
    return { testo: t.textContent, disposto: r.length > 0 && r[0].width > 0 && r[0].height > 0 };
}));

function controlla(testi, disposti, come) {
    for (const n of [...NOMI, "(t,e)"]) {
        const t = testi.find((x) => x.testo === n);
        assert.ok(t, `${n} is in the canvas's document ${come}`);
        assert.equal(t.disposto, disposti, `${n} ${disposti ? "is" : "is not"} laid out ${come}`);
    }
}

test("far out the names are not laid out, nearer and on a finer screen they are", async (t) => {
    const casi = [
        // [device pixel ratio, wheel notches out then in, names laid out]
        { dpr: 1, fuori: 0, dentro: 0, disposti: true, zoom: [1, 4], come: "at the zoom that fits the schema" },
        { dpr: 1, fuori: 12, dentro: 0, disposti: false, zoom: [0.1, 0.1], come: "at the farthest zoom" },
        { dpr: 1, fuori: 12, dentro: 2, disposti: true, zoom: [0.18, 0.35], come: "back in, over the threshold" },
        { dpr: 2, fuori: 12, dentro: 0, disposti: true, zoom: [0.1, 0.1], come: "at the farthest zoom, with two device pixels to each" },
    ];
    for (const c of casi) {
        await t.test(c.come + " (ratio " + c.dpr + ")", async () => {
            const p = await aperto({ deviceScaleFactor: c.dpr });
            if (c.fuori) await zoomConRotella(p, 400, c.fuori);
            if (c.dentro) await zoomConRotella(p, -300, c.dentro);
            const k = await zoomAttuale(p);
            assert.ok(k >= c.zoom[0] - 1e-9 && k <= c.zoom[1] + 1e-9, `zoom ${k} in ${c.zoom}`);
            controlla(await testiDellaTela(p), c.disposti, c.come);
            assert.deepEqual(p.errori, []);
            await p.context().close();
        });
    }
});

// From the toolbar's Esporta menu.
async function scaricaDa(p, etichetta) {
    await p.getByRole("button", { name: "Esporta", exact: true }).click();
    const [giu] = await Promise.all([p.waitForEvent("download"), p.getByRole("menuitem", { name: etichetta, exact: true }).click()]);
    return readFileSync(await giu.path());
}

test("exports, print and the Guida made far out draw every name at full size", async (t) => {
    const p = await aperto({ deviceScaleFactor: 1 });
    const pngVicino = await scaricaDa(p, "Immagine PNG");
    await zoomConRotella(p, 400, 12);
    controlla(await testiDellaTela(p), false, "far out");

    await t.test("SVG", async () => {
        const svg = (await scaricaDa(p, "Immagine SVG")).toString("utf8");
        const altra = await ambiente.pagina();
        await altra.setContent("<!doctype html><body style='margin:0'>" + svg + "</body>");
        const testi = await altra.evaluate(() => [...document.querySelectorAll("svg text")].map((x) => {
            const r = x.getBoundingClientRect();
            return { testo: x.textContent, disposto: r.width > 0 && r.height >= 10 };
        }));
        controlla(testi, true, "in the SVG exported far out");
        await altra.context().close();
    });
    await t.test("PNG", async () => {
        // The same picture as the one exported at the zoom that fits the schema.
        assert.ok((await scaricaDa(p, "Immagine PNG")).equals(pngVicino), "the PNG does not depend on the zoom");
    });
    await t.test("print", async () => {
        await p.emulateMedia({ media: "print" });
        await p.evaluate(() => window.dispatchEvent(new Event("beforeprint")));
        const img = p.locator("#per-stampa");
        await img.waitFor({ state: "visible" });
        const b = await img.boundingBox();
        assert.ok(b.width > 300, "the printed picture is drawn at a readable size: " + JSON.stringify(b));
        const svg = decodeURIComponent((await img.getAttribute("src")).split(",")[1]);
        for (const n of NOMI) assert.ok(svg.includes(">" + n + "<"), n + " printed");
        await p.evaluate(() => window.dispatchEvent(new Event("afterprint")));
        await p.emulateMedia({ media: "screen" });
    });
    await t.test("the Guida's legend", async () => {
        await p.locator("#tela").focus();
        await p.keyboard.press("F1");
        await p.locator(".guida svg.legenda").first().waitFor();
        const testi = await p.evaluate(() => [...document.querySelectorAll(".guida svg.legenda text")].map((x) => {
            const r = x.getBoundingClientRect();
            return { testo: x.textContent, disposto: r.width > 0 && r.height > 5 };
        }));
        assert.ok(testi.length >= 8, "the legend has its names: " + testi.map((x) => x.testo));
        assert.deepEqual(testi.filter((x) => !x.disposto).map((x) => x.testo), [], "every text of the legend is laid out");
        // Far out still, and the canvas's names still left out meanwhile.
        controlla(await testiDellaTela(p), false, "far out, with the Guida open");
    });
    assert.deepEqual(p.errori, []);
});
