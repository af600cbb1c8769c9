// The LZMA decoder that unpacks the layout code in its worker: what xz compresses, with its
// presets and with the literal and position bits it lets one choose, comes back whole, with the
// decoded size in the header or left unknown; input that is no such stream, or a code whose
// script does not match its checksum, is refused.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { crc32 as crcDiNode } from "node:zlib";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { decomprimiLzma, crc32, decodificaCodice } from "../../page/src/lavoratori/lzma.js";
import { codifica7, decodifica7 } from "../../page/src/lavoratori/codifica7.js";

const xz = (bytes, opzioni) => new Uint8Array(execFileSync("xz", ["--format=lzma", "--stdout", ...opzioni], { input: bytes, maxBuffer: 1 << 26 }));

// The same stream with its decoded size written in the header.
function conDimensione(compresso, n) {
    const c = compresso.slice();
    for (let i = 0; i < 8; i++) c[5 + i] = Math.floor(n / 2 ** (8 * i)) & 255;
    return c;
}

const testo = readFileSync(fileURLToPath(new URL("../../page/src/disegno/piano.js", import.meta.url)));
const INGRESSI = [
    ["nothing", new Uint8Array(0)],
    ["one byte", Uint8Array.of(7)],
    ["one byte repeated", new Uint8Array(100000).fill(0x41)],
    ["random", new Uint8Array(randomBytes(70000))],
    ["source text", new Uint8Array(testo)],
    // Long matches far back, and short repeats of recent distances.
    ["random blocks repeated", (() => {
        const blocco = randomBytes(5000), b = new Uint8Array(60000);
        for (let i = 0; i < b.length; i += 5000) b.set(blocco.subarray(0, Math.min(5000, b.length - i)), i);
        for (let i = 0; i < b.length; i += 97) b[i] ^= 1;
        return b;
    })()],
];
const OPZIONI = [["-0"], ["-6"], ["-9e"], ["--lzma1=preset=6,lc=0,lp=0,pb=0"], ["--lzma1=preset=6,lc=4,lp=0,pb=4"], ["--lzma1=preset=6,lc=0,lp=4,pb=2"], ["--lzma1=preset=6,lc=1,lp=3,pb=1"]];

test("what xz compresses comes back whole, whether the header tells the size or not", () => {
    for (const [nome, bytes] of INGRESSI) {
        for (const opzioni of OPZIONI) {
            const c = xz(bytes, opzioni);
            assert.deepEqual(decomprimiLzma(c), bytes, nome + " " + opzioni);
            assert.deepEqual(decomprimiLzma(conDimensione(c, bytes.length)), bytes, nome + " " + opzioni + ", size known");
        }
    }
});

test("the checksum is CRC-32", () => {
    for (const [nome, bytes] of INGRESSI) assert.equal(crc32(bytes), crcDiNode(bytes), nome);
    assert.equal(crc32(new TextEncoder().encode("123456789")), 0xcbf43926);
});

test("input that is no LZMA stream, or not the whole of one, is refused", () => {
    const bytes = new Uint8Array(testo);
    const c = xz(bytes, ["-6"]);
    const cambiato = (i, v) => { const d = c.slice(); d[i] = v; return d; };
    const casi = [
        ["empty", new Uint8Array(0)],
        ["header only", c.slice(0, 13)],
        ["properties out of range", cambiato(0, 225)],
        ["range coder's first byte not zero", cambiato(13, 1)],
        ["cut short", c.slice(0, c.length - 20)],
        ["cut in half", c.slice(0, c.length >> 1)],
        ["a size larger than the stream's", conDimensione(c, bytes.length + 1)],
        ["random bytes after a valid header", Uint8Array.from([...c.slice(0, 14), ...randomBytes(3000)])],
    ];
    for (const [nome, d] of casi) assert.throws(() => decomprimiLzma(d), /dati compressi non validi/, nome);
    // A header that tells a smaller size ends the output there, as the format says, where a
    // literal ends; a match that would run past it is refused, as the format's reference decoder
    // does. Which of the two a size meets depends on the text, so a run of sizes is tried: none
    // gives more or other bytes than the text's beginning, and some end there. Only the checksum
    // of the page's code (below) can tell such an end from the whole.
    let finite = 0;
    for (let n = bytes.length - 1100; n < bytes.length - 1000; n++) {
        let fuori;
        try {
            fuori = decomprimiLzma(conDimensione(c, n));
        } catch (e) {
            assert.match(e.message, /dati compressi non validi/, "size " + n);
            continue;
        }
        assert.deepEqual(fuori, bytes.subarray(0, n), "size " + n);
        finite++;
    }
    assert.ok(finite > 0, "some sizes end the output");
});

test("the page's code of the layout script comes back whole, and a damaged one is refused", () => {
    const script = new Uint8Array(testo);
    const c = xz(script, ["-9e"]);
    const codice = c.length + ":" + crc32(script) + ":" + codifica7(c);
    assert.deepEqual(decodificaCodice(codice, decodifica7), script);
    const i = codice.length >> 1;
    const casi = [
        ["no header", codice.slice(codice.indexOf(":", codice.indexOf(":") + 1) + 1)],
        ["wrong checksum", c.length + ":" + ((crc32(script) + 1) >>> 0) + ":" + codifica7(c)],
        ["wrong length", (c.length - 1) + ":" + crc32(script) + ":" + codifica7(c)],
        ["one character changed", codice.slice(0, i) + (codice[i] === "a" ? "b" : "a") + codice.slice(i + 1)],
        ["cut short", codice.slice(0, -10)],
        ["a stream that stops early", (() => {
            const corto = conDimensione(c, script.length - 1000);
            return corto.length + ":" + crc32(script) + ":" + codifica7(corto);
        })()],
    ];
    for (const [nome, d] of casi) assert.throws(() => decodificaCodice(d, decodifica7), /codice|dati|lunghezza|carattere/, nome);
});
