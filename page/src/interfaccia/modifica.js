// The editing operations the commands and the gestures run: new elements, connections,
// generalizations, deleting, copy and paste, nudging. Each is one step of the document.
import * as M from "../modello/modello.js";
import { scatola } from "../disegno/disegno.js";
import { postoLiberoVicino, zonaRicerca } from "../disegno/geometria.js";

/** @typedef {import("../modello/schema").Entita} Entita */
/** @typedef {import("../modello/schema").Relazione} Relazione */
/** @typedef {import("../modello/schema").ElementoVivo} ElementoVivo */
/** @typedef {import("../disegno/forme").Punto} Punto */
// The element of that id as a change finds it, which the change knows to be there.
/** @type {(i: { get(id: string): ElementoVivo | null | undefined }, id: string) => ElementoVivo} */
const vivo = (i, id) => /** @type {ElementoVivo} */ (i.get(id));

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaModifica(ed) {
    const { cambia, schemaAttuale, trova } = ed.documento;
    const scelta = ed.scelta;
    const { elementiScelti, quante, soloScelto } = ed.scelta;
    const { centroVisibile, ingombri, mostraElemento, nuovoInVista, postoAttributo, visibile } = ed.vista;
    const { barra } = ed.avvisi;
    const { rinomina } = ed.rinomina;
    // What was copied, as the text of a piece of schema; the next paste goes a step further.
    /** @type {string | null} */
    let appunti = null;

    // The top-left corner of a free place for the new element nuovo, in view, as near to vicino as
    // can be (by default near what is chosen, or the middle of the view); for a relationship, its
    // lines to the entities collegate run into nothing. Room is left on each side for the name
    // typed next to widen the shape.
    /**
     * @param {{ nome: string, partecipazioni?: unknown[] }} nuovo
     * @param {Punto} [vicino]
     * @param {number} [margine]
     * @param {{ x: number, y: number, nome: string, partecipazioni?: unknown }[]} [collegate]
     * @returns {Punto}
     */
    function postoLibero(nuovo, vicino, margine = 40, collegate = []) {
        // Only its size counts here, which its name gives.
        const b = scatola(/** @type {import("../disegno/disegno.js").Misurabile} */ (nuovo));
        const piu = 30;
        const raggi = collegate.map((e) => { const s = scatola(e); return { x: s.x + s.w / 2, y: s.y + s.h / 2 }; });
        const richiesta = { w: b.w + 2 * piu, h: b.h, vicino: vicino || vicinoScelta(), raggi, margine };
        const { occupati, segmenti } = ingombri(zonaRicerca(richiesta));
        const q = postoLiberoVicino({ ...richiesta, occupati, segmenti, area: visibile() });
        return { x: q.x + piu, y: q.y };
    }
    const ENTITA_NUOVA = () => ({ nome: M.nomeLibero(schemaAttuale(), "Entità"), attributi: [] });
    const RELAZIONE_NUOVA = () => ({ nome: M.nomeLibero(schemaAttuale(), "Relazione"), attributi: [], partecipazioni: [] });

    // The centre of the first chosen entity or relationship (of the owner of a chosen attribute),
    // when it is in view; else the middle of the view.
    function vicinoScelta() {
        const v = visibile();
        for (const x of elementiScelti()) {
            const o = x.specie === "entita" || x.specie === "relazione" ? x.obj : x.specie === "attributo" ? x.di : null;
            if (!o) continue;
            const b = scatola(o);
            const c = { x: b.x + b.w / 2, y: b.y + b.h / 2 };
            if (c.x >= v.x0 && c.x <= v.x1 && c.y >= v.y0 && c.y <= v.y1) return c;
        }
        return centroVisibile();
    }

    // After a creation: the new element in view, should it have found no room there.
    /** @param {string} id */
    function inVista(id) {
        mostraElemento(id);
    }

    const entitaScelte = () => /** @type {Extract<import("../modello/schema").Elemento, { specie: "entita" }>[]} */ (elementiScelti().filter((x) => x.specie === "entita"));

    // A new entity at p (model coordinates), or at a free place in view; chosen and named in place.
    /** @param {Punto} [p] */
    function aggiungiEntita(p) {
        const nuova = ENTITA_NUOVA();
        const c = p ? { x: p.x - 55, y: p.y - 24 } : postoLibero(nuova);
        const e = cambia("nuova entità", (s, i) => M.nuovaEntita(s, i, c.x, c.y, nuova.nome));
        inVista(e.id);
        scelta.scegli([e.id]);
        rinomina(e.id, true);
    }

    /** @param {Punto} [p] */
    function aggiungiRelazione(p) {
        // Between the chosen entities, when there are any, which it then connects.
        const ent = entitaScelte();
        const scelte = ent.map((x) => scatola(x.obj));
        const mezzo = scelte.length >= 2 && {
            x: scelte.reduce((t, b) => t + b.x + b.w / 2, 0) / scelte.length,
            y: scelte.reduce((t, b) => t + b.y + b.h / 2, 0) / scelte.length,
        };
        // Between them, where nothing is: not on another relationship between the same entities.
        const nuova = RELAZIONE_NUOVA();
        const c = p ? { x: p.x - 50, y: p.y - 32 } : postoLibero(nuova, mezzo || undefined, mezzo ? 20 : 40, ent.map((x) => x.obj));
        const r = cambia("nuova relazione", (s, i) => {
            const r = M.nuovaRelazione(s, i, c.x, c.y, nuova.nome);
            // With entities chosen, the new relationship connects them.
            for (const x of ent) M.nuovaPartecipazione(i, r, vivo(i, x.obj.id).obj);
            return r;
        });
        inVista(r.id);
        scelta.scegli([r.id]);
        nominaRelazione(r);
    }

    // A new relationship named in place; after Enter, its participations' cardinalities in turn.
    /** @param {Relazione} r */
    function nominaRelazione(r) {
        rinomina(r.id, true, () => ed.cardinalita.cardinalitaInFila(r.partecipazioni.map((p) => p.id)));
    }

    // A new attribute of the element idProprietario, or of the only one chosen (of the owner of
    // the attribute chosen): named nome, or named then in place, and after Enter the next one.
    /**
     * @param {string} [idProprietario]
     * @param {string} [nome]
     */
    function aggiungiAttributo(idProprietario, nome) {
        const uno = idProprietario ? trova(idProprietario) : soloScelto();
        if (!uno) return barra("Scegli prima un'entità o una relazione.");
        const proprietario = uno.specie === "attributo" ? uno.di : uno.obj;
        if (!("attributi" in proprietario) || !proprietario.attributi) return barra("Scegli prima un'entità o una relazione.");
        const a = cambia("nuovo attributo", (s, i) => {
            // Changes go through the index given here, which records them for undo.
            const pr = /** @type {Entita | Relazione} */ (vivo(i, proprietario.id).obj);
            const a = M.nuovoAttributo(i, pr);
            if (nome) a.nome = nome;
            nuovoInVista(a.id);
            // The first attribute of an entity without an identifier becomes its identifier.
            if (!pr.partecipazioni && pr.identificatore.attributi.length === 0 &&
                pr.identificatore.relazioni.length === 0 && pr.attributi.length === 1) {
                pr.identificatore.attributi.push(a.id);
            }
            return a;
        });
        scelta.scegli([a.id]);
        if (!nome) rinomina(a.id, true, () => ed.rinomina.prossimoAttributo(proprietario.id));
    }

    // Connects the element daId to aId: two entities get a new relationship between them (the same
    // one twice, a recursive one); an entity and a relationship, a participation.
    /**
     * @param {string} daId
     * @param {string} aId
     */
    function collega(daId, aId) {
        const da = trova(daId), a = trova(aId);
        if (!da || !a || daId === aId && da.specie === "relazione") return;
        if (da.specie === "entita" && a.specie === "entita") {
            // Between the two, or beside the one, where nothing is.
            const b1 = scatola(da.obj), b2 = scatola(a.obj);
            const vicino = daId === aId ? { x: b1.x + b1.w + 130, y: b1.y + 32 } : { x: (b1.x + b1.w / 2 + b2.x + b2.w / 2) / 2, y: (b1.y + b1.h / 2 + b2.y + b2.h / 2) / 2 };
            const nuova = RELAZIONE_NUOVA();
            const c = postoLibero(nuova, vicino, 20, [da.obj, a.obj]);
            const r = cambia("nuova relazione", (s, i) => {
                const r = M.nuovaRelazione(s, i, c.x, c.y, nuova.nome);
                M.nuovaPartecipazione(i, r, da.obj);
                M.nuovaPartecipazione(i, r, a.obj);
                return r;
            });
            inVista(r.id);
            scelta.scegli([r.id]);
            nominaRelazione(r);
            return;
        }
        const rel = da.specie === "relazione" ? da : a.specie === "relazione" ? a : null;
        const ent = da.specie === "entita" ? da : a.specie === "entita" ? a : null;
        if (!rel || !ent) return;
        const p = cambia("nuova partecipazione", (s, i) => M.nuovaPartecipazione(i, /** @type {Relazione} */ (vivo(i, rel.obj.id).obj), ent.obj));
        scelta.scegli([p.id]);
    }

    function collegaScelti() {
        const sc = elementiScelti();
        const rel = sc.filter((x) => x.specie === "relazione");
        const ent = sc.filter((x) => x.specie === "entita");
        if (rel.length === 1 && ent.length >= 1) {
            const ultima = cambia("nuova partecipazione", (s, i) => {
                let p;
                for (const e of ent) p = M.nuovaPartecipazione(i, /** @type {Relazione} */ (vivo(i, rel[0].obj.id).obj), e.obj);
                return /** @type {import("../modello/schema").Partecipazione} */ (p);
            });
            scelta.scegli([ultima.id]);
        } else if (rel.length === 0 && ent.length >= 1 && ent.length <= 2) {
            collega(ent[0].obj.id, (ent[1] || ent[0]).obj.id);
        } else {
            barra("Per collegare scegli una relazione e le sue entità, oppure una o due entità.");
        }
    }

    // A generalization of the entity chosen first, with the others as its children.
    function aggiungiGeneralizzazione() {
        const ordine = entitaScelte();
        if (ordine.length < 2) return barra("Scegli prima il padre, poi con Maiusc+clic i figli.");
        const g = cambia("nuova generalizzazione", (s, i) => M.nuovaGeneralizzazione(s, i, ordine[0].obj, ordine.slice(1).map((x) => x.obj)));
        scelta.scegli([g.id]);
    }

    function eliminaScelti() {
        if (!quante()) return;
        const ids = scelta.scelte();
        cambia("eliminazione", (s, i, grezzo) => M.elimina(s, ids, grezzo));
    }

    // Removes one element (and what hangs on it).
    /** @param {string} id */
    function eliminaElemento(id) {
        cambia("eliminazione", (s, i, grezzo) => M.elimina(s, [id], grezzo));
    }

    // Copies the chosen entities and relationships; false when there are none.
    function copiaScelti() {
        const ids = elementiScelti().filter((x) => x.specie === "entita" || x.specie === "relazione").map((x) => x.obj.id);
        if (!ids.length) return false;
        appunti = JSON.stringify(M.copia(schemaAttuale(), ids));
        return true;
    }

    function tagliaScelti() {
        if (copiaScelti()) eliminaScelti();
    }

    function incollaAppunti() {
        const testo = appunti;
        if (!testo) return;
        const ids = cambia("incolla", (s, i, grezzo) => M.incolla(s, i, JSON.parse(testo), 40, 40, grezzo));
        // The next paste goes a step further.
        /** @type {import("../modello/schema").Pezzo} */
        const pezzo = JSON.parse(testo);
        for (const x of [...pezzo.entita, ...pezzo.relazioni]) { x.x += 40; x.y += 40; }
        appunti = JSON.stringify(pezzo);
        scelta.scegli(ids);
    }

    // What a move of the selection moves, taken where it is now: the chosen entities and
    // relationships, and the chosen attributes and components whose owner does not move with them
    // (they get a stored offset). Returns null when nothing moves, else applica(indice, dx, dy, modo):
    // everything at its place at the start plus (dx, dy); entities and relationships on the grid
    // with modo "griglia", on whole units with "intero", exactly moved by (dx, dy) with "esatto".
    function preparaSpostamento() {
        const sc = elementiScelti();
        const forme = sc.filter((x) => x.specie === "entita" || x.specie === "relazione").map((x) => ({ id: x.obj.id, x: x.obj.x, y: x.obj.y }));
        const mosse = new Set(forme.map((f) => f.id));
        for (const x of sc) if (x.specie === "attributo") mosse.add(x.obj.id);
        /** @type {{ id: string, x: number, y: number, origine: Punto }[]} */
        const attributi = [];
        for (const x of sc) {
            if (x.specie !== "attributo" && x.specie !== "componente") continue;
            // A component's attribute has its owner.
            const catena = x.specie === "attributo" ? [x.di.id] : [x.di.id, /** @type {import("../modello/schema").Proprietario} */ (/** @type {import("../modello/schema").Elemento} */ (trova(x.di.id)).di).id];
            if (catena.some((id) => mosse.has(id) && id !== x.obj.id)) continue;
            const qui = postoAttributo(x.obj.id);
            if (qui) attributi.push({ id: x.obj.id, ...qui });
        }
        if (!forme.length && !attributi.length) return null;
        const a = { griglia: M.aGriglia, intero: Math.round, esatto: (/** @type {number} */ v) => v };
        /** @type {(indice: { get(id: string): ElementoVivo | null | undefined }, dx: number, dy: number, modo: keyof typeof a) => void} */
        const applica = (indice, dx, dy, modo) => {
            for (const f of forme) {
                const o = /** @type {Entita | Relazione} */ (vivo(indice, f.id).obj);
                o.x = a[modo](f.x + dx);
                o.y = a[modo](f.y + dy);
            }
            for (const q of attributi) {
                /** @type {import("../modello/schema").Attributo} */ (vivo(indice, q.id).obj).scostamento = { x: Math.round(q.x + dx - q.origine.x), y: Math.round(q.y + dy - q.origine.y) };
            }
        };
        return applica;
    }

    // Moves what is chosen by (dx, dy): the keyboard's arrows.
    /**
     * @param {number} dx
     * @param {number} dy
     */
    function sposta(dx, dy) {
        const applica = preparaSpostamento();
        if (!applica) return;
        cambia("spostamento", (s, i) => applica(i, dx, dy, "esatto"));
    }

    function selezionaTutto() {
        const s = schemaAttuale();
        scelta.scegli([...s.entita, ...s.relazioni].map((x) => x.id));
    }

    // Tab and Shift+Tab: the next or the previous entity or relationship; false past either end.
    /** @param {boolean} avanti */
    function scorriScelta(avanti) {
        const s = schemaAttuale();
        const tutti = [...s.entita, ...s.relazioni].map((x) => x.id);
        if (!tutti.length) return false;
        const uno = soloScelto();
        let i = uno ? tutti.indexOf(uno.obj.id) : -1;
        i = avanti ? i + 1 : i < 0 ? tutti.length - 1 : i - 1;
        if (i < 0 || i >= tutti.length) return false;
        scelta.scegli([tutti[i]]);
        return true;
    }

    return { aggiungiEntita, aggiungiRelazione, aggiungiAttributo, collega, collegaScelti, aggiungiGeneralizzazione, eliminaScelti, eliminaElemento, copiaScelti, tagliaScelti, incollaAppunti, preparaSpostamento, sposta, selezionaTutto, scorriScelta };
}
