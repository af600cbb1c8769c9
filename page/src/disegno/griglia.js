// Where the elements of a large schema are, in a coarse grid, so that the view finds what is
// near the area it draws without looking at every element (disegno.js's attorno then tests each
// one found exactly). Each entity and relationship is kept in the cells that its generous box
// (ingombro), grown by what attorno allows, covers; a relationship's box takes in its entities'.
// The grid is made for one state of the lists: after a step that adds, removes or reconnects
// elements a new one is made; after one that only changes elements, tocca(radice) puts each
// changed element (and the relationships of a changed entity) where it now is.
import { ingombro } from "./disegno.js";

/** @typedef {import("../modello/schema").Letto<import("../modello/schema").Entita>} EntitaL */
/** @typedef {import("../modello/schema").Letto<import("../modello/schema").Relazione>} RelazioneL */
/** @typedef {EntitaL | RelazioneL} Forma */

const LATO = 4096; // a cell's side, in model units
const MOLTE = 256; // an element over more cells than this is looked at every time instead
// A cell's column or row; beyond a few million units from the origin every box counts as large.
/** @param {number} v */
const cella = (v) => { const c = Math.floor(v / LATO); return c >= -4000 && c <= 4000 ? c : NaN; };

export class IndiceVista {
    /** @type {(id: string) => EntitaL | null | undefined} */
    #entitaDi;
    /** @type {Map<number, Set<Forma>>} cell key -> the elements there */
    #celle = new Map();
    /** @type {Set<Forma>} elements over too many cells */
    #grandi = new Set();
    /** @type {Map<Forma, number>} element -> its place in its list */
    #ordine = new Map();
    /** @type {Map<EntitaL, RelazioneL[]>} entity -> the relationships it takes part in */
    #relazioniDi = new Map();

    // entitaDi(id): the entity of that id.
    /**
     * @param {import("../modello/schema").Letto<import("../modello/schema").Schema>} schema
     * @param {(id: string) => EntitaL | null | undefined} entitaDi
     */
    constructor(schema, entitaDi) {
        this.schema = schema;
        this.#entitaDi = entitaDi;
        schema.entita.forEach((e, i) => { this.#ordine.set(e, i); this.#metti(e); });
        schema.relazioni.forEach((r, i) => {
            for (const p of r.partecipazioni) {
                const e = entitaDi(p.entita);
                if (!e) continue;
                const di = this.#relazioniDi.get(e);
                if (!di) this.#relazioniDi.set(e, [r]);
                else if (di[di.length - 1] !== r) di.push(r);
            }
            this.#ordine.set(r, i);
            this.#metti(r);
        });
    }

    // The box attorno tests an element by, grown as it grows it.
    /**
     * @param {Forma} x
     * @returns {import("./forme").Riquadro}
     */
    scatola(x) {
        const b = ingombro(x);
        const s = { x0: b.x0 - 760, y0: b.y0 - 760, x1: b.x1 + 760, y1: b.y1 + 760 };
        if (!(x.partecipazioni)) return s;
        const u = { ...b };
        for (const p of x.partecipazioni) {
            const e = this.#entitaDi(p.entita);
            if (!e) continue;
            const q = ingombro(e);
            u.x0 = Math.min(u.x0, q.x0); u.y0 = Math.min(u.y0, q.y0); u.x1 = Math.max(u.x1, q.x1); u.y1 = Math.max(u.y1, q.y1);
        }
        return { x0: Math.min(s.x0, u.x0 - 360), y0: Math.min(s.y0, u.y0 - 360), x1: Math.max(s.x1, u.x1 + 360), y1: Math.max(s.y1, u.y1 + 360) };
    }

    // Puts x in the cells its box covers now. The cells it covered before keep it: attorno tests
    // each candidate exactly, so one that is no longer near only costs that test.
    /** @param {Forma} x */
    #metti(x) {
        const s = this.scatola(x);
        const gx0 = cella(s.x0), gx1 = cella(s.x1), gy0 = cella(s.y0), gy1 = cella(s.y1);
        // A box that is not made of numbers (a position being typed in), or too large, is looked at every time.
        if (!((gx1 - gx0 + 1) * (gy1 - gy0 + 1) <= MOLTE)) {
            this.#grandi.add(x);
            return;
        }
        this.#grandi.delete(x);
        for (let gx = gx0; gx <= gx1; gx++) {
            for (let gy = gy0; gy <= gy1; gy++) {
                const k = gx * 8192 + gy;
                let c = this.#celle.get(k);
                if (!c) this.#celle.set(k, (c = new Set()));
                c.add(x);
            }
        }
    }

    // The top-level element radice has changed.
    /** @param {unknown} radice */
    tocca(radice) {
        const x = /** @type {Forma} */ (radice);
        if (!this.#ordine.has(x)) return;
        this.#metti(x);
        for (const r of this.#relazioniDi.get(/** @type {EntitaL} */ (x)) || []) this.#metti(r);
    }

    // The entities and relationships whose box may reach the area, each list in the schema's order.
    /** @param {import("./forme").Riquadro} area */
    candidati(area) {
        const gx0 = cella(area.x0), gx1 = cella(area.x1), gy0 = cella(area.y0), gy1 = cella(area.y1);
        let trovati;
        if ((gx1 - gx0 + 1) * (gy1 - gy0 + 1) <= this.#celle.size) {
            trovati = new Set(this.#grandi);
            for (let gx = gx0; gx <= gx1; gx++) {
                for (let gy = gy0; gy <= gy1; gy++) {
                    const c = this.#celle.get(gx * 8192 + gy);
                    if (c) for (const x of c) trovati.add(x);
                }
            }
        } else {
            // An area over more cells than there are: every element.
            trovati = this.#ordine.keys();
        }
        /** @type {EntitaL[]} */
        const entita = [];
        /** @type {RelazioneL[]} */
        const relazioni = [];
        for (const x of trovati) {
            if (x.partecipazioni) relazioni.push(x); else entita.push(/** @type {EntitaL} */ (x));
        }
        /** @param {Forma} x */
        const posto = (x) => /** @type {number} */ (this.#ordine.get(x));
        entita.sort((a, b) => posto(a) - posto(b));
        relazioni.sort((a, b) => posto(a) - posto(b));
        return { entita, relazioni, posto };
    }
}
