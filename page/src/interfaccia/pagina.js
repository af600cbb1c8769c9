// The part of the HTML page an editor lives in: the whole page for the page's own editor, or an
// element marked data-editore that holds a copy of the page's markup, for another one (the tests
// make one). Its elements are found by id inside it, and its listeners hear only its own events:
// the page's editor leaves alone what happens inside another editor's element.

// This part of the editor: made first, from the element the editor lives in (editore.js).
/** @param {Document | HTMLElement} radice */
export function creaPagina(radice) {
    const propria = radice instanceof HTMLElement;
    /** @type {HTMLElement} where the editor says its state (data-stato, data-protetto, …) */
    const corpo = propria ? radice : document.body;
    /** @type {(id: string) => HTMLElement} the editor's element of that id, which its markup has */
    const $ = propria
        ? (id) => /** @type {HTMLElement} */ (radice.querySelector("#" + CSS.escape(id)))
        : (id) => /** @type {HTMLElement} */ (document.getElementById(id));
    // Whether an event is this editor's.
    /** @param {Event} e */
    const mio = (e) => propria || !(e.target instanceof Element && e.target.closest("[data-editore]"));

    /**
     * Listens for events of type tipo on the editor's part of the page, its own only.
     * @template {keyof DocumentEventMap} K
     * @param {K} tipo
     * @param {(e: DocumentEventMap[K]) => void} fn
     * @param {boolean} [cattura]
     */
    function ascoltaQui(tipo, fn, cattura = false) {
        radice.addEventListener(tipo, (e) => { if (mio(e)) fn(/** @type {DocumentEventMap[K]} */ (e)); }, cattura);
    }

    // The editor's elements that match selettore.
    /** @param {string} selettore */
    function tutti(selettore) {
        return [.../** @type {NodeListOf<HTMLElement>} */ (radice.querySelectorAll(selettore))].filter((n) => propria || !n.closest("[data-editore]"));
    }

    return { propria, corpo, $, ascoltaQui, tutti };
}
