// The .er file: JSON in UTF-8 (see page/FORMATO-ER.md). Reading checks every field the editor
// uses and keeps every other one, so that a save gives them back.

export const FORMATO = "schemora-er";
export const VERSIONE = 1;

export class ErroreFile extends Error {}

export function schemaVuoto() {
    return { formato: FORMATO, versione: VERSIONE, entita: [], relazioni: [], generalizzazioni: [] };
}

export function serializza(schema) {
    return JSON.stringify(schema, null, 2) + "\n";
}

function oggetto(v) {
    return v !== null && typeof v === "object" && !Array.isArray(v);
}

function lista(padre, campo, dove, facoltativa = false) {
    if (padre[campo] === undefined) {
        if (facoltativa) return [];
        padre[campo] = [];
    }
    if (!Array.isArray(padre[campo])) throw new ErroreFile(dove + ": «" + campo + "» non è un elenco.");
    return padre[campo];
}

function testo(o, campo, dove) {
    if (typeof o[campo] !== "string") throw new ErroreFile(dove + ": manca il testo «" + campo + "».");
    return o[campo];
}

function numero(o, campo, dove) {
    if (typeof o[campo] !== "number" || !Number.isFinite(o[campo])) throw new ErroreFile(dove + ": «" + campo + "» non è un numero.");
}

function cardinalita(o, dove) {
    if (o.min === undefined) o.min = 1;
    if (o.max === undefined) o.max = 1;
    if (!Number.isInteger(o.min) || o.min < 0) throw new ErroreFile(dove + ": la cardinalità minima non è un intero non negativo.");
    if (!(o.max === "N" || (Number.isInteger(o.max) && o.max >= 0))) throw new ErroreFile(dove + ": la cardinalità massima non è un intero o «N».");
}

// The optional place of an attribute or a component: an offset { x, y } from its owner.
function scostamento(o, dove) {
    if (o.scostamento === undefined) return;
    const v = o.scostamento;
    if (!oggetto(v) || typeof v.x !== "number" || typeof v.y !== "number" || !Number.isFinite(v.x) || !Number.isFinite(v.y)) {
        throw new ErroreFile(dove + ": la posizione («scostamento») non è una coppia di numeri x, y.");
    }
}

function attributi(proprietario, dove, ids) {
    for (const a of lista(proprietario, "attributi", dove)) {
        if (!oggetto(a)) throw new ErroreFile(dove + ": un attributo non è un oggetto.");
        const qui = dove + ", attributo «" + (a.nome ?? "?") + "»";
        nuovoId(testo(a, "id", qui), ids, qui);
        testo(a, "nome", qui);
        cardinalita(a, qui);
        if (a.tipo !== undefined && typeof a.tipo !== "string") throw new ErroreFile(qui + ": il tipo non è un testo.");
        scostamento(a, qui);
        for (const c of lista(a, "componenti", qui, true)) {
            if (!oggetto(c)) throw new ErroreFile(qui + ": un componente non è un oggetto.");
            nuovoId(testo(c, "id", qui), ids, qui);
            testo(c, "nome", qui);
            scostamento(c, qui + ", componente «" + c.nome + "»");
        }
    }
}

function nuovoId(id, ids, dove) {
    if (ids.has(id)) throw new ErroreFile(dove + ": l'identificativo «" + id + "» è ripetuto.");
    ids.add(id);
}

// Text of a file -> schema; throws ErroreFile with an Italian message that names the fault.
export function leggi(testoFile) {
    let dati;
    try {
        dati = JSON.parse(testoFile);
    } catch (e) {
        throw new ErroreFile("il contenuto è danneggiato o non è JSON.");
    }
    if (!oggetto(dati) || dati.formato !== FORMATO) throw new ErroreFile("non è uno schema E-R di Schemora.");
    if (!Number.isInteger(dati.versione) || dati.versione < 1) throw new ErroreFile("la versione del formato non è valida.");
    if (dati.versione > VERSIONE) {
        throw new ErroreFile("è stato salvato da una versione più recente di Schemora (formato " + dati.versione +
            "); questa versione legge fino al formato " + VERSIONE + ".");
    }
    const ids = new Set();
    const entita = new Map();
    // What entities and relationships have alike: id, name, place, attributes.
    const elemento = (x, cosa, una) => {
        if (!oggetto(x)) throw new ErroreFile(una + " non è un oggetto.");
        const dove = cosa + " «" + (x.nome ?? "?") + "»";
        nuovoId(testo(x, "id", dove), ids, dove);
        testo(x, "nome", dove);
        numero(x, "x", dove);
        numero(x, "y", dove);
        attributi(x, dove, ids);
        return dove;
    };
    for (const e of lista(dati, "entita", "Schema")) {
        elemento(e, "entità", "un'entità");
        entita.set(e.id, e);
    }
    const relazioni = new Map();
    for (const r of lista(dati, "relazioni", "Schema")) {
        const dove = elemento(r, "relazione", "una relazione");
        for (const p of lista(r, "partecipazioni", dove)) {
            if (!oggetto(p)) throw new ErroreFile(dove + ": una partecipazione non è un oggetto.");
            nuovoId(testo(p, "id", dove), ids, dove);
            if (!entita.has(p.entita)) throw new ErroreFile(dove + ": partecipa un'entità che non esiste.");
            cardinalita(p, dove);
            if (p.ruolo !== undefined && typeof p.ruolo !== "string") throw new ErroreFile(dove + ": il ruolo non è un testo.");
        }
        relazioni.set(r.id, r);
    }
    for (const e of entita.values()) {
        const dove = "entità «" + e.nome + "»";
        if (e.identificatore === undefined) e.identificatore = { attributi: [], relazioni: [] };
        if (!oggetto(e.identificatore)) throw new ErroreFile(dove + ": l'identificatore non è un oggetto.");
        const propri = new Set(e.attributi.map((a) => a.id));
        for (const a of lista(e.identificatore, "attributi", dove)) {
            if (!propri.has(a)) throw new ErroreFile(dove + ": l'identificatore nomina un attributo che non è dell'entità.");
        }
        for (const r of lista(e.identificatore, "relazioni", dove)) {
            const rel = relazioni.get(r);
            if (!rel || !rel.partecipazioni.some((p) => p.entita === e.id)) {
                throw new ErroreFile(dove + ": l'identificatore esterno passa per una relazione a cui l'entità non partecipa.");
            }
        }
    }
    for (const g of lista(dati, "generalizzazioni", "Schema")) {
        if (!oggetto(g)) throw new ErroreFile("una generalizzazione non è un oggetto.");
        nuovoId(testo(g, "id", "generalizzazione"), ids, "generalizzazione");
        if (!entita.has(g.padre)) throw new ErroreFile("una generalizzazione ha un padre che non esiste.");
        for (const f of lista(g, "figli", "generalizzazione")) {
            if (!entita.has(f)) throw new ErroreFile("una generalizzazione ha un figlio che non esiste.");
        }
        if (g.totale === undefined) g.totale = false;
        if (g.esclusiva === undefined) g.esclusiva = true;
        if (typeof g.totale !== "boolean" || typeof g.esclusiva !== "boolean") throw new ErroreFile("la copertura di una generalizzazione non è valida.");
        if (g.strategia === undefined) g.strategia = "padre";
        if (!["padre", "figli", "relazioni"].includes(g.strategia)) throw new ErroreFile("la strategia di una generalizzazione non è valida.");
    }
    return dati;
}
