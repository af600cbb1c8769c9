// The check of each field's type, read from the format's published JSON Schema
// (FORMATO-ER.schema.json, which the build puts into the page as data): an interpreter of the
// few keywords that schema uses, small enough to carry in the page and needing no eval.
// convalidatore(schema) gives a function that answers true, or false with the faults in its
// `errors` (instancePath, keyword, params), as a compiled validator stopping at the first fault
// does: a failed anyOf lists each alternative's fault, then its own, last.
export const PAROLE = ["$schema", "$id", "$defs", "$ref", "title", "description", "type", "required", "properties", "items", "const", "enum", "anyOf", "minimum"];

// Throws on a keyword the interpreter does not know, or a reference it cannot follow: a schema
// that grew one must not be half checked.
function controllaSchema(nodo, radice, dove) {
    if (typeof nodo !== "object" || nodo === null) throw new Error("schema node expected at " + dove);
    for (const k of Object.keys(nodo)) if (!PAROLE.includes(k)) throw new Error("keyword " + k + " at " + dove + " is not understood");
    if (nodo.$ref !== undefined && !definizione(radice, nodo.$ref)) throw new Error("reference " + nodo.$ref + " at " + dove + " leads nowhere");
    for (const [k, s] of Object.entries(nodo.properties || {})) controllaSchema(s, radice, dove + "/properties/" + k);
    for (const [k, s] of Object.entries(nodo.$defs || {})) controllaSchema(s, radice, dove + "/$defs/" + k);
    if (nodo.items) controllaSchema(nodo.items, radice, dove + "/items");
    (nodo.anyOf || []).forEach((s, i) => controllaSchema(s, radice, dove + "/anyOf/" + i));
}

function definizione(radice, ref) {
    const m = /^#\/\$defs\/([^/~]+)$/.exec(ref);
    return m && Object.hasOwn(radice.$defs || {}, m[1]) ? radice.$defs[m[1]] : null;
}

function diTipo(tipo, v) {
    switch (tipo) {
        case "object": return v !== null && typeof v === "object" && !Array.isArray(v);
        case "array": return Array.isArray(v);
        case "string": return typeof v === "string";
        case "boolean": return typeof v === "boolean";
        case "number": return typeof v === "number" && Number.isFinite(v);
        case "integer": return Number.isInteger(v);
        default: throw new Error("type " + tipo + " is not understood");
    }
}

// The JSON values of const and enum: what JSON.parse makes, compared by content.
function uguali(a, b) {
    if (a === b) return true;
    if (typeof a !== "object" || typeof b !== "object" || a === null || b === null || Array.isArray(a) !== Array.isArray(b)) return false;
    const ka = Object.keys(a), kb = Object.keys(b);
    return ka.length === kb.length && ka.every((k) => Object.hasOwn(b, k) && uguali(a[k], b[k]));
}

export function convalidatore(radice) {
    controllaSchema(radice, radice, "#");
    function valida(s, v, percorso, errori) {
        const errore = (keyword, params = {}) => {
            errori.push({ instancePath: percorso, keyword, params });
            return false;
        };
        if (s.$ref !== undefined && !valida(definizione(radice, s.$ref), v, percorso, errori)) return false;
        if (s.type !== undefined && !diTipo(s.type, v)) return errore("type", { type: s.type });
        if (s.const !== undefined && !uguali(s.const, v)) return errore("const", { allowedValue: s.const });
        if (s.enum !== undefined && !s.enum.some((x) => uguali(x, v))) return errore("enum", { allowedValues: s.enum });
        if (s.minimum !== undefined && typeof v === "number" && v < s.minimum) return errore("minimum", { comparison: ">=", limit: s.minimum });
        if (s.anyOf !== undefined) {
            const prima = errori.length;
            if (!s.anyOf.some((alternativa) => valida(alternativa, v, percorso, errori))) return errore("anyOf");
            errori.length = prima;
        }
        if (v !== null && typeof v === "object" && !Array.isArray(v)) {
            for (const k of s.required || []) if (v[k] === undefined) return errore("required", { missingProperty: k });
            for (const [k, sk] of Object.entries(s.properties || {})) {
                if (v[k] !== undefined && !valida(sk, v[k], percorso + "/" + k, errori)) return false;
            }
        }
        if (s.items !== undefined && Array.isArray(v)) {
            for (let i = 0; i < v.length; i++) if (!valida(s.items, v[i], percorso + "/" + i, errori)) return false;
        }
        return true;
    }
    const convalida = (dati) => {
        const errori = [];
        const ok = valida(radice, dati, "", errori);
        convalida.errors = ok ? null : errori;
        return ok;
    };
    convalida.errors = null;
    return convalida;
}
