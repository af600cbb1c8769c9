#!/usr/bin/env python3
"""Checks that a build tree repacks the page container when the seed changes.

Configures a scratch build tree of the project with one seed, builds only the page container,
then reconfigures the same tree with another seed and builds it again. Each time the container
must hold the page scrambled with that seed: it is unpacked here with a keystream written apart
from the program's code.
"""
import argparse
import shutil
import subprocess
import sys
import zlib
from pathlib import Path

MASK = (1 << 64) - 1
SEEDS = ("0123456789abcdeffedcba9876543210", "00000000000000010000000000000002")


def keystream(seed_hex):
    """xorshift128+ (23, 17, 26) from the seed's two 64-bit halves, high half first."""
    s0, s1 = int(seed_hex[:16], 16), int(seed_hex[16:], 16)
    while True:
        x, y = s0, s1
        s0 = y
        x ^= (x << 23) & MASK
        s1 = x ^ y ^ (x >> 17) ^ (y >> 26)
        yield (s1 + y) & MASK


def unpack(container, seed_hex):
    if container[:4] != b"ERX1":
        return None
    length = int.from_bytes(container[4:8], "little")
    crc = int.from_bytes(container[8:12], "little")
    payload = container[12:]
    if len(payload) != length:
        return None
    words = keystream(seed_hex)
    page = bytearray(length)
    for start in range(0, length, 8):
        word = next(words).to_bytes(8, "little")
        for i in range(start, min(start + 8, length)):
            page[i] = payload[i] ^ word[i - start]
    return bytes(page) if zlib.crc32(page) == crc else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--page", required=True, help="the page the container is packed from")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("configure", nargs="*", help="further configure arguments (generator, toolchain)")
    args = parser.parse_args()

    work = Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    page = Path(args.page).read_bytes()
    container = work / "generated" / "editor.erx"
    failures = []
    for seed in SEEDS:
        for command in (
            [args.cmake, "-S", args.source, "-B", str(work), "-DSCHEMORA_BUILD_TESTS=OFF",
             "-DSCHEMORA_PAGE_SEED=" + seed] + args.configure,
            [args.cmake, "--build", str(work), "--target", "page-container"],
        ):
            done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if done.returncode != 0:
                print(done.stdout)
                print("failed: " + " ".join(command))
                return 1
        if unpack(container.read_bytes(), seed) != page:
            failures.append(seed)
            print("the container does not hold the page scrambled with the seed " + seed)
    if not failures:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
