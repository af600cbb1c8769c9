// The check of each field's type, read from the format's published JSON Schema
// (FORMATO-ER.schema.json, which the build puts into the page as data): an interpreter of the
// few keywords that schema uses, small enough to carry in the page and needing no eval.
// convalidatore(schema) gives a function that answers true, or false with the faults in its
// `errors` (instancePath, keyword, params), as a compiled validator stopping at the first fault
// does: a failed anyOf lists each alternative's fault, then its own, last.
/**
 * A node of the JSON Schema, with the keywords the interpreter knows.
 * @typedef {{ $schema?: string, $id?: string, $defs?: Record<string, NodoSchema>, $ref?: string, title?: string,
 *   description?: string, type?: string, required?: string[], properties?: Record<string, NodoSchema>,
 *   items?: NodoSchema, const?: unknown, enum?: unknown[], anyOf?: NodoSchema[], minimum?: number, maximum?: number }} NodoSchema
 */
/**
 * A fault, as a compiled validator reports it.
 * @typedef {{ instancePath: string, keyword: string, params: Record<string, unknown> }} Fallo
 */
/** @typedef {(v: unknown) => boolean} Controllo */
/** @typedef {Record<string, unknown>} Valori a JSON object or array, by key */
/** @typedef {Controllo & { errors: Fallo[] | null }} Convalida */

const PAROLE = ["$schema", "$id", "$defs", "$ref", "title", "description", "type", "required", "properties", "items", "const", "enum", "anyOf", "minimum", "maximum"];

// Throws on a keyword the interpreter does not know, or a reference it cannot follow: a schema
// that grew one must not be half checked.
/**
 * @param {NodoSchema} nodo
 * @param {NodoSchema} radice
 * @param {string} dove
 */
function controllaSchema(nodo, radice, dove) {
    if (typeof nodo !== "object" || nodo === null) throw new Error("schema node expected at " + dove);
    for (const k of Object.keys(nodo)) if (!PAROLE.includes(k)) throw new Error("keyword " + k + " at " + dove + " is not understood");
    if (nodo.$ref !== undefined && !definizione(radice, nodo.$ref)) throw new Error("reference " + nodo.$ref + " at " + dove + " leads nowhere");
    for (const [k, s] of Object.entries(nodo.properties || {})) controllaSchema(s, radice, dove + "/properties/" + k);
    for (const [k, s] of Object.entries(nodo.$defs || {})) controllaSchema(s, radice, dove + "/$defs/" + k);
    if (nodo.items) controllaSchema(nodo.items, radice, dove + "/items");
    (nodo.anyOf || []).forEach((s, i) => controllaSchema(s, radice, dove + "/anyOf/" + i));
}

/**
 * @param {NodoSchema} radice
 * @param {string} ref
 * @returns {NodoSchema | null}
 */
function definizione(radice, ref) {
    const m = /^#\/\$defs\/([^/~]+)$/.exec(ref);
    return m && radice.$defs && Object.hasOwn(radice.$defs, m[1]) ? radice.$defs[m[1]] : null;
}

/** @type {Record<string, (v: unknown) => boolean>} */
const TIPI = {
    object: (v) => v !== null && typeof v === "object" && !Array.isArray(v),
    array: (v) => Array.isArray(v),
    string: (v) => typeof v === "string",
    boolean: (v) => typeof v === "boolean",
    number: (v) => typeof v === "number" && Number.isFinite(v),
    integer: (v) => Number.isInteger(v),
};

// The JSON values of const and enum: what JSON.parse makes, compared by content.
/**
 * @param {unknown} a
 * @param {unknown} b
 * @returns {boolean}
 */
function uguali(a, b) {
    if (a === b) return true;
    if (typeof a !== "object" || typeof b !== "object" || a === null || b === null || Array.isArray(a) !== Array.isArray(b)) return false;
    const ka = Object.keys(a), kb = Object.keys(b);
    return ka.length === kb.length && ka.every((k) => Object.hasOwn(b, k) && uguali(/** @type {Valori} */ (a)[k], /** @type {Valori} */ (b)[k]));
}

// Each node of the schema becomes a function of the value once, its references followed once;
// the place of a value is kept as a stack of keys and written out only for a fault.
/**
 * @param {NodoSchema} radice
 * @returns {Convalida}
 */
export function convalidatore(radice) {
    controllaSchema(radice, radice, "#");
    /** @type {Fallo[]} */
    let errori = [];
    /** @type {(string | number)[]} */
    const pila = [];
    /** @type {(keyword: string, params?: Record<string, unknown>) => false} */
    const errore = (keyword, params = {}) => {
        errori.push({ instancePath: pila.map((k) => "/" + k).join(""), keyword, params });
        return false;
    };
    /** @type {Map<NodoSchema, Controllo>} */
    const fatti = new Map();
    /**
     * @param {NodoSchema} s
     * @returns {Controllo}
     */
    function compila(s) {
        const gia = fatti.get(s);
        if (gia) return gia;
        /** @type {Controllo[]} */
        const controlli = [];
        // Taken through fatti at call time: a reference may lead to a node still being made.
        /** @type {Controllo} */
        const f = (v) => {
            for (let i = 0; i < controlli.length; i++) if (!controlli[i](v)) return false;
            return true;
        };
        fatti.set(s, f);
        if (s.$ref !== undefined) {
            // controllaSchema has made sure that every reference leads somewhere.
            const d = compila(/** @type {NodoSchema} */ (definizione(radice, s.$ref)));
            controlli.push(d);
        }
        if (s.type !== undefined) {
            const tipo = s.type, diTipo = Object.hasOwn(TIPI, tipo) && TIPI[tipo];
            if (!diTipo) throw new Error("type " + tipo + " is not understood");
            controlli.push((v) => diTipo(v) || errore("type", { type: tipo }));
        }
        if (s.const !== undefined) controlli.push((v) => uguali(s.const, v) || errore("const", { allowedValue: s.const }));
        const valori = s.enum, minimo = s.minimum, massimo = s.maximum;
        if (valori !== undefined) controlli.push((v) => valori.some((x) => uguali(x, v)) || errore("enum", { allowedValues: valori }));
        if (minimo !== undefined) controlli.push((v) => typeof v !== "number" || v >= minimo || errore("minimum", { comparison: ">=", limit: minimo }));
        if (massimo !== undefined) controlli.push((v) => typeof v !== "number" || v <= massimo || errore("maximum", { comparison: "<=", limit: massimo }));
        if (s.anyOf !== undefined) {
            const alternative = s.anyOf.map(compila);
            controlli.push((v) => {
                const prima = errori.length;
                for (const a of alternative) {
                    if (a(v)) {
                        errori.length = prima;
                        return true;
                    }
                }
                return errore("anyOf");
            });
        }
        const richiesti = s.required || [];
        const voci = Object.entries(s.properties || {}).map(([k, sk]) => /** @type {const} */ ([k, compila(sk)]));
        if (richiesti.length || voci.length) {
            controlli.push((v) => {
                if (v === null || typeof v !== "object" || Array.isArray(v)) return true;
                const o = /** @type {Valori} */ (v);
                for (const k of richiesti) if (o[k] === undefined) return errore("required", { missingProperty: k });
                for (const [k, fk] of voci) {
                    const x = o[k];
                    if (x === undefined) continue;
                    pila.push(k);
                    const ok = fk(x);
                    pila.pop();
                    if (!ok) return false;
                }
                return true;
            });
        }
        if (s.items !== undefined) {
            const fi = compila(s.items);
            controlli.push((v) => {
                if (!Array.isArray(v)) return true;
                for (let i = 0; i < v.length; i++) {
                    pila.push(i);
                    const ok = fi(v[i]);
                    pila.pop();
                    if (!ok) return false;
                }
                return true;
            });
        }
        return f;
    }
    const tutto = compila(radice);
    const convalida = /** @type {Convalida} */ ((/** @type {unknown} */ dati) => {
        errori = [];
        pila.length = 0;
        const ok = tutto(dati);
        convalida.errors = ok ? null : errori;
        return ok;
    });
    convalida.errors = null;
    return convalida;
}
