// The reader's check of each field's type: the format's JSON Schema (FORMATO-ER.schema.json),
// its prose left out, read by the page's own interpreter of its keywords (src/modello/campi.js), which
// needs no eval under the page's CSP. The bundle imports it as "schemora:convalida"; its faults
// are worded in Italian by formato.js.
import { readFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const SPECIFICATORE = "schemora:convalida";

export async function schemaDelFormato() {
    return JSON.parse(await readFile(path.join(here, "FORMATO-ER.schema.json"), "utf8"));
}

export async function codiceConvalida() {
    // Nor the root's names of the schema and of its draft, which no reference reads.
    const { $schema, $id, ...schema } = await schemaDelFormato();
    // The definitions' names say what each is to a reader; in the page, where only references
    // name them, each is a letter or two.
    const brevi = new Map(Object.keys(schema.$defs).map((n, i) => [n, i.toString(36)]));
    const senzaProsa = JSON.stringify(schema, (k, v) => (k === "description" || k === "title" ? undefined
        : k === "$defs" ? Object.fromEntries(Object.entries(v).map(([n, d]) => [brevi.get(n), d]))
            : k === "$ref" ? "#/$defs/" + brevi.get(v.slice(8)) : v));
    const campi = pathToFileURL(path.join(here, "src", "modello", "campi.js")).href;
    // The interpreter refuses, here at build time, a schema that uses what it does not understand.
    const { convalidatore } = await import(campi);
    convalidatore(JSON.parse(senzaProsa));
    // Named from this folder: esbuild resolves it from here, and so does the tests' module hook.
    return "import { convalidatore } from \"./src/modello/campi.js\";\nexport default convalidatore(" + senzaProsa + ");\n";
}

// esbuild plugin: the check as a module of the bundle.
export const pluginConvalida = {
    name: "convalida",
    setup(b) {
        b.onResolve({ filter: /^schemora:convalida$/ }, () => ({ path: "convalida", namespace: "schemora" }));
        b.onLoad({ filter: /.*/, namespace: "schemora" }, async () => ({ contents: await codiceConvalida(), loader: "js", resolveDir: here }));
    },
};
