// The translation's benchmark, the modules alone in Node: figures, not pass or fail.
//   node bench/traduzione.mjs [rounds]
// A schema of 300 entities (5 attributes each, one multivalued), 300 one-to-many and 150
// many-to-many relationships and 20 generalizations, one of each strategy in turn: Verifica (which
// translates too), Traduci, and the SQL of each dialect.
import { performance } from "node:perf_hooks";
import { verifica } from "../page/src/verifica/verifica.js";
import { traduci, sqlDdl, testoRelazionale, markdownRelazionale, DIALETTI } from "../page/src/lavoratori/traduci.js";

const giri = Number(process.argv[2] || 9);

function grandeSchema() {
    const s = { formato: "schemora-er", versione: 1, entita: [], relazioni: [], generalizzazioni: [] };
    let n = 0;
    for (let i = 0; i < 300; i++) {
        const attributi = [];
        for (let k = 0; k < 5; k++) attributi.push({ id: "a" + (++n), nome: "attributo " + i + "." + k, min: k === 4 ? 0 : 1, max: k === 3 ? "N" : 1 });
        s.entita.push({ id: "e" + i, nome: "Entità " + i, x: 0, y: 0, attributi, identificatore: { attributi: [attributi[0].id], relazioni: [] } });
    }
    const strategie = ["padre", "figli", "relazioni"];
    for (let g = 0; g < 20; g++) {
        const padre = s.entita[g * 3], figli = [s.entita[g * 3 + 1], s.entita[g * 3 + 2]];
        for (const f of figli) f.identificatore = { attributi: [], relazioni: [] };
        s.generalizzazioni.push({ id: "g" + g, padre: padre.id, figli: figli.map((f) => f.id), totale: true, esclusiva: true, strategia: strategie[g % 3] });
    }
    for (let i = 60; i < 360; i++) {
        const a = s.entita[i % 300 < 60 ? 60 + (i % 240) : i % 300], b = s.entita[60 + ((i + 1) % 240)];
        s.relazioni.push({ id: "r" + i, nome: "Relazione " + i, x: 0, y: 0, attributi: [],
            partecipazioni: [{ id: "pa" + i, entita: a.id, min: 0, max: "N" }, { id: "pb" + i, entita: b.id, min: 1, max: 1 }] });
    }
    for (let i = 0; i < 150; i++) {
        const a = s.entita[60 + i], b = s.entita[60 + ((i + 7) % 240)];
        s.relazioni.push({ id: "m" + i, nome: "Legame " + i, x: 0, y: 0, attributi: [{ id: "ma" + i, nome: "Quando", min: 1, max: 1 }],
            partecipazioni: [{ id: "qa" + i, entita: a.id, min: 0, max: "N" }, { id: "qb" + i, entita: b.id, min: 0, max: "N" }] });
    }
    return s;
}

const mediana = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const schema = grandeSchema();
const misura = (fn) => { const t = []; for (let i = 0; i < giri; i++) { const t0 = performance.now(); fn(); t.push(performance.now() - t0); } return mediana(t); };
const problemi = verifica(schema).filter((p) => p.livello === "errore");
if (problemi.length) throw new Error("the benchmark's schema has errors: " + problemi[0].testo);
const tabelle = traduci(schema);
console.log("translation benchmark: " + schema.entita.length + " entities, " + schema.relazioni.length + " relationships, " + schema.generalizzazioni.length +
    " generalizations -> " + tabelle.length + " tables; median of " + giri + " rounds");
console.log("  Verifica (with its translation)  " + misura(() => verifica(schema)).toFixed(1) + " ms");
console.log("  Traduci (Verifica, then tables)  " + misura(() => traduci(schema)).toFixed(1) + " ms");
console.log("  relational text + Markdown       " + misura(() => { testoRelazionale(tabelle); markdownRelazionale(tabelle); }).toFixed(1) + " ms");
for (const d of Object.keys(DIALETTI)) console.log("  SQL " + d.padEnd(29) + misura(() => sqlDdl(tabelle, d)).toFixed(1) + " ms");
