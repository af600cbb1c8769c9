// The PostgreSQL output of the textbook schemas, run by a throwaway server of its own.
import { test } from "node:test";
import { avviaPostgres } from "./motori.mjs";
import { esercita, nomiDeiTipi } from "./esercizio.mjs";

test("PostgreSQL: the textbook schemas load, and keys, NOT NULL, references, UNIQUE and CHECKs hold", async (t) => {
    const motore = await avviaPostgres();
    try {
        await esercita(t, motore);
        await t.test("the type names Verifica says PostgreSQL knows, and no other", (sotto) => nomiDeiTipi(sotto, motore, "PostgreSQL"));
    } finally {
        await motore.ferma();
    }
});
