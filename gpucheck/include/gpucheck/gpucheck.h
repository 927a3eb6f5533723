/* The Direct3D probe gpucheck64.dll: whether Direct3D 9 works on this
 * machine. The library imports Direct3D 9Ex and D3DX 9 directly, so a
 * machine without "d3dx9_43.dll" already fails to load it; a caller loads it
 * at run time and reports that before it asks fnZ. */
#ifndef GPUCHECK_GPUCHECK_H_
#define GPUCHECK_GPUCHECK_H_

#ifdef __cplusplus
extern "C" {
#endif

/* 0 when a device and a font could be made on one of the adapters, -1 when
 * not (or when the probe raised an exception). Keeps no state between calls. */
int fnZ(void);

#ifdef __cplusplus
}
#endif

#endif /* GPUCHECK_GPUCHECK_H_ */
