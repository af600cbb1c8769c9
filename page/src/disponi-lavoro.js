// The layout worker: ELK's layered algorithm, off the editor's thread. The page builds this
// script apart (build.mjs) and starts it from a Blob the first time "Disponi" is used.
// Messages in: { id, grafo } (an ELK graph). Messages out: { pronto: true } once the library is
// loaded; then, for each graph, { id, posizioni, ms } with the top-left corner of each child
// ([id, x, y], in the graph's order) and the time ELK took, or { id, errore } with the reason it
// failed. Only the positions go back: the editor draws its own lines.
import ELK from "elkjs/lib/elk.bundled.js";

const elk = new ELK();

// ELK's own code takes over onmessage when it finds itself in a worker; this one replaces it.
self.onmessage = async (evento) => {
    const { id, grafo } = evento.data;
    const t0 = performance.now();
    try {
        const risultato = await elk.layout(grafo);
        const ms = performance.now() - t0;
        self.postMessage({ id, posizioni: (risultato.children || []).map((n) => [n.id, n.x, n.y]), ms });
    } catch (e) {
        self.postMessage({ id, errore: String((e && e.message) || e) });
    }
};
self.postMessage({ pronto: true });
