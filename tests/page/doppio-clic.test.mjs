// A double click on an element renames it in place; one on the empty canvas adds an entity there.
// The canvas captures the pointer on each press, so the double click's own target is the canvas
// whatever lies under the pointer: these go through real mouse clicks to catch that.
import { test } from "node:test";
import assert from "node:assert/strict";
import { conBrowser, apriConScelta, schemaDi, centro, forma, scrivi, costruisci } from "./browser.mjs";

const ambiente = conBrowser();

const SCUOLA = costruisci({
    ent: { Studente: { x: 60, y: 60, attr: ["Matricola"], id: ["Matricola"] }, Corso: { x: 560, y: 60, attr: ["Codice"], id: ["Codice"] } },
    rel: { Esame: { x: 320, y: 260, part: [["Studente", 0, "N"], ["Corso", 1, "N"]], attr: ["Voto"] } },
});

const nomi = (s) => [...s.entita.map((e) => e.nome), ...s.relazioni.map((r) => r.nome),
    ...[...s.entita, ...s.relazioni].flatMap((o) => o.attributi.map((a) => a.nome))].sort();

test("a double click on an element renames it, and adds nothing", async (t) => {
    const casi = [
        ["an entity", forma("Corso"), "Corso", "Insegnamento"],
        ["a relationship", forma("Esame"), "Esame", "Prova"],
        ["an attribute's name", '#strato-nodi g.att text:text-is("Voto")', "Voto", "Punteggio"],
    ];
    for (const [caso, selettore, vecchio, nuovo] of casi) {
        await t.test(caso, async () => {
            const p = await ambiente.pagina();
            await apriConScelta(p, "scuola.er", JSON.stringify(SCUOLA));
            await p.waitForFunction(() => document.body.dataset.stato === "aperto");
            const prima = nomi(await schemaDi(p));
            const c = await centro(p, selettore);
            await p.mouse.dblclick(c.x, c.y);
            assert.equal(await p.locator("#rinomina").inputValue(), vecchio);
            await p.keyboard.press("Control+a");
            await scrivi(p, nuovo);
            assert.deepEqual(nomi(await schemaDi(p)), prima.map((n) => (n === vecchio ? nuovo : n)).sort());
            assert.deepEqual(p.errori, []);
            await p.context().close();
        });
    }
});

test("a double click on the empty canvas adds an entity there", async () => {
    const p = await ambiente.pagina();
    const tela = await p.locator("#tela").boundingBox();
    await p.mouse.dblclick(tela.x + 400, tela.y + 400);
    await scrivi(p, "Aula");
    assert.deepEqual((await schemaDi(p)).entita.map((e) => e.nome), ["Aula"]);
    await p.context().close();
});
