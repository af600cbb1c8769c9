// The Traduci panel: the relational schema (as text and Markdown) and its SQL in the chosen
// dialect, each to copy or download, and the strategy of each generalization. The translation is
// traced both ways: pointing at a table or a column lights up the constructs it came from in the
// drawing, and a click chooses them; what is chosen in the drawing lights up what it became.
import * as documento from "./documento.js";
import * as scelta from "./scelta.js";
import * as vista from "./vista.js";
import { traduci, testoRelazionale, markdownRelazionale, sqlDdl, vincoliReferenziali, DIALETTI, STRATEGIE, ErroreTraduzione } from "./traduci.js";
import { esc } from "./disegno.js";
import { barra } from "./avvisi.js";
import { scarica } from "./file.js";
import { mostraRisultati } from "./risultati.js";

const corpo = document.getElementById("risultati-corpo");
const tela = document.getElementById("tela");

// The texts shown the last time: { testo, markdown, sql }, or null when the translation failed.
let ultimaTraduzione = null;
let dialetto = "sqlite";

export function mostraTraduzione() {
    const schema = documento.schemaAttuale();
    const strategie = schema.generalizzazioni.map((g) => {
        const padre = schema.entita.find((e) => e.id === g.padre);
        return `<label>Generalizzazione di «${esc(padre ? padre.nome : "?")}»: <select data-gen="${esc(g.id)}">` +
            STRATEGIE.map(([v, t]) => `<option value="${v}"${g.strategia === v ? " selected" : ""}>${t}</option>`).join("") + "</select></label>";
    }).join("");
    let html = strategie ? `<div class="strategie">${strategie}</div>` : "";
    try {
        const tabelle = traduci(schema);
        ultimaTraduzione = { testo: testoRelazionale(tabelle), markdown: markdownRelazionale(tabelle), sql: sqlDdl(tabelle, dialetto) };
        html += `<h3>Schema relazionale</h3><div class="relazionale" id="relazionale">${relazionaleHtml(tabelle)}</div>` +
            `<div class="azioni"><button type="button" data-copia="testo">Copia</button><button type="button" data-scarica="testo">Scarica</button>` +
            `<button type="button" data-copia="markdown">Copia Markdown</button><button type="button" data-scarica="markdown">Scarica Markdown</button></div>` +
            `<h3>SQL</h3><label class="campo"><span>Dialetto</span><select id="dialetto">` +
            Object.values(DIALETTI).map((d) => `<option value="${d.id}"${d.id === dialetto ? " selected" : ""}>${esc(d.nome)}</option>`).join("") + `</select></label>` +
            `<pre class="sql" id="sql" tabindex="0">${esc(ultimaTraduzione.sql)}</pre>` +
            `<div class="azioni"><button type="button" data-copia="sql">Copia</button><button type="button" data-scarica="sql">Scarica .sql</button></div>`;
    } catch (e) {
        ultimaTraduzione = null;
        html += erroreHtml(e);
    }
    mostraRisultati("Traduzione nel modello relazionale", html, mostraTraduzione);
    segnaScelti();
}

// Why there is no translation: Verifica's errors, each choosing its elements as in Verifica, or
// the translation's own reason.
function erroreHtml(e) {
    const problema = (p) => `<li><button type="button" class="problema livello-errore" data-ids="${esc(p.ids.join(" "))}" data-tipo="${esc(p.tipo)}">` +
        `<span class="livello">Errore</span> ${esc(p.testo)}</button></li>`;
    if (e instanceof ErroreTraduzione && e.problemi) {
        return `<p class="errore" role="alert">Lo schema non si può tradurre finché Verifica vi trova ${e.problemi.length === 1 ? "un errore" : e.problemi.length + " errori"}:</p>` +
            `<ul class="problemi">${e.problemi.map(problema).join("")}</ul>`;
    }
    const testo = e instanceof ErroreTraduzione ? e.message : "La traduzione si è fermata per un errore interno (" + (e && e.message) + "): non c'è un risultato da mostrare.";
    return `<p class="errore" role="alert">Lo schema non si può tradurre:</p><ul class="problemi">${problema({ ids: (e && e.ids) || [], tipo: "traduzione", testo })}</ul>`;
}

// Each table and column carries the ids of its constructs (data-origine) and its rule (title).
function relazionaleHtml(tabelle) {
    const traccia = (x, cosa) => `data-origine="${esc(x.origine.join(" "))}" title="${esc(x.regola)}" tabindex="0" role="button" aria-label="${esc(cosa + ": " + x.regola)}"`;
    const righe = tabelle.map((t) => `<p class="tabella" data-tabella="${esc(t.nome)}"><strong class="traccia" ${traccia(t, "Tabella " + t.nome)}>${esc(t.nome)}</strong>(` +
        t.colonne.map((c) => {
            let s = esc(c.nome);
            if (t.chiave.includes(c.nome)) s = "<u>" + s + "</u>";
            if (c.nulla) s += "*";
            return `<span class="traccia colonna" data-colonna="${esc(c.nome)}" ${traccia(c, "Colonna " + t.nome + "." + c.nome)}>${s}</span>`;
        }).join(", ") + ")</p>").join("");
    const vincoli = vincoliReferenziali(tabelle);
    const note = tabelle.flatMap((t) => t.note);
    return righe +
        (vincoli.length ? `<h4>Vincoli di integrità referenziale</h4><ul class="vincoli">` + vincoli.map((v) =>
            `<li class="vincolo traccia" ${traccia(v.vincolo, "Vincolo " + v.testo)}>${esc(v.testo)}</li>`).join("") + "</ul>" : "") +
        (note.length ? `<h4>Vincoli che le tabelle non impongono</h4><ul class="vincoli">` + note.map((n) =>
            `<li class="vincolo traccia" ${traccia({ origine: n.origine, regola: n.testo }, "Non imposto")}>${esc(n.testo)}</li>`).join("") + "</ul>" : "");
}

// --- tracing -------------------------------------------------------------------------------

const origine = (el) => el.dataset.origine.split(" ").filter((id) => documento.esiste(id));

function indica(ids) {
    for (const el of tela.querySelectorAll(".indicato")) el.classList.remove("indicato");
    for (const id of ids) for (const el of tela.querySelectorAll(`[data-id="${CSS.escape(id)}"]`)) el.classList.add("indicato");
}

// What is chosen in the drawing: the tables, columns and constraints that came from it.
function segnaScelti() {
    const scelti = new Set(scelta.scelte());
    let primo = null;
    for (const el of corpo.querySelectorAll("#relazionale [data-origine]")) {
        const acceso = el.dataset.origine.split(" ").some((id) => scelti.has(id));
        el.classList.toggle("evidenziato", acceso);
        if (acceso && !primo) primo = el;
    }
    if (primo && !corpo.contains(document.activeElement)) primo.scrollIntoView({ block: "nearest" });
}
scelta.ascolta(segnaScelti);

corpo.addEventListener("pointerover", (e) => {
    const el = e.target.closest("#relazionale [data-origine]");
    if (el) indica(origine(el));
});
corpo.addEventListener("pointerout", (e) => {
    const el = e.target.closest("#relazionale [data-origine]");
    if (el && !el.contains(e.relatedTarget)) indica([]);
});
corpo.addEventListener("focusin", (e) => {
    const el = e.target.closest("#relazionale [data-origine]");
    indica(el ? origine(el) : []);
});
corpo.addEventListener("focusout", () => indica([]));
corpo.addEventListener("keydown", (e) => {
    const el = e.target.closest("#relazionale [data-origine]");
    if (el && (e.key === "Enter" || e.key === " ")) {
        e.preventDefault();
        scegliOrigine(el);
    }
});

function scegliOrigine(el) {
    const ids = origine(el);
    if (!ids.length) return;
    vista.mostra(ids[0]);
    scelta.scegli(ids);
}

// --- actions ---------------------------------------------------------------------------------

const FILE = { testo: ["-relazionale.txt", "text/plain"], markdown: ["-relazionale.md", "text/markdown"], sql: [".sql", "application/sql"] };

corpo.addEventListener("click", async (e) => {
    const traccia = e.target.closest("#relazionale [data-origine]");
    if (traccia) return scegliOrigine(traccia);
    const copia = e.target.closest("[data-copia]");
    const giu = e.target.closest("[data-scarica]");
    if (!(copia || giu) || !ultimaTraduzione) return;
    const quale = copia ? copia.dataset.copia : giu.dataset.scarica;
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
        scarica(documento.nomeDocumento() + coda, new Blob([testo], { type: tipo + ";charset=utf-8" }));
    }
});

corpo.addEventListener("change", (e) => {
    if (e.target.id === "dialetto") {
        dialetto = e.target.value;
        mostraTraduzione();
        corpo.querySelector("#dialetto")?.focus();
        return;
    }
    const s = e.target.closest("select[data-gen]");
    if (!s) return;
    documento.cambia((schema, i) => { i.get(s.dataset.gen).obj.strategia = s.value; });
    corpo.querySelector(`select[data-gen="${CSS.escape(s.dataset.gen)}"]`)?.focus();
});
