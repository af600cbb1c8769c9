// The layout worker: ELK's layered algorithm, off the editor's thread. build.mjs puts this script
// after ELK's own worker script (elkjs/lib/elk-worker.min.js), which has installed, as the
// worker's onmessage, ELK's dispatcher of its commands ({ id, cmd, ... }); that dispatcher
// answers each command at once, through the worker's postMessage ({ id, data } or { id, error }).
// Messages in: { id, grafo } (an ELK graph). Messages out: { pronto: true } once the library is
// loaded; then, for each graph, { id, posizioni, ms } with the top-left corner of each child
// ([id, x, y], in the graph's order) and the time ELK took, or { id, errore } with the reason it
// failed. Only the positions go back: the editor draws its own lines.
const io = /** @type {import("./ambito").AmbitoLavoro} */ (/** @type {unknown} */ (self));
/** @typedef {{ id: number, data?: { children?: { id: string, x: number, y: number }[] }, error?: unknown }} RispostaElk */
// ELK's script has set it.
const elk = /** @type {(e: { data: unknown }) => void} */ (io.onmessage);
const posta = io.postMessage.bind(io);
/** @type {RispostaElk | null} */
let risposta = null;
io.postMessage = (/** @type {unknown} */ m) => { risposta = /** @type {RispostaElk} */ (m); };

// ELK knows no algorithm until one is registered: only the layered one is used.
elk({ data: { id: 0, cmd: "register", algorithms: ["layered"] } });
if (!risposta || /** @type {RispostaElk} */ (risposta).error !== undefined) throw new Error("ELK non ha registrato il suo algoritmo");

io.onmessage = (/** @type {MessageEvent} */ evento) => {
    const { id, grafo } = evento.data;
    const t0 = performance.now();
    risposta = null;
    elk({ data: { id, cmd: "layout", graph: grafo } });
    const ms = performance.now() - t0;
    const r = /** @type {RispostaElk | null} */ (risposta);
    if (!r || r.error !== undefined || !r.data) {
        const e = r && r.error;
        posta({ id, errore: String((e && /** @type {{ message?: string }} */ (e).message) || e || "nessuna risposta da ELK") });
    } else {
        posta({ id, posizioni: (r.data.children || []).map((n) => [n.id, n.x, n.y]), ms });
    }
};
posta({ pronto: true });
