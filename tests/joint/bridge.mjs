// The browser bridge: the Linux side of the stand-in runtime's browser mode. Each engine instance
// of the stand-in (a CreateWebViewEnvironmentWithOptionsInternal call in Schemora.exe under Wine)
// connects to the engine port; the bridge starts a headless Chromium for it and turns what the
// page does into the engine's events, and the host's calls into the browser's commands. The test
// itself talks to the control port to look into the page, act in it as a user, and break it.
//
// Lines both ways: fields joined by tabs, ended by a line feed, with \\ \t \n \r escaped in a
// field (the stand-in's bridge.cpp reads and writes the same).
//
// From the stand-in:                      What the bridge does
//   hello <instance>                      starts the instance's browser (the profile folder is
//                                         the same for every instance: a restart keeps the
//                                         site's storage, as the real engine's user-data folder)
//   navigate <url> | reload               Page.navigate / Page.reload
//   bounds <width> <height>               the page's viewport
//   close                                 ends the browser (orderly) and forgets the instance
// To the stand-in, asking (the answer carries the same id):
//   starting <id> <user 0|1> <url>        a top-level navigation  <- starting-answer <id> <cancel>
//   request <id> <context> <method> <url> any request of the page <- response <id> <status>
//                                         <reason> <headers> <base64 body> | no-response <id>
//   new-window <id> <user 0|1> <url>      window.open, target=_blank <- new-window-answer <id> <handled>
// and telling:
//   completed <success 0|1> <web error status>   the end of a navigation that was let through
//   title <text>                          the document's title changed (seen by a script of the
//                                         bridge's own in the page, beside window.chrome.webview)
//   message string|json <source> <text>   window.chrome.webview.postMessage
//   process-failed <kind>                 0 the browser exited, 1 the page's renderer
//
// The network is closed: a request the host does not answer fails as a name not resolved, and
// the browser resolves no name of its own.
import net from "node:net";
import { mkdirSync, rmSync, writeFileSync, openSync, closeSync } from "node:fs";
import path from "node:path";
import { Browser } from "./cdp.mjs";

export function encodeLine(fields) {
    return fields.map((f) => String(f).replace(/[\\\t\n\r]/g, (c) => ({ "\\": "\\\\", "\t": "\\t", "\n": "\\n", "\r": "\\r" })[c])).join("\t") + "\n";
}

export function decodeLine(line) {
    return line.split("\t").map((f) => f.replace(/\\(.)/g, (_, c) => ({ "\\": "\\", t: "\t", n: "\n", r: "\r" })[c] ?? c));
}

// Calls `onLine(fields)` for every line that arrives on the socket.
export function readLines(socket, onLine) {
    let pending = "";
    socket.setEncoding("utf8");
    socket.on("data", (chunk) => {
        pending += chunk;
        let end;
        while ((end = pending.indexOf("\n")) >= 0) {
            const line = pending.slice(0, end);
            pending = pending.slice(end + 1);
            onLine(decodeLine(line));
        }
    });
}

// COREWEBVIEW2_WEB_RESOURCE_CONTEXT of each DevTools resource type.
const CONTEXTS = {
    Document: 1, Stylesheet: 2, Image: 3, Media: 4, Font: 5, Script: 6, XHR: 7, Fetch: 8, TextTrack: 9,
    EventSource: 10, WebSocket: 11, Manifest: 12, SignedExchange: 13, Ping: 14, CSPViolationReport: 15, Other: 16,
};
const WEB_ERROR_HOST_NAME_NOT_RESOLVED = 13;
const WEB_ERROR_OPERATION_CANCELED = 14;
const BINDING = "__schemoraWebViewPost";
// What the real engine puts in every page: window.chrome.webview with postMessage.
const WEBVIEW_SCRIPT = `(() => {
    const post = globalThis[${JSON.stringify(BINDING)}];
    delete globalThis[${JSON.stringify(BINDING)}];
    const webview = {
        postMessage(message) {
            const string = typeof message === "string";
            post(JSON.stringify({ source: location.href, string, text: string ? message : JSON.stringify(message) }));
        },
        addEventListener() {}, removeEventListener() {},
    };
    window.chrome = window.chrome || {};
    Object.defineProperty(window.chrome, "webview", { value: webview });
    // The document's title, each time it changes.
    let title = null;
    const report = () => {
        if (document.title === title) return;
        title = document.title;
        post(JSON.stringify({ title }));
    };
    new MutationObserver(report).observe(document, { subtree: true, childList: true, characterData: true });
    document.addEventListener("DOMContentLoaded", report);
})();`;
const ANSWER_BOUND_MS = 30000;

// One engine instance: its link to the stand-in and its browser.
class Engine {
    constructor(bridge, socket) {
        this.bridge = bridge;
        this.socket = socket;
        this.number = 0;
        this.browser = null;
        this.session = null;
        this.targetId = null;
        this.ready = null;          // resolves when the page is attached and set up
        this.closing = false;
        this.nextAsk = 1;
        this.asked = new Map();
        this.gestures = new Map();  // request id -> hasUserGesture
        this.navigation = null;     // the top-level navigation let through last
        this.windowsAsked = [];     // answers to new-window, in the order the page opened them
        this.viewport = null;
        readLines(socket, (fields) => this.fromStandin(fields).catch((e) => this.bridge.note(`engine ${this.number}: ${e.message}`)));
        socket.on("close", () => this.end());
        socket.on("error", () => {});
    }

    tell(...fields) {
        if (!this.socket.destroyed) this.socket.write(encodeLine(fields));
    }

    // Asks the stand-in and waits for its answer (null when none comes in time or the link ends).
    ask(kind, ...fields) {
        const id = String(this.nextAsk++);
        return new Promise((resolve) => {
            const timer = setTimeout(() => {
                this.asked.delete(id);
                this.bridge.note(`engine ${this.number}: no answer to ${kind} ${fields.join(" ")}`);
                resolve(null);
            }, ANSWER_BOUND_MS);
            this.asked.set(id, (answer) => { clearTimeout(timer); resolve(answer); });
            this.tell(kind, id, ...fields);
        });
    }

    async fromStandin(fields) {
        const [kind, ...rest] = fields;
        if (kind.endsWith("-answer") || kind === "response" || kind === "no-response") {
            const answered = this.asked.get(rest[0]);
            if (answered) {
                this.asked.delete(rest[0]);
                answered(fields);
            }
            return;
        }
        if (kind === "hello") {
            this.number = Number(rest[0]);
            this.ready = this.start();
            await this.ready;
            return;
        }
        if (!this.ready) throw new Error(`${kind} before hello`);
        await this.ready;
        const send = (method, params) => this.browser.send(method, params, this.session);
        if (kind === "navigate") await send("Page.navigate", { url: rest[0] });
        else if (kind === "reload") await send("Page.reload", {});
        else if (kind === "bounds") {
            this.viewport = { width: Number(rest[0]), height: Number(rest[1]) };
            await this.applyViewport();
        } else if (kind === "close") await this.end();
        else throw new Error(`unknown line ${kind}`);
    }

    async applyViewport() {
        if (!this.viewport || this.viewport.width <= 0 || this.viewport.height <= 0) return;
        await this.browser.send("Emulation.setDeviceMetricsOverride",
            { ...this.viewport, deviceScaleFactor: 1, mobile: false }, this.session);
    }

    async start() {
        const bridge = this.bridge;
        const browser = await Browser.start({ executable: bridge.chromium, profile: bridge.profile, log: bridge.browserLogFd });
        this.browser = browser;
        bridge.browsersStarted++;
        bridge.note(`engine ${this.number}: browser ${browser.pid} started`);
        browser.on("exit", (code, signal) => {
            bridge.note(`engine ${this.number}: browser ${browser.pid} ended (${code ?? signal})`);
            if (!this.closing) this.tell("process-failed", 0);
        });
        browser.on("event", (method, params, sessionId) => {
            this.onEvent(method, params, sessionId).catch((e) => bridge.note(`engine ${this.number}: ${method}: ${e.message}`));
        });
        await browser.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: bridge.downloads, eventsEnabled: true });
        const { targetInfos } = await browser.send("Target.getTargets");
        const page = targetInfos.find((t) => t.type === "page");
        this.targetId = page.targetId;
        const { sessionId } = await browser.send("Target.attachToTarget", { targetId: page.targetId, flatten: true });
        this.session = sessionId;
        const send = (method, params) => browser.send(method, params, sessionId);
        await send("Page.enable", {});
        await send("Runtime.enable", {});
        await send("Network.enable", {});
        await send("Runtime.addBinding", { name: BINDING });
        await send("Page.addScriptToEvaluateOnNewDocument", { source: WEBVIEW_SCRIPT });
        await send("Fetch.enable", { patterns: [{ urlPattern: "*", requestStage: "Request" }] });
        await this.applyViewport();
        // New pages: the page's new windows, closed when the host handles them. They are not held
        // back at their start (a window that shares the page's renderer would hold the page too);
        // without a network they load nothing meanwhile.
        await browser.send("Target.setDiscoverTargets", { discover: true });
        await browser.send("Target.setAutoAttach", { autoAttach: true, waitForDebuggerOnStart: false, flatten: true });
    }

    async onEvent(method, params, sessionId) {
        const browser = this.browser;
        if (method === "Target.attachedToTarget" && !sessionId) {
            const info = params.targetInfo;
            if (info.targetId === this.targetId) return;
            if (info.type === "page" && info.openerId === this.targetId) {
                const asked = this.windowsAsked.shift() ?? this.ask("new-window", 0, info.url);
                const answer = await asked;
                this.bridge.note(`engine ${this.number}: new window ${info.url || "(no address yet)"}, ${answer && answer[2] === "1" ? "handled" : "not handled"}`);
                if (answer && answer[2] === "1") {
                    await browser.send("Target.closeTarget", { targetId: info.targetId });
                    this.bridge.windowsClosed++;
                    return;
                }
            }
            if (params.waitingForDebugger)
                await browser.send("Runtime.runIfWaitingForDebugger", {}, params.sessionId).catch(() => {});
            return;
        }
        if (sessionId !== this.session) return;
        const send = (m, p) => browser.send(m, p, sessionId);
        switch (method) {
            case "Network.requestWillBeSent":
                if (params.type === "Document") this.gestures.set(params.requestId, !!params.hasUserGesture);
                break;
            case "Fetch.requestPaused":
                await this.paused(params, send);
                break;
            case "Page.loadEventFired": {
                const navigation = this.navigation;
                if (!navigation || navigation.reported) break;
                navigation.reported = true;
                const ok = navigation.status >= 200 && navigation.status < 300;
                this.tell("completed", ok ? 1 : 0, 0);
                break;
            }
            case "Page.windowOpen":
                this.bridge.note(`engine ${this.number}: the page opens a window for ${params.url} (gesture: ${params.userGesture})`);
                this.windowsAsked.push(this.ask("new-window", params.userGesture ? 1 : 0, params.url));
                break;
            case "Runtime.bindingCalled": {
                if (params.name !== BINDING) break;
                const message = JSON.parse(params.payload);
                if (message.title !== undefined) this.tell("title", message.title);
                else this.tell("message", message.string ? "string" : "json", message.source, message.text);
                break;
            }
            case "Inspector.targetCrashed":
                this.bridge.note(`engine ${this.number}: the page's renderer crashed`);
                this.tell("process-failed", 1);
                break;
        }
    }

    async paused(params, send) {
        const request = params.request;
        const navigation = params.resourceType === "Document" && params.frameId === this.targetId;
        if (navigation) {
            const cancel = await this.ask("starting", (await this.gestureOf(params.networkId)) ? 1 : 0,
                request.url + (request.urlFragment ?? ""));
            if (!cancel || cancel[2] === "1") {
                await send("Fetch.failRequest", { requestId: params.requestId, errorReason: "Aborted" });
                this.tell("completed", 0, WEB_ERROR_OPERATION_CANCELED);
                return;
            }
        }
        const answer = await this.ask("request", CONTEXTS[params.resourceType] ?? 16, request.method, request.url);
        if (!answer || answer[0] !== "response") {
            await send("Fetch.failRequest", { requestId: params.requestId, errorReason: "NameNotResolved" });
            if (navigation) {
                this.navigation = null;
                this.tell("completed", 0, WEB_ERROR_HOST_NAME_NOT_RESOLVED);
            }
            return;
        }
        const [, , status, reason, headerText, body] = answer;
        const responseHeaders = headerText.split(/\r?\n/).filter((l) => l.includes(":"))
            .map((l) => ({ name: l.slice(0, l.indexOf(":")).trim(), value: l.slice(l.indexOf(":") + 1).trim() }));
        if (navigation) this.navigation = { status: Number(status), reported: false };
        await send("Fetch.fulfillRequest", { requestId: params.requestId, responseCode: Number(status),
            responsePhrase: reason || undefined, responseHeaders, body });
    }

    // Whether the network request was started by a user's gesture (its requestWillBeSent may come
    // a moment after the pause).
    async gestureOf(requestId) {
        for (let i = 0; i < 20 && !this.gestures.has(requestId); i++) await new Promise((r) => setTimeout(r, 10));
        const gesture = this.gestures.get(requestId) ?? false;
        this.gestures.delete(requestId);
        return gesture;
    }

    // Ends the browser (once; every caller waits for the same end).
    end() {
        if (!this.ending) {
            this.closing = true;
            this.ending = (async () => {
                if (this.ready) await this.ready.catch(() => {});
                if (this.browser) await this.browser.stop();
                this.socket.end();
            })();
        }
        return this.ending;
    }
}

export class Bridge {
    // chromium: the executable; work: a folder of the bridge's own (profile, downloads, the
    // bridge's log and the browsers' output).
    constructor({ chromium, work }) {
        this.chromium = chromium;
        this.work = work;
        this.profile = path.join(work, "profile");
        this.downloads = path.join(work, "downloads");
        this.logPath = path.join(work, "bridge.log");
        mkdirSync(work, { recursive: true });
        this.logFd = openSync(this.logPath, "a");
        this.browserLogFd = openSync(path.join(work, "chromium.log"), "a");
        this.engines = new Set();
        this.browsersStarted = 0;
        this.windowsClosed = 0;
        this.clear();
    }

    note(text) {
        writeFileSync(this.logFd, `${new Date().toISOString()} ${text}\n`);
    }

    clear() {
        rmSync(this.profile, { recursive: true, force: true, maxRetries: 5 });
        rmSync(this.downloads, { recursive: true, force: true, maxRetries: 5 });
        mkdirSync(this.profile, { recursive: true });
        mkdirSync(this.downloads, { recursive: true });
        this.browsersStarted = 0;
        this.windowsClosed = 0;
    }

    // The engine whose page the control port acts on: the newest one still open.
    current() {
        return [...this.engines].filter((e) => e.session && !e.closing && !e.browser.exited).at(-1) ?? null;
    }

    async listen() {
        const engineServer = net.createServer((socket) => this.engines.add(new Engine(this, socket)));
        const controlServer = net.createServer((socket) => {
            socket.on("error", () => {});
            let queue = Promise.resolve();
            readLines(socket, (fields) => {
                queue = queue.then(() => this.control(fields)).catch((e) => ["error", e.message])
                    .then((reply) => { if (!socket.destroyed) socket.write(encodeLine(reply)); });
            });
        });
        const listen = (server) => new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server.address().port)));
        this.servers = [engineServer, controlServer];
        return { engine: await listen(engineServer), control: await listen(controlServer) };
    }

    async close() {
        await this.stopAll();
        for (const server of this.servers ?? []) server.close();
        closeSync(this.logFd);
        closeSync(this.browserLogFd);
    }

    async stopAll() {
        await Promise.all([...this.engines].map((e) => e.end()));
        this.engines.clear();
    }

    async evaluate(engine, expression) {
        const { result, exceptionDetails } = await engine.browser.send("Runtime.evaluate",
            { expression, returnByValue: true, awaitPromise: true }, engine.session);
        if (exceptionDetails) throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
        return result.value;
    }

    needEngine() {
        const engine = this.current();
        if (!engine) throw new Error("no page open");
        return engine;
    }

    async mouseClick(engine, x, y) {
        const send = (params) => engine.browser.send("Input.dispatchMouseEvent", params, engine.session);
        await send({ type: "mouseMoved", x, y });
        await send({ type: "mousePressed", x, y, button: "left", buttons: 1, clickCount: 1 });
        await send({ type: "mouseReleased", x, y, button: "left", buttons: 0, clickCount: 1 });
    }

    // A key as a user presses it: "e", "Enter", "Escape", "Control+s".
    async pressKey(engine, combo) {
        const parts = combo.split("+");
        const key = parts.pop();
        const modifiers = (parts.includes("Alt") ? 1 : 0) | (parts.includes("Control") ? 2 : 0) | (parts.includes("Shift") ? 8 : 0);
        const named = { Enter: [13, "Enter", "\r"], Escape: [27, "Escape", ""], Delete: [46, "Delete", ""], Tab: [9, "Tab", ""] };
        let code, keyCode, text;
        if (named[key]) [keyCode, code, text] = named[key];
        else if (/^[a-z]$/i.test(key)) [keyCode, code, text] = [key.toUpperCase().charCodeAt(0), "Key" + key.toUpperCase(), key];
        else if (/^[0-9]$/.test(key)) [keyCode, code, text] = [key.charCodeAt(0), "Digit" + key, key];
        else if (key === " ") [keyCode, code, text] = [32, "Space", " "];
        else throw new Error(`no key ${key}`);
        if (modifiers & 3) text = "";
        const send = (params) => engine.browser.send("Input.dispatchKeyEvent", params, engine.session);
        await send({ type: text ? "keyDown" : "rawKeyDown", key, code, windowsVirtualKeyCode: keyCode, modifiers, text, unmodifiedText: text });
        await send({ type: "keyUp", key, code, windowsVirtualKeyCode: keyCode, modifiers });
    }

    // One command of the test; the answer is its reply line.
    async control([command, ...args]) {
        switch (command) {
            case "reset":
                await this.stopAll();
                this.clear();
                return ["ok"];
            case "eval":
                return ["ok", JSON.stringify(await this.evaluate(this.needEngine(), args[0]) ?? null)];
            case "wait": {
                // wait <ms> <expression>: until the expression is truthy in the current page.
                const until = Date.now() + Number(args[0]);
                let last = null, error = "";
                for (;;) {
                    const engine = this.current();
                    if (engine) {
                        try {
                            last = await this.evaluate(engine, args[1]);
                            if (last) return ["ok", JSON.stringify(last)];
                        } catch (e) {
                            error = e.message;
                        }
                    }
                    if (Date.now() >= until) {
                        const where = engine ? await this.evaluate(engine, "location.href + ' ' + document.readyState + ' ' + document.documentElement.outerHTML.length + ' ' + document.documentElement.outerHTML.slice(0, 200)").catch((e) => e.message) : "no page";
                        return ["timeout", `${JSON.stringify(last ?? null)}${error ? " " + error : ""} (engine ${engine?.number}, at ${where})`];
                    }
                    await new Promise((r) => setTimeout(r, 100));
                }
            }
            case "click": {
                // click <selector>: a real click at the middle of the element.
                const engine = this.needEngine();
                const box = await this.evaluate(engine, `(() => { const e = document.querySelector(${JSON.stringify(args[0])});
                    if (!e) return null; e.scrollIntoView({ block: "center" }); const r = e.getBoundingClientRect();
                    return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()`);
                if (!box) throw new Error(`nothing matches ${args[0]}`);
                await this.mouseClick(engine, box.x, box.y);
                return ["ok"];
            }
            case "press":
                await this.pressKey(this.needEngine(), args[0]);
                return ["ok"];
            case "type":
                for (const c of args[0]) await this.pressKey(this.needEngine(), c);
                return ["ok"];
            case "crash": {
                const engine = this.needEngine();
                engine.browser.send("Page.crash", {}, engine.session).catch(() => {});
                return ["ok"];
            }
            case "end-browser":
                await this.needEngine().browser.stop();
                return ["ok"];
            case "screenshot": {
                const engine = this.needEngine();
                const { data } = await engine.browser.send("Page.captureScreenshot", { format: "png" }, engine.session);
                writeFileSync(args[0], Buffer.from(data, "base64"));
                return ["ok", args[0]];
            }
            case "counts":
                return ["ok", JSON.stringify({ browsersStarted: this.browsersStarted, windowsClosed: this.windowsClosed })];
            default:
                throw new Error(`unknown command ${command}`);
        }
    }
}
