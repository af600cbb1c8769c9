// The properties panel's Elimina stands apart, below the element's other controls, so that it is
// not pressed for the button next to it (such as "Aggiungi attributo", whose row it used to share).
import { test } from "node:test";
import assert from "node:assert/strict";
import { conBrowser, apriConScelta, clic, forma, costruisci } from "./browser.mjs";

const ambiente = conBrowser();

const SCUOLA = costruisci({
    ent: { Studente: { x: 60, y: 60, attr: ["Matricola"], id: ["Matricola"] }, Aula: { x: 560, y: 60 }, Corso: { x: 560, y: 300, attr: ["Codice"], id: ["Codice"] } },
    rel: { Esame: { x: 320, y: 260, part: [["Studente", 0, "N"], ["Corso", 1, "N"]], attr: ["Voto"] } },
});

test("Elimina is below every other control of the panel", async (t) => {
    const p = await ambiente.pagina();
    await apriConScelta(p, "scuola.er", JSON.stringify(SCUOLA));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    const casi = [
        ["an entity in no relationship", forma("Aula")],
        ["an entity with an external identifier to choose", forma("Studente")],
        ["a relationship with attributes", forma("Esame")],
        ["an attribute", '#strato-nodi g.att text:text-is("Voto")'],
    ];
    for (const [caso, selettore] of casi) {
        await t.test(caso, async () => {
            await clic(p, selettore);
            // The first time, the panel's fields come with the panels' code, a moment later.
            await p.locator('#proprieta [data-comando="elimina"]').waitFor();
            const { elimina, altri } = await p.evaluate(() => {
                const box = (n) => { const r = n.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, testo: n.textContent }; };
                const tutti = [...document.querySelectorAll("#proprieta :is(button, input, select)")];
                const e = tutti.find((n) => n.dataset.comando === "elimina");
                return { elimina: box(e), altri: tutti.filter((n) => n !== e).map(box) };
            });
            for (const a of altri) assert.ok(elimina.top >= a.bottom + 8, `Elimina at ${elimina.top}, «${a.testo}» down to ${a.bottom}`);
        });
    }
    assert.deepEqual(p.errori, []);
});
