// The resolve and load hooks behind moduli.mjs.
import { pathToFileURL } from "node:url";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { codiceConvalida } from "../../page/convalida.mjs";

const VIRTUALE = "schemora:convalida";
const accanto = pathToFileURL(path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "page", "convalida.mjs")).href;

export async function resolve(specificatore, contesto, prossimo) {
    if (specificatore === VIRTUALE) return { url: VIRTUALE, shortCircuit: true };
    // What the check's module imports (its interpreter, page/src/modello/campi.js) is found from the page's folder.
    if (contesto.parentURL === VIRTUALE) return prossimo(specificatore, { ...contesto, parentURL: accanto });
    return prossimo(specificatore, contesto);
}

export async function load(url, contesto, prossimo) {
    if (url === VIRTUALE) return { format: "module", source: await codiceConvalida(), shortCircuit: true };
    return prossimo(url, contesto);
}
