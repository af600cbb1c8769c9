// Geometry and SVG markup of the diagram. Each entity, relationship, participation and
// generalization is drawn as one string of markup; the view (vista.js) compares strings to
// touch only what changed.
import { testoCard } from "./modello.js";
import { esc, h } from "./dom.js";

const CARATTERE = '13px "Segoe UI", system-ui, "DejaVu Sans", Arial, sans-serif';
export const STILE_SVG = `
.ent rect,.rel path{fill:#fff;stroke:#1d2433;stroke-width:1.6}
.rel path{fill:#fdf6e3}
.nome{font:600 ${CARATTERE};fill:#1d2433;text-anchor:middle;dominant-baseline:central}
.att line,.att path{stroke:#1d2433;stroke-width:1.2;fill:none}
.att circle{fill:#fff;stroke:#1d2433;stroke-width:1.3}
.att circle.id{fill:#1d2433}
.att text,.card,.ruolo,.cop{font:${CARATTERE};fill:#1d2433;dominant-baseline:central}
.card{font-size:12px;fill:#2348ad}
.ruolo{font-style:italic;fill:#5b6577}
.lin{stroke:#1d2433;stroke-width:1.4;fill:none}
path.idcomp{stroke:#1d2433;stroke-width:1.3}
circle.idcomp{fill:#1d2433}
.lin.est{stroke-width:3}
.tocco{stroke:transparent;stroke-width:12;fill:none}
.gen .lin{stroke-width:1.6}
.scelto rect,.scelto path,.att.scelto circle{stroke:#2f5bd3;stroke-width:3}
.scelto .lin,.lin.scelto{stroke:#2f5bd3}
.att.scelto text{fill:#2f5bd3;font-weight:700}
.guasto rect,.guasto path{stroke:#b42318}
`;

const misure = new Map();
let contesto = null;
function misura(testo) {
    if (!contesto) {
        contesto = document.createElement("canvas").getContext("2d");
        contesto.font = CARATTERE;
    }
    return contesto.measureText(testo).width;
}

export function larghezza(testo) {
    let w = misure.get(testo);
    if (w === undefined) {
        w = Math.ceil(misura(testo));
        misure.set(testo, w);
    }
    return w;
}

// A quick, slightly generous width: the sum of its characters' widths, each measured once. For
// what needs no exact pixel (what is in view, the bounds of a large diagram), where measuring
// each of 100,000 names would take a second.
const perCarattere = new Map();
const stime = new Map();
export function larghezzaStimata(testo) {
    let w = misure.get(testo);
    if (w !== undefined) return w;
    w = stime.get(testo);
    if (w !== undefined) return w;
    let t = 0;
    for (const c of testo) {
        let k = perCarattere.get(c);
        if (k === undefined) perCarattere.set(c, (k = misura(c)));
        t += k;
    }
    w = Math.ceil(t * 1.05) + 1;
    stime.set(testo, w);
    return w;
}

export { esc };

const PASSO = 20;

function etichettaAttributo(a) {
    let t = a.nome;
    if (a.componenti && a.componenti.length) t += " (" + a.componenti.map((c) => c.nome).join(", ") + ")";
    if (!(a.min === 1 && a.max === 1)) t += " " + testoCard(a);
    return t;
}

// Box of an entity or a relationship, in model coordinates.
export function scatola(x, misuraTesto = larghezza) {
    const n = x.attributi.length;
    if (x.partecipazioni) {
        const w = Math.max(100, misuraTesto(x.nome) + 56);
        return { x: x.x, y: x.y, w, h: 64, rombo: true };
    }
    const w = Math.max(110, misuraTesto(x.nome) + 32);
    return { x: x.x, y: x.y, w, h: Math.max(48, Math.ceil(n / 2) * PASSO + 12) };
}

function centro(b) {
    return { x: b.x + b.w / 2, y: b.y + b.h / 2 };
}

function interno(b, q) {
    const c = centro(b);
    return b.rombo
        ? Math.abs(q.x - c.x) / (b.w / 2) + Math.abs(q.y - c.y) / (b.h / 2) <= 1
        : Math.abs(q.x - c.x) <= b.w / 2 && Math.abs(q.y - c.y) <= b.h / 2;
}

// Where the segment from da (inside box b) towards verso leaves b; da itself when it is outside.
function uscita(b, da, verso) {
    if (!interno(b, da)) return da;
    let dentro = 0, fuori = 1;
    for (let i = 0; i < 24; i++) {
        const t = (dentro + fuori) / 2;
        if (interno(b, { x: da.x + (verso.x - da.x) * t, y: da.y + (verso.y - da.y) * t })) dentro = t; else fuori = t;
    }
    return { x: da.x + (verso.x - da.x) * fuori, y: da.y + (verso.y - da.y) * fuori };
}

// Attributes: each a small circle at the end of a short line; on an entity alternately to the
// right and to the left, on a relationship hanging below it.
function posizioniAttributi(x, b) {
    const out = [];
    x.attributi.forEach((a, i) => {
        if (b.rombo) {
            const y = b.y + b.h + 14 + i * PASSO;
            out.push({ a, da: { x: b.x + b.w / 2, y: y - (i === 0 ? 14 : PASSO) }, spina: true, cx: b.x + b.w / 2 + 18, cy: y, lato: 1 });
        } else {
            const lato = i % 2 === 0 ? 1 : -1;
            const y = b.y + 16 + Math.floor(i / 2) * PASSO;
            const bx = lato > 0 ? b.x + b.w : b.x;
            out.push({ a, da: { x: bx, y }, cx: bx + lato * 20, cy: y, lato });
        }
    });
    return out;
}

// Level of detail: 2 everything; 1 (far out) without the labels of attributes and cardinalities,
// too small to read; 0 (farther) without the attributes either, smaller than a pixel. They are
// most of the cost of a large diagram.
export function disegnaNodo(x, identificanti, scelti, dettaglio = 2) {
    const b = scatola(x);
    let s = "";
    const cls = (x.partecipazioni ? "rel" : "ent") + (scelti.has(x.id) ? " scelto" : "");
    s += h`<g class="${cls}" data-id="${x.id}">`;
    if (b.rombo) {
        const cx = b.x + b.w / 2, cy = b.y + b.h / 2;
        s += h`<path d="M${cx} ${b.y}L${b.x + b.w} ${cy}L${cx} ${b.y + b.h}L${b.x} ${cy}Z"/>`;
    } else {
        s += h`<rect x="${b.x}" y="${b.y}" width="${b.w}" height="${b.h}"/>`;
    }
    s += h`<text class="nome" x="${b.x + b.w / 2}" y="${b.y + b.h / 2}">${x.nome}</text></g>`;
    const posizioni = dettaglio > 0 ? posizioniAttributi(x, b) : [];
    // A composite identifier: a bar across the lines of its attributes, ending in a filled circle.
    const diId = posizioni.filter((p) => identificanti.has(p.a.id));
    if (!b.rombo && diId.length > 1) {
        for (const lato of [1, -1]) {
            const ys = diId.filter((p) => p.lato === lato).map((p) => p.cy);
            if (!ys.length) continue;
            const bx = (lato > 0 ? b.x + b.w : b.x) + lato * 10;
            const fine = Math.max(...ys) + 8;
            s += h`<path class="idcomp" d="M${bx} ${Math.min(...ys) - 8}V${fine}"/><circle class="idcomp" cx="${bx}" cy="${fine}" r="3"/>`;
        }
    }
    for (const p of posizioni) {
        const a = p.a;
        const acls = "att" + (scelti.has(a.id) ? " scelto" : "");
        s += h`<g class="${acls}" data-id="${a.id}">`;
        if (p.spina) s += h`<path d="M${p.da.x} ${p.da.y}V${p.cy}H${p.cx - 4}"/>`;
        else s += h`<line x1="${p.da.x}" y1="${p.da.y}" x2="${p.cx - 4 * p.lato}" y2="${p.cy}"/>`;
        s += identificanti.has(a.id) ? h`<circle class="id" cx="${p.cx}" cy="${p.cy}" r="4"/>` : h`<circle cx="${p.cx}" cy="${p.cy}" r="4"/>`;
        const tx = p.cx + p.lato * 8;
        if (dettaglio > 1) s += h`<text x="${tx}" y="${p.cy}" text-anchor="${p.lato > 0 ? "start" : "end"}">${etichettaAttributo(a)}</text>`;
        s += "</g>";
    }
    return s;
}

// The lines of a relationship's participations; several between the same pair (a recursive
// relationship) are drawn side by side.
export function disegnaPartecipazioni(r, entitaPerId, scelti, dettaglio = 2) {
    const rb = scatola(r);
    const rc = centro(rb);
    const perEntita = new Map();
    let s = "";
    for (const p of r.partecipazioni) {
        const e = entitaPerId.get(p.entita);
        if (!e) continue;
        const k = perEntita.get(e.id) || [];
        k.push(p);
        perEntita.set(e.id, k);
    }
    for (const [eid, parti] of perEntita) {
        const e = entitaPerId.get(eid);
        const eb = scatola(e);
        const ec = centro(eb);
        const lung = Math.hypot(ec.x - rc.x, ec.y - rc.y) || 1;
        const nx = -(ec.y - rc.y) / lung, ny = (ec.x - rc.x) / lung;
        parti.forEach((p, i) => {
            // Side by side: the line between the two centres, moved sideways, cut at both shapes.
            const off = (i - (parti.length - 1) / 2) * 34;
            const a0 = { x: rc.x + nx * off, y: rc.y + ny * off };
            const b0 = { x: ec.x + nx * off, y: ec.y + ny * off };
            const da = uscita(rb, a0, b0);
            const fin = uscita(eb, b0, a0);
            const ux = (da.x - fin.x) / (Math.hypot(da.x - fin.x, da.y - fin.y) || 1);
            const uy = (da.y - fin.y) / (Math.hypot(da.x - fin.x, da.y - fin.y) || 1);
            const esterno = e.identificatore.relazioni.includes(r.id);
            const pcls = "lin" + (esterno ? " est" : "") + (scelti.has(p.id) ? " scelto" : "");
            const d = h`M${da.x.toFixed(1)} ${da.y.toFixed(1)}L${fin.x.toFixed(1)} ${fin.y.toFixed(1)}`;
            s += h`<g class="par" data-id="${p.id}"><path class="tocco" d="${d}"/><path class="${pcls}" d="${d}"/>`;
            // Labels on the outer side of the line (of the pair, for a recursive relationship).
            const lato = off < 0 ? -1 : 1;
            const lx = fin.x + ux * 24 + nx * 13 * lato;
            const ly = fin.y + uy * 24 + ny * 13 * lato;
            if (dettaglio > 1) s += h`<text class="card" data-id="${p.id}" x="${lx.toFixed(1)}" y="${ly.toFixed(1)}" text-anchor="middle">${testoCard(p)}</text>`;
            if (p.ruolo && dettaglio > 1) {
                const mx = (da.x + fin.x) / 2 + nx * 14 * lato, my = (da.y + fin.y) / 2 + ny * 14 * lato;
                s += h`<text class="ruolo" x="${mx.toFixed(1)}" y="${my.toFixed(1)}" text-anchor="middle">${p.ruolo}</text>`;
            }
            if (esterno) s += h`<circle cx="${fin.x.toFixed(1)}" cy="${fin.y.toFixed(1)}" r="4.5" fill="#1d2433"/>`;
            s += "</g>";
        });
    }
    return s;
}

export function disegnaGeneralizzazione(g, entitaPerId, scelti) {
    const padre = entitaPerId.get(g.padre);
    if (!padre) return "";
    const pb = scatola(padre);
    const figli = g.figli.map((f) => entitaPerId.get(f)).filter(Boolean);
    const px = pb.x + pb.w / 2;
    const sotto = figli.length && figli.reduce((t, f) => t + f.y, 0) / figli.length >= pb.y;
    const py = sotto ? pb.y + pb.h : pb.y;
    const jy = py + (sotto ? 28 : -28);
    const cls = "gen" + (scelti.has(g.id) ? " scelto" : "");
    let d = "";
    for (const f of figli) {
        const fb = scatola(f);
        const fx = fb.x + fb.w / 2, fy = sotto ? fb.y : fb.y + fb.h;
        d += h`M${fx} ${fy}V${(fy + jy) / 2}H${px}V${jy}`;
    }
    let s = h`<g class="${cls}" data-id="${g.id}"><path class="tocco" d="${d}M${px} ${jy}V${py}"/>`;
    s += h`<path class="lin" d="${d}"/><path class="lin" d="M${px} ${jy}V${py}" marker-end="url(#freccia)"/>`;
    const cop = "(" + (g.totale ? "t" : "p") + "," + (g.esclusiva ? "e" : "s") + ")";
    s += h`<text class="cop" x="${px + 8}" y="${(py + jy) / 2}">${cop}</text></g>`;
    return s;
}

// A generous box around an element with its attributes' labels, for leaving out what is not in view.
export function ingombro(x) {
    const b = scatola(x, larghezzaStimata);
    return { x0: b.x - 200, y0: b.y - 30, x1: b.x + b.w + 200, y1: b.y + b.h + 30 + (b.rombo ? x.attributi.length * PASSO : 0) };
}

// Bounds of the whole diagram, labels included (roughly), in model coordinates; with stima, texts
// are measured by larghezzaStimata.
export function limiti(schema, stima = false) {
    let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    const m = stima ? larghezzaStimata : larghezza;
    for (const x of [...schema.entita, ...schema.relazioni]) {
        const b = scatola(x, m);
        let sx = 0, dx = 0, giu = 0;
        for (const p of posizioniAttributi(x, b)) {
            const w = m(etichettaAttributo(p.a)) + 12;
            if (p.lato > 0) dx = Math.max(dx, p.cx + w - (b.x + b.w));
            else sx = Math.max(sx, b.x - (p.cx - w));
            giu = Math.max(giu, p.cy + 10 - (b.y + b.h));
        }
        x0 = Math.min(x0, b.x - sx);
        y0 = Math.min(y0, b.y - 20);
        x1 = Math.max(x1, b.x + b.w + dx);
        y1 = Math.max(y1, b.y + b.h + giu + 20);
    }
    if (x0 === Infinity) return { x: 0, y: 0, w: 400, h: 300 };
    return { x: x0 - 20, y: y0 - 20, w: x1 - x0 + 40, h: y1 - y0 + 40 };
}

export { centro };
