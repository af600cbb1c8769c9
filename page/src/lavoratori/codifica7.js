// Bytes carried as text, 7 bits to a character, for data kept inside the page's inline script.
// The build encodes (codifica7), the page decodes (decodifica7).
//
// The bits run most significant first; the last group is padded with zero bits, and the decoder
// is told how many bytes there are. Characters the text must not hold: inside a JavaScript string
// literal the backslash, the double quote and line breaks; inside an inline script the HTML
// parser replaces NUL and turns CR into LF, and "<" could begin "</script" or "<!--". A group
// with one of those values is written as a character from U+0080 on that holds the value's index
// in PROIBITI and the group after it: 14 bits in two UTF-8 bytes. So the text takes 8/7 of the
// bytes whatever they are, where base64 takes 4/3.
export const PROIBITI = [0, 10, 13, 34, 60, 92];

/** @param {Iterable<number>} bytes */
export function codifica7(bytes) {
    /** @type {number[]} */
    const gruppi = [];
    let accumulo = 0, bit = 0;
    for (const b of bytes) {
        accumulo = ((accumulo << 8) | b) & 0x7fff;
        bit += 8;
        while (bit >= 7) {
            bit -= 7;
            gruppi.push((accumulo >> bit) & 127);
        }
    }
    if (bit > 0) gruppi.push((accumulo << (7 - bit)) & 127);
    /** @type {string[]} */
    const caratteri = [];
    for (let i = 0; i < gruppi.length; i++) {
        const indice = PROIBITI.indexOf(gruppi[i]);
        if (indice < 0) {
            caratteri.push(String.fromCharCode(gruppi[i]));
        } else {
            const dopo = i + 1 < gruppi.length ? gruppi[++i] : 0;
            caratteri.push(String.fromCharCode(0x80 + ((indice << 7) | dopo)));
        }
    }
    return caratteri.join("");
}

// A decoder for the n bytes that codifica7 turned into a text, fed the text in pieces: parte()
// gives the bytes of one piece, fine() checks that the whole text was exactly such an encoding.
// Both throw on a text that cannot be one.
/** @param {number} n */
export function decodificatore7(n) {
    let accumulo = 0, bit = 0, k = 0;
    return {
        /** @param {string} testo */
        parte(testo) {
            const bytes = new Uint8Array(Math.min(n - Math.min(k, n), Math.ceil(testo.length * 14 / 8) + 1));
            let j = 0;
            /** @param {number} gruppo */
            const metti = (gruppo) => {
                accumulo = ((accumulo << 7) | gruppo) & 0x7fff;
                bit += 7;
                if (bit >= 8) {
                    bit -= 8;
                    if (k < n) bytes[j++] = (accumulo >> bit) & 255;
                    k++;
                }
            };
            for (let i = 0; i < testo.length; i++) {
                const c = testo.charCodeAt(i);
                if (c < 128) {
                    metti(c);
                } else {
                    const indice = (c - 0x80) >> 7;
                    if (indice >= PROIBITI.length) throw new Error("carattere non valido nel codice");
                    metti(PROIBITI[indice]);
                    metti((c - 0x80) & 127);
                }
            }
            return bytes.subarray(0, j);
        },
        // Padding is less than one byte, or one whole group where an escape ended the text.
        fine() {
            if (k < n || k > n + 1) throw new Error("lunghezza del codice non valida");
        },
    };
}

/**
 * @param {string} testo
 * @param {number} n
 */
export function decodifica7(testo, n) {
    const d = decodificatore7(n);
    const bytes = d.parte(testo);
    d.fine();
    return bytes;
}
