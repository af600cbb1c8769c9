// What a worker's script uses of its global scope (the page's types are the window's).
export interface AmbitoLavoro {
    postMessage(messaggio: unknown): void;
    onmessage: ((evento: MessageEvent) => void) | null;
}

// Traduci's result: the relational schema as text and Markdown, the SQL, the dialects to choose
// from, and the tables (put together on the page's side from the pieces).
export interface EsitoTraduzione {
    testo: string;
    markdown: string;
    sql: string;
    dialetti: { id: string; nome: string }[];
    tabelle?: import("../traduzione/tabelle").TabellaDati[];
}

// What the Verifica/Traduci worker answers a request: its progress, Traduci's tables in pieces,
// then the result, a refusal with the elements it is about (and Verifica's errors when they are
// the reason), or a fault.
export interface Risposta {
    id?: number;
    pronto?: boolean;
    interrotto?: string;
    avanzamento?: string;
    tabelle?: import("../traduzione/tabelle").TabellaDati[];
    esito?: import("../modello/errori.js").Problema[] | EsitoTraduzione | DatiGuida;
    totale?: number;
    errore?: string;
    ids?: string[];
    problemi?: import("../modello/errori.js").Problema[] | null;
    guasto?: string;
}

// The Guida's words and signs: each sign a small schema with its title and text, the mouse's
// gestures, how the schema's choices become tables ([title, text]) and the keys' words.
export interface DatiGuida {
    segni: [import("./guida-dati.js").Segno, string, string][];
    mouse: [string, string][];
    traduzione: [string, string][];
    // What each command with keys does: [the command's name, its words].
    aiuti: [string, string][];
}
