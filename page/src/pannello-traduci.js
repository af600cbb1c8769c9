// The Traduci panel: the relational schema and its SQL, each to copy or download, and the
// strategy of each generalization.
import * as documento from "./documento.js";
import { traduci, testoRelazionale, sqlDdl } from "./traduci.js";
import { ErroreFile } from "./formato.js";
import { el, frammento } from "./dom.js";
import { sceltaStrategia } from "./proprieta.js";
import { barra } from "./avvisi.js";
import { scarica } from "./file.js";
import { mostraRisultati } from "./risultati.js";

const corpo = document.getElementById("risultati-corpo");

// The texts shown the last time: { testo, sql }, or null when the translation failed.
let ultimaTraduzione = null;

export function mostraTraduzione() {
    const schema = documento.schemaAttuale();
    mostraRisultati("Traduzione nel modello relazionale", contenutoTraduzione(schema, () => traduci(schema)), mostraTraduzione);
}

// The panel's content: the strategies, then the tables that tabelle() gives, or the reason it
// could not (an ErroreFile).
export function contenutoTraduzione(schema, tabelle) {
    const padri = new Map(schema.entita.map((e) => [e.id, e]));
    const strategie = schema.generalizzazioni.length ? el("div", { class: "strategie" }, schema.generalizzazioni.map((g) =>
        el("label", {}, "Generalizzazione di «" + (padri.get(g.padre) || { nome: "?" }).nome + "»: ", sceltaStrategia(g, { "data-gen": g.id })))) : null;
    try {
        const t = tabelle();
        ultimaTraduzione = { testo: testoRelazionale(t), sql: sqlDdl(t) };
        const azioni = (quale) => el("div", { class: "azioni" },
            el("button", { type: "button", "data-copia": quale }, "Copia"), el("button", { type: "button", "data-scarica": quale }, "Scarica"));
        return frammento(strategie,
            el("h3", {}, "Schema relazionale"), el("div", { class: "relazionale", id: "relazionale" }, t.map(tabellaRelazionale)), azioni("testo"),
            el("h3", {}, "SQL"), el("pre", { class: "sql", id: "sql", tabindex: "0" }, ultimaTraduzione.sql), azioni("sql"));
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
