#include "caller_exception.h"

#include <cstring>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace project_ns {
namespace {

namespace ms = ms_exception_ns;

// The records live in the library's image, as the offsets require; they are
// filled once, at the first throw.
struct ThrowRecords {
  CallerTypeDescriptor type;
  ms::CatchableType catchable;
  ms::CatchableTypeArray types;
  ms::ThrowInfo info;
};

int32_t ImageOffset(const void* record) {
  return static_cast<int32_t>(reinterpret_cast<const char*>(record) - reinterpret_cast<const char*>(&__ImageBase));
}

// The type_info table of the runtime a caller catches with, when one is
// loaded; a catch compares the names alone.
const void* TypeInfoTable() {
  static const char* const kRuntimes[] = {"vcruntime140.dll", "msvcrt.dll"};
  for (const char* runtime : kRuntimes) {
    if (HMODULE module = GetModuleHandleA(runtime)) {
      if (FARPROC table = GetProcAddress(module, "??_7type_info@@6B@"))
        return reinterpret_cast<const void*>(table);
    }
  }
  return nullptr;
}

ThrowRecords MakeRecords(ThrowRecords& at) {
  ThrowRecords records{};
  records.type.type_info_table = TypeInfoTable();
  std::memcpy(records.type.name, kErrorTypeName, sizeof(kErrorTypeName));
  records.catchable.properties = 1;
  records.catchable.type = ImageOffset(&at.type);
  records.catchable.base_displacement = -1;
  records.catchable.size = sizeof(Project_Error_Enum);
  records.types.count = 1;
  records.types.types[0] = ImageOffset(&at.catchable);
  records.info.catchable_types = ImageOffset(&at.types);
  return records;
}

ThrowRecords g_records;

}  // namespace

void ThrowToCaller(Project_Error_Enum error) {
  // Made once (a function-local static), then only read by every throw.
  static const bool made = (g_records = MakeRecords(g_records), true);
  (void)made;
  // The object stays in this frame, which lives until the caller's catch
  // has copied it, as with that compiler's own throw.
  Project_Error_Enum thrown = error;
  const ULONG_PTR parameters[ms::kParamCount] = {ms::kMagic, reinterpret_cast<ULONG_PTR>(&thrown),
                                                 reinterpret_cast<ULONG_PTR>(&g_records.info),
                                                 reinterpret_cast<ULONG_PTR>(&__ImageBase)};
  RaiseException(ms::kCode, EXCEPTION_NONCONTINUABLE, ms::kParamCount, parameters);
  __builtin_unreachable();
}

}  // namespace project_ns
