// The editing operations the commands and the gestures run: new elements, connections,
// generalizations, deleting, copy and paste, nudging. Each is one step of the document.
import * as documento from "./documento.js";
import * as scelta from "./scelta.js";
import * as vista from "./vista.js";
import * as M from "./modello.js";
import { scatola, ingombro } from "./disegno.js";
import { dentro } from "./geometria.js";
import { barra } from "./avvisi.js";
import { rinomina } from "./rinomina.js";

// What was copied, as the text of a piece of schema; the next paste goes a step further.
let appunti = null;

// The middle of the view, or the first place to its right (then below) that is free.
function postoLibero(w, h) {
    const c = vista.centroVisibile();
    const schema = documento.schemaAttuale();
    const occupati = [...schema.entita, ...schema.relazioni].map(ingombro);
    for (let giro = 0; giro < 40; giro++) {
        const x = c.x - w / 2 + (giro % 5) * 180, y = c.y - h / 2 + Math.floor(giro / 5) * 120;
        const qui = { x0: x - 20, y0: y - 20, x1: x + w + 20, y1: y + h + 20 };
        if (!occupati.some((o) => dentro({ x0: o.x0 + 180, y0: o.y0 + 20, x1: o.x1 - 180, y1: o.y1 - 20 }, qui))) return { x, y };
    }
    return { x: c.x - w / 2, y: c.y - h / 2 };
}

const entitaScelte = () => scelta.elementi().filter((x) => x.tipo === "entita");

// A new entity at p (model coordinates), or at a free place in view; chosen and named in place.
export function nuovaEntita(p) {
    const c = p ? { x: p.x - 55, y: p.y - 24 } : postoLibero(110, 48);
    let e;
    documento.cambia((s, i) => { e = M.nuovaEntita(s, i, c.x, c.y); });
    scelta.scegli([e.id]);
    rinomina(e.id, true);
}

export function nuovaRelazione(p) {
    // Between the chosen entities, when there are any, which it then connects.
    const ent = entitaScelte();
    const scelte = ent.map((x) => scatola(x.obj));
    const mezzo = scelte.length >= 2 && {
        x: scelte.reduce((t, b) => t + b.x + b.w / 2, 0) / scelte.length,
        y: scelte.reduce((t, b) => t + b.y + b.h / 2, 0) / scelte.length,
    };
    const c = p || mezzo ? { x: (p || mezzo).x - 50, y: (p || mezzo).y - 32 } : postoLibero(100, 64);
    let r;
    documento.cambia((s, i) => {
        r = M.nuovaRelazione(s, i, c.x, c.y);
        // With entities chosen, the new relationship connects them.
        for (const x of ent) M.nuovaPartecipazione(i, r, i.get(x.obj.id).obj);
    });
    scelta.scegli([r.id]);
    rinomina(r.id, true);
}

// A new attribute of the element idProprietario, or of the only one chosen (of the owner of
// the attribute chosen).
export function nuovoAttributo(idProprietario) {
    const uno = idProprietario ? documento.trova(idProprietario) : scelta.soloScelto();
    if (!uno) return barra("Scegli prima un'entità o una relazione.");
    const proprietario = uno.tipo === "attributo" ? uno.di : uno.obj;
    if (!proprietario.attributi) return barra("Scegli prima un'entità o una relazione.");
    let a;
    documento.cambia((s, i) => {
        // Changes go through the index given here, which records them for undo.
        const pr = i.get(proprietario.id).obj;
        a = M.nuovoAttributo(i, pr);
        // The first attribute of an entity without an identifier becomes its identifier.
        if (!pr.partecipazioni && pr.identificatore.attributi.length === 0 &&
            pr.identificatore.relazioni.length === 0 && pr.attributi.length === 1) {
            pr.identificatore.attributi.push(a.id);
        }
    });
    scelta.scegli([a.id]);
    rinomina(a.id, true);
}

// Connects the element daId to aId: two entities get a new relationship between them (the same
// one twice, a recursive one); an entity and a relationship, a participation.
export function collega(daId, aId) {
    const da = documento.trova(daId), a = documento.trova(aId);
    if (!da || !a || daId === aId && da.tipo === "relazione") return;
    if (da.tipo === "entita" && a.tipo === "entita") {
        let r;
        documento.cambia((s, i) => {
            const b1 = scatola(da.obj), b2 = scatola(a.obj);
            const cx = daId === aId ? b1.x + b1.w + 80 : (b1.x + b1.w / 2 + b2.x + b2.w / 2) / 2 - 50;
            const cy = daId === aId ? b1.y : (b1.y + b1.h / 2 + b2.y + b2.h / 2) / 2 - 32;
            r = M.nuovaRelazione(s, i, cx, cy);
            M.nuovaPartecipazione(i, r, da.obj);
            M.nuovaPartecipazione(i, r, a.obj);
        });
        scelta.scegli([r.id]);
        rinomina(r.id, true);
        return;
    }
    const rel = da.tipo === "relazione" ? da : a.tipo === "relazione" ? a : null;
    const ent = da.tipo === "entita" ? da : a.tipo === "entita" ? a : null;
    if (!rel || !ent) return;
    let p;
    documento.cambia((s, i) => { p = M.nuovaPartecipazione(i, i.get(rel.obj.id).obj, ent.obj); });
    scelta.scegli([p.id]);
}

export function collegaScelti() {
    const sc = scelta.elementi();
    const rel = sc.filter((x) => x.tipo === "relazione");
    const ent = sc.filter((x) => x.tipo === "entita");
    if (rel.length === 1 && ent.length >= 1) {
        let ultima;
        documento.cambia((s, i) => { for (const e of ent) ultima = M.nuovaPartecipazione(i, i.get(rel[0].obj.id).obj, e.obj); });
        scelta.scegli([ultima.id]);
    } else if (rel.length === 0 && ent.length >= 1 && ent.length <= 2) {
        collega(ent[0].obj.id, (ent[1] || ent[0]).obj.id);
    } else {
        barra("Per collegare scegli una relazione e le sue entità, oppure una o due entità.");
    }
}

// A generalization of the entity chosen first, with the others as its children.
export function nuovaGeneralizzazione() {
    const ordine = entitaScelte();
    if (ordine.length < 2) return barra("Scegli prima il padre, poi con Maiusc+clic i figli.");
    let g;
    documento.cambia((s, i) => { g = M.nuovaGeneralizzazione(s, i, ordine[0].obj, ordine.slice(1).map((x) => x.obj)); });
    scelta.scegli([g.id]);
}

export function eliminaScelti() {
    if (!scelta.quante()) return;
    const ids = scelta.scelte();
    documento.cambia((s) => M.elimina(s, ids));
}

// Removes one element (and what hangs on it).
export function elimina(id) {
    documento.cambia((s) => M.elimina(s, [id]));
}

// Copies the chosen entities and relationships; false when there are none.
export function copiaScelti() {
    const ids = scelta.elementi().filter((x) => x.tipo === "entita" || x.tipo === "relazione").map((x) => x.obj.id);
    if (!ids.length) return false;
    appunti = JSON.stringify(M.copia(documento.schemaAttuale(), ids));
    return true;
}

export function tagliaScelti() {
    if (copiaScelti()) eliminaScelti();
}

export function incolla() {
    if (!appunti) return;
    let ids;
    documento.cambia((s, i) => { ids = M.incolla(s, i, JSON.parse(appunti), 40, 40); });
    // The next paste goes a step further.
    const pezzo = JSON.parse(appunti);
    for (const x of [...pezzo.entita, ...pezzo.relazioni]) { x.x += 40; x.y += 40; }
    appunti = JSON.stringify(pezzo);
    scelta.scegli(ids);
}

// Moves the chosen entities and relationships by (dx, dy).
export function sposta(dx, dy) {
    const mobili = scelta.elementi().filter((x) => x.tipo === "entita" || x.tipo === "relazione").map((x) => x.obj.id);
    if (!mobili.length) return;
    documento.cambia((s, i) => { for (const id of mobili) { const m = i.get(id).obj; m.x += dx; m.y += dy; } });
}

export function selezionaTutto() {
    const s = documento.schemaAttuale();
    scelta.scegli([...s.entita, ...s.relazioni].map((x) => x.id));
}

// Tab and Shift+Tab: the next or the previous entity or relationship; false past either end.
export function scorriScelta(avanti) {
    const s = documento.schemaAttuale();
    const tutti = [...s.entita, ...s.relazioni].map((x) => x.id);
    if (!tutti.length) return false;
    const uno = scelta.soloScelto();
    let i = uno ? tutti.indexOf(uno.obj.id) : -1;
    i = avanti ? i + 1 : i < 0 ? tutti.length - 1 : i - 1;
    if (i < 0 || i >= tutti.length) return false;
    scelta.scegli([tutti[i]]);
    return true;
}
