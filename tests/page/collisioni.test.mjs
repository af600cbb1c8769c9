// The collision measure on plain geometry, without a browser.
import { test } from "node:test";
import assert from "node:assert/strict";
import { contaCollisioni, segmentoInScatola, poligoniSiSovrappongono, rettangolo } from "../../page/src/disegno/collisioni.js";
import { puntiDiPercorso } from "../../page/src/disegno/misura.js";

const box = (x0, y0, x1, y1) => ({ x0, y0, x1, y1 });
const rombo = (cx, cy, w, h) => [{ x: cx, y: cy - h / 2 }, { x: cx + w / 2, y: cy }, { x: cx, y: cy + h / 2 }, { x: cx - w / 2, y: cy }];

test("a segment against a box", () => {
    const s = box(0, 0, 10, 10);
    const casi = [
        ["through the middle", [-5, 5], [15, 5], true],
        ["ending inside", [-5, 5], [5, 5], true],
        ["passing beside", [-5, 12], [15, 12], false],
        ["diagonal, missing a corner", [8, -5], [15, 2], false],
        ["diagonal, cutting a corner", [3, -5], [15, 7], true],
        ["vertical, outside", [11, -5], [11, 15], false],
        ["stopping short", [-10, 5], [-1, 5], false],
    ];
    for (const [nome, a, b, atteso] of casi) {
        assert.equal(segmentoInScatola({ x: a[0], y: a[1] }, { x: b[0], y: b[1] }, s), atteso, nome);
    }
});

test("convex polygons: rectangles and diamonds", () => {
    const casi = [
        ["two rectangles apart", rettangolo(box(0, 0, 10, 10)), rettangolo(box(20, 0, 30, 10)), false],
        ["two rectangles overlapping", rettangolo(box(0, 0, 10, 10)), rettangolo(box(5, 5, 15, 15)), true],
        ["rectangles sharing an edge", rettangolo(box(0, 0, 10, 10)), rettangolo(box(10, 0, 20, 10)), false],
        // The diamond's box overlaps the rectangle's corner; the diamond itself does not.
        ["a diamond beside a corner", rombo(20, 20, 20, 20), rettangolo(box(0, 0, 12, 12)), false],
        ["a diamond over an edge", rombo(20, 5, 20, 20), rettangolo(box(0, 0, 12, 12)), true],
    ];
    for (const [nome, p, q, atteso] of casi) assert.equal(poligoniSiSovrappongono(p, q, 0.5), atteso, nome);
});

test("each kind of collision is counted once, and a clean drawing has none", () => {
    const pulito = {
        etichette: [{ id: "e1", ...box(10, 10, 50, 25) }, { id: "a1", ...box(80, 10, 120, 25) }],
        linee: [{ id: "p1", punti: [{ x: 0, y: 40 }, { x: 200, y: 40 }] }],
        forme: [{ id: "e1", punti: rettangolo(box(0, 0, 60, 35)) }, { id: "r1", punti: rombo(150, 80, 60, 40) }],
    };
    assert.equal(contaCollisioni(pulito).totale, 0, "the name inside its own box is no collision");
    const casi = [
        ["a label over a label", { etichette: [{ id: "x", ...box(100, 15, 140, 30) }], linee: [], forme: [] }, "sovrapposte"],
        ["a label crossed by a line, twice by the same line", { etichette: [], forme: [],
            linee: [{ id: "p2", punti: [{ x: 15, y: 0 }, { x: 15, y: 30 }, { x: 30, y: 30 }, { x: 30, y: 0 }] }] }, "attraversate"],
        ["two shapes overlapping", { etichette: [], linee: [], forme: [{ id: "e2", punti: rettangolo(box(40, 25, 70, 60)) }] }, "forme"],
        ["a label over another element's shape", { etichette: [{ id: "p3", ...box(170, 70, 190, 85) }], linee: [], forme: [] }, "suForme"],
    ];
    for (const [nome, piu, tipo] of casi) {
        const m = { etichette: [...pulito.etichette, ...piu.etichette], linee: [...pulito.linee, ...piu.linee], forme: [...pulito.forme, ...piu.forme] };
        const c = contaCollisioni(m);
        assert.equal(c[tipo], 1, nome + ": " + JSON.stringify(c.elenco));
        assert.equal(c.totale, 1, nome + ": nothing else");
    }
    const toccano = { etichette: [{ id: "t", ...box(0, 0, 10, 10) }, { id: "u", ...box(10, 0, 20, 10) }], linee: [], forme: [] };
    assert.equal(contaCollisioni(toccano).totale, 0, "labels that only touch");
});

test("paths of the drawing read back as polylines", () => {
    assert.deepEqual(puntiDiPercorso("M10 20L30 40"), [[{ x: 10, y: 20 }, { x: 30, y: 40 }]]);
    assert.deepEqual(puntiDiPercorso("M0 0V10H5M1 1L2 2"), [[{ x: 0, y: 0 }, { x: 0, y: 10 }, { x: 5, y: 10 }], [{ x: 1, y: 1 }, { x: 2, y: 2 }]]);
    assert.deepEqual(puntiDiPercorso("M0 0L10 0L10 10Z"), [[{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10 }, { x: 0, y: 0 }]]);
});

test("a free place for a new shape: the nearest one, off boxes and lines, inside the view when it can", async () => {
    const { postoLiberoVicino } = await import("../../page/src/disegno/geometria.js");
    const occupato = { x0: 0, y0: 0, x1: 100, y1: 50 };
    const casi = [
        ["nothing in the way: centred on the point", { vicino: { x: 300, y: 300 }, occupati: [occupato] }, { x: 250, y: 280 }],
        ["on a shape: the nearest side of it", { vicino: { x: 50, y: 25 }, occupati: [occupato], margine: 0 }, { x: 0, y: 50 }],
        ["a line in the way counts too", { vicino: { x: 300, y: 300 }, occupati: [], segmenti: [[{ x: 0, y: 300 }, { x: 600, y: 300 }]], margine: 0 }, { x: 250, y: 250 }],
        ["out of view is a last resort", { vicino: { x: 50, y: 25 }, occupati: [occupato], margine: 0, area: { x0: -200, y0: -200, x1: 400, y1: 80 } }, { x: 0, y: -40 }],
    ];
    for (const [nome, opzioni, atteso] of casi) {
        const q = postoLiberoVicino({ w: 100, h: 40, ...opzioni });
        assert.deepEqual(q, atteso, nome);
        const s = { x0: q.x, y0: q.y, x1: q.x + 100, y1: q.y + 40 };
        assert.ok(!(s.x0 < occupato.x1 && s.x1 > occupato.x0 && s.y0 < occupato.y1 && s.y1 > occupato.y0) || !opzioni.occupati.length, nome + ": free");
    }
});

test("the shapes outside the box a search can reach do not change the place it finds", async () => {
    const { postoLiberoVicino, zonaRicerca, dentro } = await import("../../page/src/disegno/geometria.js");
    let x = 3;
    const caso = (n) => (x = (x * 1664525 + 1013904223) >>> 0) % n;
    // Crowded about the point, so that the search goes far, with a connected shape far away.
    for (const [nome, w, h, raggi] of [["a wide shape", 260, 48, []], ["a tall one, connected far off", 60, 120, [{ x: 5200, y: -3100 }]], ["connected twice", 180, 64, [{ x: -2600, y: 900 }, { x: 400, y: 4800 }]]]) {
        const occupati = [];
        for (let i = 0; i < 4000; i++) {
            const ox = caso(12000) - 6000, oy = caso(12000) - 6000, ow = 40 + caso(200);
            // Dense near the point, sparse far away.
            const k = Math.hypot(ox, oy) < 1400 ? 1 : caso(6) === 0 ? 1 : 0;
            if (k) occupati.push({ x0: ox, y0: oy, x1: ox + ow, y1: oy + 48 });
        }
        const richiesta = { w, h, vicino: { x: 0, y: 0 }, raggi, margine: 20 };
        const zona = zonaRicerca(richiesta);
        const dentroZona = occupati.filter((o) => dentro(o, zona));
        assert.ok(dentroZona.length < occupati.length, nome + ": some shapes are outside");
        assert.deepEqual(postoLiberoVicino({ ...richiesta, occupati: dentroZona }), postoLiberoVicino({ ...richiesta, occupati }), nome);
    }
});
