// The properties panel for a component of a composite attribute: its name, which can be
// changed here, and the way to its attribute, where components are added and removed. Built
// as elements; every text comes from the schema as plain text.

/**
 * @param {string} tag
 * @param {Record<string, string>} [attributi]
 * @param {string} [testo]
 */
function elemento(tag, attributi = {}, testo) {
    const el = document.createElement(tag);
    for (const [k, v] of Object.entries(attributi)) el.setAttribute(k, v);
    if (testo !== undefined) el.textContent = testo;
    return el;
}

// info: the index's entry of the component ({ obj, di: its attribute }); proprietario: the
// entity or relationship that has the attribute.
/**
 * @param {import("../modello/schema").Letto<Extract<import("../modello/schema").Elemento, { specie: "componente" }>>} info
 * @param {{ nome: string } | null | undefined} proprietario
 */
export function pannelloComponente(info, proprietario) {
    const c = info.obj, a = info.di;
    const f = document.createDocumentFragment();
    f.append(elemento("p", { class: "tipo" }, "Componente di «" + a.nome + "»" + (proprietario ? " (attributo di «" + proprietario.nome + "»)" : "")));
    const campo = elemento("label", { class: "campo" });
    campo.append(elemento("span", {}, "Nome"));
    const nome = /** @type {HTMLInputElement} */ (elemento("input", { type: "text", "data-id": c.id, "data-campo": "nome" }));
    nome.value = c.nome;
    campo.append(nome);
    f.append(campo);
    f.append(elemento("p", { class: "tenue" }, "Si trascina come un attributo. Gli altri componenti si aggiungono e si tolgono dall'attributo:"));
    f.append(elemento("button", { type: "button", class: "collegamento", "data-comando": "scegli", "data-id": a.id }, a.nome));
    f.append(elemento("br"));
    f.append(elemento("button", { type: "button", class: "pericolo", "data-comando": "elimina", "data-id": c.id }, "Elimina"));
    return f;
}
