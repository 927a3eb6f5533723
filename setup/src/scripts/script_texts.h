// What the job scripts share: the job texts as stored, which a job expands
// when it shows its title.
#ifndef SETUP_SRC_SCRIPT_TEXTS_H_
#define SETUP_SRC_SCRIPT_TEXTS_H_

#include <cstdint>

#include "base/string.h"
#include "setup/variables.h"

namespace setup_ns {

// The stored text of variable `id`, unexpanded; empty without one.
inline const char* StoredTitle(int32_t id) {
  const char* text = VariableText(id);
  return text != nullptr ? text : "";
}

}  // namespace setup_ns

#endif  // SETUP_SRC_SCRIPT_TEXTS_H_
