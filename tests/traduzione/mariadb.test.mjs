// The MariaDB output of the textbook schemas, run by a throwaway server of its own.
import { test } from "node:test";
import { avviaMariadb } from "./motori.mjs";
import { esercita, nomiDeiTipi } from "./esercizio.mjs";

test("MariaDB: the textbook schemas load, and keys, NOT NULL, references, UNIQUE and CHECKs hold", async (t) => {
    const motore = await avviaMariadb();
    try {
        await esercita(t, motore);
        await t.test("the type names Verifica says MariaDB knows, and no other", (sotto) => nomiDeiTipi(sotto, motore, "MariaDB"));
    } finally {
        await motore.ferma();
    }
});
