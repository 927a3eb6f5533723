/* The peer formatter of the benchmark, built with the same toolchain. */
#define STB_SPRINTF_IMPLEMENTATION
#include <stb_sprintf.h>
