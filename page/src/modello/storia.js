// Undo and redo of every change, without a bound, kept as the changes themselves: each step is
// the list of properties it set or removed, with the value before and after. A change is made
// through a recording view of the schema (vivo); undo puts the values before back, in reverse
// order, and redo the values after. The schema's text is made from a cache of the JSON of runs
// of top-level elements (blocchi), so that only the runs holding what a step touched, or where
// elements came or went, are written anew.
//
// Plain objects keep, per property, the first value before and the last value after in a step
// (their properties do not depend on one another); arrays keep every change in order with their
// length before, since their indices and length do.

/**
 * Any object of the schema, as the recorder sees it: keys and values of any kind.
 * @typedef {Record<PropertyKey, unknown>} Oggetto
 */
/**
 * One change of one property: the object, the key, whether it had the key (c), the values
 * before and after, whether it was removed (via), and for an array its length before.
 * @typedef {{ t: Oggetto, k: PropertyKey, c: boolean, prima: unknown, dopo?: unknown, via: boolean, lunghezza?: number }} Op
 */
/** @typedef {{ ops: Op[], perChiave: Map<Oggetto, Map<PropertyKey, Op>>, struttura: boolean }} PassoAperto */
/** @typedef {{ ops: Op[], struttura: boolean, prima: number, dopo?: number, nome?: string }} Passo */
/** @typedef {{ elementi: unknown[], testo: string }} Blocco */

/** @type {Set<PropertyKey>} */
const ELENCHI = new Set(["entita", "relazioni", "generalizzazioni"]);
// Elements in a run of the text's cache, at most: a run written anew costs a millisecond or so.
const BLOCCO = 500;
/** @type {Set<PropertyKey>} */
const STRUTTURA = new Set(["entita", "relazioni", "generalizzazioni", "attributi", "componenti", "partecipazioni", "id"]);

/**
 * @param {unknown} v
 * @returns {v is Oggetto}
 */
function oggetto(v) {
    return v !== null && typeof v === "object";
}

// S: the type of the schema it records.
/** @template {object} S */
export class Storia {
    // The steps to undo and to redo, and the step being recorded.
    /** @type {Passo[]} */
    #indietro = [];
    /** @type {Passo[]} */
    #avanti = [];
    /** @type {PassoAperto | null} */
    #aperto = null;
    #ultimaVersione = 0;
    /** @type {WeakMap<object, Oggetto>} target -> the view that records its changes */
    #registranti = new WeakMap();
    /** @type {WeakMap<object, Oggetto>} view -> target */
    #bersagli = new WeakMap();
    /** @type {WeakMap<object, unknown>} target -> the top-level element it belongs to (null: the schema itself) */
    #radici = new WeakMap();
    // Per list of the schema: its first element -> { elementi, testo }, a run of the list and
    // its elements' JSON joined by commas, as the last text found them.
    /** @type {Map<PropertyKey, Map<unknown, Blocco>>} */
    #blocchi = new Map();
    /** @type {Set<unknown>} top-level elements changed since their run was written */
    #sporchi = new Set();

    /** @param {S} schema */
    constructor(schema) {
        /** @type {Oggetto} */
        this.schema = /** @type {Oggetto} */ (schema);
        this.versione = 0;
        /** @type {((radice: unknown) => void) | null} told of each top-level element that a change or an undo touches */
        this.alTocco = null;
    }

    // A new schema: no steps, version 0.
    /** @param {S} schema */
    reset(schema) {
        this.schema = /** @type {Oggetto} */ (schema);
        this.#indietro = [];
        this.#avanti = [];
        this.#aperto = null;
        this.versione = 0;
        this.#ultimaVersione = 0;
        this.#registranti = new WeakMap();
        this.#bersagli = new WeakMap();
        this.#radici = new WeakMap();
        this.#blocchi = new Map();
        this.#sporchi = new Set();
    }

    // The recording view of an object of the schema; radice: the top-level element it is part of
    // (the object itself for an entity, a relationship or a generalization).
    /**
     * @template T
     * @param {T} obj
     * @param {unknown} [radice]
     * @returns {T}
     */
    vivo(obj, radice) {
        if (!oggetto(obj)) return obj;
        const gia = this.#registranti.get(obj);
        if (gia) return /** @type {T} */ (gia);
        if (this.#bersagli.has(obj)) return obj;
        if (radice !== undefined) this.#radici.set(obj, radice);
        const storia = this;
        /** @type {Oggetto} */
        const v = new Proxy(/** @type {Oggetto} */ (obj), {
            get(t, k) {
                const x = t[k];
                if (!oggetto(x) || typeof k === "symbol") return x;
                if (!storia.#radici.has(x)) {
                    const r = storia.#radici.get(t);
                    // The schema's lists hold the top-level elements; anything else belongs where its holder does.
                    storia.#radici.set(x, r === undefined || r === null ? (t === storia.schema ? null : Array.isArray(t) && storia.#elencoRadice(t) ? x : null) : r);
                }
                return storia.vivo(x);
            },
            set(t, k, x) {
                storia.#scrivi(t, k, storia.#spoglia(x), false);
                return true;
            },
            deleteProperty(t, k) {
                if (Object.prototype.hasOwnProperty.call(t, k)) storia.#scrivi(t, k, undefined, true);
                return true;
            },
            defineProperty(t, k, d) {
                if ("value" in d) storia.#scrivi(t, k, storia.#spoglia(d.value), false);
                else Object.defineProperty(t, k, d);
                return true;
            },
        });
        this.#registranti.set(obj, v);
        this.#bersagli.set(v, obj);
        return /** @type {T} */ (v);
    }

    /** @param {unknown} t */
    #elencoRadice(t) {
        for (const k of ELENCHI) if (this.schema[k] === t) return true;
        return false;
    }

    // A value about to be stored: views inside it become the objects they show. An object already
    // known as part of the schema holds none (none is ever stored), so a list of the schema's own
    // elements is not gone through again.
    /**
     * @param {unknown} x
     * @param {Set<unknown>} [visti]
     * @returns {unknown}
     */
    #spoglia(x, visti = new Set()) {
        if (!oggetto(x)) return x;
        const b = this.#bersagli.get(x);
        if (b) return b;
        if (visti.has(x) || this.#radici.has(x)) return x;
        visti.add(x);
        for (const k of Object.keys(x)) {
            const v = x[k];
            if (oggetto(v)) {
                const s = this.#spoglia(v, visti);
                if (s !== v) x[k] = s;
            }
        }
        return x;
    }

    /**
     * @param {Oggetto} t
     * @param {PropertyKey} k
     * @param {unknown} x
     * @param {boolean} via
     */
    #scrivi(t, k, x, via) {
        const c = Object.prototype.hasOwnProperty.call(t, k);
        const prima = t[k];
        if (!via && c && prima === x) return;
        // An array put in place of one with the same elements changes nothing.
        if (!via && c && Array.isArray(prima) && Array.isArray(x) && prima.length === x.length && prima.every((y, i) => y === x[i])) return;
        const passo = this.#aperto || (this.#aperto = /** @type {PassoAperto} */ ({ ops: [], perChiave: new Map(), struttura: false }));
        if (ELENCHI.has(k) && t === this.schema || STRUTTURA.has(k) || Array.isArray(t)) passo.struttura = true;
        if (Array.isArray(t)) {
            if (k === "length" && !via && typeof x === "number" && x < t.length) {
                // A shorter length drops elements: each is recorded, so undo brings it back.
                for (let i = t.length - 1; i >= x; i--) {
                    if (Object.prototype.hasOwnProperty.call(t, i)) {
                        passo.ops.push({ t, k: String(i), c: true, prima: t[i], via: true, lunghezza: t.length });
                        delete t[i];
                    }
                }
            }
            passo.ops.push({ t, k, c, prima, dopo: x, via, lunghezza: t.length });
        } else {
            let perT = passo.perChiave.get(t);
            if (!perT) passo.perChiave.set(t, (perT = new Map()));
            const op = perT.get(k);
            if (op) {
                op.dopo = x;
                op.via = via;
            } else {
                /** @type {Op} */
                const nuovo = { t, k, c, prima, dopo: x, via };
                perT.set(k, nuovo);
                passo.ops.push(nuovo);
            }
        }
        if (via) delete t[k]; else t[k] = x;
        this.#sporca(t);
    }

    /** @param {object} t */
    #sporca(t) {
        const r = this.#radici.get(t);
        if (r) {
            this.#sporchi.add(r);
            if (this.alTocco) this.alTocco(r);
        }
    }

    // Runs fn(view of the schema) and records what it changes in the step being made.
    /**
     * @template R
     * @param {(schema: S) => R} fn
     * @returns {R}
     */
    registra(fn) {
        return fn(/** @type {S} */ (/** @type {unknown} */ (this.vivo(this.schema, null))));
    }

    // Closes the step being made, called nome: true when it changed something. With unisci the
    // changes join the last step, which keeps its name (a name typed right after a creation).
    /** @param {string} [nome] */
    chiudi(unisci = false, nome) {
        const p = this.#aperto;
        this.#aperto = null;
        if (!p || !p.ops.length) return { cambiato: false, struttura: false };
        this.#avanti.length = 0;
        const ultimo = this.#indietro[this.#indietro.length - 1];
        if (unisci && ultimo) {
            ultimo.ops.push(...p.ops);
            ultimo.struttura = ultimo.struttura || p.struttura;
        } else {
            this.#indietro.push({ ops: p.ops, struttura: p.struttura, prima: this.versione, nome });
        }
        this.versione = ++this.#ultimaVersione;
        this.#indietro[this.#indietro.length - 1].dopo = this.versione;
        return { cambiato: true, struttura: p.struttura };
    }

    // The names of the steps that an undo and a redo would take back and make again.
    passi() {
        const a = this.#indietro[this.#indietro.length - 1], r = this.#avanti[this.#avanti.length - 1];
        return { annulla: a ? a.nome : null, ripeti: r ? r.nome : null };
    }

    // Undo and redo: null when there is nothing to do, else { struttura } (whether ids or lists changed).
    annulla() {
        this.chiudi();
        const p = this.#indietro.pop();
        if (!p) return null;
        for (let i = p.ops.length - 1; i >= 0; i--) {
            const o = p.ops[i];
            if (o.c) o.t[o.k] = o.prima; else delete o.t[o.k];
            if (o.lunghezza !== undefined) /** @type {unknown[]} */ (/** @type {unknown} */ (o.t)).length = o.lunghezza;
            this.#sporca(o.t);
        }
        this.#avanti.push(p);
        this.versione = p.prima;
        return { struttura: p.struttura };
    }

    ripeti() {
        this.chiudi();
        const p = this.#avanti.pop();
        if (!p) return null;
        for (const o of p.ops) {
            if (o.via) delete o.t[o.k]; else o.t[o.k] = o.dopo;
            this.#sporca(o.t);
        }
        this.#indietro.push(p);
        this.versione = /** @type {number} */ (p.dopo);
        return { struttura: p.struttura };
    }

    // Fills the cache of the text's runs a few thousand elements at a time, one batch per task, so
    // that the first text asked for (the first autosave of a large schema) does not hold the page.
    riscalda() {
        const schema = this.schema;
        const elenchi = [...ELENCHI].filter((k) => Array.isArray(schema[k]));
        /** @param {PropertyKey} k */
        const lista = (k) => /** @type {unknown[]} */ (schema[k]);
        let e = 0, i = 0;
        const pezzo = () => {
            if (this.schema !== schema) return;
            for (let fatti = 0; fatti < 3000 && e < elenchi.length;) {
                const v = lista(elenchi[e]);
                if (i >= v.length) { e++; i = 0; continue; }
                const b = this.#blocco(elenchi[e], v, i, Math.min(v.length, i + BLOCCO));
                fatti += b.elementi.length;
                i += b.elementi.length;
            }
            if (e < elenchi.length) setTimeout(pezzo, 0);
        };
        setTimeout(pezzo, 0);
    }

    // A run of v from i to fine, written now and kept for the list k.
    /**
     * @param {PropertyKey} k
     * @param {unknown[]} v
     * @param {number} i
     * @param {number} fine
     * @returns {Blocco}
     */
    #blocco(k, v, i, fine) {
        const elementi = v.slice(i, fine);
        const b = { elementi, testo: elementi.map((x) => this.#jsonDi(x)).join(",") };
        for (const x of elementi) this.#sporchi.delete(x);
        let perLista = this.#blocchi.get(k);
        if (!perLista) this.#blocchi.set(k, (perLista = new Map()));
        perLista.set(v[i], b);
        return b;
    }

    // Whether the run b is still the list v from i on, with none of its elements changed.
    /**
     * @param {Blocco} b
     * @param {unknown[]} v
     * @param {number} i
     */
    #intatto(b, v, i) {
        const n = b.elementi.length;
        if (i + n > v.length) return false;
        const controlla = this.#sporchi.size > 0;
        for (let j = 0; j < n; j++) {
            const x = v[i + j];
            if (x !== b.elementi[j] || controlla && this.#sporchi.has(x)) return false;
        }
        return true;
    }

    // The JSON of the list k (v), from the runs kept where they still hold; the rest is written
    // anew in runs that end where a kept one begins.
    /**
     * @param {PropertyKey} k
     * @param {unknown[]} v
     * @param {string[]} parti
     */
    #elenco(k, v, parti) {
        const vecchi = this.#blocchi.get(k) || new Map();
        const nuovi = new Map();
        this.#blocchi.set(k, nuovi);
        parti.push("[");
        for (let i = 0; i < v.length;) {
            let b = vecchi.get(v[i]);
            if (!b || !this.#intatto(b, v, i)) {
                const fine = Math.min(v.length, i + BLOCCO);
                let j = i + 1;
                while (j < fine && !vecchi.has(v[j])) j++;
                b = this.#blocco(k, v, i, j);
            }
            nuovi.set(v[i], b);
            if (i > 0) parti.push(",");
            parti.push(b.testo);
            i += b.elementi.length;
        }
        parti.push("]");
    }

    // JSON.stringify(schema), from the cached runs of the lists.
    testo() {
        const s = this.schema;
        /** @type {string[]} */
        const parti = [];
        for (const k of Object.keys(s)) {
            const v = s[k];
            if (ELENCHI.has(k) && Array.isArray(v)) {
                parti.push(parti.length ? "," : "{", JSON.stringify(k), ":");
                this.#elenco(k, v, parti);
                continue;
            }
            const j = JSON.stringify(v);
            if (j !== undefined) parti.push(parti.length ? "," : "{", JSON.stringify(k), ":", j);
        }
        // What a run still kept holds is clean; anything else changed is in no run now.
        this.#sporchi.clear();
        return parti.length ? parti.join("") + "}" : "{}";
    }

    /** @param {unknown} x */
    #jsonDi(x) {
        if (!oggetto(x)) return JSON.stringify(x) ?? "null";
        this.#radici.set(x, x);
        return JSON.stringify(x);
    }
}
