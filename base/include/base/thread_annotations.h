// Lock rules the compiler checks (clang's -Wthread-safety): a lock type is a
// capability, data names the lock that guards it, and a function names the
// locks it needs held or takes. Other compilers see empty macros.
#ifndef BASE_THREAD_ANNOTATIONS_H
#define BASE_THREAD_ANNOTATIONS_H

#if defined(__clang__)
#define BASE_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define BASE_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(name) BASE_THREAD_ATTRIBUTE(capability(name))
#define SCOPED_CAPABILITY BASE_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(lock) BASE_THREAD_ATTRIBUTE(guarded_by(lock))
#define PT_GUARDED_BY(lock) BASE_THREAD_ATTRIBUTE(pt_guarded_by(lock))
#define REQUIRES(...) BASE_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) BASE_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) BASE_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) BASE_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) BASE_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
// For code the analysis cannot follow into (a callback, a guarded lambda):
// from the call on, the capability counts as held.
#define ASSERT_CAPABILITY(x) BASE_THREAD_ATTRIBUTE(assert_capability(x))
#define RETURN_CAPABILITY(x) BASE_THREAD_ATTRIBUTE(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS BASE_THREAD_ATTRIBUTE(no_thread_safety_analysis)

#endif  // BASE_THREAD_ANNOTATIONS_H
