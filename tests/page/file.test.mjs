// Files: bad input leaves the open schema as it was, unknown fields survive a round trip,
// unsaved work survives a reload and a replacement, and the program's hand-off reaches the page
// at a file URL with #apri=, as the fallback leaves it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { conBrowser, cartellaPagina, nuovaPagina, schemaDi, clic, forma, scrivi, apriConScelta, lascia, salvaConCtrlS, costruisci } from "./browser.mjs";

const ambiente = conBrowser();

const SCUOLA = costruisci({ ent: { Scuola: { attr: ["Codice", "Nome"], id: ["Codice"] } } });
const testo = (s) => JSON.stringify(s, null, 2);

async function conScuola() {
    const p = await ambiente.pagina();
    await apriConScelta(p, "scuola.er", testo(SCUOLA));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    return p;
}

test("a file that cannot be read shows why, in Italian, and leaves the open schema untouched", async (t) => {
    const casi = [
        ["danneggiato.er", '{"formato": "schemora-er", "versione": 1, "entita": [', /contenuto è danneggiato/],
        ["altro.er", JSON.stringify({ formato: "altro-programma", versione: 1 }), /non è uno schema E-R di Schemora/],
        ["lista.er", "[1, 2, 3]", /non è uno schema E-R di Schemora/],
        ["futuro.er", JSON.stringify({ ...SCUOLA, versione: 2 }), /versione più recente di Schemora \(formato 2\)/],
        ["rotto.er", JSON.stringify({ ...SCUOLA, relazioni: [{ id: "r1", nome: "R", x: 0, y: 0, partecipazioni: [{ id: "p1", entita: "nessuna" }] }] }), /partecipa un'entità che non esiste/],
        ["doppio.er", JSON.stringify({ ...SCUOLA, entita: [SCUOLA.entita[0], SCUOLA.entita[0]] }), /identificativo «.*» è ripetuto/],
        ["latino1.er", Buffer.from([0x7b, 0xe0, 0x7d]), /non è testo UTF-8/],
    ];
    const p = await conScuola();
    const prima = await p.evaluate(() => window.Schemora.testo());
    for (const [nome, contenuto, messaggio] of casi) {
        await t.test(nome, async () => {
            await apriConScelta(p, nome, contenuto, { tastiera: true });
            await p.waitForFunction(() => document.body.dataset.stato === "errore");
            const avviso = await p.locator("#avviso-testo").innerText();
            assert.match(avviso, new RegExp("Impossibile aprire «" + nome.replace(".", "\\.") + "»"));
            assert.match(avviso, messaggio);
            assert.equal(await p.evaluate(() => window.Schemora.testo()), prima);
            assert.equal(await p.title(), "scuola.er — Schemora");
            await p.evaluate(() => { document.body.dataset.stato = "aperto"; });
        });
    }
});

test("a file dropped on the canvas opens", async () => {
    const p = await ambiente.pagina();
    await lascia(p, "scuola.er", testo(SCUOLA));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    assert.deepEqual(await schemaDi(p), SCUOLA);
    assert.equal(await p.title(), "scuola.er — Schemora");
    assert.equal(p.url(), ambiente.url, "the browser did not navigate to the file");
});

test("fields the page does not know survive opening and saving", async () => {
    const conAltro = JSON.parse(testo(SCUOLA));
    conAltro.autore = { nome: "Ada", note: ["prima", "seconda"] };
    conAltro.entita[0].colore = "#ffcc00";
    conAltro.entita[0].attributi[1].descrizione = "il nome per esteso";
    conAltro.entita[0].identificatore.commento = "scelto dal docente";
    const p = await ambiente.pagina();
    await apriConScelta(p, "scuola.er", testo(conAltro));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    // A change, so that the page writes the schema itself.
    await clic(p, forma("Scuola"));
    await p.keyboard.press("ArrowDown");
    const salvato = JSON.parse((await salvaConCtrlS(p)).testo);
    conAltro.entita[0].y += 10;
    assert.deepEqual(salvato, conAltro);
});

test("a round trip: a file the page wrote comes back byte for byte, one written by hand in the page's layout with the defaults", async () => {
    const aMano = '\uFEFF{"formato":"schemora-er","versione":1,\r\n"entita":[{"id":"e1","nome":"Caff\\u00e8","x":1.50,"y":1e2,' +
        '"attributi":[{"id":"a1","nome":"Nome","nota":"a \\"b\\""}]}],\r\n"relazioni":[{"id":"r1","nome":"Ha","x":0,"y":0,' +
        '"partecipazioni":[{"id":"p1","entita":"e1"}]}],"generalizzazioni":[{"id":"g1","padre":"e1","figli":["e1"]}]}';
    const atteso = {
        formato: "schemora-er", versione: 1,
        entita: [{ id: "e1", nome: "Caffè", x: 1.5, y: 100, attributi: [{ id: "a1", nome: "Nome", nota: 'a "b"', min: 1, max: 1 }],
            identificatore: { attributi: [], relazioni: [] } }],
        relazioni: [{ id: "r1", nome: "Ha", x: 0, y: 0, partecipazioni: [{ id: "p1", entita: "e1", min: 1, max: 1 }], attributi: [] }],
        generalizzazioni: [{ id: "g1", padre: "e1", figli: ["e1"], totale: false, esclusiva: true, strategia: "padre" }],
    };
    const p = await ambiente.pagina();
    await apriConScelta(p, "a mano.er", aMano);
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    const primo = (await salvaConCtrlS(p)).testo;
    assert.equal(primo, JSON.stringify(atteso, null, 2) + "\n", "two spaces, line feeds, no BOM, the defaults after each object's own fields");
    await apriConScelta(p, "a mano.er", primo);
    await p.waitForFunction(() => document.title === "a mano.er — Schemora");
    assert.equal((await salvaConCtrlS(p)).testo, primo, "what the page wrote comes back the same");
});

test("unsaved work comes back after a reload, with a notice", async () => {
    const p = await ambiente.pagina();
    await p.locator("#tela").focus();
    await p.keyboard.press("e");
    await scrivi(p, "Ospedale");
    const prima = await p.evaluate(() => window.Schemora.testo());
    await p.waitForFunction(() => JSON.parse(localStorage.getItem("schemora.lavoro") || "{}").testo === window.Schemora.testo());
    await p.reload();
    await p.waitForFunction(() => document.body.dataset.stato === "ripristinato");
    assert.equal(await p.evaluate(() => window.Schemora.testo()), prima);
    assert.match(await p.locator("#avviso-testo").innerText(), /ripristinato il lavoro non salvato/);
    assert.equal(await p.title(), "• senza nome.er — Schemora", "still unsaved");
    assert.equal(await p.locator("#strato-nodi text.nome").textContent(), "Ospedale");
    // Once saved, a reload starts afresh.
    await salvaConCtrlS(p);
    await p.reload();
    assert.equal(await p.evaluate(() => document.body.dataset.stato), "vuoto");
});

function script(nome, contenuto) {
    const b64 = (x) => Buffer.from(x).toString("base64");
    return 'erFileEsterno({"nome64":"' + b64(nome) + '","dati":"' + b64(contenuto) + '"});\r\n';
}

test("a file handed over while there are unsaved changes asks first, and the replaced schema stays recoverable", async () => {
    const p = await conScuola();
    await clic(p, forma("Scuola"));
    await p.keyboard.press("F2");
    await scrivi(p, "Liceo");
    const modificato = await p.evaluate(() => window.Schemora.testo());
    const altro = testo(costruisci({ ent: { Museo: { attr: ["Nome"], id: ["Nome"] } } }));
    const b64 = (x) => Buffer.from(x).toString("base64");
    // Refused: nothing changes.
    await p.evaluate(([n, d]) => window.erFileEsterno({ nome64: n, dati: d }), [b64("museo.er"), b64(altro)]);
    await p.locator("#domanda").waitFor({ state: "visible" });
    assert.match(await p.locator("#domanda-testo").innerText(), /Le modifiche a «scuola\.er» non sono salvate\. Aprire «museo\.er» al suo posto\?/);
    await p.locator("#domanda-no").click();
    assert.equal(await p.evaluate(() => window.Schemora.testo()), modificato);
    // Accepted: the file opens, and the notice offers the replaced schema back.
    await p.evaluate(([n, d]) => window.erFileEsterno({ nome64: n, dati: d }), [b64("museo.er"), b64(altro)]);
    await p.getByRole("button", { name: "Continua" }).click();
    await p.waitForFunction(() => document.title === "museo.er — Schemora");
    await p.getByRole("button", { name: "Recupera lo schema sostituito" }).click();
    assert.equal(await p.evaluate(() => window.Schemora.testo()), modificato);
    assert.equal(await p.title(), "• scuola.er — Schemora");
});

test("the hand-off: the page at a file URL with #apri= runs the script beside it and draws the schema", async (t) => {
    const schema = costruisci({ ent: { "Città è": { attr: ["Nome <più>"], id: ["Nome <più>"] } } });
    const nome = "città è.er";
    const qui = cartellaPagina({ "apri-0123456789ab.js": script(nome, testo(schema)), "apri-fedcba987654.js": "erFileEsterno({\"nome64\": 5});\r\n" });
    t.after(qui.via);
    const casi = [
        ["a sound script", "#apri=apri-0123456789ab.js", "aperto", nome, ["Città è"]],
        ["no fragment", "", "vuoto", "senza nome.er", []],
        ["a script that is not there", "#apri=apri-000000000000.js", "errore", "senza nome.er", []],
        ["a script with bad fields", "#apri=apri-fedcba987654.js", "errore", "senza nome.er", []],
        ["a name with a path", "#apri=..%2Fapri-0123456789ab.js", "vuoto", "senza nome.er", []],
        ["a name with a scheme", "#apri=file:apri-0123456789ab.js", "vuoto", "senza nome.er", []],
    ];
    for (const [etichetta, frammento, statoAtteso, nomeAtteso, disegnati] of casi) {
        await t.test(etichetta, async () => {
            const p = await nuovaPagina(ambiente.browser, qui.url + frammento);
            await p.waitForLoadState("load");
            if (statoAtteso !== "vuoto") await p.waitForFunction((s) => document.body.dataset.stato === s, statoAtteso);
            assert.equal(await p.evaluate(() => document.body.dataset.stato), statoAtteso);
            assert.equal(await p.locator("#nome-file").innerText(), nomeAtteso);
            assert.deepEqual(await p.locator("#strato-nodi text.nome").allTextContents(), disegnati);
            if (statoAtteso === "aperto") {
                assert.deepEqual(await schemaDi(p), schema);
                assert.equal(await p.evaluate(() => document.body.dataset.origine), "esterno");
                assert.equal(await p.title(), nome + " — Schemora");
            }
            if (statoAtteso === "errore") assert.notEqual((await p.locator("#avviso-testo").innerText()).trim(), "");
            await p.context().close();
        });
    }
});

test("inside the host, a link to another site is posted as apri: instead of followed", async () => {
    const p = await nuovaPagina(ambiente.browser, null);
    await p.addInitScript(() => {
        window.inviati = [];
        window.chrome = { webview: { postMessage: (m) => window.inviati.push(m) } };
    });
    await p.goto(ambiente.url);
    // A link of the test's own, in the footer where the page's links sit.
    await p.evaluate(() => {
        const a = document.createElement("a");
        a.href = "https://sito.example/guida";
        a.target = "_blank";
        a.rel = "noopener";
        a.textContent = "Pagina altrove";
        document.querySelector("footer.piede").appendChild(a);
    });
    await p.getByRole("link", { name: "Pagina altrove" }).click();
    assert.deepEqual(await p.evaluate(() => window.inviati), ["apri:https://sito.example/guida"]);
    assert.equal(p.url(), ambiente.url, "the page stays");
});

test("Salva come… asks for a name and saves under it; downloads follow one another", async () => {
    const p = await conScuola();
    await p.locator("#tela").focus();
    const [primo] = await Promise.all([p.waitForEvent("download"), (async () => {
        await p.keyboard.press("Control+Shift+s");
        await p.locator("#domanda input").fill("scuola nuova");
        await p.keyboard.press("Enter");
    })()]);
    assert.equal(primo.suggestedFilename(), "scuola nuova.er");
    assert.equal(await p.title(), "scuola nuova.er — Schemora");
    const secondo = await salvaConCtrlS(p);
    assert.equal(secondo.nome, "scuola nuova.er");
    assert.deepEqual(JSON.parse(secondo.testo), SCUOLA);
});

test("the browser asks before a page with unsaved changes is closed, and not otherwise", async () => {
    const p = await conScuola();
    const domande = [];
    p.on("dialog", (d) => { domande.push(d.type()); d.dismiss(); });
    await p.close({ runBeforeUnload: true });
    assert.deepEqual(domande, [], "saved: no question");
    const q = await conScuola();
    q.on("dialog", (d) => { domande.push(d.type()); d.dismiss(); });
    await clic(q, forma("Scuola"));
    await q.keyboard.press("ArrowUp");
    await q.close({ runBeforeUnload: true });
    await q.waitForTimeout(300);
    assert.deepEqual(domande, ["beforeunload"]);
});
