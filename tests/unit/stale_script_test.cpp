// The age rule of the sweep: which hand-off scripts count as stale.
#include "workspace/datafolder.h"

#include <gtest/gtest.h>

#include <stdint.h>

namespace {
// Ten minutes in FILETIME units of 100 ns.
const uint64_t TEN_MINUTES = 10ull * 60 * 10000000;
// The largest time there is, for the rows where a plain subtraction would wrap around.
const uint64_t MAX = UINT64_MAX;
}  // namespace

// The limit itself is not stale: an age of 6000000000 units keeps the script, 6000000001 gives it
// up.
TEST(StaleScriptAge, OlderThanTenMinutesOnlyAndNeverFromTheFuture) {
    const uint64_t written = 133500000000000000ull;  // a date in 2024
    struct Case {
        const char* what;
        uint64_t now;
        uint64_t lastWrite;
        bool stale;
    };
    // The times are unsigned, so a write time later than now must be ruled out before the age is
    // trusted. In the wrapping row, TEN_MINUTES - MAX comes out as TEN_MINUTES + 1, which would
    // pass for stale by one unit.
    const Case cases[] = {
        {"ten minutes and one unit", written + TEN_MINUTES + 1, written, true},
        {"ten minutes and one second", written + TEN_MINUTES + 10000000, written, true},
        {"exactly ten minutes", written + TEN_MINUTES, written, false},
        {"one unit short of ten minutes", written + TEN_MINUTES - 1, written, false},
        {"written just now", written, written, false},
        {"written one unit in the future", written, written + 1, false},
        {"written a day in the future", written, written + 864000000000ull, false},
        {"future far enough to wrap past ten minutes", TEN_MINUTES, MAX, false},
        {"now 0, written at the largest time", 0, MAX, false},
        {"now the largest time, written at 0", MAX, 0, true},
        {"written at 0, ten minutes and one unit later", TEN_MINUTES + 1, 0, true},
        {"written at 0, exactly ten minutes later", TEN_MINUTES, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isStaleScript(c.now, c.lastWrite), c.stale);
    }
}
