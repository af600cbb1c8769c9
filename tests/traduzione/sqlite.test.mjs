// The SQLite output of the textbook schemas, run by sqlite3.
import { test } from "node:test";
import { avviaSqlite } from "./motori.mjs";
import { esercita } from "./esercizio.mjs";

test("SQLite: the textbook schemas load, and keys, NOT NULL, references, UNIQUE and CHECKs hold", async (t) => {
    const motore = avviaSqlite();
    try {
        await esercita(t, motore);
    } finally {
        motore.ferma();
    }
});
