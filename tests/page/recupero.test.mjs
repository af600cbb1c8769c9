// Unsaved work survives the browser being killed: two windows of one profile, each with its own
// schema, then SIGKILL to the whole browser; the next start offers both, and each can be restored
// in a window of its own.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { cartellaPagina, costruisci, apriConScelta, clic, forma } from "./browser.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const { chromium } = createRequire(path.join(here, "..", "..", "page", "package.json"))("playwright-core");
const eseguibile = process.env.CHROMIUM || execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();

// Chromium on a profile folder, driven over its debugging port; uccidi() sends SIGKILL to it and
// to every process it started.
async function avvia(profilo) {
    const figlio = spawn(eseguibile, ["--headless", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
        "--disable-background-networking", "--disable-component-update", "--disable-sync", "--remote-debugging-port=0",
        "--user-data-dir=" + profilo, ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : []), "about:blank"], { detached: true, stdio: ["ignore", "ignore", "pipe"] });
    const indirizzo = await new Promise((fatto, fallito) => {
        let testo = "";
        figlio.stderr.on("data", (d) => {
            testo += d;
            const m = testo.match(/DevTools listening on (ws:\/\/\S+)/);
            if (m) fatto(m[1]);
        });
        figlio.on("exit", (c) => fallito(new Error("chromium ended: " + c + "\n" + testo)));
    });
    const browser = await chromium.connectOverCDP(indirizzo);
    const uscito = new Promise((fatto) => figlio.on("exit", fatto));
    return {
        contesto: browser.contexts()[0],
        // Once only: a test that fails halfway still ends every browser it started.
        uccidi: async () => {
            if (figlio.exitCode === null && figlio.signalCode === null) process.kill(-figlio.pid, "SIGKILL");
            await uscito;
        },
    };
}

const testo = (s) => JSON.stringify(s, null, 2);
const SCUOLA = costruisci({ ent: { Scuola: { attr: ["Codice"], id: ["Codice"] } } });
const MUSEO = costruisci({ ent: { Museo: { attr: ["Nome"], id: ["Nome"] } } });

test("two windows of one profile, the browser killed: both schemas are offered and come back", async (t) => {
    const profilo = mkdtempSync(path.join(tmpdir(), "schemora-profilo-"));
    const cartella = cartellaPagina();
    t.after(() => { cartella.via(); rmSync(profilo, { recursive: true, force: true }); });

    const primo = await avvia(profilo);
    t.after(() => primo.uccidi());
    const finali = {};
    for (const [nome, schema, forme] of [["scuola.er", SCUOLA, "Scuola"], ["museo.er", MUSEO, "Museo"]]) {
        const p = await primo.contesto.newPage();
        p.on("filechooser", () => {});
        await p.goto(cartella.url);
        await apriConScelta(p, nome, testo(schema));
        await p.waitForFunction(() => document.body.dataset.stato === "aperto");
        await clic(p, forma(forme));
        await p.keyboard.press("ArrowDown");
        await p.keyboard.press("ArrowRight");
        await p.waitForFunction(() => document.body.dataset.protetto === "si" && document.title.startsWith("•"));
        finali[nome] = await p.evaluate(() => window.Schemora.testo());
    }
    await primo.uccidi();

    const secondo = await avvia(profilo);
    t.after(() => secondo.uccidi());
    const offerti = async (p) => {
        await p.goto(cartella.url);
        await p.waitForFunction(() => document.body.dataset.stato === "recupero");
        return p.locator("#recuperi-elenco li span").allInnerTexts();
    };
    const a = await secondo.contesto.newPage();
    const voci = await offerti(a);
    assert.equal(voci.length, 2, voci.join("\n"));
    assert.ok(voci.some((v) => v.startsWith("«scuola.er», modificato il ")));
    assert.ok(voci.some((v) => v.startsWith("«museo.er», modificato il ")));
    await a.locator("#recuperi-elenco li", { hasText: "scuola.er" }).getByRole("button", { name: "Ripristina" }).click();
    await a.waitForFunction(() => document.body.dataset.stato === "ripristinato");
    assert.equal(await a.evaluate(() => window.Schemora.testo()), finali["scuola.er"]);
    assert.equal(await a.title(), "• scuola.er — Schemora");

    // Another window is offered only what no live window has taken.
    const b = await secondo.contesto.newPage();
    const resto = await offerti(b);
    assert.equal(resto.length, 1, resto.join("\n"));
    assert.match(resto[0], /^«museo\.er»/);
    await b.getByRole("button", { name: "Ripristina" }).click();
    await b.waitForFunction(() => document.body.dataset.stato === "ripristinato");
    assert.equal(await b.evaluate(() => window.Schemora.testo()), finali["museo.er"]);
});
