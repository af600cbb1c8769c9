// Undo and redo of every change, without a bound: each step keeps the schema's text before it.
// The text after the last step is kept too, so "unsaved" is a comparison with the saved text.

export class Storia {
    constructor(testo) {
        this.reset(testo);
    }

    reset(testo) {
        this.indietro = [];
        this.avanti = [];
        this.attuale = testo;
    }

    // Records that the schema now serializes to testo; no step when nothing changed.
    registra(testo) {
        if (testo === this.attuale) return false;
        this.indietro.push(this.attuale);
        this.avanti.length = 0;
        this.attuale = testo;
        return true;
    }

    // The last step now ends at testo instead (a name typed right after a creation).
    correggi(testo) {
        if (!this.indietro.length) return this.registra(testo);
        this.avanti.length = 0;
        this.attuale = testo;
        return true;
    }

    annulla() {
        if (!this.indietro.length) return null;
        this.avanti.push(this.attuale);
        this.attuale = this.indietro.pop();
        return this.attuale;
    }

    ripeti() {
        if (!this.avanti.length) return null;
        this.indietro.push(this.attuale);
        this.attuale = this.avanti.pop();
        return this.attuale;
    }
}
