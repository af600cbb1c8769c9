// Attributes and components are moved by hand: dragged, nudged with the arrows, carried by
// undo, redo, copy and paste, kept in the file as an offset from their owner; a file where
// nothing moved is saved back as it was.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { conBrowser, schemaDi, clic, centro, forma, apriConScelta, salvaConCtrlS, costruisci, cartellaUscita, senzaPosti } from "./browser.mjs";

const ambiente = conBrowser();

const LIBRO = costruisci({
    ent: {
        Libro: { x: 200, y: 200, attr: ["ISBN", "Titolo", "Autore"], id: ["ISBN"], comp: { Autore: ["Nome", "Cognome"] } },
        Editore: { x: 600, y: 200, attr: ["Nome"], id: ["Nome"] },
    },
    rel: { Pubblica: { x: 400, y: 200, part: [["Libro", 1, 1], ["Editore", 0, "N"]] } },
});
const testo = (s) => JSON.stringify(s, null, 2) + "\n";

async function conLibro() {
    const p = await ambiente.pagina();
    await apriConScelta(p, "libro.er", testo(LIBRO));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    return p;
}

const cerchio = (nome) => `#strato-nodi g.att:has(> text:text-is("${nome}")) > circle`;
const dove = async (p, nome) => centro(p, cerchio(nome));
const attributo = (s, nome) => s.entita.flatMap((e) => e.attributi.flatMap((a) => [a, ...(a.componenti || [])])).find((a) => a.nome === nome);

async function trascina(p, da, dx, dy) {
    await p.mouse.move(da.x, da.y);
    await p.mouse.down();
    await p.mouse.move(da.x + dx, da.y + dy, { steps: 6 });
    await p.mouse.up();
}

test("a file where nothing moved is saved back byte for byte, with no offsets", async () => {
    const p = await conLibro();
    const salvato = await salvaConCtrlS(p);
    assert.equal(salvato.testo, testo(LIBRO));
    assert.deepEqual(p.errori, []);
});

test("an attribute dragged keeps its place as an offset from its owner, which takes it along", async () => {
    const p = await conLibro();
    const prima = await dove(p, "Titolo");
    await trascina(p, prima, 0, -70);
    const dopo = await dove(p, "Titolo");
    assert.ok(Math.abs(dopo.x - prima.x) < 1.5 && Math.abs(dopo.y - (prima.y - 70)) < 1.5, "the circle followed the pointer");
    const s1 = await schemaDi(p);
    const o = attributo(s1, "Titolo").scostamento;
    assert.ok(o && Number.isInteger(o.x) && Number.isInteger(o.y), "an offset in whole units: " + JSON.stringify(o));
    assert.equal(attributo(s1, "ISBN").scostamento, undefined, "the others keep automatic places");
    assert.deepEqual(s1.entita[0].x, LIBRO.entita[0].x, "the owner did not move");

    // The owner dragged: the attribute goes with it, its offset unchanged.
    const libro = await centro(p, forma("Libro"));
    await trascina(p, libro, 40, 60);
    const s2 = await schemaDi(p);
    assert.deepEqual(attributo(s2, "Titolo").scostamento, o);
    const mosso = await dove(p, "Titolo"), libroMosso = await centro(p, forma("Libro"));
    const [dx, dy] = [libroMosso.x - libro.x, libroMosso.y - libro.y];
    assert.ok(dx > 20 && dy > 30, "the owner moved (on the grid)");
    assert.ok(Math.abs(mosso.x - dopo.x - dx) < 1 && Math.abs(mosso.y - dopo.y - dy) < 1, "the circle moved as its owner did");

    // Arrows nudge the chosen attribute; undo and redo go through the same steps.
    await clic(p, cerchio("Titolo"));
    await p.keyboard.press("ArrowRight");
    await p.keyboard.press("Shift+ArrowUp");
    assert.deepEqual(attributo(await schemaDi(p), "Titolo").scostamento, { x: o.x + 10, y: o.y - 1 });
    for (const atteso of [{ x: o.x + 10, y: o.y }, o]) {
        await p.keyboard.press("Control+z");
        assert.deepEqual(attributo(await schemaDi(p), "Titolo").scostamento, atteso);
    }
    await p.keyboard.press("Control+z"); // the owner's move
    await p.keyboard.press("Control+z"); // the drag of the attribute
    assert.equal(attributo(await schemaDi(p), "Titolo").scostamento, undefined);
    await p.keyboard.press("Control+y");
    assert.deepEqual(attributo(await schemaDi(p), "Titolo").scostamento, o);
    assert.deepEqual(p.errori, []);
});

test("a component is dragged on its own; copy and paste carry the offsets; the file opens them again", async () => {
    const p = await conLibro();
    const nome = await dove(p, "Nome");
    await trascina(p, nome, 30, 30);
    const s1 = await schemaDi(p);
    const o = attributo(s1, "Nome").scostamento;
    assert.ok(o, "the component has an offset");
    assert.equal(attributo(s1, "Autore").scostamento, undefined, "its attribute keeps its automatic place");

    await clic(p, forma("Libro"));
    await p.keyboard.press("Control+c");
    await p.keyboard.press("Control+v");
    const s2 = await schemaDi(p);
    const copia = s2.entita.find((e) => e.nome === "Libro 2");
    assert.deepEqual(copia.attributi.find((a) => a.nome === "Autore").componenti.find((c) => c.nome === "Nome").scostamento, o);

    const salvato = await salvaConCtrlS(p);
    await p.keyboard.press("Control+n");
    await apriConScelta(p, "libro.er", salvato.testo);
    await p.waitForFunction(() => document.body.dataset.stato === "aperto" && document.title.startsWith("libro.er"));
    assert.deepEqual(senzaPosti(await p.evaluate(() => window.Schemora.testo())), s2);
    assert.deepEqual(p.errori, []);
});

test("an offset that is not a pair of numbers is refused with a clear message", async (t) => {
    const p = await ambiente.pagina();
    const casi = [["a text", "in alto"], ["a missing y", { x: 3 }], ["not finite", { x: 1, y: "N" }]];
    for (const [nome, valore] of casi) {
        await t.test(nome, async () => {
            const s = JSON.parse(JSON.stringify(LIBRO));
            s.entita[0].attributi[1].scostamento = valore;
            await apriConScelta(p, "rotto.er", JSON.stringify(s));
            await p.waitForFunction(() => document.body.dataset.stato === "errore");
            assert.match(await p.locator("#avviso-testo").innerText(), /attributo «Titolo»: la posizione \(«scostamento»\) non è una coppia di numeri/);
            await p.evaluate(() => { document.body.dataset.stato = ""; });
        });
    }
});

// Where the circles of an element's attributes are, from the middle of its shape (drawn SVG).
const postiDi = (p, nome) => p.evaluate((nome) => {
    const g = [...document.querySelectorAll("#strato-nodi g.ent")].find((x) => x.querySelector(":scope > text.nome").textContent === nome);
    const r = g.querySelector(":scope > rect");
    const cx = +r.getAttribute("x") + +r.getAttribute("width") / 2, cy = +r.getAttribute("y") + +r.getAttribute("height") / 2;
    const out = {};
    for (let n = g.nextElementSibling; n && !n.classList.contains("ent") && !n.classList.contains("rel"); n = n.nextElementSibling) {
        for (const a of n.matches("g.att") ? [n] : n.querySelectorAll("g.att")) {
            const c = a.querySelector("circle");
            out[a.querySelector("text").textContent] = [Math.round(+c.getAttribute("cx") - cx), Math.round(+c.getAttribute("cy") - cy)];
        }
    }
    return out;
}, nome);

test("automatic places hold still while their owner is dragged past other shapes, and from one drawing to the next", async () => {
    // Corso's attributes would go to other sides as it passes Aula and its attributes.
    const s = costruisci({
        ent: {
            Corso: { x: 80, y: 300, attr: ["Codice", "Titolo", "Crediti", "Anno", "Semestre"], id: ["Codice"], comp: { Titolo: ["Breve", "Esteso"] } },
            Aula: { x: 520, y: 300, attr: ["Numero", "Piano", "Posti", "Edificio"], id: ["Numero"] },
            Docente: { x: 520, y: 120, attr: ["Matricola", "Cognome"], id: ["Matricola"] },
        },
        rel: { Tenuta: { x: 300, y: 120, part: [["Corso", 1, 1], ["Docente", 0, "N"]] } },
    });
    const p = await ambiente.pagina();
    await apriConScelta(p, "corsi.er", testo(s));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    await clic(p, forma("Corso"));
    const all0 = await postiDi(p, "Corso");
    assert.equal(Object.keys(all0).length, 7, "five attributes and two components drawn");
    // A redraw without any change (another choice) keeps every place.
    await clic(p, forma("Aula"));
    await clic(p, forma("Corso"));
    assert.deepEqual(await postiDi(p, "Corso"), all0);

    const da = await centro(p, forma("Corso"));
    const k = await p.evaluate(() => document.getElementById("vista").transform.baseVal.consolidate().matrix.a);
    await p.mouse.move(da.x, da.y);
    await p.mouse.down();
    const salti = [];
    // Rightwards through Aula's row, up across Docente's attributes and back down.
    const passi = [];
    for (let i = 1; i <= 30; i++) passi.push([i * 22, 0]);
    for (let i = 1; i <= 10; i++) passi.push([660, -i * 20]);
    for (let i = 9; i >= 0; i--) passi.push([660, -i * 20]);
    for (const [dx, dy] of passi) {
        await p.mouse.move(da.x + dx * k, da.y + dy * k);
        await p.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
        const ora = await postiDi(p, "Corso");
        for (const [nome, o] of Object.entries(all0)) {
            if (!ora[nome] || Math.abs(ora[nome][0] - o[0]) > 1 || Math.abs(ora[nome][1] - o[1]) > 1) salti.push(`${nome} at (${dx},${dy}): ${o} -> ${ora[nome]}`);
        }
    }
    await p.mouse.up();
    await p.screenshot({ path: path.join(cartellaUscita(), "trascinata.png") });
    assert.deepEqual(salti, [], "no attribute changed its place during the drag");
    assert.equal((await schemaDi(p)).entita[0].attributi.some((a) => a.scostamento), false, "no place was written into the file");
    // Dropped, what now sits over something finds another place: nothing collides.
    const c = await p.evaluate(() => window.Schemora.collisioni());
    assert.equal(c.totale, 0, JSON.stringify(c.elenco));
    assert.deepEqual(p.errori, []);
});

test("a component chosen shows its name in the properties panel, to change there, and the way to its attribute", async () => {
    const s = JSON.parse(JSON.stringify(LIBRO));
    // A name that looks like markup is shown as it is written.
    s.entita[0].attributi[2].componenti[1].nome = "<b>Cognome</b>";
    const p = await ambiente.pagina();
    await apriConScelta(p, "libro.er", testo(s));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    await clic(p, cerchio("<b>Cognome</b>"));
    const pannello = p.locator("#proprieta");
    assert.equal(await pannello.locator(".tipo").innerText(), "Componente di «Autore» (attributo di «Libro»)");
    assert.equal(await pannello.locator("b").count(), 0, "no markup from the name");
    const nome = pannello.getByLabel("Nome");
    assert.equal(await nome.inputValue(), "<b>Cognome</b>");
    await nome.fill("Cognome");
    await nome.press("Enter");
    await nome.blur();
    assert.equal(attributo(await schemaDi(p), "Cognome").id, s.entita[0].attributi[2].componenti[1].id, "renamed from the panel");
    assert.equal(await p.locator(cerchio("Cognome")).count(), 1, "drawn with its new name");
    await p.keyboard.press("Control+z");
    assert.ok(attributo(await schemaDi(p), "<b>Cognome</b>"), "one step, undone");
    await pannello.getByRole("button", { name: "Autore" }).click();
    assert.equal(await pannello.locator(".tipo").innerText(), "Attributo di «Libro»");
    assert.deepEqual(p.errori, []);
});

test("new attributes of an entity at the edge of the view land in view, chosen and ready to be named", async () => {
    const p = await conLibro();
    const tela = await p.locator("#tela").boundingBox();
    // Editore's right side at the right edge of the canvas.
    const editore = await p.locator(forma("Editore")).boundingBox();
    await p.mouse.move(tela.x + tela.width / 2, tela.y + tela.height / 2);
    await p.mouse.wheel(editore.x + editore.width - (tela.x + tela.width) + 10, 0);
    await p.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    await clic(p, forma("Editore"));
    const { scrivi } = await import("./browser.mjs");
    // T makes the first; after each name, the next one's is asked.
    await p.keyboard.press("t");
    for (const nome of ["Sede", "Telefono", "Fondazione", "Direttore"]) {
        assert.equal(await p.locator("#rinomina").isVisible(), true, nome + ": ready to be named");
        await scrivi(p, nome);
        const g = p.locator(`#strato-nodi g.att.scelto:has(> text:text-is("${nome}"))`);
        assert.equal(await g.count(), 1, nome + " is drawn and chosen");
        for (const parte of ["circle", "text"]) {
            const b = await g.locator(parte).boundingBox();
            assert.ok(b.x >= tela.x && b.y >= tela.y && b.x + b.width <= tela.x + tela.width && b.y + b.height <= tela.y + tela.height,
                `${nome}'s ${parte} is in view: ${JSON.stringify(b)}`);
        }
    }
    // Escape ends them: nothing more is made.
    await p.keyboard.press("Escape");
    assert.equal((await schemaDi(p)).entita.find((e) => e.nome === "Editore").attributi.length >= 4, true);
    assert.deepEqual((await schemaDi(p)).entita.find((e) => e.nome === "Editore").attributi.slice(-4).map((a) => a.nome), ["Sede", "Telefono", "Fondazione", "Direttore"]);
    const c = await p.evaluate(() => window.Schemora.collisioni());
    assert.equal(c.totale, 0, JSON.stringify(c.elenco));
    assert.deepEqual(p.errori, []);
});
