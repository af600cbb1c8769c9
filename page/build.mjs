// Bundles the editor page into one HTML file: src/main.js and everything it imports (the file
// check of the fields made from FORMATO-ER.schema.json included) become one inline script, src/stile.css
// one inline style sheet, inside src/pagina.html, whose CSP allows those scripts by hash.
//   node build.mjs OUTPUT.html                      the page
//   node build.mjs --senza-disposizione OUTPUT.html  the same page without the layout library
//                                                   (for the benchmark's comparison: "Disponi"
//                                                   then says it cannot lay out)
//
// Two workers' scripts are not part of the start: the layout's (elkjs's worker script and
// src/lavoratori/disponi-lavoro.js) and Verifica/Traduci's (src/lavoratori/lavoratore.js). Each is LZMA-compressed (by
// xz) and stored in the page as a text of 7-bit characters (src/lavoratori/codifica7.js), in a data block of
// its own (<script type="text/plain">, which the browser neither runs nor compiles). The first
// time one is wanted the page starts a Web Worker from src/lavoratori/avvio-lavoro.js (bundled apart too,
// and kept in the page as a string) with that text before it; that worker decodes it
// (src/lavoratori/lzma.js) and starts the worker from it (src/lavoratori/compresso.js).
import { build, transform, transformSync } from "esbuild";
import { minify } from "terser";
import { createHash } from "node:crypto";
import { readFile, writeFile, mkdir, readdir } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { execFileSync } from "node:child_process";
import { codifica7 } from "./src/lavoratori/codifica7.js";
import { crc32 } from "./src/lavoratori/lzma.js";
import { pluginConvalida } from "./convalida.mjs";
import { nomiDelleParti } from "./nomi-parti.mjs";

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
    plugins: [pluginConvalida],
};

// A worker's script, compressed and encoded, as "<bytes>:<crc-32 of the script>:<text>". xz's
// .lzma format, at its strongest preset: about a fifth smaller than gzip's best on the layout's
// script; no position bits suit a text, and three or four literal context bits, whichever gives
// less (the stream's header says which).
function compresso(testo) {
    const script = Buffer.from(testo, "utf8");
    const dati = [3, 4].map((lc) => execFileSync("xz", ["--format=lzma", "--lzma1=preset=9e,lc=" + lc + ",lp=0,pb=0", "--stdout"], { input: script, maxBuffer: 1 << 28 }))
        .reduce((a, b) => (b.length < a.length ? b : a));
    const codice = dati.length + ":" + crc32(script) + ":" + codifica7(dati);
    // Inside a data block the HTML parser must see no tag, and change nothing.
    if (/[<\0\r]/.test(codice)) throw new Error("a compressed code holds a character a data block cannot");
    return codice;
}

// The layout worker's script, compressed; empty without the layout library.
async function codiceDisposizione() {
    if (senzaDisposizione) return "";
    // ELK's worker script as it is, minified once more (its names inside functions get shorter),
    // then folded by terser's compressor (two passes: about 1.3 KB less to carry compressed, for a
    // few seconds of build), then ours that talks to it.
    const elk = await readFile(path.join(here, "node_modules", "elkjs", "lib", "elk-worker.min.js"), "utf8");
    const elkMinimo = await transform(senzaDescrizioni(elk), { loader: "js", minify: true, target: ["chrome100"], charset: "utf8", legalComments: "none", logLevel: "error" });
    const elkPiegato = (await minify(elkMinimo.code, { ecma: 2020, compress: { ecma: 2020, passes: 2 }, mangle: true, format: { ecma: 2020 } })).code;
    if (elkPiegato === undefined) throw new Error("terser gave no code for the layout library");
    const lavoro = await build({ ...opzioni, entryPoints: [path.join(here, "src", "lavoratori", "disponi-lavoro.js")] });
    return compresso(elkPiegato + ";\n" + await piegato(lavoro.outputFiles[0].text));
}

// The Verifica/Traduci worker's script, folded by terser as the main one is, and compressed.
async function codiceVerifica() {
    const lavoro = await build({ ...opzioni, entryPoints: [path.join(here, "src", "lavoratori", "lavoratore.js")] });
    return compresso(await piegato(lavoro.outputFiles[0].text));
}

// esbuild's minified bundle, minified once more by terser: its compressor, in three passes, folds
// what esbuild leaves; with the function declarations hoisted to the top of their scope, where
// the language puts them anyway, a little more; and the function expressions that name neither
// this nor arguments written as arrows (about 1.3 KB: the page's code calls no such function
// with new, and reads no prototype of one). Names are esbuild's already.
/** @param {string} codice */
async function piegato(codice) {
    const fuori = (await minify(codice, { ecma: 2020, compress: { ecma: 2020, passes: 3, hoist_funs: true, unsafe_arrows: true }, mangle: true, format: { ecma: 2020 } })).code;
    if (fuori === undefined) throw new Error("terser gave no code");
    return fuori;
}

// ELK carries the English name and description of each of its options and algorithms, for tools
// that show them, and English messages for its errors; the layout never reads them. String
// literals that are such prose become empty: a capital letter and two spaces or more in twelve
// characters or more, or three spaces or more in sixteen or more. About 22 KB less to carry
// compressed. The result must still parse.
function senzaDescrizioni(testo) {
    const prosa = (s) => (s.length >= 12 && /^[A-Z][^\n]*? [^\n]*? /.test(s)) || (s.length >= 16 && / [^\n]* [^\n]* /.test(s));
    const pezzi = [];
    let da = 0, tolte = 0;
    for (const [inizio, fine] of stringhe(testo)) {
        if (!prosa(testo.slice(inizio + 1, fine - 1))) continue;
        pezzi.push(testo.slice(da, inizio + 1) + testo[inizio]);
        da = fine;
        tolte++;
    }
    if (tolte < 500) throw new Error("the layout library's option descriptions were not found");
    const fuori = senzaNomi(pezzi.join("") + testo.slice(da));
    transformSync(fuori, { loader: "js", logLevel: "silent" });
    return fuori;
}

// The shorter names, of ELK's options (the builder's call that gives each option its name, after
// the calls that give its id and group) and of the tasks of its progress monitor (begin(name,
// work), which only a monitor that logs reads), become empty too: about 0.6 KB less. The calls
// are found by the names of ELK's compiled functions, so another version of it fails here.
function senzaNomi(testo) {
    const STRINGA = `(?:'(?:[^'\\\\\\n]|\\\\.)*'|"(?:[^"\\\\\\n]|\\\\.)*")`;
    const UNO = `(?:${STRINGA}|[A-Za-z_$][\\w$]*)`;
    let opzioni = 0, compiti = 0;
    const fuori = testo
        .replace(new RegExp(`(\\beld\\(bld\\(cld\\(new ild,${UNO}\\),${UNO}\\)),${UNO}\\)`, "g"), (tutto, prima) => (opzioni++, prima + ",'')"))
        .replace(new RegExp(`\\.Sg\\(${STRINGA},`, "g"), () => (compiti++, ".Sg('',"));
    if (opzioni < 200 || compiti < 100) throw new Error("the layout library's option and task names were not found");
    return fuori;
}

// The string literals of a script, as [start, end) with their quotes: a scanner that knows
// strings, template literals without substitutions, comments and regular expression literals
// (a slash where an operand begins), which is all a compiled script like ELK's holds.
function* stringhe(t) {
    const PRIMA_DI_OPERANDO = new Set("(,=:[!&|?{};+-*%<>~^".split(""));
    const PAROLA_PRIMA = /(?:^|[^\w$])(?:return|typeof|case|do|else|in|of|new|delete|void|throw|instanceof|yield|await)$/;
    let i = 0, ultimo = "";
    while (i < t.length) {
        const c = t[i];
        if (c === "'" || c === '"' || c === "`") {
            let j = i + 1;
            while (j < t.length && t[j] !== c) {
                if (t[j] === "\\") j++;
                else if (c === "`" && t[j] === "$" && t[j + 1] === "{") throw new Error("a template literal with substitutions at " + i);
                else if (c !== "`" && t[j] === "\n") throw new Error("a line break in a string at " + i);
                j++;
            }
            if (c !== "`") yield [i, j + 1];
            i = j + 1;
            ultimo = c;
            continue;
        }
        if (c === "/" && t[i + 1] === "/") {
            const j = t.indexOf("\n", i);
            i = j < 0 ? t.length : j;
            continue;
        }
        if (c === "/" && t[i + 1] === "*") {
            const j = t.indexOf("*/", i + 2);
            if (j < 0) throw new Error("an unclosed comment at " + i);
            i = j + 2;
            continue;
        }
        if (c === "/" && (ultimo === "" || PRIMA_DI_OPERANDO.has(ultimo) || PAROLA_PRIMA.test(t.slice(Math.max(0, i - 12), i).trimEnd()))) {
            let j = i + 1, classe = false;
            while (j < t.length && (classe || t[j] !== "/")) {
                if (t[j] === "\\") j++;
                else if (t[j] === "[") classe = true;
                else if (t[j] === "]") classe = false;
                else if (t[j] === "\n") throw new Error("a line break in a regular expression at " + i);
                j++;
            }
            j++;
            while (j < t.length && /[a-z]/.test(t[j])) j++;
            i = j;
            ultimo = "/";
            continue;
        }
        if (!/\s/.test(c)) ultimo = c;
        i++;
    }
}

// The script of the worker that decodes them, as a string literal.
async function avvioLavoro() {
    const avvio = await build({ ...opzioni, entryPoints: [path.join(here, "src", "lavoratori", "avvio-lavoro.js")] });
    return JSON.stringify(avvio.outputFiles[0].text);
}

// The main bundle names the decoding worker's script by this string; the text takes its place
// after bundling, so that esbuild never rewrites it.
const SEGNAPOSTO = '"@@AVVIO-LAVORO@@"';

// The editor's parts reach each other's functions through the editor object, by name: the main
// bundle shortens those names, and only those, once nomi-parti.mjs has made sure that none of
// them is the name of any other property in the page's modules.
async function nomiDaAccorciare() {
    const moduli = [];
    for (const f of await readdir(path.join(here, "src"), { recursive: true })) if (f.endsWith(".js")) moduli.push(path.join(here, "src", f));
    const nomi = await nomiDelleParti(moduli);
    return new RegExp("^(?:" + nomi.join("|") + ")$");
}

// The panels run only when first wanted (src/pannelli-pigri.js) are bundled apart with the main
// script's short names (esbuild's mangle cache), folded, and carried compressed like a worker's
// script; once decoded the page runs them as an inline script, which the policy allows by the
// hash of their text.
const nomiParti = await nomiDaAccorciare();
const costruzionePrincipale = build({ ...opzioni, entryPoints: [path.join(here, "src", "main.js")], mangleProps: nomiParti, mangleCache: {} });
const costruzionePannelli = costruzionePrincipale.then((p) => build({ ...opzioni, entryPoints: [path.join(here, "src", "pannelli-pigri.js")], mangleProps: nomiParti, mangleCache: p.mangleCache }))
    .then((r) => piegato(r.outputFiles[0].text));
const [principale, pannelli, disposizione, verifica, avvio] = await Promise.all([
    costruzionePrincipale,
    costruzionePannelli,
    codiceDisposizione(),
    codiceVerifica(),
    avvioLavoro(),
]);
// The style sheet's custom properties are renamed in the main script only (below).
if (/["'`]--[a-z]/.test(pannelli)) throw new Error("the lazily run panels name a custom property of the style sheet");
const codicePannelli = compresso(pannelli);
const hashPannelli = "'sha256-" + createHash("sha256").update(pannelli, "utf8").digest("base64") + "'";
// The main script folded so saves about 1.9 KB.
const principaleMinimo = await piegato(principale.outputFiles[0].text);
const pezzi = principaleMinimo.split(SEGNAPOSTO);
if (pezzi.length !== 2) throw new Error("the bundle must name " + SEGNAPOSTO + " exactly once");
const script = pezzi[0] + avvio + pezzi[1];
const styleLungo = (await transform(await readFile(path.join(here, "src", "stile.css"), "utf8"), { loader: "css", minify: true, target: ["chrome100"], logLevel: "warning" })).code.trim();

// The style sheet's custom properties get short names in the page (--a, --b, …, the most used
// first), the same in the style sheet and in the script, which names some of them as strings
// (tema.js, the canvas's colours); about 1 KB less. A name the script spells in any other way
// would be left behind: the build refuses it.
function nomiBrevi(css, js) {
    const usi = new Map();
    for (const n of css.match(/--[a-z][a-z0-9-]*/g) || []) usi.set(n, (usi.get(n) || 0) + 1);
    const lettere = (i) => (i < 26 ? "" : lettere(Math.floor(i / 26) - 1)) + String.fromCharCode(97 + (i % 26));
    const brevi = new Map([...usi.keys()].sort((a, b) => usi.get(b) - usi.get(a)).map((n, i) => [n, "--" + lettere(i)]));
    // A custom property's value starts after the colon's white space, which says nothing.
    const cssBreve = css.replace(/--[a-z][a-z0-9-]*/g, (n) => brevi.get(n)).replace(/(--[a-z]+):\s+/g, "$1:");
    const jsBreve = js.replace(/"(--[a-z][a-z0-9-]*)"/g, (tutto, n) => (brevi.has(n) ? '"' + brevi.get(n) + '"' : tutto));
    for (const n of brevi.keys()) {
        if (new RegExp(n + "(?![a-z0-9-])").test(jsBreve)) throw new Error("the script names the custom property " + n + " other than as a string of its own");
    }
    return { cssBreve, jsBreve };
}
const { cssBreve: style, jsBreve: scriptBreve } = nomiBrevi(styleLungo, script);
// The markup's comments and the indentation between its tags are for its reader, not for the
// page. Every element whose children stand side by side lays them out as flex items (stile.css),
// for which the white space between tags draws nothing; inline scripts keep theirs.
const template = (await readFile(path.join(here, "src", "pagina.html"), "utf8")).replace(/<!--[\s\S]*?-->\n?/g, "")
    .split(/(<script[^>]*>[\s\S]*?<\/script>)/).map((parte, i) => (i % 2 ? parte : parte.replace(/>[ \t]*\n\s*</g, "><"))).join("");

// An inline script ends at the first "</script"; esbuild escapes it in strings, this makes sure.
if (/<\/script/i.test(scriptBreve)) throw new Error("the bundle contains </script");
if (/<\/style/i.test(style)) throw new Error("the style sheet contains </style");
// The template's places, in its order: the style sheet, the script, the data blocks' codes.
const posti = ["/*@STILE@*/", "/*@SCRIPT@*/", "/*@CODICE-VERIFICA@*/", "/*@CODICE-PANNELLI@*/", "/*@CODICE-DISPOSIZIONE@*/"];
const testi = [style, scriptBreve, verifica, codicePannelli, disposizione];
let resto = template;
const parti = [];
for (const posto of posti) {
    const qui = resto.split(posto);
    if (qui.length !== 2) throw new Error("pagina.html needs one " + posto);
    parti.push(qui[0]);
    resto = qui[1];
}
const html = permettiScript(parti.map((p, i) => p + testi[i]).join("") + resto);

// The CSP runs no inline script but the page's own: each is allowed by the hash of its text, put
// where the policy in pagina.html says '@SCRIPT_INLINE@', and so are the lazily run panels. The markup has no event handler attribute.
function permettiScript(pagina) {
    if (/<[^>]*\son[a-z]+\s*=/i.test(template)) throw new Error("pagina.html has an inline event handler");
    const hash = [...pagina.matchAll(/<script>([\s\S]*?)<\/script>/g)]
        .map((m) => "'sha256-" + createHash("sha256").update(m[1], "utf8").digest("base64") + "'");
    const parti = pagina.split("'@SCRIPT_INLINE@'");
    if (parti.length !== 2 || hash.length === 0) throw new Error("pagina.html needs one '@SCRIPT_INLINE@' in its CSP and inline scripts");
    return parti[0] + [...new Set(hash), hashPannelli].join(" ") + parti[1];
}

await mkdir(path.dirname(path.resolve(output)), { recursive: true });
await writeFile(output, html);
