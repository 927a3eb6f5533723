// Positions: a container plus, optionally, its current child.
//
// A position designates its current child's node, or its container when it
// has no current child. Iterators own one position each; resolution moves a
// position part by part; every change of a container's children is an
// operation of a position on it. The forty operations keep a fixed order.
#ifndef VELTRA_SRC_CORE_POSITION_H_
#define VELTRA_SRC_CORE_POSITION_H_

#include <cstdint>

#include "core/block_pool.h"
#include "core/errors.h"
#include "core/holders.h"

namespace database {

class T_Node;
struct T_NameAtom;
class PathWalker;
// Owned by the value and notification areas.
struct T_ValueRequest;
struct T_Notify;
struct T_NotifyConnection;

// What "kind of current" answers.
struct T_CurrentKind {
  uint16_t flags;  // bit 0: container, bit 8: link
  T_NameAtom* type;
  void* reserved;
};
constexpr uint16_t kCurrentIsContainer = 0x001;
constexpr uint16_t kCurrentIsLink = 0x100;

// "current index" without a current child.
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

class T_Position : public BlockPoolObject {
 public:
  T_Position() = default;
  T_Position(const T_Position&) = delete;
  T_Position& operator=(const T_Position&) = delete;

  virtual ~T_Position();                                                  // 0
  virtual PositionHolder Clone() const = 0;                              // 1
  virtual bool IsEqual(const T_Position& other) const = 0;                // 2
  virtual bool IsContainerEmpty() const = 0;                              // 3
  virtual int32_t ChildCount() const = 0;                                 // 4
  virtual T_Node* Container() const = 0;                                  // 5
  virtual bool HasParent() const = 0;                                     // 6
  // Raises code 8 when there is none.
  virtual PositionHolder ParentPosition() const = 0;                     // 7
  virtual T_NotifyConnection* ConnectContainerWatcher(T_Notify* notify) = 0;  // 8
  // One step of a resolution; true when the resolution is finished.
  virtual bool ResolveStep(PathWalker& walker) = 0;                       // 9
  virtual void EnableEvents(bool enable) = 0;                             // 10
  virtual bool EventsEnabled() const = 0;                                 // 11
  virtual bool AtChild() const = 0;                                       // 12
  virtual void GoToNode(T_Node* node) = 0;                                // 13
  virtual bool IsContainer() const = 0;                                   // 14
  virtual bool IsLink() const = 0;                                        // 15
  virtual bool IsAnonymous() const = 0;                                   // 16
  virtual bool IsMultiName() const = 0;                                   // 17
  virtual bool SpareQuery() const = 0;                                    // 18
  virtual T_CurrentKind CurrentKind() const = 0;                          // 19
  // A new position inside the current child, or null.
  virtual PositionHolder Enter() = 0;                                    // 20
  virtual bool Begin() = 0;                                               // 21
  virtual bool GoToIndex(uint32_t index) = 0;                             // 22
  virtual uint32_t CurrentIndex() const = 0;                              // 23
  virtual bool MoveToIndex(uint32_t index, bool events) = 0;              // 24
  virtual bool Next() = 0;                                                // 25
  virtual bool Find(T_NameAtom& name) = 0;                                // 26
  virtual bool Match(const char* pattern) = 0;                            // 27
  virtual bool MayRemove(bool recursive) = 0;                             // 28
  virtual bool Remove(bool recursive, bool events) = 0;                   // 29
  // Answers 0 or an internal code (12); the node is the container's either way
  // (a refused one is released).
  virtual InternalError Insert(T_NameAtom* name, NodeHolder node, bool events) = 0;  // 30
  virtual void ReadRequest(T_ValueRequest& request) = 0;                  // 31
  virtual void WriteRequest(T_ValueRequest& request, bool events) = 0;    // 32
  virtual T_NameAtom* TypeAtom() const = 0;                               // 33
  virtual T_NameAtom* CurrentName() = 0;                                  // 34
  virtual bool MayTakeName(T_NameAtom& name) = 0;                         // 35
  virtual void RenameCurrent(T_NameAtom& name) = 0;                       // 36
  virtual T_NotifyConnection* ConnectChildWatcher(T_Notify* notify) = 0;  // 37
  // Puts the node in the current entry and hands back the one taken out.
  virtual T_Node* ExchangeNode(T_Node* node) = 0;                         // 38
  virtual bool Touch() = 0;                                               // 39

  // The current child's node, or null without a current child.
  virtual T_Node* CurrentNode() const = 0;
  // The node the position stood on, or the container it stood in, is gone:
  // nothing of the position may be used but its destruction.
  virtual bool IsDead() const { return false; }
  // The node the position designates: its current child's, else its container.
  T_Node* DesignatedNode() const;
};

inline void PositionDeleter::operator()(T_Position* position) const { delete position; }

}  // namespace database

#endif  // VELTRA_SRC_CORE_POSITION_H_
