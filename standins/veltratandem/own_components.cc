// The companion's own components: the undo record that tests hand to
// values as their undo context. Each component counts itself among the live
// ones while it exists.
#include <windows.h>

#include <cstdio>

#include "kcom/component.h"
#include "kcom/tree_interfaces.h"
#include "own_components.h"
#include "trace_format.h"
#include "veltratandem/tandem_components.h"
#include "veltratandem/tandem_controls.h"

namespace tandem_components {
namespace {

using interface_kcom_ns::IDC_GUID;
using interface_kcom_ns::IDC_NamedGUID;
using interface_kcom_ns::IDC_Unknown;
using standin_trace::Format;

volatile LONG g_live = 0;

// Counts the object among the live components for its lifetime.
struct LiveCount {
  LiveCount() { InterlockedIncrement(&g_live); }
  ~LiveCount() { InterlockedDecrement(&g_live); }
};

kcom::T_ClassLock g_lock;

// Writes straight through to the node and records each in the trace.
class T_UndoRecord : public kcom::TComponent<T_UndoRecord, libkcom_ns::T_VeltraUndoRecord> {
 public:
  static constexpr IDC_NamedGUID kRecord = {
      {0x5D1C1D40, 0x0C4A, 0x4E57, {0x9A, 0x4D, 0x1E, 0x52, 0x73, 0x0B, 0x66, 0x21}}, "veltratandem::T_UndoRecord"};
  static const IDC_NamedGUID& ClassRecord() { return kRecord; }
  static kcom::T_ClassLock& ClassLock() { return g_lock; }

  int32_t Write32Bit(Veltra_Iterator iterator, Veltra_Path path, const char* text, int32_t value) override {
    const int32_t done = Fails("undo.Write32Bit") ? 0 : Veltra_Set32Bit_tpsi(iterator, path, text, value);
    Record(Format("undo.Write32Bit %s %d -> %d", Name(text), value, done));
    return done;
  }
  int32_t WriteFloat(Veltra_Iterator iterator, Veltra_Path path, const char* text, double value) override {
    const int32_t done = Fails("undo.WriteFloat") ? 0 : Veltra_SetFloat_tpsf(iterator, path, text, value);
    Record(Format("undo.WriteFloat %s %g -> %d", Name(text), value, done));
    return done;
  }
  int32_t WriteCString(Veltra_Iterator iterator, Veltra_Path path, const char* text, const char* value) override {
    const int32_t done = Fails("undo.WriteCString") ? 0 : Veltra_SetCString_tpss(iterator, path, text, value);
    Record(Format("undo.WriteCString %s %s -> %d", Name(text), value ? value : "(null)", done));
    return done;
  }

 private:
  static bool Fails(const char* call) { return VeltraTandem_TakeFailure(call) != 0; }
  static const char* Name(const char* text) { return text != nullptr ? text : "(null)"; }
  static void Record(const std::string& line) { VeltraTandem_Trace(line.c_str()); }

  LiveCount live_;
};

}  // namespace

std::string GuidText(const IDC_GUID& guid) {
  char text[40];
  snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
           guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
           guid.Data4[6], guid.Data4[7]);
  return text;
}

bool MakeOwn(const IDC_GUID&, IDC_Unknown**, IDC_Unknown*) { return false; }

}  // namespace tandem_components

extern "C" interface_kcom_ns::IDC_Unknown* VeltraTandem_NewUndoRecord(void) {
  auto* record = tandem_components::T_UndoRecord::New();
  return record != nullptr ? record->Unknown() : nullptr;
}

extern "C" int VeltraTandem_LiveComponents(void) { return static_cast<int>(tandem_components::g_live); }
