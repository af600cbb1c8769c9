// Printing: the whole diagram as one picture, only while the page is printed.
import * as documento from "../modello/documento.js";
import { svgCompleto } from "../disegno/esporta.js";

window.addEventListener("beforeprint", () => {
    const img = document.createElement("img");
    img.id = "per-stampa";
    img.alt = "Schema " + documento.nomeDocumento();
    img.src = "data:image/svg+xml;charset=utf-8," + encodeURIComponent(svgCompleto(documento.schemaAttuale()));
    document.body.appendChild(img);
});
window.addEventListener("afterprint", () => { const i = document.getElementById("per-stampa"); if (i) i.remove(); });

export function stampa() {
    window.print();
}
