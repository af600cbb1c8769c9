// The translation's types: the working copy of the schema that relazionale.js makes (each piece
// with the id of the piece it comes from, `orig`, and what the generalizations' strategies left
// on it), and the relational tables it gives.
import type * as S from "../modello/schema";
import type { Tipo } from "../modello/tipi.js";

// --- the working copy ------------------------------------------------------------------------

// A column that came from a child merged into its parent: which generalization, which child,
// and whether the child's rows must have it.
export interface Copertura {
    g: string;
    figlio: string;
    obbligatorio: boolean;
    // A participation's minimum, as the child had it.
    min?: number;
}

// The type column of a generalization merged into its parent.
export interface Discriminatore {
    g: string;
    padre: string;
    valori: string[];
    esclusiva: boolean;
    totale: boolean;
}

// A parent's relationship copied for each child (the parent merged into its children).
export interface Sdoppiata {
    chiave: string;
    nome: string;
    figli: string[];
    esclusiva: boolean;
    almenoUno: boolean;
    padre: string;
    g: string;
}

export interface ComponenteL extends S.Componente {
    orig?: string;
}

export interface AttributoL extends S.Attributo {
    orig: string;
    componenti?: ComponenteL[];
    coperture?: Copertura[];
    diPadre?: string;
    discriminatore?: Discriminatore;
    // The name of the entity or relationship it came from, when two entities became one table.
    accorpato?: string;
}

// An alternative identifier; one that a strategy or a merge moved says whose it was, as the words
// after "dall'identificatore" (" alternativo di «Chirurgo», accorpato in «Medico»").
export interface AlternativoL extends S.Alternativo {
    di?: string;
}

export interface EntitaL extends S.Entita {
    orig: string;
    attributi: AttributoL[];
    identificatoriAlternativi?: AlternativoL[];
    // The entities it took in, each through its one-to-one relationship (both sides (1,1)).
    accorpate?: { nome: string; orig: string; relazione: string; origRelazione: string }[];
}

export interface PartecipazioneL extends S.Partecipazione {
    orig: string;
    coperture?: Copertura[];
    delFiglio?: boolean;
}

export interface RelazioneL extends S.Relazione {
    orig: string;
    attributi: AttributoL[];
    partecipazioni: PartecipazioneL[];
    sdoppiata?: Sdoppiata;
    daGeneralizzazione?: boolean;
}

export interface GeneralizzazioneL extends S.Generalizzazione {
    orig: string;
}

export interface SchemaL {
    entita: EntitaL[];
    relazioni: RelazioneL[];
    generalizzazioni: GeneralizzazioneL[];
    // Where the rows of an entity that a strategy took away went.
    dove(id: string): string;
}

// A rule that a strategy could not put into the tables, for the entity whose table takes it.
export interface NotaGen {
    entita: string;
    sdoppiata?: string;
    testo: string;
    origine: string[];
}

// --- the tables ------------------------------------------------------------------------------

// A CHECK expression, as a small tree each dialect writes.
export type Espressione =
    | { op: "in"; nome: string; valori: string[] }
    | { op: "null" | "notnull"; nome: string }
    | { op: "eq" | "ne"; nome: string; valore: string }
    | { op: "and" | "or"; args: Espressione[] };

export interface Alternativa {
    chiave: string;
    indice: number;
    di: number;
}

export interface Colonna {
    nome: string;
    tipo: Tipo;
    nulla: boolean;
    origine: string[];
    regola: string;
    coperture?: Copertura[];
    discriminatore?: Discriminatore;
    alternativa?: Alternativa;
}

export interface Esterna {
    colonne: string[];
    tabella: string;
    riferite: string[];
    nulla: boolean;
    origine: string[];
    regola: string;
    sdoppiata?: Sdoppiata;
}

export interface Unica {
    colonne: string[];
    nulla: boolean;
    origine: string[];
    regola: string;
    // From an alternative identifier of the entity: a key other than the primary one.
    chiaveAlternativa?: boolean;
}

export interface Controllo {
    espressione: Espressione;
    origine: string[];
    regola: string;
    alternative?: { colonne: string[][]; esclusiva?: boolean; almenoUno?: boolean };
    // The columns of an optional reference: all NULL or none.
    tutteONessuna?: string[];
}

export interface Nota {
    testo: string;
    origine: string[];
}

// A table as the translation gives it (the class in relazionale.js, or the same fields as
// plain data once it has crossed from the worker).
export interface TabellaDati {
    nome: string;
    origine: string[];
    regola: string;
    colonne: Colonna[];
    chiave: string[];
    regolaChiave: string;
    esterne: Esterna[];
    uniche: Unica[];
    controlli: Controllo[];
    note: Nota[];
}
