// "Disponi": automatic layout with ELK's layered algorithm. Each entity and relationship is a
// node (with room for its attributes' labels), each participation and generalization an edge.
import ELK from "elkjs/lib/elk.bundled.js";
import { scatola, limiti } from "./disegno.js";

let elk = null;

export async function disponi(schema) {
    if (!elk) elk = new ELK();
    const figli = [...schema.entita, ...schema.relazioni].map((x) => {
        const b = scatola(x);
        const solo = { entita: [x], relazioni: [], generalizzazioni: [] };
        const l = limiti(x.partecipazioni ? { entita: [], relazioni: [x], generalizzazioni: [] } : solo);
        return { id: x.id, width: l.w - 40, height: l.h - 40, dx: b.x - (l.x + 20), dy: b.y - (l.y + 20) };
    });
    const archi = [];
    // Layers from the top down: a relationship below its first entity and above the others,
    // a generalization's parent above its children.
    for (const r of schema.relazioni) {
        r.partecipazioni.forEach((p, i) => archi.push(i === 0 ? { id: p.id, sources: [p.entita], targets: [r.id] } : { id: p.id, sources: [r.id], targets: [p.entita] }));
    }
    for (const g of schema.generalizzazioni) {
        for (const f of g.figli) archi.push({ id: g.id + ":" + f, sources: [g.padre], targets: [f] });
    }
    const grafo = await elk.layout({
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
    });
    const posizioni = new Map();
    for (const n of grafo.children) {
        const f = figli.find((x) => x.id === n.id);
        posizioni.set(n.id, { x: n.x + f.dx, y: n.y + f.dy });
    }
    return posizioni;
}
