// One bound for every link that is followed, however the links were made or
// loaded. A link's path may pass through further links, a part may mount a
// link whose path leads back to the part, and a walk or a follow loop enters
// whatever each step hands it; stored streams can arrange all of these into
// rings. Every link opened is therefore paid from one budget that belongs to
// the outermost resolution under way (an export call, a walk, a loop that
// follows links, whichever began first); nested resolutions draw on the same
// budget, so the loops that keep entering are ended by the link refusing to
// open once it is spent.
#ifndef VELTRA_SRC_CORE_RESOLUTION_BUDGET_H_
#define VELTRA_SRC_CORE_RESOLUTION_BUDGET_H_

#include <cstdint>

namespace database {

// The budget's state (the library is used from one thread at a time).
namespace resolution_budget {
inline int32_t g_scope_depth = 0;
inline int32_t g_link_nesting = 0;
inline int32_t g_links_opened = 0;
inline int64_t g_parts_walked = 0;
}  // namespace resolution_budget

// Opened by every resolution; the outermost one starts a fresh budget.
// Inline: every export opens one.
class ResolutionScope {
 public:
  ResolutionScope() {
    if (resolution_budget::g_scope_depth++ == 0) {
      resolution_budget::g_links_opened = 0;
      resolution_budget::g_parts_walked = 0;
    }
  }
  ~ResolutionScope() { --resolution_budget::g_scope_depth; }
  ResolutionScope(const ResolutionScope&) = delete;
  ResolutionScope& operator=(const ResolutionScope&) = delete;
};

// Opening one link whose path has `parts` parts, for as long as it lives.
// Not allowed when the budget of the outermost resolution is spent or links
// are opened too deeply inside one another (the stack would run out first).
class LinkHop {
 public:
  explicit LinkHop(int32_t parts);
  ~LinkHop();
  LinkHop(const LinkHop&) = delete;
  LinkHop& operator=(const LinkHop&) = delete;

  bool Allowed() const { return allowed_; }

 private:
  ResolutionScope scope_;
  bool allowed_;
};

}  // namespace database

#endif  // VELTRA_SRC_CORE_RESOLUTION_BUDGET_H_
