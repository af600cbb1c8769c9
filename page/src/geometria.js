// Geometry as plain functions of plain data: boxes are { x0, y0, x1, y1 }.

// True when the two boxes overlap (touching edges do not).
export function dentro(a, b) {
    return a.x0 < b.x1 && a.x1 > b.x0 && a.y0 < b.y1 && a.y1 > b.y0;
}

// The smallest box around all the boxes given (at least one).
export function unione(scatole) {
    return scatole.reduce((a, b) => ({ x0: Math.min(a.x0, b.x0), y0: Math.min(a.y0, b.y0), x1: Math.max(a.x1, b.x1), y1: Math.max(a.y1, b.y1) }));
}
