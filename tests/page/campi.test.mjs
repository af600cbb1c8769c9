// The page's check of each field's type (page/src/modello/campi.js reading FORMATO-ER.schema.json)
// against Ajv's compiled validator of the same schema, stopping at the first fault as the page
// does: on every file, the same verdict, and the same fault for the Italian message (the last
// error's place, keyword and missing field). No browser: plain Node.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { convalidatore } from "../../page/src/modello/campi.js";
import { schemaDelFormato } from "../../page/convalida.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "..", "..", "page", "package.json"));
const Ajv2020 = require("ajv/dist/2020.js").default;

const schema = await schemaDelFormato();
const nostro = convalidatore(schema);
const ajv = new Ajv2020({ strict: true, allErrors: false }).compile(schema);

// A file that uses every field the schema names.
function ricco() {
    return {
        formato: "schemora-er", versione: 1,
        entita: [
            { id: "e1", nome: "Persona", x: 10, y: 20.5, attributi: [
                { id: "a1", nome: "Codice", min: 1, max: 1, tipo: "INTEGER" },
                { id: "a2", nome: "Indirizzo", min: 0, max: "N", componenti: [{ id: "c1", nome: "Via", scostamento: { x: 1, y: -2 } }], scostamento: { x: 30, y: 40 } }],
            identificatore: { attributi: ["a1"], relazioni: ["r1"] } },
            { id: "e2", nome: "Studente", x: 0, y: 0 }],
        relazioni: [{ id: "r1", nome: "Iscrizione", x: 5, y: 5, attributi: [{ id: "a3", nome: "Data" }],
            partecipazioni: [{ id: "p1", entita: "e1", min: 0, max: "N", ruolo: "iscritto" }, { id: "p2", entita: "e2" }] }],
        generalizzazioni: [{ id: "g1", padre: "e1", figli: ["e2"], totale: true, esclusiva: false, strategia: "padre" }],
        sconosciuto: { qualsiasi: [1, "due"] },
    };
}

// Every place of a value in the file, as a path of keys.
function posti(v, percorso = [], fuori = []) {
    fuori.push(percorso);
    if (v !== null && typeof v === "object") for (const k of Object.keys(v)) posti(v[k], [...percorso, k], fuori);
    return fuori;
}

function conMetti(dati, percorso, valore) {
    const copia = structuredClone(dati);
    if (!percorso.length) return valore;
    let o = copia;
    for (const k of percorso.slice(0, -1)) o = o[k];
    if (valore === undefined) delete o[percorso[percorso.length - 1]];
    else o[percorso[percorso.length - 1]] = valore;
    return copia;
}

// What the Italian message is made from.
function esito(convalida, dati) {
    const ok = convalida(dati);
    if (ok) return { ok };
    const e = convalida.errors[convalida.errors.length - 1];
    return { ok, instancePath: e.instancePath, keyword: e.keyword, manca: e.params.missingProperty };
}

const VALORI = [undefined, null, true, 0, -1, 1.5, 7, Infinity, "", "N", "x", [], [1], {}, { toString: 1 }, { x: 1, y: 2 }];

test("every field of a rich file replaced by values of every kind: the same verdict and fault as Ajv's", () => {
    const dati = ricco();
    assert.equal(nostro(dati), true);
    let rifiutati = 0;
    for (const percorso of posti(dati)) {
        for (const valore of VALORI) {
            const prova = conMetti(dati, percorso, valore);
            const atteso = esito(ajv, prova);
            assert.deepEqual(esito(nostro, prova), atteso, "/" + percorso.join("/") + " = " + JSON.stringify(valore));
            if (!atteso.ok) rifiutati++;
        }
    }
    assert.ok(rifiutati > 0);
});

test("files with several faults at once: the first one found is Ajv's first", () => {
    const dati = ricco();
    const casi = [
        (d) => { delete d.entita[0].nome; d.entita[0].x = "a"; },
        (d) => { d.entita[0].x = "a"; delete d.entita[0].id; },
        (d) => { d.entita[1].y = null; d.relazioni[0].nome = 3; },
        (d) => { d.relazioni[0].partecipazioni[1].max = 0.5; d.relazioni[0].partecipazioni[0].min = -3; },
        (d) => { d.entita[0].attributi[1].componenti[0].scostamento = { x: 1 }; d.entita[0].attributi[0].min = "1"; },
        (d) => { d.generalizzazioni[0].strategia = "tutto"; d.generalizzazioni[0].totale = 1; },
        (d) => { d.entita = {}; d.relazioni = 5; },
        (d) => { d.versione = 0.5; d.formato = "altro"; },
    ];
    for (const [i, guasta] of casi.entries()) {
        const prova = structuredClone(dati);
        guasta(prova);
        assert.deepEqual(esito(nostro, prova), esito(ajv, prova), "case " + i);
        assert.equal(nostro(prova), false, "case " + i);
    }
});

test("a schema with a keyword or a reference the interpreter does not follow is refused when the page is built", () => {
    for (const cattivo of [
        { ...schema, additionalProperties: false },
        { ...schema, properties: { ...schema.properties, entita: { type: "array", items: { $ref: "#/$defs/nessuna" } } } },
        { ...schema, $defs: { ...schema.$defs, nome: { type: "string", maxLength: 10 } } },
        { ...schema, $defs: { ...schema.$defs, id: { type: "text" } } },
    ]) {
        assert.throws(() => convalidatore(cattivo));
    }
});
