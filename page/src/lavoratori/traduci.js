// "Traduci" as the worker runs it: Verifica first, then the tables (traduzione/relazionale.js),
// their texts (traduzione/testi.js) and their SQL in one of four dialects (traduzione/sql/). A
// schema that Verifica finds errors in is not translated: the refusal carries Verifica's own
// words. This is the one place where the checks and the translation meet.
import { verifica } from "../verifica/verifica.js";
import { tabelleDi, ErroreTraduzione, STRATEGIE } from "../traduzione/relazionale.js";
import { sqlDdl, DIALETTI } from "../traduzione/sql/ddl.js";
import { vincoliReferenziali } from "../traduzione/vincoli.js";
import { testoRelazionale, markdownRelazionale, provenienze } from "../traduzione/testi.js";

export { ErroreTraduzione, STRATEGIE, DIALETTI, sqlDdl, tabelleDi, vincoliReferenziali, testoRelazionale, markdownRelazionale, provenienze };

// The schema's tables; throws ErroreTraduzione, whose `problemi` are Verifica's errors when
// those are the reason.
/** @param {import("../modello/schema").Letto<import("../modello/schema").Schema>} schema */
export function traduci(schema) {
    const errori = verifica(schema).filter((p) => p.livello === "errore");
    if (errori.length) {
        const e = new ErroreTraduzione("Lo schema non si può tradurre finché Verifica vi trova " + (errori.length === 1 ? "un errore" : errori.length + " errori") + ": " +
            errori.map((p) => p.testo).join(" "), errori.flatMap((p) => p.ids));
        e.problemi = errori;
        throw e;
    }
    return tabelleDi(schema);
}
