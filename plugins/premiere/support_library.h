// The loader of the support library "Mirelanta40PluginSupport.dll" and the
// plug-in's texts for the user: its log through the library and its error
// boxes.
#ifndef PREMIERE_SUPPORT_LIBRARY_H
#define PREMIERE_SUPPORT_LIBRARY_H

#include <cstdint>
#include <memory>

#include "pluginsupport/support_object.h"

namespace premiere_ns {

// Where the library is looked for, in order: the value "path" of these keys
// under HKEY_LOCAL_MACHINE; the current folder only when neither value
// exists.
constexpr char kSupportVersionKey[] = "SOFTWARE\\Korval\\Mirelanta\\4.0";
constexpr char kSupportProductKey[] = "SOFTWARE\\Korval\\Mirelanta";
constexpr char kSupportFolderValue[] = "path";
constexpr char kPluginVersionText[] = "Mirelanta-PremFilter 4.0.289 (26.11.2020)";
// The error boxes a process shows at most.
constexpr int32_t kErrorBoxBudget = 5;
// Error-box texts are cut to this size.
constexpr int kErrorBoxTextSize = 3008;

// The support object's operations are the library's C++ code: each call
// goes through the border's guard. An operation of the work that raises
// throws seh_ns::T_OutsideException, which the filter entry answers with
// -100; a release, the end of a unit of work, freeing a project and the
// log take the raise where it happens and go on. The holders below end
// what the work took, whichever way it ends.

// Releases an object of LoadSupportObject; null is ignored.
void ReleaseSupportObject(PluginSupportObject* object);
struct SupportObjectRelease {
  void operator()(PluginSupportObject* object) const { ReleaseSupportObject(object); }
};
using T_SupportObjectRef = std::unique_ptr<PluginSupportObject, SupportObjectRelease>;

// A project of the object, freed when the holder goes unless handed on.
class T_SupportProject {
 public:
  T_SupportProject(PluginSupportObject* object, SupportProject project) : object_(object), project_(project) {}
  ~T_SupportProject();
  T_SupportProject(const T_SupportProject&) = delete;
  T_SupportProject& operator=(const T_SupportProject&) = delete;

  SupportProject get() const { return project_; }
  // The object keeps the project: the holder no longer frees it.
  void Kept() { project_ = 0; }

 private:
  PluginSupportObject* object_;
  SupportProject project_;
};

// A unit of the object's work (operation 31, then 30), ended when the holder
// goes when it was begun.
class T_SupportWork {
 public:
  explicit T_SupportWork(PluginSupportObject* object);
  ~T_SupportWork() { End(); }
  T_SupportWork(const T_SupportWork&) = delete;
  T_SupportWork& operator=(const T_SupportWork&) = delete;

  // False when the object refused to begin.
  bool begun() const { return object_ != nullptr; }
  void End();

 private:
  PluginSupportObject* object_;
};

// A new support object of version 6 or later, its mode set for loading
// (4, 4); null after the error box that says why. When one of its
// operations raises, the object is released and T_OutsideException thrown.
// The caller holds the filter lock; the library module stays loaded until
// process detach.
PluginSupportObject* LoadSupportObject();
// Loads one, then gives it the plug-in's version text and the filter mode.
PluginSupportObject* LoadConfiguredSupportObject();
// The object's current project becomes `project`; the previous one is
// freed (also when making the new one current raised).
void MakeProjectCurrent(PluginSupportObject* object, SupportProject project);
// Frees the library module kept for the process.
void UnloadSupportLibrary();

// Logs through the library's Plugin_VPrintf_sss ("i" or "e") once it is
// loaded and its folder known; nothing before.
void SupportLog(const char* level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats an error text (the library's own printf engine, cut to
// kErrorBoxTextSize), logs it at level "e" and shows it in a box while the
// process's budget lasts.
void ErrorBox(const char* format, ...);
// The remedies the boxes list, in German for a German user, else English.
const char* HelpText();

}  // namespace premiere_ns

#endif  // PREMIERE_SUPPORT_LIBRARY_H
