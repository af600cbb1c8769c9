// The Verifica/Traduci worker as the page carries it: its script compressed in the data block
// "codice-verifica", started through the decoding worker. A worker that cannot start, or a code
// that does not decode, gives the panel an Italian reason and changes nothing, and the next
// request starts a sound worker; an answer that comes after the panel was closed stays unshown.
import { test } from "node:test";
import assert from "node:assert/strict";
import { conBrowser, apriConScelta, costruisci, risultatiPronti } from "./browser.mjs";

const ambiente = conBrowser();

const SCHEMA = costruisci({
    ent: { Senza: { attr: ["A"] }, Buona: { attr: ["K"], id: ["K"] } },
});

// From before the page's own script: window.guasto, while set, names a fault to play, and the
// messages that come back from workers are counted by kind.
//   "nessun-lavoratore"  making a worker throws, as when the page's policy refuses it
//   "codice-danneggiato" one character of the worker's compressed code is changed on its way
//                        into the worker's script
//   "pannelli-danneggiati" the same, of the panels' code
//   "appeso"             no request reaches the worker: a calculation that never ends
function spia() {
    window.risposte = { esito: 0, altro: 0 };
    const Lavoratore = window.Worker;
    window.Worker = class extends Lavoratore {
        constructor(url, ...resto) {
            if (window.guasto === "nessun-lavoratore") throw new DOMException("refused", "SecurityError");
            super(url, ...resto);
            this.addEventListener("message", (e) => { window.risposte[e.data && e.data.esito ? "esito" : "altro"]++; });
        }
        // A calculation that never ends: the request never reaches the worker.
        postMessage(m, ...resto) {
            if (window.guasto === "appeso" && m && m.tipo) return;
            super.postMessage(m, ...resto);
        }
    };
    const Pezzo = window.Blob;
    window.Blob = class extends Pezzo {
        constructor(parti, opzioni) {
            const codice = document.getElementById(window.guasto === "pannelli-danneggiati" ? "codice-pannelli" : "codice-verifica");
            if (/danneggiat/.test(window.guasto) && codice && parti.length === 4 && parti[1] === codice.textContent) {
                const c = parti[1], i = c.length >> 1;
                parti = [parti[0], c.slice(0, i) + (c[i] === "a" ? "b" : "a") + c.slice(i + 1), parti[2], parti[3]];
            }
            super(parti, opzioni);
        }
    };
}

async function paginaConSpia(guasto = null) {
    const p = await ambiente.pagina();
    await p.addInitScript(spia);
    if (guasto) await p.addInitScript((g) => { window.guasto = g; }, guasto);
    await p.reload();
    await apriConScelta(p, "prova.er", JSON.stringify(SCHEMA));
    await p.waitForFunction(() => document.title === "prova.er — Schemora");
    return p;
}

const testo = (p) => p.evaluate(() => window.Schemora.testo());

test("the page carries the worker's script only compressed", async () => {
    const p = await ambiente.pagina();
    const blocco = await p.evaluate(() => {
        const n = document.getElementById("codice-verifica");
        return { tipo: n.type, testo: n.textContent };
    });
    assert.equal(blocco.tipo, "text/plain");
    assert.match(blocco.testo, /^\d+:\d+:/);
    // Words of Verifica's own messages are not there to read.
    assert.equal(await p.evaluate(() => document.documentElement.outerHTML.includes("non ha un identificatore")), false);
    await p.context().close();
});

test("a worker that cannot start or does not decode: the panels say so, nothing changes, the next request works", async (t) => {
    const casi = [
        // No worker at all: not even the panels' code, which a worker decodes, can be read.
        ["nessun-lavoratore", /^La verifica non è riuscita: il calcolo non si è potuto avviare in questo browser$/,
            null],
        // The panels' code does not decode: each panel says so, and the next request reads it again.
        ["pannelli-danneggiati", /^La verifica non è riuscita: il calcolo si è interrotto \((dati compressi non validi|codice compresso danneggiato)\)$/,
            null],
        // The decoder finds the stream broken, or the checksum finds the script changed.
        ["codice-danneggiato", /^La verifica non è riuscita: il calcolo si è interrotto \((dati compressi non validi|codice compresso danneggiato)\)$/,
            /errore interno \(il calcolo si è interrotto \((dati compressi non validi|codice compresso danneggiato)\)\)/],
    ];
    for (const [guasto, verifica, traduci] of casi) {
        await t.test(guasto, async () => {
            const p = await paginaConSpia(guasto);
            const prima = await testo(p);
            await p.getByRole("button", { name: "Verifica", exact: true }).click();
            await risultatiPronti(p);
            assert.equal(await p.locator("#risultati-titolo").textContent(), "Verifica non riuscita");
            assert.match(await p.locator("#risultati-corpo .errore").innerText(), verifica);
            await p.getByRole("button", { name: "Traduci", exact: true }).click();
            await risultatiPronti(p);
            if (traduci) {
                assert.match(await p.locator("#risultati-corpo .errore").innerText(), /^Lo schema non si può tradurre:$/);
                assert.match(await p.locator("#risultati-corpo .problema").innerText(), traduci);
            } else {
                assert.equal(await p.locator("#risultati-titolo").textContent(), "Traduzione non riuscita");
                assert.match(await p.locator("#risultati-corpo .errore").innerText(), /^La traduzione non è riuscita: il calcolo (non si è potuto avviare in questo browser|si è interrotto \(.+\))$/);
            }
            assert.equal(await testo(p), prima);
            assert.equal(await p.locator("#segno-modifica").isVisible(), false);

            await p.evaluate(() => { window.guasto = null; });
            await p.getByRole("button", { name: "Verifica", exact: true }).click();
            await risultatiPronti(p);
            assert.match(await p.locator("#risultati-titolo").textContent(), /^Verifica: \d+ problemi$/);
            assert.equal(await p.locator("#risultati-corpo .problema", { hasText: "L'entità «Senza» non ha un identificatore" }).count(), 1);
            assert.deepEqual(p.errori, []);
            await p.context().close();
        });
    }
});

test("an answer that comes after the panel was closed leaves it closed", async () => {
    const p = await paginaConSpia();
    // The panels' code is read the first time one is wanted; a panel closed before that asks the
    // worker nothing at all. Once read, the panel asks at once.
    await p.getByRole("button", { name: "Verifica", exact: true }).click();
    await risultatiPronti(p);
    await p.locator("#risultati-chiudi").click();
    // Asked for and closed in one go: the worker's answer cannot come in between.
    await p.evaluate(() => {
        document.querySelector('[data-azione="verifica"]').click();
        document.getElementById("risultati-chiudi").click();
    });
    await p.waitForFunction(() => window.risposte.esito === 2);
    // One more turn of the page's event loop, for the answer's own handler.
    await p.evaluate(() => new Promise((fatto) => setTimeout(fatto, 0)));
    assert.equal(await p.locator("#risultati").isHidden(), true);
    // A change to the schema asks nothing of the closed panel: the worker answers in order, so
    // the next Verifica's answer is the third one.
    const prima = await testo(p);
    await p.locator("#tela").focus();
    await p.keyboard.press("Control+a");
    await p.keyboard.press("ArrowRight");
    assert.notEqual(await testo(p), prima);
    assert.equal(await p.locator("#risultati").isHidden(), true);
    await p.getByRole("button", { name: "Verifica", exact: true }).click();
    await risultatiPronti(p);
    assert.equal(await p.evaluate(() => window.risposte.esito), 3);
    assert.deepEqual(p.errori, []);
});

test("a panel closed while its code is still being read stays closed, and asks the worker nothing", async () => {
    const p = await paginaConSpia();
    await p.evaluate(() => {
        document.querySelector('[data-azione="verifica"]').click();
        document.getElementById("risultati-chiudi").click();
    });
    // The decoding worker sends the panels' code back; once it has run, nothing opens.
    await p.waitForFunction(() => window.risposte.altro >= 1);
    await p.evaluate(() => new Promise((fatto) => setTimeout(fatto, 0)));
    assert.equal(await p.locator("#risultati").isHidden(), true);
    assert.equal(await p.evaluate(() => window.risposte.esito), 0);
    await p.getByRole("button", { name: "Verifica", exact: true }).click();
    await risultatiPronti(p);
    assert.match(await p.locator("#risultati-titolo").textContent(), /^Verifica: /);
    assert.deepEqual(p.errori, []);
});

test("a calculation that never ends is stopped by Interrompi, or by a newer request, and the next one answers", async (t) => {
    await t.test("Interrompi", async () => {
        const p = await paginaConSpia("appeso");
        await p.getByRole("button", { name: "Verifica", exact: true }).click();
        await p.locator("#risultati-corpo").getByRole("button", { name: "Interrompi" }).click();
        await risultatiPronti(p);
        assert.equal(await p.locator("#risultati-titolo").textContent(), "Verifica non riuscita");
        assert.equal(await p.locator("#risultati-corpo .errore").innerText(), "La verifica non è riuscita: il calcolo è stato interrotto");
        await p.evaluate(() => { window.guasto = null; });
        await p.getByRole("button", { name: "Verifica", exact: true }).click();
        await risultatiPronti(p);
        assert.match(await p.locator("#risultati-titolo").textContent(), /^Verifica: \d+ problemi$/);
        assert.deepEqual(p.errori, []);
    });
    await t.test("a newer request", async () => {
        const p = await paginaConSpia("appeso");
        await p.getByRole("button", { name: "Traduci", exact: true }).click();
        await p.locator("#risultati-corpo").getByRole("button", { name: "Interrompi" }).waitFor();
        await p.evaluate(() => { window.guasto = null; });
        await p.getByRole("button", { name: "Traduci", exact: true }).click();
        await risultatiPronti(p);
        assert.equal(await p.locator("#risultati-titolo").textContent(), "Traduzione nel modello relazionale");
        assert.deepEqual(p.errori, []);
    });
});
