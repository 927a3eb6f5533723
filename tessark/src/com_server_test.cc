/*
 * Checks class registration, creation, reference counts, traces and teardown against the process's
 * one server. Test classes enter the class chain through static records, and tests reach them by
 * identifier. The fixture sets the trace mask, empties the captured debug output and notes the
 * live-object count, which must be the same again at the end; a test that leaves an object alive
 * on purpose or remakes the server adjusts that number itself. The fixture does not release the
 * server, so linked classes and the singleton carry over into later tests.
 */
#include "tessark/com_server.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "debug_output_capture.h"
#include "gtest/gtest.h"
#include "observer_type_keeper.h"
#include "tessark/guid.h"
#include "tessark/heap.h"
#include "tessark/object.h"
#include "tessark/trace.h"

namespace Korval::Tessark {
namespace {

// In memory the first field lies low byte first, here as 01 00 1E 5D, so the server's byte order
// sorts these test identifiers by their last two digits before the 5D1E part counts.
constexpr GUID CLSID_TestWidget = {0x5D1E0001, 0x7A11, 0x4C0D, {0x9E, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
constexpr GUID CLSID_TestNameless = {0x5D1E0002, 0x7A11, 0x4C0D, {0x9E, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};
constexpr GUID CLSID_TestBroken = {0x5D1E0003, 0x7A11, 0x4C0D, {0x9E, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}};
constexpr GUID CLSID_TestLate = {0x5D1E0004, 0x7A11, 0x4C0D, {0x9E, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04}};
constexpr GUID CLSID_Missing = {0x5D1E00FF, 0x7A11, 0x4C0D, {0x9E, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}};
constexpr GUID IID_ITestAlias = {0x5D1E1003, 0x7A11, 0x4C0D, {0x9E, 0x21, 0x00, 0x00, 0x00, 0x00, 0x10, 0x03}};
constexpr GUID IID_NotOffered = {0x5D1E10FF, 0x7A11, 0x4C0D, {0x9E, 0x21, 0x00, 0x00, 0x00, 0x00, 0x10, 0xFF}};

struct ITestWidget : public IUnknown {
  static constexpr GUID kIid = {0x5D1E1001, 0x7A11, 0x4C0D, {0x9E, 0x21, 0x00, 0x00, 0x00, 0x00, 0x10, 0x01}};
  virtual LONG STDMETHODCALLTYPE Count() = 0;
};

struct ITestOther : public IUnknown {
  static constexpr GUID kIid = {0x5D1E1002, 0x7A11, 0x4C0D, {0x9E, 0x21, 0x00, 0x00, 0x00, 0x00, 0x10, 0x02}};
  virtual int STDMETHODCALLTYPE Other() = 0;
};

// Runs on over the whole process, so tests compare it with a value read at their start. It is
// atomic because the thread test destroys widgets on several threads at once.
std::atomic<int> gWidgetsDestroyed{0};

// Offers ITestWidget (also under IID_ITestAlias), ITestOther and its identity.
class T_TestWidget : public TComObject<T_TestWidget, ITestWidget, ITestOther, IObjectIdentity> {
 public:
  T_TestWidget() : TComObject(CLSID_TestWidget) {}
  ~T_TestWidget() override { ++gWidgetsDestroyed; }

  // Lets a test read the reference count through the interface without changing it.
  LONG STDMETHODCALLTYPE Count() override { return ReferenceCount(); }
  int STDMETHODCALLTYPE Other() override { return 7; }
  // Answers CLSID_TestWidget whichever record made the object; the nameless and the late record
  // create this same class.
  HRESULT STDMETHODCALLTYPE GetObjectCLSID(GUID* id) override {
    if (id == nullptr) return E_POINTER;
    *id = CLSID_TestWidget;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetObjectName([[maybe_unused]] char* buffer, [[maybe_unused]] int32_t size) override {
    return E_NOTIMPL;
  }
  // Returns the same base pointer that ITestWidget has, so both identifiers lead to one address.
  // No reference is taken here.
  IUnknown* FindExtraInterface(REFIID riid) {
    return riid == IID_ITestAlias ? static_cast<ITestWidget*>(this) : nullptr;
  }
};

// Fails with a code other than E_FAIL, so that the test can tell the creator's own error being
// passed on from the server's substitute.
HRESULT CreateBroken([[maybe_unused]] IUnknown* outer, IUnknown** root) {
  *root = nullptr;
  return E_OUTOFMEMORY;
}

}  // namespace

TESSARK_REGISTER_CLASS(TestWidget, T_TestWidget, CLSID_TestWidget, "TestWidget")

namespace {

// Has a null name, the case in which the server falls back to an empty string.
ClassRegistryEntry gNamelessRecord = {CLSID_TestNameless, nullptr, &CreateClassInstance<T_TestWidget>, nullptr};
// The server's array points at the record itself, so the record needs static storage.
const ClassRecordLink gNamelessLink(&gNamelessRecord);
ClassRegistryEntry gBrokenRecord = {CLSID_TestBroken, nullptr, &CreateBroken, "TestBroken"};
const ClassRecordLink gBrokenLink(&gBrokenRecord);

// Cuts off the file and source line in front, so that expectations survive edits to the server's
// source. A text without "] " is returned whole.
std::string LineEnd(const std::string& text) {
  const size_t close = text.find("] ");
  return close == std::string::npos ? text : text.substr(close);
}

class ComServerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, CreateComServer());
    // Leaves verbose lines out, so that successful creations add nothing to the texts a test
    // compares.
    oldLevel_ = SetGlobalObserverLevel(kTraceError | kTraceWarning);
    aliveBefore_ = gbComServer->GetAliveCount();
    // Comes last, so that output from making the server is not taken for the test's own.
    capture_.Take();
  }
  void TearDown() override {
    SetGlobalObserverLevel(oldLevel_);
    // Every test gives back what it made.
    EXPECT_EQ(aliveBefore_, gbComServer->GetAliveCount());
  }

  DebugOutputCapture capture_;
  uint32_t oldLevel_ = 0;
  // Includes objects that outlive single tests, such as the trace observer, so tests compare
  // against this number rather than 0.
  int32_t aliveBefore_ = 0;
};

TEST_F(ComServerTest, CreatesByClassIdentifier) {
  const int destroyedBefore = gWidgetsDestroyed;
  ITestWidget* widget = nullptr;
  ASSERT_EQ(S_OK, CreateClassObject(CLSID_TestWidget, ITestWidget::kIid, reinterpret_cast<void**>(&widget)));
  ASSERT_NE(nullptr, widget);
  EXPECT_EQ(1, widget->Count());  // the one handed out
  EXPECT_EQ(aliveBefore_ + 1, gbComServer->GetAliveCount());
  EXPECT_EQ(1, gbComServer->HasAliveObjects());

  ITestOther* other = nullptr;
  ASSERT_EQ(S_OK, widget->QueryInterface(ITestOther::kIid, reinterpret_cast<void**>(&other)));
  EXPECT_EQ(7, other->Other());
  EXPECT_EQ(2, widget->Count());
  // The count belongs to the object, not to the interface: a reference taken through other raises
  // the 2 seen through widget to 3.
  EXPECT_EQ(3u, other->AddRef());
  EXPECT_EQ(2u, other->Release());

  // One root whichever interface is asked, and one table under two names.
  IUnknown* rootA = nullptr;
  IUnknown* rootB = nullptr;
  ITestWidget* alias = nullptr;
  ASSERT_EQ(S_OK, widget->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&rootA)));
  ASSERT_EQ(S_OK, other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&rootB)));
  ASSERT_EQ(S_OK, rootA->QueryInterface(IID_ITestAlias, reinterpret_cast<void**>(&alias)));
  EXPECT_EQ(rootA, rootB);
  EXPECT_EQ(widget, alias);
  // One reference each for widget, other, rootA, rootB and alias.
  EXPECT_EQ(5, widget->Count());

  // The variable's own address is a recognizable value that is not null, so a failed query that
  // cleared or overwrote the pointer would show.
  void* untouched = &untouched;
  EXPECT_EQ(E_NOINTERFACE, widget->QueryInterface(IID_NotOffered, &untouched));
  EXPECT_EQ(&untouched, untouched);
  EXPECT_EQ(E_POINTER, widget->QueryInterface(ITestOther::kIid, nullptr));

  GUID clsid = {};
  EXPECT_EQ(S_OK, GetObjectCLSID(rootA, &clsid));
  EXPECT_TRUE(clsid == CLSID_TestWidget);
  EXPECT_EQ(E_POINTER, GetObjectCLSID(nullptr, &clsid));

  // Gives back four of the five references through different interfaces; the object must live
  // until widget's own goes.
  for (IUnknown* held : {static_cast<IUnknown*>(alias), rootB, rootA, static_cast<IUnknown*>(other)}) {
    held->Release();
  }
  EXPECT_EQ(destroyedBefore, gWidgetsDestroyed);
  EXPECT_EQ(0u, widget->Release());
  EXPECT_EQ(destroyedBefore + 1, gWidgetsDestroyed);
}

TEST_F(ComServerTest, EveryCreationIsANewObject) {
  ITestWidget* first = nullptr;
  ITestWidget* second = nullptr;
  ASSERT_EQ(S_OK, CreateClassObject(CLSID_TestWidget, ITestWidget::kIid, reinterpret_cast<void**>(&first)));
  // Asks the server directly, past CreateClassObject; both ways must make a new object.
  ASSERT_EQ(S_OK, gbComServer->GetClassObject(CLSID_TestWidget, ITestWidget::kIid, reinterpret_cast<void**>(&second)));
  EXPECT_NE(first, second);
  EXPECT_EQ(aliveBefore_ + 2, gbComServer->GetAliveCount());
  first->Release();
  second->Release();
}

TEST_F(ComServerTest, RefusalsLeaveNoObjectBehind) {
  const int destroyedBefore = gWidgetsDestroyed;
  // Starts as something other than null, so that the check below proves CreateClassObject cleared
  // it. The server leaves ppv alone for an unknown class.
  void* out = &out;
  EXPECT_EQ(E_NOINTERFACE, CreateClassObject(CLSID_Missing, ITestWidget::kIid, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(E_POINTER, CreateClassObject(CLSID_TestWidget, ITestWidget::kIid, nullptr));
  // A class without the interface: made, found wanting, destroyed.
  out = &out;
  EXPECT_EQ(E_NOINTERFACE, CreateClassObject(CLSID_TestWidget, IID_NotOffered, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(destroyedBefore + 1, gWidgetsDestroyed);
  EXPECT_EQ(E_OUTOFMEMORY, CreateClassObject(CLSID_TestBroken, ITestWidget::kIid, &out));
  EXPECT_EQ(aliveBefore_, gbComServer->GetAliveCount());

  const std::vector<std::string> texts = capture_.Take();
  // One line for each refused call, in call order. The null ppv is reported by CreateClassObject
  // itself, without a source position, so that text is compared whole.
  ASSERT_EQ(4u, texts.size());
  EXPECT_EQ("] -ERROR- No such class available: CLSID 5D1E00FF-7A11-4C0D-9E21-0000000000FF\n", LineEnd(texts[0]));
  EXPECT_EQ("\aTessark: CreateClassObject: invalid pointer 'ppv' [Build-StaticLib]\n", texts[1]);
  EXPECT_EQ("] -WARN- No such interface available: TestWidget - CLSID 5D1E0001-7A11-4C0D-9E21-000000000001, "
            "IID 5D1E10FF-7A11-4C0D-9E21-0000000010FF\n",
            LineEnd(texts[2]));
  EXPECT_EQ("] -ERROR- Create Object failed: TestBroken - CLSID 5D1E0003-7A11-4C0D-9E21-000000000003\n",
            LineEnd(texts[3]));
}

// The mask chosen in the registry decides what the server's traces show.
TEST_F(ComServerTest, TracesUnderTheRegistryMask) {
  ObserverTypeKeeper keeper;
  ASSERT_TRUE(keeper.Set(1));  // errors and warnings
  // Replaces the mask that SetUp chose; the Take after it discards anything printed by the change.
  SetGlobalObserverLevelFromSystem();
  capture_.Take();

  void* out = nullptr;
  EXPECT_EQ(E_NOINTERFACE, CreateClassObject(CLSID_Missing, ITestWidget::kIid, &out));
  EXPECT_EQ(aliveBefore_, gbComServer->GetAliveCount());
  ASSERT_EQ(S_OK, CreateClassObject(CLSID_TestWidget, ITestWidget::kIid, &out));
  static_cast<ITestWidget*>(out)->Release();
  std::vector<std::string> texts = capture_.Take();
  ASSERT_EQ(1u, texts.size()) << "the verbose creation line is filtered";
  const std::string prefix = "\a[..\\..\\src\\ComServer:";
  ASSERT_EQ(prefix, texts[0].substr(0, prefix.size()));
  // The source line is expected in a field of four characters, so the rest of the text starts at a
  // fixed offset. atoi skips leading blanks and gives 0 for text without a number, which the check
  // below refuses.
  const std::string line = texts[0].substr(prefix.size(), 4);
  EXPECT_EQ(4u, line.size());
  EXPECT_GT(atoi(line.c_str()), 0) << "source line " << line;
  EXPECT_EQ("] -ERROR- No such class available: CLSID 5D1E00FF-7A11-4C0D-9E21-0000000000FF\n",
            texts[0].substr(prefix.size() + 4));

  ASSERT_TRUE(keeper.Set(3));  // everything
  SetGlobalObserverLevelFromSystem();
  capture_.Take();
  ASSERT_EQ(S_OK, CreateClassObject(CLSID_TestWidget, ITestWidget::kIid, &out));
  char expected[200];
  // The trace prints the address as 32 bits, so the expected text cuts the pointer down in the
  // same way; on a 64-bit build the upper half is lost in both.
  snprintf(expected, sizeof expected,
           "]  Object 0x%x created; TestWidget - CLSID: 5D1E0001-7A11-4C0D-9E21-000000000001 IID: "
           "5D1E1001-7A11-4C0D-9E21-000000001001\n",
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(out)));
  static_cast<ITestWidget*>(out)->Release();
  texts = capture_.Take();
  ASSERT_EQ(1u, texts.size());
  // A verbose line starts with a blank where an error line has \a. Both are one character, so the
  // length of the error prefix still fits.
  EXPECT_EQ(" [..\\..\\src\\ComServer:", texts[0].substr(0, prefix.size()));
  EXPECT_EQ(expected, LineEnd(texts[0]));
}

TEST_F(ComServerTest, ClassListInIdentifierByteOrder) {
  const uint32_t count = gbComServer->GetClassCount();
  // The three test records linked at startup and the debug output observer, all looked up below.
  ASSERT_GE(count, 4u);
  std::vector<GUID> ids(count + 1);
  ASSERT_EQ(S_OK, gbComServer->GetClassIDs(0, static_cast<int32_t>(count), ids.data()));
  // The spare element is still an all-zero identifier; left at the end, it would break the
  // ascending order checked next.
  ids.pop_back();
  // Compares as the server does. Ordering by the first field as a number would differ, since its
  // low byte comes first in memory.
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end(),
                             [](const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof a) < 0; }));
  for (const GUID& id : {CLSID_TestWidget, CLSID_TestNameless, CLSID_TestBroken, CLSID_DebugOutputObserverPrint}) {
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), id)) << GuidToString(id);
    EXPECT_EQ(S_OK, gbComServer->ContainsClass(id));
  }
  EXPECT_EQ(S_FALSE, gbComServer->ContainsClass(CLSID_Missing));

  GUID tail[2] = {};
  // The last two entries: a range that ends exactly at the count is still valid.
  EXPECT_EQ(S_OK, gbComServer->GetClassIDs(static_cast<int32_t>(count) - 2, 2, tail));
  EXPECT_TRUE(tail[1] == ids.back());
  const int32_t n = static_cast<int32_t>(count);
  struct Refused {
    int32_t first;
    int32_t n;
  };
  // The first two ranges run one past the end, the next two have a negative index or count, and
  // the last would overflow a 32-bit sum.
  for (const Refused& r : std::vector<Refused>{{n - 2, 3}, {0, n + 1}, {-1, 1}, {1, -1}, {INT32_MAX, 1}}) {
    EXPECT_EQ(E_INVALIDARG, gbComServer->GetClassIDs(r.first, r.n, tail)) << r.first << ", " << r.n;
  }

  // A position in ids is also the server's index, because the list was fetched from index 0.
  const auto indexOf = [&ids](const GUID& id) {
    return static_cast<int32_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
  };
  char name[32];
  memset(name, '#', sizeof name);
  // Size 5 holds four characters and the terminator, so name[5] must keep its '#'.
  EXPECT_EQ(S_OK, gbComServer->GetClassName(indexOf(CLSID_TestWidget), name, 5));
  EXPECT_STREQ("Test", name);
  EXPECT_EQ('#', name[5]);
  EXPECT_EQ(S_OK, gbComServer->GetClassName(indexOf(CLSID_TestWidget), name, sizeof name));
  EXPECT_STREQ("TestWidget", name);
  EXPECT_EQ(S_OK, gbComServer->GetClassName(indexOf(CLSID_TestNameless), name, sizeof name));
  EXPECT_STREQ("", name);
  EXPECT_EQ(E_INVALIDARG, gbComServer->GetClassName(-1, name, sizeof name));
  EXPECT_EQ(E_INVALIDARG, gbComServer->GetClassName(n, name, sizeof name));
  EXPECT_EQ(E_INVALIDARG, gbComServer->GetClassName(0, name, 0));
  EXPECT_EQ(E_INVALIDARG, gbComServer->GetClassName(0, name, -3));
}

// A class registered after the server was made (a module loaded later) is
// found once creation sees the changed chain.
TEST_F(ComServerTest, LateClassesAreFoundAfterARebuild) {
  // A link stays in the chain for the life of the process: run again in the
  // same process, the class is no longer late.
  static bool ran = false;
  if (std::exchange(ran, true)) GTEST_SKIP() << "the late class was linked by an earlier run";
  // Static, because the chain and the server's array go on pointing at the record after the test
  // has returned.
  static ClassRegistryEntry late = {CLSID_TestLate, nullptr, &CreateClassInstance<T_TestWidget>, "TestLate"};
  // Read before the link is made, so that the rebuild must raise it by exactly one.
  const uint32_t countBefore = gbComServer->GetClassCount();
  static const ClassRecordLink link(&late);
  EXPECT_EQ(S_FALSE, gbComServer->ContainsClass(CLSID_TestLate));  // no rebuild there

  // The rebuild is reported as a verbose line, which the mask from SetUp would filter out.
  SetGlobalObserverLevel(kTraceError | kTraceVerbose);
  capture_.Take();
  ITestWidget* widget = nullptr;
  ASSERT_EQ(S_OK, gbComServer->GetClassObject(CLSID_TestLate, ITestWidget::kIid, reinterpret_cast<void**>(&widget)));
  widget->Release();
  EXPECT_EQ(countBefore + 1, gbComServer->GetClassCount());
  EXPECT_EQ(S_OK, gbComServer->ContainsClass(CLSID_TestLate));
  const std::vector<std::string> texts = capture_.Take();
  // The rebuild line comes first, then the creation line; the release prints nothing.
  ASSERT_EQ(2u, texts.size());
  EXPECT_EQ("]  Re-Validate CLSID chain-table\n", LineEnd(texts[0]));
}

// Stands in for the framework's global singleton class where the build has
// none registered yet.
class T_TestSingleton : public TComObject<T_TestSingleton, ITestWidget> {
 public:
  T_TestSingleton() : TComObject(CLSID_GlobalSingleton) {}
  LONG STDMETHODCALLTYPE Count() override { return ReferenceCount(); }
  IUnknown* FindExtraInterface(REFIID riid) {
    return riid == IID_IGlobalSingleton ? static_cast<ITestWidget*>(this) : nullptr;
  }
};

TEST_F(ComServerTest, GlobalSingletonIsOnePerProcess) {
  if (gbComServer->ContainsClass(CLSID_GlobalSingleton) != S_OK) {
    static ClassRegistryEntry record = {CLSID_GlobalSingleton, nullptr, &CreateClassInstance<T_TestSingleton>,
                                        "GlobalSingleton"};
    static const ClassRecordLink link(&record);
  }
  IUnknown* first = nullptr;
  IUnknown* second = nullptr;
  ASSERT_EQ(S_OK, CreateClassObject(CLSID_GlobalSingleton, IID_IUnknown, reinterpret_cast<void**>(&first)));
  ASSERT_EQ(S_OK, CreateClassObject(CLSID_GlobalSingleton, IID_IUnknown, reinterpret_cast<void**>(&second)));
  EXPECT_EQ(first, second);
  IUnknown* fresh = nullptr;
  // One object per process is CreateClassObject's rule. The server's own GetClassObject does not
  // know it and makes a second object.
  ASSERT_EQ(S_OK, gbComServer->GetClassObject(CLSID_GlobalSingleton, IID_IUnknown, reinterpret_cast<void**>(&fresh)));
  EXPECT_NE(first, fresh);
  fresh->Release();
  first->Release();
  second->Release();

  capture_.Take();
  // Passes the address of the global pointer itself, which a normal creation would overwrite; the
  // refusal must leave it set.
  EXPECT_EQ(E_ACCESSDENIED, CreateClassObject(CLSID_GlobalSingleton, IID_IUnknown, reinterpret_cast<void**>(&gbSingleton)));
  EXPECT_NE(nullptr, gbSingleton) << "the singleton stays";
  const std::vector<std::string> expected = {
      "\aTessark: CreateClassObject: Forbidden use of &gbSingleton as ppv [Build-StaticLib]\n"};
  EXPECT_EQ(expected, capture_.Take());

  // The singleton lives until the server is taken down.
  aliveBefore_ = gbComServer->GetAliveCount();
}

TEST_F(ComServerTest, ReferenceCountsAcrossThreads) {
  ITestWidget* widget = nullptr;
  ASSERT_EQ(S_OK, CreateClassObject(CLSID_TestWidget, ITestWidget::kIid, reinterpret_cast<void**>(&widget)));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // Pairs of AddRef and Release from eight threads: a lost update would leave a final count
    // other than 1. The reference held by widget keeps the object alive throughout.
    threads.emplace_back([widget] {
      for (int i = 0; i < 20000; ++i) {
        widget->AddRef();
        widget->Release();
      }
      // Adds 1600 creations over all threads. The creation above has already brought the server's
      // array up to date and no class is linked meanwhile, so the threads just read it.
      for (int i = 0; i < 200; ++i) {
        void* made = nullptr;
        if (SUCCEEDED(CreateClassObject(CLSID_TestWidget, ITestWidget::kIid, &made))) {
          static_cast<ITestWidget*>(made)->Release();
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(1, widget->Count());
  EXPECT_EQ(aliveBefore_ + 1, gbComServer->GetAliveCount());
  widget->Release();
}

// Keeps its memory after destruction, so that the test can look at it.
void* gKeptMemory = nullptr;

class T_KeptWidget : public TComObject<T_KeptWidget, ITestWidget> {
 public:
  T_KeptWidget() : TComObject(CLSID_TestWidget) {}
  LONG STDMETHODCALLTYPE Count() override { return ReferenceCount(); }
  // Runs after the destructor and records the block instead of freeing it, which leaves the memory
  // to the test.
  static void operator delete(void* block) noexcept { gKeptMemory = block; }
};

TEST_F(ComServerTest, DestroyedObjectShowsTheDisposedMarker) {
  T_KeptWidget* widget = new T_KeptWidget();
  ASSERT_NE(nullptr, widget);
  // A new object has no references yet but already counts as alive, so the live count follows
  // construction and not the first AddRef.
  EXPECT_EQ(0, widget->Count());
  EXPECT_EQ(aliveBefore_ + 1, gbComServer->GetAliveCount());
  EXPECT_EQ(1u, widget->AddRef());
  EXPECT_EQ(0u, widget->Release());
  ASSERT_EQ(static_cast<void*>(widget), gKeptMemory);
  // A stale pointer reads the marker, never a count that looks alive.
  EXPECT_EQ(CObjectRoot::kDisposedMarker, static_cast<CObjectRoot*>(widget)->ReferenceCount());
  // The operator delete above freed nothing, so the block is given back by hand.
  TWinHeap::FreeMem(gKeptMemory);
}

// Taken down and made again, as at a module's detach and a later attach.
TEST_F(ComServerTest, ReleaseAndRecreate) {
  // Takes the singleton down together with the server, so the live count noted in SetUp no longer
  // applies.
  ReleaseComServer();
  EXPECT_EQ(nullptr, gbComServer);
  EXPECT_EQ(nullptr, gbSingleton);
  void* out = nullptr;
  ASSERT_EQ(S_OK, CreateComServer());
  ASSERT_NE(nullptr, gbComServer);
  EXPECT_EQ(1, gbComServer->GetAliveCount()) << "only the trace observer";
  ASSERT_EQ(S_OK, CreateClassObject(CLSID_TestWidget, ITestWidget::kIid, &out));
  // The trace observer and the widget just made.
  EXPECT_EQ(2, gbComServer->GetAliveCount());
  static_cast<ITestWidget*>(out)->Release();
  // TearDown will ask the new server, where the trace observer is the one object left.
  aliveBefore_ = 1;
}

}  // namespace
}  // namespace Korval::Tessark
