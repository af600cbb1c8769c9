// Bundles the editor page into one HTML file: src/main.js and everything it imports (elkjs and
// the file validator compiled from FORMATO-ER.schema.json included) become one inline script,
// src/stile.css one inline style sheet, inside src/pagina.html, whose CSP allows those scripts by hash.
//   node build.mjs OUTPUT.html
import { build } from "esbuild";
import { createHash } from "node:crypto";
import { readFile, writeFile, mkdir } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { pluginConvalida } from "./convalida.mjs";
import { pluginLavoratore } from "./lavoratore.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const output = process.argv[2];
if (!output) {
    console.error("usage: node build.mjs OUTPUT.html");
    process.exit(2);
}

const result = await build({
    entryPoints: [path.join(here, "src", "main.js")],
    bundle: true,
    minify: true,
    format: "iife",
    target: ["chrome100"],
    charset: "utf8",
    legalComments: "none",
    write: false,
    logLevel: "warning",
    plugins: [pluginConvalida, pluginLavoratore],
});
const script = result.outputFiles[0].text;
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
