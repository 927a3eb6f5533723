#include "links/link_node.h"

#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/path_walker.h"
#include "core/resolution_budget.h"
#include "core/type_registry.h"
#include "values/value_request.h"

namespace database {
namespace {

class LinkFactory : public T_TypeFactory {
 public:
  using T_TypeFactory::T_TypeFactory;
  NodeHolder Create() override { return NodeHolder(new T_LinkNode()); }
};

}  // namespace

NodeHolder T_LinkNode::Clone() { return NodeHolder(new T_LinkNode(path_)); }
bool T_LinkNode::IsLink() const { return true; }
T_NameAtom* T_LinkNode::TypeAtom() const { return BuiltinTypeAtom(BuiltinKind::kLink); }

PositionHolder T_LinkNode::OpenPosition(T_Position* at) {
  if (at == nullptr) return nullptr;
  LinkHop hop(path_.Count());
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
