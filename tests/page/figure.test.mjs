// Four textbook schemas, drawn as they open (attributes in automatic places) and after
// "Disponi": no label over a label or a shape, no label crossed by a line, no shapes overlapping.
// A picture of each is left in the output folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { conBrowser, apriConScelta, cartellaUscita, costruisci } from "./browser.mjs";

const ambiente = conBrowser();

export const SCHEMI = {
    azienda: costruisci({
        ent: {
            Impiegato: { x: 60, y: 200, attr: ["Codice", "Nome", "Cognome", "Stipendio"], id: ["Codice"] },
            Dipartimento: { x: 520, y: 200, attr: ["Nome", "Telefono"], id: ["Nome"], multi: { Telefono: [1, "N"] } },
            Progetto: { x: 60, y: 480, attr: ["Nome", "Budget"], id: ["Nome"] },
        },
        rel: {
            Afferenza: { x: 300, y: 120, part: [["Impiegato", 1, 1], ["Dipartimento", 0, "N"]], attr: ["Data"] },
            Direzione: { x: 300, y: 300, part: [["Impiegato", 0, 1], ["Dipartimento", 1, 1]] },
            Partecipazione: { x: 60, y: 360, part: [["Impiegato", 0, "N"], ["Progetto", 1, "N"]] },
        },
    }),
    universita: costruisci({
        ent: {
            Studente: { x: 80, y: 200, attr: ["Matricola", "Nome", "Cognome"], id: ["Matricola"] },
            Università: { x: 560, y: 200, attr: ["Nome", "Città"], id: ["Nome"] },
            Corso: { x: 80, y: 480, attr: ["Codice", "Titolo"], id: ["Codice"] },
        },
        rel: {
            Iscrizione: { x: 330, y: 200, part: [["Studente", 1, 1], ["Università", 0, "N"]], est: "Studente" },
            Esame: { x: 90, y: 340, part: [["Studente", 0, "N"], ["Corso", 0, "N"]], attr: ["Voto", "Data"] },
        },
    }),
    generalizzazione: costruisci({
        ent: {
            Persona: { x: 300, y: 60, attr: ["CF", "Nome", "Indirizzo"], id: ["CF"], comp: { Indirizzo: ["Via", "CAP", "Città"] } },
            Studente: { x: 120, y: 320, attr: ["Matricola"] },
            Docente: { x: 480, y: 320, attr: ["Stipendio"] },
        },
        gen: [{ padre: "Persona", figli: ["Studente", "Docente"], totale: true }],
    }),
    ricorsive: costruisci({
        ent: {
            Persona: { x: 100, y: 200, attr: ["CF", "Nome"], id: ["CF"] },
            Impiegato: { x: 520, y: 200, attr: ["Codice"], id: ["Codice"] },
        },
        rel: {
            Genitore: { x: 100, y: 40, part: [["Persona", 0, "N", "genitore"], ["Persona", 0, 2, "figlio"]] },
            Supervisione: { x: 520, y: 40, part: [["Impiegato", 0, "N", "capo"], ["Impiegato", 0, 1, "sottoposto"]] },
            Lavora: { x: 320, y: 200, part: [["Persona", 0, 1], ["Impiegato", 1, 1]] },
        },
    }),
};

const elenco = (c) => c.elenco.map((x) => x.tipo + ": " + x.a + " / " + x.b).join("\n");

for (const [nome, schema] of Object.entries(SCHEMI)) {
    test(`the ${nome} schema has no collisions as it opens and after Disponi`, async (t) => {
        const p = await ambiente.pagina();
        await apriConScelta(p, nome + ".er", JSON.stringify(schema));
        await p.waitForFunction(() => document.body.dataset.stato === "aperto");
        const aperto = await p.evaluate(() => window.Schemora.collisioni());
        await p.screenshot({ path: path.join(cartellaUscita(), `figura-${nome}.png`) });
        await p.click('[data-azione="disponi"]');
        await p.waitForFunction(() => /Schema disposto|non riuscita/.test(document.getElementById("stato-barra").textContent));
        const disposto = await p.evaluate(() => window.Schemora.collisioni());
        await p.screenshot({ path: path.join(cartellaUscita(), `figura-${nome}-disposto.png`) });
        t.diagnostic(`${nome}: ${aperto.totale} collisions as opened, ${disposto.totale} after Disponi`);
        assert.equal(aperto.totale, 0, "as opened:\n" + elenco(aperto));
        assert.equal(disposto.totale, 0, "after Disponi:\n" + elenco(disposto));
        assert.deepEqual(p.errori, []);
    });
}
