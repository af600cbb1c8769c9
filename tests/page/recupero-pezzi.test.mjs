// The unsaved work of a large schema is kept in pieces beside its record: it comes back whole
// after a reload; once small again, or discarded, no piece is left behind; with a piece lost it
// is not restored half, the page says it cannot be read.
import { test } from "node:test";
import assert from "node:assert/strict";
import { conBrowser, apriConScelta, scrivi } from "./browser.mjs";

const ambiente = conBrowser();

// About 2.6 MB of text: three pieces of a million characters.
function schema(n) {
    const s = { formato: "schemora-er", versione: 1, entita: [], relazioni: [], generalizzazioni: [] };
    for (let i = 0; i < n; i++) {
        s.entita.push({ id: "e" + i, nome: "Entità numero " + i, x: (i % 100) * 400, y: Math.floor(i / 100) * 300,
            attributi: [{ id: "a" + i, nome: "codice", min: 1, max: 1 }], identificatore: { attributi: ["a" + i], relazioni: [] } });
    }
    return JSON.stringify(s);
}

// Every record of the page's store.
const records = (p) => p.evaluate(() => new Promise((fatto, fallito) => {
    const r = indexedDB.open("schemora", 1);
    r.onerror = () => fallito(r.error);
    r.onsuccess = () => {
        const g = r.result.transaction("lavori").objectStore("lavori").getAll();
        g.onsuccess = () => { r.result.close(); fatto(g.result); };
    };
}));

const protetto = (p) => p.waitForFunction(() => document.body.dataset.protetto === "si", null, { timeout: 30000 });

// The document's record and its pieces, checked against the text the page has now.
async function tenuto(p) {
    const testo = await p.evaluate(() => window.Schemora.testo());
    const tutti = await records(p);
    const teste = tutti.filter((r) => !r.di);
    assert.equal(teste.length, 1, "one document's record");
    const [testa] = teste;
    const pezzi = tutti.filter((r) => r.di === testa.id).sort((a, b) => a.pezzo - b.pezzo);
    assert.equal(tutti.length, 1 + pezzi.length, "no piece of another record");
    if (typeof testa.testo === "string") {
        assert.equal(testa.testo, testo);
        assert.equal(pezzi.length, 0, "a small text in its record, no piece left behind");
    } else {
        assert.equal(testa.pezzi, Math.ceil(testo.length / (1 << 20)));
        assert.equal(pezzi.length, testa.pezzi);
        assert.equal(pezzi.map((x) => x.parte).join(""), testo);
    }
    return { testa, pezzi, testo };
}

test("a large schema's unsaved work is kept in pieces, comes back whole, and leaves no piece behind", async () => {
    const p = await ambiente.pagina();
    await apriConScelta(p, "grande.er", schema(12000));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto", null, { timeout: 30000 });
    await p.locator("#tela").focus();
    await p.keyboard.press("e");
    await scrivi(p, "Aggiunta");
    await protetto(p);
    const prima = await tenuto(p);
    assert.ok(prima.pezzi.length >= 2, "in pieces");

    await p.reload();
    await p.waitForFunction(() => document.body.dataset.stato === "recupero", null, { timeout: 30000 });
    await p.getByRole("button", { name: "Ripristina" }).click();
    await p.waitForFunction(() => document.body.dataset.stato === "ripristinato", null, { timeout: 30000 });
    assert.equal(await p.evaluate(() => window.Schemora.testo()), prima.testo);

    // Small again: the text in the record, the pieces gone; large again: pieces once more.
    await p.locator("#tela").focus();
    await p.keyboard.press("Control+a");
    await p.keyboard.press("Delete");
    await protetto(p);
    assert.equal(typeof (await tenuto(p)).testa.testo, "string");
    await p.keyboard.press("Control+z");
    await protetto(p);
    assert.equal((await tenuto(p)).testo, prima.testo);

    // Discarded: nothing is left.
    await p.reload();
    await p.getByRole("button", { name: "Scarta" }).click();
    await p.locator("#recuperi").waitFor({ state: "hidden" });
    assert.deepEqual(await records(p), []);

    // A piece lost: the work is not restored, and the page says why.
    await apriConScelta(p, "grande.er", schema(12000));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto", null, { timeout: 30000 });
    await p.locator("#tela").focus();
    await p.keyboard.press("e");
    await scrivi(p, "Ancora");
    await protetto(p);
    const { pezzi } = await tenuto(p);
    // Taken away once the page is reloaded: the write as the page goes away has kept the whole by then.
    await p.reload();
    await p.waitForFunction(() => document.body.dataset.stato === "recupero", null, { timeout: 30000 });
    await p.evaluate((chiave) => new Promise((fatto) => {
        const r = indexedDB.open("schemora", 1);
        r.onsuccess = () => {
            const t = r.result.transaction("lavori", "readwrite");
            t.objectStore("lavori").delete(chiave);
            t.oncomplete = () => { r.result.close(); fatto(); };
        };
    }), pezzi[1].id);
    await p.getByRole("button", { name: "Ripristina" }).click();
    await p.locator("#avviso-testo", { hasText: "non si può più leggere" }).waitFor();
    assert.deepEqual(p.errori, []);
    await p.context().close();
});
