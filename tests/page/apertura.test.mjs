// Opening a large file: it is read and checked in steps while the page goes on answering, the
// open document stays whole until the new one takes its place, and opens asked for meanwhile
// take their turns.
import { test } from "node:test";
import assert from "node:assert/strict";
import { conBrowser, apriConScelta, schemaDi, costruisci, clic, centro, forma } from "./browser.mjs";
import { schemaEnorme } from "./schemi.mjs";

const ambiente = conBrowser();

// About 8 MB of text for 40,000 entities.
const N = 40000;
const enorme = (n = N) => schemaEnorme(n);
const TESTO_ENORME = JSON.stringify(enorme());
const PICCOLO = JSON.stringify(costruisci({ ent: { Libro: { attr: ["Titolo"], id: ["Titolo"] }, Autore: { attr: ["Nome"] } },
    rel: { Scrive: { part: [["Autore", 1, "N"], ["Libro", 1, "N"]] } } }));

// Each fault sits at the end of the file, where the check comes last.
const GUASTI = [
    ["the text cut short", () => TESTO_ENORME.slice(0, -3), "il contenuto è danneggiato o non è JSON."],
    ["a position that is a text, in the last entity", () => { const s = enorme(); s.entita[N - 1].x = "lontano"; return JSON.stringify(s); },
        "entità «Entità " + (N - 1) + "»: la posizione «x» dev'essere un numero, non il testo «lontano»."],
    ["an id that the last relationship repeats", () => { const s = enorme(); s.relazioni.at(-1).partecipazioni[1].id = "e0"; return JSON.stringify(s); },
        "relazione «Relazione " + (N - 4) + "»: l'identificativo «e0» è ripetuto."],
    ["a participation of an entity that is not there", () => { const s = enorme(); s.relazioni.at(-1).partecipazioni[0].entita = "nessuna"; return JSON.stringify(s); },
        "relazione «Relazione " + (N - 4) + "»: partecipa un'entità che non esiste."],
];

test("a large file with a fault at its end is refused with its message, and the work open stays as it was", async (t) => {
    const p = await ambiente.pagina();
    await apriConScelta(p, "piccolo.er", PICCOLO);
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    // An unsaved change: the work that must not be touched.
    await p.locator("#tela").click({ position: { x: 300, y: 300 } });
    await p.keyboard.press("e");
    await p.keyboard.press("Enter");
    const lavoro = await p.evaluate(() => window.Schemora.testo());
    const titolo = await p.title();
    assert.equal(titolo, "• piccolo.er — Schemora");
    for (const [caso, file, messaggio] of GUASTI) {
        await t.test(caso, async () => {
            await apriConScelta(p, "guasto.er", file());
            await p.waitForFunction(() => document.body.dataset.stato === "errore", null, { timeout: 60000 });
            assert.equal(await p.locator("#avviso-testo").innerText(), "Impossibile aprire «guasto.er»: " + messaggio + " Lo schema aperto non è stato toccato.");
            assert.equal(await p.evaluate(() => window.Schemora.testo()), lavoro);
            assert.equal(await p.title(), titolo);
            assert.equal(await p.locator("#strato-nodi g.ent").count(), 3);
            await p.evaluate(() => { document.body.dataset.stato = ""; });
        });
    }
    // The next one opens as usual, once the question about the unsaved work is answered.
    await apriConScelta(p, "grande.er", TESTO_ENORME);
    await p.getByRole("button", { name: "Continua" }).click({ timeout: 60000 });
    await p.waitForFunction(() => document.body.dataset.stato === "aperto", null, { timeout: 60000 });
    assert.equal((await schemaDi(p)).entita.length, N);
    assert.ok(await p.locator("#strato-nodi g.ent").count() > 100);
    assert.deepEqual(p.errori, []);
    await p.context().close();
});

// What the page says at each key press, recorded from the key's event on; the processor slowed down
// fourfold, so that a key pressed once the open has begun comes before it is done.
async function mentreApre(p) {
    await p.evaluate(() => {
        window.tasti = [];
        document.addEventListener("keydown", (e) => window.tasti.push({ tasto: e.key, stato: document.body.dataset.stato,
            barra: document.getElementById("stato-barra").textContent }), { capture: true });
    });
    const cdp = await p.context().newCDPSession(p);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
}

// An edit made while the file is being read is the open document's: before that document is
// replaced the user is asked, and the edit stays with it either way.
test("an edit made while a large file opens stays in the document it was made in", async (t) => {
    for (const [caso, risposta] of [["kept", "#domanda-no"], ["replaced, and recoverable", "#domanda-si"]]) {
        await t.test(caso, async () => {
            const p = await ambiente.pagina();
            await mentreApre(p);
            await p.locator("#tela").click({ position: { x: 300, y: 300 } });
            await apriConScelta(p, "grande.er", TESTO_ENORME, { tastiera: true });
            await p.waitForFunction(() => document.body.dataset.stato === "apertura", null, { polling: 5 });
            await p.keyboard.press("e");
            const tasto = await p.evaluate(() => window.tasti.at(-1));
            assert.deepEqual(tasto, { tasto: "e", stato: "apertura", barra: "Apertura di «grande.er» in corso…" }, "the key came while the file was being opened");
            await p.locator("#domanda-testo", { hasText: "Le modifiche a «senza nome.er» non sono salvate. Aprire «grande.er» al suo posto?" })
                .waitFor({ timeout: 60000 });
            await p.locator(risposta).click();
            const nomi = (s) => s.entita.map((e) => e.nome);
            if (risposta === "#domanda-no") {
                assert.deepEqual(nomi(await schemaDi(p)), ["Entità"]);
                assert.equal(await p.title(), "• senza nome.er — Schemora");
                assert.equal(await p.evaluate(() => document.body.dataset.stato), "vuoto");
                assert.notEqual(await p.locator("#stato-barra").innerText(), "Apertura di «grande.er» in corso…");
            } else {
                await p.waitForFunction(() => document.body.dataset.stato === "aperto", null, { timeout: 60000 });
                const s = await schemaDi(p);
                assert.equal(s.entita.length, N);
                assert.ok(!nomi(s).includes("Entità"));
                await p.getByRole("button", { name: "Recupera lo schema sostituito" }).click();
                await p.waitForFunction(() => document.title === "• senza nome.er — Schemora");
                assert.deepEqual(nomi(await schemaDi(p)), ["Entità"]);
            }
            assert.deepEqual(p.errori, []);
            await p.context().close();
        });
    }
});

// A name being typed when the open takes the document's place is the old document's change
// (and is asked about), never a rename of the new document's element with the same id.
test("a rename under way when a large file opens is finished in its own document first", async () => {
    const p = await ambiente.pagina();
    await apriConScelta(p, "piccolo.er", PICCOLO);
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    const libro = (await schemaDi(p)).entita.find((e) => e.nome === "Libro");
    // The same id in the file that is opened.
    const s = enorme();
    const k = s.entita.findIndex((e) => e.id === libro.id);
    assert.ok(k >= 0, libro.id);
    await clic(p, forma("Libro"));
    await p.keyboard.press("F2");
    await p.keyboard.type("Rinominato");
    const aperta = p.evaluate((t) => window.Schemora.apriTesto("grande.er", t), JSON.stringify(s));
    await p.locator("#domanda-testo", { hasText: "Le modifiche a «piccolo.er» non sono salvate. Aprire «grande.er» al suo posto?" }).waitFor({ timeout: 60000 });
    await p.getByRole("button", { name: "Continua" }).click();
    assert.equal(await aperta, true);
    const dopo = await schemaDi(p);
    assert.equal(dopo.entita[k].nome, "Entità " + k);
    assert.ok(!dopo.entita.some((e) => e.nome === "Rinominato"));
    await p.getByRole("button", { name: "Recupera lo schema sostituito" }).click();
    await p.waitForFunction(() => document.title === "• piccolo.er — Schemora");
    assert.deepEqual((await schemaDi(p)).entita.map((e) => e.nome), ["Rinominato", "Autore"]);
    assert.deepEqual(p.errori, []);
    await p.context().close();
});

// A drag under way when a file takes the document's place: it ends as a step of the document
// it began in (and is asked about); the rest of it moves nothing in the new document.
test("a drag under way when a file opens becomes a step of its own document first", async () => {
    const p = await ambiente.pagina();
    await apriConScelta(p, "piccolo.er", PICCOLO);
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    const prima = await schemaDi(p);
    const c = await centro(p, forma("Libro"));
    await p.mouse.move(c.x, c.y);
    await p.mouse.down();
    await p.mouse.move(c.x + 100, c.y + 60, { steps: 5 });
    const aperta = p.evaluate((t) => window.Schemora.apriTesto("altro.er", t), PICCOLO);
    await p.locator("#domanda-testo", { hasText: "Le modifiche a «piccolo.er» non sono salvate. Aprire «altro.er» al suo posto?" }).waitFor();
    await p.keyboard.press("Enter");
    assert.equal(await aperta, true);
    await p.mouse.move(c.x + 200, c.y + 120, { steps: 5 });
    await p.mouse.up();
    assert.deepEqual(await schemaDi(p), prima);
    assert.equal(await p.title(), "altro.er — Schemora");
    await p.getByRole("button", { name: "Recupera lo schema sostituito" }).click();
    await p.waitForFunction(() => document.title === "• piccolo.er — Schemora");
    const libro = (s) => s.entita.find((e) => e.nome === "Libro");
    const spostato = libro(await schemaDi(p));
    assert.ok(spostato.x > libro(prima).x && spostato.y > libro(prima).y, JSON.stringify([spostato, libro(prima)]));
    assert.deepEqual(p.errori, []);
    await p.context().close();
});

// Opens asked for one after the other while the first is still being read: each ends on its own,
// in the order asked, and the document is always one of them whole.
test("files opened while a large one is being read take their turns", async (t) => {
    const piccoloGuasto = PICCOLO.slice(0, -2);
    const b64 = (x) => Buffer.from(x, "utf8").toString("base64");
    const casi = [
        ["a large one, then a small one", [["grande.er", TESTO_ENORME], ["piccolo.er", PICCOLO]], "piccolo.er", 2, ["grande.er", "piccolo.er"]],
        ["a faulty large one, then a small one", [["guasto.er", GUASTI[2][1]()], ["piccolo.er", PICCOLO]], "piccolo.er", 2, ["piccolo.er"]],
        ["a large one, then a faulty small one", [["grande.er", TESTO_ENORME], ["piccolo.er", piccoloGuasto]], "grande.er", N, ["grande.er"]],
    ];
    for (const [caso, file, aperto, entita, aperti] of casi) {
        for (const via of ["the file input", "the program's hand-off"]) {
            await t.test(caso + ", through " + via, async () => {
                const p = await ambiente.pagina();
                await p.evaluate(() => {
                    window.avvisi = [];
                    window.titoli = [];
                    new MutationObserver(() => window.avvisi.push(document.getElementById("avviso-testo").textContent))
                        .observe(document.getElementById("avviso-testo"), { childList: true, characterData: true, subtree: true });
                    new MutationObserver(() => window.titoli.push(document.title)).observe(document.querySelector("title"), { childList: true, subtree: true });
                });
                if (via === "the file input") {
                    await p.evaluate((f) => Promise.all(f.map(([n, t]) => window.Schemora.apriTesto(n, t))), file);
                } else {
                    await p.evaluate((f) => Promise.all(f.map(([n, d]) => window.Schemora.riceviEsterno({ nome64: n, dati: d }))),
                        file.map(([n, x]) => [b64(n), b64(x)]));
                }
                await p.waitForFunction(() => document.body.dataset.stato !== "apertura");
                assert.equal(await p.title(), aperto + " — Schemora");
                assert.equal((await schemaDi(p)).entita.length, entita);
                const avvisi = (await p.evaluate(() => window.avvisi)).filter(Boolean);
                for (const nome of file.map(([n]) => n).filter((n) => !aperti.includes(n))) {
                    assert.ok(avvisi.some((a) => a.startsWith("Impossibile aprire «" + nome + "»")), avvisi.join("\n"));
                }
                // Each title in turn: never one mixed, never the second before the first.
                const titoli = [...new Set(await p.evaluate(() => window.titoli))].filter((x) => x !== "senza nome.er — Schemora");
                assert.deepEqual(titoli, aperti.map((n) => n + " — Schemora"));
                assert.deepEqual(p.errori, []);
                await p.context().close();
            });
        }
    }
});
