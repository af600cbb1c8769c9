// The layout worker: ELK's layered algorithm, off the editor's thread. build.mjs puts this script
// after ELK's own worker script (elkjs/lib/elk-worker.min.js), which has installed, as the
// worker's onmessage, ELK's dispatcher of its commands ({ id, cmd, ... }); that dispatcher
// answers each command at once, through the worker's postMessage ({ id, data } or { id, error }).
// Messages in: { id, grafo } (an ELK graph). Messages out: { pronto: true } once the library is
// loaded; then, for each graph, { id, posizioni, ms } with the top-left corner of each child
// ([id, x, y], in the graph's order) and the time ELK took, or { id, errore } with the reason it
// failed. Only the positions go back: the editor draws its own lines.
const elk = self.onmessage;
const posta = self.postMessage.bind(self);
let risposta = null;
self.postMessage = (m) => { risposta = m; };

// ELK knows no algorithm until one is registered: only the layered one is used.
elk({ data: { id: 0, cmd: "register", algorithms: ["layered"] } });
if (!risposta || risposta.error !== undefined) throw new Error("ELK non ha registrato il suo algoritmo");

self.onmessage = (evento) => {
    const { id, grafo } = evento.data;
    const t0 = performance.now();
    risposta = null;
    elk({ data: { id, cmd: "layout", graph: grafo } });
    const ms = performance.now() - t0;
    if (!risposta || risposta.error !== undefined || !risposta.data) {
        const e = risposta && risposta.error;
        posta({ id, errore: String((e && e.message) || e || "nessuna risposta da ELK") });
    } else {
        posta({ id, posizioni: (risposta.data.children || []).map((n) => [n.id, n.x, n.y]), ms });
    }
};
posta({ pronto: true });
