#include "base/outside_call.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/comref.h"
#include "base/objectholder.h"
#include "ms_exception.h"
#include "rzlibbase/autosptr.h"
#include "seh_fault.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

namespace ms = ms_exception_ns;

// An exception raised as code of Microsoft's compiler raises `throw
// Thrown{...}`: the object in the thrower's frame, the throw information in
// this image with offsets from its base.
struct Thrown {
  int value;
};
int g_thrown_ends = 0;
const void* g_ended_object = nullptr;
void EndThrown(void* object) {
  ++g_thrown_ends;
  g_ended_object = object;
}

constexpr char kThrownName[] = ".?AUThrown@@";
struct Records {
  ms::TypeDescriptor<sizeof(kThrownName)> type;
  ms::CatchableType catchable;
  ms::CatchableTypeArray types;
  ms::ThrowInfo info;
};
Records g_records;

int32_t Offset(const void* at) {
  return static_cast<int32_t>(reinterpret_cast<const char*>(at) - reinterpret_cast<const char*>(&__ImageBase));
}

const void* g_raised_object = nullptr;

__attribute__((noinline)) void RaiseOutsideForm(uintptr_t magic, bool with_destructor) {
  std::memcpy(g_records.type.name, kThrownName, sizeof(kThrownName));
  g_records.catchable = ms::CatchableType{1, Offset(&g_records.type), 0, -1, 0, sizeof(Thrown), 0};
  g_records.types = ms::CatchableTypeArray{1, {Offset(&g_records.catchable)}};
  g_records.info = ms::ThrowInfo{0, with_destructor ? Offset(reinterpret_cast<const void*>(&EndThrown)) : 0, 0,
                                 Offset(&g_records.types)};
  Thrown thrown{7};
  g_raised_object = &thrown;
  const ULONG_PTR parameters[ms::kParamCount] = {magic, reinterpret_cast<ULONG_PTR>(&thrown),
                                                 reinterpret_cast<ULONG_PTR>(&g_records.info),
                                                 reinterpret_cast<ULONG_PTR>(&__ImageBase)};
  RaiseException(ms::kCode, EXCEPTION_NONCONTINUABLE, ms::kParamCount, parameters);
}

struct CountsItsEnd {
  int* ends;
  ~CountsItsEnd() { ++*ends; }
};

int g_outer_filter_calls = 0;
LONG OuterFilter(EXCEPTION_POINTERS*) {
  ++g_outer_filter_calls;
  return EXCEPTION_EXECUTE_HANDLER;
}

class OutsideCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_thrown_ends = 0;
    g_ended_object = nullptr;
    g_outer_filter_calls = 0;
  }
};

// Each version of the form is taken at the call: the object ended once, the
// caller told, nothing after the throw run.
TEST_F(OutsideCallTest, OutsideExceptionIsTakenAndItsObjectEndedOnce) {
  for (uintptr_t magic : {ms::kMagic, ms::kMagicNoexceptTypes, ms::kMagicLatest}) {
    SetUp();
    bool after = false;
    EXPECT_FALSE(seh_ns::TryOutside([&] {
      RaiseOutsideForm(magic, true);
      after = true;
    })) << magic;
    EXPECT_FALSE(after);
    EXPECT_EQ(1, g_thrown_ends) << magic;
    EXPECT_EQ(g_raised_object, g_ended_object);
  }
  // An object without a destructor is left as it is.
  SetUp();
  EXPECT_FALSE(seh_ns::TryOutside([] { RaiseOutsideForm(ms::kMagic, false); }));
  EXPECT_EQ(0, g_thrown_ends);
}

// `throw;` in that code: the record carries neither object nor throw
// information. Taken as a failure; the object the rethrowing catch holds is
// not ours to end.
__attribute__((noinline)) void RaiseRethrowForm() {
  const ULONG_PTR parameters[ms::kParamCount] = {ms::kMagic, 0, 0, 0};
  RaiseException(ms::kCode, EXCEPTION_NONCONTINUABLE, ms::kParamCount, parameters);
}

TEST_F(OutsideCallTest, RethrowIsTakenAndEndsNothing) {
  bool after = false;
  EXPECT_FALSE(seh_ns::TryOutside([&] {
    RaiseRethrowForm();
    after = true;
  }));
  EXPECT_FALSE(after);
  EXPECT_EQ(0, g_thrown_ends);
  EXPECT_EQ(std::nullopt, seh_ns::TryOutside([] {
    RaiseRethrowForm();
    return 1;
  }));
}

// A counted object of outside code whose Release raises.
struct RaisesInRelease {
  int releases = 0;
  uint32_t Release() {
    ++releases;
    RaiseOutsideForm(ms::kMagic, true);
    return 0;
  }
};

// A factory's object of outside code (a gadget, a dialog) whose Dispose
// raises.
struct RaisesInDispose {
  int disposes = 0;
  void Dispose() {
    ++disposes;
    RaiseOutsideForm(ms::kMagic, true);
  }
};

// The holders of a module that links the guard end through it: the
// exception is taken at the Release or Dispose, and the code after the
// holder's end runs.
TEST_F(OutsideCallTest, HoldersEndThroughTheGuard) {
  RaisesInRelease object;
  {
    IDC_AutoSPtr<RaisesInRelease> held(&object);
  }
  EXPECT_EQ(1, object.releases);
  EXPECT_EQ(1, g_thrown_ends);
  {
    T_ComRef<RaisesInRelease> held(&object);
    held.reset();
    EXPECT_EQ(nullptr, held.get());
  }
  EXPECT_EQ(2, object.releases);
  EXPECT_EQ(2, g_thrown_ends);

  RaisesInDispose first;
  RaisesInDispose second;
  {
    T_ObjectHolder<RaisesInDispose> held(&first);
    // The object held before is disposed as the other's is taken over.
    held = T_ObjectHolder<RaisesInDispose>(&second);
    EXPECT_EQ(&second, held.Get());
    EXPECT_EQ(1, first.disposes);
    EXPECT_EQ(3, g_thrown_ends);
  }
  EXPECT_EQ(1, second.disposes);
  EXPECT_EQ(4, g_thrown_ends);
}

TEST_F(OutsideCallTest, AnswersPassThroughAndARaisedCallAnswersNothing) {
  std::optional<int> answer = seh_ns::TryOutside([] { return 42; });
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(42, *answer);
  answer = seh_ns::TryOutside([]() -> int {
    RaiseOutsideForm(ms::kMagic, true);
    return 1;
  });
  EXPECT_FALSE(answer.has_value());
  // A move-only answer (a holder) arrives whole.
  std::optional<std::unique_ptr<int>> held = seh_ns::TryOutside([] { return std::make_unique<int>(5); });
  ASSERT_TRUE(held.has_value() && *held);
  EXPECT_EQ(5, **held);
  EXPECT_EQ(9, seh_ns::CallOutside([] { return 9; }));
}

// The failure reaches our code as our own exception: the objects of the
// frames above the call end and our catch runs.
TEST_F(OutsideCallTest, CallOutsideThrowsOurExceptionThroughOurFrames) {
  int ends = 0;
  bool caught = false;
  try {
    CountsItsEnd alive{&ends};
    seh_ns::CallOutside([] { RaiseOutsideForm(ms::kMagic, true); });
  } catch (const seh_ns::T_OutsideException&) {
    caught = ends == 1;
  }
  EXPECT_TRUE(caught);
  EXPECT_EQ(1, ends);
  EXPECT_EQ(1, g_thrown_ends);
}

// A fault and an exception of ours are not the guard's: the fault goes on to
// the entry guard (the crash reporter's place), ours to our catch.
TEST_F(OutsideCallTest, FaultsAndOurExceptionsPassOn) {
  bool reached = false;
  EXPECT_FALSE(seh_ns::Guarded([&] {
    seh_ns::TryOutside([] { seh_test::WriteToLowMemory(); });
    reached = true;
  }, OuterFilter));
  EXPECT_FALSE(reached);
  EXPECT_EQ(1, g_outer_filter_calls);

  std::string caught;
  try {
    seh_ns::TryOutside([] { throw std::runtime_error("ours"); });
  } catch (const std::runtime_error& error) {
    caught = error.what();
  }
  EXPECT_EQ("ours", caught);
  // Another structured exception of the 0xE0 kind is not taken either.
  EXPECT_FALSE(seh_ns::Guarded([] { seh_ns::TryOutside([] { RaiseException(ms::kCode + 1, 0, 0, nullptr); }); },
                               OuterFilter));
  EXPECT_EQ(2, g_outer_filter_calls);
}

}  // namespace
