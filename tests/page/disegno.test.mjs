// Drawing a small schema by hand, with the mouse and the keyboard; saving it (the download),
// opening it again; undo and redo across the same steps; a picture of the result.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { conBrowser, schemaDi, clic, centro, forma, scrivi, apriConScelta, salvaConCtrlS, cartellaUscita, costruisci } from "./browser.mjs";

const ambiente = conBrowser();

// Chooses the element named da, and drags from its handle onto the element named a.
async function collegaTrascinando(p, da, a) {
    await clic(p, forma(da));
    const m = await centro(p, ".maniglia");
    const c = await centro(p, forma(a));
    await p.mouse.move(m.x, m.y);
    await p.mouse.down();
    await p.mouse.move(c.x, c.y, { steps: 8 });
    await p.mouse.up();
}

// Draws Studente(Matricola) -(1,N)- Esame{Voto} -(1,N)- Corso(Codice); returns the schema's text
// after each step, the empty one first.
async function disegnaSchema(p) {
    const passi = [await p.evaluate(() => window.Schemora.testo())];
    const passo = async () => passi.push(await p.evaluate(() => window.Schemora.testo()));
    const tela = await p.locator("#tela").boundingBox();

    await p.mouse.click(tela.x + 200, tela.y + 120);
    await p.keyboard.press("e"); // a new entity in the middle of the view, named in place
    await scrivi(p, "Studente");
    await passo();
    await p.keyboard.press("t"); // its first attribute becomes its identifier
    await scrivi(p, "Matricola");
    await passo();

    await p.mouse.dblclick(tela.x + 620, tela.y + 120); // a double click on the empty canvas: an entity there
    await scrivi(p, "Corso");
    await passo();
    await p.keyboard.press("t");
    await scrivi(p, "Codice");
    await passo();

    // Move Studente to the left by dragging it.
    const s = await centro(p, forma("Studente"));
    await p.mouse.move(s.x, s.y);
    await p.mouse.down();
    await p.mouse.move(s.x - 150, s.y + 60, { steps: 8 });
    await p.mouse.up();
    await passo();

    // Connect the two entities by dragging from Studente's handle to Corso: a new relationship.
    await collegaTrascinando(p, "Studente", "Corso");
    await scrivi(p, "Esame");
    await passo();

    // Cardinalities: Studente's with a click on its label on the canvas and one in its menu,
    // Corso's through the relationship's panel.
    await clic(p, ".card >> nth=0");
    await p.getByRole("menuitemradio", { name: "(1,N)" }).click();
    await passo();
    await clic(p, forma("Esame"));
    await p.locator("#proprieta button.collegamento", { hasText: "Corso" }).click();
    await p.getByRole("button", { name: "(1,N)" }).click();
    await passo();

    // An attribute of the relationship, with the keyboard.
    await clic(p, forma("Esame"));
    await p.keyboard.press("t");
    await scrivi(p, "Voto");
    await passo();
    return passi.filter((t, i) => i === 0 || t !== passi[i - 1]);
}

function nomi(schema) {
    const ent = new Map(schema.entita.map((e) => [e.id, e]));
    return {
        entita: schema.entita.map((e) => ({
            nome: e.nome,
            attributi: e.attributi.map((a) => a.nome),
            identificatore: e.identificatore.attributi.map((id) => e.attributi.find((a) => a.id === id).nome),
        })),
        relazioni: schema.relazioni.map((r) => ({
            nome: r.nome,
            attributi: r.attributi.map((a) => a.nome),
            partecipazioni: r.partecipazioni.map((q) => [ent.get(q.entita).nome, q.min, q.max]),
        })),
    };
}

test("a schema drawn by hand is saved as a download and opens again the same, positions included", async () => {
    const p = await ambiente.pagina();
    await disegnaSchema(p);
    const disegnato = await schemaDi(p);
    assert.deepEqual(nomi(disegnato), {
        entita: [
            { nome: "Studente", attributi: ["Matricola"], identificatore: ["Matricola"] },
            { nome: "Corso", attributi: ["Codice"], identificatore: ["Codice"] },
        ],
        relazioni: [{ nome: "Esame", attributi: ["Voto"], partecipazioni: [["Studente", 1, "N"], ["Corso", 1, "N"]] }],
    });
    const [studente, corso] = disegnato.entita;
    assert.ok(studente.x < corso.x - 200, "Studente was dragged to the left of Corso");
    assert.equal(studente.x % 10, 0, "positions snap to the grid");
    assert.match(await p.title(), /^• senza nome\.er — Schemora$/);
    assert.equal(await p.locator("#stato-barra").innerText(), "Scelto: attributo «Voto»", "the status bar names the choice as renamed");

    await p.screenshot({ path: path.join(cartellaUscita(), "schema-disegnato.png") });

    const salvato = await salvaConCtrlS(p);
    assert.equal(salvato.nome, "senza nome.er");
    assert.deepEqual(JSON.parse(salvato.testo), disegnato);
    assert.equal(await p.title(), "senza nome.er — Schemora", "no mark once saved");

    // A new schema, then the saved file again through "Apri".
    await p.keyboard.press("Control+n");
    assert.deepEqual((await schemaDi(p)).entita, []);
    await apriConScelta(p, "esame.er", salvato.testo);
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    assert.deepEqual(await schemaDi(p), disegnato);
    assert.equal(await p.title(), "esame.er — Schemora");
    assert.equal(await p.locator("#strato-nodi text.nome").count(), 3);
    assert.deepEqual(p.errori, []);
});

test("undo and redo go back and forth across every step of the drawing", async () => {
    const p = await ambiente.pagina();
    const passi = await disegnaSchema(p);
    assert.ok(passi.length >= 9, "each step changed the schema");
    await p.locator("#tela").focus();
    for (let i = passi.length - 2; i >= 0; i--) {
        await p.keyboard.press("Control+z");
        assert.equal(await p.evaluate(() => window.Schemora.testo()), passi[i], "undo back to step " + i);
    }
    await p.keyboard.press("Control+z"); // nothing more to undo
    assert.equal(await p.evaluate(() => window.Schemora.testo()), passi[0]);
    for (let i = 1; i < passi.length; i++) {
        await p.keyboard.press(i % 2 ? "Control+y" : "Control+Shift+z");
        assert.equal(await p.evaluate(() => window.Schemora.testo()), passi[i], "redo to step " + i);
    }
    // A change after an undo drops what could be redone.
    await p.keyboard.press("Control+z");
    await clic(p, forma("Corso"));
    await p.keyboard.press("Delete");
    await p.keyboard.press("Control+y");
    const dopo = await schemaDi(p);
    assert.deepEqual(dopo.entita.map((e) => e.nome), ["Studente"]);
    assert.deepEqual(dopo.relazioni[0].partecipazioni.length, 1, "the participation of the deleted entity went with it");
});

test("selection, copy and paste, nudging, and renaming with F2", async () => {
    const p = await ambiente.pagina();
    await disegnaSchema(p);
    const prima = await schemaDi(p);
    const tela = await p.locator("#tela").boundingBox();
    // A rubber band around everything, then copy and paste: a second copy with new names and ids.
    await p.mouse.move(tela.x + 5, tela.y + 5);
    await p.mouse.down();
    await p.mouse.move(tela.x + tela.width - 5, tela.y + tela.height - 5, { steps: 5 });
    await p.mouse.up();
    await p.keyboard.press("Control+c");
    await p.keyboard.press("Control+v");
    const incollato = await schemaDi(p);
    assert.deepEqual(incollato.entita.map((e) => e.nome), ["Studente", "Corso", "Studente 2", "Corso 2"]);
    assert.equal(incollato.relazioni.length, 2);
    assert.equal(new Set([...incollato.entita, ...incollato.relazioni].map((x) => x.id)).size, 6);
    // Arrows move what is chosen by one grid step.
    await p.keyboard.press("ArrowRight");
    const mosso = await schemaDi(p);
    assert.equal(mosso.entita[2].x, incollato.entita[2].x + 10);
    assert.equal(mosso.entita[0].x, prima.entita[0].x, "what was not chosen stays");
    // Shift+click adds to the selection; Ctrl+A takes all; Esc none; F2 renames.
    await p.keyboard.press("Escape");
    await clic(p, forma("Studente"));
    await clic(p, forma("Corso"), { modifiers: ["Shift"] });
    assert.match(await p.locator("#proprieta").innerText(), /2 elementi scelti/);
    await p.keyboard.press("Control+a");
    assert.match(await p.locator("#proprieta").innerText(), /6 elementi scelti/);
    await p.keyboard.press("Escape");
    await clic(p, forma("Corso"));
    await p.keyboard.press("F2");
    await p.keyboard.press("Control+a");
    await scrivi(p, "Insegnamento");
    assert.equal((await schemaDi(p)).entita[1].nome, "Insegnamento");
});

test("a schema drawn with the keyboard alone", async () => {
    const p = await ambiente.pagina();
    // Tab reaches the canvas, with a visible focus ring.
    for (let i = 0; i < 40 && !(await p.evaluate(() => document.activeElement.id === "tela")); i++) await p.keyboard.press("Tab");
    assert.equal(await p.evaluate(() => document.activeElement.id), "tela");
    assert.notEqual(await p.evaluate(() => getComputedStyle(document.activeElement).outlineStyle), "none");
    await p.keyboard.press("e");
    await scrivi(p, "Cliente");
    // After an attribute's name, the next one's is asked; Escape ends them.
    await p.keyboard.press("t");
    await scrivi(p, "Codice");
    await p.keyboard.press("Escape");
    await p.keyboard.press("e"); // placed beside the first, not on it
    await scrivi(p, "Ordine");
    await p.keyboard.press("t");
    await scrivi(p, "Numero");
    await p.keyboard.press("Escape");
    await p.keyboard.press("Control+a");
    await p.keyboard.press("r"); // a relationship between the chosen entities
    await scrivi(p, "Effettua");
    // Named, it asks its cardinalities at once; Escape leaves them for later. Tab moves the choice
    // among the elements; the panel's quick picks set a cardinality.
    assert.match(await p.locator("#menu-cardinalita").getAttribute("aria-label"), /«Cliente» in «Effettua»/);
    await p.keyboard.press("Escape");
    assert.equal(await p.locator("#menu-cardinalita").isVisible(), false);
    await p.keyboard.press("Escape");
    await p.keyboard.press("Tab");
    assert.match(await p.locator("#stato-barra").innerText(), /Scelto: entità «Cliente»/);
    await p.keyboard.press("Tab");
    await p.keyboard.press("Tab");
    assert.match(await p.locator("#stato-barra").innerText(), /Scelto: relazione «Effettua»/);
    const partecipazione = p.locator("#proprieta button.collegamento", { hasText: "Cliente" });
    for (let i = 0; i < 10 && !(await partecipazione.evaluate((b) => b === document.activeElement)); i++) await p.keyboard.press("Tab");
    await p.keyboard.press("Enter");
    assert.equal(await p.evaluate(() => document.activeElement.textContent), "(0,1)");
    await p.keyboard.press("Tab");
    await p.keyboard.press("Enter");
    const s = await schemaDi(p);
    assert.deepEqual(nomi(s), {
        entita: [
            { nome: "Cliente", attributi: ["Codice"], identificatore: ["Codice"] },
            { nome: "Ordine", attributi: ["Numero"], identificatore: ["Numero"] },
        ],
        relazioni: [{ nome: "Effettua", attributi: [], partecipazioni: [["Cliente", 1, 1], ["Ordine", 0, "N"]] }],
    });
    const [a, b] = await p.locator("#strato-nodi g.ent > rect").evaluateAll((xs) => xs.map((x) => x.getBoundingClientRect().toJSON()));
    assert.ok(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top, "the entities do not overlap");
    assert.deepEqual(p.errori, []);
});

test("the properties panel refuses values it cannot take, says why, and keeps the schema", async (t) => {
    const p = await ambiente.pagina();
    await disegnaSchema(p);
    const casi = [
        ["a negative minimum", "min", "-1", /cardinalità minima dev'essere un intero non negativo/],
        ["a maximum that is not a number nor N", "max", "molti", /cardinalità massima dev'essere un intero oppure N/],
    ];
    await clic(p, ".card >> nth=0");
    for (const [etichetta, campo, valore, messaggio] of casi) {
        await t.test(etichetta, async () => {
            const prima = await p.evaluate(() => window.Schemora.testo());
            await p.locator(`#proprieta input[data-campo="${campo}"]`).fill(valore);
            await p.keyboard.press("Enter");
            assert.match(await p.locator("#stato-barra").innerText(), messaggio);
            assert.equal(await p.evaluate(() => window.Schemora.testo()), prima);
        });
    }
    await clic(p, forma("Corso"));
    await p.locator('#proprieta input[data-campo="nome"]').fill("  ");
    await p.keyboard.press("Enter");
    assert.match(await p.locator("#stato-barra").innerText(), /Il nome non può essere vuoto/);
    // The schema keeps its name; the field keeps what was written, marked, to be mended.
    assert.equal(await p.locator('#proprieta input[data-campo="nome"]').inputValue(), "  ");
    assert.equal(await p.locator('#proprieta input[data-campo="nome"]').getAttribute("aria-invalid"), "true");
    assert.equal(await p.locator(forma("Corso")).count(), 1);
});

test("generalizations, recursive relationships, composite and multivalued attributes, external identifiers, from the editor", async (t) => {
    const p = await ambiente.pagina();
    const tela = await p.locator("#tela").boundingBox();
    const entita = async (nome, x, y, attributo) => {
        await p.mouse.dblclick(tela.x + x, tela.y + y);
        await scrivi(p, nome);
        if (attributo) {
            await p.keyboard.press("t");
            await scrivi(p, attributo);
        }
    };
    await entita("Persona", 400, 80, "CF");
    await entita("Studente", 250, 300);
    await entita("Docente", 600, 300);

    await t.test("a generalization: the parent first, then the children, and G", async () => {
        await clic(p, forma("Persona"));
        await clic(p, forma("Studente"), { modifiers: ["Shift"] });
        await clic(p, forma("Docente"), { modifiers: ["Shift"] });
        await p.keyboard.press("g");
        await p.getByLabel("Totale (altrimenti parziale)").check();
        const [g] = (await schemaDi(p)).generalizzazioni;
        const s = await schemaDi(p);
        const nome = (id) => s.entita.find((e) => e.id === id).nome;
        assert.deepEqual([nome(g.padre), g.figli.map(nome), g.totale, g.esclusiva], ["Persona", ["Studente", "Docente"], true, true]);
        assert.equal(await p.locator("#strato-linee .gen text.cop").textContent(), "(t,e)");
    });

    await t.test("a recursive relationship: from an entity's handle back onto it", async () => {
        await collegaTrascinando(p, "Docente", "Docente");
        await scrivi(p, "Supervisione");
        const r = (await schemaDi(p)).relazioni[0];
        assert.equal(r.partecipazioni.length, 2);
        assert.equal(new Set(r.partecipazioni.map((q) => q.entita)).size, 1);
        // Roles from the panel: each participation through the relationship's list.
        for (const [i, ruolo] of [[0, "supervisore"], [1, "supervisionato"]]) {
            await clic(p, forma("Supervisione"));
            await p.locator("#proprieta button.collegamento").nth(i).click();
            await p.locator('#proprieta input[data-campo="ruolo"]').fill(ruolo);
            await p.keyboard.press("Enter");
        }
        assert.deepEqual((await schemaDi(p)).relazioni[0].partecipazioni.map((q) => q.ruolo), ["supervisore", "supervisionato"]);
        assert.deepEqual(await p.locator("#strato-linee text.ruolo").allTextContents(), ["supervisore", "supervisionato"]);
    });

    await t.test("composite and multivalued attributes from the panel", async () => {
        await clic(p, forma("Persona"));
        await p.keyboard.press("t");
        await scrivi(p, "Indirizzo");
        await p.locator('#proprieta input[data-campo="componenti"]').fill("Via, CAP");
        await p.keyboard.press("Enter");
        await clic(p, forma("Persona"));
        await p.keyboard.press("t");
        await scrivi(p, "Telefono");
        await p.getByRole("button", { name: "(0,N)" }).click();
        const persona = (await schemaDi(p)).entita[0];
        assert.deepEqual(persona.attributi.map((a) => [a.nome, a.min, a.max, (a.componenti || []).map((c) => c.nome)]),
            [["CF", 1, 1, []], ["Indirizzo", 1, 1, ["Via", "CAP"]], ["Telefono", 0, "N", []]]);
        // The components hang from the composite attribute's circle, each a circle of its own.
        assert.deepEqual(await p.locator("#strato-nodi g.att.comp text").allTextContents(), ["Via", "CAP"]);
        assert.ok((await p.locator("#strato-nodi g.att:not(.comp) text").allTextContents()).includes("Indirizzo"));
        assert.ok((await p.locator("#strato-nodi g.att text").allTextContents()).includes("Telefono (0,N)"));
    });

    await t.test("an external identifier through the panel", async () => {
        await entita("Tesi", 250, 520, "Titolo");
        await clic(p, forma("Studente"));
        await clic(p, forma("Tesi"), { modifiers: ["Shift"] });
        await p.keyboard.press("r");
        await scrivi(p, "Scrive");
        await clic(p, forma("Scrive"));
        await p.locator("#proprieta button.collegamento", { hasText: "Tesi" }).click();
        await p.getByRole("button", { name: "(1,1)" }).click();
        await clic(p, forma("Tesi"));
        await p.getByLabel("tramite «Scrive»").check();
        const s = await schemaDi(p);
        const tesi = s.entita.find((e) => e.nome === "Tesi");
        const scrive = s.relazioni.find((r) => r.nome === "Scrive");
        assert.deepEqual(tesi.identificatore.relazioni, [scrive.id]);
        assert.equal(await p.locator("#strato-linee path.lin.est").count(), 1, "drawn as an external identifier");
    });
});

// Do the segments a-b and c-d cross?
function incrociano(a, b, c, d) {
    const lato = (p, q, r) => Math.sign((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x));
    return lato(a, b, c) !== lato(a, b, d) && lato(c, d, a) !== lato(c, d, b);
}

test("identifiers: one attribute a filled circle; several, and an external one, a bar across their lines", async (t) => {
    const p = await ambiente.pagina();
    const auto = (id, est) => costruisci({
        ent: { Auto: { x: 300, y: 100, attr: ["Targa", "Modello", "Nazione"], id }, Marca: { x: 300, y: 400, attr: ["Nome"], id: ["Nome"] } },
        rel: { Produce: { x: 310, y: 250, part: [["Auto", 1, 1], ["Marca", 0, "N"]], est } },
    });
    const casi = [
        ["one attribute", auto(["Targa"]), 1, ["Targa"], false],
        ["two attributes", auto(["Targa", "Nazione"]), 0, ["Targa", "Nazione"], false],
        ["three attributes", auto(["Targa", "Modello", "Nazione"]), 0, ["Targa", "Modello", "Nazione"], false],
        ["an attribute and the participation", auto(["Targa"], "Auto"), 0, ["Targa"], true],
        ["none", auto([]), 0, [], false],
    ];
    for (const [etichetta, schema, pieni, membri, esterno] of casi) {
        await t.test(etichetta, async () => {
            await apriConScelta(p, "auto.er", JSON.stringify(schema));
            await p.waitForFunction(() => document.body.dataset.stato === "aperto");
            const disegno = await p.evaluate(() => {
                const auto = [...document.querySelectorAll("#strato-nodi g.ent")].find((g) => g.textContent === "Auto").parentElement;
                const punti = (d) => d.slice(1).split("L").map((q) => { const [x, y] = q.split(" ").map(Number); return { x, y }; });
                const linea = (l) => [{ x: +l.getAttribute("x1"), y: +l.getAttribute("y1") }, { x: +l.getAttribute("x2"), y: +l.getAttribute("y2") }];
                return {
                    pieni: auto.querySelectorAll("g.att circle.id").length,
                    barra: [...auto.querySelectorAll("path.idcomp")].map((b) => punti(b.getAttribute("d"))),
                    linee: Object.fromEntries([...auto.querySelectorAll("g.att")].map((g) => [g.querySelector("text").textContent, linea(g.querySelector("line"))])),
                    partecipazione: punti(document.querySelector('#strato-linee path.lin').getAttribute("d")),
                };
            });
            assert.equal(disegno.pieni, pieni, "filled circles");
            const attraversati = membri.length + (esterno ? 1 : 0);
            assert.equal(disegno.barra.length, attraversati > 1 ? 1 : 0, "bars");
            if (attraversati > 1) {
                const barra = disegno.barra[0];
                const taglia = ([a, b]) => barra.some((q, i) => i > 0 && incrociano(barra[i - 1], q, a, b));
                for (const nome of ["Targa", "Modello", "Nazione"]) {
                    assert.equal(taglia(disegno.linee[nome]), membri.includes(nome), "the bar crosses the line of " + nome + " only if it is a member");
                }
                assert.equal(taglia(disegno.partecipazione), esterno, "the bar crosses the participation only for an external identifier");
            }
            await p.evaluate(() => { document.body.dataset.stato = ""; });
        });
    }
});

test("a relationship's lines follow an entity whose id looks like another element's drawing key", async () => {
    // The ids of one kind of element may be anything: "Lr1" beside a relationship "r1".
    const s = { formato: "schemora-er", versione: 1, generalizzazioni: [],
        entita: [
            { id: "Lr1", nome: "Alfa", x: 40, y: 40, attributi: [], identificatore: { attributi: [], relazioni: [] } },
            { id: "e2", nome: "Beta", x: 440, y: 40, attributi: [], identificatore: { attributi: [], relazioni: [] } }],
        relazioni: [{ id: "r1", nome: "Lega", x: 240, y: 200, attributi: [],
            partecipazioni: [{ id: "p1", entita: "Lr1", min: 0, max: "N" }, { id: "p2", entita: "e2", min: 1, max: 1 }] }] };
    const p = await ambiente.pagina();
    await apriConScelta(p, "chiavi.er", JSON.stringify(s));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    assert.deepEqual(await p.locator("#strato-nodi text.nome").allTextContents(), ["Alfa", "Beta", "Lega"]);
    const linea = () => p.locator('#strato-linee g.par[data-id="p1"] path.lin').getAttribute("d");
    const prima = await linea();
    await clic(p, forma("Alfa"));
    for (let i = 0; i < 6; i++) await p.keyboard.press("ArrowDown");
    assert.equal((await schemaDi(p)).entita[0].y, 100);
    assert.notEqual(await linea(), prima, "the line moved with the entity");
    assert.equal(await p.locator("#strato-linee g.par").count(), 2);
    assert.deepEqual(p.errori, []);
});

test("attributes typed one after the other, and a new relationship's cardinalities picked right after its name", async (t) => {
    const p = await ambiente.pagina();
    await p.locator("#tela").focus();
    await p.keyboard.press("e");
    await scrivi(p, "Studente");
    await t.test("after each attribute's name the next one's is asked; Enter on nothing ends them", async () => {
        await p.keyboard.press("t");
        for (const nome of ["Matricola", "Nome", "Cognome"]) await scrivi(p, nome);
        assert.match(await p.locator("#rinomina").getAttribute("aria-label"), /^Nome del prossimo attributo di «Studente»/);
        await p.keyboard.press("Enter");
        assert.equal(await p.locator("#rinomina").isVisible(), false);
        assert.equal(await p.evaluate(() => document.activeElement.id), "tela");
        const s = await schemaDi(p);
        assert.deepEqual(nomi(s).entita, [{ nome: "Studente", attributi: ["Matricola", "Nome", "Cognome"], identificatore: ["Matricola"] }]);
        // Each attribute is a step of its own.
        await p.keyboard.press("Control+z");
        assert.deepEqual(nomi(await schemaDi(p)).entita[0].attributi, ["Matricola", "Nome"]);
        await p.keyboard.press("Control+y");
    });
    await t.test("a name typed and left by a click is kept, and asks for no other", async () => {
        await clic(p, forma("Studente"));
        await p.keyboard.press("t");
        await scrivi(p, "Email");
        await p.keyboard.type("Telefono");
        await p.mouse.click(5, 300);
        assert.deepEqual(nomi(await schemaDi(p)).entita[0].attributi, ["Matricola", "Nome", "Cognome", "Email", "Telefono"]);
        assert.equal(await p.locator("#rinomina").isVisible(), false);
    });
    await t.test("the relationship named, then each participation's cardinality from the keyboard", async () => {
        await p.locator("#tela").focus();
        await p.keyboard.press("Escape");
        await p.keyboard.press("e");
        await scrivi(p, "Corso");
        await p.keyboard.press("Control+a");
        await p.keyboard.press("r");
        await scrivi(p, "Esame");
        const menu = p.locator("#menu-cardinalita");
        assert.match(await menu.getAttribute("aria-label"), /«Studente» in «Esame»/);
        // (0,1) (1,1) (0,N) (1,N) Altro…: up from the last one to (0,N).
        await p.keyboard.press("End");
        await p.keyboard.press("ArrowUp");
        await p.keyboard.press("ArrowUp");
        await p.keyboard.press("Enter");
        await p.waitForFunction(() => /«Corso» in «Esame»/.test(document.getElementById("menu-cardinalita").getAttribute("aria-label")) && !document.getElementById("menu-cardinalita").hidden);
        // Up from "Altro…", the last: (1,N).
        await p.keyboard.press("End");
        await p.keyboard.press("ArrowUp");
        await p.keyboard.press("Enter");
        await p.waitForFunction(() => document.getElementById("menu-cardinalita").hidden);
        assert.deepEqual(nomi(await schemaDi(p)).relazioni, [{ nome: "Esame", attributi: [], partecipazioni: [["Studente", 0, "N"], ["Corso", 1, "N"]] }]);
        assert.equal(await p.evaluate(() => document.activeElement.id), "tela");
    });
    assert.deepEqual(p.errori, []);
});

test("what is made is said as made: the status bar, a live region, names its kind and how to name it", async () => {
    const p = await ambiente.pagina();
    await p.locator("#tela").focus();
    const barra = () => p.locator("#stato-barra").innerText();
    await p.keyboard.press("e");
    assert.equal(await barra(), "Nuova entità: scrivi il nome e premi Invio; con Esc resta «Entità».");
    await p.keyboard.type("Studente");
    await p.keyboard.press("Enter");
    assert.equal(await barra(), "Scelto: entità «Studente»");
    await p.keyboard.press("t");
    assert.equal(await barra(), "Nuovo attributo: scrivi il nome e premi Invio; con Esc resta «attributo».");
    await p.keyboard.press("Escape");
    assert.deepEqual(p.errori, []);
});
