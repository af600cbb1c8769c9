// Long work in short pieces: a generator that yields wherever it may stop is run a few
// milliseconds at a time, and the editor's thread is given back between pieces (input, frames),
// so that no single task holds it for long. Run whole, the same generator gives the same result.

// Resumes at the next task: through a message port, which is neither clamped like a nested
// timer nor held back like a timer in a page out of sight. Each wait has a channel of its own,
// closed once it has served, so that none is left open to keep a process alive (in Node, for
// the tests).
export function prossimoCompito() {
    return new Promise(/** @param {(v?: undefined) => void} fatto */ (fatto) => {
        const c = new MessageChannel();
        c.port1.onmessage = () => {
            c.port1.close();
            fatto();
        };
        c.port2.postMessage(0);
    });
}

// Runs the generator to its end in one go, and returns what it returns.
/**
 * @template R
 * @param {Generator<unknown, R>} passi
 * @returns {R}
 */
export function tutto(passi) {
    for (;;) {
        const r = passi.next();
        if (r.done) return r.value;
    }
}

// Runs the generator in pieces of about ms milliseconds each, one task apiece, and resolves with
// what it returns, in a task of its own: what the caller does next does not add to the last
// piece. A piece ends at the first yield past its time, so what runs between two yields should
// be short.
/**
 * @template R
 * @param {Generator<unknown, R>} passi
 * @returns {Promise<R>}
 */
export async function aPezzi(passi, ms = 8) {
    for (;;) {
        const fine = performance.now() + ms;
        let r;
        do r = passi.next(); while (!r.done && performance.now() < fine);
        await prossimoCompito();
        if (r.done) return r.value;
    }
}
