// The application base's settings store as the component libraries use it:
// named sections of integers under text keys.
#ifndef RZLIBBASE_SETTINGS_H_
#define RZLIBBASE_SETTINGS_H_

#include <cstdint>

#include "ms_name.h"
#include "rzlibbase/autosptr.h"
#include "rzlibbase/rzlibbase.h"

namespace main_ns {

class T_Base;

// One section of the settings. The order of the operations is the
// library's: release, read, write.
class T_SettingsSection {
 public:
  virtual void Release() = 0;
  // The integer under `key`, or `default_value` when none is stored.
  virtual int32_t ReadInt(const char* key, int32_t default_value) = 0;
  virtual bool WriteInt(const char* key, int32_t value) = 0;

 protected:
  ~T_SettingsSection() = default;
};

// The section `name` of the base's settings; an empty holder without a base
// or a name.
RZLIBBASE_API IDC_AutoSPtr<T_SettingsSection> OpenSettingsSection(T_Base* base, const char* name)
    MS_NAME("?OpenSettingsSection@main_ns@@YA?AV?$IDC_AutoSPtr@VT_SettingsSection@main_ns@@@@PEAVT_Base@1@PEBD@Z");

// The base's answer to a capability query (what, detail); the canvas preview
// asks (2, 0) whether it may show video frames. False without a base.
RZLIBBASE_API bool QueryCapability(T_Base* base, int32_t what, int32_t detail)
    MS_NAME("?QueryCapability@main_ns@@YA_NPEAVT_Base@1@HH@Z");

}  // namespace main_ns

#endif  // RZLIBBASE_SETTINGS_H_
