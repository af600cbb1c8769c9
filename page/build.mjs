// Bundles the editor page into one HTML file: src/main.js and everything it imports (the file
// validator compiled from FORMATO-ER.schema.json and the Verifica/Traduci worker's script
// included) become one inline script, src/stile.css one inline style sheet, inside
// src/pagina.html, whose CSP allows those scripts by hash.
//   node build.mjs OUTPUT.html                      the page
//   node build.mjs --senza-disposizione OUTPUT.html  the same page without the layout library
//                                                   (for the benchmark's comparison: "Disponi"
//                                                   then says it cannot lay out)
//
// The layout library (elkjs) is not part of the start: src/disponi-lavoro.js and elkjs are bundled
// apart into the layout worker's script, which is gzip-compressed and stored in the page as a
// string of 7-bit characters (src/codifica7.js). The page unpacks it with DecompressionStream
// and starts it as a Web Worker the first time "Disponi" is used (src/disponi.js).
import { build } from "esbuild";
import { createHash } from "node:crypto";
import { readFile, writeFile, mkdir } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync, constants } from "node:zlib";
import { codifica7 } from "./src/codifica7.js";
import { pluginConvalida } from "./convalida.mjs";
import { pluginLavoratore } from "./lavoratore.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const argomenti = process.argv.slice(2);
const senzaDisposizione = argomenti[0] === "--senza-disposizione";
const output = senzaDisposizione ? argomenti[1] : argomenti[0];
if (!output || argomenti.length !== (senzaDisposizione ? 2 : 1)) {
    console.error("usage: node build.mjs [--senza-disposizione] OUTPUT.html");
    process.exit(2);
}

const opzioni = {
    bundle: true,
    minify: true,
    format: "iife",
    target: ["chrome100"],
    charset: "utf8",
    legalComments: "none",
    write: false,
    logLevel: "warning",
    plugins: [pluginConvalida, pluginLavoratore],
};

// The layout worker's script, compressed and encoded, after its length in bytes and a colon;
// empty without the layout library.
async function codiceDisposizione() {
    if (senzaDisposizione) return { testo: "", byte: 0 };
    const lavoro = await build({ ...opzioni, entryPoints: [path.join(here, "src", "disponi-lavoro.js")] });
    const compresso = gzipSync(Buffer.from(lavoro.outputFiles[0].text, "utf8"), { level: constants.Z_BEST_COMPRESSION, memLevel: 9 });
    return { testo: compresso.length + ":" + codifica7(compresso), byte: compresso.length };
}

// The main bundle names the layout code by this string; the encoded text takes its place after
// bundling, so that esbuild never rewrites it.
const SEGNAPOSTO = '"@@CODICE-DISPOSIZIONE@@"';

const [principale, disposizione] = await Promise.all([
    build({ ...opzioni, entryPoints: [path.join(here, "src", "main.js")] }),
    codiceDisposizione(),
]);
const pezziScript = principale.outputFiles[0].text.split(SEGNAPOSTO);
if (pezziScript.length !== 2) throw new Error("the bundle must name the layout code exactly once");
const script = pezziScript[0] + '"' + disposizione.testo + '"' + pezziScript[1];
const style = await readFile(path.join(here, "src", "stile.css"), "utf8");
const template = await readFile(path.join(here, "src", "pagina.html"), "utf8");

// An inline script ends at the first "</script"; esbuild escapes it in strings, this makes sure.
if (/<\/script/i.test(script)) throw new Error("the bundle contains </script");
if (/<\/style/i.test(style)) throw new Error("the style sheet contains </style");
const pieces = template.split("/*@STILE@*/");
const more = pieces.length === 2 ? pieces[1].split("/*@SCRIPT@*/") : [];
if (more.length !== 2) throw new Error("pagina.html needs one /*@STILE@*/ and one /*@SCRIPT@*/");
const html = permettiScript(pieces[0] + style + more[0] + script + more[1]);

// The CSP runs no inline script but the page's own: each is allowed by the hash of its text, put
// where the policy in pagina.html says '@SCRIPT_INLINE@'. The markup has no event handler attribute.
function permettiScript(pagina) {
    if (/<[^>]*\son[a-z]+\s*=/i.test(template)) throw new Error("pagina.html has an inline event handler");
    const hash = [...pagina.matchAll(/<script>([\s\S]*?)<\/script>/g)]
        .map((m) => "'sha256-" + createHash("sha256").update(m[1], "utf8").digest("base64") + "'");
    const parti = pagina.split("'@SCRIPT_INLINE@'");
    if (parti.length !== 2 || hash.length === 0) throw new Error("pagina.html needs one '@SCRIPT_INLINE@' in its CSP and inline scripts");
    return parti[0] + [...new Set(hash)].join(" ") + parti[1];
}

await mkdir(path.dirname(path.resolve(output)), { recursive: true });
await writeFile(output, html);
