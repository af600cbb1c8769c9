// Rows to put into the tables of a translation, and the cases built from them: rows that must go
// in and rows that must be refused, each for one reason (a repeated key, a NULL where none may
// be, a reference to nothing, a repeated UNIQUE value, a CHECK on the type of a generalization).
//
// A "set" k is one row for every table, all consistent with each other: a foreign key holds the
// values of the referenced table's row of the same set. Values differ from set to set, so sets
// never collide; set 9 is never inserted and gives references to nothing. Under "accorpa i figli
// nel padre" set k is of the child valori[(k - 1) % n], and the columns of the other children are
// NULL.
import { DIALETTI } from "../../page/src/traduzione/sql/ddl.js";

const MANCANTE = 9;

function giorno(n) {
    return new Date(Date.UTC(2000, 0, 1 + n)).toISOString().slice(0, 10);
}

export function generatore(tabelle) {
    const perNome = new Map(tabelle.map((t) => [t.nome, t]));
    const discriminatori = (t) => new Map(t.colonne.filter((c) => c.discriminatore && c.discriminatore.esclusiva).map((c) => [c.discriminatore.g, c]));
    const scelto = (d, k) => d.valori[(k - 1) % d.valori.length];
    // Whether column c of table t has a value in set k: not when it belongs to another child.
    const presente = (t, c, k) => {
        // One of the children's copies of a relationship of their parent.
        if (c.alternativa && (k - 1) % c.alternativa.di !== c.alternativa.indice) return false;
        const ds = discriminatori(t);
        for (const cop of c.coperture || []) {
            const d = ds.get(cop.g);
            if (d && scelto(d.discriminatore, k) !== cop.figlio) return false;
        }
        return true;
    };
    const valore = (t, nomeCol, k, comunque = false) => {
        const i = t.colonne.findIndex((c) => c.nome === nomeCol);
        const c = t.colonne[i];
        if (!comunque && !presente(t, c, k)) return null;
        const f = t.esterne.find((x) => x.colonne.includes(nomeCol));
        if (f) return valore(perNome.get(f.tabella), f.riferite[f.colonne.indexOf(nomeCol)], k);
        if (c.discriminatore) return scelto(c.discriminatore, k);
        switch (c.tipo.genere) {
            case "intero": case "decimale": return k * 100 + i;
            case "data": return { data: giorno(k * 37 + i) };
            case "ora": return { data: "00:" + String(k % 60).padStart(2, "0") + ":" + String(i % 60).padStart(2, "0") };
            case "dataora": return { data: giorno(k * 37 + i) + " 12:" + String(k % 60).padStart(2, "0") + ":00" };
            case "carattere": return ("k" + k + "c" + i).slice(0, c.tipo.n);
            case "booleano": return k % 2 === 0;
            default: return "k" + k + "c" + i;
        }
    };
    const riga = (t, k) => new Map(t.colonne.map((c) => [c.nome, valore(t, c.nome, k)]));
    // The tables that t refers to, directly or not, in creation order, without t.
    const sopra = (t) => {
        const visti = new Set();
        const giu = (u) => { for (const f of u.esterne) { const v = perNome.get(f.tabella); if (!visti.has(v)) { visti.add(v); giu(v); } } };
        giu(t);
        visti.delete(t);
        return tabelle.filter((u) => visti.has(u));
    };
    return { riga, valore, sopra, scelto, discriminatori, presente };
}

export function letterale(v, dialetto) {
    if (v === null) return "NULL";
    if (typeof v === "number") return String(v);
    if (typeof v === "boolean") return v ? "TRUE" : "FALSE";
    if (typeof v === "object") return "'" + v.data + "'";
    return DIALETTI[dialetto].stringa(v);
}

export function insert(t, riga, dialetto) {
    const q = DIALETTI[dialetto].citaNome;
    const cols = [...riga.keys()];
    return "INSERT INTO " + q(t.nome) + " (" + cols.map(q).join(", ") + ") VALUES (" + cols.map((c) => letterale(riga.get(c), dialetto)).join(", ") + ");";
}

// A transaction; under MariaDB the rows before the last go in with the foreign key checks off
// (as the SQL's comment for a cycle says), the last with them on.
function transazione(dialetto, prima, ultima) {
    if (dialetto === "mariadb") {
        return "START TRANSACTION;\nSET FOREIGN_KEY_CHECKS = 0;\n" + prima.join("\n") + "\nSET FOREIGN_KEY_CHECKS = 1;\n" + ultima.join("\n") + "\nCOMMIT;\n";
    }
    return "BEGIN;\n" + [...prima, ...ultima].join("\n") + "\nCOMMIT;\n";
}

// The rows of sets 1 and 2 of every table, in one transaction.
export function caricamento(tabelle, dialetto, { senzaAiuti = false } = {}) {
    const g = generatore(tabelle);
    const righe = [1, 2].flatMap((k) => tabelle.map((t) => insert(t, g.riga(t, k), dialetto)));
    if (senzaAiuti) return "BEGIN;\n" + righe.join("\n") + "\nCOMMIT;\n";
    return transazione(dialetto, righe, []);
}

// The cases on each table: { tabella, nome, sql, atteso: null (must go in) | "doppio" | "nulla"
// | "esterna" | "controllo", chiave: true for a repeated primary key }. Each case has sets of
// its own, from 100 on, and comes after caricamento().
export function casi(tabelle, dialetto) {
    const g = generatore(tabelle);
    const out = [];
    let prossimo = 100;
    for (const t of tabelle) {
        // A set for the case, where the columns it changes are present (of the right child).
        const insieme = (colonne = []) => {
            for (let k = prossimo; k < prossimo + 10; k++) {
                if (colonne.every((c) => g.presente(t, t.colonne.find((x) => x.nome === c), k))) { prossimo += 10; return k; }
            }
            return null;
        };
        const caso = (nome, atteso, colonne, cambia, extra = {}) => {
            const k = insieme(colonne);
            if (k === null) return;
            const riga = g.riga(t, k);
            cambia(riga, k);
            const prima = g.sopra(t).map((u) => insert(u, g.riga(u, k), dialetto));
            out.push({ tabella: t.nome, nome, atteso, sql: transazione(dialetto, prima, [insert(t, riga, dialetto)]), ...extra });
        };
        caso("una riga nuova entra", null, [], () => {});
        caso("la stessa chiave una seconda volta", "doppio", t.chiave, (r) => { for (const c of t.chiave) r.set(c, g.valore(t, c, 1)); }, { chiave: true });
        for (const c of t.colonne.filter((c) => !c.nulla)) caso("«" + c.nome + "» NULL", "nulla", [], (r) => r.set(c.nome, null));
        for (const f of t.esterne) {
            caso("«" + f.colonne.join(", ") + "» verso una riga che non c'è", "esterna", f.colonne,
                (r) => f.colonne.forEach((c) => r.set(c, g.valore(t, c, MANCANTE, true))));
        }
        for (const u of t.uniche) {
            caso("«" + u.colonne.join(", ") + "» già usato", "doppio", u.colonne, (r) => u.colonne.forEach((c) => r.set(c, g.valore(t, c, 1))));
            // NULL is no value: two rows without one are not a repetition.
            if (u.nulla) for (const volta of ["una", "l'altra"]) caso("«" + u.colonne.join(", ") + "» NULL in " + volta + " di due righe", null, [], (r) => u.colonne.forEach((c) => r.set(c, null)));
        }
        // An optional reference of more columns: all of them or none, never half.
        for (const { colonne: cols } of t.esterne.filter((f) => f.nulla && f.colonne.length > 1)) {
            caso("«" + cols.join(", ") + "» tutte NULL", null, [], (r) => cols.forEach((c) => r.set(c, null)));
            caso("«" + cols[0] + "» senza «" + cols.slice(1).join(", ") + "»", "controllo", cols, (r) => cols.slice(1).forEach((c) => r.set(c, null)));
        }
        for (const { alternative } of t.controlli.filter((k) => k.alternative)) {
            const [prime, seconde] = alternative.colonne;
            if (alternative.esclusiva) {
                caso("«" + prime.join(", ") + "» e «" + seconde.join(", ") + "» insieme", "controllo", prime,
                    (r, k) => seconde.forEach((c) => r.set(c, g.valore(t, c, k, true))));
            }
            if (alternative.almenoUno) caso("nessuno fra «" + alternative.colonne.flat().join("», «") + "»", "controllo", prime, (r) => prime.forEach((c) => r.set(c, null)));
        }
        for (const c of t.colonne.filter((c) => c.discriminatore)) {
            caso("«" + c.nome + "» fuori dai valori", "controllo", [c.nome], (r) => r.set(c.nome, "Nessuno"));
            if (!c.discriminatore.esclusiva) continue;
            const d = c.discriminatore;
            const coperte = (figlio) => t.colonne.filter((x) => (x.coperture || []).some((k) => k.g === d.g && k.figlio === figlio));
            for (const figlio of d.valori) {
                const sue = coperte(figlio);
                const altro = d.valori.find((v) => v !== figlio);
                if (sue.length && altro) {
                    caso("righe di «" + figlio + "» dette di tipo «" + altro + "»", "controllo", [c.nome, ...sue.map((x) => x.nome)], (r) => r.set(c.nome, altro));
                }
                for (const o of sue.filter((x) => (x.coperture || []).some((k) => k.g === d.g && k.obbligatorio))) {
                    caso("una riga di «" + figlio + "» senza «" + o.nome + "»", "controllo", [c.nome, o.nome], (r) => r.set(o.nome, null));
                }
            }
            if (c.nulla) {
                const tutte = t.colonne.filter((x) => (x.coperture || []).some((k) => k.g === d.g));
                caso("una riga di nessun figlio, senza le loro colonne", null, [], (r) => { r.set(c.nome, null); tutte.forEach((x) => r.set(x.nome, null)); });
                if (tutte.length) caso("una riga di nessun figlio, con una colonna di un figlio", "controllo", [tutte[0].nome], (r) => r.set(c.nome, null));
            }
        }
    }
    return out;
}
