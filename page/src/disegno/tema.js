// The page's colour scheme on the canvas. The drawing's style sheet (STILE_SVG) keeps its light
// colours, as exports and print use it; the copy the page applies to its own diagrams takes each
// colour of that palette from a CSS variable of the page, the light colour being the fallback.
// stile.css sets the variables for a dark scheme.
/** @type {Record<string, string>} */
const TAVOLOZZA = {
    "#fff": "--er-carta",
    "#ffffff": "--er-carta",
    "#fdf6e3": "--er-rombo",
    "#1d2433": "--er-tratto",
    "#2348ad": "--er-cardinalita",
    "#5b6577": "--er-tenue",
    "#2f5bd3": "--er-scelto",
    "#b42318": "--er-guasto",
};

/** @param {string} stile */
export function stileConTema(stile) {
    return stile.replace(/#[0-9a-fA-F]{6}\b|#[0-9a-fA-F]{3}\b/g, (c) => {
        const v = TAVOLOZZA[c.toLowerCase()];
        return v ? `var(${v},${c})` : c;
    });
}
