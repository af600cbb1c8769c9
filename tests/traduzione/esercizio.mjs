// The SQL of every textbook schema, loaded into a real engine and exercised with the rows of
// righe.mjs: each case must go in, or be refused for its own reason.
import assert from "node:assert/strict";
import { traduci, sqlDdl } from "../../page/src/lavoratori/traduci.js";
import { AZIENDA, UNIVERSITA, PERSONE, RICORSIVE, GERARCHIA } from "../page/schemi.mjs";
import { caricamento, casi, generatore, insert } from "./righe.mjs";
import { rifiuto } from "./motori.mjs";
import { cicli } from "../../page/src/traduzione/relazionale.js";
import { costruisci } from "../page/schemi.mjs";
import { NOMI_DEI_DIALETTI } from "../../page/src/traduzione/sql/tipi-dei-dialetti.js";

// A ternary relationship with one entity that takes part at most once: each Brano is recorded
// once, whoever plays it and wherever.
const TERNARIA = () => costruisci({
    ent: { Brano: { attr: ["Titolo"], id: ["Titolo"] }, Musicista: { attr: ["Nome"], id: ["Nome"] }, Studio: { attr: ["Città"], id: ["Città"] } },
    rel: { Registra: { part: [["Brano", 1, 1], ["Musicista", 0, "N"], ["Studio", 0, "N"]], attr: ["Data"], tipi: { Data: "DATE" } } },
});
// The same with a second entity that takes part at most once.
const TERNARIA_DUE = () => costruisci({
    ent: { Brano: { attr: ["Titolo"], id: ["Titolo"] }, Master: { attr: ["Numero"], id: ["Numero"] }, Studio: { attr: ["Città"], id: ["Città"] } },
    rel: { Registra: { part: [["Brano", 1, 1], ["Master", 0, 1], ["Studio", 0, "N"]] } },
});
// Cases of a schema of its own: rows the E-R schema forbids that the generic cases would not try.
const PROPRI = {
    // The same Brano recorded again, by another musician in another studio (sets 1 and 2 are in).
    ternaria: (tabelle, dialetto) => {
        const t = tabelle.find((x) => x.nome === "Registra");
        const g = generatore(tabelle);
        const riga = g.riga(t, 2);
        for (const c of t.esterne.find((f) => f.tabella === "Brano").colonne) riga.set(c, g.valore(t, c, 1));
        return [{ tabella: t.nome, nome: "lo stesso brano registrato di nuovo, da un altro musicista in un altro studio", atteso: "doppio", chiave: true,
            sql: insert(t, riga, dialetto) }];
    },
};

// An optional reference of two columns: a department's key is its name with its seat.
const DIRIGE = () => costruisci({
    ent: { Impiegato: { attr: ["Codice"], id: ["Codice"] }, Dipartimento: { attr: ["Nome", "Sede"], id: ["Nome", "Sede"] } },
    rel: { Dirige: { part: [["Impiegato", 0, 1], ["Dipartimento", 0, "N"]] } },
});

// One column of every portable type, by its Italian name or an SQL one: each dialect writes its own.
// The long text is an alternative identifier too: a UNIQUE that all but SQL Server take (Verifica
// warns of that one).
const TIPI = () => costruisci({
    ent: { Campione: { attr: ["Numero", "Nome", "Sigla", "Note", "Prezzo", "Giorno", "Ora", "Istante", "Registro", "Attivo"], id: ["Numero"], alt: [["Note"]],
        tipi: { Numero: "intero", Nome: "testo(20)", Sigla: "caratteri(8)", Note: "testo lungo", Prezzo: "decimale(8,2)", Giorno: "data", Ora: "ora",
            Istante: "data e ora", Registro: "TIMESTAMP", Attivo: "booleano" } } },
});

// One to one, as the designer chose: a table of its own for two optional sides, the other side
// for two mandatory ones.
const UNO_A_UNO = () => {
    const s = costruisci({
        ent: { Persona: { attr: ["CF"], id: ["CF"] }, Auto: { attr: ["Targa"], id: ["Targa"] }, Badge: { attr: ["Numero"], id: ["Numero"] } },
        rel: { Guida: { part: [["Persona", 0, 1], ["Auto", 0, 1]] }, Porta: { part: [["Persona", 1, 1], ["Badge", 1, 1]] } },
    });
    s.relazioni[0].lato = "tabella";
    s.relazioni[1].lato = s.relazioni[1].partecipazioni[1].id;
    return s;
};

// Alternative identifiers: one required, one of two attributes, one optional; a child's own one
// merged into its parent, and the parent's copied into each child.
const ALTERNATIVI = (strategia) => costruisci({
    ent: {
        Studente: { attr: ["Matricola", "CF", "Nome", "Cognome", "Email"], id: ["Matricola"], opz: ["Email"], alt: [["CF"], ["Nome", "Cognome"], ["Email"]],
            tipi: { Matricola: "intero", CF: "caratteri(16)", Nome: "testo(30)", Cognome: "testo(30)", Email: "testo(80)" } },
        Persona: { attr: ["Codice", "Passaporto"], id: ["Codice"], alt: [["Passaporto"]], tipi: { Codice: "intero", Passaporto: "caratteri(9)" } },
        Medico: { attr: ["Albo"], alt: [["Albo"]], tipi: { Albo: "testo(10)" } },
        Paziente: { attr: ["Tessera"], tipi: { Tessera: "testo(20)" } },
    },
    gen: [{ padre: "Persona", figli: ["Medico", "Paziente"], totale: true, strategia }],
});

// One to one, both sides (1,1), made one table: a badge's number is unique in it, a badge's
// rooms refer to it, its accesses are a table of their own.
const FUSIONE = () => {
    const s = costruisci({
        ent: { Persona: { attr: ["CF", "Nome"], id: ["CF"] }, Badge: { attr: ["Numero", "Colore", "Accessi"], id: ["Numero"], multi: { Accessi: [0, "N"] } }, Stanza: { attr: ["Codice"], id: ["Codice"] } },
        rel: { Porta: { part: [["Persona", 1, 1], ["Badge", 1, 1]], attr: ["Dal"], tipi: { Dal: "data" } }, Apre: { part: [["Badge", 0, "N"], ["Stanza", 1, "N"]] } },
    });
    s.relazioni[0].lato = "fusione";
    return s;
};

export const SCHEMI = [
    ["azienda", AZIENDA],
    ["universita", UNIVERSITA],
    ["persone_padre", () => PERSONE("padre")],
    ["persone_padre_parziale", () => PERSONE("padre", { totale: false })],
    ["persone_padre_sovrapposta", () => PERSONE("padre", { esclusiva: false })],
    ["persone_figli", () => PERSONE("figli")],
    ["persone_relazioni", () => PERSONE("relazioni", { totale: false })],
    ["ricorsive", RICORSIVE],
    ["gerarchia", GERARCHIA],
    ["ternaria", TERNARIA],
    ["ternaria_due", TERNARIA_DUE],
    ["dirige", DIRIGE],
    ["tipi", TIPI],
    ["uno_a_uno", UNO_A_UNO],
    ["alternativi_padre", () => ALTERNATIVI("padre")],
    ["alternativi_figli", () => ALTERNATIVI("figli")],
    ["fusione", FUSIONE],
];

// The marks of a repeated primary key (not of another UNIQUE) in each engine's message.
const chiaveRipetuta = {
    sqlite: (t, testo) => testo.includes("UNIQUE constraint failed: " + t.chiave.map((c) => t.nome + "." + c).join(", ")),
    postgresql: (t, testo) => /_pkey"/.test(testo),
    mariadb: (t, testo) => /for key '(\w+\.)?PRIMARY'/.test(testo),
};

export async function esercita(prova, motore) {
    for (const [nome, schema] of SCHEMI) {
        await prova.test(nome, async (sotto) => {
            const tabelle = traduci(schema());
            const db = motore.crea(nome);
            const sql = sqlDdl(tabelle, motore.nome);
            const creato = motore.esegui(db, sql);
            assert.ok(creato.ok, "the SQL loads:\n" + creato.errore + "\n" + sql);
            if (motore.nome === "mariadb" && cicli(tabelle, true).length) {
                // What the SQL's comment is for: row by row, the first row of a cycle has nothing to refer to.
                const diretto = motore.esegui(db, caricamento(tabelle, motore.nome, { senzaAiuti: true }));
                assert.equal(rifiuto(motore.nome, diretto.errore), "esterna", "without the comment's recipe the rows of the cycle are refused");
                assert.match(sql, /SET FOREIGN_KEY_CHECKS = 0/);
            }
            const caricato = motore.esegui(db, caricamento(tabelle, motore.nome));
            assert.ok(caricato.ok, "two sets of rows go in:\n" + caricato.errore);
            for (const c of [...casi(tabelle, motore.nome), ...(PROPRI[nome] ? PROPRI[nome](tabelle, motore.nome) : [])]) {
                await sotto.test(c.tabella + ": " + c.nome, () => {
                    const r = motore.esegui(db, c.sql);
                    if (c.atteso === null) return assert.ok(r.ok, r.errore + "\n" + c.sql);
                    assert.ok(!r.ok, "refused:\n" + c.sql);
                    assert.equal(rifiuto(motore.nome, r.errore), c.atteso, r.errore + "\n" + c.sql);
                    if (c.atteso === "doppio") assert.equal(chiaveRipetuta[motore.nome](tabelle.find((t) => t.nome === c.tabella), r.errore), !!c.chiave, r.errore);
                });
            }
        });
    }
}

// The names that Verifica says a dialect knows, tried in its real engine (alone, or with a length
// for the names that want one): each one it claims must go in, and each other one be refused,
// except those left out on purpose (their meaning there differs).
const APPOSTA = { mariadb: ["SERIAL"] };
export async function nomiDeiTipi(prova, motore, dialetto) {
    const db = motore.crea("nomi_dei_tipi");
    const tutti = [...new Set(Object.values(NOMI_DEI_DIALETTI).flat())];
    const q = motore.nome === "mariadb" ? (n) => "`" + n + "`" : (n) => '"' + n + '"';
    const accetta = (nome, i) => [nome, nome + "(10)"].some((tipo, j) => motore.esegui(db, "CREATE TABLE " + q("t" + i + "_" + j) + " (" + q("c") + " " + tipo + ");").ok);
    const detti = NOMI_DEI_DIALETTI[dialetto];
    const sbagliati = tutti.filter((nome, i) => accetta(nome, i) !== (detti.includes(nome) || (APPOSTA[motore.nome] || []).includes(nome)));
    assert.deepEqual(sbagliati, [], "names whose claim the engine contradicts");
}
