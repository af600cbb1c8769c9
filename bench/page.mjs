// The editor page's benchmark, in headless Chromium: figures, not pass or fail.
//   node bench/page.mjs [rounds]      (SCHEMORA_PAGE: the built page, build/generated/editor.html)
// A schema of 300 entities, 300 relationships and 1500 attributes is opened, one entity dragged,
// and changes undone. Each figure is the time of the page's own work for one event, with the
// style and layout it causes (forced at the end of each one); painting is not counted.
import { avviaBrowser, cartellaPagina, nuovaPagina } from "../tests/page/browser.mjs";

const giri = Number(process.argv[2] || 7);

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

const mediana = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * 0.95))];

const browser = await avviaBrowser();
const cartella = cartellaPagina();
try {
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
    const { trascina, annulla } = await pagina.evaluate(() => {
        const tela = document.getElementById("tela");
        const forza = () => document.getElementById("strato-nodi").getBoundingClientRect();
        const rect = tela.querySelector('#strato-nodi g[data-id="e0"] rect').getBoundingClientRect();
        const x0 = rect.x + rect.width / 2, y0 = rect.y + rect.height / 2;
        const evento = (tipo, x, y) => rect && tela.querySelector('#strato-nodi g[data-id="e0"] rect').dispatchEvent(
            new PointerEvent(tipo, { bubbles: true, cancelable: true, clientX: x, clientY: y, button: 0, buttons: 1, pointerId: 1, isPrimary: true }));
        const tempi = [];
        evento("pointerdown", x0, y0);
        for (let i = 1; i <= 120; i++) {
            const t0 = performance.now();
            tela.dispatchEvent(new PointerEvent("pointermove", { bubbles: true, clientX: x0 + i * 3, clientY: y0 + i * 2, buttons: 1, pointerId: 1, isPrimary: true }));
            forza();
            tempi.push(performance.now() - t0);
        }
        tela.dispatchEvent(new PointerEvent("pointerup", { bubbles: true, clientX: x0 + 360, clientY: y0 + 240, pointerId: 1, isPrimary: true }));
        // Changes to undo: moves of single elements, as the arrows make them.
        for (let i = 0; i < 30; i++) {
            tela.querySelector(`#strato-nodi g[data-id="e${i}"] rect`).dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, clientX: 0, clientY: 0, button: 0, pointerId: 2 }));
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
        return { trascina: tempi, annulla: annulli };
    });
    const riga = (nome, xs, limite) => console.log(`${nome.padEnd(34)} mediana ${mediana(xs).toFixed(1).padStart(6)} ms   p95 ${p95(xs).toFixed(1).padStart(6)} ms   max ${Math.max(...xs).toFixed(1).padStart(6)} ms   (obiettivo ≤ ${limite} ms, ${xs.length} misure)`);
    console.log("Schema: 300 entità, 300 relazioni, 1500 attributi (" + testo.length + " byte)");
    riga("apertura", aperture, 300);
    riga("un passo di trascinamento", trascina, 16);
    riga("un annullamento", annulla, 16);
    if (pagina.errori.length) console.log("errori della pagina:", pagina.errori);
} finally {
    await browser.close();
    cartella.via();
}
