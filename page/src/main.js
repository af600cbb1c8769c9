// The editor page: state, drawing, editing, files and the host's hand-off.
import { leggi, serializza, schemaVuoto, ErroreFile } from "./formato.js";
import * as M from "./modello.js";
import { disegnaNodo, disegnaPartecipazioni, disegnaGeneralizzazione, scatola, limiti, ingombro, esc, STILE_SVG } from "./disegno.js";
import { Storia } from "./storia.js";
import { verifica } from "./verifica.js";
import { traduci, testoRelazionale, sqlDdl } from "./traduci.js";
import { svgCompleto, scaricaPng } from "./esporta.js";
import { disponi } from "./disponi.js";
import { pannelloProprieta, applicaCampo } from "./proprieta.js";

const $ = (id) => document.getElementById(id);
const corpo = document.body;
const tela = $("tela");
const CHIAVE_LAVORO = "schemora.lavoro";
const CHIAVE_SOSTITUITO = "schemora.sostituito";

const stato = {
    schema: schemaVuoto(),
    indice: new Map(),
    nome: "senza nome",
    storia: null,
    salvato: "",
    maniglia: null,
    scelti: new Set(),
    vista: { tx: 40, ty: 40, k: 1 },
    appunti: null,
};
stato.indice = M.indicizza(stato.schema);
stato.storia = new Storia(JSON.stringify(stato.schema));
stato.salvato = stato.storia.attuale;

// --- avvisi e domande ------------------------------------------------------

function avviso(testo, tipo = "errore", azioni = []) {
    const a = $("avviso");
    $("avviso-testo").textContent = testo || "";
    const box = $("avviso-azioni");
    box.textContent = "";
    for (const [etichetta, fn] of azioni) {
        const b = document.createElement("button");
        b.type = "button";
        b.textContent = etichetta;
        b.addEventListener("click", () => { avviso(""); fn(); });
        box.appendChild(b);
    }
    a.className = "avviso" + (testo ? " visibile " + tipo : "");
}
$("avviso-chiudi").addEventListener("click", () => avviso(""));

function barra(testo) {
    $("stato-barra").textContent = testo;
}

function domanda(testo, si) {
    return new Promise((fine) => {
        const velo = $("domanda");
        $("domanda-testo").textContent = testo;
        $("domanda-si").textContent = si;
        const prima = document.activeElement;
        velo.hidden = false;
        $("domanda-si").focus();
        const chiudi = (v) => {
            velo.hidden = true;
            velo.removeEventListener("keydown", tasto);
            $("domanda-si").onclick = $("domanda-no").onclick = null;
            if (prima && prima.focus) prima.focus();
            fine(v);
        };
        const tasto = (e) => { if (e.key === "Escape") { e.stopPropagation(); chiudi(false); } };
        velo.addEventListener("keydown", tasto);
        $("domanda-si").onclick = () => chiudi(true);
        $("domanda-no").onclick = () => chiudi(false);
    });
}

// --- stato del documento -----------------------------------------------------

function modificato() {
    return stato.storia.attuale !== stato.salvato;
}

function aggiornaTitolo() {
    const m = modificato();
    document.title = (m ? "• " : "") + stato.nome + ".er — Schemora";
    $("nome-file").textContent = stato.nome + ".er";
    $("segno-modifica").hidden = !m;
    corpo.dataset.modificato = m ? "si" : "no";
}

let timerLocale = 0;
function salvaLocale() {
    clearTimeout(timerLocale);
    timerLocale = 0;
    try {
        localStorage.setItem(CHIAVE_LAVORO, JSON.stringify({ nome: stato.nome, testo: stato.storia.attuale, salvato: stato.salvato }));
    } catch (e) {
        barra("Impossibile conservare il lavoro nella memoria del browser.");
    }
}
function pianificaLocale() {
    clearTimeout(timerLocale);
    timerLocale = setTimeout(salvaLocale, 300);
}

// A new document: from a file, a restored copy, or empty.
function imposta(schema, nome, salvato) {
    stato.schema = schema;
    stato.indice = M.indicizza(schema);
    stato.nome = nome;
    stato.storia.reset(JSON.stringify(schema));
    stato.salvato = salvato === undefined ? stato.storia.attuale : salvato;
    stato.scelti.clear();
    stato.maniglia = null;
    chiudiRisultati();
    disegna();
    adatta();
    dopo();
}

// Everything that follows a change of the schema or of the selection.
function dopo() {
    if (!$("risultati").hidden) aggiornaRisultati();
    aggiornaTitolo();
    pianificaLocale();
    aggiornaPannello();
    $("vuoto").hidden = stato.schema.entita.length + stato.schema.relazioni.length > 0;
}

// One history step: fn changes the schema in place. With correggi the change joins the last step.
function cambia(fn, correggi = false) {
    fn(stato.schema, stato.indice);
    const testo = JSON.stringify(stato.schema);
    if (correggi ? stato.storia.correggi(testo) : stato.storia.registra(testo)) {
        stato.indice = M.indicizza(stato.schema);
        for (const id of [...stato.scelti]) if (!stato.indice.has(id)) stato.scelti.delete(id);
    }
    disegna();
    dopo();
}

function ricarica(testo) {
    stato.schema = JSON.parse(testo);
    stato.indice = M.indicizza(stato.schema);
    for (const id of [...stato.scelti]) if (!stato.indice.has(id)) stato.scelti.delete(id);
    disegna();
    dopo();
}

function annulla() {
    const t = stato.storia.annulla();
    if (t !== null) ricarica(t);
}
function ripeti() {
    const t = stato.storia.ripeti();
    if (t !== null) ricarica(t);
}

// --- disegno -------------------------------------------------------------------

// key -> { g, s }: the group drawn for an element, and the markup it holds. New groups are
// gathered and added to their layer at once: one parse for many elements.
const cache = new Map();
function metti(strato, chiave, markup, visti, nuovi) {
    visti.add(chiave);
    const c = cache.get(chiave);
    if (!c) {
        nuovi.push([strato, chiave, markup]);
    } else if (c.s !== markup) {
        c.g.innerHTML = markup;
        c.s = markup;
    }
}
function aggiungiNuovi(nuovi) {
    for (const strato of new Set(nuovi.map((n) => n[0]))) {
        const qui = nuovi.filter((n) => n[0] === strato);
        const primo = strato.children.length;
        strato.insertAdjacentHTML("beforeend", qui.map((n) => "<g>" + n[2] + "</g>").join(""));
        qui.forEach(([, chiave, markup], i) => cache.set(chiave, { g: strato.children[primo + i], s: markup }));
    }
}

function identificanti(schema) {
    const s = new Set();
    for (const e of schema.entita) for (const a of e.identificatore.attributi) s.add(a);
    return s;
}

function entitaPerId() {
    const m = new Map();
    for (const e of stato.schema.entita) m.set(e.id, e);
    return m;
}

// The canvas's size in pixels, kept up to date without asking for a layout on every frame.
const schermo = { w: tela.getBoundingClientRect().width, h: tela.getBoundingClientRect().height };
new ResizeObserver(([voce]) => {
    schermo.w = voce.contentRect.width;
    schermo.h = voce.contentRect.height;
    pianificaDisegno();
}).observe(tela);

// Only what is in view (with a margin) is in the document; a large diagram stays quick to draw.
function inVista() {
    const v = stato.vista;
    const m = 300 / v.k;
    return { x0: -v.tx / v.k - m, y0: -v.ty / v.k - m, x1: (schermo.w - v.tx) / v.k + m, y1: (schermo.h - v.ty) / v.k + m };
}
function dentro(a, b) {
    return a.x0 < b.x1 && a.x1 > b.x0 && a.y0 < b.y1 && a.y1 > b.y0;
}
function unione(scatole) {
    return scatole.reduce((a, b) => ({ x0: Math.min(a.x0, b.x0), y0: Math.min(a.y0, b.y0), x1: Math.max(a.x1, b.x1), y1: Math.max(a.y1, b.y1) }));
}

function disegna() {
    const visti = new Set();
    const nuovi = [];
    const schema = stato.schema;
    const ids = identificanti(schema);
    const perId = entitaPerId();
    const vista = inVista();
    const dettaglio = stato.vista.k >= 0.35 ? 2 : stato.vista.k >= 0.18 ? 1 : 0;
    const linee = $("strato-linee"), nodi = $("strato-nodi");
    const ing = new Map();
    for (const x of schema.entita) ing.set(x.id, ingombro(x));
    for (const x of schema.relazioni) ing.set(x.id, ingombro(x));
    for (const g of schema.generalizzazioni) {
        if (dentro(unione([g.padre, ...g.figli].map((id) => ing.get(id)).filter(Boolean)), vista)) {
            metti(linee, g.id, disegnaGeneralizzazione(g, perId, stato.scelti), visti, nuovi);
        }
    }
    for (const r of schema.relazioni) {
        if (dentro(unione([r.id, ...r.partecipazioni.map((p) => p.entita)].map((id) => ing.get(id)).filter(Boolean)), vista)) {
            metti(linee, "L" + r.id, disegnaPartecipazioni(r, perId, stato.scelti, dettaglio), visti, nuovi);
        }
    }
    for (const x of schema.entita) if (dentro(ing.get(x.id), vista)) metti(nodi, x.id, disegnaNodo(x, ids, stato.scelti, dettaglio), visti, nuovi);
    for (const x of schema.relazioni) if (dentro(ing.get(x.id), vista)) metti(nodi, x.id, disegnaNodo(x, ids, stato.scelti, dettaglio), visti, nuovi);
    aggiungiNuovi(nuovi);
    for (const [k, c] of cache) {
        if (!visti.has(k)) {
            c.g.remove();
            cache.delete(k);
        }
    }
    disegnaManiglia();
}

// The handle for connecting: on the only chosen entity or relationship.
function disegnaManiglia() {
    const guide = $("strato-guide");
    const vecchia = guide.querySelector(".maniglia");
    if (vecchia) vecchia.remove();
    const uno = soloScelto();
    if (!uno || (uno.tipo !== "entita" && uno.tipo !== "relazione")) return;
    const b = scatola(uno.obj);
    const c = document.createElementNS("http://www.w3.org/2000/svg", "circle");
    c.setAttribute("class", "maniglia");
    c.setAttribute("cx", b.x + b.w + (b.rombo ? -b.w / 2 : 0));
    c.setAttribute("cy", b.rombo ? b.y - 8 : b.y);
    c.setAttribute("r", 7);
    c.dataset.da = uno.obj.id;
    const titolo = document.createElementNS("http://www.w3.org/2000/svg", "title");
    titolo.textContent = "Trascina per collegare";
    c.appendChild(titolo);
    guide.appendChild(c);
}

function soloScelto() {
    if (stato.scelti.size !== 1) return null;
    const id = stato.scelti.values().next().value;
    return stato.indice.get(id) || null;
}

let disegnoPianificato = 0;
function pianificaDisegno() {
    if (!disegnoPianificato) disegnoPianificato = requestAnimationFrame(() => { disegnoPianificato = 0; disegna(); });
}

function applicaVista() {
    const v = stato.vista;
    $("vista").setAttribute("transform", `translate(${v.tx} ${v.ty}) scale(${v.k})`);
    pianificaDisegno();
}

function adatta() {
    const b = limiti(stato.schema);
    const k = Math.min(1.5, Math.max(0.05, Math.min((schermo.w - 40) / b.w, (schermo.h - 40) / b.h)));
    stato.vista = { k, tx: (schermo.w - b.w * k) / 2 - b.x * k, ty: (schermo.h - b.h * k) / 2 - b.y * k };
    applicaVista();
    disegna();
}

// Brings the element into view, when it is out of it.
function mostra(id) {
    const info = stato.indice.get(id);
    const x = info && (info.tipo === "entita" || info.tipo === "relazione" ? info.obj : info.di && info.di.x !== undefined ? info.di : null);
    if (!x) return;
    const b = scatola(x);
    const v = stato.vista;
    const sx = b.x * v.k + v.tx, sy = b.y * v.k + v.ty;
    if (sx >= 0 && sy >= 0 && sx + b.w * v.k <= schermo.w && sy + b.h * v.k <= schermo.h) return;
    v.tx = schermo.w / 2 - (b.x + b.w / 2) * v.k;
    v.ty = schermo.h / 2 - (b.y + b.h / 2) * v.k;
    applicaVista();
    disegna();
}

function puntoModello(e) {
    const r = tela.getBoundingClientRect();
    const v = stato.vista;
    return { x: (e.clientX - r.left - v.tx) / v.k, y: (e.clientY - r.top - v.ty) / v.k };
}

function centroVisibile() {
    const v = stato.vista;
    return { x: (schermo.w / 2 - v.tx) / v.k, y: (schermo.h / 2 - v.ty) / v.k };
}

// --- selezione ----------------------------------------------------------------------

const NOMI_TIPI = { entita: "entità", relazione: "relazione", attributo: "attributo", componente: "componente",
    partecipazione: "partecipazione", generalizzazione: "generalizzazione" };

function scegli(ids, aggiungi = false) {
    if (!aggiungi) stato.scelti.clear();
    for (const id of ids) stato.scelti.add(id);
    disegna();
    aggiornaPannello();
    annunciaScelta();
}

// Said aloud by assistive technology: the status bar is a live region.
function annunciaScelta() {
    const uno = soloScelto();
    if (uno) barra("Scelto: " + NOMI_TIPI[uno.tipo] + (uno.obj.nome ? " «" + uno.obj.nome + "»" : ""));
    else if (stato.scelti.size) barra(stato.scelti.size + " elementi scelti");
}

function aggiornaPannello() {
    $("proprieta").innerHTML = pannelloProprieta(stato.schema, stato.indice, stato.scelti);
}

$("proprieta").addEventListener("change", (e) => {
    const t = e.target;
    if (!t.dataset.campo) return;
    let errore = null;
    cambia((schema, indice) => { errore = applicaCampo(schema, indice, t.dataset.id, t.dataset.campo, t.type === "checkbox" ? t.checked : t.value); });
    if (errore) {
        barra(errore);
        const stesso = $("proprieta").querySelector(`[data-id="${CSS.escape(t.dataset.id)}"][data-campo="${t.dataset.campo}"]`);
        if (stesso) stesso.focus();
    }
});
$("proprieta").addEventListener("click", (e) => {
    const b = e.target.closest("button[data-comando]");
    if (!b) return;
    const { comando, id } = b.dataset;
    if (comando === "card") {
        cambia((s, i) => {
            const p = i.get(id).obj;
            p.min = Number(b.dataset.min);
            p.max = b.dataset.max === "N" ? "N" : Number(b.dataset.max);
        });
    } else if (comando === "attributo") {
        nuovoAttributo(id);
    } else if (comando === "elimina") {
        cambia((s) => M.elimina(s, [id]));
    } else if (comando === "scegli") {
        // The panel now shows the element chosen: the keyboard goes on from its first field.
        scegli([id]);
        const primo = $("proprieta").querySelector("button, input, select");
        if (primo) primo.focus();
        return;
    }
    const stesso = comando === "card" ? `[data-min="${b.dataset.min}"][data-max="${b.dataset.max}"]` : "";
    const dopoFocus = $("proprieta").querySelector(`[data-comando="${comando}"][data-id="${CSS.escape(id)}"]${stesso}`);
    if (dopoFocus) dopoFocus.focus();
});

// --- modifica ---------------------------------------------------------------------------

// The middle of the view, or the first place to its right (then below) that is free.
function postoLibero(w, h) {
    const c = centroVisibile();
    const occupati = [...stato.schema.entita, ...stato.schema.relazioni].map(ingombro);
    for (let giro = 0; giro < 40; giro++) {
        const x = c.x - w / 2 + (giro % 5) * 180, y = c.y - h / 2 + Math.floor(giro / 5) * 120;
        const qui = { x0: x - 20, y0: y - 20, x1: x + w + 20, y1: y + h + 20 };
        if (!occupati.some((o) => dentro({ x0: o.x0 + 180, y0: o.y0 + 20, x1: o.x1 - 180, y1: o.y1 - 20 }, qui))) return { x, y };
    }
    return { x: c.x - w / 2, y: c.y - h / 2 };
}

function nuovaEntita(p) {
    const c = p ? { x: p.x - 55, y: p.y - 24 } : postoLibero(110, 48);
    let e;
    cambia((s, i) => { e = M.nuovaEntita(s, i, c.x, c.y); });
    scegli([e.id]);
    rinomina(e.id, true);
}

function nuovaRelazione(p) {
    // Between the chosen entities, when there are any, which it then connects.
    const scelte = [...stato.scelti].map((id) => stato.indice.get(id)).filter((x) => x && x.tipo === "entita").map((x) => scatola(x.obj));
    const mezzo = scelte.length >= 2 && {
        x: scelte.reduce((t, b) => t + b.x + b.w / 2, 0) / scelte.length,
        y: scelte.reduce((t, b) => t + b.y + b.h / 2, 0) / scelte.length,
    };
    const c = p || mezzo ? { x: (p || mezzo).x - 50, y: (p || mezzo).y - 32 } : postoLibero(100, 64);
    let r;
    cambia((s, i) => {
        r = M.nuovaRelazione(s, i, c.x, c.y);
        // With entities chosen, the new relationship connects them.
        const ent = [...stato.scelti].map((id) => i.get(id)).filter((x) => x && x.tipo === "entita");
        for (const x of ent) M.nuovaPartecipazione(i, r, x.obj);
    });
    scegli([r.id]);
    rinomina(r.id, true);
}

function nuovoAttributo(idProprietario) {
    const uno = idProprietario ? stato.indice.get(idProprietario) : soloScelto();
    if (!uno) return barra("Scegli prima un'entità o una relazione.");
    const proprietario = uno.tipo === "attributo" ? uno.di : uno.obj;
    if (!proprietario.attributi) return barra("Scegli prima un'entità o una relazione.");
    let a;
    cambia((s, i) => {
        a = M.nuovoAttributo(i, proprietario);
        // The first attribute of an entity without an identifier becomes its identifier.
        if (!proprietario.partecipazioni && proprietario.identificatore.attributi.length === 0 &&
            proprietario.identificatore.relazioni.length === 0 && proprietario.attributi.length === 1) {
            proprietario.identificatore.attributi.push(a.id);
        }
    });
    scegli([a.id]);
    rinomina(a.id, true);
}

function collega(daId, aId) {
    const da = stato.indice.get(daId), a = stato.indice.get(aId);
    if (!da || !a || daId === aId && da.tipo === "relazione") return;
    if (da.tipo === "entita" && a.tipo === "entita") {
        // Two entities: a new relationship between them (the same one twice: a recursive one).
        let r;
        cambia((s, i) => {
            const b1 = scatola(da.obj), b2 = scatola(a.obj);
            const cx = daId === aId ? b1.x + b1.w + 80 : (b1.x + b1.w / 2 + b2.x + b2.w / 2) / 2 - 50;
            const cy = daId === aId ? b1.y : (b1.y + b1.h / 2 + b2.y + b2.h / 2) / 2 - 32;
            r = M.nuovaRelazione(s, i, cx, cy);
            M.nuovaPartecipazione(i, r, da.obj);
            M.nuovaPartecipazione(i, r, a.obj);
        });
        scegli([r.id]);
        rinomina(r.id, true);
        return;
    }
    const rel = da.tipo === "relazione" ? da : a.tipo === "relazione" ? a : null;
    const ent = da.tipo === "entita" ? da : a.tipo === "entita" ? a : null;
    if (!rel || !ent) return;
    let p;
    cambia((s, i) => { p = M.nuovaPartecipazione(i, rel.obj, ent.obj); });
    scegli([p.id]);
}

function collegaScelti() {
    const sc = [...stato.scelti].map((id) => stato.indice.get(id)).filter(Boolean);
    const rel = sc.filter((x) => x.tipo === "relazione");
    const ent = sc.filter((x) => x.tipo === "entita");
    if (rel.length === 1 && ent.length >= 1) {
        let ultima;
        cambia((s, i) => { for (const e of ent) ultima = M.nuovaPartecipazione(i, rel[0].obj, e.obj); });
        scegli([ultima.id]);
    } else if (rel.length === 0 && ent.length >= 1 && ent.length <= 2) {
        collega(ent[0].obj.id, (ent[1] || ent[0]).obj.id);
    } else {
        barra("Per collegare scegli una relazione e le sue entità, oppure una o due entità.");
    }
}

function nuovaGeneralizzazione() {
    const ordine = [...stato.scelti].map((id) => stato.indice.get(id)).filter((x) => x && x.tipo === "entita");
    if (ordine.length < 2) return barra("Scegli prima il padre, poi con Maiusc+clic i figli.");
    let g;
    cambia((s, i) => { g = M.nuovaGeneralizzazione(s, i, ordine[0].obj, ordine.slice(1).map((x) => x.obj)); });
    scegli([g.id]);
}

function eliminaScelti() {
    if (!stato.scelti.size) return;
    const ids = [...stato.scelti];
    cambia((s) => M.elimina(s, ids));
}

function copiaScelti() {
    const ids = [...stato.scelti].filter((id) => { const x = stato.indice.get(id); return x && (x.tipo === "entita" || x.tipo === "relazione"); });
    if (!ids.length) return false;
    stato.appunti = JSON.stringify(M.copia(stato.schema, ids));
    return true;
}

function incolla() {
    if (!stato.appunti) return;
    let ids;
    cambia((s, i) => { ids = M.incolla(s, i, JSON.parse(stato.appunti), 40, 40); });
    // The next paste goes a step further.
    const pezzo = JSON.parse(stato.appunti);
    for (const x of [...pezzo.entita, ...pezzo.relazioni]) { x.x += 40; x.y += 40; }
    stato.appunti = JSON.stringify(pezzo);
    scegli(ids);
}

function sposta(dx, dy) {
    const mobili = [...stato.scelti].map((id) => stato.indice.get(id)).filter((x) => x && (x.tipo === "entita" || x.tipo === "relazione"));
    if (!mobili.length) return;
    cambia(() => { for (const m of mobili) { m.obj.x += dx; m.obj.y += dy; } });
}

// Renaming in place: a text field over the element.
function rinomina(id, appenaCreato = false) {
    const info = stato.indice.get(id);
    if (!info || !("nome" in info.obj)) return;
    const campo = $("rinomina");
    const nodo = tela.querySelector(`[data-id="${CSS.escape(id)}"]`);
    const rc = $("tela-contenitore").getBoundingClientRect();
    const r = nodo ? nodo.getBoundingClientRect() : { left: rc.left + 20, top: rc.top + 20, width: 140, height: 30 };
    campo.hidden = false;
    campo.style.left = Math.max(0, r.left - rc.left + r.width / 2 - 80) + "px";
    campo.style.top = Math.max(0, r.top - rc.top + r.height / 2 - 15) + "px";
    campo.value = info.obj.nome;
    campo.dataset.id = id;
    campo.dataset.unisci = appenaCreato ? "1" : "";
    campo.focus();
    campo.select();
}
function chiudiRinomina(conferma) {
    const campo = $("rinomina");
    if (campo.hidden) return;
    const id = campo.dataset.id;
    campo.hidden = true;
    const nome = campo.value.trim();
    if (conferma && nome) {
        const info = stato.indice.get(id);
        if (info && info.obj.nome !== nome) {
            cambia(() => { info.obj.nome = nome; }, campo.dataset.unisci === "1");
            annunciaScelta();
        }
    }
    tela.focus();
}
$("rinomina").addEventListener("keydown", (e) => {
    if (e.key === "Enter") { e.preventDefault(); chiudiRinomina(true); }
    else if (e.key === "Escape") { e.preventDefault(); e.stopPropagation(); chiudiRinomina(false); }
    e.stopPropagation();
});
$("rinomina").addEventListener("blur", () => chiudiRinomina(true));

// --- puntatore -------------------------------------------------------------------------

let gesto = null;
let spazio = false;

tela.addEventListener("pointerdown", (e) => {
    if (!$("rinomina").hidden) chiudiRinomina(true);
    tela.focus({ preventScroll: true });
    const p = puntoModello(e);
    if (e.button === 1 || (e.button === 0 && spazio)) {
        gesto = { tipo: "pan", x: e.clientX, y: e.clientY, tx: stato.vista.tx, ty: stato.vista.ty };
    } else if (e.button !== 0) {
        return;
    } else if (e.target.classList.contains("maniglia")) {
        gesto = { tipo: "collega", da: e.target.dataset.da, p0: p };
    } else {
        const nodo = e.target.closest("[data-id]");
        if (nodo) {
            const id = nodo.dataset.id;
            if (e.shiftKey || e.ctrlKey) {
                if (stato.scelti.has(id)) stato.scelti.delete(id); else stato.scelti.add(id);
                scegli([], true);
                return;
            }
            if (!stato.scelti.has(id)) scegli([id]);
            const mobili = [...stato.scelti].map((k) => stato.indice.get(k)).filter((x) => x && (x.tipo === "entita" || x.tipo === "relazione"));
            gesto = { tipo: "trascina", p0: p, mobili: mobili.map((m) => ({ obj: m.obj, x: m.obj.x, y: m.obj.y })), mosso: false };
        } else {
            if (!e.shiftKey) scegli([]);
            gesto = { tipo: "banda", p0: p, prima: new Set(stato.scelti) };
        }
    }
    try {
        tela.setPointerCapture(e.pointerId);
    } catch (err) {
        // A pointer that is already gone: the gesture goes on without capture.
    }
    e.preventDefault();
});

function guida(tipo) {
    let g = $("strato-guide").querySelector("." + tipo);
    if (!g) {
        g = document.createElementNS("http://www.w3.org/2000/svg", tipo === "banda" ? "rect" : "line");
        g.setAttribute("class", tipo);
        $("strato-guide").appendChild(g);
    }
    return g;
}

tela.addEventListener("pointermove", (e) => {
    if (!gesto) return;
    const p = puntoModello(e);
    if (gesto.tipo === "pan") {
        stato.vista.tx = gesto.tx + e.clientX - gesto.x;
        stato.vista.ty = gesto.ty + e.clientY - gesto.y;
        applicaVista();
    } else if (gesto.tipo === "trascina") {
        const dx = p.x - gesto.p0.x, dy = p.y - gesto.p0.y;
        if (!gesto.mosso && Math.hypot(dx, dy) * stato.vista.k < 3) return;
        gesto.mosso = true;
        for (const m of gesto.mobili) {
            m.obj.x = e.altKey ? Math.round(m.x + dx) : M.aGriglia(m.x + dx);
            m.obj.y = e.altKey ? Math.round(m.y + dy) : M.aGriglia(m.y + dy);
        }
        disegna();
    } else if (gesto.tipo === "banda") {
        const r = guida("banda");
        r.setAttribute("x", Math.min(p.x, gesto.p0.x));
        r.setAttribute("y", Math.min(p.y, gesto.p0.y));
        r.setAttribute("width", Math.abs(p.x - gesto.p0.x));
        r.setAttribute("height", Math.abs(p.y - gesto.p0.y));
        gesto.p1 = p;
    } else if (gesto.tipo === "collega") {
        const l = guida("filo");
        l.setAttribute("x1", gesto.p0.x);
        l.setAttribute("y1", gesto.p0.y);
        l.setAttribute("x2", p.x);
        l.setAttribute("y2", p.y);
    }
});

function fineGesto(e) {
    if (!gesto) return;
    const g = gesto;
    gesto = null;
    for (const x of $("strato-guide").querySelectorAll(".banda,.filo")) x.remove();
    if (g.tipo === "trascina" && g.mosso) {
        cambia(() => {});
    } else if (g.tipo === "banda" && g.p1) {
        const x0 = Math.min(g.p0.x, g.p1.x), x1 = Math.max(g.p0.x, g.p1.x);
        const y0 = Math.min(g.p0.y, g.p1.y), y1 = Math.max(g.p0.y, g.p1.y);
        const dentro = [...stato.schema.entita, ...stato.schema.relazioni].filter((x) => {
            const b = scatola(x);
            return b.x < x1 && b.x + b.w > x0 && b.y < y1 && b.y + b.h > y0;
        }).map((x) => x.id);
        stato.scelti = new Set([...g.prima, ...dentro]);
        scegli([], true);
    } else if (g.tipo === "collega" && e) {
        const sotto = document.elementFromPoint(e.clientX, e.clientY);
        const nodo = sotto && sotto.closest("[data-id]");
        if (nodo) collega(g.da, nodo.dataset.id);
    }
}
tela.addEventListener("pointerup", fineGesto);
tela.addEventListener("pointercancel", () => fineGesto(null));

tela.addEventListener("dblclick", (e) => {
    const nodo = e.target.closest("[data-id]");
    if (nodo) rinomina(nodo.dataset.id);
    else nuovaEntita(puntoModello(e));
});

tela.addEventListener("wheel", (e) => {
    e.preventDefault();
    const v = stato.vista;
    if (e.ctrlKey) {
        const r = tela.getBoundingClientRect();
        const mx = e.clientX - r.left, my = e.clientY - r.top;
        const k = Math.min(4, Math.max(0.1, v.k * Math.exp(-e.deltaY * 0.0015)));
        v.tx = mx - (mx - v.tx) * (k / v.k);
        v.ty = my - (my - v.ty) * (k / v.k);
        v.k = k;
    } else {
        v.tx -= e.shiftKey ? e.deltaY : e.deltaX;
        v.ty -= e.shiftKey ? 0 : e.deltaY;
    }
    applicaVista();
}, { passive: false });

// --- tastiera -----------------------------------------------------------------------------

function inCampo(t) {
    return t && (t.tagName === "INPUT" || t.tagName === "TEXTAREA" || t.tagName === "SELECT" || t.isContentEditable);
}

function scorriScelta(avanti) {
    const tutti = [...stato.schema.entita, ...stato.schema.relazioni].map((x) => x.id);
    if (!tutti.length) return false;
    const uno = soloScelto();
    let i = uno ? tutti.indexOf(uno.obj.id) : -1;
    i = avanti ? i + 1 : i < 0 ? tutti.length - 1 : i - 1;
    if (i < 0 || i >= tutti.length) return false;
    scegli([tutti[i]]);
    return true;
}

document.addEventListener("keydown", (e) => {
    if (!$("domanda").hidden) return;
    const ctrl = e.ctrlKey || e.metaKey;
    const k = e.key.length === 1 ? e.key.toLowerCase() : e.key;
    const campo = inCampo(e.target);
    let fatto = true;
    if (ctrl && !e.altKey) {
        if (k === "n") azioni.nuovo();
        else if (k === "o") azioni.apri();
        else if (k === "s" && e.shiftKey) azioni.salvaCome();
        else if (k === "s") azioni.salva();
        else if (k === "p") azioni.stampa();
        else if (k === "0") adatta();
        else if (campo) fatto = false;
        else if (k === "z" && e.shiftKey) ripeti();
        else if (k === "z") annulla();
        else if (k === "y") ripeti();
        else if (k === "a") scegli([...stato.schema.entita, ...stato.schema.relazioni].map((x) => x.id));
        else if (k === "c") copiaScelti();
        else if (k === "x") { if (copiaScelti()) eliminaScelti(); }
        else if (k === "v") incolla();
        else fatto = false;
    } else if (campo || e.altKey) {
        fatto = false;
    } else if (k === "Delete" || k === "Backspace") eliminaScelti();
    else if (k === "Escape") { gesto = null; scegli([]); }
    else if (k === "F2") { const u = soloScelto(); if (u) rinomina(u.obj.id); }
    else if (k.startsWith("Arrow")) {
        const passo = e.shiftKey ? 1 : M.GRIGLIA;
        sposta(k === "ArrowLeft" ? -passo : k === "ArrowRight" ? passo : 0, k === "ArrowUp" ? -passo : k === "ArrowDown" ? passo : 0);
    } else if (k === "Tab" && e.target === tela) fatto = scorriScelta(!e.shiftKey);
    else if (e.target !== tela && e.target !== document.body) fatto = false;
    else if (k === "e") nuovaEntita();
    else if (k === "r") nuovaRelazione();
    else if (k === "t") nuovoAttributo();
    else if (k === "l") collegaScelti();
    else if (k === "g") nuovaGeneralizzazione();
    else if (k === " ") spazio = true;
    else fatto = false;
    if (fatto) e.preventDefault();
});
document.addEventListener("keyup", (e) => { if (e.key === " ") spazio = false; });

// --- file --------------------------------------------------------------------------------

function nomeSenzaEstensione(nome) {
    return nome.replace(/^.*[\\/]/, "").replace(/\.er$/i, "") || "senza nome";
}

function conservaSostituito() {
    try {
        localStorage.setItem(CHIAVE_SOSTITUITO, JSON.stringify({ nome: stato.nome, testo: stato.storia.attuale, salvato: stato.salvato }));
    } catch (e) { /* the question before already said what is at stake */ }
}

function recuperaSostituito() {
    let v;
    try { v = JSON.parse(localStorage.getItem(CHIAVE_SOSTITUITO)); } catch (e) { v = null; }
    if (!v) return;
    if (modificato()) conservaSostituito();
    else localStorage.removeItem(CHIAVE_SOSTITUITO);
    imposta(leggi(v.testo), v.nome, v.salvato);
    barra("Recuperato lo schema «" + v.nome + ".er».");
}

// Before the open schema is replaced: with unsaved changes, ask; a yes keeps it recoverable.
async function lasciaSchema(perche) {
    if (!modificato()) return true;
    const si = await domanda("Le modifiche a «" + stato.nome + ".er» non sono salvate. " + perche +
        " Lo schema attuale resterà recuperabile.", "Continua");
    if (si) conservaSostituito();
    return si;
}

async function apriByte(nomeFile, byte, origine, maniglia) {
    let schema;
    try {
        let testo;
        try {
            testo = new TextDecoder("utf-8", { fatal: true }).decode(byte);
        } catch (e) {
            throw new ErroreFile("il contenuto non è testo UTF-8.");
        }
        schema = leggi(testo.replace(/^\uFEFF/, ""));
    } catch (e) {
        if (!(e instanceof ErroreFile)) throw e;
        avviso("Impossibile aprire «" + nomeFile + "»: " + e.message + " Lo schema aperto non è stato toccato.");
        corpo.dataset.stato = "errore";
        return false;
    }
    const sostituito = modificato();
    if (!(await lasciaSchema("Aprire «" + nomeFile + "» al suo posto?"))) return false;
    imposta(schema, nomeSenzaEstensione(nomeFile));
    stato.maniglia = maniglia || null;
    corpo.dataset.stato = "aperto";
    corpo.dataset.origine = origine;
    avviso(sostituito ? "Aperto «" + nomeFile + "». Lo schema che aveva modifiche non salvate si può recuperare." : "", "info",
        sostituito ? [["Recupera lo schema sostituito", recuperaSostituito]] : []);
    barra("Aperto «" + nomeFile + "».");
    salvaLocale();
    return true;
}

async function apriFile(file, maniglia) {
    if (!file) return;
    let buf;
    try {
        buf = await file.arrayBuffer();
    } catch (e) {
        avviso("Impossibile leggere il file «" + file.name + "».");
        corpo.dataset.stato = "errore";
        return;
    }
    await apriByte(file.name, new Uint8Array(buf), "locale", maniglia);
}

const scelta = $("scelta-file");
scelta.addEventListener("change", () => {
    const f = scelta.files && scelta.files[0];
    scelta.value = "";
    apriFile(f, null);
});

function scarica(nomeFile, blob) {
    const url = URL.createObjectURL(blob);
    const a = document.createElement("a");
    a.href = url;
    a.download = nomeFile;
    a.hidden = true;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function segnaSalvato() {
    stato.salvato = stato.storia.attuale;
    aggiornaTitolo();
    salvaLocale();
}

const azioni = {
    nuovo: async () => {
        if (!(await lasciaSchema("Iniziare un nuovo schema?"))) return;
        imposta(schemaVuoto(), "senza nome");
        corpo.dataset.stato = "vuoto";
        delete corpo.dataset.origine;
    },
    apri: async () => {
        // With the File System Access API the file opened can be saved in place. A browser under
        // automation cannot be answered through that picker, so it gets the file input instead.
        if (typeof window.showOpenFilePicker === "function" && !navigator.webdriver) {
            try {
                const [h] = await window.showOpenFilePicker({ types: [{ description: "Schema E-R", accept: { "application/json": [".er"] } }] });
                await apriFile(await h.getFile(), h);
            } catch (e) {
                if (e.name !== "AbortError") scelta.click();
            }
        } else {
            scelta.click();
        }
    },
    salva: async () => {
        const testo = serializza(stato.schema);
        if (stato.maniglia) {
            try {
                const w = await stato.maniglia.createWritable();
                await w.write(testo);
                await w.close();
                segnaSalvato();
                barra("Salvato «" + stato.nome + ".er».");
                return;
            } catch (e) {
                stato.maniglia = null; // saved as a download below
            }
        }
        scarica(stato.nome + ".er", new Blob([testo], { type: "application/json" }));
        segnaSalvato();
        barra("Scaricato «" + stato.nome + ".er».");
    },
    salvaCome: () => {
        const campo = document.createElement("input");
        const velo = $("domanda");
        $("domanda-testo").textContent = "Nome del file:";
        campo.type = "text";
        campo.value = stato.nome;
        campo.setAttribute("aria-label", "Nome del file");
        $("domanda-testo").appendChild(campo);
        $("domanda-si").textContent = "Salva";
        velo.hidden = false;
        campo.focus();
        campo.select();
        const chiudi = (ok) => {
            velo.hidden = true;
            $("domanda-si").onclick = $("domanda-no").onclick = campo.onkeydown = null;
            const nome = campo.value.trim().replace(/\.er$/i, "").replace(/[\\/:*?"<>|]/g, "_");
            if (ok && nome) {
                stato.nome = nome;
                stato.maniglia = null;
                azioni.salva();
            }
            tela.focus();
        };
        campo.onkeydown = (e) => { if (e.key === "Enter") chiudi(true); else if (e.key === "Escape") chiudi(false); e.stopPropagation(); };
        $("domanda-si").onclick = () => chiudi(true);
        $("domanda-no").onclick = () => chiudi(false);
    },
    annulla, ripeti,
    nuovaEntita: () => nuovaEntita(),
    nuovaRelazione: () => nuovaRelazione(),
    nuovoAttributo: () => nuovoAttributo(),
    collega: collegaScelti,
    nuovaGeneralizzazione,
    adatta,
    disponi: async () => {
        barra("Disposizione in corso…");
        try {
            const pos = await disponi(stato.schema);
            cambia((s, i) => { for (const [id, p] of pos) { const x = i.get(id).obj; x.x = M.aGriglia(p.x); x.y = M.aGriglia(p.y); } });
            adatta();
            barra("Schema disposto.");
        } catch (e) {
            barra("Disposizione automatica non riuscita.");
        }
    },
    verifica: () => mostraVerifica(),
    traduci: () => mostraTraduzione(),
    esportaSvg: () => scarica(stato.nome + ".svg", new Blob([svgCompleto(stato.schema)], { type: "image/svg+xml" })),
    esportaPng: async () => {
        try {
            scarica(stato.nome + ".png", await scaricaPng(stato.schema, Math.max(2, 2 * (window.devicePixelRatio || 1))));
        } catch (e) {
            avviso("Impossibile creare l'immagine PNG.");
        }
    },
    stampa: () => window.print(),
};

for (const b of document.querySelectorAll("[data-azione]")) {
    b.addEventListener("click", () => azioni[b.dataset.azione]());
}

// Drag and drop of a file; keeps the engine from navigating to it.
function conFile(e) {
    const t = e.dataTransfer && e.dataTransfer.types;
    return !!t && Array.prototype.indexOf.call(t, "Files") >= 0;
}
document.addEventListener("dragover", (e) => {
    if (!conFile(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = "copy";
    corpo.classList.add("trascina");
});
document.addEventListener("dragleave", (e) => { if (!e.relatedTarget) corpo.classList.remove("trascina"); });
document.addEventListener("drop", (e) => {
    if (!conFile(e)) return;
    e.preventDefault();
    corpo.classList.remove("trascina");
    const item = e.dataTransfer.items && e.dataTransfer.items[0];
    const file = e.dataTransfer.files[0];
    const maniglia = item && typeof item.getAsFileSystemHandle === "function" ? item.getAsFileSystemHandle() : null;
    Promise.resolve(maniglia).catch(() => null).then((h) => apriFile(file, h && h.kind === "file" ? h : null));
});

window.addEventListener("beforeunload", (e) => {
    salvaLocale();
    if (modificato()) {
        e.preventDefault();
        e.returnValue = "";
    }
});
window.addEventListener("pagehide", salvaLocale);

// --- Verifica e Traduci -------------------------------------------------------------

// The open panel of results follows the schema.
let risultati = null;
function aggiornaRisultati() {
    if (risultati === "verifica") mostraVerifica();
    else if (risultati === "traduci") mostraTraduzione();
}

function mostraRisultati(titolo, html) {
    $("risultati-titolo").textContent = titolo;
    $("risultati-corpo").innerHTML = html;
    $("risultati").hidden = false;
}
function chiudiRisultati() {
    $("risultati").hidden = true;
}
$("risultati-chiudi").addEventListener("click", chiudiRisultati);

function mostraVerifica() {
    risultati = "verifica";
    const problemi = verifica(stato.schema);
    let html;
    if (!problemi.length) {
        html = '<p class="tutto-bene">Nessun problema trovato.</p>';
    } else {
        html = '<ul class="problemi">' + problemi.map((p) =>
            `<li><button type="button" class="problema livello-${p.livello}" data-ids="${esc(p.ids.join(" "))}" data-tipo="${esc(p.tipo)}">` +
            `<span class="livello">${p.livello === "errore" ? "Errore" : "Avviso"}</span> ${esc(p.testo)}</button></li>`).join("") + "</ul>";
    }
    mostraRisultati("Verifica: " + (problemi.length === 1 ? "1 problema" : problemi.length + " problemi"), html);
}

let ultimaTraduzione = null;
function mostraTraduzione() {
    risultati = "traduci";
    const strategie = stato.schema.generalizzazioni.map((g) => {
        const padre = stato.schema.entita.find((e) => e.id === g.padre);
        return `<label>Generalizzazione di «${esc(padre.nome)}»: <select data-gen="${esc(g.id)}">` +
            [["padre", "accorpa i figli nel padre"], ["figli", "accorpa il padre nei figli"], ["relazioni", "sostituisci con relazioni"]]
                .map(([v, t]) => `<option value="${v}"${g.strategia === v ? " selected" : ""}>${t}</option>`).join("") + "</select></label>";
    }).join("");
    let html;
    try {
        const tabelle = traduci(stato.schema);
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
    mostraRisultati("Traduzione nel modello relazionale", html);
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

$("risultati-corpo").addEventListener("click", async (e) => {
    const prob = e.target.closest(".problema");
    if (prob) {
        const ids = prob.dataset.ids.split(" ").filter((id) => stato.indice.has(id));
        if (ids.length) mostra(ids[0]);
        scegli(ids);
        return;
    }
    const copia = e.target.closest("[data-copia]");
    const giu = e.target.closest("[data-scarica]");
    if ((copia || giu) && ultimaTraduzione) {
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
            scarica(stato.nome + (quale === "sql" ? ".sql" : "-relazionale.txt"), new Blob([testo], { type: "text/plain" }));
        }
    }
});
$("risultati-corpo").addEventListener("change", (e) => {
    const s = e.target.closest("select[data-gen]");
    if (!s) return;
    cambia((schema, i) => { i.get(s.dataset.gen).obj.strategia = s.value; });
    $("risultati-corpo").querySelector(`select[data-gen="${CSS.escape(s.dataset.gen)}"]`)?.focus();
});

// --- stampa ---------------------------------------------------------------------------

window.addEventListener("beforeprint", () => {
    const img = document.createElement("img");
    img.id = "per-stampa";
    img.alt = "Schema " + stato.nome;
    img.src = "data:image/svg+xml;charset=utf-8," + encodeURIComponent(svgCompleto(stato.schema));
    corpo.appendChild(img);
});
window.addEventListener("afterprint", () => { const i = $("per-stampa"); if (i) i.remove(); });

// --- file passati dal programma ----------------------------------------------------------

function daBase64(s) {
    const bin = atob(s); // throws when the text is not valid base64
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
}

// Hand-offs one after the other: each waits for the one before (and for its question).
let codaEsterni = Promise.resolve();
function riceviEsterno(obj) {
    codaEsterni = codaEsterni.then(async () => {
        let nome, dati;
        try {
            if (!obj || typeof obj !== "object" || typeof obj.nome64 !== "string" || typeof obj.dati !== "string") {
                throw new Error("campi mancanti");
            }
            nome = new TextDecoder("utf-8", { fatal: true }).decode(daBase64(obj.nome64));
            if (!nome) throw new Error("nome vuoto");
            dati = daBase64(obj.dati);
        } catch (err) {
            avviso("Il file passato dal programma non è leggibile: i dati ricevuti sono incompleti o danneggiati.");
            corpo.dataset.stato = "errore";
            return;
        }
        await apriByte(nome, dati, "esterno", null);
    });
    return codaEsterni;
}

// --- avvio ------------------------------------------------------------------------------

function ripristina() {
    let v;
    try { v = JSON.parse(localStorage.getItem(CHIAVE_LAVORO) || "null"); } catch (e) { v = null; }
    if (!v || typeof v.testo !== "string" || v.testo === v.salvato) return;
    try {
        imposta(leggi(v.testo), String(v.nome || "senza nome"), typeof v.salvato === "string" ? v.salvato : "");
    } catch (e) {
        return;
    }
    corpo.dataset.stato = "ripristinato";
    avviso("È stato ripristinato il lavoro non salvato su «" + stato.nome + ".er».", "info");
}

const stileTela = document.createElement("style");
stileTela.textContent = STILE_SVG;
document.head.appendChild(stileTela);
applicaVista();
ripristina();
disegna();
dopo();

window.Schemora = {
    riceviEsterno,
    // For the tests and the benchmark: the schema's text, and opening a text as a file.
    testo: () => stato.storia.attuale,
    apriTesto: (nome, testo) => apriByte(nome, new TextEncoder().encode(testo), "locale", null),
    annulla, ripeti,
};
(window.erInAttesa || []).splice(0).forEach(riceviEsterno);

// #apri=NOME carica lo script NOME dalla stessa cartella della pagina.
// Si accetta solo un nome di file semplice: niente percorsi, schemi,
// codifiche percentuali, query o frammenti.
const NOME_SCRIPT = /^[A-Za-z0-9_-][A-Za-z0-9._-]*\.js$/;
const caricati = {};

function controllaFrammento() {
    const h = location.hash;
    if (h.indexOf("#apri=") !== 0) return;
    const nome = h.slice(6);
    if (!NOME_SCRIPT.test(nome) || caricati[nome]) return;
    caricati[nome] = true;
    const s = document.createElement("script");
    s.src = nome;
    s.onerror = () => {
        avviso("Impossibile caricare il file passato dal programma.");
        corpo.dataset.stato = "errore";
    };
    document.body.appendChild(s);
}

controllaFrammento();
window.addEventListener("hashchange", controllaFrammento);

// --- collegamenti esterni ------------------------------------------------------------------
// Dentro il programma i link verso altri siti non navigano nella finestra:
// si chiede al programma di aprirli nel browser predefinito.

function ospite() {
    const c = window.chrome;
    return !!(c && c.webview && typeof c.webview.postMessage === "function");
}

function gestisciLink(e) {
    if (e.defaultPrevented || (e.type === "auxclick" && e.button !== 1)) return;
    if (!ospite()) return;
    const a = e.target && e.target.closest ? e.target.closest("a[href]") : null;
    if (!a) return;
    let url;
    try { url = new URL(a.getAttribute("href"), document.baseURI); } catch (_) { return; }
    if (url.origin === location.origin && url.origin !== "null") return;
    e.preventDefault();
    window.chrome.webview.postMessage("apri:" + url.href);
}

document.addEventListener("click", gestisciLink);
document.addEventListener("auxclick", gestisciLink);
