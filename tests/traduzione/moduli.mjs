// Lets the tests import the page's modules straight from page/src, as the bundle does: the module
// "schemora:convalida" is the file check that page/convalida.mjs makes from the published JSON
// Schema at build time. Given to node as --import.
import { register } from "node:module";

register("./moduli-aggancio.mjs", import.meta.url);
