// The check of each field's type that the build makes from the format's JSON Schema
// (page/convalida.mjs): true when the data fits, else false with the faults in `errors`.
declare module "schemora:convalida" {
    import type { Fallo } from "./campi.js";
    const convalida: ((dati: unknown) => boolean) & { errors: Fallo[] | null };
    export default convalida;
}
