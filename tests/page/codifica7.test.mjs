// The 7-bit text that carries the layout library's compressed bytes inside the page's script:
// every byte sequence comes back whole, in one piece or in many; the text holds no character
// that a string literal in an inline script cannot; a text that is no such encoding is refused.
import { test } from "node:test";
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { codifica7, decodifica7, decodificatore7, PROIBITI } from "../../page/src/lavoratori/codifica7.js";

const VIETATI = /[\0\n\r"<\\]/;

test("bytes come back whole, in one piece and in pieces of any size", () => {
    const casi = [
        ["nothing", new Uint8Array(0)],
        ["one byte", Uint8Array.of(0xff)],
        ["zeros, each group forbidden", new Uint8Array(64)],
        // 7-bit groups that are all forbidden values, one after the other, and one at the very end.
        ["forbidden groups in a row", Uint8Array.of(0x14, 0x28, 0x50, 0xa1, 0x42, 0x85, 0x0a)],
        ["every byte value", Uint8Array.from({ length: 256 }, (_, i) => i)],
        ...Array.from({ length: 40 }, (_, n) => ["random, " + n + " bytes", new Uint8Array(randomBytes(n))]),
        ["random, 100000 bytes", new Uint8Array(randomBytes(100000))],
    ];
    for (const [nome, bytes] of casi) {
        const testo = codifica7(bytes);
        assert.equal(VIETATI.test(testo), false, nome);
        assert.ok(Buffer.byteLength(testo, "utf8") <= Math.ceil(bytes.length * 8 / 7) + 2, nome);
        assert.deepEqual(decodifica7(testo, bytes.length), bytes, nome);
        for (const pezzo of [1, 2, 7, 1000]) {
            const d = decodificatore7(bytes.length);
            const parti = [];
            for (let i = 0; i < testo.length; i += pezzo) parti.push(...d.parte(testo.slice(i, i + pezzo)));
            d.fine();
            assert.deepEqual(Uint8Array.from(parti), bytes, nome + ", pieces of " + pezzo);
        }
    }
});

test("a text that is no encoding of that many bytes is refused", () => {
    const bytes = new Uint8Array(randomBytes(50));
    const testo = codifica7(bytes);
    const casi = [
        ["a character past the escapes", testo + String.fromCharCode(0x80 + (PROIBITI.length << 7))],
        ["text cut short", testo.slice(0, -3)],
        ["text too long", testo + "aaaa"],
        ["more bytes claimed", null, 60],
        ["fewer bytes claimed", null, 40],
    ];
    for (const [nome, t, n] of casi) assert.throws(() => decodifica7(t ?? testo, n ?? bytes.length), nome);
});
