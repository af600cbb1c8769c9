// Where the plan puts things, on plain data and without a browser: labels measured as 7 px a
// character. The plan's own geometry is measured with collisioni.js.
import { test } from "node:test";
import assert from "node:assert/strict";
import { pianifica, pianificaAPassi, ALTO_TESTO } from "../../page/src/disegno/piano.js";
import { aPezzi } from "../../page/src/comune/pezzi.js";
import { contaCollisioni, rettangolo } from "../../page/src/disegno/collisioni.js";
import { costruisci } from "./browser.mjs";
import { AZIENDA, UNIVERSITA } from "./schemi.mjs";

const larghezza = (t) => t.length * 7;
const scatola = (x) => x.partecipazioni
    ? { x: x.x, y: x.y, w: Math.max(100, larghezza(x.nome) + 56), h: 64, rombo: true }
    : { x: x.x, y: x.y, w: Math.max(110, larghezza(x.nome) + 32), h: 48 };
const piano = (s) => pianifica(s, { larghezza, scatola });

// The geometry of a plan as the drawing would show it.
function geometria(s, p) {
    const etichette = [], linee = [], forme = [];
    for (const [id, b] of p.scatole) {
        forme.push({ id, punti: b.rombo ? [{ x: b.x + b.w / 2, y: b.y }, { x: b.x + b.w, y: b.y + b.h / 2 }, { x: b.x + b.w / 2, y: b.y + b.h }, { x: b.x, y: b.y + b.h / 2 }]
            : rettangolo({ x0: b.x, y0: b.y, x1: b.x + b.w, y1: b.y + b.h }) });
    }
    for (const [id, q] of p.attributi) {
        etichette.push({ id, ...q.testo.s, testo: q.testo.testo });
        linee.push({ id, punti: [q.da, q.fine] });
        forme.push({ id, punti: rettangolo({ x0: q.c.x - 4, y0: q.c.y - 4, x1: q.c.x + 4, y1: q.c.y + 4 }) });
    }
    for (const [id, l] of p.linee) {
        linee.push({ id, punti: [l.da, l.fin] });
        for (const e of [l.card, l.ruolo]) if (e) etichette.push({ id, ...e.s, testo: e.testo });
    }
    for (const [id, g] of p.generalizzazioni) {
        for (const r of [...g.rami, g.freccia]) linee.push({ id, punti: r });
        etichette.push({ id, x0: g.cop.x, y0: g.cop.y - ALTO_TESTO / 2, x1: g.cop.x + larghezza(g.cop.testo), y1: g.cop.y + ALTO_TESTO / 2 });
    }
    for (const [id, b] of p.barre) linee.push({ id: id + ":id", punti: b });
    return { etichette, linee, forme };
}
const collisioni = (s) => contaCollisioni(geometria(s, piano(s)));
const elenco = (c) => c.elenco.map((x) => x.tipo + ": " + x.a + " / " + x.b).join("\n");

const nomi = (n) => Array.from({ length: n }, (_, i) => "attributo " + (i + 1));

test("attributes spread around their entity, on several sides, and collide with nothing", () => {
    for (const n of [1, 2, 4, 7, 10]) {
        const s = costruisci({ ent: { Cliente: { x: 300, y: 300, attr: nomi(n), id: ["attributo 1"] } } });
        const c = collisioni(s);
        assert.equal(c.totale, 0, n + " attributes:\n" + elenco(c));
        const p = piano(s);
        const b = p.scatole.get(s.entita[0].id);
        const lati = new Set([...p.attributi.values()].map((q) => q.c.x > b.x + b.w ? "R" : q.c.x < b.x ? "L" : q.c.y < b.y ? "T" : "B"));
        assert.ok(lati.size >= Math.min(n, 3), n + " attributes on " + [...lati].join(","));
    }
});

test("attributes keep away from the lines of their entity's participations", () => {
    // Relationships on all four sides of Cliente, and six attributes to place among them.
    const s = costruisci({
        ent: { Cliente: { x: 400, y: 400, attr: nomi(6), id: ["attributo 1"] }, Nord: { x: 400, y: 80 }, Sud: { x: 400, y: 720 }, Est: { x: 800, y: 400 }, Ovest: { x: 0, y: 400 } },
        rel: {
            A: { x: 405, y: 230, part: [["Cliente", 1, 1], ["Nord", 0, "N"]] },
            B: { x: 405, y: 560, part: [["Cliente", 0, "N"], ["Sud", 1, 1]] },
            C: { x: 610, y: 392, part: [["Cliente", 0, 1], ["Est", 0, 1]] },
            D: { x: 190, y: 392, part: [["Cliente", 1, "N"], ["Ovest", 0, "N"]] },
        },
    });
    const c = collisioni(s);
    assert.equal(c.totale, 0, elenco(c));
});

test("a stored offset puts the circle there, from the owner's centre (a component's from its attribute)", () => {
    const s = costruisci({ ent: { Libro: { x: 100, y: 100, attr: ["ISBN", "Autore"], comp: { Autore: ["Nome"] } } } });
    const [isbn, autore] = s.entita[0].attributi;
    isbn.scostamento = { x: 150, y: -60 };
    autore.componenti[0].scostamento = { x: 0, y: 40 };
    const p = piano(s);
    const b = p.scatole.get(s.entita[0].id);
    assert.deepEqual(p.attributi.get(isbn.id).c, { x: b.x + b.w / 2 + 150, y: b.y + b.h / 2 - 60 });
    const ca = p.attributi.get(autore.id).c;
    assert.deepEqual(p.attributi.get(autore.componenti[0].id).c, { x: ca.x, y: ca.y + 40 });
    assert.equal(p.attributi.get(isbn.id).testo.ancora, "start", "the label on the far side from the owner");
});

test("the recursive relationship's two lines are apart, each with its role and cardinality beside it", () => {
    const s = costruisci({
        ent: { Persona: { x: 100, y: 300, attr: ["CF"], id: ["CF"] } },
        rel: { Genitore: { x: 105, y: 80, part: [["Persona", 0, "N", "genitore"], ["Persona", 0, 2, "figlio"]] } },
    });
    const p = piano(s);
    const [l1, l2] = [...p.linee.values()];
    assert.ok(Math.abs(l1.da.x - l2.da.x) > 20 && Math.abs(l1.fin.x - l2.fin.x) > 20, "distinct paths");
    assert.equal(collisioni(s).totale, 0, elenco(collisioni(s)));
});

test("a remembered place is kept while it is free, given up when something lies there, and kept anyway during a gesture", () => {
    const s = costruisci({
        ent: { Cliente: { x: 300, y: 300, attr: nomi(5), id: ["attributo 1"], comp: { "attributo 3": ["via", "civico"] } }, Altro: { x: 700, y: 300 } },
    });
    const ricordo = new Map();
    const conRicordo = (opzioni = {}) => {
        const p = pianifica(s, { larghezza, scatola }, { ricordo, ...opzioni });
        for (const [id, q] of p.attributi) if (q.posa) ricordo.set(id, q.posa);
        return p;
    };
    const cliente = s.entita[0];
    const relativi = (p) => Object.fromEntries([...p.attributi].map(([id, q]) => {
        const b = p.scatole.get(cliente.id);
        return [id, [Math.round(q.c.x - b.x), Math.round(q.c.y - b.y)]];
    }));
    const primo = relativi(conRicordo());
    assert.equal(Object.keys(primo).length, 7);
    // Moved far from anything, the places go along unchanged.
    cliente.x = 100; cliente.y = 700;
    assert.deepEqual(relativi(conRicordo()), primo);
    // Altro now lies where some of them were: during a gesture they hold, after it they move.
    cliente.x = 700 - 120; cliente.y = 300;
    const sotto = Object.keys(primo).filter((id) => {
        const x = cliente.x + primo[id][0], y = cliente.y + primo[id][1];
        return x > 698 && x < 812 && y > 298 && y < 350;
    });
    assert.ok(sotto.length, "some places under Altro");
    assert.deepEqual(relativi(conRicordo({ fermo: true })), primo);
    const p = conRicordo();
    const dopo = relativi(p);
    for (const id of Object.keys(primo)) {
        assert.equal(sotto.includes(id), dopo[id][0] !== primo[id][0] || dopo[id][1] !== primo[id][1], id + " moved only if under Altro");
    }
    const c = contaCollisioni(geometria(s, p));
    assert.equal(c.totale, 0, elenco(c));
});

test("a plan made in pieces, with other plans made in between, is the plan made whole", async () => {
    // Two textbook schemas, each with places remembered from a plan of it moved elsewhere, so
    // that some are kept and some are looked for anew.
    const casi = [AZIENDA(), UNIVERSITA()].map((s) => {
        const ricordo = new Map();
        for (const [id, q] of piano(s).attributi) if (q.posa) ricordo.set(id, q.posa);
        s.entita.forEach((e, i) => { e.x += 90 * (i % 3); e.y += 70 * (i % 2); });
        return { s, ricordo };
    });
    const intero = casi.map(({ s, ricordo }) => pianifica(s, { larghezza, scatola }, { ricordo }));
    // No time for each piece: every step is a task of its own, the two plans taking turns.
    let compiti = 0;
    const conta = setInterval(() => compiti++, 0);
    try {
        const aPassi = await Promise.all(casi.map(({ s, ricordo }) => aPezzi(pianificaAPassi(s, { larghezza, scatola }, { ricordo }), 0)));
        // Compared as data: each line's relabelling function is made anew by each plan.
        const dati = (p) => JSON.parse(JSON.stringify(p, (k, v) => (v instanceof Map ? [...v] : typeof v === "function" ? undefined : v)));
        casi.forEach((c, i) => assert.deepEqual(dati(aPassi[i]), dati(intero[i]), "schema " + i));
    } finally {
        clearInterval(conta);
    }
    assert.ok(compiti > 0, "the plans gave the thread back on their way");
});

// A grid of n × n entities 400 apart, each with an attribute, and a relationship between each
// entity and the one to its right.
function griglia(n) {
    const s = { formato: "schemora-er", versione: 1, entita: [], relazioni: [], generalizzazioni: [] };
    for (let i = 0; i < n * n; i++) {
        s.entita.push({ id: "e" + i, nome: "Entità " + i, x: (i % n) * 400, y: Math.floor(i / n) * 400,
            attributi: [{ id: "a" + i, nome: "codice", min: 1, max: 1 }], identificatore: { attributi: ["a" + i], relazioni: [] } });
        if (i % n < n - 1) {
            s.relazioni.push({ id: "r" + i, nome: "R" + i, x: (i % n) * 400 + 200, y: Math.floor(i / n) * 400 + 100, attributi: [],
                partecipazioni: [{ id: "p" + i, entita: "e" + i, min: 0, max: "N" }, { id: "q" + i, entita: "e" + (i + 1), min: 1, max: 1 }] });
        }
    }
    return s;
}

test("planned about an area, only the shapes near it are measured, and only the lines near it planned", async (t) => {
    const s = griglia(12);
    // A quick box 20 px wider than the measured one, so that the two are told apart.
    const stimata = (x) => ({ ...scatola(x), w: scatola(x).w + 20 });
    const area = { x0: 1900, y0: 1900, x1: 2700, y1: 2500 };
    const vicino = (b, d) => b.x - d < area.x1 && b.x + b.w + d > area.x0 && b.y - d < area.y1 && b.y + b.h + d > area.y0;
    for (const [caso, opzioni] of [["with attributes", {}], ["lines only", { soloLinee: true }]]) {
        await t.test(caso, () => {
            const misurate = new Set();
            const conta = (x) => { misurate.add(x.id); return scatola(x); };
            const p = pianifica(s, { larghezza, scatola: conta, stimata }, { area, ...opzioni });
            const tutto = pianifica(s, { larghezza, scatola }, opzioni);
            for (const x of [...s.entita, ...s.relazioni]) {
                const b = scatola(x);
                // Whatever may be drawn about the area has its measured box; what is far, its quick one.
                if (vicino(b, 400)) assert.ok(misurate.has(x.id), x.id + " near the area is measured");
                if (!vicino(b, 800)) assert.deepEqual(p.scatole.get(x.id), stimata(x), x.id + " far from the area");
                if (misurate.has(x.id)) assert.deepEqual(p.scatole.get(x.id), b);
            }
            assert.ok(misurate.size < s.entita.length / 2, misurate.size + " measured");
            // The lines about the area are those of the whole plan; the far ones are left out.
            for (const [id, l] of tutto.linee) {
                const r = s.relazioni.find((x) => x.id === l.rel);
                if (vicino(scatola(r), 0)) assert.deepEqual(p.linee.get(id) && [p.linee.get(id).da, p.linee.get(id).fin], [l.da, l.fin], id);
                if (!vicino(scatola(r), 1200)) assert.equal(p.linee.has(id), false, id + " is far");
            }
            if (!opzioni.soloLinee) {
                const e = s.entita.find((x) => vicino(scatola(x), 0));
                assert.ok(p.attributi.has(e.attributi[0].id), "the attribute of " + e.id + " is planned");
            } else {
                assert.equal(p.attributi.size, 0);
            }
        });
    }
});
