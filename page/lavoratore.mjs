// The worker of Verifica and Traduci (src/lavoratore.js), bundled on its own and given to the
// page's bundle as the text of a module "schemora:lavoratore"; the page starts it from a blob.
import { build } from "esbuild";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { pluginConvalida } from "./convalida.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));

export const pluginLavoratore = {
    name: "lavoratore",
    setup(b) {
        b.onResolve({ filter: /^schemora:lavoratore$/ }, () => ({ path: "lavoratore", namespace: "schemora-lavoratore" }));
        b.onLoad({ filter: /.*/, namespace: "schemora-lavoratore" }, async () => {
            const r = await build({
                entryPoints: [path.join(here, "src", "lavoratore.js")], bundle: true, minify: true, format: "iife",
                target: ["chrome100"], charset: "utf8", legalComments: "none", write: false, logLevel: "warning",
                plugins: [pluginConvalida],
            });
            return { contents: "export default " + JSON.stringify(r.outputFiles[0].text) + ";", loader: "js" };
        });
    },
};
