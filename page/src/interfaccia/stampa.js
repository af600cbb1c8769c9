// Printing: the whole diagram as one picture on a sheet of A4, only while the page is printed;
// the sheet lies the way the diagram does, and the picture fills it below a line with the
// schema's name and the day. Where its smallest text would come out under 8 points, the user is
// told so, and how to print it larger.
import { svgDi } from "../disegno/esporta.js";
import { el } from "../comune/dom.js";

// A sheet of A4 less its margins of 10 mm, in CSS pixels (96 to the inch), and the header's room.
const MM = 96 / 25.4, LUNGO = 277 * MM, CORTO = 190 * MM, TESTATA = 28;

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaStampa(ed) {
    const { nomeDocumento, schemaAttuale } = ed.documento;
    // The page prints its own editor's schema.
    if (!ed.pagina.propria) window.addEventListener("beforeprint", () => {
        document.getElementById("foglio-stampa")?.remove();
        const { svg, b } = svgDi(schemaAttuale(), ed.vista.postiRicordati());
        const largo = b.w > b.h;
        const k = Math.min((largo ? LUNGO : CORTO) / b.w, ((largo ? CORTO : LUNGO) - TESTATA) / b.h);
        const img = el("img", { id: "per-stampa", alt: "Schema " + nomeDocumento(), width: Math.floor(b.w * k), height: Math.floor(b.h * k),
            src: "data:image/svg+xml;charset=utf-8," + encodeURIComponent(svg) });
        document.body.append(el("div", { id: "foglio-stampa" }, largo ? el("style", {}, "@page{size:A4 landscape}") : null,
            el("p", {}, nomeDocumento() + " — " + new Date().toLocaleDateString("it-IT")), img));
        // The cardinalities, the smallest text, are 12 px: 9 points at full size.
        if (9 * k < 8) {
            ed.avvisi.avviso("Su un foglio A4 il testo più piccolo dello schema si stampa di " + (9 * k).toFixed(1).replace(".", ",") +
                " punti, meno di 8: per stamparlo più grande esporta l'immagine SVG e stampala su più fogli.", "info");
        }
    });
    if (!ed.pagina.propria) window.addEventListener("afterprint", () => { const i = document.getElementById("foglio-stampa"); if (i) i.remove(); });

    function stampa() {
        window.print();
    }

    return { stampa };
}
