// Attributes and components are moved by hand: dragged, nudged with the arrows, carried by
// undo, redo, copy and paste, kept in the file as an offset from their owner; a file where
// nothing moved is saved back as it was.
import { test } from "node:test";
import assert from "node:assert/strict";
import { conBrowser, schemaDi, clic, centro, forma, apriConScelta, salvaConCtrlS, costruisci } from "./browser.mjs";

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
    assert.deepEqual(await schemaDi(p), s2);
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
