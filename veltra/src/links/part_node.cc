/*
 * Ties a foreign subtree into a node and forwards entering, value requests, saving and loading to
 * it. The mount record owns the subtree through a raw pointer, so mounting, unmounting and
 * destruction all go through Unmount, which ends the old node once. A base reuses this with a
 * directory mounted, but is its own root and takes its memory from the default pool.
 */
#include "links/part_node.h"

#include "base/mempool.h"
#include "core/errors.h"
#include "core/root.h"
#include "core/type_registry.h"

namespace database {

T_PartInfo::~T_PartInfo() {
  format_type.Reset();
  string_free(text);
  Unmount();
}

// Whatever was mounted before is ended first. A null `mounted` leaves the record empty.
void T_PartInfo::Mount(T_Node* holder, NodeHolder mounted) {
  Unmount();
  node = mounted.release();
  if (node != nullptr) node->SetParent(holder);
}

void T_PartInfo::Unmount() {
  if (node == nullptr) return;
  // Cleared before the node goes, so that nothing reached from its release
  // finds a half-destroyed mount.
  T_Node* mounted = node;
  // Runs while `node` still names the mount; only then is the pointer cleared and the node itself
  // released.
  ReleaseNodeContents(mounted);
  node = nullptr;
  ReleaseNode(mounted);
}

// Without a library root both pointers stay null.
T_PartNode::T_PartNode() {
  if (T_Root* root = Root()) {
    mount_.types = &root->Types();
    mount_.root = root;
  }
}

T_PartNode::~T_PartNode() = default;

void T_PartNode::ReleaseContents() { mount_.Unmount(); }
NodeHolder T_PartNode::Clone() { return nullptr; }
bool T_PartNode::IsContainer() const { return true; }
bool T_PartNode::IsPart() const { return true; }
bool T_PartNode::IsRoot() const { return false; }
T_NameAtom* T_PartNode::TypeAtom() const { return BuiltinTypeAtom(BuiltinKind::kPart); }

PositionHolder T_PartNode::OpenPosition(T_Position* at) {
  return mount_.node != nullptr ? mount_.node->OpenPosition(at) : nullptr;
}

void T_PartNode::ReadRequest(T_ValueRequest& request) {
  if (mount_.node == nullptr) ThrowDatabaseError(kErrNotSupported);
  mount_.node->ReadRequest(request);
}

void T_PartNode::WriteRequest(T_ValueRequest& request) {
  if (mount_.node == nullptr) ThrowDatabaseError(kErrNotSupported);
  mount_.node->WriteRequest(request);
}

void T_PartNode::Save(T_POStream& stream) {
  if (mount_.node != nullptr) mount_.node->Save(stream);
}

void T_PartNode::Load(T_PIStream& stream) {
  if (mount_.node != nullptr) mount_.node->Load(stream);
}

NodeHolder NewPartNode(NodeHolder mounted) {
  auto* part = new T_PartNode();
  part->Mount().Mount(part, std::move(mounted));
  return NodeHolder(part);
}

void* T_BaseNode::operator new(size_t size) noexcept {
  return PoolAllocMem(DefaultPool(), size, 0);
}

void T_BaseNode::operator delete(void* block) { PoolFreeMem(DefaultPool(), block); }

bool T_BaseNode::IsRoot() const { return true; }

T_BaseNode* NewBase() {
  NodeHolder dir = Types().Create(*BuiltinTypeAtom(BuiltinKind::kDir));
  // A base without its directory could be handed out but never entered.
  if (dir == nullptr) ThrowDatabaseError(kErrGeneral);
  auto* base = new T_BaseNode();
  // The operator new above is noexcept, so a null from it skips the constructor and arrives here.
  // `dir` still owns the directory and ends it on return.
  if (base == nullptr) return nullptr;
  base->Mount().Mount(base, std::move(dir));
  return base;
}

// The mounted directory goes with the base, through ~T_PartInfo.
void FreeBase(T_BaseNode* base) { ReleaseNode(base); }

}  // namespace database
