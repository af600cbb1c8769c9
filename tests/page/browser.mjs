// Shared by the page's browser tests: the built page in a folder of its own (as the fallback
// leaves it), Debian's Chromium driven by playwright-core, and a few ways to read the page.
//   SCHEMORA_PAGE     the built editor page (build/generated/editor.html)
//   CHROMIUM          Chromium's executable (default: chromium on PATH)
//   SCHEMORA_TEST_OUT a folder for the pictures the tests take (default: a temporary one)
import { before, after } from "node:test";
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import { mkdtempSync, copyFileSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "..", "..", "page", "package.json"));
const { chromium } = require("playwright-core");

export const PAGINA = process.env.SCHEMORA_PAGE || path.join(here, "..", "..", "build", "generated", "editor.html");

function trovaChromium() {
    if (process.env.CHROMIUM) return process.env.CHROMIUM;
    for (const nome of ["chromium", "chromium-browser"]) {
        try {
            return execFileSync("sh", ["-c", "command -v " + nome], { encoding: "utf8" }).trim();
        } catch (e) { /* try the next name */ }
    }
    throw new Error("chromium not found on PATH");
}

export async function avviaBrowser() {
    return chromium.launch({
        executablePath: trovaChromium(),
        headless: true,
        args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync"],
    });
}

// A folder with the page as Schemora.html, like the program's data folder; removed by the caller.
export function cartellaPagina(altri = {}) {
    const dir = mkdtempSync(path.join(tmpdir(), "schemora-pagina-"));
    copyFileSync(PAGINA, path.join(dir, "Schemora.html"));
    for (const [nome, testo] of Object.entries(altri)) writeFileSync(path.join(dir, nome), testo);
    return { dir, url: pathToFileURL(path.join(dir, "Schemora.html")).href, via: () => rmSync(dir, { recursive: true, force: true }) };
}

// One browser and one page folder for the tests of a file: ambiente.pagina() opens the page anew.
export function conBrowser() {
    let browser, cartella;
    before(async () => {
        browser = await avviaBrowser();
        cartella = cartellaPagina();
    });
    after(async () => {
        await browser.close();
        cartella.via();
    });
    return {
        get browser() { return browser; },
        get url() { return cartella.url; },
        pagina: (opzioni) => nuovaPagina(browser, cartella.url, opzioni),
    };
}

// A new page in a context of its own (its own local storage), with the page's errors collected.
export async function nuovaPagina(browser, url, opzioni = {}) {
    const contesto = await browser.newContext({ viewport: { width: 1280, height: 800 }, acceptDownloads: true, ...opzioni });
    const pagina = await contesto.newPage();
    pagina.errori = [];
    pagina.on("pageerror", (e) => pagina.errori.push(e.message));
    // Playwright takes over file choosers once a page has a listener for them, and it does so
    // asynchronously: one from the start, so that none that a key opens slips by.
    pagina.on("filechooser", () => {});
    if (url) await pagina.goto(url);
    return pagina;
}

export const schemaDi = (pagina) => pagina.evaluate(() => JSON.parse(window.Schemora.testo()));

export async function centro(pagina, selettore) {
    const b = await pagina.locator(selettore).first().boundingBox();
    if (!b) throw new Error("not on screen: " + selettore);
    return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
}

// A real click in the middle of the element; modifiers are held on the keyboard meanwhile.
export async function clic(pagina, selettore, { modifiers = [] } = {}) {
    const c = await centro(pagina, selettore);
    for (const m of modifiers) await pagina.keyboard.down(m);
    await pagina.mouse.click(c.x, c.y);
    for (const m of modifiers) await pagina.keyboard.up(m);
}

// Selector of the drawn shape of the element named nome (an entity's box, a relationship's diamond).
export function forma(nome) {
    return `#strato-nodi g:is(.ent, .rel):has(text.nome:text-is("${nome}")) > :is(rect, path)`;
}

export async function scrivi(pagina, testo) {
    await pagina.locator("#rinomina").waitFor({ state: "visible" });
    await pagina.keyboard.type(testo);
    await pagina.keyboard.press("Enter");
}

// Opens the file through the browser's file chooser, from "Apri" or with Ctrl+O.
export async function apriConScelta(pagina, nome, contenuto, { tastiera = false } = {}) {
    const apri = tastiera ? pagina.keyboard.press("Control+o") : pagina.click("#pulsante-apri");
    const [scelta] = await Promise.all([pagina.waitForEvent("filechooser"), apri]);
    await scelta.setFiles({ name: nome, mimeType: "application/json", buffer: Buffer.from(contenuto) });
}

// Verifica and Traduci answer from a worker, later than the action that asked: waits until the
// results panel shows the answer (open, and no longer busy).
export async function risultatiPronti(pagina) {
    await pagina.waitForFunction(() => !document.getElementById("risultati").hidden && !document.getElementById("risultati-corpo").hasAttribute("aria-busy"));
}

// Drops a file on the canvas, as from the file manager.
export async function lascia(pagina, nome, contenuto) {
    const trasferimento = await pagina.evaluateHandle(([n, t]) => {
        const d = new DataTransfer();
        d.items.add(new File([t], n, { type: "application/json" }));
        return d;
    }, [nome, contenuto]);
    for (const tipo of ["dragenter", "dragover", "drop"]) await pagina.dispatchEvent("#tela", tipo, { dataTransfer: trasferimento });
}

// Ctrl+S, with the system's Save dialog answered as a user would, with the name it suggests: the
// file written is kept in the page (window.salvati). Gives the last file written, { nome, testo }.
export async function salvaConCtrlS(pagina) {
    await pagina.evaluate(() => {
        if (window.salvati) return;
        window.salvati = [];
        window.showSaveFilePicker = async (o) => ({
            name: o.suggestedName,
            async createWritable() {
                let testo = "";
                return { async write(t) { testo += t; }, close: async () => { window.salvati.push({ nome: o.suggestedName, testo }); } };
            },
        });
    });
    const prima = await pagina.evaluate(() => window.salvati.length);
    await pagina.locator("#tela").focus();
    await pagina.keyboard.press("Control+s");
    await pagina.waitForFunction((n) => window.salvati.length > n && /^Salvato /.test(document.getElementById("stato-barra").textContent), prima);
    return pagina.evaluate(() => window.salvati[window.salvati.length - 1]);
}

// A saved file's schema without the automatic places it keeps for its figure ("posto"): what the
// document holds.
export const senzaPosti = (testo) => JSON.parse(testo, (k, v) => (k === "posto" ? undefined : v));

let uscita = process.env.SCHEMORA_TEST_OUT;
export function cartellaUscita() {
    if (!uscita) uscita = mkdtempSync(path.join(tmpdir(), "schemora-foto-"));
    mkdirSync(uscita, { recursive: true });
    return uscita;
}

export { costruisci } from "./schemi.mjs";
