// The process-wide trace state as the component server sets it up and takes
// it down.
#ifndef TESSARK_TRACE_INTERNAL_H_
#define TESSARK_TRACE_INTERNAL_H_

#include "tessark/trace.h"

namespace Korval::Tessark {

bool HasGlobalObserver();
// Takes over the caller's reference, applies a remembered level to the low
// eight bits of its mask and keeps the observer for the process.
void InstallGlobalObserver(IObserverPrint* observer);
// Hands the process's reference to the caller (null without observer).
IObserverPrint* DetachGlobalObserver();

}  // namespace Korval::Tessark

#endif  // TESSARK_TRACE_INTERNAL_H_
