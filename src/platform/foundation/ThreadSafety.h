#pragma once

// The lock rules of shared state, written so that clang's thread-safety analysis checks them
// (-Wthread-safety; a build configured with MOYE_THREAD_SAFETY, as scripts/test does, runs it over
// the threaded libraries, see cmake/ThreadSafety.cmake). With another compiler every macro expands
// to nothing.
//
//   CAPABILITY("mutex")   a class that is a lock (ns::Mutex)
//   SCOPED_CAPABILITY     a class whose object holds a lock for its lifetime (ns::MutexLock)
//   GUARDED_BY(m)         a member read and written only with m held
//   PT_GUARDED_BY(m)      the object a pointer member points at is guarded by m
//   REQUIRES(m)           the caller holds m
//   EXCLUDES(m)           the caller does not hold m (the function takes it)
//   ACQUIRE / RELEASE     the function takes / lets go of the lock
//   RETURN_CAPABILITY(m)  the function answers the lock m (an accessor)
//   NO_THREAD_SAFETY_ANALYSIS  the function's rule is not one the analysis can follow (say why)

#if defined(__clang__)
#define MOYE_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define MOYE_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) MOYE_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY MOYE_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) MOYE_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) MOYE_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) MOYE_THREAD_ATTRIBUTE(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) MOYE_THREAD_ATTRIBUTE(acquired_after(__VA_ARGS__))
#define REQUIRES(...) MOYE_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) MOYE_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) MOYE_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) MOYE_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) MOYE_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) MOYE_THREAD_ATTRIBUTE(assert_capability(x))
#define RETURN_CAPABILITY(x) MOYE_THREAD_ATTRIBUTE(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS MOYE_THREAD_ATTRIBUTE(no_thread_safety_analysis)
