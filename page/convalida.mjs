// The reader's structural check, compiled at build time from FORMATO-ER.schema.json into plain
// code (Ajv's standalone output): the page runs it without eval, which its CSP forbids. The
// bundle imports it as "schemora:convalida"; its errors are turned into Italian by formato.js.
import Ajv2020 from "ajv/dist/2020.js";
import standaloneModule from "ajv/dist/standalone/index.js";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const standalone = standaloneModule.default || standaloneModule;
export const SPECIFICATORE = "schemora:convalida";

export async function codiceConvalida() {
    const schema = JSON.parse(await readFile(path.join(here, "FORMATO-ER.schema.json"), "utf8"));
    // formato.js words each error from its instancePath, keyword and params: Ajv's English
    // message and the error's place in the JSON Schema are left out.
    const ajv = new Ajv2020({ code: { source: true, esm: true }, strict: true, allErrors: false, messages: false });
    const codice = standalone(ajv, ajv.compile(schema)).replace(/schemaPath:"[^"\\]*",/g, "");
    if (/schemaPath/.test(codice)) throw new Error("the compiled validator still names schema paths");
    if (/\beval\s*\(|new Function\b/.test(codice)) throw new Error("the compiled validator needs eval");
    return codice;
}

// esbuild plugin: the compiled validator as a module of the bundle.
export const pluginConvalida = {
    name: "convalida",
    setup(b) {
        b.onResolve({ filter: /^schemora:convalida$/ }, () => ({ path: "convalida", namespace: "schemora" }));
        b.onLoad({ filter: /.*/, namespace: "schemora" }, async () => ({ contents: await codiceConvalida(), loader: "js", resolveDir: here }));
    },
};
