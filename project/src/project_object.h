// The user object of a project node and the project handle.
//
// A project node carries one T_ProjectObject (made by the node's driver in
// the node's user area). The object owns the iterator of the newest project
// handle; every handle of the node points at that field, so all of them work
// through the newest iterator and none of them owns it.
#ifndef PROJECT_SRC_PROJECT_OBJECT_H_
#define PROJECT_SRC_PROJECT_OBJECT_H_

#include <cstdint>

#include "base/objectholder.h"
#include "veltra/veltra.h"

namespace project_ns {

class T_ProjectObject final {
 public:
  // A new empty object from the default pool; empty when the pool is
  // exhausted.
  static T_ObjectHolder<T_ProjectObject> New();

  // Frees the held iterator and gives the block back to the pool.
  virtual void dispose();
  // A new empty object, as New.
  virtual T_ObjectHolder<T_ProjectObject> MakeAnother() const;

  // Keeps the iterator of the newest handle; the one held before is freed.
  void TakeIterator(Veltra_Iterator iterator);
  Veltra_Iterator* IteratorField() { return &iterator_; }

 private:
  T_ProjectObject() = default;
  ~T_ProjectObject();

  Veltra_Iterator iterator_ = nullptr;
};

class T_ProjectHandle final {
 public:
  // A handle working through `field` (a project object's iterator field);
  // empty when the pool is exhausted.
  static T_ObjectHolder<T_ProjectHandle> New(Veltra_Iterator* field);

  // The operations, in their fixed order.
  virtual void dispose();  // the iterator stays with the node's object
  virtual int32_t ReadGeneration() const;
  virtual bool WriteGeneration(int32_t value) const;
  virtual void CreateTree() const;  // throws Project_Error_Enum
  virtual void RepairTree() const;  // throws Project_Error_Enum
  virtual Veltra_Iterator AllocTimelineIterator() const;
  virtual Veltra_Iterator AllocSettingsIterator() const;

 private:
  explicit T_ProjectHandle(Veltra_Iterator* field) : field_(field) {}
  ~T_ProjectHandle() = default;
  Veltra_Iterator Node() const;

  Veltra_Iterator* field_;
};

}  // namespace project_ns

#endif  // PROJECT_SRC_PROJECT_OBJECT_H_
