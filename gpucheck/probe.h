// The Direct3D 9 probe behind fnZ.
#ifndef GPUCHECK_PROBE_H_
#define GPUCHECK_PROBE_H_

namespace gpucheck_ns {

// Makes a Direct3D 9Ex device on the first adapter that gives one and a font
// on it; true when both were made. Everything made is released again.
bool ProbeDirect3D9();

// The probe in the probe's frame (handled.h): 0 when it succeeded, -1
// when it failed or raised.
int GuardedProbe();

}  // namespace gpucheck_ns

#endif  // GPUCHECK_PROBE_H_
