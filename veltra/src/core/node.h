// The abstract node of the data tree.
//
// Every node answers sixteen operations in a fixed order; everything the
// library does with a node goes through them. A node knows its parent (the
// container, part or base that holds it) but not its own name: the container's
// child entry holds the name. Nodes live in the library's block pool.
#ifndef VELTRA_SRC_CORE_NODE_H_
#define VELTRA_SRC_CORE_NODE_H_

#include <cstdint>

#include "core/block_pool.h"
#include "core/holders.h"

namespace database {

struct T_NameAtom;
class T_Position;
// Owned by the value, stream and notification areas.
struct T_ValueRequest;
class T_POStream;
class T_PIStream;
struct T_NotifyEvent;

class T_Node : public BlockPoolObject {
 public:
  T_Node() = default;
  T_Node(const T_Node&) = delete;
  T_Node& operator=(const T_Node&) = delete;

  // 0: destroys the node's own fields (the deleting form also gives the memory
  // back to the block pool).
  virtual ~T_Node();
  // 1: called just before the node leaves its container or part for good.
  virtual void ReleaseContents();
  // 2: a new, unattached node of the same kind (containers empty), or null
  // for kinds that cannot be copied.
  virtual NodeHolder Clone() = 0;
  // 3-8: kind tests.
  virtual bool IsContainer() const;
  virtual bool IsLink() const;
  virtual bool IsPart() const;
  virtual bool IsAnonymous() const;
  virtual bool IsMultiName() const;
  virtual bool IsRoot() const;
  // 9: the kind's shared type atom (not a new reference).
  virtual T_NameAtom* TypeAtom() const = 0;
  // 10: the position through which the node is entered, given the position
  // that designates it in its container (or null); null when the node has no
  // inside.
  virtual PositionHolder OpenPosition(T_Position* at);
  // 11, 12: value requests; the abstract node raises code 13.
  virtual void ReadRequest(T_ValueRequest& request);
  virtual void WriteRequest(T_ValueRequest& request);
  // 13, 14: the node's data in a stream; the abstract node has none.
  virtual void Save(T_POStream& stream);
  virtual void Load(T_PIStream& stream);
  // 15: carries an event up the tree; true when a watcher took it.
  virtual bool DeliverEvent(T_NotifyEvent& event);

  T_Node* Parent() const { return parent_; }
  void SetParent(T_Node* parent) { parent_ = parent; }

 private:
  T_Node* parent_ = nullptr;
};

// The one way to end a node that nothing holds any longer: destroy it and
// give its memory back. Null is accepted.
inline void ReleaseNode(T_Node* node) { delete node; }

inline void NodeReleaser::operator()(T_Node* node) const { ReleaseNode(node); }

// Runs the node's ReleaseContents (null is ignored). Callers' code may run
// meanwhile (drivers' destroy callbacks, at any depth of the subtree) and
// change the tree; while it does, the node and every node above it stay
// where they are: taking one of them out of its entry (a removal, a move, a
// swap, a replacing copy) raises code 1 (RefuseTakingOut). So the code that
// releases a node goes on with the entries it stands on.
void ReleaseNodeContents(T_Node* node);
// Whether `node` is a node whose contents are being released or lies above
// one.
bool IsBeingReleased(const T_Node* node);
// Raises code 1 when IsBeingReleased(node).
void RefuseTakingOut(const T_Node* node);
// Ends a tree of its own that nothing holds any longer (a command's tree):
// at once, or, while a node in it is being released (a destroy callback let
// its command go), when the outermost library call has ended, so that the
// release goes on with the entries it stands on.
void ReleaseTreeWhenFree(T_Node* tree);

}  // namespace database

#endif  // VELTRA_SRC_CORE_NODE_H_
