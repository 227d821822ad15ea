// Fuzz-only: lets a fuzz target tell an input that ends the process by
// design from a fault. The front-ends end the process on some inputs (an SQL
// statement naming an unknown relation, a hypothesis weight under the wrong
// task, an arity clash) through quitProcess; a fuzzer would count every such
// end as a failure. The fuzz targets are linked with quitProcess wrapped
// (see CMakeLists.txt): in them it throws DELIBERATE_END instead of ending
// the process, and parseGuarded catches it.
#pragma once

#include <functional>

namespace quarn::fuzz {

struct DELIBERATE_END {
    int status;
};

// Runs `parse` twice when it returns normally. The first run has its
// allocations hidden from the leak checker: when it ends by design, what the
// abandoned parse still held is not a leak (the process would have ended).
// `cleanUp` then drops the scanner and parse state the abandoned parse left,
// and false is answered. Otherwise `reset` prepares a fresh start and the
// parse runs again in full view of the leak checker, so that a leak on any
// normal path (error recovery included) is found; true is answered.
bool parseGuarded(const std::function<void()>& reset, const std::function<void()>& parse,
                  const std::function<void()>& cleanUp);

}  // namespace quarn::fuzz
