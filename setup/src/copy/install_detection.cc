/*
 * Looks for an installation that is already present, so that setup can choose between a new
 * install and an update. DetectInstallMode judges the product the variables currently describe.
 * DetectInstalledVersion instead goes through a list of candidates, writing each name, and for
 * ranges each version, into the variables before checking it. A match leaves those variables set
 * for the code that follows; if nothing matches, they return to their earlier state.
 */
#include "setup/install_detection.h"

#include <string>

#include "base/env.h"
#include "base/paths.h"
#include "base/protocol.h"
#include "base/registry.h"
#include "setup/product_key.h"
#include "setup/uninstall_entry.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {


// A variable's stored text, mark and code page, put back as they were.
class SavedVariable {
 public:
  explicit SavedVariable(int32_t id)
      : id_(id),
        had_text_(VariableText(id) != nullptr),
        text_(had_text_ ? VariableText(id) : ""),
        code_page_(VariableCodePage(id)),
        given_(IsVariableGiven(id)) {}

  void Restore() const {
    // A variable without text gets null back rather than an empty string, keeping the two states
    // distinct. The mark is written last, so it ends as saved whatever setting the text does to
    // it.
    SetVariableText(id_, had_text_ ? text_.c_str() : nullptr, code_page_);
    MarkVariableGiven(id_, given_);
  }

 private:
  int32_t id_;
  // Must stay declared before text_: members are initialized in declaration order, and the
  // initializer of text_ reads this flag.
  bool had_text_;
  std::string text_;
  CodePageSelector code_page_;
  bool given_;
};

}  // namespace

bool ParseVersionText(const char* text, T_Version* version) {
  // A null text becomes a single space, and 2.5 is parsed as 2.5 followed by a space.
  const std::string padded = std::string(text != nullptr ? text : "") + " ";
  return IDL_ParseVersionString(padded.c_str(), version) != nullptr;
}

// An update needs an uninstall entry, a readable install path and an existing folder; if one is
// absent, the result is a new install.
int32_t DetectInstallMode(SetupApplication& app) {
  if (!HasUninstallEntry(app)) return kModeInstall;
  T_String folder;
  if (!ReadInstallPath(app, &folder)) return kModeInstall;
  if (!IDL_FileExists(folder.c_str())) {
    ProtocolPrintError("", "SoftwareInstallDir %#s defined, but not exists\n", folder.c_str());
    return kModeInstall;
  }
  const T_String launcher = ExpandAnsi("%k18\\%k26");
  // The installed program file is required only when this launcher exists; without it the folder
  // alone is enough for an update.
  if (IDL_FileExists(launcher.c_str())) {
    const T_String name = GetVariableAnsi(kVarKickstartExeName);
    const std::string installed = JoinPath(folder.view(), name.view());
    if (!IDL_FileExists(installed.c_str())) {
      ProtocolPrintError("", "SoftwareInstall+Exe %#s defined, but not exists\n", installed.c_str());
      return kModeInstall;
    }
  }
  return kModeUpdate;
}

bool CheckInstalledCandidate(SetupApplication& app, const InstalledCandidate& candidate) {
  const char* name = candidate.name != nullptr ? candidate.name : "";
  if (!HasUninstallEntry(app)) return false;
  T_String folder;
  if (!ReadInstallPath(app, &folder)) {
    ProtocolPrint("", "Path-String for %s not exist\n", name);
    return false;
  }
  if (!IDL_FileExists(folder.c_str())) {
    ProtocolPrint("", "Path for %s [%s] not exist\n", name, folder.c_str());
    return false;
  }
  const T_String found = ExpandVariables("%k1 %k4");
  ProtocolPrint("", "Find App %#s\n", found.c_str());
  if (candidate.registry_value != nullptr) {
    T_String key;
    if (!MakeProductKeyPath(app, &key)) return false;
    const int32_t present =
        IDL_RegisteryValueType(REGROOT_LOCAL_MACHINE, key.c_str(), candidate.registry_value) != 0 ? 1 : 0;
    // The registry value's presence is reduced to 1 or 0 and must equal the expected state. With
    // expected_state 0, a candidate is therefore skipped when the value exists.
    if (present != candidate.expected_state) {
      ProtocolPrint("", "Skip state EP %s [%d]\n", candidate.registry_value, present);
      return false;
    }
  }
  return true;
}

bool TryInstalledCandidate(SetupApplication& app, const InstalledCandidate& candidate) {
  SetVariableText(kVarProductName, candidate.name, kCodePageUtf8);
  if ((candidate.flags & kCandidateVersionRange) == 0 || candidate.highest == nullptr)
    return CheckInstalledCandidate(app, candidate);
  const int32_t lowest = candidate.lowest != nullptr ? candidate.lowest->version : 1;
  // Searches from the newest version down, so the highest installed one wins. From 3 to 2 the
  // order is 3.9, 3.8 down to 3.0, then 2.9 to 2.0, at most 20 checks. Without a lower bound the
  // search ends at 1.0.
  for (int32_t major = candidate.highest->version; major >= lowest; --major) {
    for (int32_t minor = 9; minor >= 0; --minor) {
      SetVariableFormatted(kVarPathVersion, "%d.%d", major, minor);
      if (CheckInstalledCandidate(app, candidate)) return true;
    }
  }
  return false;
}

bool DetectInstalledVersion(SetupApplication& app, const InstalledCandidate* candidates, int32_t count) {
  ProtocolPrint("", "Detect Installation-Destination:\n");
  // Both variables are saved before the loop, because each attempt overwrites the product name and
  // a range search also the version.
  const SavedVariable name(kVarProductName);
  const SavedVariable version(kVarPathVersion);
  for (int32_t i = 0; i < count; ++i) {
    // The first match ends the search, so the order of the list sets the priority.
    if (TryInstalledCandidate(app, candidates[i])) return true;
  }
  name.Restore();
  version.Restore();
  return false;
}

}  // namespace setup_ns
