// The PostgreSQL output of the textbook schemas, run by a throwaway server of its own.
import { test } from "node:test";
import { avviaPostgres } from "./motori.mjs";
import { esercita } from "./esercizio.mjs";

test("PostgreSQL: the textbook schemas load, and keys, NOT NULL, references, UNIQUE and CHECKs hold", async (t) => {
    const motore = await avviaPostgres();
    try {
        await esercita(t, motore);
    } finally {
        await motore.ferma();
    }
});
