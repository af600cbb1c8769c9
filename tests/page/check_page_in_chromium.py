#!/usr/bin/env python3
"""The editor page in a real browser: what the external-browser fallback leaves behind works.

Schemora.exe, started under Wine with a schema file named "città è.er", finds no embedded engine,
exports Schemora.html and the file's hand-off script into its data folder and starts "Edge" (a
browser double that records its command line) with the page's file URL and "#apri=<script>".
This check opens that same page, with that same fragment, in headless Chromium on Linux and reads
the DOM once the page's scripts have run:

  * with the fragment, the page runs the script beside it, and erFileEsterno opens the schema:
    body data-stato="aperto" and data-origine="esterno"; #nome-file holds the accented name, and
    the diagram (#strato-nodi) draws the entity and its attribute with their names;
  * without the fragment the page opens an empty schema: data-stato="vuoto", nothing drawn;
  * with a fragment that names a script that is not there, the page reports it: data-stato="errore".

The Windows half is the gtest case PageExport.* of e2e_tests.exe (tests/e2e/page_export_test.cpp),
which does nothing unless SCHEMORA_PAGE_EXPORT_DIR is set; this script sets it.

ctest runs it as `page.in_chromium`. By hand, without ctest, from the source tree, after a build:

    python3 tests/page/check_page_in_chromium.py --build build

(--build BUILD stands for --wine-run BUILD/wine-run.sh --bin BUILD/bin --work BUILD/page-check
--page BUILD/generated/editor.html;
--chromium defaults to the chromium on PATH.) The build's Wine prefix is created on first use by
wine-run.sh; remove it afterwards with `tools/wineprefix.sh destroy $PWD/BUILD/wineprefix`.
Add --keep to keep the work folder for a look at the files; it is removed after a pass otherwise
and kept after a failure. Exit status 0 when every check passes, 1 when one fails, 2 when the check
could not be run.
"""

import argparse
import html.parser
import json
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import urllib.parse


WINDOWS_TIMEOUT_S = 180
CHROMIUM_TIMEOUT_S = 90
CHROMIUM_FLAGS = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
]

# "<browser>" --app="file:///Z:/...#apri=apri-<12 hex digits>.js"
COMMAND_LINE = re.compile(
    r'^"(?P<browser>[^"]+)" --app="(?P<url>file:///[A-Za-z]:/[^"#]*)#apri=(?P<script>apri-[0-9a-f]{12}\.js)"$')


class CheckFailed(Exception):
    pass


#--- running programs: output to files (Wine's system processes may keep inherited pipes open)

def run_logged(command, log_base, timeout, env=None, reap_group=False):
    """Runs command in its own process group, stdout and stderr to files; returns (code, out, err).

    On a time-out the whole group is killed. With reap_group, whatever the program left running in
    its group (Chromium's helpers) is killed after it ends too; not for Wine, whose server may have
    been started by the run and must outlive it."""
    out_path = pathlib.Path(str(log_base) + ".out")
    err_path = pathlib.Path(str(log_base) + ".err")
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=out, stderr=err, env=env,
                                   start_new_session=True)
        try:
            code = process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            kill_group(process)
            raise CheckFailed("%s did not finish within %d s (output in %s)" % (command[0], timeout, out_path))
        finally:
            if reap_group:
                kill_group(process, only_leftovers=True)
    return code, out_path.read_bytes(), err_path.read_bytes()


def kill_group(process, only_leftovers=False):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        return
    if not only_leftovers:
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass


def tail(data, lines=15):
    text = data.decode("utf-8", "replace").replace("\r\n", "\n")
    return "\n".join(text.rstrip("\n").split("\n")[-lines:])


#--- the Windows half

def produce_export(args, export_dir):
    env = dict(os.environ)
    env["SCHEMORA_PAGE_EXPORT_DIR"] = str(export_dir)
    command = [str(args.wine_run), str(args.bin / "e2e_tests.exe"), "--gtest_filter=PageExport.*"]
    code, out, err = run_logged(command, args.work / "e2e", WINDOWS_TIMEOUT_S, env=env)
    text = out.decode("utf-8", "replace")
    if code != 0 or "[  PASSED  ] 1 test" not in text:
        raise CheckFailed("the Windows half (PageExport in e2e_tests.exe) did not pass, exit status %d:\n%s\n%s"
                          % (code, tail(out, 40), tail(err)))
    if "[  SKIPPED ]" in text:
        raise CheckFailed("the Windows half skipped: SCHEMORA_PAGE_EXPORT_DIR did not reach it\n" + tail(out))


def windows_url_to_linux_path(url):
    """file:///Z:/a/b%20c -> /a/b c; only Z: (the Linux root) is known to this side."""
    path = urllib.parse.unquote(url[len("file:///"):], encoding="utf-8", errors="strict")
    if not path[:2].lower() == "z:":
        raise CheckFailed("the page's URL is not on drive Z: (the Linux root): " + url)
    return pathlib.Path(path[2:] or "/")


def read_browser_log(export_dir):
    log = export_dir / "pf" / "Microsoft" / "Edge" / "Application" / "msedge.exe.log"
    try:
        lines = log.read_bytes().decode("utf-8").splitlines()
    except (OSError, UnicodeDecodeError) as error:
        raise CheckFailed("cannot read the browser double's log %s: %s" % (log, error))
    if len(lines) != 1:
        raise CheckFailed("the browser double was started %d times, expected once:\n%s" % (len(lines), "\n".join(lines)))
    match = COMMAND_LINE.match(lines[0])
    if not match:
        raise CheckFailed("the browser's command line is not in the expected form:\n" + lines[0])
    return match


#--- the Linux half: the page in Chromium

class PageReader(html.parser.HTMLParser):
    """Collects the body's attributes and the text of the elements with the given ids."""

    VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}

    def __init__(self, ids):
        super().__init__(convert_charrefs=True)
        self.body = None
        self.texts = {name: None for name in ids}
        self.open = {}  # id -> nesting depth while inside that element

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if tag == "body" and self.body is None:
            self.body = attributes
        if tag in self.VOID:
            return
        for name in self.open:
            self.open[name] += 1
        name = attributes.get("id")
        if name in self.texts and self.texts[name] is None:
            self.texts[name] = ""
            self.open[name] = 1

    def handle_endtag(self, tag):
        if tag in self.VOID:
            return
        for name in list(self.open):
            self.open[name] -= 1
            if self.open[name] == 0:
                del self.open[name]

    def handle_data(self, data):
        for name in self.open:
            self.texts[name] += data


SHOWN = ("nome-file", "strato-nodi", "avviso-testo")


def open_in_chromium(args, url, label):
    with tempfile.TemporaryDirectory(prefix="schemora-chromium-") as profile:
        command = [str(args.chromium)] + CHROMIUM_FLAGS + ["--user-data-dir=" + profile]
        if os.geteuid() == 0:
            command.append("--no-sandbox")
        command += ["--virtual-time-budget=5000", "--dump-dom", url]
        code, out, err = run_logged(command, args.work / ("chromium-" + label), CHROMIUM_TIMEOUT_S,
                                    reap_group=True)
    if code != 0 or b"<body" not in out:
        raise CheckFailed("Chromium did not print the page's DOM for %s (exit status %d):\n%s" % (url, code, tail(err)))
    reader = PageReader(SHOWN)
    reader.feed(out.decode("utf-8", "strict"))
    reader.close()
    if reader.body is None:
        raise CheckFailed("no <body> in Chromium's DOM for " + url)
    return reader


def expect(failures, what, actual, expected):
    if actual != expected:
        failures.append("%s: expected %r, got %r" % (what, expected, actual))


def check_opened(reader, name, content):
    failures = []
    expect(failures, "body data-stato", reader.body.get("data-stato"), "aperto")
    expect(failures, "body data-origine", reader.body.get("data-origine"), "esterno")
    expect(failures, "#nome-file", reader.texts["nome-file"], name)
    schema = json.loads(content.decode("utf-8"))
    entity = schema["entita"][0]
    expect(failures, "#strato-nodi (the drawn names)", reader.texts["strato-nodi"],
           entity["nome"] + entity["attributi"][0]["nome"])
    return failures


def check_empty(reader):
    failures = []
    expect(failures, "body data-stato", reader.body.get("data-stato"), "vuoto")
    expect(failures, "body data-origine", reader.body.get("data-origine"), None)
    expect(failures, "#nome-file", reader.texts["nome-file"], "senza nome.er")
    expect(failures, "#strato-nodi (the drawn names)", reader.texts["strato-nodi"], "")
    return failures


def check_missing_script(reader):
    failures = []
    expect(failures, "body data-stato", reader.body.get("data-stato"), "errore")
    expect(failures, "#nome-file", reader.texts["nome-file"], "senza nome.er")
    if not (reader.texts["avviso-testo"] or "").strip():
        failures.append("#avviso-testo: expected a message, got none")
    return failures


#--- the whole check

def run_check(args):
    export_dir = args.work / "export"
    export_dir.mkdir(parents=True)
    produce_export(args, export_dir)

    match = read_browser_log(export_dir)
    page = windows_url_to_linux_path(match.group("url"))
    script_name = match.group("script")
    data_folder = export_dir / "profilo è" / "Schemora"
    if page.resolve() != (data_folder / "Schemora.html").resolve():
        raise CheckFailed("the URL names %s, not the data folder's Schemora.html (%s)" % (page, data_folder))
    script = page.parent / script_name
    for needed in (page, script):
        if not needed.is_file():
            raise CheckFailed("%s is not there" % needed)
    if page.read_bytes() != args.page.read_bytes():
        raise CheckFailed("the exported %s differs from the editor page %s" % (page, args.page))
    name = (export_dir / "expected-name.txt").read_bytes().decode("utf-8")
    content = (export_dir / "expected-content.bin").read_bytes()

    page_url = page.as_uri()
    cases = [
        ("opened", page_url + "#apri=" + script_name, lambda reader: check_opened(reader, name, content)),
        ("empty", page_url, check_empty),
        ("missing-script", page_url + "#apri=apri-000000000000.js", check_missing_script),
    ]
    print("page:   %s\nscript: %s (%d bytes)\nfile:   %s (%d bytes)"
          % (page, script_name, script.stat().st_size, name, len(content)))
    failures = []
    for label, url, check in cases:
        found = check(open_in_chromium(args, url, label))
        print("%-15s %s" % (label, "ok" if not found else "FAILED"))
        failures += ["%s (%s): %s" % (label, url, failure) for failure in found]
    if failures:
        raise CheckFailed("\n".join(failures))


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=pathlib.Path, help="build folder: default for the next three")
    parser.add_argument("--wine-run", type=pathlib.Path, help="the build's wine-run.sh")
    parser.add_argument("--bin", type=pathlib.Path, help="the build's bin folder (e2e_tests.exe, Schemora.exe)")
    parser.add_argument("--work", type=pathlib.Path, help="work folder; made afresh")
    parser.add_argument("--page", type=pathlib.Path, help="the built editor page (generated/editor.html)")
    parser.add_argument("--chromium", type=pathlib.Path, help="Chromium's executable (default: from PATH)")
    parser.add_argument("--keep", action="store_true", help="keep the work folder after a pass")
    args = parser.parse_args(argv)
    if args.build is not None:
        build = args.build.resolve()
        args.wine_run = args.wine_run or build / "wine-run.sh"
        args.bin = args.bin or build / "bin"
        args.work = args.work or build / "page-check"
        args.page = args.page or build / "generated" / "editor.html"
    if args.chromium is None:
        found = shutil.which("chromium") or shutil.which("chromium-browser")
        args.chromium = pathlib.Path(found) if found else None
    missing = [flag for flag, value in (("--wine-run", args.wine_run), ("--bin", args.bin), ("--work", args.work),
                                        ("--page", args.page), ("--chromium", args.chromium)) if value is None]
    if missing:
        parser.error("missing " + ", ".join(missing) + " (or give --build)")
    args.wine_run, args.bin, args.work = args.wine_run.resolve(), args.bin.resolve(), args.work.resolve()
    args.page = args.page.resolve()
    return args


def main(argv):
    args = parse_args(argv)
    for needed in (args.wine_run, args.bin / "e2e_tests.exe", args.bin / "Schemora.exe", args.chromium, args.page):
        if not needed.is_file():
            print("page check: cannot run, %s is missing" % needed, file=sys.stderr)
            return 2
    # Z: is the Linux root inside Wine, so the work folder must be reachable as Z:\...
    shutil.rmtree(args.work, ignore_errors=True)
    args.work.mkdir(parents=True)
    try:
        run_check(args)
    except CheckFailed as failure:
        print("page check FAILED:\n%s\n(work folder kept: %s)" % (failure, args.work), file=sys.stderr)
        return 1
    print("page check passed: the exported page opens the schema from its hand-off script, and opens empty without it")
    if not args.keep:
        shutil.rmtree(args.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
