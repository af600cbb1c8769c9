// Textbook schemas, drawn as they open (attributes in automatic places) and after
// "Disponi": no label over a label or a shape, no label crossed by a line, no shapes overlapping.
// A picture of each is left in the output folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { conBrowser, apriConScelta, cartellaUscita, costruisci, schemaDi } from "./browser.mjs";
import { AZIENDA, UNIVERSITA, PERSONE, RICORSIVE, GERARCHIA, OSPEDALE } from "./schemi.mjs";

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
    // The library of a first try: the (1,N) of a participation once covered the ISBN.
    biblioteca: costruisci({
        ent: {
            Libro: { x: 100, y: 100, attr: ["ISBN", "Titolo", "Anno"], id: ["ISBN"] },
            Copia: { x: 100, y: 380, attr: ["Numero", "Collocazione"], id: ["Numero"] },
            Utente: { x: 560, y: 380, attr: ["Tessera", "Nome", "Cognome", "Telefono"], id: ["Tessera"], multi: { Telefono: [0, "N"] } },
            Autore: { x: 560, y: 100, attr: ["Codice", "Nome", "Nazionalità"], id: ["Codice"] },
        },
        rel: {
            Scrive: { x: 340, y: 100, part: [["Libro", 1, "N"], ["Autore", 1, "N"]] },
            Esemplare: { x: 110, y: 240, part: [["Copia", 1, 1], ["Libro", 1, "N"]], est: "Copia" },
            Prestito: { x: 340, y: 380, part: [["Copia", 0, 1], ["Utente", 0, "N"]], attr: ["Data inizio", "Data fine"] },
        },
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

// The lines of participations that an identifier's bar crosses, other than those it goes
// through (the entity's external identifier): the bar would seem to take them in.
const barreSuAltreLinee = (p, schema) => p.evaluate((schema) => {
    const punti = (d) => [...d.matchAll(/[ML]\s*([-\d.]+)[\s,]+([-\d.]+)/g)].map((m) => ({ x: +m[1], y: +m[2] }));
    const incrocia = (a, b, c, d) => {
        const det = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
        if (!det) return false;
        const t = ((c.x - a.x) * (d.y - c.y) - (c.y - a.y) * (d.x - c.x)) / det, u = ((c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x)) / det;
        return t > 0 && t < 1 && u > 0 && u < 1;
    };
    const relDi = new Map(schema.relazioni.flatMap((r) => r.partecipazioni.map((q) => [q.id, r.id])));
    const out = [];
    for (const barra of document.querySelectorAll("#strato-nodi path.idcomp")) {
        const e = schema.entita.find((x) => x.id === barra.parentElement.dataset.id);
        const b = punti(barra.getAttribute("d"));
        for (const g of document.querySelectorAll("#strato-linee g.par")) {
            if (e.identificatore.relazioni.includes(relDi.get(g.dataset.id))) continue;
            const [l0, l1] = punti(g.querySelector("path.lin").getAttribute("d"));
            for (let i = 1; i < b.length; i++) if (incrocia(b[i - 1], b[i], l0, l1)) out.push(e.nome + " / " + g.dataset.id);
        }
    }
    return out;
}, schema);

// The cardinalities drawn clearly nearer their own line than any other (by 3 px at least), so that
// none could be read as another participation's: each that is not, with both distances.
const etichetteAmbigue = (p) => p.evaluate(() => {
    const dalSegmento = (q, a, b) => {
        const dx = b.x - a.x, dy = b.y - a.y, t = Math.max(0, Math.min(1, ((q.x - a.x) * dx + (q.y - a.y) * dy) / (dx * dx + dy * dy || 1)));
        return Math.hypot(q.x - a.x - t * dx, q.y - a.y - t * dy);
    };
    const lato = (p, q, r) => Math.sign((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x));
    const taglia = (a, b, c, d) => lato(a, b, c) * lato(a, b, d) < 0 && lato(c, d, a) * lato(c, d, b) < 0;
    // From a box to a segment: 0 when they meet.
    const distanza = (r, a, b) => {
        const v = [{ x: r.x, y: r.y }, { x: r.x + r.width, y: r.y }, { x: r.x + r.width, y: r.y + r.height }, { x: r.x, y: r.y + r.height }];
        const dentro = (q) => q.x >= r.x && q.x <= r.x + r.width && q.y >= r.y && q.y <= r.y + r.height;
        if (dentro(a) || dentro(b) || v.some((q, i) => taglia(a, b, q, v[(i + 1) % 4]))) return 0;
        return Math.min(...v.map((q) => dalSegmento(q, a, b)), ...[a, b].map((q) => Math.hypot(Math.max(r.x - q.x, 0, q.x - r.x - r.width), Math.max(r.y - q.y, 0, q.y - r.y - r.height))));
    };
    const linee = [...document.querySelectorAll("#strato-linee g.par")].map((g) => {
        const n = g.querySelector("path.lin").getAttribute("d").match(/-?[\d.]+/g).map(Number);
        return { id: g.dataset.id, a: { x: n[0], y: n[1] }, b: { x: n[n.length - 2], y: n[n.length - 1] } };
    });
    const out = [];
    for (const t of document.querySelectorAll("#strato-linee text.card")) {
        const r = t.getBBox(), id = t.getAttribute("data-id");
        const mia = linee.find((l) => l.id === id), propria = distanza(r, mia.a, mia.b);
        for (const l of linee) {
            const d = l.id === id ? Infinity : distanza(r, l.a, l.b);
            if (d < propria + 3) out.push(`${t.textContent} of ${id}: ${propria.toFixed(1)} px from its line, ${d.toFixed(1)} px from ${l.id}'s`);
        }
    }
    return out;
});

for (const [nome, schema] of Object.entries(SCHEMI)) {
    test(`the ${nome} schema has no collisions as it opens and after Disponi`, async (t) => {
        const p = await ambiente.pagina();
        await apriConScelta(p, nome + ".er", JSON.stringify(schema));
        await p.waitForFunction(() => document.body.dataset.stato === "aperto");
        const aperto = await p.evaluate(() => window.Schemora.collisioni());
        assert.deepEqual(await barreSuAltreLinee(p, schema), [], "as opened, no identifier's bar crosses another line");
        await p.screenshot({ path: path.join(cartellaUscita(), `figura-${nome}.png`) });
        await p.click('[data-azione="disponi"]');
        await p.waitForFunction(() => /Schema disposto|non riuscita/.test(document.getElementById("stato-barra").textContent));
        const disposto = await p.evaluate(() => window.Schemora.collisioni());
        assert.deepEqual(await barreSuAltreLinee(p, await schemaDi(p)), [], "after Disponi, no identifier's bar crosses another line");
        assert.deepEqual(await etichetteAmbigue(p), [], "after Disponi, every cardinality is clearly nearest its own line");
        await p.screenshot({ path: path.join(cartellaUscita(), `figura-${nome}-disposto.png`) });
        t.diagnostic(`${nome}: ${aperto.totale} collisions as opened, ${disposto.totale} after Disponi`);
        assert.equal(aperto.totale, 0, "as opened:\n" + elenco(aperto));
        assert.equal(disposto.totale, 0, "after Disponi:\n" + elenco(disposto));
        assert.deepEqual(p.errori, []);
    });
}

// The shared textbook fixtures, laid out: nothing collides, no line runs through a shape, the
// figure fits a page (between 2 wide by 3 high and 2.1 wide by 1 high), and where several lines
// leave one side of an entity, each cardinality still reads as its own line's.
for (const [nome, schema] of [["OSPEDALE", OSPEDALE()], ["AZIENDA", AZIENDA()], ["UNIVERSITA", UNIVERSITA()], ["PERSONE", PERSONE("padre")], ["RICORSIVE", RICORSIVE()], ["GERARCHIA", GERARCHIA()]]) {
    test(`after Disponi, ${nome} has no collisions, fits a page, and each cardinality is clearly nearest its own line`, async () => {
        const p = await ambiente.pagina();
        await apriConScelta(p, nome + ".er", JSON.stringify(schema));
        await p.waitForFunction(() => document.body.dataset.stato === "aperto");
        await p.click('[data-azione="disponi"]');
        await p.waitForFunction(() => /Schema disposto|non riuscita/.test(document.getElementById("stato-barra").textContent));
        await p.evaluate(() => new Promise(requestAnimationFrame));
        assert.deepEqual(await etichetteAmbigue(p), []);
        assert.deepEqual(await barreSuAltreLinee(p, await schemaDi(p)), [], "no identifier's bar crosses another line");
        const c = await p.evaluate(() => window.Schemora.collisioni());
        assert.equal(c.totale, 0, elenco(c));
        const rapporto = await p.evaluate(() => {
            const [a, b] = ["strato-nodi", "strato-linee"].map((id) => document.getElementById(id).getBBox());
            return (Math.max(a.x + a.width, b.x + b.width) - Math.min(a.x, b.x)) / (Math.max(a.y + a.height, b.y + b.height) - Math.min(a.y, b.y));
        });
        assert.ok(rapporto >= 1 / 1.5 && rapporto <= 2.1, "width to height " + rapporto.toFixed(2));
        await p.screenshot({ path: path.join(cartellaUscita(), `figura-${nome}-disposto.png`) });
    });
}

// The boxes of the drawn shapes, on screen.
const scatole = (p) => p.locator("#strato-nodi g:is(.ent, .rel) > :is(rect, path)").evaluateAll((xs) => xs.map((x) => {
    const r = x.getBoundingClientRect();
    return { nome: x.parentElement.textContent, x0: r.left, y0: r.top, x1: r.right, y1: r.bottom };
}));
const sovrapposte = (a, b) => a.x0 < b.x1 && a.x1 > b.x0 && a.y0 < b.y1 && a.y1 > b.y0;

test("new elements land in view, on free places near what is chosen, chosen and ready to be named", async () => {
    const p = await ambiente.pagina();
    const canvas = await p.locator("#tela").boundingBox();
    await apriConScelta(p, "azienda.er", JSON.stringify(SCHEMI.azienda));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    const { clic, forma, scrivi } = await import("./browser.mjs");
    // Right after it is made and named: in view, over no other shape, chosen.
    const appena = async (nome) => {
        const s = await scatole(p);
        const b = s.find((x) => x.nome === nome);
        assert.ok(b, nome + " is drawn");
        assert.ok(b.x0 >= canvas.x && b.y0 >= canvas.y && b.x1 <= canvas.x + canvas.width && b.y1 <= canvas.y + canvas.height, nome + " is in view");
        for (const altro of s) if (altro !== b) assert.ok(!sovrapposte(b, altro), nome + " is not over " + altro.nome);
        assert.match(await p.locator("#stato-barra").innerText(), new RegExp("Scelto: .* «" + nome + "»"));
        return { b, s };
    };
    // Two new entities with the keyboard, the first near the chosen one; then two more
    // relationships between Impiegato and Dipartimento (which already have two).
    await clic(p, forma("Progetto"));
    await p.keyboard.press("e");
    assert.equal(await p.locator("#rinomina").isVisible(), true, "ready to be named");
    await scrivi(p, "Sede");
    const { b: sede, s } = await appena("Sede");
    const progetto = s.find((x) => x.nome === "Progetto");
    assert.ok(Math.hypot(sede.x0 - progetto.x0, sede.y0 - progetto.y0) < 400, "the new entity is near the chosen one");
    await p.keyboard.press("e");
    await scrivi(p, "Cliente");
    await appena("Cliente");
    for (const nome of ["Consulenza", "Trasferta"]) {
        await clic(p, forma("Impiegato"));
        await clic(p, forma("Dipartimento"), { modifiers: ["Shift"] });
        await p.keyboard.press("r");
        await scrivi(p, nome);
        await appena(nome);
    }
    await p.screenshot({ path: path.join(cartellaUscita(), "figura-nuovi.png") });
    const c = await p.evaluate(() => window.Schemora.collisioni());
    assert.equal(c.totale, 0, elenco(c));
    assert.deepEqual(p.errori, []);
});
