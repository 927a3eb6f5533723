// Debug-only checks of programming invariants: a condition that only a bug in
// the calling code can break (a precondition that used to live in a comment).
// Outside input (bytes of a file or stream, registry values, host arguments)
// is never checked this way: it is validated and answered with an error code.
// Release builds with NDEBUG compile the checks away; the build this project
// tests with keeps them, so a broken invariant ends the test program at once.
#ifndef BASE_CHECK_H
#define BASE_CHECK_H

#include <cstdio>
#include <cstdlib>

namespace base_check_ns {
[[noreturn]] inline void Failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}
}  // namespace base_check_ns

#ifdef NDEBUG
#define BASE_DCHECK(condition) ((void)0)
#else
#define BASE_DCHECK(condition) \
  ((condition) ? (void)0 : ::base_check_ns::Failed(#condition, __FILE__, __LINE__))
#endif

#endif  // BASE_CHECK_H
