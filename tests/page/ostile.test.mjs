// Hostile strings in every field a file can carry (ids, names, roles, SQL types, unknown fields,
// the file's own name) are data: the page is driven through everything it shows (every element
// clicked, every checkbox of the panel, Verifica with each of its problems, Traduci, the SVG
// export), and no script runs (alert is hooked, the payloads set a global flag) and no element
// is added but those the page makes itself.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { conBrowser, risultatiPronti } from "./browser.mjs";

const ambiente = conBrowser();

const OSTILI = [
    ['an attribute that closes and opens a tag', '"><img src=x onerror="window.corso=1;alert(1)">'],
    ['single quotes and an svg', "'><svg onload=\"window.corso=1\">"],
    ['a script element', "</text></g><script>window.corso=1;alert(1)</script>"],
    ['an iframe', '<iframe srcdoc="<script>parent.corso=1</script>"></iframe>'],
    ['a selector that breaks out of its quotes', '\\"] , img[src=x], [x="'],
    ['entities that decode into markup', "&lt;img src=x onerror=alert(1)&gt;&#34;&quot;"],
    ['a CDATA end in SVG', "]]><script>window.corso=1</script><![CDATA["],
    ['a link scheme', "javascript:window.corso=1"],
    ['names of the prototype', "__proto__"],
];

// Every field the format knows, and one it does not, carries H; ids are H with a suffix.
function schemaOstile(H) {
    const id = (s) => H + s;
    const ignoto = (o) => ({ ...o, [H]: H, ["extra" + H]: { [H]: [H] } });
    return ignoto({
        formato: "schemora-er", versione: 1,
        entita: [
            ignoto({ id: id("e1"), nome: H, x: 40, y: 40, identificatore: ignoto({ attributi: [id("a1")], relazioni: [] }),
                attributi: [ignoto({ id: id("a1"), nome: H, tipo: H, min: 1, max: 1 }),
                    ignoto({ id: id("a2"), nome: H + "2", min: 0, max: "N", componenti: [ignoto({ id: id("c1"), nome: H }), { id: id("c2"), nome: H + "b" }] })] }),
            ignoto({ id: id("e2"), nome: H + " 2", x: 420, y: 40, identificatore: { attributi: [], relazioni: [id("r1")] },
                attributi: [{ id: id("a3"), nome: H, min: 1, max: 1 }] }),
            { id: id("e3"), nome: H + " 3", x: 40, y: 320, attributi: [{ id: id("a5"), nome: H, tipo: H }], identificatore: { attributi: [], relazioni: [] } },
        ],
        relazioni: [ignoto({ id: id("r1"), nome: H, x: 220, y: 200, attributi: [ignoto({ id: id("a4"), nome: H, min: 0, max: 1, tipo: H })],
            partecipazioni: [ignoto({ id: id("p1"), entita: id("e1"), min: 0, max: "N", ruolo: H }), { id: id("p2"), entita: id("e2"), min: 1, max: 1, ruolo: H }] })],
        generalizzazioni: [ignoto({ id: id("g1"), padre: id("e1"), figli: [id("e3")], totale: true, esclusiva: false, strategia: "padre" })],
    });
}

// Tags the page itself adds while it works; anything else came from a file.
// (progress: the results panel's, while the worker's answer is a while coming; datalist: the type
// field's suggestions.)
const PROPRI = new Set(["g", "path", "rect", "text", "line", "circle", "title", "label", "span", "input", "button", "ul", "li",
    "p", "h3", "div", "select", "option", "datalist", "strong", "u", "br", "pre", "style", "a", "canvas", "progress"]);

test("hostile strings in every field of a file run no script and add no element", async (t) => {
    for (const [etichetta, H] of OSTILI) {
        await t.test(etichetta, async () => {
            const p = await ambiente.pagina();
            const controlla = async (fase) => {
                await p.waitForTimeout(50); // an image's error event would have fired by now
                const dopo = await p.evaluate(async () => ({
                    corso: window.corso, allarmi: window.allarmi,
                    // A script the page adds is its own only if the page's policy names its text's hash.
                    aggiunti: [...window.aggiunti, ...(await Promise.all(window.script.map(async (t) => {
                        const h = btoa(String.fromCharCode(...new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(t)))));
                        return document.querySelector('meta[http-equiv="Content-Security-Policy"]').content.includes("'sha256-" + h + "'") ? null : "script";
                    }))).filter(Boolean)],
                    gestori: [...document.querySelectorAll("*")].flatMap((x) => [...x.attributes].map((a) => a.name)).filter((a) => /^on/i.test(a)),
                }));
                assert.equal(dopo.corso, undefined, "no payload ran " + fase);
                assert.deepEqual(dopo.allarmi, [], "no alert " + fase);
                assert.deepEqual(dopo.gestori, [], "no event handler attribute " + fase);
                assert.deepEqual(dopo.aggiunti.filter((x) => !PROPRI.has(x)), [], "no element of a file's " + fase);
                assert.deepEqual(p.errori, [], "no error in the page " + fase);
            };
            await p.addInitScript(() => {
                window.allarmi = [];
                window.alert = window.confirm = window.prompt = (m) => { window.allarmi.push(String(m)); };
                // What is added once the document itself has been parsed.
                window.aggiunti = new Set();
                window.script = [];
                document.addEventListener("DOMContentLoaded", () => new MutationObserver((l) => {
                    for (const m of l) for (const n of m.addedNodes) {
                        if (n.nodeType !== 1) continue;
                        for (const x of [n, ...n.querySelectorAll("*")]) {
                            if (x.localName === "script") window.script.push(x.text);
                            else window.aggiunti.add(x.localName);
                        }
                    }
                }).observe(document, { childList: true, subtree: true }));
            });
            await p.reload();
            const schema = schemaOstile(H);
            const b64 = (x) => Buffer.from(x).toString("base64");
            await p.evaluate(([n, d]) => window.erFileEsterno({ nome64: n, dati: d }), [b64(H + ".er"), b64(JSON.stringify(schema))]);
            await p.waitForFunction(() => document.body.dataset.stato === "aperto");
            assert.ok((await p.locator("#strato-nodi text.nome").allTextContents()).includes(H), "the name is shown as it is");

            // Every element drawn, clicked; every checkbox of its panel ticked and unticked.
            const disegnati = p.locator("#tela [data-id]");
            const n = await disegnati.count();
            assert.ok(n >= 12, "every kind of element is drawn: " + n);
            for (let i = 0; i < n; i++) {
                const b = await disegnati.nth(i).boundingBox();
                if (!b) continue;
                await p.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
                const spunte = p.locator("#proprieta input[type=checkbox]");
                for (let k = 0; k < await spunte.count(); k++) {
                    await spunte.nth(k).click();
                    await spunte.nth(k).click();
                }
            }
            // The first entity's panel shows its values as they are.
            const primo = await p.locator("#strato-nodi g.ent > rect").first().boundingBox();
            await p.mouse.click(primo.x + primo.width / 2, primo.y + primo.height / 2);
            assert.equal(await p.locator("#proprieta input[data-campo=nome]").inputValue(), H);

            await controlla("after every element was clicked");

            await p.getByRole("button", { name: "Verifica", exact: true }).click();
            await risultatiPronti(p);
            const problemi = p.locator("#risultati-corpo .problema");
            for (let k = 0; k < await problemi.count(); k++) await problemi.nth(k).click();
            await controlla("after Verifica");
            await p.getByRole("button", { name: "Traduci", exact: true }).click();
            const tradotto = p.locator("#risultati-corpo h3, #risultati-corpo .errore").first();
            await tradotto.waitFor({ timeout: 5000 }).catch(() => {});
            await controlla("after Traduci");
            assert.ok(await tradotto.isVisible(), "Traduci shows its result");

            await p.getByRole("button", { name: "Esporta", exact: true }).click();
            const [scaricato] = await Promise.all([p.waitForEvent("download"), p.getByRole("menuitem", { name: "Immagine SVG", exact: true }).click()]);
            const svg = readFileSync(await scaricato.path(), "utf8");
            const esame = await p.evaluate((testo) => {
                const d = new DOMParser().parseFromString(testo, "image/svg+xml");
                const tutti = [...d.querySelectorAll("*")];
                return {
                    guasto: !!d.querySelector("parsererror"),
                    estranei: tutti.map((x) => x.localName).filter((x) => !["svg", "style", "defs", "marker", "path", "rect", "g", "text", "line", "circle"].includes(x)),
                    gestori: tutti.flatMap((x) => [...x.attributes].map((a) => a.name)).filter((a) => /^on/i.test(a)),
                    nomi: [...d.querySelectorAll("text.nome")].map((x) => x.textContent),
                };
            }, svg);
            assert.equal(esame.guasto, false, "the SVG is well formed");
            assert.deepEqual(esame.estranei, []);
            assert.deepEqual(esame.gestori, []);
            assert.ok(esame.nomi.includes(H));

            await controlla("after the SVG export");
            await p.context().close();
        });
    }
});
