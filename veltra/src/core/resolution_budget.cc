#include "core/resolution_budget.h"

namespace database {
namespace {

// Links opened inside one another: each one is a walk on the stack.
constexpr int32_t kMaxLinkNesting = 40;
// Links opened for one outermost resolution, and the parts of their paths
// walked: a ring of short paths ends on the first bound, one of very long
// paths on the second. Far above what a tree of any sensible shape needs in
// one operation, far below what takes noticeable time.
constexpr int32_t kMaxLinksOpened = 4096;
constexpr int64_t kMaxLinkPartsWalked = int64_t{1} << 20;

}  // namespace

using namespace resolution_budget;

LinkHop::LinkHop(int32_t parts) {
  ++g_links_opened;
  g_parts_walked += parts > 0 ? parts : 0;
  allowed_ = g_link_nesting < kMaxLinkNesting && g_links_opened <= kMaxLinksOpened &&
             g_parts_walked <= kMaxLinkPartsWalked;
  ++g_link_nesting;
}

LinkHop::~LinkHop() { --g_link_nesting; }

}  // namespace database
