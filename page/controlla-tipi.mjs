// The page's type check, run by the tests: the types generated from the format's JSON Schema
// are up to date (genera-tipi.mjs), and TypeScript's checker in strict mode finds no error in
// the modules that tsconfig.json names. Exits non-zero, with the checker's messages, otherwise.
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "package.json"));
let esito = 0;
try {
    execFileSync(process.execPath, [path.join(here, "genera-tipi.mjs"), "--verifica"], { stdio: "inherit" });
} catch {
    esito = 1;
}
try {
    execFileSync(process.execPath, [require.resolve("typescript/bin/tsc"), "-p", here], { stdio: "inherit" });
} catch {
    esito = 1;
}
console.log(esito === 0 ? "the page's types: no error" : "the page's types: errors above");
process.exit(esito);
