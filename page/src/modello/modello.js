// Looking things up in a schema and making new pieces of it. A schema is the plain object read
// from a .er file; the editor changes it in place, inside history steps (storia.js).

/** @typedef {import("./schema").Schema} Schema */
/** @typedef {import("./schema").Entita} Entita */
/** @typedef {import("./schema").Relazione} Relazione */
/** @typedef {import("./schema").Attributo} Attributo */
/** @typedef {import("./schema").Partecipazione} Partecipazione */
/** @typedef {import("./schema").Generalizzazione} Generalizzazione */
/** @typedef {import("./schema").Indice} Indice */
/** @typedef {import("./schema").Ids} Ids */

export const GRIGLIA = 10;

/** @param {number} v */
export function aGriglia(v) {
    return Math.round(v / GRIGLIA) * GRIGLIA;
}

// id -> { specie: "entita"|"relazione"|"attributo"|"componente"|"partecipazione"|"generalizzazione", obj, di,
//        radice: the entity, relationship or generalization it is part of }
/**
 * @param {import("./schema").Letto<Schema>} letto
 * @returns {Indice}
 */
export function indicizza(letto) {
    // The index hands out the schema's own objects, for changes to go through.
    const schema = /** @type {Schema} */ (letto);
    /** @type {Indice} */
    const indice = new Map();
    /** @type {(specie: "entita" | "relazione", x: Entita | Relazione) => void} */
    const conAttributi = (specie, x) => {
        indice.set(x.id, /** @type {import("./schema").Elemento} */ ({ specie, obj: x, radice: x }));
        for (const a of x.attributi) {
            indice.set(a.id, { specie: "attributo", obj: a, di: x, radice: x });
            for (const c of a.componenti || []) indice.set(c.id, { specie: "componente", obj: c, di: a, radice: x });
        }
    };
    for (const e of schema.entita) conAttributi("entita", e);
    for (const r of schema.relazioni) {
        conAttributi("relazione", r);
        for (const p of r.partecipazioni) indice.set(p.id, { specie: "partecipazione", obj: p, di: r, radice: r });
    }
    for (const g of schema.generalizzazioni) indice.set(g.id, { specie: "generalizzazione", obj: g, radice: g });
    return indice;
}

// A new id, not in the index: the number after the last one that index handed out (it keeps the
// count as ultimoId), or the first free one.
/**
 * @param {Ids} indice
 * @param {string} prefisso
 */
export function nuovoId(indice, prefisso) {
    let n = indice.ultimoId || 0;
    let id;
    do id = prefisso + (++n).toString(36); while (indice.has(id));
    indice.ultimoId = n;
    indice.set(id, null);
    return id;
}

/**
 * @param {import("./schema").Letto<{ entita: Entita[], relazioni: Relazione[] }>} schema
 * @param {string} base
 */
export function nomeLibero(schema, base) {
    const usati = new Set([...schema.entita, ...schema.relazioni].map((x) => x.nome));
    if (!usati.has(base)) return base;
    for (let i = 2; ; i++) if (!usati.has(base + " " + i)) return base + " " + i;
}

/**
 * @param {Schema} schema
 * @param {Ids} indice
 * @param {number} x
 * @param {number} y
 * @param {string} [nome]
 * @returns {Entita}
 */

// nome: the new element's name, when the caller has found a free one already (in a large schema,
// reading every name through the recording view would make a view of every element).
export function nuovaEntita(schema, indice, x, y, nome = nomeLibero(schema, "Entità")) {
    const e = { id: nuovoId(indice, "e"), nome, x: aGriglia(x), y: aGriglia(y),
        attributi: [], identificatore: { attributi: [], relazioni: [] } };
    schema.entita.push(e);
    return e;
}

/**
 * @param {Schema} schema
 * @param {Ids} indice
 * @param {number} x
 * @param {number} y
 * @param {string} [nome]
 * @returns {Relazione}
 */
export function nuovaRelazione(schema, indice, x, y, nome = nomeLibero(schema, "Relazione")) {
    const r = { id: nuovoId(indice, "r"), nome, x: aGriglia(x), y: aGriglia(y),
        attributi: [], partecipazioni: [] };
    schema.relazioni.push(r);
    return r;
}

/**
 * @param {Ids} indice
 * @param {import("./schema").Proprietario} proprietario
 * @param {string} [nome]
 * @returns {Attributo}
 */
export function nuovoAttributo(indice, proprietario, nome) {
    const usati = new Set(proprietario.attributi.map((a) => a.nome));
    let n = nome || "attributo";
    for (let i = 2; usati.has(n); i++) n = (nome || "attributo") + i;
    const a = { id: nuovoId(indice, "a"), nome: n, min: 1, max: 1 };
    proprietario.attributi.push(a);
    return a;
}

/**
 * @param {Ids} indice
 * @param {Relazione} relazione
 * @param {{ id: string }} entita
 * @returns {Partecipazione}
 */
export function nuovaPartecipazione(indice, relazione, entita) {
    /** @type {Partecipazione} */
    const p = { id: nuovoId(indice, "p"), entita: entita.id, min: 0, max: "N" };
    relazione.partecipazioni.push(p);
    return p;
}

/**
 * @param {Schema} schema
 * @param {Ids} indice
 * @param {{ id: string }} padre
 * @param {{ id: string }[]} figli
 * @returns {Generalizzazione}
 */
export function nuovaGeneralizzazione(schema, indice, padre, figli) {
    /** @type {Generalizzazione} */
    const g = { id: nuovoId(indice, "g"), padre: padre.id, figli: figli.map((f) => f.id), totale: false, esclusiva: true,
        strategia: "padre" };
    schema.generalizzazioni.push(g);
    return g;
}

/** @param {{ readonly min: number, readonly max: import("./schema").Max }} c */
export function testoCard(c) {
    return "(" + c.min + "," + c.max + ")";
}

// Removes the elements with the given ids, and everything that hangs on them. schema is the
// view the change is made through; grezzo the same schema, read directly: only what changes
// is reached through the view, so that a large schema's other elements are only looked at.
/**
 * @param {Schema} schema
 * @param {Iterable<string>} ids
 * @param {import("./schema").Letto<Schema>} [letto]
 */
export function elimina(schema, ids, letto = schema) {
    // Read directly, and changed only through schema.
    const grezzo = /** @type {Schema} */ (letto);
    const via = new Set(ids);
    // The recording view of the k-th element of a list of the schema, as the list is now.
    /** @type {<L extends "entita" | "relazioni" | "generalizzazioni">(lista: L, k: number) => Schema[L][number]} */
    const viva = (lista, k) => schema[lista][k];
    /** @type {(prima: readonly unknown[], dopo: readonly unknown[]) => boolean} */
    const cambiata = (prima, dopo) => dopo.length !== prima.length;
    const entitaRimaste = grezzo.entita.filter((e) => !via.has(e.id));
    if (cambiata(grezzo.entita, entitaRimaste)) schema.entita = entitaRimaste;
    const relazioniRimaste = grezzo.relazioni.filter((r) => !via.has(r.id));
    if (cambiata(grezzo.relazioni, relazioniRimaste)) schema.relazioni = relazioniRimaste;
    const entita = new Set(entitaRimaste.map((e) => e.id));
    const relazioni = new Map(relazioniRimaste.map((r) => [r.id, r]));
    for (const [lista, elementi] of /** @type {[ "entita" | "relazioni", (Entita | Relazione)[] ][]} */ ([["entita", entitaRimaste], ["relazioni", relazioniRimaste]])) {
        elementi.forEach((x, k) => {
            const attributi = x.attributi.filter((a) => !via.has(a.id));
            if (cambiata(x.attributi, attributi)) viva(lista, k).attributi = attributi;
            x.attributi.forEach((a, j) => {
                if (!a.componenti) return;
                const componenti = a.componenti.filter((c) => !via.has(c.id));
                if (cambiata(a.componenti, componenti)) viva(lista, k).attributi[j].componenti = componenti;
            });
        });
    }
    relazioniRimaste.forEach((r, k) => {
        const partecipazioni = r.partecipazioni.filter((p) => !via.has(p.id) && entita.has(p.entita));
        if (cambiata(r.partecipazioni, partecipazioni)) viva("relazioni", k).partecipazioni = partecipazioni;
    });
    entitaRimaste.forEach((e, k) => {
        const propri = new Set(e.attributi.map((a) => a.id));
        const attributi = e.identificatore.attributi.filter((a) => propri.has(a));
        if (cambiata(e.identificatore.attributi, attributi)) viva("entita", k).identificatore.attributi = attributi;
        // An alternative identifier loses the attributes deleted; one left with none goes.
        const alt = e.identificatoriAlternativi;
        if (alt && alt.some((x) => x.attributi.some((a) => !propri.has(a)))) {
            viva("entita", k).identificatoriAlternativi = alt.map((x) => ({ ...x, attributi: x.attributi.filter((a) => propri.has(a)) }))
                .filter((x, j) => x.attributi.length || !alt[j].attributi.length);
        }
        const esterne = e.identificatore.relazioni.filter((r) => relazioni.get(r)?.partecipazioni.some((p) => p.entita === e.id));
        if (cambiata(e.identificatore.relazioni, esterne)) viva("entita", k).identificatore.relazioni = esterne;
    });
    grezzo.generalizzazioni.forEach((g, k) => {
        const figli = g.figli.filter((f) => entita.has(f));
        if (cambiata(g.figli, figli)) viva("generalizzazioni", k).figli = figli;
    });
    const generalizzazioni = grezzo.generalizzazioni.filter((g) => !via.has(g.id) && entita.has(g.padre) && g.figli.length > 0);
    if (cambiata(grezzo.generalizzazioni, generalizzazioni)) schema.generalizzazioni = generalizzazioni;
}

// A copy of the chosen entities and relationships (with their attributes, the participations
// among them and the generalizations wholly inside), with new ids, moved by (dx, dy).
/**
 * @param {import("./schema").Letto<Schema>} schema
 * @param {Iterable<string>} ids
 * @returns {import("./schema").Pezzo}
 */
export function copia(schema, ids) {
    const scelti = new Set(ids);
    const entita = schema.entita.filter((e) => scelti.has(e.id));
    const dentro = new Set(entita.map((e) => e.id));
    const relazioni = schema.relazioni.filter((r) => scelti.has(r.id) && r.partecipazioni.every((p) => dentro.has(p.entita)));
    const generalizzazioni = schema.generalizzazioni.filter((g) => dentro.has(g.padre) && g.figli.every((f) => dentro.has(f)));
    return JSON.parse(JSON.stringify({ entita, relazioni, generalizzazioni }));
}

// grezzo: the schema read directly, for the names in use.
/**
 * @param {Schema} schema
 * @param {Ids} indice
 * @param {import("./schema").Pezzo} pezzo
 * @param {number} dx
 * @param {number} dy
 * @param {import("./schema").Letto<Schema>} [grezzo]
 * @returns {string[]}
 */
export function incolla(schema, indice, pezzo, dx, dy, grezzo = schema) {
    /** @type {Map<string, string>} */
    const nuovi = new Map();
    // Every id the piece names is of the piece itself (copia keeps only what is inside).
    /** @param {string} id */
    const nuovoDi = (id) => /** @type {string} */ (nuovi.get(id));
    /** @type {(x: { id: string }, prefisso: string) => void} */
    const rinnova = (x, prefisso) => {
        const id = nuovoId(indice, prefisso);
        nuovi.set(x.id, id);
        x.id = id;
    };
    /** @type {string[]} */
    const ids = [];
    for (const x of [...pezzo.entita, ...pezzo.relazioni]) {
        rinnova(x, x.partecipazioni ? "r" : "e");
        x.x += dx;
        x.y += dy;
        x.nome = nomeLibero(grezzo, x.nome);
        for (const a of x.attributi) {
            rinnova(a, "a");
            for (const c of a.componenti || []) rinnova(c, "a");
        }
        ids.push(x.id);
    }
    for (const r of pezzo.relazioni) {
        for (const p of r.partecipazioni) {
            rinnova(p, "p");
            p.entita = nuovoDi(p.entita);
        }
        // The one-to-one choice names one of its participations: the copy's.
        if (r.lato !== undefined && nuovi.has(r.lato)) r.lato = nuovoDi(r.lato);
    }
    for (const e of pezzo.entita) {
        e.identificatore.attributi = e.identificatore.attributi.map(nuovoDi);
        for (const alt of e.identificatoriAlternativi || []) alt.attributi = alt.attributi.map(nuovoDi);
        e.identificatore.relazioni = e.identificatore.relazioni.filter((r) => nuovi.has(r)).map(nuovoDi);
    }
    for (const g of pezzo.generalizzazioni) {
        rinnova(g, "g");
        g.padre = nuovoDi(g.padre);
        g.figli = g.figli.map(nuovoDi);
    }
    schema.entita.push(...pezzo.entita);
    schema.relazioni.push(...pezzo.relazioni);
    schema.generalizzazioni.push(...pezzo.generalizzazioni);
    return ids;
}
