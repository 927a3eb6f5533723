// MS_NAME("...") ends the declaration of a C++ function that crosses to a
// library built by Microsoft's C++ compiler: our build then calls it (and a
// stand-in exports it) by the name that compiler gives it, not by our own
// compiler's decoration, which no such library exports. Each name is the one
// clang gives the same declaration in that compiler's mode
// (--target=x86_64-pc-windows-msvc); the boundary check compiles the headers
// with BOUNDARY_CHECK_OWN_NAMES, lets clang decorate them itself and
// compares.
#ifndef INTERFACES_MS_NAME_H_
#define INTERFACES_MS_NAME_H_

#ifdef BOUNDARY_CHECK_OWN_NAMES
#define MS_NAME(name)
#else
#define MS_NAME(name) __asm__(name)
#endif

#endif  // INTERFACES_MS_NAME_H_
