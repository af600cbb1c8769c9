// Runs the tests of the real host with the real page: starts the browser bridge, then the test
// program under Wine with the bridge's ports in its environment, and stops every browser at the
// end, whatever happened. The program's output is passed on once it has ended (Wine's own
// processes may keep an inherited pipe open long after).
//   node run.mjs --wine-run <wine-run.sh> --tests <joint_tests.exe> --chromium <chromium>
//                --work <folder> [gtest arguments...]
import { spawn } from "node:child_process";
import { openSync, closeSync, readFileSync } from "node:fs";
import path from "node:path";
import { Bridge } from "./bridge.mjs";

const options = {};
const passOn = [];
for (let i = 2; i < process.argv.length; i++) {
    const a = process.argv[i];
    if (["--wine-run", "--tests", "--chromium", "--work"].includes(a)) options[a.slice(2)] = process.argv[++i];
    else passOn.push(a);
}
for (const need of ["wine-run", "tests", "chromium", "work"]) {
    if (!options[need]) {
        console.error(`run.mjs: --${need} is missing`);
        process.exit(2);
    }
}
const RUN_BOUND_MS = 15 * 60 * 1000;
const windowsPath = (p) => "Z:" + path.resolve(p).replaceAll("/", "\\");

const bridge = new Bridge({ chromium: options.chromium, work: path.resolve(options.work) });
const ports = await bridge.listen();
const outputPath = path.join(bridge.work, "tests-output.txt");
const output = openSync(outputPath, "w");
const child = spawn(options["wine-run"], [options.tests, ...passOn], {
    stdio: ["ignore", output, output],
    env: {
        ...process.env,
        SCHEMORA_JOINT_ENGINE: `127.0.0.1:${ports.engine}`,
        SCHEMORA_JOINT_CONTROL: `127.0.0.1:${ports.control}`,
        SCHEMORA_JOINT_DOWNLOADS: windowsPath(bridge.downloads),
        SCHEMORA_JOINT_PICTURE: path.join(bridge.work, "editor-in-host.png"),
    },
});
const bound = setTimeout(() => {
    console.error(`run.mjs: the tests ran over ${RUN_BOUND_MS / 60000} minutes; stopped`);
    child.kill("SIGKILL");
}, RUN_BOUND_MS);
const status = await new Promise((resolve) => child.on("exit", (code, signal) => resolve(code ?? (signal ? 128 : 1))));
clearTimeout(bound);
closeSync(output);
await bridge.close();
process.stdout.write(readFileSync(outputPath, "utf8"));
if (status !== 0) {
    process.stdout.write(`\n--- the bridge's log (${bridge.logPath}):\n` + readFileSync(bridge.logPath, "utf8"));
}
process.exit(status);
