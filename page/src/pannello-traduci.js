// The Traduci panel: the relational schema and its SQL, each to copy or download, and the
// strategy of each generalization.
import * as documento from "./documento.js";
import { traduci, testoRelazionale, sqlDdl } from "./traduci.js";
import { ErroreFile } from "./formato.js";
import { el, frammento, aPezzi } from "./dom.js";
import { daLavoratore, inLavoratore } from "./fuori.js";
import { inCorso } from "./pannello-verifica.js";
import { sceltaStrategia } from "./proprieta.js";
import { barra } from "./avvisi.js";
import { scarica } from "./file.js";
import { mostraRisultati } from "./risultati.js";

const corpo = document.getElementById("risultati-corpo");

// The texts shown the last time: { testo, sql }, or null when the translation failed.
let ultimaTraduzione = null;

const TITOLO = "Traduzione nel modello relazionale";

export function mostraTraduzione() {
    const schema = documento.schemaAttuale();
    if (!daLavoratore(schema)) {
        mostraRisultati(TITOLO, contenutoTraduzione(schema, () => {
            const t = traduci(schema);
            return { tabelle: t, testo: testoRelazionale(t), sql: sqlDdl(t) };
        }), mostraTraduzione);
        return;
    }
    const avanzamento = inCorso("Traduzione in corso…", mostraTraduzione);
    inLavoratore("traduci", documento.testo(), avanzamento).then((r) => {
        if (!r) return;
        mostraRisultati(TITOLO, contenutoTraduzione(schema, () => {
            if (r.esito) return r.esito;
            throw new ErroreFile(r.errore || "la traduzione non è riuscita (" + r.guasto + ").");
        }), mostraTraduzione);
    });
}

// Past this many lines the SQL in the panel is cut, and past this many tables the relational
// schema; Copia and Scarica give all of it.
const RIGHE_SQL = 4000;
const TABELLE = 4000;

// The panel's content: the strategies, then the tables and texts that traduzione() gives
// ({ tabelle, testo, sql }), or the reason it could not (an ErroreFile).
export function contenutoTraduzione(schema, traduzione) {
    const padri = new Map(schema.entita.map((e) => [e.id, e]));
    const strategie = schema.generalizzazioni.length ? el("div", { class: "strategie" }, schema.generalizzazioni.map((g) =>
        el("label", {}, "Generalizzazione di «" + (padri.get(g.padre) || { nome: "?" }).nome + "»: ", sceltaStrategia(g, { "data-gen": g.id })))) : null;
    try {
        const { tabelle: t, testo, sql } = traduzione();
        ultimaTraduzione = { testo, sql };
        let taglio = -1, righe = 0;
        for (let i = sql.indexOf("\n"); i >= 0; i = sql.indexOf("\n", i + 1)) if (++righe === RIGHE_SQL) taglio = i;
        if (sql.length && !sql.endsWith("\n")) righe++;
        const sqlMostrato = taglio >= 0 && righe > RIGHE_SQL
            ? sql.slice(0, taglio) + "\n… (" + (righe - RIGHE_SQL) + " righe ancora: usa Copia o Scarica per tutto il testo)"
            : sql;
        const azioni = (quale) => el("div", { class: "azioni" },
            el("button", { type: "button", "data-copia": quale }, "Copia"), el("button", { type: "button", "data-scarica": quale }, "Scarica"));
        return frammento(strategie,
            el("h3", {}, "Schema relazionale"), aPezzi(el("div", { class: "relazionale", id: "relazionale" }), t.slice(0, TABELLE), tabellaRelazionale),
            t.length > TABELLE ? el("p", { class: "tenue" }, "… e altre " + (t.length - TABELLE) + " tabelle: usa Copia o Scarica per tutto il testo.") : null,
            azioni("testo"),
            el("h3", {}, "SQL"), el("pre", { class: "sql", id: "sql", tabindex: "0" }, sqlMostrato), azioni("sql"));
    } catch (e) {
        if (!(e instanceof ErroreFile)) throw e;
        ultimaTraduzione = null;
        return frammento(strategie, el("p", { class: "errore" }, e.message));
    }
}

// One table in textbook form: the key underlined, optional columns with an asterisk.
function tabellaRelazionale(t) {
    const colonne = [];
    t.colonne.forEach((c, i) => {
        if (i) colonne.push(", ");
        colonne.push(t.chiave.includes(c.nome) ? el("u", {}, c.nome) : c.nome);
        if (c.nulla) colonne.push("*");
    });
    return el("p", { class: "tabella", "data-tabella": t.nome }, el("strong", {}, t.nome), "(", colonne, ")",
        t.esterne.map((f) => [el("br"), el("span", { class: "vincolo" }, f.colonne.join(", ") + " → " + f.tabella)]));
}

corpo.addEventListener("click", async (e) => {
    const copia = e.target.closest("[data-copia]");
    const giu = e.target.closest("[data-scarica]");
    if (!(copia || giu) || !ultimaTraduzione) return;
    const quale = (copia || giu).dataset.copia || (giu && giu.dataset.scarica);
    const testo = ultimaTraduzione[quale];
    if (copia) {
        try {
            await navigator.clipboard.writeText(testo);
            barra("Copiato negli appunti.");
        } catch (err) {
            barra("Gli appunti non sono disponibili: usa Scarica.");
        }
    } else {
        scarica(documento.nomeDocumento() + (quale === "sql" ? ".sql" : "-relazionale.txt"), new Blob([testo], { type: "text/plain" }));
    }
});

corpo.addEventListener("change", (e) => {
    const s = e.target.closest("select[data-gen]");
    if (!s) return;
    documento.cambia((schema, i) => { i.get(s.dataset.gen).obj.strategia = s.value; });
    corpo.querySelector(`select[data-gen="${CSS.escape(s.dataset.gen)}"]`)?.focus();
});
