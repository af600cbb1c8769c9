// The names of the editor's parts and of their functions, which the build shortens in the page's
// bundle.
//
// Each part of the editor is made by a factory, `export function creaX(ed) { …; return { f, g } }`,
// and the other parts reach its functions only through the editor: `const { f } = ed.x`,
// `const x = ed.x` then `x.f`, or `ed.x.f`. Those names would otherwise travel in the page in
// full, twice or more each. The bundle shortens exactly them (esbuild's mangleProps), which is
// safe only while no such name is also the name of any other property: of the schema's data, of a
// worker's message, of the DOM. So every module is read with a parser, and a name of a part's
// function that shows up as a property anywhere else fails the build, with where.
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "package.json"));
const acorn = require("acorn");
const walk = require("acorn-walk");

const leggi = (testo) => acorn.parse(testo, { ecmaVersion: "latest", sourceType: "module", locations: true });
const chiave = (p) => (p.computed ? null : p.key.type === "Identifier" ? p.key.name : null);

// The object of a factory's last statement, `return { … }`: its properties are the part's functions.
function restituiti(fabbrica) {
    const ultimo = fabbrica.body.body[fabbrica.body.body.length - 1];
    return ultimo && ultimo.type === "ReturnStatement" && ultimo.argument && ultimo.argument.type === "ObjectExpression" ? ultimo.argument : null;
}

// Whether the expression is the editor (the identifier ed) or one of its parts (ed.x), or a name
// bound to one of them.
function dellEditore(x, alias) {
    if (x.type === "Identifier") return x.name === "ed" || alias.has(x.name);
    return x.type === "MemberExpression" && !x.computed && x.object.type === "Identifier" && x.object.name === "ed";
}

// files: { path: source text }. Returns { nomi: the names of the parts and of their functions,
// errori: where one of them is used as another property }.
export function controllaNomi(files) {
    const alberi = Object.entries(files).map(([file, testo]) => ({ file, albero: leggi(testo) }));
    const nomi = new Set();
    const ritorni = new Set();
    for (const { albero } of alberi) {
        for (const d of albero.body) {
            const f = d.type === "ExportNamedDeclaration" ? d.declaration : null;
            if (!f || f.type !== "FunctionDeclaration" || !/^crea[A-Z]/.test(f.id.name)) continue;
            const o = restituiti(f);
            if (!o) continue;
            ritorni.add(o);
            for (const p of o.properties) if (p.type === "Property" && chiave(p)) nomi.add(chiave(p));
        }
    }
    // The parts' own names: ed.x = creaX(ed).
    for (const { albero } of alberi) {
        walk.full(albero, (n) => {
            if (n.type !== "AssignmentExpression" || n.left.type !== "MemberExpression" || n.left.computed) return;
            if (n.left.object.type !== "Identifier" || n.left.object.name !== "ed") return;
            if (n.right.type === "CallExpression" && n.right.callee.type === "Identifier" && /^crea[A-Z]/.test(n.right.callee.name)) nomi.add(n.left.property.name);
        });
    }
    const errori = [];
    for (const { file, albero } of alberi) {
        // Names bound to the editor's parts: const x = ed.x, and the patterns const { f } = ed.x.
        const alias = new Set();
        const schemiDellEditore = new Set();
        walk.full(albero, (n) => {
            if (n.type !== "VariableDeclarator" || !n.init || !dellEditore(n.init, new Set())) return;
            if (n.id.type === "Identifier") alias.add(n.id.name);
            else if (n.id.type !== "ObjectPattern") return;
            // const { x, y } = ed: the parts themselves; const { f, g } = ed.x: a part's functions.
            if (n.init.type === "Identifier") {
                for (const p of n.id.properties) if (p.type === "Property" && p.value.type === "Identifier") alias.add(p.value.name);
            }
            schemiDellEditore.add(n.id);
        });
        const fuori = (nome, nodo) => errori.push(path.relative(here, file) + ":" + nodo.loc.start.line + ": «" + nome + "» is the name of a function of a part of the editor and of another property");
        walk.ancestor(albero, {
            MemberExpression(n) {
                if (n.computed || n.property.type !== "Identifier" || !nomi.has(n.property.name)) return;
                if (!dellEditore(n.object, alias)) fuori(n.property.name, n);
            },
            Property(n, _, antenati) {
                const k = chiave(n);
                if (!k || !nomi.has(k)) return;
                const padre = antenati[antenati.length - 2];
                if (!ritorni.has(padre) && !schemiDellEditore.has(padre)) fuori(k, n);
            },
            MethodDefinition(n) {
                if (!n.computed && n.key.type === "Identifier" && nomi.has(n.key.name)) fuori(n.key.name, n);
            },
            PropertyDefinition(n) {
                if (!n.computed && n.key.type === "Identifier" && nomi.has(n.key.name)) fuori(n.key.name, n);
            },
        });
    }
    return { nomi: [...nomi].sort(), errori };
}

// The same for the page's modules on disk.
export async function nomiDelleParti(moduli) {
    const files = {};
    for (const m of moduli) files[m] = await readFile(m, "utf8");
    const esito = controllaNomi(files);
    if (esito.errori.length) throw new Error("the editor's parts' names clash:\n" + esito.errori.join("\n"));
    return esito.nomi;
}
