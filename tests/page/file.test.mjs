// Files: bad input leaves the open schema as it was, unknown fields survive a round trip,
// unsaved work survives a reload and a replacement, and the program's hand-off reaches the page
// at a file URL with #apri=, as the fallback leaves it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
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
        ["alternativo.er", JSON.stringify({ ...SCUOLA, entita: [{ ...SCUOLA.entita[0], identificatoriAlternativi: [{ attributi: ["nessuno"] }] }] }), /entità «Scuola»: un identificatore alternativo nomina un attributo che non è dell'entità/],
        ["doppio.er", JSON.stringify({ ...SCUOLA, entita: [SCUOLA.entita[0], SCUOLA.entita[0]] }), /identificativo «.*» è ripetuto/],
        ["latino1.er", Buffer.from([0x7b, 0xe0, 0x7d]), /non è testo UTF-8/],
        // Deeper than a stack can walk: an unknown field of 100,000 nested lists.
        ["annidato.er", '{"formato": "schemora-er", "versione": 1, "extra": ' + "[".repeat(100000) + "]".repeat(100000) + "}", /contiene valori annidati per più di 1000 livelli/],
        // Half of a UTF-16 pair, as an escape, in a name and in a field's name.
        ["mezzo.er", JSON.stringify({ ...SCUOLA, entita: [{ ...SCUOLA.entita[0], nome: "Scuola" }] }).replace('"Scuola"', '"Scuola\\ud83d"'), /contiene un testo con un carattere non valido \(metà di una coppia UTF-16\)/],
        ["chiave.er", JSON.stringify(SCUOLA).replace('"formato"', '"\\udc00x": 1, "formato"'), /metà di una coppia UTF-16/],
        // So far out that laying it out would never end.
        ["lontano.er", JSON.stringify({ ...SCUOLA, entita: [{ ...SCUOLA.entita[0], x: 1e15 }] }), /entità «Scuola»: la posizione «x» è troppo lontana \(1000000000000000\), ogni coordinata fra -1\.000\.000 e 1\.000\.000\./],
        ["vicino.er", JSON.stringify({ ...SCUOLA, entita: [{ ...SCUOLA.entita[0], y: -1e300 }] }), /la posizione «y» è troppo lontana/],
        ["posto.er", JSON.stringify({ ...SCUOLA, entita: [{ ...SCUOLA.entita[0], attributi: [{ ...SCUOLA.entita[0].attributi[0], scostamento: { x: 1e300, y: 0 } }] }] }), /attributo «Codice»: la posizione \(«scostamento»\) non è una coppia di numeri x, y, ogni coordinata fra -1\.000\.000 e 1\.000\.000\./],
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

// Each case changes one field of a sound schema to a value of another type.
test("a value of the wrong type in a field the page knows is named by its type, in Italian", async (t) => {
    const base = () => JSON.parse(testo(costruisci({
        ent: { Corso: { attr: ["Codice", "Aula"], id: ["Codice"], comp: { Aula: ["Piano", "Numero"] } }, Docente: { attr: ["Nome"], id: ["Nome"] }, Titolare: {} },
        rel: { Tiene: { part: [["Docente", 0, "N", "chi"], ["Corso", 1, 1]] } },
        gen: [{ padre: "Docente", figli: ["Titolare"] }],
    })));
    const casi = [
        ["a name that is an object with its own toString", (s) => { s.entita[0].nome = { toString: 1 }; }, /entità n\. 1: il nome dev'essere un testo, non un oggetto\./],
        ["an attribute's name that is a list", (s) => { s.entita[0].attributi[1].nome = ["Aula"]; }, /entità «Corso», attributo n\. 2: il nome dev'essere un testo, non un elenco\./],
        ["a component's name that is true", (s) => { s.entita[0].attributi[1].componenti[0].nome = true; }, /componente n\. 1: il nome dev'essere un testo, non un valore vero o falso\./],
        ["an id that is a number", (s) => { s.entita[1].id = 7; }, /entità «Docente»: l'identificativo «id» dev'essere un testo, non un numero\./],
        ["a position that is a text", (s) => { s.relazioni[0].x = "12"; }, /relazione «Tiene»: la posizione «x» dev'essere un numero, non il testo «12»\./],
        ["a role that is a number", (s) => { s.relazioni[0].partecipazioni[0].ruolo = 5; }, /partecipazione n\. 1: il ruolo dev'essere un testo, non un numero\./],
        ["a participation's entity that is an object", (s) => { s.relazioni[0].partecipazioni[1].entita = { id: "e1" }; }, /relazione «Tiene», partecipazione n\. 2: l'entità dev'essere l'identificativo di un'entità, non un oggetto\./],
        ["a maximum that is neither a number nor N", (s) => { s.entita[0].attributi[0].max = "molti"; }, /la cardinalità massima dev'essere un intero non negativo o «N», non il testo «molti»\./],
        ["a minimum that is null", (s) => { s.entita[0].attributi[0].min = null; }, /la cardinalità minima dev'essere un intero non negativo, non null\./],
        ["a SQL type that is a number", (s) => { s.entita[0].attributi[0].tipo = 3; }, /il tipo SQL dev'essere un testo, non un numero\./],
        ["the entities that are an object", (s) => { s.entita = { toString: null }; }, /Schema: «entita» dev'essere un elenco, non un oggetto\./],
        ["an entity that is a text", (s) => { s.entita[2] = "Titolare"; }, /Schema: un elemento di «entita» dev'essere un oggetto, non il testo «Titolare»\./],
        ["an identifier that is a list", (s) => { s.entita[0].identificatore = ["a1"]; }, /entità «Corso»: l'identificatore dev'essere un oggetto, non un elenco\./],
        ["an identifier's attribute that is an object", (s) => { s.entita[0].identificatore.attributi = [{}]; }, /entità «Corso»: un elemento di «attributi» dev'essere un identificativo, non un oggetto\./],
        ["a child that is a number", (s) => { s.generalizzazioni[0].figli = [3]; }, /generalizzazione n\. 1: un elemento di «figli» dev'essere un identificativo, non un numero\./],
        ["a coverage that is a text", (s) => { s.generalizzazioni[0].totale = "sì"; }, /«totale» dev'essere vero o falso, non il testo «sì»\./],
        ["a strategy of no kind", (s) => { s.generalizzazioni[0].strategia = { padre: 1 }; }, /la strategia dev'essere «padre», «figli» o «relazioni», non un oggetto\./],
        ["alternative identifiers that are an object", (s) => { s.entita[0].identificatoriAlternativi = {}; }, /entità «Corso»: «identificatoriAlternativi» dev'essere un elenco, non un oggetto\./],
        ["an alternative identifier's attribute that is a number", (s) => { s.entita[0].identificatoriAlternativi = [{ attributi: [1] }]; }, /entità «Corso», identificatore alternativo n\. 1: un elemento di «attributi» dev'essere un identificativo, non un numero\./],
        ["an alternative identifier without its attributes", (s) => { s.entita[0].identificatoriAlternativi = [{ attributi: [s.entita[0].attributi[0].id] }, {}]; }, /entità «Corso», identificatore alternativo n\. 2: manca «attributi»\./],
        ["a relationship's place that is a number", (s) => { s.relazioni[0].lato = 1; }, /relazione «Tiene»: «lato» dev'essere un testo, non un numero\./],
        ["a missing name", (s) => { delete s.relazioni[0].nome; }, /relazione n\. 1: manca il nome\./],
    ];
    const p = await conScuola();
    const prima = await p.evaluate(() => window.Schemora.testo());
    for (const [etichetta, cambia, messaggio] of casi) {
        await t.test(etichetta, async () => {
            const s = base();
            cambia(s);
            await apriConScelta(p, "tipi.er", JSON.stringify(s));
            await p.waitForFunction(() => document.body.dataset.stato === "errore");
            assert.match(await p.locator("#avviso-testo").innerText(), /^Impossibile aprire «tipi\.er»: /);
            assert.match(await p.locator("#avviso-testo").innerText(), messaggio);
            assert.equal(await p.evaluate(() => window.Schemora.testo()), prima);
            assert.deepEqual(p.errori, []);
            await p.evaluate(() => { document.body.dataset.stato = "aperto"; });
        });
    }
});

test("whatever becomes of a hand-off, the next one opens", async (t) => {
    const b64 = (x) => Buffer.from(x).toString("base64");
    const conNome = (nome) => JSON.stringify({ ...SCUOLA, entita: [{ ...SCUOLA.entita[0], nome }] });
    const casi = [
        ["a file the reader refuses", conNome({ toString: 1 }), () => {}],
        // A fault nobody foresaw, past the reader: the drawing's text measure fails once.
        ["a fault while the file is drawn", conNome("Mai vista"), () => {
            const vero = CanvasRenderingContext2D.prototype.measureText;
            CanvasRenderingContext2D.prototype.measureText = function (x) {
                CanvasRenderingContext2D.prototype.measureText = vero;
                throw new TypeError("guasto di prova");
            };
        }],
    ];
    for (const [etichetta, primo, guasto] of casi) {
        await t.test(etichetta, async () => {
            const p = await ambiente.pagina();
            await p.evaluate(guasto);
            await p.evaluate(([n, d]) => { window.erFileEsterno({ nome64: n, dati: d }); }, [b64("primo.er"), b64(primo)]);
            await p.evaluate(([n, d]) => { window.erFileEsterno({ nome64: n, dati: d }); }, [b64("scuola.er"), b64(testo(SCUOLA))]);
            await p.waitForFunction(() => document.title === "scuola.er — Schemora");
            assert.deepEqual(await schemaDi(p), SCUOLA);
            await p.context().close();
        });
    }
});

test("a file that cannot be drawn leaves the open schema, its name and its unsaved mark as they were, and says so", async () => {
    const p = await conScuola();
    await clic(p, forma("Scuola"));
    await p.keyboard.press("ArrowDown");
    const prima = await p.evaluate(() => window.Schemora.testo());
    await p.evaluate(() => {
        const vero = CanvasRenderingContext2D.prototype.measureText;
        CanvasRenderingContext2D.prototype.measureText = function () {
            CanvasRenderingContext2D.prototype.measureText = vero;
            throw new TypeError("guasto di prova");
        };
    });
    await apriConScelta(p, "mai visto.er", JSON.stringify({ ...SCUOLA, entita: [{ ...SCUOLA.entita[0], nome: "Mai vista" }] }), { tastiera: true });
    // The question for the unsaved changes, answered yes.
    await p.locator("#domanda-si").click();
    await p.waitForFunction(() => document.body.dataset.stato === "errore");
    assert.equal(await p.locator("#avviso-testo").innerText(), "Impossibile aprire «mai visto.er»: non si è potuto disegnare. Lo schema aperto è ancora quello di prima.");
    assert.equal(await p.evaluate(() => window.Schemora.testo()), prima);
    assert.equal(await p.title(), "• scuola.er — Schemora");
    assert.doesNotMatch(await p.locator("#stato-barra").innerText(), /in corso/);
    assert.equal(await p.locator("#strato-nodi text.nome").first().textContent(), "Scuola");
});

test("a reload, or the engine started again, with the same #apri= takes nothing twice and asks nothing", async (t) => {
    const qui = cartellaPagina({ "apri-00000000abcd.js": script("scuola.er", testo(SCUOLA)) });
    t.after(qui.via);
    const p = await nuovaPagina(ambiente.browser, qui.url + "#apri=apri-00000000abcd.js");
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    await clic(p, forma("Scuola"));
    await p.keyboard.press("ArrowDown");
    const modificato = await p.evaluate(() => window.Schemora.testo());
    await p.waitForFunction(() => document.body.dataset.protetto === "si");
    await p.reload();
    await p.getByRole("button", { name: "Ripristina" }).click();
    await p.waitForFunction(() => document.body.dataset.stato === "ripristinato");
    await p.waitForTimeout(300); // the time a script beside the page takes to load and hand over
    assert.equal(await p.locator("script[src]").count(), 0, "the script was not loaded again");
    assert.equal(await p.locator("#domanda").isHidden(), true, "no question");
    assert.equal(await p.evaluate(() => window.Schemora.testo()), modificato, "the work restored stays");
    // A new page of the same profile, as after an engine restart.
    const q = await p.context().newPage();
    await q.goto(qui.url + "#apri=apri-00000000abcd.js");
    await q.waitForTimeout(300);
    assert.equal(await q.locator("script[src]").count(), 0);
    assert.equal(await q.locator("#domanda").isHidden(), true);
    await p.context().close();
});

// The page as the host shows it: what it posts to the host is kept in window.inviati.
async function paginaNellOspite() {
    const p = await nuovaPagina(ambiente.browser, null);
    await p.addInitScript(() => {
        window.inviati = [];
        window.chrome = { webview: { postMessage: (m) => window.inviati.push(m) } };
    });
    await p.goto(ambiente.url);
    return p;
}

test("a hand-off whose opening never ended (the page closed or crashed meanwhile) is offered again with a warning, not taken by itself", async (t) => {
    const qui = cartellaPagina({ "apri-00000000dead.js": script("scuola.er", testo(SCUOLA)) });
    t.after(qui.via);
    // What the last start left: the name taken, its opening under way.
    const p = await nuovaPagina(ambiente.browser, qui.url);
    await p.evaluate(() => {
        localStorage.setItem("schemora.consegne", JSON.stringify(["apri-00000000dead.js"]));
        localStorage.setItem("schemora.consegna-in-corso", "apri-00000000dead.js");
    });
    await p.goto(qui.url + "#apri=apri-00000000dead.js");
    await p.locator("#avviso").getByRole("button", { name: "Apri di nuovo" }).waitFor();
    assert.match(await p.locator("#avviso-testo").innerText(), /^L'ultima volta la pagina si è chiusa mentre apriva il file passato dal programma/);
    assert.equal(await p.locator("script[src]").count(), 0, "not taken by itself");
    await p.locator("#avviso").getByRole("button", { name: "Apri di nuovo" }).click();
    await p.waitForFunction(() => document.title === "scuola.er — Schemora");
    assert.deepEqual(await schemaDi(p), SCUOLA);
    // Opened to the end: the next start says nothing.
    assert.equal(await p.evaluate(() => localStorage.getItem("schemora.consegna-in-corso")), null);
    await p.context().close();
});

test("inside the host, a click that a script makes on a link posts nothing", async () => {
    const p = await paginaNellOspite();
    await p.evaluate(() => {
        const a = document.createElement("a");
        a.href = "https://www.example.org/da-uno-script";
        document.body.append(a);
        a.click();
        a.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
    });
    assert.deepEqual(await p.evaluate(() => window.inviati), []);
    assert.equal(p.url(), ambiente.url, "the page stays");
    // The user's own click on a link of the page does go to the host.
    await p.evaluate(() => {
        const a = document.createElement("a");
        a.href = "https://www.example.com/";
        a.textContent = "Un sito fuori";
        document.querySelector("footer.piede").append(a);
    });
    await p.getByRole("link", { name: "Un sito fuori" }).click();
    assert.deepEqual(await p.evaluate(() => window.inviati), ["apri:https://www.example.com/"]);
});

test("the page runs no inline script but its own: an event handler put into the document does not run", async () => {
    const p = await ambiente.pagina();
    const csp = await p.locator("meta[http-equiv=Content-Security-Policy]").getAttribute("content");
    assert.doesNotMatch(csp.match(/script-src[^;]*/)[0], /'unsafe-inline'/);
    const negati = await p.evaluate(() => new Promise((fatto) => {
        const visti = [];
        document.addEventListener("securitypolicyviolation", (e) => visti.push(e.violatedDirective));
        document.body.insertAdjacentHTML("beforeend", '<img src="data:," onload="window.corso=1" onerror="window.corso=1">');
        setTimeout(() => fatto(visti), 200);
    }));
    assert.equal(await p.evaluate(() => window.corso), undefined);
    assert.ok(negati.some((d) => d.startsWith("script-src")), "the handler was refused: " + negati);
    assert.deepEqual(p.errori, []);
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
    conAltro.autore = { nome: "Ada 😀", note: ["prima", "seconda"] };
    conAltro.entita[0].colore = "#ffcc00";
    conAltro.entita[0].attributi[1].descrizione = "il nome per esteso";
    conAltro.entita[0].identificatore.commento = "scelto dal docente";
    conAltro.entita[0].identificatoriAlternativi = [{ attributi: [conAltro.entita[0].attributi[1].id], fonte: "registro" }];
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

test("unsaved work is offered back after a reload, with its name and time, to restore or discard", async () => {
    const p = await ambiente.pagina();
    await p.locator("#tela").focus();
    await p.keyboard.press("e");
    await scrivi(p, "Ospedale");
    const prima = await p.evaluate(() => window.Schemora.testo());
    await p.waitForFunction(() => document.body.dataset.protetto === "si");
    await p.reload();
    await p.waitForFunction(() => document.body.dataset.stato === "recupero");
    const voci = await p.locator("#recuperi-elenco li span").allInnerTexts();
    assert.equal(voci.length, 1);
    assert.match(voci[0], /^«senza nome\.er», modificato il \d+ \w+ \d{4}(,| alle ore| alle)? ?\d{2}:\d{2}$/);
    await p.getByRole("button", { name: "Ripristina" }).click();
    await p.waitForFunction(() => document.body.dataset.stato === "ripristinato");
    assert.equal(await p.evaluate(() => window.Schemora.testo()), prima);
    assert.match(await p.locator("#avviso-testo").innerText(), /ripristinato il lavoro non salvato/);
    assert.equal(await p.title(), "• senza nome.er — Schemora", "still unsaved");
    assert.equal(await p.locator("#strato-nodi text.nome").textContent(), "Ospedale");
    // Once saved, a reload offers nothing.
    await salvaConCtrlS(p);
    await p.waitForFunction(() => document.body.dataset.protetto === "si");
    await p.reload();
    await p.waitForLoadState("load");
    await p.waitForTimeout(200);
    assert.equal(await p.evaluate(() => document.body.dataset.stato), "vuoto");
    assert.equal(await p.locator("#recuperi").isHidden(), true);
    // Discarded work is gone for good; closing the list keeps it for the next time.
    await p.keyboard.press("e");
    await scrivi(p, "Clinica");
    await p.waitForFunction(() => document.body.dataset.protetto === "si");
    await p.reload();
    await p.getByRole("button", { name: "Chiudi", exact: true }).click();
    await p.reload();
    await p.getByRole("button", { name: "Scarta" }).click();
    await p.locator("#recuperi").waitFor({ state: "hidden" });
    await p.reload();
    await p.waitForLoadState("load");
    await p.waitForTimeout(200);
    assert.equal(await p.locator("#recuperi").isHidden(), true);
    assert.deepEqual(p.errori, []);
});

test("unsaved work an earlier version kept in local storage is offered like the rest", async () => {
    const p = await ambiente.pagina();
    await p.evaluate((t) => localStorage.setItem("schemora.lavoro", JSON.stringify({ nome: "vecchio", testo: t, salvato: "" })), JSON.stringify(SCUOLA));
    await p.reload();
    await p.waitForFunction(() => document.body.dataset.stato === "recupero");
    assert.match(await p.locator("#recuperi-elenco li span").innerText(), /^«vecchio\.er», modificato il /);
    assert.equal(await p.evaluate(() => localStorage.getItem("schemora.lavoro")), null);
    await p.getByRole("button", { name: "Ripristina" }).click();
    await p.waitForFunction(() => document.body.dataset.stato === "ripristinato");
    assert.deepEqual(await schemaDi(p), SCUOLA);
    assert.equal(await p.title(), "• vecchio.er — Schemora");
});

// Writes that fail: IndexedDB's put refuses, as a full disk or quota makes it.
async function conScrittureRifiutate(p) {
    await p.evaluate(() => {
        const vero = IDBObjectStore.prototype.put;
        window.rifiuta = true;
        IDBObjectStore.prototype.put = function (...a) {
            if (window.rifiuta) throw new DOMException("Quota superata (prova)", "QuotaExceededError");
            return vero.apply(this, a);
        };
    });
}

test("when the browser cannot keep the work, a notice says so until a write succeeds, and nothing promises recovery", async () => {
    const p = await conScuola();
    await conScrittureRifiutate(p);
    await clic(p, forma("Scuola"));
    await p.keyboard.press("ArrowDown");
    await p.waitForFunction(() => document.body.dataset.protetto === "no");
    const avviso = p.locator("#avviso-protezione");
    assert.match(await avviso.innerText(), /Il lavoro non è protetto.*Salva/);
    // Other messages do not take its place.
    await p.keyboard.press("ArrowDown");
    await p.keyboard.press("Escape");
    assert.equal(await avviso.isVisible(), true);
    // Opening a file over the work: the question does not promise it back, nor does the notice after.
    const altro = testo(costruisci({ ent: { Museo: { attr: ["Nome"], id: ["Nome"] } } }));
    await apriConScelta(p, "museo.er", altro);
    await p.locator("#domanda").waitFor({ state: "visible" });
    const domanda = await p.locator("#domanda-testo").innerText();
    assert.doesNotMatch(domanda, /resterà recuperabile/);
    assert.match(domanda, /andranno perse/);
    await p.locator("#domanda-no").click();
    await p.evaluate(() => { window.rifiuta = false; });
    await clic(p, forma("Scuola"));
    await p.keyboard.press("ArrowDown");
    await p.waitForFunction(() => document.body.dataset.protetto === "si");
    assert.equal(await avviso.isVisible(), false);
    // Written again: now the promise holds.
    await apriConScelta(p, "museo.er", altro);
    await p.locator("#domanda").waitFor({ state: "visible" });
    assert.match(await p.locator("#domanda-testo").innerText(), /resterà recuperabile/);
    await p.getByRole("button", { name: "Continua" }).click();
    await p.getByRole("button", { name: "Recupera lo schema sostituito" }).click();
    await p.waitForFunction(() => document.title === "• scuola.er — Schemora");
    assert.deepEqual(p.errori, []);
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
    await p.waitForFunction(() => document.title === "• scuola.er — Schemora");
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
    const p = await paginaNellOspite();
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

// The system's Save dialog, played in the page: it answers with the name given (or the one it
// suggests), or the user cancels it; the file's write can fail when it is closed.
function pickerFinto(p, { nome = null, annulla = false, chiusuraRifiutata = false } = {}) {
    return p.evaluate(([nome, annulla, rifiutata]) => {
        window.salvati = [];
        window.richieste = [];
        window.showSaveFilePicker = async (o) => {
            window.richieste.push(o.suggestedName);
            if (annulla) throw new DOMException("The user aborted a request.", "AbortError");
            const n = nome || o.suggestedName;
            return { name: n, async createWritable() {
                let t = "";
                return { async write(x) { t += x; }, async close() { if (rifiutata) throw new DOMException("The disk is full.", "QuotaExceededError"); window.salvati.push({ nome: n, testo: t }); } };
            } };
        };
    }, [nome, annulla, chiusuraRifiutata]);
}
const cambiaQualcosa = async (p) => {
    await clic(p, forma("Scuola"));
    await p.keyboard.press("ArrowDown");
};
const barraDi = (p) => p.locator("#stato-barra").innerText();

test("a save is reported only once the file is written; one refused, cancelled or unknown leaves the work unsaved and kept", async (t) => {
    await t.test("the Save dialog the first time, then the same file; the name is the file's", async () => {
        const p = await conScuola();
        await pickerFinto(p, { nome: "Esame.er" });
        await cambiaQualcosa(p);
        await p.keyboard.press("Control+s");
        await p.waitForFunction(() => window.salvati.length === 1);
        assert.equal(await barraDi(p), "Salvato «Esame.er».");
        assert.equal(await p.title(), "Esame.er — Schemora");
        assert.deepEqual(JSON.parse((await p.evaluate(() => window.salvati[0])).testo), JSON.parse(await p.evaluate(() => window.Schemora.testo())));
        await cambiaQualcosa(p);
        await p.keyboard.press("Control+s");
        await p.waitForFunction(() => window.salvati.length === 2);
        assert.deepEqual(await p.evaluate(() => window.richieste), ["scuola.er"], "asked once");
        assert.equal(await p.title(), "Esame.er — Schemora");
        assert.deepEqual(p.errori, []);
    });
    await t.test("the Save dialog cancelled, or the write refused: said so, and still unsaved", async () => {
        for (const [caso, messaggio] of [[{ annulla: true }, /^Salvataggio annullato: le modifiche non sono salvate\.$/],
            [{ chiusuraRifiutata: true }, /^Impossibile salvare «scuola\.er»: non c'è più spazio sul disco\. Le modifiche non sono salvate/]]) {
            const p = await conScuola();
            await pickerFinto(p, caso);
            await cambiaQualcosa(p);
            await p.keyboard.press("Control+s");
            await p.waitForFunction(() => /^(Salvataggio annullato|Impossibile salvare)/.test(document.getElementById("stato-barra").textContent));
            assert.match(await barraDi(p), messaggio);
            assert.equal(await p.title(), "• scuola.er — Schemora");
            assert.equal(await p.locator("#segno-modifica").isVisible(), true);
        }
    });
    await t.test("a download the browser refuses: not taken as saved, and the work comes back after the page is gone", async () => {
        const p = await conScuola();
        await p.evaluate(() => { delete window.showSaveFilePicker; });
        const cdp = await p.context().newCDPSession(p);
        await cdp.send("Browser.setDownloadBehavior", { behavior: "deny" });
        await cambiaQualcosa(p);
        const cambiato = await p.evaluate(() => window.Schemora.testo());
        await p.keyboard.press("Control+s");
        await p.waitForFunction(() => /^Scaricato/.test(document.getElementById("stato-barra").textContent));
        assert.match(await barraDi(p), /^Scaricato «scuola\.er», se il browser lo accetta: le modifiche restano segnate come non salvate, e conservate qui/);
        assert.equal(await p.title(), "• scuola.er — Schemora");
        await p.waitForFunction(() => document.body.dataset.protetto === "si");
        // The window goes without a word; the next one offers the work back.
        const dopo = await p.context().newPage();
        await p.close({ runBeforeUnload: false });
        await dopo.goto(ambiente.url);
        await dopo.waitForFunction(() => document.body.dataset.stato === "recupero");
        assert.match(await dopo.locator("#recuperi-elenco li span").first().innerText(), /^«scuola\.er», modificato il /);
        await dopo.getByRole("button", { name: "Ripristina" }).first().click();
        await dopo.waitForFunction(() => document.body.dataset.stato === "ripristinato");
        assert.equal(await dopo.evaluate(() => window.Schemora.testo()), cambiato);
    });
    await t.test("Salva come: the Save dialog each time, the first file left as it is", async () => {
        const p = await conScuola();
        await pickerFinto(p);
        await p.keyboard.press("Control+s");
        await p.waitForFunction(() => window.salvati.length === 1);
        await pickerFinto(p, { nome: "scuola nuova.er" });
        await p.locator("#tela").focus();
        await p.keyboard.press("Control+Shift+s");
        await p.waitForFunction(() => window.salvati.length === 1);
        assert.equal((await p.evaluate(() => window.salvati[0])).nome, "scuola nuova.er");
        assert.equal(await p.title(), "scuola nuova.er — Schemora");
    });
    await t.test("Salva come without the Save dialog: the page asks the name, and downloads", async () => {
        const p = await conScuola();
        await p.evaluate(() => { delete window.showSaveFilePicker; });
        await p.locator("#tela").focus();
        const [primo] = await Promise.all([p.waitForEvent("download"), (async () => {
            await p.keyboard.press("Control+Shift+s");
            await p.locator("#domanda input").fill("scuola nuova");
            await p.keyboard.press("Enter");
        })()]);
        assert.equal(primo.suggestedFilename(), "scuola nuova.er");
        assert.equal(await p.title(), "scuola nuova.er — Schemora");
        assert.deepEqual(JSON.parse(await readFile(await primo.path(), "utf8")), SCUOLA);
    });
    await t.test("a new schema saved without the Save dialog: its name is asked the first time only", async () => {
        const p = await ambiente.pagina();
        await p.evaluate(() => { delete window.showSaveFilePicker; });
        await p.locator("#tela").focus();
        await p.keyboard.press("e");
        await p.keyboard.press("Escape");
        const [primo] = await Promise.all([p.waitForEvent("download"), (async () => {
            await p.keyboard.press("Control+s");
            await p.locator("#domanda input").fill("ospedale");
            await p.keyboard.press("Enter");
        })()]);
        assert.equal(primo.suggestedFilename(), "ospedale.er");
        assert.equal(JSON.parse(await readFile(await primo.path(), "utf8")).entita.length, 1);
        await p.locator("#tela").focus();
        const [secondo] = await Promise.all([p.waitForEvent("download"), p.keyboard.press("Control+s")]);
        assert.equal(secondo.suggestedFilename(), "ospedale.er");
        assert.equal(await p.locator("#domanda").isVisible(), false, "asked once");
    });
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

test("the work counts as protected only once its latest state is written, not an earlier one", async () => {
    const p = await nuovaPagina(ambiente.browser, null);
    // Every write's completion reaches the page 600 ms late, so that a change can come while a
    // write is still on its way.
    await p.addInitScript(() => {
        const proprieta = Object.getOwnPropertyDescriptor(IDBTransaction.prototype, "oncomplete");
        Object.defineProperty(IDBTransaction.prototype, "oncomplete", {
            set(fn) { proprieta.set.call(this, fn && ((e) => setTimeout(() => fn.call(this, e), 600))); },
            get() { return proprieta.get.call(this); },
        });
    });
    await p.goto(ambiente.url);
    await p.locator("#tela").focus();
    await p.keyboard.press("e");
    await scrivi(p, "Primo");
    // The first state's write is under way (it starts 300 ms after the change); a second change follows.
    await p.waitForTimeout(400);
    await p.keyboard.press("e");
    await scrivi(p, "Secondo");
    // The second state's own write takes at least 300 + 600 ms: "si" may not come before.
    const attesa = await p.evaluate(() => new Promise((fatto) => {
        const da = Date.now();
        const guarda = () => {
            if (document.body.dataset.protetto === "si") fatto(Date.now() - da);
            else if (Date.now() - da > 5000) fatto(-1);
            else setTimeout(guarda, 10);
        };
        guarda();
    }));
    assert.ok(attesa >= 800, "protected after " + attesa + " ms: the earlier state's write spoke for the later one");
    // And the record really holds the second state.
    const tenuti = await p.evaluate(() => new Promise((fatto) => {
        const r = indexedDB.open("schemora", 1);
        r.onsuccess = () => { const g = r.result.transaction("lavori").objectStore("lavori").getAll(); g.onsuccess = () => fatto(g.result.map((x) => x.testo.includes("Secondo"))); };
    }));
    assert.deepEqual(tenuti, [true]);
    await p.context().close();
});

test("unsaved work left by a window that is gone goes back to one window only", async () => {
    const primo = await nuovaPagina(ambiente.browser, ambiente.url);
    const contesto = primo.context();
    await primo.locator("#tela").focus();
    await primo.keyboard.press("e");
    await scrivi(primo, "Ospedale");
    const lavoro = await primo.evaluate(() => window.Schemora.testo());
    await primo.waitForFunction(() => document.body.dataset.protetto === "si");
    // Two windows open while the first is gone; both offer the work.
    const a = await contesto.newPage();
    await primo.close({ runBeforeUnload: false });
    const b = await contesto.newPage();
    for (const p of [a, b]) {
        await p.goto(ambiente.url);
        await p.waitForFunction(() => document.body.dataset.stato === "recupero");
    }
    await a.getByRole("button", { name: "Ripristina" }).click();
    await a.waitForFunction(() => document.body.dataset.stato === "ripristinato");
    assert.equal(await a.evaluate(() => window.Schemora.testo()), lavoro);
    const vuoto = await b.evaluate(() => window.Schemora.testo());
    await b.getByRole("button", { name: "Ripristina" }).click();
    await b.waitForFunction(() => /già stato ripreso/.test(document.getElementById("avviso-testo").textContent));
    assert.equal(await b.locator("#avviso-testo").innerText(), "Il lavoro su «senza nome.er» è già stato ripreso in un'altra finestra.");
    assert.equal(await b.evaluate(() => window.Schemora.testo()), vuoto);
    // A third window offers nothing while the one that took it back lives.
    const c = await contesto.newPage();
    await c.goto(ambiente.url);
    await c.waitForLoadState("load");
    await c.waitForTimeout(2500);
    assert.notEqual(await c.evaluate(() => document.body.dataset.stato), "recupero");
    await contesto.close();
});

test("the site's data cleared while the page is open: the next change is kept again, and comes back after a reload", async () => {
    const p = await ambiente.pagina();
    await p.locator("#tela").focus();
    await p.keyboard.press("e");
    await scrivi(p, "Prima");
    await p.waitForFunction(() => document.body.dataset.protetto === "si");
    // The database goes, as when the user clears the site's data.
    assert.equal(await p.evaluate(() => new Promise((fatto) => {
        const r = indexedDB.deleteDatabase("schemora");
        r.onsuccess = () => fatto("cancellato");
        r.onblocked = () => setTimeout(() => fatto("bloccato"), 2000);
    })), "cancellato");
    await p.keyboard.press("e");
    await scrivi(p, "Dopo");
    const lavoro = await p.evaluate(() => window.Schemora.testo());
    await p.waitForFunction(() => document.body.dataset.protetto === "si");
    await p.reload();
    await p.waitForFunction(() => document.body.dataset.stato === "recupero");
    await p.getByRole("button", { name: "Ripristina" }).click();
    await p.waitForFunction(() => document.body.dataset.stato === "ripristinato");
    assert.equal(await p.evaluate(() => window.Schemora.testo()), lavoro);
});

test("the page's dialogs are modal: Tab stays within, Escape closes them from any of their controls, and the keyboard goes back where it was", async (t) => {
    const p = await ambiente.pagina();
    await p.evaluate(() => { delete window.showSaveFilePicker; });
    const dentro = (id) => p.evaluate((id) => document.getElementById(id).contains(document.activeElement), id);
    await t.test("Salva come's question, from its toolbar button", async () => {
        const pulsante = p.getByRole("button", { name: "Salva come…" });
        await pulsante.focus();
        await p.keyboard.press("Enter");
        await p.locator("#domanda input").waitFor();
        for (let i = 0; i < 5; i++) {
            await p.keyboard.press(i % 2 ? "Shift+Tab" : "Tab");
            assert.equal(await dentro("domanda"), true, "Tab " + i + " stays in the dialog");
        }
        await p.locator("#domanda-no").focus();
        await p.keyboard.press("Escape");
        assert.equal(await p.locator("#domanda").isVisible(), false, "Escape on its button closes it");
        assert.equal(await pulsante.evaluate((b) => b === document.activeElement), true, "back on Salva come…");
    });
    await t.test("the list of work to recover", async () => {
        // Some work in another window of the same profile, whose page went without a word.
        const altra = await p.context().newPage();
        await altra.goto(ambiente.url);
        await altra.locator("#tela").focus();
        await altra.keyboard.press("e");
        await altra.keyboard.press("Escape");
        await altra.waitForFunction(() => document.body.dataset.protetto === "si");
        await altra.close({ runBeforeUnload: false });
        const q = await p.context().newPage();
        await q.goto(ambiente.url);
        await q.waitForFunction(() => document.body.dataset.stato === "recupero");
        for (let i = 0; i < 6; i++) {
            await q.keyboard.press("Tab");
            assert.equal(await q.evaluate(() => document.getElementById("recuperi").contains(document.activeElement)), true, "Tab " + i + " stays in the list");
        }
        await q.keyboard.press("Escape");
        assert.equal(await q.locator("#recuperi").isVisible(), false);
    });
    assert.deepEqual(p.errori, []);
});
