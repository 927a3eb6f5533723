// Whether the product is installed already.
//
// An installation counts only when three traces agree: the Add/Remove
// Programs entry, the install folder in the product key's "path", and that
// folder on disk. Entry and key are both built from variables 1 and 4, so
// the search works by setting those two and asking.
#ifndef SETUP_INSTALL_DETECTION_H_
#define SETUP_INSTALL_DETECTION_H_

#include <cstdint>

#include "base/version.h"
#include "setup/application.h"

namespace setup_ns {

// Search the range of path versions, not only variable 4 as it stands.
constexpr uint32_t kCandidateVersionRange = 0x1;

// One kind of installation to look for.
struct InstalledCandidate {
  const char* name = nullptr;          // becomes variable 1
  const T_Version* lowest = nullptr;   // null counts as major 1
  const T_Version* highest = nullptr;  // without it only variable 4 is tried
  uint32_t flags = 0;
  const char* registry_value = nullptr;  // under the product key; null: no condition
  int32_t expected_state = 0;            // 0 the value must be absent, 1 present
};

// A version as a variable holds it ("4.0", "4.0.288"). The base library's
// parser reads versions out of "$VER:" texts, where a date follows, and
// refuses a text that ends behind the revision; a variable's text does.
// False (fields 0) when it does not parse.
bool ParseVersionText(const char* text, T_Version* version);

// 3 (update) when an installation of the current name and path version is
// found, else 1 (install).
int32_t DetectInstallMode(SetupApplication& app);

// Tries the candidates in order. On success variables 1 and 4 name the found
// product; otherwise both are restored exactly as they were.
bool DetectInstalledVersion(SetupApplication& app, const InstalledCandidate* candidates, int32_t count);
// Sets variable 1 to the candidate's name and tries variable 4 as it stands,
// or, with a range, every "m.n" from the highest major down to the lowest and
// n from 9 down to 0.
bool TryInstalledCandidate(SetupApplication& app, const InstalledCandidate& candidate);
// The installation of the current variables 1 and 4 exists and meets the
// candidate's registry condition.
bool CheckInstalledCandidate(SetupApplication& app, const InstalledCandidate& candidate);

}  // namespace setup_ns

#endif  // SETUP_INSTALL_DETECTION_H_
