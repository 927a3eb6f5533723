/*
 * Implements the link node, which carries a path: the factory makes one without a path, and a
 * clone takes over its source's.
 */
#include "link_node.h"

#include "type_registry.h"

namespace database {
namespace {

class LinkFactory : public T_TypeFactory {
 public:
  using T_TypeFactory::T_TypeFactory;
  T_Node* Create() override { return new T_LinkNode(); }
};

}  // namespace

// Only the path is passed on, so copying a link gives a second link and not a copy of its target.
T_Node* T_LinkNode::Clone() { return new T_LinkNode(path_); }
bool T_LinkNode::IsLink() const { return true; }
T_NameAtom* T_LinkNode::TypeAtom() const { return BuiltinTypeAtom(BuiltinKind::kLink); }

// Null whatever `at` is.
T_Position* T_LinkNode::OpenPosition(T_Position* at) { return nullptr; }
void T_LinkNode::ReadRequest(T_ValueRequest& request) { T_Node::ReadRequest(request); }
// Like reads, writes go to the base node; the path is not followed here.
void T_LinkNode::WriteRequest(T_ValueRequest& request) { T_Node::WriteRequest(request); }

T_TypeFactory* NewLinkKindFactory(T_NameAtom* type) { return new LinkFactory(type); }

}  // namespace database
