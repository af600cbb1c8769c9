// The schema's text that the history keeps from cached runs of elements, checked without a
// browser against JSON.stringify of the schema itself, through long random sequences of the
// changes the editor makes (in place, through the recording views): moves, renames, stored
// places of attributes, elements taken out of the middle of a list or put into it, appended,
// undone and redone, with the cache filled in the background in between.
import { test } from "node:test";
import assert from "node:assert/strict";
import { Storia } from "../../page/src/modello/storia.js";

function schema(n) {
    const s = { formato: "schemora-er", versione: 1, entita: [], relazioni: [], generalizzazioni: [] };
    for (let i = 0; i < n; i++) {
        s.entita.push({ id: "e" + i, nome: "Entità " + i, x: i * 10, y: 0, attributi: [{ id: "a" + i, nome: "codice", min: 1, max: 1 }],
            identificatore: { attributi: ["a" + i], relazioni: [] } });
    }
    for (let i = 0; i + 1 < n; i += 3) {
        s.relazioni.push({ id: "r" + i, nome: "R" + i, x: 0, y: 0, attributi: [],
            partecipazioni: [{ id: "p" + i, entita: "e" + i, min: 0, max: "N" }, { id: "q" + i, entita: "e" + (i + 1), min: 1, max: 1 }] });
    }
    s.generalizzazioni.push({ id: "g0", padre: "e0", figli: ["e1"], totale: false, esclusiva: true, strategia: "padre" });
    return s;
}

// A small deterministic generator, so that a failing sequence can be run again.
function generatore(seme) {
    let x = seme >>> 0;
    return (n) => {
        x = (x * 1664525 + 1013904223) >>> 0;
        return x % n;
    };
}

let nuovi = 0;
// Each change made through the view v of the schema; caso(n) picks among n.
const CAMBI = [
    ["a move", (v, caso) => { const e = v.entita[caso(v.entita.length)]; e.x += 7; e.y -= 3; }],
    ["a rename", (v, caso) => { if (v.relazioni.length) v.relazioni[caso(v.relazioni.length)].nome += "\u00e8\"<"; }],
    ["an attribute's stored place", (v, caso) => { v.entita[caso(v.entita.length)].attributi[0].scostamento = { x: caso(90), y: -caso(40) }; }],
    ["a place changed inside", (v, caso) => { const a = v.entita[caso(v.entita.length)].attributi[0]; if (a.scostamento) a.scostamento.x++; else a.min = 0; }],
    ["an element out of the middle", (v, caso) => { v.entita.splice(caso(v.entita.length), 1); }],
    ["several out at once", (v, caso) => { v.relazioni.splice(caso(v.relazioni.length), 1 + caso(60)); }],
    ["an element into the middle", (v, caso) => { v.entita.splice(caso(v.entita.length), 0, { id: "n" + ++nuovi, nome: "Nuova", x: 1, y: 2, attributi: [], identificatore: { attributi: [], relazioni: [] } }); }],
    ["one appended", (v) => { v.entita.push({ id: "n" + ++nuovi, nome: "In fondo", x: 5, y: 5, attributi: [], identificatore: { attributi: [], relazioni: [] } }); }],
    ["a list put in place of another", (v) => { v.generalizzazioni = [...v.generalizzazioni, { id: "g" + ++nuovi, padre: "e2", figli: ["e3"], totale: true, esclusiva: false, strategia: "figli" }]; }],
    ["a key of the schema itself", (v, caso) => { v.nota = "nota " + caso(10); }],
];

const attesa = () => new Promise((fatto) => setTimeout(fatto, 0));

test("the kept text is the schema's JSON after every kind of change, undo and redo", async () => {
    for (const seme of [1, 2, 3]) {
        const s = schema(2400);
        const storia = new Storia(s);
        storia.riscalda();
        const caso = generatore(seme);
        const fatti = [];
        for (let passo = 0; passo < 160; passo++) {
            const scelta = caso(CAMBI.length + 3);
            let etichetta;
            if (scelta === CAMBI.length) {
                etichetta = "undo";
                storia.annulla();
            } else if (scelta === CAMBI.length + 1) {
                etichetta = "redo";
                storia.ripeti();
            } else if (scelta === CAMBI.length + 2) {
                etichetta = "a task of the background filling";
                await attesa();
            } else {
                const [nome, fn] = CAMBI[scelta];
                etichetta = nome;
                storia.registra((v) => fn(v, caso));
                storia.chiudi();
            }
            fatti.push(etichetta);
            // The text is not asked for after every change: a run may miss several of them.
            if (caso(3) > 0) assert.equal(storia.testo(), JSON.stringify(s), `seed ${seme}, after ${fatti.slice(-6).join(", ")}`);
        }
        // Everything undone gives the text of the start back.
        while (storia.annulla() !== null);
        assert.equal(storia.testo(), JSON.stringify(schema(2400)), `seed ${seme}, all undone`);
    }
});

test("a text asked for while the background filling is half way is whole, and so is one of a new schema", async () => {
    const storia = new Storia(schema(9000));
    storia.riscalda();
    await attesa();
    const s = storia.schema;
    storia.registra((v) => { v.entita[8000].nome = "Cambiata"; v.entita[10].x = -1; });
    storia.chiudi();
    assert.equal(storia.testo(), JSON.stringify(s));
    const altro = schema(50);
    storia.reset(altro);
    storia.riscalda();
    assert.equal(storia.testo(), JSON.stringify(altro));
    for (let i = 0; i < 5; i++) await attesa();
    assert.equal(storia.testo(), JSON.stringify(altro));
});

test("deleting through the history, reading the schema directly, leaves what deleting a plain copy does, and undoes exactly", async () => {
    const { elimina } = await import("../../page/src/modello/modello.js");
    const ricco = () => {
        const s = schema(300);
        // External identifiers, composite attributes, generalizations with several children.
        s.entita[4].identificatore.relazioni.push("r3");
        s.entita[7].attributi.push({ id: "k7", nome: "indirizzo", min: 1, max: 1, componenti: [{ id: "k7a", nome: "via" }, { id: "k7b", nome: "città" }] });
        s.generalizzazioni.push({ id: "g9", padre: "e9", figli: ["e10", "e11", "e12"], totale: true, esclusiva: true, strategia: "figli" });
        return s;
    };
    const CASI = [
        ["an entity with its relationships", ["e3"]],
        ["the relationship of an external identifier", ["r3"]],
        ["a component, an attribute and an identifier's attribute", ["k7a", "b9", "a11"]],
        ["a generalization's parent and one child", ["e9", "e11"]],
        ["every child of a generalization", ["e1"]],
        ["a participation", ["q6"]],
        ["many at once", Array.from({ length: 120 }, (_, i) => "e" + i * 2)],
        ["nothing there", ["nessuno"]],
    ];
    for (const [etichetta, ids] of CASI) {
        const atteso = ricco();
        elimina(atteso, ids);
        const s = ricco();
        const prima = JSON.stringify(s);
        const storia = new Storia(s);
        storia.registra((v) => elimina(v, ids, s));
        storia.chiudi();
        assert.equal(JSON.stringify(s), JSON.stringify(atteso), etichetta);
        assert.equal(storia.testo(), JSON.stringify(atteso), etichetta + ": the kept text");
        storia.annulla();
        assert.equal(JSON.stringify(s), prima, etichetta + ": undone");
        storia.ripeti();
        assert.equal(JSON.stringify(s), JSON.stringify(atteso), etichetta + ": redone");
    }
});
