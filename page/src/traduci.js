// "Traduci": from the E-R schema to relational tables, by the textbook rules, and to SQL DDL.
// Generalizations are first replaced in the E-R schema itself (by the strategy each one names);
// then every entity becomes a table, and each relationship a foreign key or a table of its own.
import { ErroreFile } from "./formato.js";

const TIPO = "VARCHAR(100)";

function multivalore(a) {
    return a.max === "N" || a.max > 1;
}

let contatore = 0;
function id(prefisso) {
    return "_t" + prefisso + (++contatore);
}

// The schema without generalizations.
function senzaGeneralizzazioni(schema) {
    const s = JSON.parse(JSON.stringify(schema));
    const ent = (eid) => s.entita.find((e) => e.id === eid);
    for (const g of s.generalizzazioni) {
        const padre = ent(g.padre);
        const figli = g.figli.map(ent).filter(Boolean);
        if (!padre || !figli.length) continue;
        if (g.strategia === "figli") {
            for (const f of figli) {
                const mappa = new Map();
                const copie = padre.attributi.map((a) => { const c = { ...JSON.parse(JSON.stringify(a)), id: id("a") }; mappa.set(a.id, c.id); return c; });
                f.attributi = [...copie, ...f.attributi];
                f.identificatore = { attributi: padre.identificatore.attributi.map((a) => mappa.get(a)), relazioni: [] };
            }
            for (const r of [...s.relazioni]) {
                if (!r.partecipazioni.some((p) => p.entita === padre.id)) continue;
                s.relazioni = s.relazioni.filter((x) => x !== r);
                for (const f of figli) {
                    const c = JSON.parse(JSON.stringify(r));
                    c.id = id("r");
                    c.nome = r.nome + "_" + f.nome;
                    for (const p of c.partecipazioni) if (p.entita === padre.id) p.entita = f.id;
                    s.relazioni.push(c);
                }
            }
            for (const h of s.generalizzazioni) h.figli = h.figli.map((x) => (x === padre.id ? null : x)).filter(Boolean);
            s.entita = s.entita.filter((e) => e !== padre);
        } else if (g.strategia === "relazioni") {
            for (const f of figli) {
                const r = { id: id("r"), nome: f.nome + "_" + padre.nome, x: 0, y: 0, attributi: [],
                    partecipazioni: [{ id: id("p"), entita: f.id, min: 1, max: 1 }, { id: id("p"), entita: padre.id, min: 0, max: 1 }] };
                s.relazioni.push(r);
                f.identificatore = { attributi: [], relazioni: [r.id] };
            }
        } else {
            const tipo = { id: id("a"), nome: "Tipo", min: g.totale ? 1 : 0, max: g.esclusiva ? 1 : "N" };
            for (const f of figli) {
                padre.attributi.push(...f.attributi.map((a) => ({ ...a, min: 0 })));
                for (const r of s.relazioni) for (const p of r.partecipazioni) if (p.entita === f.id) { p.entita = padre.id; p.min = 0; }
                for (const h of s.generalizzazioni) {
                    if (h.padre === f.id) h.padre = padre.id;
                    h.figli = h.figli.map((x) => (x === f.id ? padre.id : x));
                }
            }
            padre.attributi.push(tipo);
            s.entita = s.entita.filter((e) => !figli.includes(e));
        }
    }
    s.generalizzazioni = [];
    return s;
}

class Tabella {
    constructor(nome) {
        this.nome = nome;
        this.colonne = [];
        this.chiave = [];
        this.esterne = [];
        this.uniche = [];
    }
    colonna(nome, tipo, nulla) {
        let n = nome;
        for (let i = 2; this.colonne.some((c) => c.nome.toLowerCase() === n.toLowerCase()); i++) n = nome + "_" + i;
        this.colonne.push({ nome: n, tipo, nulla });
        return n;
    }
    // Columns that refer to the key of table t; their names come from prefisso.
    riferimento(t, prefisso, nulla) {
        const cols = t.chiave.map((k) => {
            const c = t.colonne.find((x) => x.nome === k);
            return this.colonna(t.chiave.length === 1 ? prefisso : prefisso + "_" + k, c.tipo, nulla);
        });
        this.esterne.push({ colonne: cols, tabella: t.nome, riferite: t.chiave.slice() });
        return cols;
    }
}

function nomeTabella(usati, nome) {
    let n = nome;
    for (let i = 2; usati.has(n.toLowerCase()); i++) n = nome + "_" + i;
    usati.add(n.toLowerCase());
    return n;
}

function colonneAttributo(t, a, nulla) {
    if (a.componenti && a.componenti.length) return a.componenti.map((c) => t.colonna(a.nome + "_" + c.nome, a.tipo || TIPO, nulla));
    return [t.colonna(a.nome, a.tipo || TIPO, nulla)];
}

export function traduci(schemaER) {
    const s = senzaGeneralizzazioni(schemaER);
    const usati = new Set();
    const tabelle = [];
    const perEntita = new Map();
    const entita = new Map(s.entita.map((e) => [e.id, e]));
    const relazioni = new Map(s.relazioni.map((r) => [r.id, r]));
    const altra = (r, e) => r.partecipazioni.find((p) => p.entita !== e.id) || r.partecipazioni.find((p, i) => i > 0);

    // An entity's table, with its key: its identifier's attributes, and the keys of the entities
    // it is identified through.
    const inCorso = new Set();
    const tabellaDi = (e) => {
        if (perEntita.has(e.id)) return perEntita.get(e.id);
        if (inCorso.has(e.id)) throw new ErroreFile("Gli identificatori esterni di «" + e.nome + "» girano in tondo: lo schema non si può tradurre.");
        inCorso.add(e.id);
        const t = new Tabella(nomeTabella(usati, e.nome));
        const id = e.identificatore;
        if (!id.attributi.length && !id.relazioni.length) throw new ErroreFile("L'entità «" + e.nome + "» non ha un identificatore: lo schema non si può tradurre (usa Verifica).");
        for (const aid of id.attributi) {
            const a = e.attributi.find((x) => x.id === aid);
            t.chiave.push(...colonneAttributo(t, a, false));
        }
        for (const rid of id.relazioni) {
            const r = relazioni.get(rid);
            const p = altra(r, e);
            const other = entita.get(p.entita);
            const cols = t.riferimento(tabellaDi(other), p.ruolo || other.nome, false);
            t.chiave.push(...cols);
            for (const a of r.attributi) colonneAttributo(t, a, a.min === 0);
        }
        for (const a of e.attributi) {
            if (id.attributi.includes(a.id) || multivalore(a)) continue;
            colonneAttributo(t, a, a.min === 0);
        }
        inCorso.delete(e.id);
        perEntita.set(e.id, t);
        tabelle.push(t);
        return t;
    };
    for (const e of s.entita) tabellaDi(e);

    // Multivalued attributes: a table each, keyed by the owner's key and the value.
    const multivalori = (proprietario, t) => {
        for (const a of proprietario.attributi.filter(multivalore)) {
            const m = new Tabella(nomeTabella(usati, t.nome + "_" + a.nome));
            m.chiave.push(...m.riferimento(t, t.nome, false));
            m.chiave.push(...colonneAttributo(m, a, false));
            tabelle.push(m);
        }
    };
    for (const e of s.entita) multivalori(e, perEntita.get(e.id));

    const inChiave = new Set(s.entita.flatMap((e) => e.identificatore.relazioni));
    for (const r of s.relazioni) {
        if (inChiave.has(r.id)) continue; // already in a key
        const ps = r.partecipazioni.filter((p) => entita.has(p.entita));
        if (ps.length < 2) continue;
        const prefisso = (p) => p.ruolo || entita.get(p.entita).nome;
        if (ps.length === 2 && (ps[0].max === 1 || ps[1].max === 1)) {
            // One-to-many: the key goes to the side with maximum 1; one-to-one: to the (1,1) side.
            let lato = ps[0].max === 1 && ps[1].max !== 1 ? 0 : ps[1].max === 1 && ps[0].max !== 1 ? 1 : ps[1].min === 1 && ps[0].min !== 1 ? 1 : 0;
            const qui = ps[lato], la = ps[1 - lato];
            const t = perEntita.get(qui.entita);
            const ruolo = qui.entita === la.entita ? (la.ruolo || r.nome) : prefisso(la);
            const cols = t.riferimento(perEntita.get(la.entita), ruolo, qui.min === 0);
            if (la.max === 1) t.uniche.push(cols);
            for (const a of r.attributi) colonneAttributo(t, a, qui.min === 0 || a.min === 0);
            continue;
        }
        // Many-to-many, or more than two entities: a table of its own.
        const t = new Tabella(nomeTabella(usati, r.nome));
        for (const p of ps) {
            const cols = t.riferimento(perEntita.get(p.entita), prefisso(p), false);
            t.chiave.push(...cols);
        }
        for (const a of r.attributi.filter((x) => !multivalore(x))) colonneAttributo(t, a, a.min === 0);
        tabelle.push(t);
        multivalori(r, t);
    }
    return ordina(tabelle);
}

// Referenced tables first, where the references allow it.
function ordina(tabelle) {
    const fatte = new Set();
    const out = [];
    const perNome = new Map();
    for (const t of tabelle) if (!perNome.has(t.nome)) perNome.set(t.nome, t);
    const visita = (t, sopra) => {
        if (fatte.has(t.nome) || sopra.has(t.nome)) return;
        sopra.add(t.nome);
        for (const f of t.esterne) {
            const u = perNome.get(f.tabella);
            if (u && u !== t) visita(u, sopra);
        }
        fatte.add(t.nome);
        out.push(t);
    };
    for (const t of tabelle) visita(t, new Set());
    return out;
}

// Textbook form: key columns between underscores, optional ones with an asterisk, then the
// referential constraints.
export function testoRelazionale(tabelle) {
    const righe = tabelle.map((t) => t.nome + "(" + t.colonne.map((c) =>
        (t.chiave.includes(c.nome) ? "_" + c.nome + "_" : c.nome) + (c.nulla ? "*" : "")).join(", ") + ")");
    const vincoli = [];
    for (const t of tabelle) {
        for (const f of t.esterne) vincoli.push(t.nome + "." + f.colonne.join(", ") + " → " + f.tabella + "." + f.riferite.join(", "));
    }
    let testo = righe.join("\n") + "\n";
    if (vincoli.length) testo += "\nVincoli di integrità referenziale:\n" + vincoli.join("\n") + "\n";
    testo += "\n(le chiavi sono tra trattini bassi, gli attributi che ammettono valori nulli hanno l'asterisco)\n";
    return testo;
}

function q(nome) {
    return '"' + nome.replace(/"/g, '""') + '"';
}

export function sqlDdl(tabelle) {
    return tabelle.map((t) => {
        const righe = t.colonne.map((c) => "  " + q(c.nome) + " " + c.tipo + (c.nulla ? "" : " NOT NULL"));
        righe.push("  PRIMARY KEY (" + t.chiave.map(q).join(", ") + ")");
        for (const u of t.uniche) righe.push("  UNIQUE (" + u.map(q).join(", ") + ")");
        for (const f of t.esterne) righe.push("  FOREIGN KEY (" + f.colonne.map(q).join(", ") + ") REFERENCES " + q(f.tabella) + " (" + f.riferite.map(q).join(", ") + ")");
        return "CREATE TABLE " + q(t.nome) + " (\n" + righe.join(",\n") + "\n);\n";
    }).join("\n");
}
