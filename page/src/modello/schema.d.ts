// The schema as the editor holds it once a file is read (formato.js's controlla): the file's
// fields (formato-er.d.ts, generated from the format's JSON Schema) with every list present and
// every default written in. Views, panels and workers read it as Letto<Schema>; only a step of
// the document (documento.js) writes into it.
import type * as F from "./formato-er";

export type Max = F.Max;
export type Strategia = NonNullable<F.Generalizzazione["strategia"]>;
export type Scostamento = F.Scostamento;

export interface Componente extends F.Componente {}

export interface Attributo extends F.Attributo {
    min: number;
    max: Max;
}

export interface Identificatore extends F.Identificatore {
    attributi: string[];
    relazioni: string[];
}

// An identifier other than the primary one: the entity's own attributes.
export type Alternativo = F.Alternativo;

// An entity has no participations and a relationship no identifier: the code tells one from the
// other by them.
export interface Entita extends F.Entita {
    attributi: Attributo[];
    identificatore: Identificatore;
    partecipazioni?: undefined;
}

export interface Partecipazione extends F.Partecipazione {
    min: number;
    max: Max;
}

export interface Relazione extends F.Relazione {
    attributi: Attributo[];
    partecipazioni: Partecipazione[];
    identificatore?: undefined;
}

export interface Generalizzazione extends F.Generalizzazione {
    figli: string[];
    totale: boolean;
    esclusiva: boolean;
    strategia: Strategia;
}

export interface Schema extends F.FileEr {
    entita: Entita[];
    relazioni: Relazione[];
    generalizzazioni: Generalizzazione[];
}

// What has attributes of its own.
export type Proprietario = Entita | Relazione;

// An element as the index finds it by id: what it is, the object, what it belongs to (the owner
// of an attribute or a participation, the attribute of a component) and the entity,
// relationship or generalization it is part of.
export type Elemento =
    | { specie: "entita"; obj: Entita; di?: undefined; radice: Entita }
    | { specie: "relazione"; obj: Relazione; di?: undefined; radice: Relazione }
    | { specie: "attributo"; obj: Attributo; di: Proprietario; radice: Proprietario }
    | { specie: "componente"; obj: Componente; di: Attributo; radice: Proprietario }
    | { specie: "partecipazione"; obj: Partecipazione; di: Relazione; radice: Relazione }
    | { specie: "generalizzazione"; obj: Generalizzazione; di?: undefined; radice: Generalizzazione };

export type SpecieElemento = Elemento["specie"];

// id -> element; an id that a change has taken but not yet used maps to null.
export type Indice = Map<string, Elemento | null>;

// A value to read and never to write, however deep.
export type Letto<T> = T extends (...a: never[]) => unknown ? T
    : T extends ReadonlyArray<infer U> ? ReadonlyArray<Letto<U>>
    : T extends object ? { readonly [K in keyof T]: Letto<T[K]> }
    : T;

// An element as a change finds it: the same without the part it belongs to, which a change
// reaches through the schema.
export type ElementoVivo = Elemento extends infer E ? (E extends Elemento ? Omit<E, "radice"> : never) : never;

// Where new ids are taken: the index, or the index as a change sees it.
export interface Ids {
    has(id: string): boolean;
    set(id: string, v: null): unknown;
    // The number of the last id handed out.
    ultimoId?: number;
}

// A piece of a schema, as copied and pasted.
export interface Pezzo {
    entita: Entita[];
    relazioni: Relazione[];
    generalizzazioni: Generalizzazione[];
}

// Every field the format names below the file's header, as the reader's messages name them
// (formato.js has one for each: a field added to the format without one fails the type check).
export type NomeCampo = Exclude<
    | keyof F.FileEr | keyof F.Entita | keyof F.Attributo | keyof F.Componente | keyof F.Identificatore | keyof F.Alternativo
    | keyof F.Relazione | keyof F.Partecipazione | keyof F.Generalizzazione,
    "formato" | "versione" | "scostamento" | "posto"
>;
