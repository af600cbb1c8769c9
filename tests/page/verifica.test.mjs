// "Verifica" on a schema with one problem of each kind; clicking a problem chooses its element.
import { test } from "node:test";
import assert from "node:assert/strict";
import { conBrowser, apriConScelta, costruisci, risultatiPronti } from "./browser.mjs";

const ambiente = conBrowser();

const ent = (attr = ["Codice"], id = ["Codice"], altro = {}) => ({ attr, id, ...altro });

// Every entity but the isolated one takes part in Collega, so that each problem shows once.
const SCHEMA = costruisci({
    ent: {
        Senza: ent(["Descrizione"], []),
        Doppio: ent(),
        "doppio ": ent(),
        Opzionale: ent(["Targa"], ["Targa"], { opz: ["Targa"] }),
        Padre: ent(),
        Figlio: ent(),
        Isolata: ent(),
    },
    rel: {
        Collega: { part: [["Senza", 0, "N"], ["Doppio", 0, "N"], ["doppio ", 0, "N"], ["Opzionale", 0, "N"], ["Padre", 0, 1]] },
        Sola: { part: [["Figlio", 0, "N"]] },
        Rovescia: { part: [["Padre", 2, 1], ["Figlio", 0, "N"]] },
    },
    gen: [{ padre: "Padre", figli: ["Figlio"] }, { padre: "Figlio", figli: ["Padre"] }],
});

const ATTESI = [
    ["senza-identificatore", "errore", /L'entità «Senza» non ha un identificatore/, "Senza"],
    ["nome-doppio", "errore", /Il nome «Doppio» è usato da 2 elementi/, null],
    ["poche-partecipazioni", "errore", /La relazione «Sola» ha una sola partecipazione/, "Sola"],
    ["min-max", "errore", /La partecipazione di «Padre» a «Rovescia» ha la cardinalità minima maggiore della massima \(2,1\)/, null],
    ["identificatore-opzionale", "errore", /L'identificatore di «Opzionale» è fatto solo di attributi opzionali \(Targa\)/, null],
    ["ciclo", "errore", /Le generalizzazioni formano un ciclo: «Padre» → «Figlio»/, null],
    ["isolato", "avviso", /L'entità «Isolata» non è collegata a nulla/, "Isolata"],
];

test("Verifica finds one problem of each kind, and a problem chooses its element", async (t) => {
    const p = await ambiente.pagina();
    await apriConScelta(p, "problemi.er", JSON.stringify(SCHEMA));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    await p.getByRole("button", { name: "Verifica" }).click();
    await risultatiPronti(p);
    const problemi = p.locator("#risultati .problema");
    const trovati = await problemi.evaluateAll((bs) => bs.map((b) => [b.dataset.tipo, b.classList.contains("livello-errore") ? "errore" : b.classList.contains("livello-avviso") ? "avviso" : "?", b.innerText]));
    assert.deepEqual(trovati.map(([tipo]) => tipo).sort(), ATTESI.map(([tipo]) => tipo).sort(), trovati.map((x) => x[2]).join("\n"));
    for (const [tipo, livello, testo, sceglie] of ATTESI) {
        await t.test(tipo, async () => {
            const [, lv, scritto] = trovati.find(([x]) => x === tipo);
            assert.equal(lv, livello);
            assert.match(scritto, testo);
            if (!sceglie) return;
            await problemi.filter({ hasText: testo }).click();
            assert.equal(await p.locator('#proprieta input[data-campo="nome"]').inputValue(), sceglie);
            assert.equal(await p.locator("#strato-nodi .scelto text.nome").textContent(), sceglie);
        });
    }
    await t.test("a sound schema has no problems", async () => {
        await p.locator("#tela").focus();
        await p.keyboard.press("Control+n");
        await apriConScelta(p, "buono.er", JSON.stringify(costruisci({
            ent: { A: ent(), B: ent() },
            rel: { R: { part: [["A", 1, 1], ["B", 0, "N"]] } },
        })));
        await p.waitForFunction(() => document.title === "buono.er — Schemora");
        await p.getByRole("button", { name: "Verifica" }).click();
        await risultatiPronti(p);
        assert.equal(await p.locator("#risultati-corpo").innerText(), "Nessun problema trovato.");
    });
});

test("Verifica's outcome is said in the status bar when asked for, not again at each edit; the file's name is not read again at each edit", async () => {
    const p = await ambiente.pagina();
    await apriConScelta(p, "problemi.er", JSON.stringify(SCHEMA));
    await p.waitForFunction(() => document.body.dataset.stato === "aperto");
    // Each rewrite of the name's live region, counted from here.
    await p.evaluate(() => {
        window.riscritture = 0;
        new MutationObserver((m) => { window.riscritture += m.length; }).observe(document.getElementById("nome-file"), { childList: true, characterData: true, subtree: true });
    });
    await p.getByRole("button", { name: "Verifica" }).click();
    await risultatiPronti(p);
    const barra = () => p.locator("#stato-barra").textContent();
    const titolo = await p.locator("#risultati-titolo").textContent();
    assert.equal(await barra(), titolo + ": l'elenco è nel pannello dei risultati.");
    // An edit: the panel follows, the status bar says what the edit did, nothing of Verifica.
    await p.locator("#tela").focus();
    await p.keyboard.press("e");
    await p.keyboard.press("Escape");
    await p.waitForFunction((t) => document.getElementById("risultati-titolo").textContent !== t || !document.getElementById("risultati-corpo").hasAttribute("aria-busy"), titolo);
    await risultatiPronti(p);
    assert.doesNotMatch(await barra(), /^Verifica/);
    assert.equal(await p.evaluate(() => window.riscritture), 0, "the name is the same: its region is left alone");
    assert.deepEqual(p.errori, []);
});
