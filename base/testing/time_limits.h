// How long a test waits for what it set going (a child process, a thread,
// an event, a window's answer) before it calls it hung. Each limit is about
// four times what the wait takes in the suite's usual run (as many programs
// at once as processors), so that it holds on a machine loaded at twice its
// processors with room to spare, and a hung wait still ends well inside the
// program's own CTest limit (cmake/wine-test.cmake).
#ifndef BASE_TESTING_TIME_LIMITS_H_
#define BASE_TESTING_TIME_LIMITS_H_

namespace test_limits {

// A child process's whole run: a test host's, a tool's, a second copy of
// the test program (the longest, the OpenFX host's strict run, takes about
// 45 s in the usual run).
constexpr unsigned long kChildRunMs = 240000;
// A thread, an event or a window of the test's own process, which answers
// within a few seconds in the usual run.
constexpr unsigned long kAnswerMs = 40000;

}  // namespace test_limits

#endif  // BASE_TESTING_TIME_LIMITS_H_
