// Bad arguments at every kind of export: null memory with a size, counts out
// of range, and handles that are freed, made up or of another kind. Each
// answers its failure value with a code, and none of them faults.
#include <cstdint>
#include <functional>

#include "veltra/testing/fault_counting_fixture.h"
#include "veltra/veltra.h"

namespace database {
namespace {

using BadArgumentTest = FaultCountingFixture;

// One refused call: what names it in a failure message, call runs it only when the loop reaches
// the row, answer is the expected return value widened to intptr_t, and error is the code
// Veltra_LastError must give right after.
struct BadCall {
  const char* what;
  std::function<intptr_t()> call;
  intptr_t answer;
  int error;
};

// Turns a returned handle into an intptr_t so that it fits the answer column of the table; a null
// handle compares as 0, the failure answer.
template <class H>
intptr_t Bits(H handle) {
  return reinterpret_cast<intptr_t>(handle);
}

// Sets up two real nodes, a live path, type and notification, and several bad handles, runs the
// table of refused calls against them, and then checks that the stored values came through
// unchanged.
TEST_F(BadArgumentTest, EveryKindAnswersACodeWithoutAFault) {
  ASSERT_EQ(Veltra_SetCString_tpss(nullptr, nullptr, "/s", "text"), 1);
  // Four real bytes, so that the size check of 4 at the end can tell whether a refused write or
  // insertion changed /b.
  const uint8_t bytes[] = {1, 2, 3, 4};
  ASSERT_EQ(Veltra_MakeBin_tpssi(nullptr, nullptr, "/b", bytes, 4), 1);
  Veltra_Path path = Veltra_AllocPath_ps(nullptr, "a/b");
  Veltra_Type type = Veltra_AllocType_si("int", 0);
  // Freed at once but kept in the variable: the table passes the old pointer value again, as a
  // caller with a stale handle would. The path and the pool below are prepared the same way.
  Veltra_Iterator freed = Veltra_AllocIterator_tps(nullptr, nullptr, "/s");
  Veltra_Free_t(freed);
  Veltra_Path freed_path = Veltra_AllocPath_ps(nullptr, "x");
  Veltra_Free_p(freed_path);
  Veltra_NotifyPool freed_pool = Veltra_AllocNotifyPool();
  Veltra_Free_m(freed_pool);
  Veltra_Notify notify = Veltra_AllocNotify_aa(nullptr, nullptr);
  // Readable stack memory that no Alloc call returned. Reading the cell itself raises no fault, so
  // its refusal cannot come from merely touching a bad address.
  int64_t made_up_cell[4] = {0x10, 0x20, 0x30, 0x40};
  auto* forged = reinterpret_cast<Veltra_Iterator>(made_up_cell);
  // A live handle of the wrong kind. The table expects code 4 for it, where the freed and the
  // made-up iterators answer 1, so the two mistakes stay apart.
  auto* path_as_iterator = reinterpret_cast<Veltra_Iterator>(path);
  int size = 0;

  // The lambdas capture by reference, so the handles above must keep their values until the loop
  // is done. Calls that return nothing are paired with intptr_t{0} through the comma operator;
  // their answer always matches, and the error code is the real check. Two rows expect code 0: the
  // null driver handle and the made-up notification just give null back. In the insertion row /b
  // holds 4 bytes, so 0x400000 (4194304) more would make 4194308, which is refused with 15 like
  // the 2 GB counts.
  const BadCall cases[] = {
      // Null memory with a positive size.
      {"read string", [&] { return Veltra_ReadString_tpssi(nullptr, nullptr, "/s", nullptr, 16); }, 0, 1},
      {"read bin", [&] { return Veltra_ReadBin_tpssi(nullptr, nullptr, "/b", nullptr, 16); }, 0, 1},
      {"checkout bin", [&] { return Veltra_CheckoutBin_tpsisi(nullptr, nullptr, "/b", 0, nullptr, 4); }, 0, 1},
      {"text to name", [&] { return Veltra_String2Name_ssi("a b", nullptr, 16); }, 0, 1},
      {"name to text", [&] { return Veltra_Name2String_ssi("a", nullptr, 16); }, 0, 1},
      {"type text", [&] { return Veltra_ReadString_ysi(type, nullptr, 16); }, 0, 1},
      {"node name", [&] { return Veltra_ReadName_tpssi(nullptr, nullptr, "/s", nullptr, 16); }, 0, 1},
      {"node name size", [&] { return Veltra_ReadNameSize_tpsi(nullptr, nullptr, "/s", nullptr); }, 0, 1},
      {"path name", [&] { return Veltra_ReadName_piisi(path, 0, 1, nullptr, 16); }, 0, 1},
      {"path name size", [&] { return Veltra_ReadNameSize_piii(path, 0, 1, nullptr); }, 0, 1},
      {"link text", [&] { return Veltra_ReadLink_tpssi(nullptr, nullptr, "/s", nullptr, 16); }, 0, 1},
      // Null where a record is needed.
      {"range of no path", [&] { return Bits(Veltra_AllocPath_pii(nullptr, 0, 0x7FFFFFFF)); }, 0, 1},
      {"type test without a type", [&] { return Veltra_IsType_tpsy(nullptr, nullptr, "/s", nullptr); }, 0, 1},
      {"object of no driver handle", [&] { return Bits(Veltra_GetObject_h(nullptr)); }, 0, 0},
      // Counts a new value cannot have: beyond what a resize may reach, or
      // below nothing.
      {"bin of 2 GB", [&] { return Veltra_MakeBin_tpssi(nullptr, nullptr, "/big", nullptr, 0x7FFFFFFF); }, 0, 15},
      {"intvec of a billion",
       [&] { return Veltra_MakeIntVec_tpssi(nullptr, nullptr, "/big", nullptr, 0x40000000); }, 0, 15},
      {"bin of count -1", [&] { return Veltra_MakeBin_tpssi(nullptr, nullptr, "/neg", bytes, -1); }, 0, 15},
      {"intvec of count -1", [&] { return Veltra_MakeIntVec_tpssi(nullptr, nullptr, "/neg", nullptr, -1); }, 0, 15},
      {"range outside a path", [&] { return Bits(Veltra_AllocPath_pii(path, 2, 1)); }, 0, 16},
      {"bin written whole at 2 GB", [&] { return Veltra_WriteBin_tpssi(nullptr, nullptr, "/b", nullptr, 0x7FFFFFFF); }, 0, 15},
      {"bin grown by insertion past the limit",
       [&] { return Veltra_InsertBin_tpsisi(nullptr, nullptr, "/b", 0, nullptr, 0x400000); }, 0, 15},
      // Freed, made-up and wrong-kind handles.
      {"freed iterator begins", [&] { return Veltra_Begin_t(freed); }, 0, 1},
      {"freed iterator as a start", [&] { return Veltra_IsExists_tps(freed, nullptr, "s"); }, 0, 1},
      {"freed iterator cloned", [&] { return Bits(Veltra_Clone_t(freed)); }, 0, 1},
      {"freed iterator freed again", [&] { return (Veltra_Free_t(freed), intptr_t{0}); }, 0, 1},
      {"made-up iterator moves on", [&] { return Veltra_Next_t(forged); }, 0, 1},
      {"made-up iterator allocates", [&] { return Bits(Veltra_AllocIterator_tps(forged, nullptr, "x")); }, 0, 1},
      {"path passed as an iterator", [&] { return Veltra_Begin_t(path_as_iterator); }, 0, 4},
      {"iterator passed as a path",
       [&] { return Veltra_NumOf_p(reinterpret_cast<Veltra_Path>(forged)); }, 0, 1},
      {"freed path counted", [&] { return Veltra_NumOf_p(freed_path); }, 0, 1},
      {"freed path freed again", [&] { return (Veltra_Free_p(freed_path), intptr_t{0}); }, 0, 1},
      {"made-up type compared", [&] { return Veltra_IsEqual_ys(reinterpret_cast<Veltra_Type>(made_up_cell), "int"); }, 0, 1},
      {"made-up notification's argument", [&] { return Bits(Veltra_NotifyArg(reinterpret_cast<Veltra_Notify>(made_up_cell))); }, 0, 0},
      {"made-up driver handle reads", [&] { return Veltra_Read_hsi(reinterpret_cast<Veltra_DriverHandle>(made_up_cell), &size, 4); }, 0, 1},
      {"made-up unknown-type handler freed",
       [&] { return (Veltra_Free_r(reinterpret_cast<Veltra_TypeHandler>(made_up_cell)), intptr_t{0}); }, 0, 1},
      {"made-up base iterated", [&] { return Bits(Veltra_AllocIterator_b(reinterpret_cast<Veltra_Base>(made_up_cell))); }, 0, 1},
      {"connect to a freed pool", [&] { return Veltra_Connect_mn(freed_pool, nullptr); }, 0, 1},
      {"connect a notification to a freed pool", [&] { return Veltra_Connect_mn(freed_pool, notify); }, 0, 1},
      {"made-up selector counted", [&] { return Veltra_NumOf_l(reinterpret_cast<Veltra_Selector>(made_up_cell)); }, 0, 1},
  };
  for (const BadCall& c : cases) {
    // Clears the last error first, so that a code left by the previous row can neither satisfy
    // this one nor spoil a row that expects 0.
    Veltra_SetError_hi(nullptr, 0);
    EXPECT_EQ(c.call(), c.answer) << c.what;
    // Read before any other library call, while the code still belongs to this row.
    EXPECT_EQ(Veltra_LastError(), c.error) << c.what;
    EXPECT_EQ(faults(), 0) << c.what << " faulted";
    // Back to 0, so that a fault is reported under the row that caused it and not again under each
    // later one.
    faults() = 0;
  }
  // The values the calls were refused on are untouched.
  char text[8] = "";
  EXPECT_EQ(Veltra_ReadString_tpssi(nullptr, nullptr, "/s", text, sizeof text), 1);
  EXPECT_STREQ(text, "text");
  EXPECT_EQ(Veltra_ReadSize_tpsi(nullptr, nullptr, "/b", &size), 1);
  EXPECT_EQ(size, 4);
  // Two rows tried /neg with a count of -1, once as a bin and once as an intvec; neither may leave
  // a node behind.
  EXPECT_EQ(Veltra_IsExists_tps(nullptr, nullptr, "/neg"), 0) << "no value of a refused count";
  // Released only now, because rows of the table use these three as valid arguments next to the
  // bad ones.
  Veltra_Free_n(notify);
  Veltra_Free_y(type);
  Veltra_Free_p(path);
}

// Null memory with a size of 0 asks for nothing and is no bad argument.
TEST_F(BadArgumentTest, NullMemoryWithoutASizeKeepsItsMeaning) {
  // Null data with a count of 3 is accepted too: the bin gets that size although there are no
  // bytes to copy from.
  EXPECT_EQ(Veltra_MakeBin_tpssi(nullptr, nullptr, "/zeros", nullptr, 3), 1);
  int size = 0;
  EXPECT_EQ(Veltra_ReadSize_tpsi(nullptr, nullptr, "/zeros", &size), 1);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(Veltra_MakeBin_tpssi(nullptr, nullptr, "/none", nullptr, 0), 1);
  // The variable still holds 3 from the read above, so the 0 checked next must have been written
  // by this call.
  EXPECT_EQ(Veltra_ReadSize_tpsi(nullptr, nullptr, "/none", &size), 1);
  EXPECT_EQ(size, 0);
  // A null buffer with length -1 succeeds on the empty bin, unlike the null buffer with length 4
  // that the test above expects to be refused.
  EXPECT_EQ(Veltra_CheckoutBin_tpsisi(nullptr, nullptr, "/none", 0, nullptr, -1), 1);
  EXPECT_EQ(faults(), 0);
}

// An iterator whose node, or a container around it, was removed through
// another handle meets a dead position: every operation answers code 1 and
// nothing reads the freed nodes; freeing it is always allowed.
TEST_F(BadArgumentTest, IteratorsOfRemovedNodesAreDead) {
  ASSERT_EQ(Veltra_MakeDirTree_tps(nullptr, nullptr, "/panel/items/e0"), 1);
  ASSERT_EQ(Veltra_SetCString_tpss(nullptr, nullptr, "/panel/items/e0/title", "first"), 1);
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/panel/items/e1"), 1);
  // One node opened twice, as a repeated entry in a stored order opens it.
  Veltra_Iterator first = Veltra_AllocIterator_tps(nullptr, nullptr, "/panel/items/e0");
  Veltra_Iterator second = Veltra_AllocIterator_tps(nullptr, nullptr, "/panel/items/e0");
  Veltra_Iterator on_entry = Veltra_AllocIterator_tpsi(nullptr, nullptr, "/panel/items/e0", 0);
  Veltra_Iterator sibling = Veltra_AllocIterator_tpsi(nullptr, nullptr, "/panel/items/e1", 0);
  Veltra_Iterator inside_panel = Veltra_AllocIterator_tps(nullptr, nullptr, "/panel/items");
  Veltra_Iterator ambivalent = Veltra_AllocAmbivalentIterator();
  // The entry e0 is the one member added here, so its removal must make the ambivalent iterator
  // answer as dead too.
  ASSERT_EQ(Veltra_AddAmbivalentIterator_ttps(ambivalent, nullptr, nullptr, "/panel/items/e0"), 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);

  // Removed by its path from the root and through none of the iterators, so they have to find out
  // about it on their next use.
  ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/panel/items/e0", 1), 1);
  char text[16] = "";
  int count = 0;
  // The member count answers -1 and not 0 on failure, since 0 would read as a container with
  // nothing in it.
  const BadCall dead[] = {
      {"title through the other copy", [&] { return Veltra_ReadString_tpssi(second, nullptr, "title", text, 16); }, 0, 1},
      {"gadget count", [&] { return Veltra_GetMembers_tps(second, nullptr, nullptr); }, -1, 1},
      {"adding a gadget", [&] { return Veltra_Set32Bit_tpsi(second, nullptr, "gadget", 1); }, 0, 1},
      {"walking", [&] { return Veltra_Begin_t(second); }, 0, 1},
      {"cloning", [&] { return Bits(Veltra_Clone_t(second)); }, 0, 1},
      {"the entry's own iterator", [&] { return Veltra_IsExists_tps(on_entry, nullptr, nullptr); }, 0, 1},
      {"an ambivalent iterator with it as a member", [&] { return Veltra_Begin_t(ambivalent); }, 0, 1},
      // Its answer is always 1; the code tells.
      {"events on", [&] { return Veltra_EnableNotify_t(second); }, 1, 1},
  };
  for (const BadCall& c : dead) {
    EXPECT_EQ(c.call(), c.answer) << c.what;
    EXPECT_EQ(Veltra_LastError(), c.error) << c.what;
  }
  // Others in the same container stay usable.
  EXPECT_EQ(Veltra_IsExists_tps(sibling, nullptr, nullptr), 1);
  // Begin steps onto the first child of /panel/items, which is e1 now that e0 is gone. The name
  // size read next is therefore 2, the characters of "e1" without a terminator.
  EXPECT_EQ(Veltra_Begin_t(inside_panel), 1);
  EXPECT_EQ(Veltra_ReadNameSize_tpsi(inside_panel, nullptr, nullptr, &count), 1);
  EXPECT_EQ(count, 2);

  // Removing the container around them ends every position inside it.
  ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/panel", 1), 1);
  // The iterator stood on e1, the last child, so a 0 alone could also mean the end of the walk;
  // code 1 is what shows the dead position.
  EXPECT_EQ(Veltra_Next_t(inside_panel), 0);
  EXPECT_EQ(Veltra_LastError(), 1);
  // The same call answered 1 while only e0 was gone; it fails now because /panel went with all it
  // held.
  EXPECT_EQ(Veltra_IsExists_tps(sibling, nullptr, nullptr), 0);
  EXPECT_EQ(Veltra_LastError(), 1);
  // The last code was 1, so the 0 expected after the first Free shows that a successful free
  // resets it.
  for (Veltra_Iterator it : {first, second, on_entry, sibling, inside_panel, ambivalent}) {
    Veltra_Free_t(it);
    EXPECT_EQ(Veltra_LastError(), 0);
  }
  EXPECT_EQ(faults(), 0);
}

}  // namespace
}  // namespace database
