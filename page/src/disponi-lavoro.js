// The layout worker: ELK's layered algorithm, off the editor's thread. The page builds this
// script apart (build.mjs) and starts it from a Blob the first time "Disponi" is used.
// Messages in: { id, grafo } (an ELK graph). Messages out: { pronto: true } once the library is
// loaded; then, for each graph, { id, grafo, ms } with the laid-out graph and the time ELK took,
// or { id, errore } with the reason it failed.
import ELK from "elkjs/lib/elk.bundled.js";

const elk = new ELK();

// ELK's own code takes over onmessage when it finds itself in a worker; this one replaces it.
self.onmessage = async (evento) => {
    const { id, grafo } = evento.data;
    const t0 = performance.now();
    try {
        const risultato = await elk.layout(grafo);
        self.postMessage({ id, grafo: risultato, ms: performance.now() - t0 });
    } catch (e) {
        self.postMessage({ id, errore: String((e && e.message) || e) });
    }
};
self.postMessage({ pronto: true });
