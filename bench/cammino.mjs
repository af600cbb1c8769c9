// The hospital schema built from nothing, the way a student with an exercise sheet would: the
// entities, each with its attributes typed one after the other; the generalization; the
// relationships, each named and its cardinalities picked right after; the external identifier
// ticked in the panel. Each key pressed, each text typed and each click counts as one action; the
// walk is written out below, so that later changes are measured the same way. The schema it makes
// is checked against the fixture it copies (tests/page/schemi.mjs, OSPEDALE).
//   node bench/cammino.mjs           prints the count (SCHEMORA_PAGE: the page, as for the tests)
import { avviaBrowser, nuovaPagina, cartellaPagina, forma } from "../tests/page/browser.mjs";
import { OSPEDALE } from "../tests/page/schemi.mjs";

// Where each participation's pick starts: (0,N), the third of (0,1) (1,1) (0,N) (1,N) Altro….
const TASTI_CARD = { "0,1": ["ArrowUp", "ArrowUp", "Enter"], "1,1": ["ArrowUp", "Enter"], "0,N": ["Enter"], "1,N": ["ArrowDown", "Enter"] };

export async function cammino(browser, url) {
    const atteso = OSPEDALE();
    const nome = (id) => atteso.entita.find((e) => e.id === id).nome;
    const p = await nuovaPagina(browser, url);
    let azioni = 0;
    const tasto = async (k) => { azioni++; await p.keyboard.press(k); };
    const scrivi = async (t) => { azioni++; await p.keyboard.type(t); };
    const clic = async (selettore, conMaiusc = false) => {
        azioni++;
        const b = await p.locator(selettore).first().boundingBox();
        if (conMaiusc) await p.keyboard.down("Shift");
        await p.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
        if (conMaiusc) await p.keyboard.up("Shift");
    };
    // The whole diagram in the window, as the student would zoom out to see it (one key).
    const adatta = () => tasto("Control+0").catch(() => {});
    const attributi = async (nomi) => {
        if (!nomi.length) return;
        await tasto("t");
        for (const a of nomi) {
            await scrivi(a);
            await tasto("Enter");
        }
        await tasto("Enter");
    };
    await clic("#tela");
    for (const e of atteso.entita) {
        await tasto("e");
        await scrivi(e.nome);
        await tasto("Enter");
        // The first attribute typed becomes the identifier: the fixture's come first.
        await attributi(e.attributi.map((a) => a.nome));
    }
    await adatta();
    for (const g of atteso.generalizzazioni) {
        await clic(forma(nome(g.padre)));
        for (const f of g.figli) await clic(forma(nome(f)), true);
        await tasto("g");
    }
    for (const r of atteso.relazioni) {
        await adatta();
        for (const [i, q] of r.partecipazioni.entries()) await clic(forma(nome(q.entita)), i > 0);
        await tasto("r");
        await scrivi(r.nome);
        await tasto("Enter");
        for (const q of r.partecipazioni) for (const k of TASTI_CARD[q.min + "," + q.max]) await tasto(k);
        await attributi(r.attributi.map((a) => a.nome));
    }
    for (const e of atteso.entita) {
        // The first attribute typed became the identifier; a generalization's child has none.
        if (e.attributi.length && !e.identificatore.attributi.length) {
            await clic(`#strato-nodi g.att text:text-is("${e.attributi[0].nome}")`);
            await clic('#proprieta input[data-campo="identificatore"]');
        }
        for (const rid of e.identificatore.relazioni) {
            const rel = atteso.relazioni.find((x) => x.id === rid).nome;
            await clic(forma(e.nome));
            await clic(`#proprieta label:has-text("tramite «${rel}»") input`);
        }
    }
    // What the walk made is the fixture, names, cardinalities and identifiers alike.
    const fatto = await p.evaluate(() => JSON.parse(window.Schemora.testo()));
    const forma1 = (s) => {
        const n = (id) => (s.entita.find((e) => e.id === id) || s.relazioni.find((r) => r.id === id) || {}).nome;
        return JSON.stringify({
            entita: s.entita.map((e) => [e.nome, e.attributi.map((a) => a.nome), e.identificatore.attributi.map((a) => e.attributi.find((x) => x.id === a).nome), e.identificatore.relazioni.map(n)]),
            relazioni: s.relazioni.map((r) => [r.nome, r.attributi.map((a) => a.nome), r.partecipazioni.map((q) => [n(q.entita), q.min, q.max])]),
            generalizzazioni: s.generalizzazioni.map((g) => [n(g.padre), g.figli.map(n)]),
        });
    };
    if (forma1(fatto) !== forma1(atteso)) throw new Error("the walk did not make the hospital schema:\n" + forma1(fatto) + "\n" + forma1(atteso));
    if (p.errori.length) throw new Error("page errors: " + p.errori.join("; "));
    await p.context().close();
    return azioni;
}

if (import.meta.url === `file://${process.argv[1]}`) {
    const browser = await avviaBrowser();
    const cartella = cartellaPagina();
    try {
        console.log(`schema dell'ospedale costruito da zero: ${await cammino(browser, cartella.url)} azioni (tasti, testi scritti e clic; obiettivo ≤ 60)`);
    } finally {
        await browser.close();
        cartella.via();
    }
}
