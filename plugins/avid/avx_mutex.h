// The plug-in's one lock: an unnamed Win32 mutex in the entry frame, made at
// static initialisation and closed at exit. Renders and initialisation wait
// for it at most kAvxBusyWait and answer busy when it stays taken; other work
// waits without limit.
#ifndef AVID_AVX_MUTEX_H
#define AVID_AVX_MUTEX_H

#include <windows.h>

#include "qllib/entry_frame.h"

namespace avid_ns {

constexpr DWORD kAvxBusyWait = 2000;

extern T_EntryLock gAvxMutex;

}  // namespace avid_ns

#endif  // AVID_AVX_MUTEX_H
