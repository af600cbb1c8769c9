// The properties panel: the fields of the chosen element, built as DOM from its values, and the
// change one of its fields makes.
import { el, frammento } from "../comune/dom.js";
import { testoCard } from "../modello/modello.js";
import { tipoValido, REGOLA_TIPO, SUGGERITI } from "../modello/tipi.js";
import { latoDelLibro, sceltaValida, unoAUno, fondibili } from "../traduzione/lato.js";
import { sceltaStrategia } from "./strategia.js";

/** @template T @typedef {import("../modello/schema").Letto<T>} Letto */
/** @typedef {import("../modello/schema").Max} Max */
/** @typedef {import("../modello/schema").Elemento} Elemento */

/** @type {[number, Max][]} */
const SCELTE = [[0, 1], [1, 1], [0, "N"], [1, "N"]];

/**
 * @param {string} etichetta
 * @param {string} id
 * @param {string} nome
 * @param {unknown} valore
 * @param {string} [tipo]
 * @param {Record<string, string>} [altri]
 */
function campo(etichetta, id, nome, valore, tipo = "text", altri = {}) {
    return el("label", { class: "campo" }, el("span", {}, etichetta),
        el("input", { type: tipo, "data-id": id, "data-campo": nome, value: String(valore), ...altri }));
}

/**
 * @param {string} etichetta
 * @param {string} id
 * @param {string} nome
 * @param {boolean} acceso
 */
function spunta(etichetta, id, nome, acceso) {
    return el("label", { class: "spunta" }, el("input", { type: "checkbox", "data-id": id, "data-campo": nome, checked: !!acceso }), " " + etichetta);
}

/** @param {{ id: string, min: number, max: Max }} x */
function sceltaRapida(x) {
    return frammento(
        el("div", { class: "scelte", role: "group", "aria-label": "Cardinalità" }, SCELTE.map(([mn, mx]) =>
            el("button", { type: "button", "data-comando": "card", "data-id": x.id, "data-min": mn, "data-max": mx,
                "aria-pressed": String(x.min === mn && x.max === mx) }, testoCard({ min: mn, max: mx })))),
        el("div", { class: "riga" }, campo("min", x.id, "min", x.min, "number"), campo("max", x.id, "max", x.max)));
}

/** @param {Letto<import("../modello/schema").Proprietario>} x */
function elencoAttributi(x) {
    return frammento(el("h3", {}, "Attributi"),
        el("ul", { class: "elenco" }, x.attributi.map((a) => el("li", {},
            el("button", { type: "button", class: "collegamento", "data-comando": "scegli", "data-id": a.id }, a.nome),
            " ", el("span", { class: "tenue" }, testoCard(a))))),
        el("button", { type: "button", "data-comando": "attributo", "data-id": x.id }, "Aggiungi attributo"));
}


// Where a one-to-one relationship goes in the tables: the textbook's side (no choice stored),
// the other side, or a table of its own. A relationship that identifies an entity has no choice.
/**
 * @param {Letto<import("../modello/schema").Schema>} schema
 * @param {Letto<import("../modello/schema").Relazione>} x
 * @param {(eid: string) => string} nomeDi
 */
function sceltaLato(schema, x, nomeDi) {
    const ps = x.partecipazioni;
    if (!unoAUno(ps) || schema.entita.some((e) => e.identificatore.relazioni.includes(x.id))) return null;
    const libro = latoDelLibro(ps);
    const scelto = sceltaValida(x) && x.lato !== undefined && x.lato !== ps[libro].id ? x.lato : "";
    /** @type {(valore: string, testo: string) => HTMLElement} */
    const voce = (valore, testo) => el("option", { value: valore, selected: valore === scelto }, testo);
    return el("label", { class: "campo" }, el("span", {}, "Nelle tabelle"), el("select", { "data-id": x.id, "data-campo": "lato" },
        ps.map((p, i) => voce(i === libro ? "" : p.id, "nella tabella di «" + nomeDi(p.entita) + "»" + (p.ruolo ? " (" + p.ruolo + ")" : "") + (i === libro ? ", come nel libro" : ""))),
        voce("tabella", "in una tabella propria"), fondibili(ps) ? voce("fusione", "le due entità in una tabella") : null));
}

// The panel's content for the chosen elements: a fragment of DOM.
/**
 * @param {Letto<import("../modello/schema").Schema>} schema
 * @param {{ get(id: string): Letto<Elemento> | undefined }} indice
 * @param {Set<string>} scelti
 * @returns {Node}
 */
export function nodiProprieta(schema, indice, scelti) {
    if (scelti.size === 0) return el("p", { class: "tenue" }, "Nessun elemento scelto.");
    if (scelti.size > 1) return el("p", {}, scelti.size + " elementi scelti.");
    const id = /** @type {string} */ (scelti.values().next().value);
    const info = indice.get(id);
    if (!info) return frammento();
    /** @param {string} eid */
    const nomeDi = (eid) => (schema.entita.find((e) => e.id === eid) || { nome: "?" }).nome;
    /** @param {string} testo */
    const tipo = (testo) => el("p", { class: "tipo" }, testo);
    const elimina = el("button", { type: "button", class: "pericolo", "data-comando": "elimina", "data-id": info.obj.id }, "Elimina");
    if (info.specie === "entita") {
        const x = info.obj;
        const rel = schema.relazioni.filter((r) => r.partecipazioni.some((p) => p.entita === x.id));
        /** @param {readonly string[]} ids */
        const nomi = (ids) => ids.map((a) => (x.attributi.find((y) => y.id === a) || { nome: "?" }).nome).join(", ");
        const alt = x.identificatoriAlternativi || [];
        const primario = [nomi(x.identificatore.attributi), ...x.identificatore.relazioni.map((r) => "tramite «" + (rel.find((y) => y.id === r) || { nome: "?" }).nome + "»")].filter(Boolean);
        return frammento(tipo("Entità"), campo("Nome", x.id, "nome", x.nome), elencoAttributi(x),
            el("p", {}, "Identificatore primario: " + (primario.join(", ") || "nessuno")),
            campo("Identificatori alternativi", x.id, "alternativi", alt.map((a) => nomi(a.attributi)).join("; "), "text", { placeholder: "es. CF; Nome, Cognome" }),
            x.identificatore.relazioni.length ? null : alt.map((a, i) => a.attributi.length ? el("button", { type: "button", "data-comando": "primario", "data-id": x.id, "data-indice": i }, "Rendi primario: " + nomi(a.attributi)) : null),
            rel.length ? [el("h3", {}, "Identificatore esterno"), ...rel.map((r) =>
                spunta("tramite «" + r.nome + "»", x.id, "esterno:" + r.id, x.identificatore.relazioni.includes(r.id)))] : null,
            elimina);
    }
    if (info.specie === "relazione") {
        const x = info.obj;
        return frammento(tipo("Relazione"), campo("Nome", x.id, "nome", x.nome), el("h3", {}, "Partecipazioni"),
            el("ul", { class: "elenco" }, x.partecipazioni.map((p) => el("li", {},
                el("button", { type: "button", class: "collegamento", "data-comando": "scegli", "data-id": p.id },
                    nomeDi(p.entita) + (p.ruolo ? " (" + p.ruolo + ")" : "")),
                " ", el("span", { class: "tenue" }, testoCard(p))))),
            sceltaLato(schema, x, nomeDi), elencoAttributi(x), elimina);
    }
    if (info.specie === "partecipazione") {
        const x = info.obj;
        return frammento(tipo("Partecipazione di «" + nomeDi(x.entita) + "» a «" + info.di.nome + "»"), sceltaRapida(x),
            campo("Ruolo", x.id, "ruolo", x.ruolo || ""), elimina);
    }
    if (info.specie === "attributo") {
        const x = info.obj;
        const ent = info.di.identificatore;
        return frammento(tipo("Attributo di «" + info.di.nome + "»"), campo("Nome", x.id, "nome", x.nome),
            ent ? spunta("Fa parte dell'identificatore", x.id, "identificatore", ent.attributi.includes(x.id)) : null,
            el("h3", {}, "Cardinalità"), sceltaRapida(x),
            campo("Componenti (separati da virgole)", x.id, "componenti", (x.componenti || []).map((c) => c.nome).join(", ")),
            campo("Tipo SQL", x.id, "tipo", x.tipo || "", "text", { list: "tipi" }),
            el("datalist", { id: "tipi" }, SUGGERITI.map((v) => el("option", { value: v }))), elimina);
    }
    if (info.specie === "generalizzazione") {
        const x = info.obj;
        return frammento(tipo("Generalizzazione di «" + nomeDi(x.padre) + "»"),
            campo("Padre", x.id, "padre", nomeDi(x.padre)),
            campo("Figli (separati da virgole)", x.id, "figli", x.figli.map(nomeDi).join(", ")),
            spunta("Totale (altrimenti parziale)", x.id, "totale", x.totale),
            spunta("Esclusiva (altrimenti sovrapposta)", x.id, "esclusiva", x.esclusiva),
            el("label", { class: "campo" }, el("span", {}, "Traduzione"), sceltaStrategia(x, { "data-id": x.id, "data-campo": "strategia" })),
            elimina);
    }
    return frammento();
}

// Applies one field of the panel to the element id; a value that cannot be taken leaves the
// element as it was, and the answer says why.
// The fields the panel changes, of whatever element has them.
/**
 * @typedef {{ nome?: string, tipo?: string, ruolo?: string, min?: number, max?: Max,
 *   componenti?: import("../modello/schema").Componente[], identificatore?: import("../modello/schema").Identificatore,
 *   totale?: boolean, esclusiva?: boolean, strategia?: import("../modello/schema").Strategia, lato?: string }} Campi
 */
/**
 * @param {import("../modello/schema").Schema} schema
 * @param {{ get(id: string): import("../modello/schema").ElementoVivo | null | undefined }} indice
 * @param {string} id
 * @param {string} nome
 * @param {unknown} valore
 * @returns {string | null | undefined}
 */
export function applicaCampo(schema, indice, id, nome, valore) {
    const info = indice.get(id);
    if (!info) return;
    const x = /** @type {Campi} */ (info.obj);
    if (nome === "nome") {
        if (!String(valore).trim()) return "Il nome non può essere vuoto.";
        x.nome = String(valore).trim();
    } else if (nome === "tipo") {
        const t = String(valore ?? "").trim();
        if (t && !tipoValido(t)) return "«" + t + "» non si legge come un tipo SQL: " + REGOLA_TIPO + ".";
        if (t) x.tipo = t; else delete x.tipo;
    } else if (nome === "ruolo") {
        if (valore) x.ruolo = String(valore); else delete x.ruolo;
    } else if (nome === "min") {
        const n = Number(valore);
        if (String(valore).trim() === "" || !Number.isInteger(n) || n < 0) return "La cardinalità minima dev'essere un intero non negativo.";
        x.min = n;
    } else if (nome === "max") {
        const v = String(valore).trim().toUpperCase();
        if (v === "N") x.max = "N";
        else if (/^\d+$/.test(v)) x.max = Number(v);
        else return "La cardinalità massima dev'essere un intero oppure N.";
    } else if (nome === "identificatore") {
        const l = /** @type {import("../modello/schema").Entita} */ (info.di).identificatore.attributi;
        const i = l.indexOf(id);
        if (valore && i < 0) l.push(id);
        if (!valore && i >= 0) l.splice(i, 1);
    } else if (nome.startsWith("esterno:")) {
        const rid = nome.slice(8);
        const l = /** @type {import("../modello/schema").Identificatore} */ (x.identificatore).relazioni;
        const i = l.indexOf(rid);
        if (valore && i < 0) l.push(rid);
        if (!valore && i >= 0) l.splice(i, 1);
    } else if (nome === "alternativi") {
        // "A, B; C": the identifiers apart by semicolons, the attributes of one by commas, by name.
        const e = /** @type {import("../modello/schema").Entita} */ (info.obj);
        /** @type {string[][]} */
        const nuovi = [];
        for (const gruppo of String(valore).split(";")) {
            /** @type {string[]} */
            const ids = [];
            for (const n of gruppo.split(",").map((t) => t.trim()).filter(Boolean)) {
                const trovati = e.attributi.filter((a) => a.nome === n);
                if (trovati.length !== 1) return "«" + n + "» non è il nome di un solo attributo di «" + e.nome + "».";
                if (!ids.includes(trovati[0].id)) ids.push(trovati[0].id);
            }
            if (ids.length) nuovi.push(ids);
        }
        // Each identifier keeps the other fields it had in the file, by its place.
        const vecchi = e.identificatoriAlternativi || [];
        if (nuovi.length || vecchi.length) e.identificatoriAlternativi = nuovi.map((attributi, i) => ({ ...vecchi[i], attributi }));
        if (!nuovi.length) delete e.identificatoriAlternativi;
    } else if (nome === "primario") {
        // An alternative identifier becomes the primary one, and the primary one an alternative.
        const e = /** @type {import("../modello/schema").Entita} */ (info.obj);
        const l = e.identificatoriAlternativi || [], i = Number(valore), alt = l[i];
        if (!alt || e.identificatore.relazioni.length) return;
        const prima = [...e.identificatore.attributi];
        e.identificatore.attributi = [...alt.attributi];
        if (prima.length) alt.attributi = prima; else l.splice(i, 1);
    } else if (nome === "componenti") {
        const nomi = String(valore).split(",").map((s) => s.trim()).filter(Boolean);
        const vecchi = x.componenti || [];
        x.componenti = nomi.map((n, i) => ({ ...(vecchi[i] || { id: id + "c" + (i + 1) + "_" + Date.now().toString(36) }), nome: n }));
        if (!x.componenti.length) delete x.componenti;
    } else if (nome === "padre" || nome === "figli") {
        // Entities by name: the parent, or the children apart by commas.
        const g = /** @type {import("../modello/schema").Generalizzazione} */ (info.obj);
        /** @param {string} eid */
        const nomeDi = (eid) => "«" + (schema.entita.find((e) => e.id === eid) || { nome: "?" }).nome + "»";
        /** @type {string[]} */
        const ids = [];
        for (const n of String(valore).split(nome === "figli" ? "," : "\n").map((t) => t.trim()).filter(Boolean)) {
            const trovate = schema.entita.filter((e) => e.nome === n);
            if (trovate.length !== 1) return "«" + n + "» non è il nome di una sola entità dello schema.";
            if (!ids.includes(trovate[0].id)) ids.push(trovate[0].id);
        }
        const padre = nome === "padre" ? ids[0] : g.padre, figli = nome === "figli" ? ids : [...g.figli];
        if (!padre) return "Il padre è un'entità dello schema, per nome.";
        if (!figli.length) return "Una generalizzazione ha almeno un figlio.";
        if (figli.includes(padre)) return nomeDi(padre) + " non può essere padre e figlio della stessa generalizzazione.";
        // The parent's ancestors, through the other generalizations: none of them may become its child.
        const antenati = new Set(), su = [padre];
        while (su.length) {
            const e = su.pop();
            for (const h of schema.generalizzazioni) {
                if (h.id === g.id || !h.figli.includes(/** @type {string} */ (e)) || antenati.has(h.padre)) continue;
                antenati.add(h.padre);
                su.push(h.padre);
            }
        }
        const cerchio = figli.find((f) => antenati.has(f));
        if (cerchio) return nomeDi(cerchio) + " è già sopra " + nomeDi(padre) + " nella gerarchia: non può esserne figlio.";
        g.padre = padre;
        g.figli = figli;
    } else if (nome === "totale" || nome === "esclusiva") {
        x[nome] = !!valore;
    } else if (nome === "lato") {
        if (valore) x.lato = String(valore); else delete x.lato;
    } else if (nome === "strategia") {
        x.strategia = /** @type {import("../modello/schema").Strategia} */ (valore);
    }
    return null;
}
