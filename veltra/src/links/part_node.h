// "part" nodes: a node that mounts the root node of another tree (typically
// one loaded from a stream) into the tree, and the base, a part that is the
// top of an independent tree of its own.
//
// A part is transparent: entering it, reading or writing its value, saving
// and loading all go to the mounted node, and positions climb over it as if
// the part and its mounted root were one place.
#ifndef VELTRA_SRC_LINKS_PART_NODE_H_
#define VELTRA_SRC_LINKS_PART_NODE_H_

#include "base/string.h"
#include "core/name_atom.h"
#include "core/node.h"

namespace database {

class T_Root;
class T_TypeRegistry;

// What a part mounts. The mounted node is owned; the format-type atom is the
// one recorded by the last load into this record and written again by a save.
struct T_PartInfo {
  T_TypeRegistry* types = nullptr;
  T_Root* root = nullptr;
  T_Node* node = nullptr;
  T_String text;
  AtomRef format_type;

  T_PartInfo() = default;
  T_PartInfo(const T_PartInfo&) = delete;
  T_PartInfo& operator=(const T_PartInfo&) = delete;
  // Releases the format-type reference, the text, then the mounted node with
  // its whole subtree.
  ~T_PartInfo();

  // Mounts a node that nothing holds; its parent becomes `holder`.
  void Mount(T_Node* holder, NodeHolder mounted);
  // Ends the mounted node (after its ReleaseContents); nothing when empty.
  void Unmount();
};

class T_PartNode : public T_Node {
 public:
  // An empty part naming the library's type registry and root.
  T_PartNode();
  ~T_PartNode() override;

  void ReleaseContents() override;
  // Null: a part cannot be copied.
  NodeHolder Clone() override;
  bool IsContainer() const override;
  bool IsPart() const override;
  // False whatever the parent.
  bool IsRoot() const override;
  T_NameAtom* TypeAtom() const override;
  // The mounted node's answer; null when nothing is mounted.
  PositionHolder OpenPosition(T_Position* at) override;
  void ReadRequest(T_ValueRequest& request) override;
  void WriteRequest(T_ValueRequest& request) override;
  void Save(T_POStream& stream) override;
  void Load(T_PIStream& stream) override;

  T_PartInfo& Mount() { return mount_; }
  T_Node* Mounted() const { return mount_.node; }

 private:
  T_PartInfo mount_;
};

// A new part that holds `mounted` (its parent becomes the part).
NodeHolder NewPartNode(NodeHolder mounted);

// The node behind a Veltra_Base: a part that is its own root, with a "dir"
// of its own mounted. It lives in the default pool, not the block pool, and
// nothing in the library's tree reaches it.
class T_BaseNode : public T_PartNode {
 public:
  // Null when the default pool has no memory (no constructor runs then).
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  // Always true: a base is the top of its tree.
  bool IsRoot() const override;
};

// Makes a base with a new empty "dir" mounted; null when the memory for the
// base cannot be had. A "dir" that cannot be made raises.
T_BaseNode* NewBase();
// Destroys the base and everything below it; null is accepted.
void FreeBase(T_BaseNode* base);

}  // namespace database

#endif  // VELTRA_SRC_LINKS_PART_NODE_H_
