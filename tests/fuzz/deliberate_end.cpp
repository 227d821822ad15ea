#include "deliberate_end.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#include <sanitizer/lsan_interface.h>
#define QU_LEAK_CHECKER 1
#endif
#endif

// The fuzz targets are linked with --wrap of quarn::quitProcess(int): the
// front-ends' calls land here.
extern "C" [[noreturn]] void __wrap__ZN5quarn11quitProcessEi(int status) { throw quarn::fuzz::DELIBERATE_END{status}; }

namespace quarn::fuzz {

namespace {

// Leak checking off for the allocations of one scope.
struct HIDDEN_FROM_LEAK_CHECK {
    HIDDEN_FROM_LEAK_CHECK() {
#ifdef QU_LEAK_CHECKER
        __lsan_disable();
#endif
    }
    ~HIDDEN_FROM_LEAK_CHECK() {
#ifdef QU_LEAK_CHECKER
        __lsan_enable();
#endif
    }
};

}  // namespace

bool parseGuarded(const std::function<void()>& reset, const std::function<void()>& parse,
                  const std::function<void()>& cleanUp) {
    {
        const HIDDEN_FROM_LEAK_CHECK hidden;
        reset();
        try {
            parse();
        } catch (const DELIBERATE_END&) {
            cleanUp();
            reset();
            return false;
        }
        reset();
    }
    parse();
    return true;
}

}  // namespace quarn::fuzz
