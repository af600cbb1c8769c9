// Plain geometry, in model coordinates.
export interface Punto {
    x: number;
    y: number;
}
// A box by its corners.
export interface Riquadro {
    x0: number;
    y0: number;
    x1: number;
    y1: number;
}
// A shape's box by its corner and size; a relationship's is a diamond.
export interface Scatola {
    x: number;
    y: number;
    w: number;
    h: number;
    rombo?: boolean;
}
export type Segmento = [Punto, Punto];

// --- the plan (piano.js) ---------------------------------------------------------------------

// A label: where its text is anchored, and its box.
export interface Etichetta {
    x: number;
    y: number;
    ancora: "start" | "end" | "middle";
    s: Riquadro;
    testo?: string;
}

// A label of a participation's line, with the entry that keeps its box in the way of others.
export interface EtichettaLinea {
    x: number;
    y: number;
    s: Riquadro;
    testo: string;
    costo?: number;
    voce?: Voce;
}

// What the plan keeps in its grid: a box (a shape, a label, a circle) or a segment.
export interface Voce {
    s?: Riquadro;
    a?: Punto;
    b?: Punto;
    id: string;
    tipo?: "forma" | "etichetta" | "cerchio";
    giro?: number;
    via?: boolean;
}

// A participation's line, from the relationship's border (da) to the entity's (fin).
export interface Linea {
    id: string;
    rel: string;
    entita: string;
    da: Punto;
    fin: Punto;
    ux: number;
    uy: number;
    nx: number;
    ny: number;
    lung: number;
    esterno: boolean;
    lato: -1 | 0 | 1;
    card?: EtichettaLinea;
    ruolo?: EtichettaLinea;
    etichette?: () => void;
}

// Where an attribute's line can start on its owner's border, and how it leaves.
export interface Attacco {
    p: Punto;
    u: Punto;
    lato: string;
    peso: number;
    lungo: number;
    dy?: number;
}

// An automatic place as a later plan may take it back (the view keeps these, id -> place).
export interface Posa {
    di: string;
    att?: Attacco;
    k?: number;
    lungo?: number;
    // Read from the file's "posto": kept where it is until the document's first change.
    dalFile?: boolean;
}

// The place of an attribute's or a component's circle, its line and its label.
export interface Posto {
    c: Punto;
    da: Punto;
    fine: Punto;
    u: Punto;
    testo: Etichetta;
    lato?: string;
    att?: Attacco;
    fisso?: boolean;
    k?: number;
    lungo?: number;
    posa?: Posa;
    proprietario?: string;
}

export interface PianoGeneralizzazione {
    rami: Punto[][];
    freccia: Punto[];
    cop: { testo: string; x: number; y: number };
}

export interface Piano {
    scatole: Map<string, Scatola>;
    linee: Map<string, Linea>;
    attributi: Map<string, Posto>;
    generalizzazioni: Map<string, PianoGeneralizzazione>;
    barre: Map<string, Punto[]>;
}

// How the plan measures: a text's width, a shape's box, and a quick, rather larger box.
export interface Misure {
    larghezza(testo: string): number;
    scatola(x: { x: number; y: number; nome: string; partecipazioni?: unknown }): Scatola;
    stimata?(x: { x: number; y: number; nome: string; partecipazioni?: unknown }): Scatola;
}

export interface OpzioniPiano {
    area?: Riquadro | null;
    soloLinee?: boolean;
    ricordo?: Map<string, Posa> | null;
    fermo?: boolean;
    inVista?: { ids: Set<string>; area: Riquadro } | null;
}
