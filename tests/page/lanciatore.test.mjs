// tools/chromium-app.sh, the Chrome that tools/run.sh registers in the Wine prefix: it turns the
// fallback's Windows file URL into the Unix one of the same file, keeps --app and the fragment,
// and starts the browser with what else it was given.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, symlinkSync, writeFileSync, readFileSync, rmSync, chmodSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const LANCIATORE = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "tools", "chromium-app.sh");

function namespacePossibile() {
    try {
        execFileSync("unshare", ["--user", "--map-user=1000", "--map-group=1000", "true"], { stdio: "ignore" });
        return true;
    } catch (e) {
        return false;
    }
}

test("the launcher hands the browser the Unix file URL, with --app and the fragment", (t) => {
    const dir = mkdtempSync(path.join(tmpdir(), "schemora-lanciatore-"));
    t.after(() => rmSync(dir, { recursive: true, force: true }));
    const unita = path.join(dir, "drive_c");
    const dati = path.join(unita, "users", "dati utente è", "AppData", "Local", "Schemora");
    mkdirSync(dati, { recursive: true });
    mkdirSync(path.join(dir, "prefix", "dosdevices"), { recursive: true });
    symlinkSync(unita, path.join(dir, "prefix", "dosdevices", "c:"));
    const registro = path.join(dir, "argomenti.txt");
    const finto = path.join(dir, "browser.sh");
    writeFileSync(finto, `#!/bin/sh\nprintf '%s\\n' "$@" > '${registro}'\nid -u > '${registro}.id'\n`);
    chmodSync(finto, 0o755);

    const casi = [
        ["the page with the hand-off", "--app=file:///C:/users/dati%20utente%20%C3%A8/AppData/Local/Schemora/Schemora.html#apri=apri-0123456789ab.js",
            "--app=" + pathToFileURL(path.join(dati, "Schemora.html")).href + "#apri=apri-0123456789ab.js"],
        ["a lower-case drive and no fragment", "--app=file:///c:/users/dati%20utente%20%C3%A8/AppData/Local/Schemora/Schemora.html",
            "--app=" + pathToFileURL(path.join(dati, "Schemora.html")).href],
        ["anything else, as it is", "--new-window", "--new-window"],
    ];
    for (const [etichetta, dato, atteso] of casi) {
        execFileSync(LANCIATORE, ["--user-data-dir=x", dato], { env: { ...process.env, WINEPREFIX: path.join(dir, "prefix"), SCHEMORA_CHROMIUM: finto } });
        const argomenti = readFileSync(registro, "utf8").trim().split("\n");
        // Started by root, the browser runs as an ordinary user of a namespace of its own, with
        // its sandbox and so without the flag that turns it off (which puts a warning over the
        // page); only where no namespace can be made does it get that flag.
        const senzaSandbox = process.getuid() === 0 && !namespacePossibile();
        assert.deepEqual(argomenti, [...(senzaSandbox ? ["--no-sandbox"] : []), "--user-data-dir=x", atteso], etichetta);
        if (!senzaSandbox) assert.notEqual(readFileSync(registro + ".id", "utf8").trim(), "0", etichetta);
    }
});
