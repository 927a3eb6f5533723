#include "links/link_node.h"

#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/path_walker.h"
#include "core/type_registry.h"
#include "values/value_request.h"

namespace database {
namespace {

class LinkFactory : public T_TypeFactory {
 public:
  using T_TypeFactory::T_TypeFactory;
  NodeHolder Create() override { return NodeHolder(new T_LinkNode()); }
};

// Link resolutions run inside one another: a link's path may pass through
// further links, and a chain of links is followed from inside the first. A
// cycle (a link with an empty path leads to itself) would never end, so the
// nesting and the number of links opened for one outermost link are bounded.
constexpr int kMaxLinkNesting = 40;
constexpr int kMaxLinksPerResolution = 4096;
int g_link_nesting = 0;
int g_links_opened = 0;

class LinkHop {
 public:
  LinkHop() {
    if (g_link_nesting == 0) g_links_opened = 0;
    allowed_ = g_link_nesting < kMaxLinkNesting && ++g_links_opened <= kMaxLinksPerResolution;
    ++g_link_nesting;
  }
  ~LinkHop() { --g_link_nesting; }
  LinkHop(const LinkHop&) = delete;
  LinkHop& operator=(const LinkHop&) = delete;

  bool Allowed() const { return allowed_; }

 private:
  bool allowed_;
};

}  // namespace

NodeHolder T_LinkNode::Clone() { return NodeHolder(new T_LinkNode(path_)); }
bool T_LinkNode::IsLink() const { return true; }
T_NameAtom* T_LinkNode::TypeAtom() const { return BuiltinTypeAtom(BuiltinKind::kLink); }

PositionHolder T_LinkNode::OpenPosition(T_Position* at) {
  if (at == nullptr) return nullptr;
  LinkHop hop;
  if (!hop.Allowed()) return nullptr;
  try {
    // The first step leaves the link for its container, so a relative path
    // counts from there; a leading "/" climbs to the top instead.
    PathWalker walker(nullptr, at, false, true, true);
    PositionHolder target = walker.Walk(&path_, nullptr);
    if (target != nullptr && target->IsLink()) target = target->Enter();
    return target;
  } catch (const error_type&) {
    // A path that leads nowhere is no error of the link's: whoever follows
    // it decides what that means.
    return nullptr;
  }
}

void T_LinkNode::ReadRequest(T_ValueRequest& request) {
  if (request.Op() != OpValue) ThrowDatabaseError(kErrNotSupported);
  if (request.HasType(BuiltinTypeAtom(BuiltinKind::kLink))) {
    request.Payload<T_Path>() = path_;
    return;
  }
  if (!request.HasType(BuiltinTypeAtom(BuiltinKind::kString))) ThrowDatabaseError(kErrReadType);
  auto& buffer = request.Payload<T_TextBuffer>();
  int32_t length = 0;
  std::vector<char> text(1, '\0');
  // The size query counts a root part as a part of its own, so it can only
  // be more than the text needs.
  if (path_.RangeTextSize(0, -1, &length)) {
    text.resize(static_cast<size_t>(length) + 1);
    path_.RangeText(0, -1, text.data(), length + 1);
  }
  const size_t text_length = std::strlen(text.data());
  if (buffer.size < 0 || text_length >= static_cast<size_t>(buffer.size)) {
    ThrowDatabaseError(kErrBufferTooSmall);
  }
  std::memcpy(buffer.text, text.data(), text_length + 1);
}

void T_LinkNode::WriteRequest(T_ValueRequest& request) {
  if (request.Op() != OpValue) ThrowDatabaseError(kErrNotSupported);
  if (!request.HasType(BuiltinTypeAtom(BuiltinKind::kLink))) ThrowDatabaseError(kErrWriteType);
  path_ = request.Payload<T_Path>();
}

T_TypeFactory* NewLinkKindFactory(T_NameAtom* type) { return new LinkFactory(type); }

}  // namespace database
