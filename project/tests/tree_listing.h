// Test support: a subtree as lines, one per node in child order, depth
// first: "path type", "path type = value" for values, "path link -> target"
// for links. Containers are entered, links are not followed.
#ifndef PROJECT_TESTS_TREE_LISTING_H_
#define PROJECT_TESTS_TREE_LISTING_H_

#include <string>
#include <vector>

#include "veltra/veltra.h"

namespace project_test {

inline std::string TypeName(Veltra_Iterator base, const std::string& path) {
  Veltra_Type type = Veltra_AllocType_tps(base, nullptr, path.c_str());
  char buffer[256] = "<no type>";
  if (type != nullptr) Veltra_ReadString_ysi(type, buffer, sizeof(buffer));
  Veltra_Free_y(type);
  return buffer;
}

// Lists the children of the container at `base` (an iterator on it) with
// names relative to the listing's top (`prefix`).
inline void ListInto(Veltra_Iterator base, const std::string& prefix, std::vector<std::string>& lines) {
  Veltra_Iterator it = Veltra_AllocIterator_tps(base, nullptr, nullptr);
  if (it == nullptr) return;
  for (int more = Veltra_Begin_t(it); more; more = Veltra_Next_t(it)) {
    char name[256] = {};
    Veltra_ReadName_tpssi(it, nullptr, nullptr, name, sizeof(name));
    const std::string shown = prefix + name;
    char text[512] = {};
    if (Veltra_IsLink_tps(base, nullptr, name) == 1) {
      Veltra_ReadLink_tpssi(base, nullptr, name, text, sizeof(text));
      lines.push_back(shown + " link -> " + text);
      continue;
    }
    const std::string type = TypeName(base, name);
    if (Veltra_IsDir_tps(base, nullptr, name) == 1) {
      lines.push_back(shown + " " + type);
      Veltra_Iterator child = Veltra_AllocIterator_tps(base, nullptr, name);
      if (child != nullptr) ListInto(child, shown + "/", lines);
      Veltra_Free_t(child);
    } else if (Veltra_ReadString_tpssi(base, nullptr, name, text, sizeof(text)) == 1) {
      lines.push_back(shown + " " + type + " = " + text);
    } else {
      lines.push_back(shown + " " + type);
    }
  }
  Veltra_Free_t(it);
}

// The nodes below the addressed container.
inline std::vector<std::string> ListTree(Veltra_Iterator base, const char* text = nullptr) {
  std::vector<std::string> lines;
  Veltra_Iterator top = Veltra_AllocIterator_tps(base, nullptr, text);
  if (top == nullptr) return {"<no container>"};
  ListInto(top, "", lines);
  Veltra_Free_t(top);
  return lines;
}

}  // namespace project_test

#endif  // PROJECT_TESTS_TREE_LISTING_H_
