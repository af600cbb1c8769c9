// "Disponi" and the layout library: ELK is not part of the page's start; the first "Disponi"
// unpacks it and runs it in a worker, later ones reuse that worker; one layout runs at a time; a
// layout that fails, or one for a schema that changed meanwhile, leaves the schema as it was.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { conBrowser, nuovaPagina, costruisci, clic, forma, PAGINA } from "./browser.mjs";

const ambiente = conBrowser();

const SCHEMA = costruisci({
    ent: Object.fromEntries(["A", "B", "C", "D", "E"].map((n) => [n, { x: 0, y: 0, attr: ["Codice", "Nome"], id: ["Codice"] }])),
    rel: { R1: { part: [["A", 0, "N"], ["B", 1, 1]] }, R2: { part: [["B", 0, "N"], ["C", 0, "N"]] }, R3: { part: [["C", 0, 1], ["D", 1, "N"]] } },
    gen: [{ padre: "D", figli: ["E"] }],
});

// Counts, from before the page's own script runs, the layout's workers made, the messages sent to
// them and their scripts made (Blobs of JavaScript that carry the layout code, from the page's
// data block, before its decoder); the page's other worker, Verifica's, is not counted.
// window.guasto, when set, names a fault to play:
//   "nessun-lavoratore"  making a worker throws, as when the page's policy refuses it
//   "script-rotto"       the layout worker's script throws as it loads
//   "grafo-rifiutato"    the graph sent names a node that does not exist, which ELK refuses
//   "codice-danneggiato" one character of the compressed layout code is changed on its way into
//                        the worker's script
function spia() {
    window.spia = { lavoratori: 0, messaggi: 0, script: 0 };
    const codice = () => (document.getElementById("codice-disposizione") || {}).textContent;
    const indirizzi = new Set();
    const crea = URL.createObjectURL;
    URL.createObjectURL = (b) => {
        const u = crea(b);
        if (b && b.disposizione) indirizzi.add(u);
        return u;
    };
    const Lavoratore = window.Worker;
    window.Worker = class extends Lavoratore {
        constructor(url, ...resto) {
            if (window.guasto === "nessun-lavoratore") throw new DOMException("refused", "SecurityError");
            const disposizione = indirizzi.has(String(url));
            if (window.guasto === "script-rotto" && disposizione) url = URL.createObjectURL(new Blob(["throw new Error('rotto')"], { type: "text/javascript" }));
            super(url, ...resto);
            this.disposizione = disposizione;
            if (disposizione) window.spia.lavoratori++;
        }
        postMessage(m, ...resto) {
            if (this.disposizione) window.spia.messaggi++;
            // A layout that never ends: the graph never reaches ELK.
            if (window.guasto === "appeso" && m && m.grafo) return undefined;
            if (window.guasto === "grafo-rifiutato" && m && m.grafo) {
                m = { ...m, grafo: { ...m.grafo, edges: [...m.grafo.edges, { id: "x", sources: ["nessuno"], targets: [m.grafo.children[0].id] }] } };
            }
            return super.postMessage(m, ...resto);
        }
    };
    const Pezzo = window.Blob;
    window.Blob = class extends Pezzo {
        constructor(parti, opzioni) {
            const disposizione = Array.isArray(parti) && parti.length === 4 && typeof parti[1] === "string" && parti[1] === codice();
            if (window.guasto === "codice-danneggiato" && disposizione) {
                const c = parti[1], i = c.length >> 1;
                parti = [parti[0], c.slice(0, i) + (c[i] === "a" ? "b" : "a") + c.slice(i + 1), parti[2], parti[3]];
            }
            super(parti, opzioni);
            this.disposizione = disposizione;
            if (disposizione) window.spia.script++;
        }
    };
}

async function paginaConSpia(guasto = null) {
    const p = await nuovaPagina(ambiente.browser, null);
    await p.addInitScript(spia);
    if (guasto) await p.addInitScript((g) => { window.guasto = g; }, guasto);
    await p.goto(ambiente.url);
    await p.evaluate((t) => window.Schemora.apriTesto("ammucchiato.er", t), JSON.stringify(SCHEMA));
    await p.waitForFunction(() => document.title === "ammucchiato.er — Schemora");
    return p;
}

const spiata = (p) => p.evaluate(() => window.spia);
const testo = (p) => p.evaluate(() => window.Schemora.testo());
const posizioni = (p) => p.evaluate(() => JSON.parse(window.Schemora.testo()).entita.map((e) => [e.nome, e.x, e.y]));
const barra = (p) => p.locator("#stato-barra").textContent();

// Presses "Disponi" and waits until the status bar says how it went.
async function disponi(p) {
    await p.getByRole("button", { name: "Disponi" }).click();
    await p.waitForFunction(() => !document.getElementById("stato-barra").textContent.startsWith("Disposizione in corso"), null, { timeout: 30000 });
    return barra(p);
}

test("the page starts without the layout library: nothing of it runs, nor is it there to read, before Disponi", async () => {
    const p = await paginaConSpia();
    // Some work in the editor first: an entity moved, the check panel opened.
    await clic(p, forma("E"));
    await p.keyboard.press("ArrowRight");
    await p.getByRole("button", { name: "Verifica" }).click();
    await p.waitForFunction(() => /^Verifica: /.test(document.getElementById("risultati-titolo").textContent));
    assert.deepEqual(await spiata(p), { lavoratori: 0, messaggi: 0, script: 0 });
    // The library's code is in the page only compressed.
    const html = readFileSync(PAGINA, "utf8");
    assert.equal(html.includes("org.eclipse.elk.layered"), false);
    assert.equal(await p.evaluate(() => [...document.scripts].some((s) => s.text.includes("org.eclipse.elk"))), false);
    assert.deepEqual(p.errori, []);
});

test("Disponi lays out on its first use after a fresh load, and again with the same worker", async () => {
    const p = await paginaConSpia();
    const prima = await posizioni(p);
    assert.equal(await disponi(p), "Schema disposto.");
    const dopo = await posizioni(p);
    assert.notDeepEqual(dopo, prima);
    // Laid out, the five entities stand apart from one another.
    assert.equal(new Set(dopo.map(([, x, y]) => x + "," + y)).size, 5);
    assert.deepEqual(await spiata(p), { lavoratori: 1, messaggi: 1, script: 1 });
    // ELK's own time is on record.
    assert.equal(await p.evaluate(() => performance.getEntriesByName("Disponi: calcolo").length), 1);

    // The same layout again, from the worker already running; one undo goes back one layout.
    await p.evaluate(() => window.Schemora.annulla());
    assert.deepEqual(await posizioni(p), prima);
    assert.equal(await disponi(p), "Schema disposto.");
    assert.deepEqual(await posizioni(p), dopo);
    assert.deepEqual(await spiata(p), { lavoratori: 1, messaggi: 2, script: 1 });
    assert.deepEqual(p.errori, []);
});

test("a second Disponi while one runs stops the first and lays out once", async () => {
    const p = await paginaConSpia();
    const prima = await testo(p);
    // Two presses in the same moment: the second finds the first still unpacking the library.
    await p.evaluate(() => {
        const b = document.querySelector('[data-azione="disponi"]');
        b.click();
        b.click();
    });
    await p.waitForFunction(() => document.getElementById("stato-barra").textContent === "Schema disposto.", null, { timeout: 30000 });
    // The first one's worker was ended, and its end said nothing.
    assert.deepEqual(await spiata(p), { lavoratori: 2, messaggi: 1, script: 2 });
    assert.equal(await p.locator("#avviso").isVisible(), false);
    // One step in the history: one undo is the schema as it was.
    await p.evaluate(() => window.Schemora.annulla());
    assert.equal(await testo(p), prima);
    assert.deepEqual(p.errori, []);
});

test("a layout that never ends is stopped by Interrompi, or by the next Disponi, and the next one lays out", async (t) => {
    await t.test("Interrompi", async () => {
        const p = await paginaConSpia("appeso");
        const prima = await testo(p);
        await p.getByRole("button", { name: "Disponi" }).click();
        await p.waitForFunction(() => window.spia.lavoratori === 1);
        const interrompi = p.locator("#avviso").getByRole("button", { name: "Interrompi" });
        await interrompi.click();
        await p.waitForFunction(() => document.getElementById("stato-barra").textContent !== "Disposizione in corso…");
        assert.equal(await barra(p), "Disposizione interrotta: lo schema è rimasto com'era.");
        assert.equal(await testo(p), prima);
        await p.evaluate(() => { window.guasto = null; });
        assert.equal(await disponi(p), "Schema disposto.");
        assert.notEqual(await testo(p), prima);
        assert.equal(await p.locator("#avviso").isVisible(), false);
        assert.deepEqual(p.errori, []);
    });
    await t.test("the next Disponi", async () => {
        const p = await paginaConSpia("appeso");
        await p.getByRole("button", { name: "Disponi" }).click();
        await p.waitForFunction(() => window.spia.lavoratori === 1);
        await p.evaluate(() => { window.guasto = null; });
        assert.equal(await disponi(p), "Schema disposto.");
        assert.equal((await spiata(p)).lavoratori, 2);
        assert.deepEqual(p.errori, []);
    });
});

test("a schema changed while the layout runs keeps the change and gets no stale positions", async () => {
    const p = await paginaConSpia();
    await clic(p, forma("E"));
    await p.evaluate(() => document.querySelector('[data-azione="disponi"]').click());
    await p.keyboard.press("ArrowRight");
    const cambiato = await testo(p);
    await p.waitForFunction(() => !document.getElementById("stato-barra").textContent.startsWith("Disposizione in corso"), null, { timeout: 30000 });
    assert.equal(await barra(p), "Lo schema è cambiato durante la disposizione: premi di nuovo Disponi.");
    assert.equal(await testo(p), cambiato);
    assert.equal(await disponi(p), "Schema disposto.");
    assert.notEqual(await testo(p), cambiato);
    assert.deepEqual(p.errori, []);
});

// Each entity's box as drawn, beside its place in the schema: [id, drawn x, drawn y, x, y].
const disegnate = (p) => p.evaluate(() => JSON.parse(window.Schemora.testo()).entita.map((e) => {
    const r = document.querySelector(`#strato-nodi g.ent[data-id="${e.id}"] > rect`);
    return [e.id, r && Number(r.getAttribute("x")), r && Number(r.getAttribute("y")), e.x, e.y];
}));

test("the new layout shows whole and at once: the old drawing stays while the new one is made out of sight, and an edit meanwhile is kept", async () => {
    // [case, whether the chosen entity is moved while the new drawing is being made]
    for (const [caso, sposta] of [["untouched", false], ["moved meanwhile", true]]) {
        const p = await paginaConSpia();
        await clic(p, forma("E"));
        const prima = await testo(p);
        const disegnoPrima = await p.evaluate(() => document.getElementById("strato-nodi").innerHTML);
        // The moment a layer out of sight appears beside the drawn ones, as the page sees it.
        await p.evaluate((sposta) => {
            const vista = document.getElementById("vista");
            const guarda = new MutationObserver(() => {
                if (!vista.querySelector(":scope > g[display=none]")) return;
                guarda.disconnect();
                window.durante = { nodi: document.getElementById("strato-nodi").innerHTML, testo: window.Schemora.testo() };
                if (sposta) document.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowRight", bubbles: true }));
                window.spostato = window.Schemora.testo();
            });
            guarda.observe(vista, { childList: true });
            document.querySelector('[data-azione="disponi"]').click();
        }, sposta);
        await p.waitForFunction(() => !document.getElementById("stato-barra").textContent.startsWith("Disposizione in corso"), null, { timeout: 30000 });
        const durante = await p.evaluate(() => window.durante);
        assert.ok(durante, caso + ": the new drawing was made out of sight");
        assert.equal(durante.testo, prima, caso);
        assert.equal(durante.nodi, disegnoPrima, caso + ": the old drawing untouched meanwhile");
        // One drawing is left, in sight, of the schema as it now is.
        assert.deepEqual(await p.evaluate(() => [...document.getElementById("vista").children].map((g) => g.id + (g.getAttribute("display") || ""))),
            ["sfondo", "strato-linee", "strato-nodi", "strato-guide"], caso);
        for (const [id, x, y, ex, ey] of await disegnate(p)) assert.deepEqual([x, y], [ex, ey], caso + ": " + id);
        if (sposta) {
            assert.equal(await barra(p), "Lo schema è cambiato durante la disposizione: premi di nuovo Disponi.");
            assert.equal(await testo(p), await p.evaluate(() => window.spostato));
            assert.notEqual(await testo(p), prima);
        } else {
            assert.equal(await barra(p), "Schema disposto.");
            assert.notEqual(await testo(p), prima);
            await p.evaluate(() => window.Schemora.annulla());
            assert.equal(await testo(p), prima, "one undo takes the whole layout back");
            for (const [id, x, y, ex, ey] of await disegnate(p)) assert.deepEqual([x, y], [ex, ey], "undone: " + id);
        }
        assert.deepEqual(p.errori, [], caso);
        await p.context().close();
    }
});

test("a failing layout leaves the schema as it was and says so; the next Disponi works", async () => {
    const casi = [
        // [fault, workers made by the failing press]
        ["nessun-lavoratore", 0],
        ["script-rotto", 1],
        ["grafo-rifiutato", 1],
        ["codice-danneggiato", 1],
    ];
    for (const [guasto, lavoratori] of casi) {
        const p = await paginaConSpia(guasto);
        const prima = await testo(p);
        assert.equal(await disponi(p), "Disposizione automatica non riuscita.", guasto);
        assert.equal(await p.locator("#avviso-testo").textContent(), "Disposizione automatica non riuscita: lo schema è rimasto com'era.", guasto);
        assert.ok(await p.locator("#avviso").evaluate((a) => a.classList.contains("visibile")), guasto);
        assert.equal(await testo(p), prima, guasto);
        assert.equal(await p.locator("#segno-modifica").isVisible(), false, guasto);
        assert.equal((await spiata(p)).lavoratori, lavoratori, guasto);

        await p.evaluate(() => { window.guasto = null; });
        assert.equal(await disponi(p), "Schema disposto.", guasto);
        assert.notEqual(await testo(p), prima, guasto);
        assert.deepEqual(p.errori, [], guasto);
        await p.context().close();
    }
});
