// Our declarations of the application base library
// (Mirelanta40rzLibBaseexp.dll) as far as the stand-alone launcher uses it:
// `Slie` and the kickstart object that runs the application.
#ifndef RZLIBBASE_RZLIBBASE_H_
#define RZLIBBASE_RZLIBBASE_H_

#include <cstdint>

#include "ms_name.h"
#include "rzlibbase/autosptr.h"

#ifdef RZLIBBASE_BUILDING
#define RZLIBBASE_API __declspec(dllexport)
#else
#define RZLIBBASE_API __declspec(dllimport)
#endif

// Sets one start-up value of the application base before anything else of it
// is used (the launcher passes 3, 0x5556, 0). Callers use no answer.
extern "C" RZLIBBASE_API int32_t Slie(int32_t kind, int32_t key, int32_t value);

namespace main_ns {

// The object that runs the stand-alone application. The order of the
// operations is the library's: release, run, text, numbers.
class T_Kickstart {
 public:
  virtual void Release() = 0;
  // Runs the application; returns when it ends.
  virtual int32_t Run() = 0;
  // The version text the application shows (copied).
  virtual void SetVersionText(const char* text) = 0;
  // Two start-up numbers (the launcher passes 12, 1).
  virtual void SetStartValues(int32_t first, int32_t second) = 0;

 protected:
  // Only Release ends an object.
  ~T_Kickstart() = default;
};

// A new kickstart object; an empty holder when none can be made.
RZLIBBASE_API IDC_AutoSPtr<T_Kickstart> NewKickstart1()
    MS_NAME("?NewKickstart1@main_ns@@YA?AV?$IDC_AutoSPtr@VT_Kickstart@main_ns@@@@XZ");

}  // namespace main_ns

#endif  // RZLIBBASE_RZLIBBASE_H_
