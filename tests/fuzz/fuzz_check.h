#pragma once
// A property of a fuzz target: when it fails, the run stops and libFuzzer keeps the input.
#include <stdio.h>
#include <stdlib.h>

[[noreturn]] inline void fuzzPropertyFailed(const char* what, const char* file, int line) {
    fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, what);
    abort();
}

#define FUZZ_CHECK(condition) ((condition) ? (void)0 : fuzzPropertyFailed(#condition, __FILE__, __LINE__))
