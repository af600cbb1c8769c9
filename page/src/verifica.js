// "Verifica": the problems of a schema. Each names the elements it is about (ids), so that the
// panel can choose them.

function maggiore(min, max) {
    return max !== "N" && min > max;
}

export function verifica(schema) {
    const problemi = [];
    const errore = (tipo, testo, ids) => problemi.push({ livello: "errore", tipo, testo, ids });
    const nomeEnt = new Map(schema.entita.map((e) => [e.id, e.nome]));

    // Duplicate names: entities and relationships share one name space; attributes, their owner's.
    const perNome = new Map();
    for (const x of [...schema.entita, ...schema.relazioni]) {
        const k = x.nome.trim().toLowerCase();
        perNome.set(k, [...(perNome.get(k) || []), x]);
    }
    for (const stessi of perNome.values()) {
        if (stessi.length > 1) errore("nome-doppio", "Il nome «" + stessi[0].nome + "» è usato da " + stessi.length + " elementi.", stessi.map((x) => x.id));
    }
    for (const x of [...schema.entita, ...schema.relazioni]) {
        const visti = new Map();
        for (const a of x.attributi) {
            const k = a.nome.trim().toLowerCase();
            if (visti.has(k)) errore("nome-doppio", "«" + x.nome + "» ha due attributi di nome «" + a.nome + "».", [visti.get(k), a.id]);
            else visti.set(k, a.id);
        }
        for (const a of x.attributi) {
            if (maggiore(a.min, a.max)) errore("min-max", "L'attributo «" + a.nome + "» di «" + x.nome + "» ha la cardinalità minima maggiore della massima " + "(" + a.min + "," + a.max + ").", [a.id]);
        }
    }

    // Identifiers. A child of a generalization takes its parent's.
    const figli = new Set(schema.generalizzazioni.flatMap((g) => g.figli));
    for (const e of schema.entita) {
        const id = e.identificatore;
        if (id.attributi.length === 0 && id.relazioni.length === 0) {
            if (!figli.has(e.id)) errore("senza-identificatore", "L'entità «" + e.nome + "» non ha un identificatore.", [e.id]);
            continue;
        }
        const attr = e.attributi.filter((a) => id.attributi.includes(a.id));
        if (attr.length && attr.every((a) => a.min === 0)) {
            errore("identificatore-opzionale", "L'identificatore di «" + e.nome + "» è fatto solo di attributi opzionali (" + attr.map((a) => a.nome).join(", ") + ").", [e.id, ...attr.map((a) => a.id)]);
        } else {
            for (const a of attr.filter((a) => a.min === 0 || a.max !== 1)) {
                errore("identificatore-opzionale", "L'attributo «" + a.nome + "» dell'identificatore di «" + e.nome + "» è opzionale o multivalore.", [a.id]);
            }
        }
        for (const rid of id.relazioni) {
            const r = schema.relazioni.find((x) => x.id === rid);
            const p = r && r.partecipazioni.find((q) => q.entita === e.id);
            if (p && !(p.min === 1 && p.max === 1)) {
                errore("esterno-non-11", "L'identificatore esterno di «" + e.nome + "» passa per «" + r.nome + "», a cui l'entità non partecipa con (1,1).", [e.id, p.id]);
            }
        }
    }

    // Relationships.
    for (const r of schema.relazioni) {
        if (r.partecipazioni.length < 2) {
            errore("poche-partecipazioni", "La relazione «" + r.nome + "» ha " + (r.partecipazioni.length === 1 ? "una sola partecipazione" : "nessuna partecipazione") + ": ne servono almeno due.", [r.id]);
        }
        for (const p of r.partecipazioni) {
            if (maggiore(p.min, p.max)) {
                errore("min-max", "La partecipazione di «" + nomeEnt.get(p.entita) + "» a «" + r.nome + "» ha la cardinalità minima maggiore della massima (" + p.min + "," + p.max + ").", [p.id]);
            }
        }
        const perEntita = new Map();
        for (const p of r.partecipazioni) perEntita.set(p.entita, [...(perEntita.get(p.entita) || []), p]);
        for (const [eid, ps] of perEntita) {
            if (ps.length > 1 && ps.some((p) => !p.ruolo)) {
                problemi.push({ livello: "avviso", tipo: "ruolo", testo: "«" + nomeEnt.get(eid) + "» partecipa più volte a «" + r.nome + "»: dai un ruolo a ogni partecipazione.", ids: ps.map((p) => p.id) });
            }
        }
    }

    // Cycles in the generalizations: a parent that is, through them, its own descendant.
    const sotto = new Map();
    for (const g of schema.generalizzazioni) sotto.set(g.padre, [...(sotto.get(g.padre) || []), ...g.figli]);
    const colore = new Map();
    const cicli = [];
    const visita = (id, cammino) => {
        colore.set(id, 1);
        for (const f of sotto.get(id) || []) {
            if (colore.get(f) === 1) cicli.push(cammino.slice(cammino.indexOf(f)));
            else if (!colore.get(f)) visita(f, [...cammino, f]);
        }
        colore.set(id, 2);
    };
    for (const e of schema.entita) if (!colore.get(e.id)) visita(e.id, [e.id]);
    for (const c of cicli) {
        errore("ciclo", "Le generalizzazioni formano un ciclo: " + c.map((id) => "«" + nomeEnt.get(id) + "»").join(" → ") + ".", c);
    }

    // Isolated elements.
    const legate = new Set();
    for (const r of schema.relazioni) for (const p of r.partecipazioni) legate.add(p.entita);
    for (const g of schema.generalizzazioni) { legate.add(g.padre); g.figli.forEach((f) => legate.add(f)); }
    for (const e of schema.entita) {
        if (!legate.has(e.id) && schema.entita.length > 1) {
            problemi.push({ livello: "avviso", tipo: "isolato", testo: "L'entità «" + e.nome + "» non è collegata a nulla.", ids: [e.id] });
        }
    }
    for (const r of schema.relazioni) {
        if (!r.partecipazioni.length) problemi.push({ livello: "avviso", tipo: "isolato", testo: "La relazione «" + r.nome + "» non è collegata a nulla.", ids: [r.id] });
    }
    return problemi;
}
