// Printing: the whole diagram as one picture, only while the page is printed.
import { svgCompleto } from "../disegno/esporta.js";

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaStampa(ed) {
    const { nomeDocumento, schemaAttuale } = ed.documento;
    // The page prints its own editor's schema.
    if (!ed.pagina.propria) window.addEventListener("beforeprint", () => {
        const img = document.createElement("img");
        img.id = "per-stampa";
        img.alt = "Schema " + nomeDocumento();
        img.src = "data:image/svg+xml;charset=utf-8," + encodeURIComponent(svgCompleto(schemaAttuale(), ed.vista.postiRicordati()));
        document.body.appendChild(img);
    });
    if (!ed.pagina.propria) window.addEventListener("afterprint", () => { const i = document.getElementById("per-stampa"); if (i) i.remove(); });

    function stampa() {
        window.print();
    }

    return { stampa };
}
