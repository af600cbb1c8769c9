// The README's picture: the editor, in headless Chromium driven as the page's tests drive it,
// drawing a textbook schema (a university). Run after a build, and again whenever the drawing
// changes:
//   node tools/readme-picture.mjs [page.html] [picture.png]
// (by default build/generated/editor.html and docs/editor.png).
import path from "node:path";
import { fileURLToPath } from "node:url";

const radice = path.join(path.dirname(fileURLToPath(import.meta.url)), "..");
const [pagina, foto] = [process.argv[2] || path.join(radice, "build", "generated", "editor.html"), process.argv[3] || path.join(radice, "docs", "editor.png")];
// The tests' driver takes the page from SCHEMORA_PAGE when it loads.
process.env.SCHEMORA_PAGE = path.resolve(pagina);
const { avviaBrowser, cartellaPagina, nuovaPagina, costruisci } = await import("../tests/page/browser.mjs");

const UNIVERSITA = costruisci({
    ent: {
        Persona: { x: 260, y: 20, attr: ["CF", "Nome", "Cognome"], id: ["CF"] },
        Studente: { x: 120, y: 220, attr: ["Matricola", "Telefono"], multi: { Telefono: [0, "N"] } },
        Docente: { x: 420, y: 220 },
        Corso: { x: 700, y: 520, attr: ["Codice"], id: ["Codice"] },
    },
    rel: {
        Esame: { x: 330, y: 420, part: [["Studente", 0, "N"], ["Corso", 0, "N"]], attr: ["Voto", "Data"] },
        Insegna: { x: 720, y: 300, part: [["Docente", 1, "N"], ["Corso", 1, 1]] },
    },
    gen: [{ padre: "Persona", figli: ["Studente", "Docente"], totale: true, esclusiva: true }],
});

const browser = await avviaBrowser();
const cartella = cartellaPagina();
try {
    const p = await nuovaPagina(browser, cartella.url, { viewport: { width: 1280, height: 760 }, deviceScaleFactor: 1 });
    await p.evaluate((t) => window.Schemora.apriTesto("università.er", t), JSON.stringify(UNIVERSITA));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    // The relationship Esame chosen: the properties panel shows its participations.
    const esame = p.locator('#strato-nodi g.rel:has(text.nome:text-is("Esame")) > path');
    const b = await esame.boundingBox();
    await p.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
    // Chosen by a click, without the keyboard's focus ring.
    await p.evaluate(() => document.activeElement.blur());
    await p.mouse.move(5, 5);
    await p.screenshot({ path: foto });
    if (p.errori.length) throw new Error(p.errori.join("\n"));
    console.log(foto);
} finally {
    await browser.close();
    cartella.via();
}
