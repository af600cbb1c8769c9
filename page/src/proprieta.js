// The properties panel: markup for the chosen element, and the change one of its fields makes.
import { esc } from "./disegno.js";
import { testoCard } from "./modello.js";
import { tipoValido, REGOLA_TIPO } from "./tipi.js";

const SCELTE = [[0, 1], [1, 1], [0, "N"], [1, "N"]];

function campo(etichetta, id, nome, valore, tipo = "text") {
    return `<label class="campo"><span>${etichetta}</span><input type="${tipo}" data-id="${esc(id)}" data-campo="${nome}" value="${esc(valore)}"></label>`;
}

function spunta(etichetta, id, nome, acceso) {
    return `<label class="spunta"><input type="checkbox" data-id="${esc(id)}" data-campo="${nome}"${acceso ? " checked" : ""}> ${etichetta}</label>`;
}

function sceltaRapida(x) {
    return `<div class="scelte" role="group" aria-label="Cardinalità">` + SCELTE.map(([mn, mx]) => {
        const on = x.min === mn && x.max === mx;
        return `<button type="button" data-comando="card" data-id="${esc(x.id)}" data-min="${mn}" data-max="${mx}" aria-pressed="${on}">${testoCard({ min: mn, max: mx })}</button>`;
    }).join("") + "</div>" +
        `<div class="riga">${campo("min", x.id, "min", x.min, "number")}${campo("max", x.id, "max", x.max)}</div>`;
}

function elencoAttributi(x) {
    return `<h3>Attributi</h3><ul class="elenco">` + x.attributi.map((a) =>
        `<li><button type="button" class="collegamento" data-comando="scegli" data-id="${esc(a.id)}">${esc(a.nome)}</button> <span class="tenue">${testoCard(a)}</span></li>`).join("") +
        `</ul><button type="button" data-comando="attributo" data-id="${esc(x.id)}">Aggiungi attributo</button>`;
}

export function pannelloProprieta(schema, indice, scelti) {
    if (scelti.size === 0) return '<p class="tenue">Nessun elemento scelto.</p>';
    if (scelti.size > 1) return `<p>${scelti.size} elementi scelti.</p>`;
    const id = scelti.values().next().value;
    const info = indice.get(id);
    if (!info) return "";
    const x = info.obj;
    const nomeDi = (eid) => (schema.entita.find((e) => e.id === eid) || { nome: "?" }).nome;
    const elimina = `<button type="button" class="pericolo" data-comando="elimina" data-id="${esc(x.id)}">Elimina</button>`;
    if (info.tipo === "entita") {
        const rel = schema.relazioni.filter((r) => r.partecipazioni.some((p) => p.entita === x.id));
        return `<p class="tipo">Entità</p>` + campo("Nome", x.id, "nome", x.nome) + elencoAttributi(x) +
            (rel.length ? `<h3>Identificatore esterno</h3>` + rel.map((r) =>
                spunta("tramite «" + esc(r.nome) + "»", x.id, "esterno:" + r.id, x.identificatore.relazioni.includes(r.id))).join("") : "") + elimina;
    }
    if (info.tipo === "relazione") {
        return `<p class="tipo">Relazione</p>` + campo("Nome", x.id, "nome", x.nome) +
            `<h3>Partecipazioni</h3><ul class="elenco">` + x.partecipazioni.map((p) =>
                `<li><button type="button" class="collegamento" data-comando="scegli" data-id="${esc(p.id)}">${esc(nomeDi(p.entita))}${p.ruolo ? " (" + esc(p.ruolo) + ")" : ""}</button> <span class="tenue">${testoCard(p)}</span></li>`).join("") +
            `</ul>` + elencoAttributi(x) + elimina;
    }
    if (info.tipo === "partecipazione") {
        return `<p class="tipo">Partecipazione di «${esc(nomeDi(x.entita))}» a «${esc(info.di.nome)}»</p>` + sceltaRapida(x) +
            campo("Ruolo", x.id, "ruolo", x.ruolo || "") + elimina;
    }
    if (info.tipo === "attributo") {
        const ent = info.di.identificatore;
        return `<p class="tipo">Attributo di «${esc(info.di.nome)}»</p>` + campo("Nome", x.id, "nome", x.nome) +
            (ent ? spunta("Fa parte dell'identificatore", x.id, "identificatore", ent.attributi.includes(x.id)) : "") +
            `<h3>Cardinalità</h3>` + sceltaRapida(x) +
            campo("Componenti (separati da virgole)", x.id, "componenti", (x.componenti || []).map((c) => c.nome).join(", ")) +
            campo("Tipo SQL", x.id, "tipo", x.tipo || "") + elimina;
    }
    if (info.tipo === "generalizzazione") {
        return `<p class="tipo">Generalizzazione di «${esc(nomeDi(x.padre))}»</p>` +
            `<p>Figli: ${x.figli.map((f) => esc(nomeDi(f))).join(", ")}</p>` +
            spunta("Totale (altrimenti parziale)", x.id, "totale", x.totale) +
            spunta("Esclusiva (altrimenti sovrapposta)", x.id, "esclusiva", x.esclusiva) +
            `<label class="campo"><span>Traduzione</span><select data-id="${esc(x.id)}" data-campo="strategia">` +
            [["padre", "accorpa i figli nel padre"], ["figli", "accorpa il padre nei figli"], ["relazioni", "sostituisci con relazioni"]]
                .map(([v, t]) => `<option value="${v}"${x.strategia === v ? " selected" : ""}>${t}</option>`).join("") + `</select></label>` + elimina;
    }
    return "";
}

// Applies one field of the panel to the element id; a value that cannot be taken leaves the
// element as it was, and the answer says why.
export function applicaCampo(schema, indice, id, nome, valore) {
    const info = indice.get(id);
    if (!info) return;
    const x = info.obj;
    if (nome === "nome") {
        if (!String(valore).trim()) return "Il nome non può essere vuoto.";
        x.nome = String(valore).trim();
    } else if (nome === "tipo") {
        const t = String(valore ?? "").trim();
        if (t && !tipoValido(t)) return "«" + t + "» non si legge come un tipo SQL: " + REGOLA_TIPO + ".";
        if (t) x.tipo = t; else delete x.tipo;
    } else if (nome === "ruolo") {
        if (valore) x[nome] = String(valore); else delete x[nome];
    } else if (nome === "min") {
        const n = Number(valore);
        if (String(valore).trim() === "" || !Number.isInteger(n) || n < 0) return "La cardinalità minima dev'essere un intero non negativo.";
        x.min = n;
    } else if (nome === "max") {
        const v = String(valore).trim().toUpperCase();
        if (v === "N") x.max = "N";
        else if (/^\d+$/.test(v)) x.max = Number(v);
        else return "La cardinalità massima dev'essere un intero oppure N.";
    } else if (nome === "identificatore") {
        const l = info.di.identificatore.attributi;
        const i = l.indexOf(id);
        if (valore && i < 0) l.push(id);
        if (!valore && i >= 0) l.splice(i, 1);
    } else if (nome.startsWith("esterno:")) {
        const rid = nome.slice(8);
        const l = x.identificatore.relazioni;
        const i = l.indexOf(rid);
        if (valore && i < 0) l.push(rid);
        if (!valore && i >= 0) l.splice(i, 1);
    } else if (nome === "componenti") {
        const nomi = String(valore).split(",").map((s) => s.trim()).filter(Boolean);
        const vecchi = x.componenti || [];
        x.componenti = nomi.map((n, i) => ({ ...(vecchi[i] || { id: id + "c" + (i + 1) + "_" + Date.now().toString(36) }), nome: n }));
        if (!x.componenti.length) delete x.componenti;
    } else if (nome === "totale" || nome === "esclusiva") {
        x[nome] = !!valore;
    } else if (nome === "strategia") {
        x.strategia = valore;
    }
    return null;
}
