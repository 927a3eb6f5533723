/*
 * Checks an owning pointer holder and its free-function forms against objects that destroy
 * themselves through `dispose` or `Dispose`. The fixture gives each test a fresh pool and an
 * emptied log; pool objects write their name to that log when destroyed. Tests then compare the
 * log and the pool's byte count with what the holder should have done. An object must be disposed
 * before the fixture deletes the pool it lives in.
 */
#include "base/objectholder.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "base/mempool.h"

namespace {

std::vector<std::string> g_log;

// An object in the library's style: it lives in a pool and `dispose` runs the
// destructor and hands the memory back to that pool.
class PoolObject {
 public:
  // Placement new builds the object in pool memory, so it must end through `dispose`; a plain
  // delete would hand the block to the wrong allocator. Null when the pool has no memory to give.
  static PoolObject* New(IDC_MemPool* pool, const char* name) {
    void* memory = PoolAllocMem(pool, sizeof(PoolObject), kMemClear);
    return memory ? new (memory) PoolObject(pool, name) : nullptr;
  }
  virtual ~PoolObject() { g_log.push_back(std::string("~") + name_); }
  virtual void dispose() {
    // Copied first because the destructor ends the lifetime of `pool_`; afterwards `this` serves
    // only as the block's address.
    IDC_MemPool* pool = pool_;
    this->~PoolObject();
    PoolFreeMem(pool, this);
  }
  const char* name() const { return name_; }

 protected:
  PoolObject(IDC_MemPool* pool, const char* name) : pool_(pool), name_(name) {}

 private:
  IDC_MemPool* pool_;
  const char* name_;
};

// The GUI toolkit spells its operation `Dispose`.
struct GuiStyleObject {
  explicit GuiStyleObject(int* disposed) : disposed_(disposed) {}
  void Dispose() {
    ++*disposed_;
    delete this;
  }
  int* disposed_;
};

struct Base {
  virtual ~Base() = default;
  virtual void dispose() { delete this; }
};
struct Derived : Base {
  // The log entry proves that a call through a `Base` pointer reached this override.
  void dispose() override {
    g_log.push_back("derived");
    delete this;
  }
};

class ObjectHolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    pool_ = NewMemPool();
  }
  void TearDown() override { DeleteMemPool(pool_); }
  PoolObject* Make(const char* name) { return PoolObject::New(pool_, name); }

  IDC_MemPool* pool_ = nullptr;
};

TEST_F(ObjectHolderTest, OneWord) {
  static_assert(sizeof(T_ObjectHolder<PoolObject>) == sizeof(void*), "one word");
  T_ObjectHolder<PoolObject> empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_FALSE(empty);
}

TEST_F(ObjectHolderTest, ReleaseDisposesIntoThePool) {
  T_ObjectHolder<PoolObject> holder(Make("a"));
  ASSERT_TRUE(holder);
  EXPECT_EQ(pool_->BytesInUse(), sizeof(PoolObject));
  holder_release(holder);
  EXPECT_TRUE(holder.IsEmpty());
  EXPECT_EQ(g_log, std::vector<std::string>{"~a"});
  EXPECT_EQ(pool_->BytesInUse(), 0u);
  holder_release(holder);  // empty: nothing more happens
  EXPECT_EQ(g_log.size(), 1u);
}

TEST_F(ObjectHolderTest, DestructionDisposes) {
  { T_ObjectHolder<PoolObject> holder(Make("a")); }
  EXPECT_EQ(g_log, std::vector<std::string>{"~a"});
  EXPECT_EQ(pool_->BytesInUse(), 0u);
}

TEST_F(ObjectHolderTest, MoveAndTakeNeverDispose) {
  PoolObject* a = Make("a");
  T_ObjectHolder<PoolObject> source(a);
  T_ObjectHolder<PoolObject> moved(std::move(source));
  EXPECT_TRUE(source.IsEmpty());
  EXPECT_EQ(moved.Get(), a);

  T_ObjectHolder<PoolObject> target;
  holder_move(target, moved);
  EXPECT_TRUE(moved.IsEmpty());
  EXPECT_EQ(holder_get(target), a);
  EXPECT_EQ(holder_deref(target), a);

  // Taking passes ownership to the raw pointer, so the test has to dispose the object itself. The
  // single "~a" at the end shows that neither the moves nor the null call disposed anything.
  PoolObject* taken = holder_take(target);
  EXPECT_EQ(taken, a);
  EXPECT_TRUE(target.IsEmpty());
  EXPECT_TRUE(g_log.empty());
  dispose_with_args(taken);
  dispose_with_args(static_cast<PoolObject*>(nullptr));
  EXPECT_EQ(g_log, std::vector<std::string>{"~a"});
}

TEST_F(ObjectHolderTest, AssignDisposesThePreviousObjectAfterTakingOver) {
  T_ObjectHolder<PoolObject> target(Make("old"));
  T_ObjectHolder<PoolObject> source(Make("new"));
  holder_assign(target, source);
  EXPECT_TRUE(source.IsEmpty());
  ASSERT_TRUE(target);
  EXPECT_STREQ(target->name(), "new");
  EXPECT_EQ(g_log, std::vector<std::string>{"~old"});

  T_ObjectHolder<PoolObject> nothing;
  target = std::move(nothing);  // assigning emptiness releases what was held
  EXPECT_TRUE(target.IsEmpty());
  EXPECT_EQ(g_log, (std::vector<std::string>{"~old", "~new"}));
  EXPECT_EQ(pool_->BytesInUse(), 0u);
}

TEST_F(ObjectHolderTest, AssignOfTheSameObjectChangesNothing) {
  PoolObject* a = Make("a");
  T_ObjectHolder<PoolObject> first(a);
  T_ObjectHolder<PoolObject>& alias = first;
  // A move onto itself: releasing the held object before reading the source would destroy `a`
  // here.
  first = std::move(alias);
  EXPECT_EQ(first.Get(), a);

  T_ObjectHolder<PoolObject> second;
  // Two holders now share `a`. Assignment must compare the pointers, not just the holders'
  // addresses, and leave both as they are; without the later Take both destructors would dispose
  // `a`.
  holder_set(second, a);
  holder_assign(first, second);
  EXPECT_EQ(first.Get(), a);
  EXPECT_EQ(second.Get(), a);  // not emptied either
  EXPECT_TRUE(g_log.empty());
  second.Take();  // one owner only
}

TEST_F(ObjectHolderTest, SetDoesNotDisposeWhatWasHeld) {
  PoolObject* a = Make("a");
  PoolObject* b = Make("b");
  T_ObjectHolder<PoolObject> holder(a);
  // Storing overwrites the pointer and `holder_init` drops it, both without disposing, so `a` and
  // `b` are disposed by hand below.
  holder_store(holder, b);
  EXPECT_EQ(holder.Get(), b);
  EXPECT_TRUE(g_log.empty());
  holder_init(holder);
  EXPECT_TRUE(holder.IsEmpty());
  dispose_with_args(a);
  dispose_with_args(b);
}

TEST_F(ObjectHolderTest, CapitalDisposeAndDerivedHolders) {
  int disposed = 0;
  {
    // The inner scope ends the holder before the counter is read.
    T_ObjectHolder<GuiStyleObject> gui(new GuiStyleObject(&disposed));
  }
  EXPECT_EQ(disposed, 1);

  T_ObjectHolder<Derived> derived(new Derived);
  // A holder of a derived type converts by move, leaving one owner and one log entry.
  T_ObjectHolder<Base> base(std::move(derived));
  EXPECT_TRUE(derived.IsEmpty());
  base.Release();
  EXPECT_EQ(g_log, std::vector<std::string>{"derived"});
}

}  // namespace
