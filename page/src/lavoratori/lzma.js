// A decoder for the ".lzma" format that xz writes with --format=lzma: a 13-byte header (the
// literal/position bits, the dictionary's size, the decoded size or all ones when unknown) and one
// LZMA stream, range-coded, which ends with its end marker or at the decoded size. The whole
// output stays in memory and serves as the dictionary. Input that cannot be such a stream throws;
// the format has no checksum of its own, so the caller checks what comes out (crc32 below).
const BIT_PROB = 11, ONE = 1 << BIT_PROB, MOVE = 5, TOP = 1 << 24;

function errore() {
    return new Error("dati compressi non validi");
}

/**
 * @param {Uint8Array} dati
 * @returns {Uint8Array<ArrayBuffer>}
 */
export function decomprimiLzma(dati) {
    if (dati.length < 18) throw errore();
    let p = dati[0];
    if (p >= 225) throw errore();
    const lc = p % 9; p = (p / 9) | 0;
    const lp = p % 5, pb = (p / 5) | 0;
    let noto = false, dimensione = 0;
    for (let i = 12; i >= 5; i--) {
        if (dati[i] !== 255) noto = true;
        dimensione = dimensione * 256 + dati[i];
    }
    if (noto && dimensione > 0x7fffffff) throw errore();
    let uscita = new Uint8Array(noto ? dimensione : Math.max(1 << 16, dati.length * 4));
    let n = 0;

    // The range decoder.
    let pos = 13, range = 0xffffffff, code = 0;
    const byte = () => {
        if (pos >= dati.length) throw errore();
        return dati[pos++];
    };
    if (byte() !== 0) throw errore();
    for (let i = 0; i < 4; i++) code = (code * 256 + byte()) >>> 0;
    if (code === range) throw errore();
    /** @type {(prob: Uint16Array, i: number) => number} */
    const bit = (prob, i) => {
        const bound = (range >>> BIT_PROB) * prob[i];
        let b;
        if (code < bound) {
            range = bound;
            prob[i] += (ONE - prob[i]) >> MOVE;
            b = 0;
        } else {
            range -= bound;
            code -= bound;
            prob[i] -= prob[i] >> MOVE;
            b = 1;
        }
        if (range < TOP) {
            range = (range * 256) >>> 0;
            code = (code * 256 + byte()) >>> 0;
        }
        return b;
    };
    /** @param {number} quanti */
    const diretti = (quanti) => {
        let r = 0;
        while (quanti-- > 0) {
            range >>>= 1;
            let b = 0;
            if (code >= range) { code -= range; b = 1; }
            r = r * 2 + b;
            if (range < TOP) {
                range = (range * 256) >>> 0;
                code = (code * 256 + byte()) >>> 0;
            }
        }
        return r;
    };
    /** @param {number} k */
    const probabilita = (k) => new Uint16Array(k).fill(ONE >> 1);
    /** @type {(prob: Uint16Array, base: number, bits: number) => number} */
    const albero = (prob, base, bits) => {
        let m = 1;
        for (let i = 0; i < bits; i++) m = (m << 1) + bit(prob, base + m);
        return m - (1 << bits);
    };
    /** @type {(prob: Uint16Array, base: number, bits: number) => number} */
    const rovescio = (prob, base, bits) => {
        let m = 1, s = 0;
        for (let i = 0; i < bits; i++) {
            const b = bit(prob, base + m);
            m = (m << 1) + b;
            s |= b << i;
        }
        return s;
    };
    const lunghezze = () => {
        const scelte = probabilita(2), basse = probabilita(16 << 3), medie = probabilita(16 << 3), alte = probabilita(256);
        return (/** @type {number} */ ps) => bit(scelte, 0) === 0 ? albero(basse, ps << 3, 3)
            : bit(scelte, 1) === 0 ? 8 + albero(medie, ps << 3, 3) : 16 + albero(alte, 0, 8);
    };

    const letterali = probabilita(0x300 << (lc + lp));
    const seMatch = probabilita(192), seRep = probabilita(12), seRepG0 = probabilita(12), seRepG1 = probabilita(12),
        seRepG2 = probabilita(12), seRep0Lungo = probabilita(192);
    const fessure = probabilita(4 << 6), posizioni = probabilita(115), allineamento = probabilita(16);
    const lunghezza = lunghezze(), lunghezzaRep = lunghezze();
    const mascheraPb = (1 << pb) - 1, mascheraLp = (1 << lp) - 1;
    let stato = 0, rep0 = 0, rep1 = 0, rep2 = 0, rep3 = 0;

    /** @param {number} b */
    const metti = (b) => {
        if (n === uscita.length) {
            if (noto || n >= 1 << 27) throw errore();
            const piu = new Uint8Array(uscita.length * 2);
            piu.set(uscita);
            uscita = piu;
        }
        uscita[n++] = b;
    };

    for (;;) {
        if (noto && n === dimensione) break;
        const ps = n & mascheraPb;
        if (bit(seMatch, (stato << 4) + ps) === 0) {
            const prima = n > 0 ? uscita[n - 1] : 0;
            const base = 0x300 * (((n & mascheraLp) << lc) + (prima >> (8 - lc)));
            let s = 1;
            if (stato >= 7) {
                let m = uscita[n - rep0 - 1];
                while (s < 0x100) {
                    const mb = (m >> 7) & 1;
                    m <<= 1;
                    const b = bit(letterali, base + ((1 + mb) << 8) + s);
                    s = (s << 1) | b;
                    if (mb !== b) break;
                }
            }
            while (s < 0x100) s = (s << 1) | bit(letterali, base + s);
            metti(s - 0x100);
            stato = stato < 4 ? 0 : stato < 10 ? stato - 3 : stato - 6;
            continue;
        }
        let len;
        if (bit(seRep, stato) === 1) {
            if (n === 0) throw errore();
            if (bit(seRepG0, stato) === 0) {
                if (bit(seRep0Lungo, (stato << 4) + ps) === 0) {
                    stato = stato < 7 ? 9 : 11;
                    metti(uscita[n - rep0 - 1]);
                    continue;
                }
            } else {
                let d;
                if (bit(seRepG1, stato) === 0) {
                    d = rep1;
                } else {
                    if (bit(seRepG2, stato) === 0) {
                        d = rep2;
                    } else {
                        d = rep3;
                        rep3 = rep2;
                    }
                    rep2 = rep1;
                }
                rep1 = rep0;
                rep0 = d;
            }
            len = lunghezzaRep(ps);
            stato = stato < 7 ? 8 : 11;
        } else {
            rep3 = rep2; rep2 = rep1; rep1 = rep0;
            len = lunghezza(ps);
            stato = stato < 7 ? 7 : 10;
            const fessura = albero(fessure, Math.min(len, 3) << 6, 6);
            if (fessura < 4) {
                rep0 = fessura;
            } else {
                const quanti = (fessura >> 1) - 1;
                let d = (2 | (fessura & 1)) * 2 ** quanti;
                if (fessura < 14) d += rovescio(posizioni, d - fessura, quanti);
                else d += diretti(quanti - 4) * 16 + rovescio(allineamento, 0, 4);
                rep0 = d;
            }
            if (rep0 === 0xffffffff) {
                // The end marker: the stream must end with the range decoder settled.
                if (code !== 0 || (noto && n !== dimensione)) throw errore();
                break;
            }
        }
        if (rep0 >= n) throw errore();
        for (let k = len + 2; k > 0; k--) {
            if (noto && n === dimensione) throw errore();
            metti(uscita[n - rep0 - 1]);
        }
    }
    return uscita.subarray(0, n);
}

// CRC-32's table, the same for every use.
const TABELLA = new Int32Array(256);
for (let i = 0; i < 256; i++) {
    let c = i;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    TABELLA[i] = c;
}
/** @param {Uint8Array} bytes */
export function crc32(bytes) {
    let c = -1;
    for (let i = 0; i < bytes.length; i++) c = TABELLA[(c ^ bytes[i]) & 255] ^ (c >>> 8);
    return (c ^ -1) >>> 0;
}

// A compressed worker script as the page carries it, "<bytes>:<crc-32>:<text>" (build.mjs), back to the
// script it was made from; a code that is not whole throws.
/**
 * @param {string} codice
 * @param {(testo: string, n: number) => Uint8Array} decodifica7
 * @returns {Uint8Array<ArrayBuffer>}
 */
export function decodificaCodice(codice, decodifica7) {
    const parti = /^(\d+):(\d+):/.exec(codice);
    if (!parti) throw new Error("codice compresso non valido");
    const script = decomprimiLzma(decodifica7(codice.slice(parti[0].length), Number(parti[1])));
    if (crc32(script) !== Number(parti[2])) throw new Error("codice compresso danneggiato");
    return script;
}
