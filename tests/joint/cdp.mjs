// A DevTools protocol client over Chromium's --remote-debugging-pipe: the browser reads commands
// from its fd 3 and writes replies and events to its fd 4, each message JSON ended by a NUL.
// Sessions are flat (Target.attachToTarget with flatten): one connection, messages tagged with
// their sessionId.
import { spawn } from "node:child_process";
import { EventEmitter } from "node:events";

export class Browser extends EventEmitter {
    // Starts Chromium with its own profile folder; resolves once the protocol answers.
    static async start({ executable, profile, width = 1280, height = 800, log }) {
        const args = [
            "--headless", "--remote-debugging-pipe", `--user-data-dir=${profile}`, "--no-first-run",
            "--no-default-browser-check", "--disable-gpu", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-extensions", "--disable-quic",
            "--disable-features=Translate,MediaRouter,OptimizationHints", "--password-store=basic",
            "--use-mock-keychain", "--disable-popup-blocking", "--host-resolver-rules=MAP * ~NOTFOUND", `--window-size=${width},${height}`, "about:blank",
        ];
        if (process.getuid && process.getuid() === 0) args.unshift("--no-sandbox");
        const child = spawn(executable, args, { stdio: ["ignore", log ?? "ignore", log ?? "ignore", "pipe", "pipe"] });
        const browser = new Browser(child);
        await browser.send("Browser.getVersion", {}, undefined, 20000);
        return browser;
    }

    constructor(child) {
        super();
        this.child = child;
        this.pid = child.pid;
        this.nextId = 1;
        this.waiting = new Map();
        this.exited = false;
        this.exitPromise = new Promise((resolve) => child.once("exit", (code, signal) => {
            this.exited = true;
            for (const { reject } of this.waiting.values()) reject(new Error("the browser exited"));
            this.waiting.clear();
            this.emit("exit", code, signal);
            resolve({ code, signal });
        }));
        this.writer = child.stdio[3];
        this.writer.on("error", () => {});
        let pending = Buffer.alloc(0);
        child.stdio[4].on("data", (chunk) => {
            pending = Buffer.concat([pending, chunk]);
            let end;
            while ((end = pending.indexOf(0)) >= 0) {
                const text = pending.subarray(0, end).toString("utf8");
                pending = pending.subarray(end + 1);
                this.receive(JSON.parse(text));
            }
        });
        child.stdio[4].on("error", () => {});
    }

    receive(message) {
        if (message.id !== undefined) {
            const waiter = this.waiting.get(message.id);
            if (!waiter) return;
            this.waiting.delete(message.id);
            clearTimeout(waiter.timer);
            if (message.error) waiter.reject(new Error(`${waiter.method}: ${message.error.message}`));
            else waiter.resolve(message.result);
            return;
        }
        this.emit("event", message.method, message.params, message.sessionId);
    }

    // Sends one command (to a session, or to the browser); every answer is awaited with a bound.
    send(method, params = {}, sessionId = undefined, timeoutMs = 15000) {
        if (this.exited) return Promise.reject(new Error("the browser exited"));
        const id = this.nextId++;
        const message = { id, method, params };
        if (sessionId) message.sessionId = sessionId;
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => {
                this.waiting.delete(id);
                reject(new Error(`${method}: no answer in ${timeoutMs} ms`));
            }, timeoutMs);
            this.waiting.set(id, { resolve, reject, timer, method });
            this.writer.write(JSON.stringify(message) + "\0");
        });
    }

    // Ends the browser and waits for it: "close" asks it through the protocol to end as its user
    // would close it, a signal name sends that signal; SIGKILL after the bound.
    async stop(how = "close", boundMs = 10000) {
        if (this.exited) return;
        if (how === "close") this.send("Browser.close").catch(() => {});
        else this.child.kill(how);
        const bound = new Promise((resolve) => setTimeout(resolve, boundMs, "late"));
        if ((await Promise.race([this.exitPromise, bound])) === "late") {
            this.child.kill("SIGKILL");
            await this.exitPromise;
        }
    }
}
