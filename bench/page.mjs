// The editor page's benchmark, in headless Chromium: figures, not pass or fail.
//   node bench/page.mjs [rounds] [entities of the large schema]
//   SCHEMORA_PAGE        the built page (build/generated/editor.html)
//   SCHEMORA_PAGE_SENZA  the same page built without the layout library (build.mjs
//                        --senza-disposizione), for the start's comparison; skipped when unset
//   SCHEMORA_CONTAINER   the page's container as the executable carries it (editor.erx)
// The empty editor is loaded again and again, each build in turn, to its DOMContentLoaded. A
// schema of 300 entities, 300 relationships and 1500 attributes is opened, one entity dragged,
// and changes undone, with the whole schema in view and at 100%. Each of those figures is the
// time of the page's own work for one event, with the style and layout it causes (forced at the
// end of each one); painting is not counted. Then "Disponi" lays that schema out, first in a page
// just loaded and again in the same page, under a trace of the browser's main thread.
// Last a large schema (100,000 entities by default): the time to open it (to the frame that shows
// it, and to that frame's rendering done, with the page's own measure of each step), and for opening, a move,
// an undo, Verifica and Traduci the longest task of the main thread (as the long-task API reports
// it, with everything the action set off: the autosave, a worker's answers); and the heap after
// opening and after 100 edits, beside the schema's own size.
import { mkdtempSync, rmSync, writeFileSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { avviaBrowser, cartellaPagina, nuovaPagina, PAGINA } from "../tests/page/browser.mjs";
import { schemaEnorme } from "../tests/page/schemi.mjs";
import { cammino } from "./cammino.mjs";

const giri = Number(process.argv[2] || 7);
const quanteGrandi = Number(process.argv[3] || 100000);
const SENZA = process.env.SCHEMORA_PAGE_SENZA || "";
const CONTENITORE = process.env.SCHEMORA_CONTAINER || "";

function grandeSchema() {
    const s = { formato: "schemora-er", versione: 1, entita: [], relazioni: [], generalizzazioni: [] };
    let n = 0;
    for (let i = 0; i < 300; i++) {
        const attributi = [];
        for (let k = 0; k < 5; k++) attributi.push({ id: "a" + (++n), nome: "attributo " + k, min: k === 4 ? 0 : 1, max: 1 });
        s.entita.push({ id: "e" + i, nome: "Entità " + i, x: (i % 20) * 420, y: Math.floor(i / 20) * 360, attributi,
            identificatore: { attributi: [attributi[0].id], relazioni: [] } });
    }
    for (let i = 0; i < 300; i++) {
        const a = s.entita[i], b = s.entita[(i + 1) % 300];
        s.relazioni.push({ id: "r" + i, nome: "Relazione " + i, x: a.x + 200, y: a.y + 180, attributi: [],
            partecipazioni: [{ id: "pa" + i, entita: a.id, min: 0, max: "N" }, { id: "pb" + i, entita: b.id, min: 1, max: 1 }] });
    }
    return JSON.stringify(s);
}

// The large schema: tests/page/schemi.mjs's, with its generalizations.
const schemaEnormeTesto = (n) => JSON.stringify(schemaEnorme(n, { generalizzazioni: true }));

const mediana = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * 0.95))];

// DOMContentLoaded of the empty editor, from the navigation's start, in a new page each time.
async function avvio(browser, url) {
    const contesto = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const pagina = await contesto.newPage();
    await pagina.goto(url, { waitUntil: "load" });
    const ms = await pagina.evaluate(() => performance.getEntriesByType("navigation")[0].domContentLoadedEventEnd);
    await contesto.close();
    return ms;
}

// The longest task of the renderer's main thread in a trace (Chromium's RunTask events).
function compitoPiuLungo(traccia) {
    const eventi = JSON.parse(traccia.toString("utf8")).traceEvents;
    const principali = new Set(eventi.filter((e) => e.ph === "M" && e.name === "thread_name" && e.args.name === "CrRendererMain")
        .map((e) => e.pid + ":" + e.tid));
    let massimo = 0;
    for (const e of eventi) {
        if (e.ph === "X" && e.name === "RunTask" && principali.has(e.pid + ":" + e.tid)) massimo = Math.max(massimo, e.dur / 1000);
    }
    return massimo;
}

// "Disponi" on the open schema (ELK's layered algorithm does not start from the positions, so a
// second run is the same work), as the button does it: from the click to the positions drawn;
// ELK's own time as the page measured it ("Disponi: calcolo", when the build has it); the Long
// Tasks API's tasks over 50 ms; the longest main-thread task of a trace meanwhile.
async function disposizione(browser, pagina) {
    await pagina.evaluate(() => {
        window.lunghi = [];
        new PerformanceObserver((l) => { for (const e of l.getEntries()) window.lunghi.push([e.startTime, e.duration]); }).observe({ type: "longtask" });
        performance.clearMeasures("Disponi: calcolo");
    });
    await browser.startTracing(pagina, { categories: ["toplevel", "disabled-by-default-devtools.timeline"] });
    const esito = await pagina.evaluate(() => new Promise((fatto) => {
        const barra = document.getElementById("stato-barra");
        const t0 = performance.now();
        const guarda = new MutationObserver(() => {
            if (barra.textContent === "Disposizione in corso…") return;
            guarda.disconnect();
            document.getElementById("strato-nodi").getBoundingClientRect();
            const ms = performance.now() - t0;
            requestAnimationFrame(() => setTimeout(() => {
                const calcolo = performance.getEntriesByName("Disponi: calcolo")[0];
                // Tasks that began once ELK's result was in: the positions applied and drawn.
                const fine = calcolo ? calcolo.startTime + calcolo.duration : Infinity;
                fatto({ ms, messaggio: barra.textContent, calcolo: calcolo ? calcolo.duration : null,
                    lunghi: window.lunghi.filter(([t]) => t < fine - 1).map(([, d]) => d),
                    applicando: window.lunghi.filter(([t]) => t >= fine - 1).map(([, d]) => d) });
            }, 100));
        });
        guarda.observe(barra, { childList: true, characterData: true, subtree: true });
        document.querySelector('[data-azione="disponi"]').click();
    }));
    esito.traccia = compitoPiuLungo(await browser.stopTracing());
    return esito;
}

const browser = await avviaBrowser();
const cartella = cartellaPagina();
try {
    // The start: each build loaded in turn, so that both meet the same machine.
    const avvii = { con: [], senza: [] };
    const urlSenza = SENZA ? pathToFileURL(SENZA).href : "";
    await avvio(browser, cartella.url);
    if (urlSenza) await avvio(browser, urlSenza);
    for (let i = 0; i < 9; i++) {
        avvii.con.push(await avvio(browser, cartella.url));
        if (urlSenza) avvii.senza.push(await avvio(browser, urlSenza));
    }

    const pagina = await nuovaPagina(browser, cartella.url);
    const testo = grandeSchema();
    const aperture = [];
    for (let i = 0; i < giri; i++) {
        aperture.push(await pagina.evaluate(async (t) => {
            // From an empty schema each time, so that every round draws the whole view anew.
            await window.Schemora.apriTesto("vuoto.er", JSON.stringify({ formato: "schemora-er", versione: 1 }));
            const t0 = performance.now();
            await window.Schemora.apriTesto("grande.er", t);
            document.getElementById("strato-nodi").getBoundingClientRect();
            return performance.now() - t0;
        }, testo));
    }
    // Drag steps and undos, at the view's present zoom, on an entity that is drawn.
    const misura = () => pagina.evaluate(() => {
        const tela = document.getElementById("tela");
        const forza = () => document.getElementById("strato-nodi").getBoundingClientRect();
        const disegnate = [...tela.querySelectorAll("#strato-nodi g.ent")];
        const scatola = disegnate[Math.floor(disegnate.length / 2)].querySelector("rect");
        const rect = scatola.getBoundingClientRect();
        const x0 = rect.x + rect.width / 2, y0 = rect.y + rect.height / 2;
        const tempi = [];
        scatola.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, cancelable: true, clientX: x0, clientY: y0, button: 0, buttons: 1, pointerId: 1, isPrimary: true }));
        for (let i = 1; i <= 120; i++) {
            const t0 = performance.now();
            tela.dispatchEvent(new PointerEvent("pointermove", { bubbles: true, clientX: x0 + i * 3, clientY: y0 + i * 2, buttons: 1, pointerId: 1, isPrimary: true }));
            forza();
            tempi.push(performance.now() - t0);
        }
        tela.dispatchEvent(new PointerEvent("pointerup", { bubbles: true, clientX: x0 + 360, clientY: y0 + 240, pointerId: 1, isPrimary: true }));
        // Changes to undo: moves of single elements, as the arrows make them.
        for (const g of disegnate.slice(0, 30)) {
            g.querySelector("rect").dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, clientX: 0, clientY: 0, button: 0, pointerId: 2 }));
            tela.dispatchEvent(new PointerEvent("pointerup", { bubbles: true, pointerId: 2 }));
            document.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowRight", bubbles: true }));
        }
        const annulli = [];
        for (let i = 0; i < 30; i++) {
            const t0 = performance.now();
            window.Schemora.annulla();
            forza();
            annulli.push(performance.now() - t0);
        }
        return { trascina: tempi, annulla: annulli, elementi: tela.querySelectorAll("#strato-nodi *, #strato-linee *").length };
    });
    // Collisions of the whole drawing (labels over labels or shapes, labels crossed by lines,
    // shapes overlapping), as it opens and after Disponi.
    const collisioni = await pagina.evaluate(() => window.Schemora.collisioni());
    const intero = await misura();
    // Then at 100%, where every label is drawn (Ctrl+wheel towards the middle).
    await pagina.evaluate(() => {
        const tela = document.getElementById("tela");
        const r = tela.getBoundingClientRect();
        const scala = () => Number(document.getElementById("vista").getAttribute("transform").match(/scale\(([^)]+)\)/)[1]);
        while (scala() < 1) tela.dispatchEvent(new WheelEvent("wheel", { bubbles: true, cancelable: true, ctrlKey: true, deltaY: -40, clientX: r.x + r.width / 2, clientY: r.y + r.height / 2 }));
    });
    await pagina.evaluate(() => new Promise((fatto) => requestAnimationFrame(() => requestAnimationFrame(fatto))));
    const vicino = await misura();
    // "Disponi": in a page just loaded (the layout code unpacked and started), then once more there.
    const fresca = await nuovaPagina(browser, cartella.url);
    await fresca.evaluate((t) => window.Schemora.apriTesto("grande.er", t), testo);
    const prima = await disposizione(browser, fresca);
    const seconda = await disposizione(browser, fresca);
    const erroriDisponi = fresca.errori;
    await fresca.context().close();

    const kb = (n) => (n / 1024).toFixed(1) + " KB";
    console.log(`pagina: ${statSync(PAGINA).size} byte (${kb(statSync(PAGINA).size)})` +
        (SENZA ? `; senza la libreria della disposizione ${statSync(SENZA).size} byte (${kb(statSync(SENZA).size)})` : ""));
    if (CONTENITORE) console.log(`pagina nell'eseguibile (contenitore): ${statSync(CONTENITORE).size} byte (${kb(statSync(CONTENITORE).size)}; obiettivo ≤ 500 KB)`);
    const mc = mediana(avvii.con);
    console.log(`editor vuoto, DOMContentLoaded: mediana ${mc.toFixed(1)} ms (9 caricamenti: ${avvii.con.map((x) => x.toFixed(0)).join(" ")})`);
    if (urlSenza) {
        const ms = mediana(avvii.senza);
        console.log(`  senza la libreria della disposizione: mediana ${ms.toFixed(1)} ms (${avvii.senza.map((x) => x.toFixed(0)).join(" ")}); rapporto ${(mc / ms).toFixed(2)} (obiettivo ≤ 1.2)`);
    }
    const elenco = (xs) => (xs.length ? xs.map((x) => x.toFixed(0)).join(", ") + " ms" : "nessuno");
    const rigaDisponi = (nome, d) => console.log(`${nome.padEnd(34)} ${d.ms.toFixed(0).padStart(6)} ms dal clic al disegno; calcolo di ELK ${d.calcolo === null ? "non misurato dalla pagina" : d.calcolo.toFixed(0) + " ms"}; ` +
        `compito più lungo del thread principale ${d.traccia.toFixed(1)} ms (obiettivo ≤ 50 ms); compiti lunghi (> 50 ms) ` +
        `mentre calcola: ${elenco(d.lunghi)}, applicando le posizioni e ridisegnando: ${elenco(d.applicando)}; «${d.messaggio}»`);
    rigaDisponi("Disponi, primo uso", prima);
    rigaDisponi("Disponi, di nuovo", seconda);
    if (erroriDisponi.length) console.log("errori della pagina durante Disponi:", erroriDisponi);
    const riga = (nome, xs, limite) => console.log(`${nome.padEnd(34)} mediana ${mediana(xs).toFixed(1).padStart(6)} ms   p95 ${p95(xs).toFixed(1).padStart(6)} ms   max ${Math.max(...xs).toFixed(1).padStart(6)} ms   (obiettivo ≤ ${limite} ms, ${xs.length} misure)`);
    console.log("Schema: 300 entità, 300 relazioni, 1500 attributi (" + testo.length + " byte)");
    riga("apertura (adatta alla finestra)", aperture, 300);
    console.log(`tutto lo schema in vista: ${intero.elementi} elementi SVG disegnati`);
    riga("un passo di trascinamento", intero.trascina, 16);
    riga("un annullamento", intero.annulla, 16);
    console.log(`al 100%: ${vicino.elementi} elementi SVG disegnati`);
    riga("un passo di trascinamento", vicino.trascina, 16);
    riga("un annullamento", vicino.annulla, 16);
    const conta = (c) => `${c.totale} (etichette sovrapposte ${c.sovrapposte}, attraversate da linee ${c.attraversate}, forme sovrapposte ${c.forme}, etichette su forme ${c.suForme})`;
    console.log("collisioni all'apertura: " + conta(collisioni));
    await pagina.click('[data-azione="disponi"]');
    await pagina.waitForFunction(() => /Schema disposto|non riuscita/.test(document.getElementById("stato-barra").textContent), null, { timeout: 120000 });
    console.log("collisioni dopo «Disponi»: " + conta(await pagina.evaluate(() => window.Schemora.collisioni())));
    if (pagina.errori.length) console.log("errori della pagina:", pagina.errori);
    await pagina.context().close();
    await grande(browser, cartella.url, quanteGrandi);
    await moltiAttributi(browser, cartella.url);
    console.log(`\nschema dell'ospedale costruito da zero (bench/cammino.mjs): ${await cammino(browser, cartella.url)} azioni (ogni tasto, testo scritto e clic; obiettivo ≤ 60)`);
} finally {
    await browser.close();
    cartella.via();
}

// --- the large schema ---------------------------------------------------------------------

async function grande(browser, url, n) {
    const testo = schemaEnormeTesto(n);
    const pagina = await nuovaPagina(browser, null);
    await pagina.addInitScript(() => {
        window.lunghi = [];
        new PerformanceObserver((l) => { for (const e of l.getEntries()) window.lunghi.push(e.duration); }).observe({ type: "longtask", buffered: true });
    });
    await pagina.goto(url);
    const cdp = await pagina.context().newCDPSession(pagina);
    const heap = async () => {
        await cdp.send("HeapProfiler.collectGarbage");
        return (await cdp.send("Runtime.getHeapUsage")).usedSize;
    };
    // Until the page has been quiet for a while: a debounced write, a worker's answer, all counted.
    const quiete = () => pagina.evaluate(() => new Promise((fatto) => setTimeout(() => requestAnimationFrame(() => setTimeout(fatto, 50)), 1500)));
    const azzera = () => pagina.evaluate(() => { window.lunghi.length = 0; });
    const piuLungo = () => pagina.evaluate(() => Math.max(0, ...window.lunghi));
    const mb = (b) => (b / 1048576).toFixed(1) + " MB";
    // The long-task API reports only tasks over 50 ms: none is "≤ 50", not 0.
    const ms = (x) => (x > 0 ? x.toFixed(0).padStart(6) + " ms" : "  ≤ 50 ms (nessun task lungo)");
    console.log(`\nSchema grande: ${n} entità, ${Math.ceil(n / 4)} relazioni, ${n} attributi (${mb(testo.length)} di testo)`);
    const vuoto = await heap();
    // Opened as the user opens a file: chosen in the file input. The clock starts at its change.
    const file = path.join(mkdtempSync(path.join(tmpdir(), "schemora-bench-")), "enorme.er");
    writeFileSync(file, testo);
    // Once the body says the file is open: the next frame, and the task after that frame (its
    // style, layout and paint done).
    await pagina.evaluate(() => {
        document.getElementById("scelta-file").addEventListener("change", () => { window.inizio = performance.now(); }, { capture: true });
        const guarda = new MutationObserver(() => {
            if (document.body.dataset.stato !== "aperto") return;
            guarda.disconnect();
            requestAnimationFrame(() => {
                const a = performance.now() - window.inizio;
                setTimeout(() => { window.aperto = [a, performance.now() - window.inizio]; }, 0);
            });
        });
        guarda.observe(document.body, { attributes: true, attributeFilter: ["data-stato"] });
    });
    await azzera();
    await pagina.setInputFiles("#scelta-file", file);
    await pagina.waitForFunction(() => window.aperto, null, { timeout: 600000, polling: 50 });
    const [apertura, mostrata] = await pagina.evaluate(() => window.aperto);
    rmSync(path.dirname(file), { recursive: true, force: true });
    await quiete();
    console.log(`apertura                           ${ms(apertura)}   (obiettivo ≤ 2000 ms)`);
    console.log(`  task più lungo                   ${ms(await piuLungo())}   (obiettivo ≤ 500 ms)`);
    // The page's own measures of each step of the open, when the build has them.
    const fasi = await pagina.evaluate(() => performance.getEntriesByType("measure").filter((m) => m.name.startsWith("Apertura: "))
        .map((m) => m.name.slice(10) + " " + Math.round(m.duration)));
    console.log(`  disegno mostrato dopo            ${ms(mostrata)}` + (fasi.length ? `; passi (ms): ${fasi.join(", ")}` : ""));
    const dopoApertura = await heap();
    console.log(`heap: pagina vuota ${mb(vuoto)}, dopo l'apertura ${mb(dopoApertura)}`);

    // One entity chosen, then moved with the arrows; the same for undo.
    const c = await pagina.evaluate(() => {
        // The entity drawn nearest the middle of the canvas.
        const t = document.getElementById("tela").getBoundingClientRect();
        const mx = t.x + t.width / 2, my = t.y + t.height / 2;
        let meglio = null, d = Infinity;
        for (const r of document.querySelectorAll("#strato-nodi g.ent > rect")) {
            const b = r.getBoundingClientRect();
            const q = Math.hypot(b.x + b.width / 2 - mx, b.y + b.height / 2 - my);
            if (q < d) { d = q; meglio = { x: b.x + b.width / 2, y: b.y + b.height / 2 }; }
        }
        return meglio;
    });
    await pagina.mouse.click(c.x, c.y);
    if (!(await pagina.evaluate(() => /^Scelto: entità/.test(document.getElementById("stato-barra").textContent)))) throw new Error("no entity chosen");
    await quiete();
    const azione = async (fn) => { await azzera(); await fn(); await quiete(); return piuLungo(); };
    const spostamenti = [], annulli = [];
    for (let i = 0; i < 5; i++) spostamenti.push(await azione(() => pagina.keyboard.press("ArrowRight")));
    console.log(`spostamento con le frecce, task più lungo ${ms(Math.max(...spostamenti))}   (obiettivo ≤ 200 ms; ${spostamenti.length} misure)`);
    for (let i = 0; i < 5; i++) annulli.push(await azione(() => pagina.keyboard.press("Control+z")));
    console.log(`annullamento, task più lungo       ${ms(Math.max(...annulli))}   (obiettivo ≤ 200 ms; ${annulli.length} misure)`);
    // 100 edits in all, for the memory the history keeps.
    for (let i = 0; i < 100; i++) await pagina.keyboard.press(i % 2 ? "ArrowDown" : "ArrowRight");
    await quiete();
    if (!(await pagina.evaluate(() => document.title.startsWith("•")))) throw new Error("the edits changed nothing");
    const dopoModifiche = await heap();
    console.log(`heap dopo 100 modifiche ${mb(dopoModifiche)}: ${(dopoModifiche / dopoApertura).toFixed(2)} volte quello dopo l'apertura, ` +
        `crescita ${((dopoModifiche - dopoApertura) / testo.length).toFixed(2)} volte il testo dello schema (obiettivo: entro il doppio)`);
    const verifica = await azione(async () => {
        await pagina.getByRole("button", { name: "Verifica", exact: true }).click({ timeout: 600000 });
        await pagina.waitForFunction(() => /^Verifica: /.test(document.getElementById("risultati-titolo").textContent), null, { timeout: 600000 });
    });
    console.log(`Verifica, task più lungo           ${ms(verifica)}   (obiettivo ≤ 200 ms)`);
    let risposta = 0, tradotto = false;
    const traduci = await azione(async () => {
        const t0 = Date.now();
        await pagina.getByRole("button", { name: "Traduci", exact: true }).click({ timeout: 600000 });
        await pagina.locator("#sql, #risultati-corpo .errore").first().waitFor({ timeout: 600000 });
        risposta = Date.now() - t0;
        tradotto = await pagina.locator("#sql").count() > 0;
    });
    console.log(`Traduci, task più lungo            ${ms(traduci)}   (obiettivo ≤ 200 ms); ` +
        `${tradotto ? "SQL pronto" : "rifiutata"} dopo ${(risposta / 1000).toFixed(1)} s`);
    // Ctrl+S into a file already chosen: the text with the places the canvas shows.
    await pagina.evaluate(() => {
        window.showSaveFilePicker = async () => ({ name: "enorme.er", createWritable: async () => ({ write: async () => {}, close: async () => {} }) });
    });
    let salvato = 0;
    const salvataggio = await azione(async () => {
        const t0 = Date.now();
        await pagina.locator("#tela").focus();
        await pagina.keyboard.press("Control+s");
        await pagina.waitForFunction(() => /^Salvato /.test(document.getElementById("stato-barra").textContent), null, { timeout: 600000 });
        salvato = Date.now() - t0;
    });
    console.log(`salvataggio, task più lungo        ${ms(salvataggio)}   (obiettivo ≤ 500 ms); scritto dopo ${(salvato / 1000).toFixed(1)} s`);
    if (pagina.errori.length) console.log("errori della pagina:", pagina.errori);
    await pagina.context().close();
}

// One entity of thousands of attributes, opened: every place around it is taken long before the
// last one is placed.
async function moltiAttributi(browser, url) {
    const pagina = await nuovaPagina(browser, url);
    console.log("");
    for (const n of [2000, 8000]) {
        const testo = JSON.stringify({ formato: "schemora-er", versione: 1, entita: [{ id: "e", nome: "Grande", x: 0, y: 0,
            attributi: Array.from({ length: n }, (_, i) => ({ id: "a" + i, nome: "Attributo " + i })), identificatore: { attributi: ["a0"], relazioni: [] } }] });
        const t0 = Date.now();
        await pagina.evaluate(([nome, t]) => window.Schemora.apriTesto(nome, t), ["molti" + n + ".er", testo]);
        await pagina.waitForFunction((nome) => document.title === nome + " — Schemora", "molti" + n + ".er", { timeout: 600000 });
        await pagina.evaluate(() => new Promise((fatto) => requestAnimationFrame(() => setTimeout(fatto, 0))));
        console.log(`un'entità di ${n} attributi, apertura ${String(Date.now() - t0).padStart(6)} ms   (obiettivo ≤ 2000 ms)`);
    }
    await pagina.context().close();
}
