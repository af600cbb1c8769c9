// Real SQL engines for the tests, each in a temporary folder of its own and gone at the end:
// sqlite3 on a database file; PostgreSQL as a throwaway cluster (initdb, pg_ctl) listening only
// on a Unix socket in that folder, run by the unprivileged "postgres" user when the tests run as
// root; MariaDB with its own data folder and socket, no network and no grant tables. An engine
// that cannot start throws: the test that wanted it fails.
//
// esegui(database, sql) -> { ok, errore } runs a script that stops at its first error.
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, existsSync, readdirSync, chownSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

const radice = process.getuid && process.getuid() === 0;

function esegui(comando, argomenti, input, opzioni = {}) {
    const r = spawnSync(comando, argomenti, { input, encoding: "utf8", timeout: 60000, ...opzioni });
    if (r.error) throw r.error;
    return { ok: r.status === 0, errore: (r.stderr || "") + (r.status === 0 ? "" : r.stdout || ""), uscita: r.stdout };
}

function deve(r, cosa) {
    if (!r.ok) throw new Error(cosa + " failed:\n" + r.errore);
    return r;
}

// --- sqlite3 ---------------------------------------------------------------------------------
export function avviaSqlite() {
    const dir = mkdtempSync(path.join(tmpdir(), "schemora-sqlite-"));
    deve(esegui("sqlite3", ["-version"], ""), "sqlite3");
    return {
        nome: "sqlite",
        crea(db) { return db; },
        esegui: (db, sql) => esegui("sqlite3", ["-bail", path.join(dir, db + ".db")], "PRAGMA foreign_keys = ON;\n" + sql + "\n"),
        ferma() { rmSync(dir, { recursive: true, force: true }); },
    };
}

// --- PostgreSQL ----------------------------------------------------------------------------
function binPostgres() {
    const base = "/usr/lib/postgresql";
    const versioni = existsSync(base) ? readdirSync(base).filter((v) => existsSync(path.join(base, v, "bin", "initdb"))).sort((a, b) => Number(b) - Number(a)) : [];
    if (!versioni.length) throw new Error("PostgreSQL's initdb not found under " + base + " (tools/setup-debian.sh installs postgresql)");
    return path.join(base, versioni[0], "bin");
}

export function avviaPostgres() {
    const bin = binPostgres();
    const dir = mkdtempSync(path.join(tmpdir(), "schemora-pg-"));
    // As root, the server and its tools run as the postgres user, who owns the folder.
    const come = (programma, argomenti) => (radice ? ["runuser", ["-u", "postgres", "--", path.join(bin, programma), ...argomenti]] : [path.join(bin, programma), argomenti]);
    if (radice) {
        const uid = Number(execFileSync("id", ["-u", "postgres"], { encoding: "utf8" }));
        const gid = Number(execFileSync("id", ["-g", "postgres"], { encoding: "utf8" }));
        chownSync(dir, uid, gid);
    }
    const dati = path.join(dir, "dati");
    deve(esegui(...come("initdb", ["-D", dati, "-A", "trust", "-U", "postgres", "-E", "UTF8", "--locale=C", "--no-sync", "--no-instructions"]), ""), "initdb");
    deve(esegui(...come("pg_ctl", ["-D", dati, "-l", path.join(dir, "server.log"), "-w", "-t", "60", "-o",
        "-k " + dir + " -p 5432 -c listen_addresses= -c fsync=off -c synchronous_commit=off -c full_page_writes=off", "start"]), ""), "pg_ctl start");
    const psql = (db, sql) => esegui(path.join(bin, "psql"), ["-X", "-q", "-h", dir, "-p", "5432", "-U", "postgres", "-d", db, "-v", "ON_ERROR_STOP=1"], sql);
    return {
        nome: "postgresql",
        crea(db) { deve(psql("postgres", 'CREATE DATABASE "' + db + '";'), "CREATE DATABASE"); return db; },
        esegui: psql,
        ferma() {
            esegui(...come("pg_ctl", ["-D", dati, "-m", "immediate", "-w", "stop"]), "");
            rmSync(dir, { recursive: true, force: true });
        },
    };
}

// --- MariaDB -------------------------------------------------------------------------------
export async function avviaMariadb() {
    const dir = mkdtempSync(path.join(tmpdir(), "schemora-mariadb-"));
    const dati = path.join(dir, "dati");
    const presa = path.join(dir, "mariadb.sock");
    const utente = radice ? ["--user=root"] : [];
    deve(esegui("mariadb-install-db", ["--no-defaults", ...utente, "--datadir=" + dati, "--auth-root-authentication-method=normal",
        "--skip-test-db", "--skip-name-resolve"], ""), "mariadb-install-db");
    const server = spawn("mariadbd", ["--no-defaults", ...utente, "--datadir=" + dati, "--socket=" + presa, "--skip-networking",
        "--skip-grant-tables", "--pid-file=" + path.join(dir, "mariadb.pid"), "--log-error=" + path.join(dir, "errori.log"),
        "--innodb-buffer-pool-size=32M", "--innodb-log-file-size=16M", "--innodb-flush-log-at-trx-commit=0", "--skip-log-bin",
        "--character-set-server=utf8mb4", "--collation-server=utf8mb4_unicode_ci"], { stdio: "ignore" });
    let finito = null;
    server.on("exit", (codice) => { finito = codice ?? "signal"; });
    const client = ["--no-defaults", "--socket=" + presa, "-u", "root", "--default-character-set=utf8mb4", "--batch"];
    const mariadb = (db, sql) => esegui("mariadb", [...client, ...(db ? ["--database=" + db] : [])], sql);
    // The server is ready when it answers; a few seconds here.
    const inizio = Date.now();
    for (;;) {
        if (finito !== null) throw new Error("mariadbd ended (" + finito + "):\n" + (existsSync(path.join(dir, "errori.log")) ? readFileSync(path.join(dir, "errori.log"), "utf8") : ""));
        if (existsSync(presa) && mariadb("", "SELECT 1;").ok) break;
        if (Date.now() - inizio > 60000) { server.kill("SIGKILL"); throw new Error("mariadbd did not answer within 60 s"); }
        await new Promise((r) => setTimeout(r, 100));
    }
    return {
        nome: "mariadb",
        crea(db) { deve(mariadb("", "CREATE DATABASE `" + db + "` CHARACTER SET utf8mb4;"), "CREATE DATABASE"); return db; },
        esegui: mariadb,
        async ferma() {
            if (finito === null) {
                const fine = new Promise((r) => server.once("exit", r));
                server.kill("SIGTERM");
                const tempo = setTimeout(() => server.kill("SIGKILL"), 30000);
                await fine;
                clearTimeout(tempo);
            }
            rmSync(dir, { recursive: true, force: true });
        },
    };
}

// What kind of refusal an engine's message is: "doppio" (a key or UNIQUE), "nulla", "esterna"
// (a foreign key), "controllo" (a CHECK); null when it is none of those.
export function rifiuto(motore, testo) {
    const casi = {
        sqlite: [[/UNIQUE constraint failed/, "doppio"], [/NOT NULL constraint failed/, "nulla"], [/FOREIGN KEY constraint failed/, "esterna"], [/CHECK constraint failed/, "controllo"]],
        postgresql: [[/duplicate key value violates unique constraint/, "doppio"], [/null value in column/, "nulla"], [/violates foreign key constraint/, "esterna"], [/violates check constraint/, "controllo"]],
        mariadb: [[/ERROR 1062/, "doppio"], [/ERROR 1048/, "nulla"], [/ERROR 1452/, "esterna"], [/ERROR 4025/, "controllo"]],
    }[motore];
    for (const [re, tipo] of casi) if (re.test(testo)) return tipo;
    return null;
}
