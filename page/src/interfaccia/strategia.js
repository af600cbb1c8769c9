// The choice of how a generalization is translated, as the properties panel and the Traduci panel
// show it.
import { el } from "../comune/dom.js";

const TRADUZIONI = [["padre", "accorpa i figli nel padre"], ["figli", "accorpa il padre nei figli"], ["relazioni", "sostituisci con relazioni"]];

/**
 * @param {{ strategia: string }} g
 * @param {Record<string, unknown>} attributi
 */
export function sceltaStrategia(g, attributi) {
    return el("select", attributi, TRADUZIONI.map(([v, t]) => el("option", { value: v, selected: g.strategia === v }, t)));
}
