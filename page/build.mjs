// Bundles the editor page into one HTML file: src/main.js and everything it imports (the file
// validator compiled from FORMATO-ER.schema.json and the Verifica/Traduci worker's script
// included) become one inline script, src/stile.css one inline style sheet, inside
// src/pagina.html, whose CSP allows those scripts by hash.
//   node build.mjs OUTPUT.html                      the page
//   node build.mjs --senza-disposizione OUTPUT.html  the same page without the layout library
//                                                   (for the benchmark's comparison: "Disponi"
//                                                   then says it cannot lay out)
//
// The layout library (elkjs) is not part of the start: elkjs's worker script and src/disponi-lavoro.js
// make the layout worker's script, which is LZMA-compressed (by xz) and stored in the page as
// a string of 7-bit characters (src/codifica7.js). The first time "Disponi" is used the page
// starts a Web Worker from src/disponi-avvio.js (bundled apart too, and kept in the page as a
// string) with that text before it; that worker decodes it (src/lzma.js) and starts the layout
// worker from it (src/disponi.js).
import { build, transform, transformSync } from "esbuild";
import { createHash } from "node:crypto";
import { readFile, writeFile, mkdir } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { execFileSync } from "node:child_process";
import { codifica7 } from "./src/codifica7.js";
import { crc32 } from "./src/lzma.js";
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

// The layout worker's script, compressed and encoded, as "<bytes>:<crc-32 of the script>:<text>";
// empty without the layout library. xz's .lzma format, at its strongest preset: about a fifth
// smaller than gzip's best on this script; four literal context bits and no position bits suit
// a text.
async function codiceDisposizione() {
    if (senzaDisposizione) return "";
    // ELK's worker script as it is, minified once more (its names inside functions get shorter),
    // then ours that talks to it.
    const elk = await readFile(path.join(here, "node_modules", "elkjs", "lib", "elk-worker.min.js"), "utf8");
    const elkMinimo = await transform(senzaDescrizioni(elk), { loader: "js", minify: true, target: ["chrome100"], charset: "utf8", legalComments: "none", logLevel: "error" });
    const lavoro = await build({ ...opzioni, entryPoints: [path.join(here, "src", "disponi-lavoro.js")] });
    const script = Buffer.from(elkMinimo.code + ";\n" + lavoro.outputFiles[0].text, "utf8");
    const compresso = execFileSync("xz", ["--format=lzma", "--lzma1=preset=9e,lc=4,lp=0,pb=0", "--stdout"], { input: script, maxBuffer: 1 << 28 });
    return compresso.length + ":" + crc32(script) + ":" + codifica7(compresso);
}

// ELK carries the English name and description of each of its options, for tools that show them;
// the layout never reads them. String literals that are such prose (a capital letter, two spaces
// or more, twelve characters or more, no quote, backslash or line break) become empty: about 13 KB
// less to carry compressed. The result must still parse, and no literal is touched twice.
function senzaDescrizioni(testo) {
    let tolte = 0;
    const fuori = testo.replace(/(["'])([A-Z][^"'\\\n]*? [^"'\\\n]*? [^"'\\\n]*?)\1/g, (tutto, virgolette, corpo) => {
        if (corpo.length < 12) return tutto;
        tolte++;
        return virgolette + virgolette;
    });
    if (tolte < 100) throw new Error("the layout library's option descriptions were not found");
    transformSync(fuori, { loader: "js", logLevel: "silent" });
    return fuori;
}

// The script of the worker that decodes it, as a string literal; empty without the library.
async function avvioDisposizione() {
    if (senzaDisposizione) return '""';
    const avvio = await build({ ...opzioni, entryPoints: [path.join(here, "src", "disponi-avvio.js")] });
    return JSON.stringify(avvio.outputFiles[0].text);
}

// The main bundle names the layout code and the decoding worker's script by these strings; the
// texts take their places after bundling, so that esbuild never rewrites them.
const SEGNAPOSTI = ['"@@CODICE-DISPOSIZIONE@@"', '"@@AVVIO-DISPOSIZIONE@@"'];

const [principale, codice, avvio] = await Promise.all([
    build({ ...opzioni, entryPoints: [path.join(here, "src", "main.js")] }),
    codiceDisposizione(),
    avvioDisposizione(),
]);
let script = principale.outputFiles[0].text;
for (const [segnaposto, testo] of [[SEGNAPOSTI[0], '"' + codice + '"'], [SEGNAPOSTI[1], avvio]]) {
    const pezzi = script.split(segnaposto);
    if (pezzi.length !== 2) throw new Error("the bundle must name " + segnaposto + " exactly once");
    script = pezzi[0] + testo + pezzi[1];
}
const style = (await transform(await readFile(path.join(here, "src", "stile.css"), "utf8"), { loader: "css", minify: true, target: ["chrome100"], logLevel: "warning" })).code.trim();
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
