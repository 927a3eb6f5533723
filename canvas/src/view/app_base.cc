#include "canvas/app_base.h"

namespace canvas_ns {
namespace {
main_ns::T_Base* g_current_base = nullptr;
}  // namespace

main_ns::T_Base* CurrentApplicationBase() { return g_current_base; }
void SetCurrentApplicationBase(main_ns::T_Base* base) { g_current_base = base; }

}  // namespace canvas_ns
