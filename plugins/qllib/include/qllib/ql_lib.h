// T_QlLib: a plug-in's one binding of the outside support library.
//
// The library is found through registry values under the product's key,
// loaded with LoadLibraryExA and LOAD_WITH_ALTERED_SEARCH_PATH, and its 40
// entry points are bound by name into a table of fixed order. A use count
// keeps it loaded while plug-in objects hold it; the "may load" flag stops a
// failed attempt from being repeated until a release unloads the library.
//
// Each plug-in file keeps one binding for the whole process and serialises
// every call into it with a lock of its own: the binding itself has no lock.
#ifndef QLLIB_QL_LIB_H
#define QLLIB_QL_LIB_H

#include <windows.h>

#include <cstdint>
#include <type_traits>
#include <utility>

#include "qllib/ql_entries.h"

// Where the support library is looked for, in this order: the full path in
// "DShowSupportDLL" under kQlProductKey, then kQlLibraryFile in the folder of
// "path" under kQlProductKey, then in the folder of "path" under kQlVersionKey
// (all under HKEY_LOCAL_MACHINE).
constexpr const char* kQlProductKey = "SOFTWARE\\Korval\\Mirelanta";
constexpr const char* kQlVersionKey = "SOFTWARE\\Korval\\Mirelanta\\4.0";
constexpr const char* kQlLibraryPathValue = "DShowSupportDLL";
constexpr const char* kQlFolderValue = "path";
constexpr const char* kQlLibraryFile = "Mirelanta40DsSupport.dll";
// A registry text, and a folder with the file name appended, must fit in this
// buffer with their terminator.
constexpr int kQlPathBufferSize = 1024;

class T_QlLib {
 public:
  // How Open treats a library that another holder loaded already.
  enum class OpenStyle {
    kShareLoaded,  // set the holder flag without taking a use
    kAlwaysLoad,   // every holder takes a use of its own
  };

  T_QlLib() = default;
  T_QlLib(const T_QlLib&) = delete;
  T_QlLib& operator=(const T_QlLib&) = delete;

  // Finds, loads and binds the library when none is loaded and takes one use.
  // 1 on success, 0 on failure; after a failed attempt it answers 0 at once,
  // without reading the registry, until a release unloads the library.
  int32_t LoadSupportLibrary();
  // Binds the 40 entries of the module just loaded: each by its plain name,
  // else with a leading underscore. Ql_Version must exist and answer 1, and
  // entries 0 to 32 must all exist. 1 or 0 (the table may then be partly set).
  int32_t BindSupportLibrary();
  // Sets every entry to null.
  void ClearSupportLibrary();
  // One registry source: reads the value from the open key (which it closes),
  // appends "\" and the file name when one is given, loads and binds. A module
  // that loads but does not bind is freed again. 1 when a library is loaded.
  int32_t LoadSupportLibraryFromValue(const char* valueName, const char* fileName, HKEY key);
  // Gives one use back; the last one unloads the library and allows a new load.
  void ReleaseSupportLibrary();
  // The final unload at the end of the plug-in's life: frees the library
  // whatever the use count, and no later load is allowed.
  void UnloadSupportLibrary();

  // The front end of plug-ins whose objects keep an "opened" flag. A set flag
  // answers at once. Otherwise the flag becomes the result of loading (see
  // OpenStyle), and a load that succeeded sends the after-bind settings with
  // the host number. Answers the flag.
  bool Open(uint8_t* holder, int32_t hostNumber, OpenStyle style);

  // Key 1 = 4, key 3 = 400, key 2 = 1, then Ql_Slie_i(hostNumber).
  void SendAfterBindSettings(int32_t hostNumber) const;
  // Setting key 4: the effect kind, before every default load, render and edit.
  void SetEffectKind(int32_t kind) const { SetSetting(QlKey_EffectKind, kind); }
  void SetSetting(int32_t key, int32_t value) const;

  // Calls a bound entry; an unbound one is skipped and answers 0 (or null).
  template <class Fn, class... Args>
  std::invoke_result_t<Fn, Args...> Call(Fn QlEntryTable::*entry, Args... args) const {
    Fn fn = entries_.*entry;
    if (!fn) return std::invoke_result_t<Fn, Args...>{};
    return fn(args...);
  }

  HMODULE module() const { return module_; }
  const QlEntryTable& entries() const { return entries_; }
  int32_t useCount() const { return useCount_; }
  bool mayLoad() const { return mayLoad_ != 0; }

 private:
  void FreeLoadedModule();

  HMODULE module_ = nullptr;
  QlEntryTable entries_ = {};
  int32_t useCount_ = 0;
  int32_t mayLoad_ = 1;
};

#endif  // QLLIB_QL_LIB_H
