// The page's folders and the directions their imports may take, read from esbuild's own graph of
// the bundle (every module that the page and its workers reach), so that a new import against
// the grain fails here rather than in a review.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { readdirSync } from "node:fs";
import { fileURLToPath, pathToFileURL } from "node:url";
import { createRequire } from "node:module";

const pagina = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "page");
const { build } = createRequire(path.join(pagina, "package.json"))("esbuild");
const sorgenti = path.join(pagina, "src");

// Each folder of page/src, and the folders its modules may import from (their own included).
// The model and the shared helpers stand alone; the drawing sees the model; the translation
// sees the model; the checks see the model and the translation (Verifica translates to find
// clashes of names and cycles of keys); the workers see all of those; the interface and the
// host link see everything but the modules at the top, which alone make the editor and start it.
const SOTTO = ["modello", "comune", "disegno", "traduzione", "verifica", "lavoratori"];
const PERMESSI = {
    modello: ["modello"],
    comune: ["comune"],
    disegno: ["modello", "comune", "disegno"],
    traduzione: ["modello", "traduzione"],
    verifica: ["modello", "traduzione", "verifica"],
    lavoratori: ["modello", "comune", "disegno", "traduzione", "verifica", "lavoratori"],
    interfaccia: [...SOTTO, "interfaccia", "ospite"],
    ospite: [...SOTTO, "interfaccia", "ospite"],
    "": [...SOTTO, "interfaccia", "ospite", ""],
};

// At the top: the page's start, and the one module that makes the editor and connects its parts.
const RADICE = ["main.js", "editore.js", "pannelli-pigri.js"];
// The scripts the build makes: the page's, the panels it runs when first wanted, and the workers'.
const INGRESSI = ["main.js", "pannelli-pigri.js", "lavoratori/lavoratore.js", "lavoratori/disponi-lavoro.js", "lavoratori/avvio-lavoro.js"];

const cartella = (file) => {
    const rel = path.relative(sorgenti, file).split(path.sep);
    return rel.length === 1 ? "" : rel[0];
};

// The import graph of every entry point the build bundles: the page and its workers.
async function grafo() {
    const esterno = { name: "esterno", setup(b) { b.onResolve({ filter: /^schemora:/ }, (a) => ({ path: a.path, external: true })); } };
    const r = await build({
        entryPoints: INGRESSI.map((f) => path.join(sorgenti, f)),
        bundle: true, write: false, metafile: true, outdir: "/nessuna", format: "esm", logLevel: "silent", plugins: [esterno],
    });
    const archi = [];
    for (const [da, dati] of Object.entries(r.metafile.inputs)) {
        for (const i of dati.imports) if (!i.external) archi.push([path.resolve(da), path.resolve(i.path)]);
    }
    return { archi, moduli: Object.keys(r.metafile.inputs).map((f) => path.resolve(f)) };
}

test("every module of the page sits in one of its folders", () => {
    const fuoriPosto = [];
    for (const voce of readdirSync(sorgenti, { recursive: true, withFileTypes: true })) {
        if (!voce.isFile() || !voce.name.endsWith(".js")) continue;
        const c = cartella(path.join(voce.parentPath ?? voce.path, voce.name));
        if (!(c in PERMESSI) || (c === "" && !RADICE.includes(voce.name))) fuoriPosto.push(path.join(voce.parentPath ?? voce.path, voce.name));
    }
    assert.deepEqual(fuoriPosto, []);
});

// The imports among the page's modules that go against the folders' directions.
function controCorrente(archi) {
    const contro = [];
    for (const [da, a] of archi) {
        if (!da.startsWith(sorgenti) || !a.startsWith(sorgenti)) continue;
        if (!PERMESSI[cartella(da)].includes(cartella(a))) contro.push(path.relative(sorgenti, da) + " → " + path.relative(sorgenti, a));
    }
    return contro;
}

test("imports go only the ways the folders allow", async () => {
    const { archi, moduli } = await grafo();
    // The graph must hold the whole page: a build that saw little would pass for nothing.
    assert.ok(moduli.filter((m) => m.startsWith(sorgenti)).length >= 50, "the graph holds " + moduli.length + " modules");
    assert.deepEqual(controCorrente(archi), []);
});

// Importing a module does nothing: it only defines what it exports. Outside a browser, a module
// that touched the page or started something as it was imported would fail here. The page's and
// the workers' entry points are what start things, and are left out.
test("importing a module of the page does nothing", async () => {
    const moduli = readdirSync(sorgenti, { recursive: true }).filter((f) => f.endsWith(".js") && !INGRESSI.includes(f.split(path.sep).join("/")));
    assert.ok(moduli.length >= 50);
    const prima = Object.keys(globalThis).sort();
    for (const m of moduli) await import(path.join(sorgenti, m));
    assert.deepEqual(Object.keys(globalThis).sort(), prima, "an import added a global");
});

test("an import against the grain is named", () => {
    const f = (p) => path.join(sorgenti, p);
    assert.deepEqual(controCorrente([
        [f("modello/documento.js"), f("interfaccia/vista.js")],
        [f("traduzione/relazionale.js"), f("verifica/verifica.js")],
        [f("disegno/piano.js"), f("modello/modello.js")],
        [f("interfaccia/vista.js"), f("main.js")],
    ]), ["modello/documento.js → interfaccia/vista.js", "traduzione/relazionale.js → verifica/verifica.js", "interfaccia/vista.js → main.js"]);
});

// The build shortens the names of the editor's parts and of their functions; a name that is also
// any other property (of data, of the DOM) would break, so the build refuses it, saying where.
test("a name of a part's function used as another property stops the build", async () => {
    const { controllaNomi } = await import(pathToFileURL(path.join(pagina, "nomi-parti.mjs")).href);
    const parte = "export function creaScelta(ed) {\n    const { trova } = ed.documento;\n    function scegli(id) { return trova(id); }\n    return { scegli };\n}\n";
    const editore = "export function creaEditore() {\n    const ed = {};\n    ed.scelta = creaScelta(ed);\n    ed.scelta.scegli(1);\n    return ed;\n}\n";
    const sano = controllaNomi({ "/p/scelta.js": parte, "/p/editore.js": editore });
    assert.deepEqual(sano, { nomi: ["scegli", "scelta"], errori: [] });
    const conDati = controllaNomi({ "/p/scelta.js": parte, "/p/editore.js": editore, "/p/dati.js": "export const x = (e) => e.scegli;\nexport const y = { scegli: 1 };\n", "/p/dom.js": "export function f(n) { n.dataset.scelta = 1; }\n" });
    assert.equal(conDati.errori.length, 3);
    assert.match(conDati.errori[0], /dati\.js:1: «scegli»/);
    assert.match(conDati.errori[1], /dati\.js:2: «scegli»/);
    assert.match(conDati.errori[2], /dom\.js:1: «scelta»/);
});
