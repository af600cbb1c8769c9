// Schemas built as data, for the tests in a browser and for those of the modules alone.

// A small textbook schema, built as data: entities, relationships, attributes by name.
//   ent: { Nome: { x, y, attr: ["Codice", ...], id: ["Codice"], opz: [..], multi: {A: [0,"N"]}, comp: {A: [..]}, tipi: {A: "INTEGER"} } }
//   rel: { Nome: { part: [["Entità", min, max, ruolo?]], attr: [..], est: "Entità" } }
export function costruisci({ ent = {}, rel = {}, gen = [] }) {
    const s = { formato: "schemora-er", versione: 1, entita: [], relazioni: [], generalizzazioni: [] };
    const idEnt = {};
    let n = 0;
    const attr = (nomi, d) => nomi.map((nome) => {
        const a = { id: "a" + (++n), nome, min: (d.opz || []).includes(nome) ? 0 : 1, max: 1 };
        if (d.multi && d.multi[nome]) [a.min, a.max] = d.multi[nome];
        if (d.tipi && d.tipi[nome] !== undefined) a.tipo = d.tipi[nome];
        if (d.comp && d.comp[nome]) a.componenti = d.comp[nome].map((c) => ({ id: "c" + (++n), nome: c }));
        return a;
    });
    let x = 40;
    for (const [nome, d] of Object.entries(ent)) {
        const attributi = attr(d.attr || [], d);
        const e = { id: "e" + (++n), nome, x: d.x ?? x, y: d.y ?? 40, attributi,
            identificatore: { attributi: attributi.filter((a) => (d.id || []).includes(a.nome)).map((a) => a.id), relazioni: [] } };
        // alt: the other identifiers, each a list of attribute names.
        if (d.alt) e.identificatoriAlternativi = d.alt.map((nomi) => ({ attributi: nomi.map((n) => attributi.find((a) => a.nome === n).id) }));
        x += 260;
        idEnt[nome] = e;
        s.entita.push(e);
    }
    for (const [nome, d] of Object.entries(rel)) {
        const r = { id: "r" + (++n), nome, x: d.x ?? 160, y: d.y ?? 220, attributi: attr(d.attr || [], d),
            partecipazioni: d.part.map(([e, min, max, ruolo]) => ({ id: "p" + (++n), entita: idEnt[e].id, min, max, ...(ruolo ? { ruolo } : {}) })) };
        s.relazioni.push(r);
        for (const e of [].concat(d.est || [])) idEnt[e].identificatore.relazioni.push(r.id);
    }
    for (const g of gen) {
        s.generalizzazioni.push({ id: "g" + (++n), padre: idEnt[g.padre].id, figli: g.figli.map((f) => idEnt[f].id),
            totale: !!g.totale, esclusiva: g.esclusiva !== false, strategia: g.strategia || "padre" });
    }
    return s;
}

// The textbook schemas: a company, a university with an external identifier, a generalization
// (under any of its strategies) and recursive relationships.
export const AZIENDA = () => costruisci({
    ent: {
        Impiegato: { attr: ["Codice", "Cognome", "Stipendio", "Nascita"], id: ["Codice"], opz: ["Nascita"], tipi: { Codice: "INTEGER", Stipendio: "DECIMAL(8,2)", Nascita: "DATE", Cognome: "VARCHAR(40)" } },
        Dipartimento: { attr: ["Nome", "Telefono"], id: ["Nome"], multi: { Telefono: [0, "N"] }, tipi: { Nome: "VARCHAR(30)", Telefono: "VARCHAR(20)" } },
        Progetto: { attr: ["Sigla", "Budget"], id: ["Sigla"], tipi: { Budget: "INTEGER" } },
        Sede: { attr: ["Città", "Indirizzo"], id: ["Città"], comp: { Indirizzo: ["Via", "CAP"] } },
    },
    rel: {
        Afferenza: { x: 170, y: 220, part: [["Impiegato", 1, 1], ["Dipartimento", 0, "N"]], attr: ["Dal", "Incarichi"], multi: { Incarichi: [0, "N"] }, tipi: { Dal: "DATE" } },
        Coordinamento: { x: 560, y: 380, part: [["Progetto", 0, 1], ["Impiegato", 0, 1, "Coordinatore"]] },
        Direzione: { x: 300, y: 380, part: [["Dipartimento", 1, 1], ["Impiegato", 0, 1, "Direttore"]] },
        Partecipazione: { x: 430, y: 220, part: [["Impiegato", 0, "N"], ["Progetto", 1, "N"]], attr: ["Ore"], tipi: { Ore: "INTEGER" } },
        Ubicazione: { x: 690, y: 220, part: [["Dipartimento", 1, 1], ["Sede", 1, "N"]] },
    },
});

// A hospital, as a student builds it from an exercise sheet: seven entities (one generalization),
// six relationships, about twenty attributes.
export const OSPEDALE = () => costruisci({
    ent: {
        Paziente: { attr: ["CF", "Cognome", "Nome", "Nascita"], id: ["CF"] },
        Reparto: { attr: ["Codice", "Nome", "Piano"], id: ["Codice"] },
        Stanza: { attr: ["Numero", "Letti"], id: ["Numero"] },
        Farmaco: { attr: ["AIC", "Nome"], id: ["AIC"] },
        Personale: { attr: ["Matricola", "Cognome", "Nome"], id: ["Matricola"] },
        Medico: { attr: ["Specializzazione"] },
        Infermiere: { attr: ["Turno"] },
    },
    rel: {
        Ricovero: { part: [["Paziente", 0, "N"], ["Reparto", 0, "N"]], attr: ["Ingresso", "Dimissione"] },
        Degenza: { part: [["Paziente", 0, 1], ["Stanza", 0, "N"]] },
        Collocazione: { part: [["Stanza", 1, 1], ["Reparto", 1, "N"]], est: "Stanza" },
        Afferenza: { part: [["Personale", 1, 1], ["Reparto", 1, "N"]] },
        Cura: { part: [["Medico", 0, "N"], ["Paziente", 1, "N"]] },
        Prescrizione: { part: [["Medico", 0, "N"], ["Paziente", 0, "N"], ["Farmaco", 0, "N"]], attr: ["Dose"] },
    },
    gen: [{ padre: "Personale", figli: ["Medico", "Infermiere"], totale: true }],
});

export const UNIVERSITA = () => costruisci({
    ent: {
        Università: { attr: ["Nome", "Città"], id: ["Nome"] },
        Studente: { attr: ["Matricola", "Cognome", "Telefono"], id: ["Matricola"], multi: { Telefono: [0, "N"] } },
        Corso: { attr: ["Codice", "Titolo", "Orario"], id: ["Codice"], tipi: { Titolo: "testo(50)", Orario: "ora" } },
    },
    rel: {
        Iscrizione: { part: [["Studente", 1, 1], ["Università", 0, "N"]], est: "Studente", attr: ["Anno"], tipi: { Anno: "INTEGER" } },
        Esame: { part: [["Studente", 0, "N"], ["Corso", 0, "N"]], attr: ["Voto", "Lode"], opz: ["Lode"], tipi: { Voto: "INTEGER", Lode: "BOOLEAN" } },
    },
});

// Persona with Studente and Docente, and a relationship of the parent and one of a child.
export const PERSONE = (strategia, { totale = true, esclusiva = true } = {}) => costruisci({
    ent: {
        Persona: { attr: ["CF", "Nome"], id: ["CF"] },
        Studente: { attr: ["Matricola"], tipi: { Matricola: "INTEGER" } },
        Docente: { attr: ["Materia", "Ufficio"], opz: ["Ufficio"] },
        Città: { attr: ["Nome"], id: ["Nome"] },
        Corso: { attr: ["Codice"], id: ["Codice"] },
        Badge: { attr: ["Numero"], id: ["Numero"] },
    },
    rel: {
        Residenza: { part: [["Persona", 1, 1], ["Città", 0, "N"]] },
        Uso: { part: [["Badge", 1, 1], ["Persona", 0, "N"]] },
        Titolare: { part: [["Corso", 1, 1], ["Docente", 0, "N"]] },
    },
    gen: [{ padre: "Persona", figli: ["Studente", "Docente"], totale, esclusiva, strategia }],
});

export const RICORSIVE = () => costruisci({
    ent: { Persona: { attr: ["CF"], id: ["CF"] }, Città: { attr: ["Nome", "Provincia"], id: ["Nome", "Provincia"] } },
    rel: {
        Parentela: { part: [["Persona", 0, "N", "Genitore"], ["Persona", 0, "N", "Figlio"]] },
        Tutela: { part: [["Persona", 0, 1, "Tutelato"], ["Persona", 0, "N", "Tutore"]] },
        Nascita: { part: [["Persona", 1, 1], ["Città", 0, "N"]] },
        Residenza: { part: [["Persona", 0, 1], ["Città", 0, "N"]] },
    },
});

// Two levels of generalization, both merged into the parent.
export const GERARCHIA = () => costruisci({
    ent: {
        Persona: { attr: ["CF", "Nome"], id: ["CF"] },
        Studente: { attr: ["Matricola"] },
        Docente: { attr: ["Materia"] },
        Erasmus: { attr: ["Paese"] },
        Ordinario: { attr: ["Anno"], opz: ["Anno"] },
    },
    gen: [{ padre: "Persona", figli: ["Studente", "Docente"], totale: false }, { padre: "Studente", figli: ["Erasmus", "Ordinario"], totale: true }],
});

// n entities of one attribute each, in rows of 100, a relationship between every fourth entity and
// the next one and, with generalizzazioni, a generalization every thousand entities (translated
// by relationships, so that no column names clash): a huge schema, compact as the page keeps it.
export function schemaEnorme(n, { generalizzazioni = false } = {}) {
    const s = { formato: "schemora-er", versione: 1, entita: [], relazioni: [], generalizzazioni: [] };
    for (let i = 0; i < n; i++) {
        s.entita.push({ id: "e" + i, nome: "Entità " + i, x: (i % 100) * 400, y: Math.floor(i / 100) * 300,
            attributi: [{ id: "a" + i, nome: "codice", min: 1, max: 1 }], identificatore: { attributi: ["a" + i], relazioni: [] } });
    }
    for (let i = 0; i + 1 < n; i += 4) {
        s.relazioni.push({ id: "r" + i, nome: "Relazione " + i, x: (i % 100) * 400 + 200, y: Math.floor(i / 100) * 300 + 160, attributi: [],
            partecipazioni: [{ id: "p" + i + "a", entita: "e" + i, min: 0, max: "N" }, { id: "p" + i + "b", entita: "e" + (i + 1), min: 1, max: 1 }] });
    }
    if (generalizzazioni) {
        for (let i = 0; i + 3 < n; i += 1000) s.generalizzazioni.push({ id: "g" + i, padre: "e" + (i + 2), figli: ["e" + (i + 3)], totale: false, esclusiva: true, strategia: "relazioni" });
    }
    return s;
}
