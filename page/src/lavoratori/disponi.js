// "Disponi": automatic layout with ELK's layered algorithm. Each entity and relationship is a
// node (with room for its attributes' labels), each participation and generalization an edge.
//
// ELK is not part of the page's start: its code travels in the page compressed, in the data block
// "codice-disposizione" (build.mjs), and runs in a Web Worker (compresso.js): the first call
// starts it, and that worker unpacks the code off the editor's thread and runs ELK in a worker of
// its own; later calls reuse it. A worker that fails is dropped, and the next call starts a new one.
//
// The worker is started first: it unpacks the code while the editor's thread measures each
// shape with its attributes for the graph, a few milliseconds per task (pezzi.js).
//
// A layout can be stopped (interrompi): its worker ends, whatever it was doing, and the layout
// fails with the reason given; the next call starts a new worker.
//
// This part is made the first time "Disponi" is wanted, with the panels (pannelli-pigri.js): the
// page's own drawing and worker code is given to it.
import { aPezzi } from "../comune/pezzi.js";
import { aGriglia } from "../modello/modello.js";
import { segmentoInScatola } from "../disegno/geometria.js";

/** @template T @typedef {import("../modello/schema").Letto<T>} Letto */
/**
 * What the part uses of the page's code.
 * @typedef {{ scatola: typeof import("../disegno/disegno.js").scatola, limiti: typeof import("../disegno/disegno.js").limiti,
 *   codiceNellaPagina: typeof import("./compresso.js").codiceNellaPagina, lavoratoreCompresso: typeof import("./compresso.js").lavoratoreCompresso }} DellaPagina
 */

// This part of the editor: made once for each editor (interfaccia/pannelli.js), which passes it
// the editor as ed and the page's code it uses.
/**
 * @param {import("../parti").Editore} ed
 * @param {DellaPagina} pagina
 */
export function creaDisponi(ed, { scatola, limiti, codiceNellaPagina, lavoratoreCompresso }) {
    const { cambia, schemaAttuale, testoSchema } = ed.documento;
    const { cambiaDisegnando } = ed.vista;
    const { barra, avviso } = ed.avvisi;
    /** @type {Promise<Worker> | null} the running worker, once it has started */
    let lavoratore = null;
    let prossimo = 1;
    /** @type {Map<number, { fatto: (m: { posizioni: [string, number, number][], ms: number }) => void, errore: (e: Error) => void }>} id of a graph sent -> how it ends */
    const attese = new Map();
    // Ends the worker being started or running, with a reason; null when there is none.
    /** @type {((motivo: string) => void) | null} */
    let ferma = null;
    // Each layout's number: one stopped, or overtaken, finds out after each of its waits.
    let generazione = 0;
    /** @type {string} */
    let perche = "";

    /**
     * @param {Worker} w
     * @param {string} motivo
     */
    function lasciaLavoratore(w, motivo) {
        w.terminate();
        lascia(w);
        for (const { errore } of attese.values()) errore(new Error(motivo));
        attese.clear();
    }

    // The worker of the layouts, once started; a worker that ended is no longer it.
    /** @type {Worker | null} */
    let attuale = null;
    /** @param {Worker} w */
    function lascia(w) {
        if (attuale !== w) return;
        attuale = null;
        lavoratore = null;
        ferma = null;
    }

    /** @returns {Promise<Worker>} */
    function avviaLavoratore() {
        return new Promise((pronto, errore) => {
            const codice = codiceNellaPagina("codice-disposizione");
            if (!codice) throw new Error("la pagina non contiene il codice della disposizione");
            const { w, url } = lavoratoreCompresso(codice);
            let avviato = false;
            // A script that does not load (or throws while loading) and any later uncaught error end
            // this worker; whatever waits on it fails.
            /** @param {string} motivo */
            const interrotto = (motivo) => {
                if (!avviato) {
                    URL.revokeObjectURL(url);
                    w.terminate();
                    lascia(w);
                    errore(new Error(motivo));
                } else {
                    lasciaLavoratore(w, motivo);
                }
            };
            ferma = interrotto;
            attuale = w;
            w.onmessage = (e) => {
                const m = e.data;
                if (m && m.interrotto !== undefined) {
                    interrotto("il calcolo della disposizione si è interrotto: " + m.interrotto);
                    return;
                }
                if (m && m.pronto) {
                    avviato = true;
                    URL.revokeObjectURL(url);
                    pronto(w);
                    return;
                }
                const attesa = attese.get(m && m.id);
                if (!attesa) return;
                attese.delete(m.id);
                if (m.errore !== undefined) attesa.errore(new Error(m.errore));
                else attesa.fatto(m);
            };
            w.onerror = (e) => {
                e.preventDefault();
                interrotto("il calcolo della disposizione si è interrotto" + (e.message ? ": " + e.message : ""));
            };
        });
    }

    function lavoratorePronto() {
        if (!lavoratore) {
            const questo = lavoratore = avviaLavoratore();
            questo.catch(() => { if (lavoratore === questo) lavoratore = null; });
        }
        return lavoratore;
    }

    /**
     * @param {object} grafo
     * @returns {Promise<{ posizioni: [string, number, number][], ms: number }>}
     */
    function calcola(grafo) {
        return lavoratorePronto().then((w) => new Promise((fatto, errore) => {
            const id = prossimo++;
            attese.set(id, { fatto, errore });
            w.postMessage({ id, grafo });
        }));
    }

    // Each element as a node: the size of its shape with its attributes about it, and where its
    // shape lies in that box; one element per step.
    /**
     * @param {(Letto<import("../modello/schema").Entita> | Letto<import("../modello/schema").Relazione>)[]} elementi
     * @returns {Generator<void, { id: string, width: number, height: number, dx: number, dy: number, bw: number, bh: number }[]>}
     */
    function* nodi(elementi) {
        const figli = [];
        for (const x of elementi) {
            const b = scatola(x);
            // The element alone, as a schema of one (limiti reads only the lists).
            const solo = /** @type {Letto<import("../modello/schema").Schema>} */ (/** @type {unknown} */ (x.partecipazioni ? { entita: [], relazioni: [x], generalizzazioni: [] } : { entita: [x], relazioni: [], generalizzazioni: [] }));
            const l = limiti(solo);
            figli.push({ id: x.id, width: l.w - 40, height: l.h - 40, dx: b.x - (l.x + 20), dy: b.y - (l.y + 20), bw: b.w, bh: b.h });
            yield;
        }
        return figli;
    }

    // The new position of each element, by id; the schema itself is not touched. The time ELK took
    // is recorded as the performance measure "Disponi: calcolo". The caller finds out whether the
    // schema changed while this ran (the result is then of no use).
    /**
     * @param {Letto<import("../modello/schema").Schema>} schema
     * @returns {Promise<Map<string, { x: number, y: number }>>}
     */
    async function disponi(schema) {
        const mia = ++generazione;
        /** @type {<T>(x: T) => T} */
        const ancora = (x) => { if (mia !== generazione) throw new Error(perche); return x; };
        const avvio = lavoratorePronto();
        const elementi = [...schema.entita, ...schema.relazioni];
        /** @type {{ id: string, sources: string[], targets: string[] }[]} */
        const archi = [];
        // Layers from the top down: a relationship below its first entity and above the others,
        // a generalization's parent above its children.
        for (const r of schema.relazioni) {
            r.partecipazioni.forEach((p, i) => archi.push(i === 0 ? { id: p.id, sources: [p.entita], targets: [r.id] } : { id: p.id, sources: [r.id], targets: [p.entita] }));
        }
        for (const g of schema.generalizzazioni) {
            for (const f of g.figli) archi.push({ id: g.id + ":" + f, sources: [g.padre], targets: [f] });
        }
        const figli = ancora(await aPezzi(nodi(elementi)));
        // A worker that cannot start fails the layout here, without a second try.
        ancora(await avvio);
        const { posizioni: calcolate, ms } = ancora(await calcola({
            id: "schema",
            layoutOptions: {
                "elk.algorithm": "layered",
                "elk.direction": "DOWN",
                "elk.spacing.nodeNode": "40",
                "elk.layered.spacing.nodeNodeBetweenLayers": "70",
                "elk.edgeRouting": "POLYLINE",
            },
            children: figli.map(({ id, width, height }) => ({ id, width, height })),
            edges: archi,
        }));
        performance.measure("Disponi: calcolo", { start: performance.now() - ms, duration: ms });
        const perId = new Map(figli.map((f) => [f.id, f]));
        // Layers from the top down run tall where the schema is a long chain, and wide where it is
        // a broad one: the columns are then spread apart (or the rows), up to twice as far, towards
        // a shape that fits a page, from 4 wide by 5 high to 1.8 wide by 1 high.
        let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
        for (const [id, x, y] of calcolate) {
            const f = perId.get(id);
            if (!f || !Number.isFinite(x) || !Number.isFinite(y)) throw new Error("disposizione incompleta");
            x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x + f.width); y1 = Math.max(y1, y + f.height);
        }
        const rapporto = (x1 - x0) / (y1 - y0 || 1);
        const sx = Math.min(2, Math.max(1, 0.8 / rapporto)), sy = Math.min(2, Math.max(1, rapporto / 1.8));
        /** @type {Map<string, { x: number, y: number }>} */
        const qui = new Map(calcolate.map(([id, x, y]) => [id, { x: x * sx, y: y * sy }]));
        scansa(qui, perId, archi);
        const posizioni = new Map();
        for (const [id, q] of qui) {
            const f = /** @type {{ dx: number, dy: number }} */ (perId.get(id));
            posizioni.set(id, { x: q.x + f.dx, y: q.y + f.dy });
        }
        if (posizioni.size !== figli.length) throw new Error("disposizione incompleta");
        return posizioni;
    }

    // The lines are drawn straight from shape to shape, where ELK bends its long edges round what
    // lies between: a shape that such a line would cross is moved aside along its row, by as
    // little as clears it, where its box then overlaps no other; a few rounds, since a shape moved
    // moves its own lines. Not for a large schema, where the rounds would cost too much.
    /**
     * @param {Map<string, { x: number, y: number }>} qui the top-left corners of the boxes
     * @param {Map<string, { width: number, height: number, dx: number, dy: number, bw: number, bh: number }>} perId
     * @param {{ sources: string[], targets: string[] }[]} archi
     */
    function scansa(qui, perId, archi) {
        if (qui.size > 300) return;
        const f = (/** @type {string} */ id) => /** @type {{ width: number, height: number, dx: number, dy: number, bw: number, bh: number }} */ (perId.get(id));
        const q = (/** @type {string} */ id) => /** @type {{ x: number, y: number }} */ (qui.get(id));
        const c = (/** @type {string} */ id) => ({ x: q(id).x + f(id).dx + f(id).bw / 2, y: q(id).y + f(id).dy + f(id).bh / 2 });
        for (let giro = 0; giro < 4; giro++) {
            let mosse = 0;
            for (const { sources: [da], targets: [a] } of archi) {
                const m = c(da), n = c(a);
                if (Math.abs(n.y - m.y) < 1) continue;
                for (const id of qui.keys()) {
                    if (id === da || id === a) continue;
                    const s = { x0: q(id).x + f(id).dx - 8, y0: q(id).y + f(id).dy - 8, x1: q(id).x + f(id).dx + f(id).bw + 8, y1: q(id).y + f(id).dy + f(id).bh + 8 };
                    if (!segmentoInScatola(m, n, s)) continue;
                    // Where the line runs across the shape's rows, and the shorter way out of it.
                    const xa = (/** @type {number} */ y) => m.x + (Math.min(Math.max(y, Math.min(m.y, n.y)), Math.max(m.y, n.y)) - m.y) * (n.x - m.x) / (n.y - m.y);
                    const lo = Math.min(xa(s.y0), xa(s.y1)), hi = Math.max(xa(s.y0), xa(s.y1));
                    const via = hi - s.x0 < s.x1 - lo ? hi - s.x0 + 1 : lo - s.x1 - 1;
                    const b = { x0: q(id).x + via - 10, y0: q(id).y - 10, x1: q(id).x + via + f(id).width + 10, y1: q(id).y + f(id).height + 10 };
                    if ([...qui].some(([k, p]) => k !== id && p.x < b.x1 && p.x + f(k).width > b.x0 && p.y < b.y1 && p.y + f(k).height > b.y0)) continue;
                    q(id).x += via;
                    mosse++;
                }
            }
            if (!mosse) return;
        }
    }

    // Stops the layout under way, if any: it fails with motivo.
    /** @param {string} motivo */
    function interrompi(motivo) {
        perche = motivo;
        generazione++;
        if (ferma) ferma(motivo);
    }

    // One layout at a time; the editor stays usable meanwhile, and a new Disponi stops the one
    // under way, as "Interrompi" and a time limit do. Positions computed for a schema that has
    // changed since (an edit, another file) are not applied to it.
    /** @type {Promise<Map<string, { x: number, y: number }>> | null} */
    let disposizione = null;
    const LIMITE_DISPOSIZIONE_MS = 180000;
    // prima: the schema's text when Disponi was pressed (before this part was made, maybe).
    async function disponiSchema(prima = testoSchema()) {
        if (disposizione) interrompi("");
        const cambiato = () => testoSchema() !== prima;
        barra("Disposizione in corso…");
        avviso("Disposizione automatica in corso…", "info", [["Interrompi", () => interrompi("Disposizione interrotta: lo schema è rimasto com'era.")]]);
        const limite = setTimeout(() => interrompi("La disposizione automatica ha superato i 3 minuti ed è stata interrotta: lo schema è rimasto com'era."), LIMITE_DISPOSIZIONE_MS);
        const questa = disposizione = disponi(schemaAttuale());
        try {
            const pos = await disposizione;
            if (cambiato()) {
                barra("Lo schema è cambiato durante la disposizione: premi di nuovo Disponi.");
                return;
            }
            // The new layout is planned and drawn whole, fitted to the window, before it is applied:
            // the change and its drawing then take one short task, and show at once.
            /** @type {<T extends { id: string, x: number, y: number }>(x: T) => T} */
            const messo = (x) => { const q = pos.get(x.id); return q ? { ...x, x: aGriglia(q.x), y: aGriglia(q.y) } : x; };
            const s = schemaAttuale();
            const fatto = await cambiaDisegnando({ ...s, entita: s.entita.map(messo), relazioni: s.relazioni.map(messo) }, () => cambia("disposizione", (_, i) => {
                for (const [id, p] of pos) { const x = /** @type {{ x: number, y: number }} */ (/** @type {import("../modello/schema").ElementoVivo} */ (i.get(id)).obj); x.x = aGriglia(p.x); x.y = aGriglia(p.y); }
            }), () => !cambiato());
            if (!fatto) {
                barra("Lo schema è cambiato durante la disposizione: premi di nuovo Disponi.");
                return;
            }
            barra("Schema disposto.");
        } catch (e) {
            // Stopped: said so, unless a newer Disponi took its place (it says its own).
            const motivo = /** @type {Error} */ (e).message;
            if (questa !== disposizione) return;
            barra(motivo.startsWith("Disposizione interrotta") ? motivo : "Disposizione automatica non riuscita.");
            avviso(motivo.startsWith("Disposizione interrotta") ? "" : motivo.startsWith("La disposizione") ? motivo : "Disposizione automatica non riuscita: lo schema è rimasto com'era.");
        } finally {
            clearTimeout(limite);
            if (questa === disposizione) {
                disposizione = null;
                if (ed.pagina.$("avviso-testo").textContent === "Disposizione automatica in corso…") avviso("");
            }
        }
    }

    return { disponi, interrompi, disponiSchema };
}
