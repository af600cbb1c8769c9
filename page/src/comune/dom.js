// Building the page from values. el() makes elements whose attributes are set one by one and
// whose texts are text nodes, so that nothing from a file is ever read as markup. Where markup
// stays a template (the drawing, compared as strings to touch only what changed), h`` is the one
// way to write it: every value put into the template is escaped.

/** @typedef {Node | string | number | null | undefined | false | Figli} Figlio */
/** @typedef {Figlio[]} Figli */
/** @typedef {Node | string | number | null | undefined | false} Foglia */

// The children as one flat list.
/** @param {Figli} figli */
const piatti = (figli) => /** @type {Foglia[]} */ (/** @type {unknown[]} */ (figli).flat(Infinity));

/** @param {unknown} t */
export function esc(t) {
    return String(t).replace(/[&<>"']/g, (c) => "&#" + c.charCodeAt(0) + ";");
}

/**
 * @param {TemplateStringsArray} parti
 * @param {...unknown} valori
 */
export function h(parti, ...valori) {
    let s = parti[0];
    for (let i = 0; i < valori.length; i++) {
        const v = valori[i];
        s += (typeof v === "number" ? String(v) : esc(v)) + parti[i + 1];
    }
    return s;
}

// el("label", { class: "campo" }, "testo", figlio, ...): attributes with a value of false, null
// or undefined are left out, true gives an empty attribute; children that are strings are texts.
/**
 * @param {string} tag
 * @param {Record<string, unknown>} [attributi]
 * @param {...Figlio} figli
 * @returns {HTMLElement}
 */
export function el(tag, attributi = {}, ...figli) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attributi)) {
        if (v === false || v === null || v === undefined) continue;
        e.setAttribute(k, v === true ? "" : String(v));
    }
    for (const f of piatti(figli)) {
        if (f === null || f === undefined || f === false) continue;
        e.append(typeof f === "string" || typeof f === "number" ? document.createTextNode(String(f)) : f);
    }
    return e;
}

/**
 * @param {...Figlio} figli
 * @returns {DocumentFragment}
 */
export function frammento(...figli) {
    const f = document.createDocumentFragment();
    for (const x of piatti(figli)) if (x !== null && x !== undefined && x !== false) f.append(typeof x === "string" || typeof x === "number" ? document.createTextNode(String(x)) : x);
    return f;
}

// Appends crea(voce) for each of voci to contenitore a few hundred at a time, one batch per
// task, so that a long list does not hold the page; it stops once contenitore leaves the page.
/**
 * @template {Element} E
 * @template T
 * @param {E} contenitore
 * @param {readonly T[]} voci
 * @param {(voce: T) => Node} crea
 * @param {number} [quante]
 * @returns {E}
 */
export function aPezzi(contenitore, voci, crea, quante = 300) {
    let i = 0;
    const pezzo = () => {
        if (i > 0 && !contenitore.isConnected) return;
        const f = document.createDocumentFragment();
        for (const fine = Math.min(voci.length, i + quante); i < fine; i++) f.append(crea(voci[i]));
        contenitore.append(f);
        if (i < voci.length) setTimeout(pezzo, 0);
    };
    pezzo();
    return contenitore;
}
