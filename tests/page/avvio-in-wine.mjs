// The run command's way to a real browser, under Wine: Schemora.exe, given a schema, finds no
// engine and starts the Chrome that tools/chromium-app.sh --register names in the prefix; Wine
// starts that script as the Linux program it is, and the browser it starts (here a recorder that
// has headless Chromium print the page's DOM) opens the page with the hand-off: the schema drawn.
//   WINEPREFIX, WINE_RUN (the build's wine-run.sh), SCHEMORA_EXE, CHROMIUM
// ctest runs it as page.run_in_wine, in the build's throwaway prefix.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, writeFileSync, readFileSync, existsSync, rmSync, chmodSync, openSync, closeSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { setTimeout as pausa } from "node:timers/promises";

const radice = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
const { WINEPREFIX, WINE_RUN, SCHEMORA_EXE, CHROMIUM } = process.env;

function esegui(comando, argomenti, log, env) {
    // Output to a file: Wine's system processes may keep inherited pipes open.
    const fd = openSync(log, "a");
    try {
        return spawnSync(comando, argomenti, { stdio: ["ignore", fd, fd], env: { ...process.env, ...env }, timeout: 120000 });
    } finally {
        closeSync(fd);
    }
}

test("Schemora.exe under Wine opens the schema in Chromium through the registered launcher", async (t) => {
    assert.ok(WINEPREFIX && WINE_RUN && SCHEMORA_EXE && CHROMIUM, "set WINEPREFIX, WINE_RUN, SCHEMORA_EXE and CHROMIUM");
    const dir = mkdtempSync(path.join(tmpdir(), "schemora-wine-"));
    const log = path.join(dir, "log.txt");
    const dom = path.join(dir, "dom.html");
    const chiave = "HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\chrome.exe";
    t.after(() => {
        esegui(WINE_RUN, ["reg", "delete", chiave, "/f"], log);
        rmSync(dir, { recursive: true, force: true });
    });
    const schema = { formato: "schemora-er", versione: 1, entita: [{ id: "e1", nome: "Cliente è", x: 40, y: 40,
        attributi: [{ id: "a1", nome: "Codice", min: 1, max: 1 }], identificatore: { attributi: ["a1"], relazioni: [] } }] };
    const file = path.join(dir, "ordini è.er");
    writeFileSync(file, JSON.stringify(schema));
    const registratore = path.join(dir, "browser.sh");
    writeFileSync(registratore, `#!/bin/bash
printf '%s\\n' "$@" > '${dir}/argomenti.txt'
for a in "$@"; do case "$a" in --app=*) url="\${a#--app=}";; esac; done
profilo=$(mktemp -d)
'${CHROMIUM}' --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \\
    --disable-component-update --disable-sync --no-sandbox --user-data-dir="$profilo" \\
    --virtual-time-budget=5000 --dump-dom "$url" > '${dom}.tmp' 2>>'${log}'
rm -rf "$profilo"
mv '${dom}.tmp' '${dom}'
`);
    chmodSync(registratore, 0o755);
    const registra = esegui(path.join(radice, "tools", "chromium-app.sh"), ["--register"], log, { WINEDEBUG: "-all" });
    assert.equal(registra.status, 0, readFileSync(log, "utf8"));
    const avvio = esegui(WINE_RUN, [SCHEMORA_EXE, "Z:" + file.replaceAll("/", "\\")], log, { SCHEMORA_CHROMIUM: registratore });
    assert.equal(avvio.status, 0, "Schemora.exe's exit status\n" + readFileSync(log, "utf8"));
    for (let i = 0; i < 600 && !existsSync(dom); i++) await pausa(100);
    assert.ok(existsSync(dom), "the browser printed no page\n" + readFileSync(log, "utf8"));

    const argomenti = readFileSync(path.join(dir, "argomenti.txt"), "utf8").trim().split("\n");
    const app = argomenti.find((a) => a.startsWith("--app="));
    assert.match(app, /^--app=file:\/\/\/.*\/Schemora\/Schemora\.html#apri=apri-[0-9a-f]{12}\.js$/);
    const pagina = readFileSync(dom, "utf8");
    assert.match(pagina, /<body[^>]* data-stato="aperto"/);
    assert.match(pagina, /<span id="nome-file"[^>]*>ordini è\.er<\/span>/);
    assert.match(pagina, /<text class="nome"[^>]*>Cliente è<\/text>/);
});
