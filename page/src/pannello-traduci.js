// The Traduci panel: the relational schema and its SQL, each to copy or download, and the
// strategy of each generalization.
import * as documento from "./documento.js";
import { traduci, testoRelazionale, sqlDdl } from "./traduci.js";
import { ErroreFile } from "./formato.js";
import { esc } from "./disegno.js";
import { barra } from "./avvisi.js";
import { scarica } from "./file.js";
import { mostraRisultati } from "./risultati.js";

const corpo = document.getElementById("risultati-corpo");

// The texts shown the last time: { testo, sql }, or null when the translation failed.
let ultimaTraduzione = null;

export function mostraTraduzione() {
    const schema = documento.schemaAttuale();
    const strategie = schema.generalizzazioni.map((g) => {
        const padre = schema.entita.find((e) => e.id === g.padre);
        return `<label>Generalizzazione di «${esc(padre.nome)}»: <select data-gen="${esc(g.id)}">` +
            [["padre", "accorpa i figli nel padre"], ["figli", "accorpa il padre nei figli"], ["relazioni", "sostituisci con relazioni"]]
                .map(([v, t]) => `<option value="${v}"${g.strategia === v ? " selected" : ""}>${t}</option>`).join("") + "</select></label>";
    }).join("");
    let html;
    try {
        const tabelle = traduci(schema);
        ultimaTraduzione = { testo: testoRelazionale(tabelle), sql: sqlDdl(tabelle) };
        html = (strategie ? `<div class="strategie">${strategie}</div>` : "") +
            `<h3>Schema relazionale</h3><div class="relazionale" id="relazionale">${relazionaleHtml(tabelle)}</div>` +
            `<div class="azioni"><button type="button" data-copia="testo">Copia</button><button type="button" data-scarica="testo">Scarica</button></div>` +
            `<h3>SQL</h3><pre class="sql" id="sql" tabindex="0">${esc(ultimaTraduzione.sql)}</pre>` +
            `<div class="azioni"><button type="button" data-copia="sql">Copia</button><button type="button" data-scarica="sql">Scarica</button></div>`;
    } catch (e) {
        if (!(e instanceof ErroreFile)) throw e;
        ultimaTraduzione = null;
        html = (strategie ? `<div class="strategie">${strategie}</div>` : "") + `<p class="errore">${esc(e.message)}</p>`;
    }
    mostraRisultati("Traduzione nel modello relazionale", html, mostraTraduzione);
}

function relazionaleHtml(tabelle) {
    return tabelle.map((t) => `<p class="tabella" data-tabella="${esc(t.nome)}"><strong>${esc(t.nome)}</strong>(` +
        t.colonne.map((c) => {
            let s = esc(c.nome);
            if (t.chiave.includes(c.nome)) s = "<u>" + s + "</u>";
            if (c.nulla) s += "*";
            return s;
        }).join(", ") + ")" +
        t.esterne.map((f) => `<br><span class="vincolo">${esc(f.colonne.join(", "))} → ${esc(f.tabella)}</span>`).join("") + "</p>").join("");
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
