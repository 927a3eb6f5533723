/*
 * Keeps one process-wide application base pointer that callers set and get, and separately reads a
 * base address stored as a 64-bit value at a fixed path, with null for a failed read.
 */
#include "canvas/app_base.h"

#include <cstdint>

#include "canvas_editor/library_names.h"
#include "veltra/veltra.h"

namespace canvas_ns {
namespace {
main_ns::T_Base* g_current_base = nullptr;
}  // namespace

main_ns::T_Base* CurrentApplicationBase() { return g_current_base; }
void SetCurrentApplicationBase(main_ns::T_Base* base) { g_current_base = base; }

main_ns::T_Base* ApplicationBaseAtFixedPath() {
  int64_t value = 0;
  if (Veltra_Read64Bit_tpsq(nullptr, nullptr, canvas_editor_ns::kApplicationBasePath, &value) == 0) return nullptr;
  return reinterpret_cast<main_ns::T_Base*>(static_cast<intptr_t>(value));
}

}  // namespace canvas_ns
