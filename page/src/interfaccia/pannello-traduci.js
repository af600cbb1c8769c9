// The Traduci panel: the relational schema (as text and Markdown) and its SQL in the chosen
// dialect, each to copy or download, and the strategy of each generalization. The translation is
// traced both ways: pointing at a table or a column lights up the constructs it came from in the
// drawing, and a click chooses them; what is chosen in the drawing lights up what it became.
// The translation is made in the worker (fuori.js), the panel saying what it is doing when that
// takes a while.
import { vincoliReferenziali } from "../traduzione/vincoli.js";
import { ErroreTraduzione } from "../modello/errori.js";
import { el, frammento, aPezzi } from "../comune/dom.js";
import { sceltaStrategia } from "./strategia.js";

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaPannelloTraduci(ed) {
    const documento = ed.documento;
    const { cambia, esiste, nomeDocumento, schemaAttuale } = ed.documento;
    const { ascolta, scegli, scelte } = ed.scelta;
    const { mostraElemento } = ed.vista;
    const { inLavoratore } = ed.fuori;
    const { barra } = ed.avvisi;
    const { scaricaFile } = ed.file;
    const { inArrivo } = ed.risultati;
    const corpo = ed.pagina.$("risultati-corpo");
    const tela = ed.pagina.$("tela");
    /** @typedef {import("../traduzione/tabelle").TabellaDati} TabellaDati */
    /** @typedef {import("../lavoratori/ambito").EsitoTraduzione} EsitoTraduzione */
    /** @typedef {{ testo: string, markdown: string, sql: string }} Testi */
    // An element of the panel, an event's target.
    /** @param {Event} e */
    const bersaglio = (e) => /** @type {HTMLElement} */ (e.target);

    const TITOLO = "Traduzione nel modello relazionale";

    // The texts shown the last time: { testo, markdown, sql }, or null when the translation failed.
    /** @type {Testi | null} */
    let ultimaTraduzione = null;
    let dialetto = "sqlite";

    function mostraTraduzione() {
        const schema = schemaAttuale();
        const risultato = inArrivo("Traduzione in corso…", mostraTraduzione);
        inLavoratore("traduci", documento.testoSchema, risultato.avanzamento, { dialetto }).then((r) => {
            if (!r) return;
            const mostrato = risultato.mostra(TITOLO, () => contenutoTraduzione(schema, () => {
                if (r.esito) return /** @type {EsitoTraduzione} */ (r.esito);
                if (r.errore) throw Object.assign(new ErroreTraduzione(r.errore, r.ids || []), r.problemi ? { problemi: r.problemi } : {});
                throw new Error(r.guasto);
            }));
            if (!mostrato) return;
            segnaScelti();
            riprendiFuoco();
        });
    }

    // A select of the panel that was just changed, to have the focus again once the panel is drawn
    // anew, when the worker answers (a panel in between that shows the progress takes the select, and
    // the focus falls to the page). Nothing is taken from an element that got the focus meanwhile.
    /** @type {string | null} */
    let riprendi = null;
    function riprendiFuoco() {
        const selettore = riprendi;
        riprendi = null;
        const n = /** @type {HTMLElement | null} */ (selettore && corpo.querySelector(selettore));
        const a = document.activeElement;
        if (n && (!a || a === document.body || corpo.contains(a))) n.focus();
    }

    // Past this many lines the SQL in the panel is cut, and past this many tables the relational
    // schema; Copia and Scarica give all of it.
    const RIGHE_SQL = 4000;
    const TABELLE = 4000;

    /** @param {string} sql */
    function sqlDaMostrare(sql) {
        let taglio = -1, righe = 0;
        for (let i = sql.indexOf("\n"); i >= 0; i = sql.indexOf("\n", i + 1)) if (++righe === RIGHE_SQL) taglio = i;
        if (sql.length && !sql.endsWith("\n")) righe++;
        return taglio >= 0 && righe > RIGHE_SQL
            ? sql.slice(0, taglio) + "\n… (" + (righe - RIGHE_SQL) + " righe ancora: usa Copia o Scarica per tutto il testo)"
            : sql;
    }

    // The panel's content: the strategies, then the tables, texts and dialects that traduzione()
    // gives ({ tabelle, testo, markdown, sql, dialetti }), or the reason it could not.
    /**
     * @param {import("../modello/schema").Letto<import("../modello/schema").Schema>} schema
     * @param {() => EsitoTraduzione} traduzione
     */
    function contenutoTraduzione(schema, traduzione) {
        const padri = new Map(schema.entita.map((e) => [e.id, e]));
        const strategie = schema.generalizzazioni.length ? el("div", { class: "strategie" }, schema.generalizzazioni.map((g) =>
            el("label", {}, "Generalizzazione di «" + (padri.get(g.padre) || { nome: "?" }).nome + "»: ", sceltaStrategia(g, { "data-gen": g.id })))) : null;
        try {
            const esito = traduzione();
            const { testo, markdown, sql, dialetti } = esito;
            // The worker's answer comes with its tables, put together on the page's side.
            const tabelle = /** @type {TabellaDati[]} */ (esito.tabelle);
            ultimaTraduzione = { testo, markdown, sql };
            /** @type {(...coppie: [string, string, string][]) => HTMLElement} */
            const pulsanti = (...coppie) => el("div", { class: "azioni" }, coppie.map(([attributo, quale, etichetta]) =>
                el("button", { type: "button", [attributo]: quale }, etichetta)));
            return frammento(strategie,
                el("h3", {}, "Schema relazionale"), relazionale(tabelle.slice(0, TABELLE)),
                tabelle.length > TABELLE ? el("p", { class: "tenue" }, "… e altre " + (tabelle.length - TABELLE) + " tabelle: usa Copia o Scarica per tutto il testo.") : null,
                pulsanti(["data-copia", "testo", "Copia"], ["data-scarica", "testo", "Scarica"],
                    ["data-copia", "markdown", "Copia Markdown"], ["data-scarica", "markdown", "Scarica Markdown"]),
                el("h3", {}, "SQL"),
                el("label", { class: "campo" }, el("span", {}, "Dialetto"), el("select", { id: "dialetto" },
                    dialetti.map((d) => el("option", { value: d.id, selected: d.id === dialetto }, d.nome)))),
                el("pre", { class: "sql", id: "sql", tabindex: "0" }, sqlDaMostrare(sql)),
                pulsanti(["data-copia", "sql", "Copia"], ["data-scarica", "sql", "Scarica .sql"]));
        } catch (e) {
            ultimaTraduzione = null;
            return frammento(strategie, errore(e));
        }
    }

    // Why there is no translation: Verifica's errors, each choosing its elements as in Verifica, or
    // the translation's own reason.
    /** @param {unknown} e */
    function errore(e) {
        /** @param {{ ids: string[], tipo: string, testo: string }} p */
        const problema = (p) => el("li", {}, el("button", { type: "button", class: "problema livello-errore", "data-ids": p.ids.join(" "), "data-tipo": p.tipo },
            el("span", { class: "livello" }, "Errore"), " " + p.testo));
        if (e instanceof ErroreTraduzione && e.problemi) {
            return frammento(
                el("p", { class: "errore", role: "alert" }, "Lo schema non si può tradurre finché Verifica vi trova " + (e.problemi.length === 1 ? "un errore" : e.problemi.length + " errori") + ":"),
                el("ul", { class: "problemi" }, e.problemi.map(problema)));
        }
        const f = /** @type {{ message?: string, ids?: string[] } | null} */ (e);
        const testo = e instanceof ErroreTraduzione ? e.message : "La traduzione si è fermata per un errore interno (" + (f && f.message) + "): non c'è un risultato da mostrare.";
        return frammento(el("p", { class: "errore", role: "alert" }, "Lo schema non si può tradurre:"),
            el("ul", { class: "problemi" }, problema({ ids: (f && f.ids) || [], tipo: "traduzione", testo })));
    }

    // Each table, column and constraint carries the ids of its constructs (data-origine) and its rule
    // (title). Long lists are laid out a few hundred at a time.
    /** @param {TabellaDati[]} tabelle */
    function relazionale(tabelle) {
        /** @type {(x: { origine: string[], regola: string }, cosa: string) => Record<string, string>} */
        const traccia = (x, cosa) => ({ "data-origine": x.origine.join(" "), title: x.regola, tabindex: "0", role: "button", "aria-label": cosa + ": " + x.regola });
        /** @param {TabellaDati} t */
        const tabella = (t) => {
            /** @type {import("../comune/dom.js").Figli} */
            const colonne = [];
            t.colonne.forEach((c, i) => {
                if (i) colonne.push(", ");
                const nome = t.chiave.includes(c.nome) ? el("u", {}, c.nome) : c.nome;
                colonne.push(el("span", { class: "traccia colonna", "data-colonna": c.nome, ...traccia(c, "Colonna " + t.nome + "." + c.nome) }, nome, c.nulla ? "*" : null));
            });
            return el("p", { class: "tabella", "data-tabella": t.nome },
                el("strong", { class: "traccia", ...traccia(t, "Tabella " + t.nome) }, t.nome), "(", colonne, ")");
        };
        const vincoli = vincoliReferenziali(tabelle);
        const note = tabelle.flatMap((t) => t.note);
        /** @type {<T>(titolo: string, voci: T[], crea: (voce: T) => Node) => HTMLElement[]} */
        const elenco = (titolo, voci, crea) => voci.length ? [el("h4", {}, titolo), aPezzi(el("ul", { class: "vincoli" }), voci, crea)] : [];
        return el("div", { class: "relazionale", id: "relazionale" }, aPezzi(el("div", {}), tabelle, tabella),
            // A list's items stay items: what is pressed is the text inside each.
            elenco("Vincoli di integrità referenziale", vincoli, (v) => el("li", { class: "vincolo" }, el("span", { class: "traccia", ...traccia(v.vincolo, "Vincolo " + v.testo) }, v.testo))),
            elenco("Vincoli che le tabelle non impongono", note, (x) => el("li", { class: "vincolo" }, el("span", { class: "traccia", ...traccia({ origine: x.origine, regola: x.testo }, "Non imposto") }, x.testo))));
    }


    // --- tracing -------------------------------------------------------------------------------

    /** @param {HTMLElement} n */
    const origine = (n) => /** @type {string} */ (n.dataset.origine).split(" ").filter((id) => esiste(id));

    /** @param {string[]} ids */
    function indica(ids) {
        for (const n of tela.querySelectorAll(".indicato")) n.classList.remove("indicato");
        for (const id of ids) for (const n of tela.querySelectorAll(`[data-id="${CSS.escape(id)}"]`)) n.classList.add("indicato");
    }

    // What is chosen in the drawing: the tables, columns and constraints that came from it.
    function segnaScelti() {
        const scelti = new Set(scelte());
        /** @type {HTMLElement | null} */
        let primo = null;
        for (const n of /** @type {NodeListOf<HTMLElement>} */ (corpo.querySelectorAll("#relazionale [data-origine]"))) {
            const acceso = /** @type {string} */ (n.dataset.origine).split(" ").some((id) => scelti.has(id));
            n.classList.toggle("evidenziato", acceso);
            if (acceso && !primo) primo = n;
        }
        if (primo && !corpo.contains(document.activeElement)) /** @type {HTMLElement} */ (primo).scrollIntoView({ block: "nearest" });
    }
    ascolta(segnaScelti);

    /** @param {Event} e */
    const traccia = (e) => /** @type {HTMLElement | null} */ (bersaglio(e).closest("#relazionale [data-origine]"));
    corpo.addEventListener("pointerover", (e) => {
        const n = traccia(e);
        if (n) indica(origine(n));
    });
    corpo.addEventListener("pointerout", (e) => {
        const n = traccia(e);
        if (n && !n.contains(/** @type {Node | null} */ (e.relatedTarget))) indica([]);
    });
    corpo.addEventListener("focusin", (e) => {
        const n = traccia(e);
        indica(n ? origine(n) : []);
    });
    corpo.addEventListener("focusout", () => indica([]));
    corpo.addEventListener("keydown", (e) => {
        const n = traccia(e);
        if (n && (e.key === "Enter" || e.key === " ")) {
            e.preventDefault();
            scegliOrigine(n);
        }
    });

    /** @param {HTMLElement} n */
    function scegliOrigine(n) {
        const ids = origine(n);
        if (!ids.length) return;
        mostraElemento(ids[0]);
        scegli(ids);
    }

    // --- actions ---------------------------------------------------------------------------------

    /** @type {Record<keyof Testi, [string, string]>} */
    const FILE = { testo: ["-relazionale.txt", "text/plain"], markdown: ["-relazionale.md", "text/markdown"], sql: [".sql", "application/sql"] };

    corpo.addEventListener("click", async (e) => {
        const t = traccia(e);
        if (t) return scegliOrigine(t);
        const copia = /** @type {HTMLElement | null} */ (bersaglio(e).closest("[data-copia]"));
        const giu = /** @type {HTMLElement | null} */ (bersaglio(e).closest("[data-scarica]"));
        if (!(copia || giu) || !ultimaTraduzione) return;
        const quale = /** @type {keyof Testi} */ (copia ? copia.dataset.copia : /** @type {HTMLElement} */ (giu).dataset.scarica);
        const testo = ultimaTraduzione[quale];
        if (copia) {
            try {
                await navigator.clipboard.writeText(testo);
                barra("Copiato negli appunti.");
            } catch (err) {
                barra("Gli appunti non sono disponibili: usa Scarica.");
            }
        } else {
            const [coda, tipo] = FILE[quale];
            scaricaFile(nomeDocumento() + coda, new Blob([testo], { type: tipo + ";charset=utf-8" }));
        }
    });

    corpo.addEventListener("change", (e) => {
        const bersaglioScelta = /** @type {HTMLSelectElement} */ (e.target);
        if (bersaglioScelta.id === "dialetto") {
            dialetto = bersaglioScelta.value;
            bersaglioScelta.focus();
            riprendi = "#dialetto";
            mostraTraduzione();
            return;
        }
        const s = /** @type {HTMLSelectElement | null} */ (bersaglioScelta.closest("select[data-gen]"));
        if (!s) return;
        const gen = /** @type {string} */ (s.dataset.gen);
        s.focus();
        riprendi = `select[data-gen="${CSS.escape(gen)}"]`;
        cambia("strategia", (schema, i) => {
            /** @type {import("../modello/schema").Generalizzazione} */ (/** @type {import("../modello/schema").ElementoVivo} */ (i.get(gen)).obj).strategia = /** @type {import("../modello/schema").Strategia} */ (s.value);
        });
    });

    return { mostraTraduzione, contenutoTraduzione };
}
