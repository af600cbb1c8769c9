// The part of a schema that the view plans (disegno.js's attorno) gives, about the area, the
// plan of the whole schema: the same lines, labels, attributes, generalizations and bars, and it
// holds everything the view draws there; found through the grid of where the elements are
// (griglia.js), kept up to date through changes, it is the same part. Without a browser: a text
// is 7 px a character.
import { test } from "node:test";
import assert from "node:assert/strict";

globalThis.document = { createElement: () => ({ getContext: () => ({ measureText: (t) => ({ width: [...t].length * 7 }) }) }) };
const { attorno, pianoDi, ingombro } = await import("../../page/src/disegno/disegno.js");
const { dentro, unione } = await import("../../page/src/disegno/geometria.js");
const { IndiceVista } = await import("../../page/src/disegno/griglia.js");

function generatore(seme) {
    let x = seme >>> 0;
    return (n) => {
        x = (x * 1664525 + 1013904223) >>> 0;
        return x % n;
    };
}

// Entities on a field, sparse or crowded, some with long names or attributes kept far from them; relationships
// between near entities and between entities at opposite ends of the field; generalizations.
function schema(caso, n, lato) {
    const s = { formato: "schemora-er", versione: 1, entita: [], relazioni: [], generalizzazioni: [] };
    for (let i = 0; i < n; i++) {
        const attributi = [{ id: "a" + i, nome: "codice", min: 1, max: 1 }, { id: "b" + i, nome: "nota", min: 0, max: 1 }];
        if (caso(6) === 0) attributi[1].scostamento = { x: caso(2) ? 900 : -700, y: caso(500) - 250 };
        s.entita.push({ id: "e" + i, nome: caso(10) === 0 ? "Un nome molto lungo davvero, per un'entità " + i : "E" + i,
            x: caso(lato), y: caso(lato * 0.7), attributi, identificatore: { attributi: ["a" + i], relazioni: [] } });
    }
    for (let i = 0; i + 1 < n; i += 2) {
        const a = s.entita[i], b = s.entita[caso(4) === 0 ? caso(n) : i + 1];
        const r = { id: "r" + i, nome: "R" + i, x: (a.x + b.x) / 2, y: (a.y + b.y) / 2, attributi: [],
            partecipazioni: [{ id: "p" + i, entita: a.id, min: 0, max: "N", ...(caso(5) === 0 ? { ruolo: "ruolo" } : {}) }, { id: "q" + i, entita: b.id, min: 1, max: 1 }] };
        if (caso(3) === 0) r.partecipazioni.push({ id: "t" + i, entita: s.entita[caso(n)].id, min: 0, max: 1 });
        if (caso(8) === 0) {
            r.attributi.push({ id: "ra" + i, nome: "data", min: 1, max: 1 });
            b.identificatore.relazioni.push(r.id);
        }
        s.relazioni.push(r);
    }
    for (let i = 0; i + 3 < n; i += 40) s.generalizzazioni.push({ id: "g" + i, padre: "e" + i, figli: ["e" + (i + 1), "e" + (i + 2)], totale: false, esclusiva: true, strategia: "padre" });
    return s;
}

// A plan as plain values: what the plan's bookkeeping adds (its grid's visits) left out.
const valori = (m) => JSON.stringify([...m], (k, v) => (k === "voce" || k === "giro" ? undefined : v));

test("the part planned about an area gives the whole schema's plan there and holds all the view draws", async (t) => {
    const aree = [
        ["a screen at 100%", { x0: 2000, y0: 1500, x1: 3880, y1: 2900 }],
        ["a screen far out", { x0: -3000, y0: -3000, x1: 23000, y1: 17000 }],
        ["a corner of the field", { x0: -900, y0: -600, x1: 600, y1: 400 }],
        ["a thin strip", { x0: 3000, y0: 0, x1: 3050, y1: 14000 }],
        ["beyond the field", { x0: 40000, y0: 40000, x1: 41000, y1: 41000 }],
    ];
    for (const [campo, lato] of [["sparse", 20000], ["crowded", 5000]]) {
        const caso = generatore(7);
        const s = schema(caso, 1500, lato);
        const perId = new Map(s.entita.map((e) => [e.id, e]));
        const entitaDi = (id) => perId.get(id) || null;
        for (const [etichetta, area] of aree) {
            await t.test(campo + ": " + etichetta, () => {
                const parte = attorno(s, area, entitaDi);
                assert.ok(parte.entita.length + parte.relazioni.length < s.entita.length + s.relazioni.length || area.x1 - area.x0 > 20000, "the part is smaller");
                for (const soloLinee of [false, true]) {
                    const tutto = pianoDi(s, { area, soloLinee });
                    const qui = pianoDi(parte, { area, soloLinee });
                    for (const k of ["linee", "attributi", "generalizzazioni", "barre"]) assert.equal(valori(qui[k]), valori(tutto[k]), k + (soloLinee ? ", lines only" : ""));
                    for (const [id, b] of qui.scatole) assert.deepEqual(b, tutto.scatole.get(id));
                }
                // What the view draws: the shapes, and the lines of a relationship, whose generous box reaches the area.
                const dentroParte = new Set([...parte.entita, ...parte.relazioni]);
                const ing = (x) => ingombro(x);
                for (const x of [...s.entita, ...s.relazioni]) if (dentro(ing(x), area)) assert.ok(dentroParte.has(x), x.id + " is drawn");
                for (const r of s.relazioni) {
                    const u = unione([ing(r), ...r.partecipazioni.map((p) => ing(perId.get(p.entita)))]);
                    if (dentro(u, area)) assert.ok(dentroParte.has(r), r.id + "'s lines are drawn");
                }
                // The part keeps the schema's order.
                const ordine = new Map(s.entita.map((e, i) => [e, i]));
                assert.ok(parte.entita.every((e, i) => i === 0 || ordine.get(parte.entita[i - 1]) < ordine.get(e)));
            });
        }
    }
});

test("the grid finds the same part as a look at every element, through moves, renames and places far away", async (t) => {
    const caso = generatore(11);
    const s = schema(caso, 3000, 60000);
    const perId = new Map(s.entita.map((e) => [e.id, e]));
    const entitaDi = (id) => perId.get(id) || null;
    const griglia = new IndiceVista(s, entitaDi);
    const ids = (parte) => [...parte.entita, ...parte.relazioni].map((x) => x.id).join(" ");
    // Each change as the view hears of it: the top-level element it touched.
    const CAMBI = [
        ["an entity moved a little", () => { const e = s.entita[caso(s.entita.length)]; e.x += caso(300) - 150; e.y += caso(300) - 150; return e; }],
        ["an entity moved across the field", () => { const e = s.entita[caso(s.entita.length)]; e.x = caso(60000); e.y = caso(42000); return e; }],
        ["a relationship moved", () => { const r = s.relazioni[caso(s.relazioni.length)]; r.x = caso(60000); r.y = caso(42000); return r; }],
        ["a long name", () => { const e = s.entita[caso(s.entita.length)]; e.nome = "N".repeat(300 + caso(900)); return e; }],
        ["an attribute placed far off", () => { const e = s.entita[caso(s.entita.length)]; e.attributi[1].scostamento = { x: caso(9000) - 4500, y: caso(300) }; return e; }],
        ["a position that is not a number", () => { const e = s.entita[caso(s.entita.length)]; e.x = NaN; return e; }],
        ["far from the origin", () => { const e = s.entita[caso(s.entita.length)]; e.x = 1e9; return e; }],
    ];
    const aree = [{ x0: 20000, y0: 15000, x1: 21880, y1: 16400 }, { x0: -5000, y0: -5000, x1: 70000, y1: 50000 }, { x0: 0, y0: 0, x1: 600, y1: 400 }, { x0: 59000, y0: 41000, x1: 61000, y1: 43000 }];
    for (const [etichetta, cambia] of CAMBI) {
        await t.test(etichetta, () => {
            for (let volta = 0; volta < 40; volta++) {
                griglia.tocca(cambia());
                for (const area of aree) {
                    const tutti = attorno(s, area, entitaDi);
                    assert.equal(ids(attorno(s, area, entitaDi, griglia.candidati(area))), ids(tutti));
                }
            }
        });
    }
    // A generalization touched moves nothing; one of the grid's elements each time otherwise.
    griglia.tocca(s.generalizzazioni[0]);
    const area = aree[0];
    assert.ok(griglia.candidati(area).entita.length < s.entita.length / 4, "the grid leaves out what is far");
});
