// The multi data value: conversions of the local value, the bound value on
// its node with and without an undo record, the container operations and
// the binding rules.
#include "multi_data_value.h"

#include <string>

#include "base/testing/comma_locale.h"
#include "gtest/gtest.h"
#include "veltratandem/tandem_components_controls.h"
#include "veltratandem/tandem_controls.h"

namespace spfgui_ns {
namespace {

using interface_kcom_ns::IDC_Unknown;

// Each test works under a top node named after itself, so that nodes of different tests do not
// meet in the shared tree.
class MultiDataValueTest : public testing::Test {
 protected:
  void SetUp() override {
    value_ = T_MultiDataValue::MakeObject();
    ASSERT_NE(value_, nullptr);
    top_ = std::string("/") + testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, top_.c_str()), 1);
    home_.reset(Veltra_AllocIterator_tps(nullptr, nullptr, top_.c_str()));
    // Tracing starts after the set-up calls, so the trace holds only what the test itself causes.
    VeltraTandem_EnableTrace(1);
    VeltraTandem_ClearTrace();
  }
  void TearDown() override {
    VeltraTandem_EnableTrace(0);
    VeltraTandem_FailCall(nullptr, 0);
    // A value still bound holds an iterator or path into the test's nodes, so it is released
    // before they are removed.
    value_->Release();
    home_.reset();
    Veltra_Remove_tpsi(nullptr, nullptr, top_.c_str(), 1);
  }

  // The class overloads Set and Get for all its types. Calling through one interface fixes the
  // overload, so that a plain literal cannot pick another.
  libkcom_ns::T_32BitValue* I32() { return value_; }
  libkcom_ns::T_64BitValue* I64() { return value_; }
  libkcom_ns::T_FloatValue* F64() { return value_; }
  libkcom_ns::T_CStrValue* Text() { return value_; }

  T_MultiDataValue* value_ = nullptr;
  std::string top_;
  kcom::IteratorHolder home_;
};

// What every typed Get answers for one stored value.
struct Reading {
  bool ok32;
  int32_t i32;
  bool ok64;
  int64_t i64;
  bool okf;
  double f64;
  // What Size() answers: the fixed 16 or 64 for numbers, the length for a text, 0 for an empty
  // value.
  int32_t size;
};

TEST_F(MultiDataValueTest, LocalValuesConvertOnReading) {
  const struct {
    const char* what;
    void (*set)(T_MultiDataValue*);
    Reading expected;
  } cases[] = {
      {"int32 -7", [](T_MultiDataValue* v) { static_cast<libkcom_ns::T_32BitValue*>(v)->Set(-7, nullptr); },
       {true, -7, true, -7, true, -7.0, 16}},
      {"int64 2^32+5", [](T_MultiDataValue* v) { static_cast<libkcom_ns::T_64BitValue*>(v)->Set(int64_t{0x100000005}); },
       {true, 5, true, 0x100000005, true, 4294967301.0, 64}},
      {"double 2.9", [](T_MultiDataValue* v) { static_cast<libkcom_ns::T_FloatValue*>(v)->Set(2.9, nullptr); },
       {true, 2, true, 2, true, 2.9, 64}},
      {"double -2.9", [](T_MultiDataValue* v) { static_cast<libkcom_ns::T_FloatValue*>(v)->Set(-2.9, nullptr); },
       {true, -2, true, -2, true, -2.9, 64}},
      {"text 12ab", [](T_MultiDataValue* v) { static_cast<libkcom_ns::T_CStrValue*>(v)->Set("12ab", nullptr); },
       {true, 12, true, 12, true, 12.0, 4}},
      {"text -3.5", [](T_MultiDataValue* v) { static_cast<libkcom_ns::T_CStrValue*>(v)->Set("-3.5", nullptr); },
       {true, -3, true, -3, true, -3.5, 4}},
      {"null text", [](T_MultiDataValue* v) { static_cast<libkcom_ns::T_CStrValue*>(v)->Set(nullptr, nullptr); },
       {true, 0, true, 0, true, 0.0, 0}},
      {"empty", [](T_MultiDataValue* v) { v->Clear(); }, {false, 0, false, 0, false, 0.0, 0}},
  };
  for (const auto& c : cases) {
    c.set(value_);
    // Started at 99 so that a 0 must have been written by Get, also for the empty value, where Get
    // answers false and still clears the output.
    int32_t i32 = 99;
    int64_t i64 = 99;
    double f64 = 99;
    EXPECT_EQ(I32()->Get(&i32), c.expected.ok32) << c.what;
    EXPECT_EQ(i32, c.expected.i32) << c.what;
    EXPECT_EQ(I64()->Get(&i64), c.expected.ok64) << c.what;
    EXPECT_EQ(i64, c.expected.i64) << c.what;
    EXPECT_EQ(F64()->Get(&f64), c.expected.okf) << c.what;
    EXPECT_DOUBLE_EQ(f64, c.expected.f64) << c.what;
    EXPECT_EQ(Text()->Size(), c.expected.size) << c.what;
  }
}

// Under a host's locale with a decimal comma the value's text still reads
// and writes '.': a double's own text reads back as the double.
TEST_F(MultiDataValueTest, NumbersAndTextsKeepThePointUnderACommaLocale) {
  T_CommaLocale comma;
  // Without this check the test would pass on a machine where the comma locale could not be set,
  // and prove nothing.
  ASSERT_TRUE(T_CommaLocale::switched());
  double f64 = 0;
  ASSERT_TRUE(Text()->Set("-3.5", nullptr));
  EXPECT_TRUE(F64()->Get(&f64));
  EXPECT_EQ(-3.5, f64);
  // 0.75 is exact in binary, so the way through the text can be compared without a tolerance.
  F64()->Set(0.75, nullptr);
  char buffer[128] = "";
  ASSERT_TRUE(Text()->Get(buffer, sizeof buffer));
  EXPECT_STREQ("0.75", buffer);
  ASSERT_TRUE(Text()->Set(buffer, nullptr));
  EXPECT_TRUE(F64()->Get(&f64));
  EXPECT_EQ(0.75, f64);
}

TEST_F(MultiDataValueTest, TextFormsNeedBuffersAboveTheirSizes) {
  // The cases stand in pairs on both sides of each limit: 16 and 17 for int32, 64 and 65 for int64
  // and double, and the length and one more for a text.
  const struct {
    const char* what;
    void (*set)(T_MultiDataValue*);
    int32_t size;
    bool ok;
    const char* text;
  } cases[] = {
      {"int32 in 16", [](T_MultiDataValue* v) { static_cast<libkcom_ns::T_32BitValue*>(v)->Set(-42, nullptr); }, 16, false, ""},
      {"int32 in 17", [](T_MultiDataValue* v) { static_cast<libkcom_ns::T_32BitValue*>(v)->Set(-42, nullptr); }, 17, true, "-42"},
      {"int64 in 64", [](T_MultiDataValue* v) { static_cast<libkcom_ns::T_64BitValue*>(v)->Set(int64_t{-1}); }, 64, false, ""},
      {"int64 in 65", [](T_MultiDataValue* v) { static_cast<libkcom_ns::T_64BitValue*>(v)->Set(int64_t{1} << 40); }, 65, true, "1099511627776"},
      {"double in 64", [](T_MultiDataValue* v) { static_cast<libkcom_ns::T_FloatValue*>(v)->Set(1.5, nullptr); }, 64, false, ""},
      {"double in 65", [](T_MultiDataValue* v) { static_cast<libkcom_ns::T_FloatValue*>(v)->Set(1.5, nullptr); }, 65, true, "1.5"},
      {"text in its length", [](T_MultiDataValue* v) { static_cast<libkcom_ns::T_CStrValue*>(v)->Set("12ab", nullptr); }, 4, false, ""},
      {"text in one more", [](T_MultiDataValue* v) { static_cast<libkcom_ns::T_CStrValue*>(v)->Set("12ab", nullptr); }, 5, true, "12ab"},
      {"empty", [](T_MultiDataValue* v) { v->Clear(); }, 100, false, ""},
  };
  for (const auto& c : cases) {
    c.set(value_);
    char buffer[128];
    // Filled with 'x' so that the terminator must come from Get: a refused read has to leave an
    // empty string, not the old bytes.
    memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(Text()->Get(buffer, c.size), c.ok) << c.what;
    EXPECT_STREQ(buffer, c.text) << c.what;
  }
}

TEST_F(MultiDataValueTest, QueriesAnswerTheSixInterfacesButNotTheClass) {
  const interface_kcom_ns::IDC_NamedGUID* offered[] = {
      &IDC_Unknown::kId,           &libkcom_ns::T_32BitValue::kId, &libkcom_ns::T_64BitValue::kId,
      &libkcom_ns::T_FloatValue::kId, &libkcom_ns::T_CStrValue::kId, &veltra_ns::T_Container::kId,
      &veltra_ns::T_ObjectInstance::kId};
  for (const auto* id : offered) {
    IDC_Unknown* out = nullptr;
    // Each successful query adds a reference, which the Release below gives back.
    ASSERT_EQ(value_->QueryInterface(&id->guid, &out), 0) << id->name;
    out->Release();
  }
  IDC_Unknown* out = nullptr;
  // The class sets kAnswersClassId to false, so its own identifier is refused like an unknown one,
  // and the output stays null.
  EXPECT_EQ(value_->QueryInterface(&libkcom_ns::GUID_MultiDataValue.guid, &out), -1);
  EXPECT_EQ(value_->QueryInterface(&libkcom_ns::T_ReadGuid::kId.guid, &out), -1);
  EXPECT_EQ(out, nullptr);
  interface_kcom_ns::IDC_NamedGUID record = {};
  // The class record can still be read through an interface the object does offer, although
  // neither the class nor T_ReadGuid can be queried for.
  I64()->ReadGuid(&record);
  EXPECT_STREQ(record.name, "libkcom_ns::GUID_MultiDataValue");
}

TEST_F(MultiDataValueTest, BoundWritesGoThroughTheUndoRecordWhenOffered) {
  ASSERT_EQ(Veltra_Make32Bit_tpsi(home_.get(), nullptr, "level", 1), 1);
  kcom::IteratorHolder level(Veltra_AllocIterator_tps(home_.get(), nullptr, "level"));
  // Bound with an iterator alone: the node itself.
  ASSERT_TRUE(value_->Open(level.get(), nullptr, nullptr));
  EXPECT_FALSE(value_->Open(level.get(), nullptr, nullptr));  // already bound

  IDC_Unknown* undo = VeltraTandem_NewUndoRecord();
  ASSERT_NE(undo, nullptr);
  EXPECT_TRUE(I32()->Set(5, undo));
  int read = 0;
  // Read through the tree and not through the value, to show that the record's write reached the
  // node.
  EXPECT_EQ(Veltra_Read32Bit_tpsi(level.get(), nullptr, nullptr, &read), 1);
  EXPECT_EQ(read, 5);
  // A context without the undo record: straight to the node.
  EXPECT_TRUE(I32()->Set(6, value_->Unknown()));
  int32_t got = 0;
  EXPECT_TRUE(I32()->Get(&got));
  EXPECT_EQ(got, 6);
  // One entry only: the 5 went through the record. The 6 is missing because the value, passed as
  // its own context, offers no record and the write went directly. The "(null)" is the key, as the
  // iterator already stands on the node.
  EXPECT_EQ(veltratandem::TraceOf({"undo"}), (std::vector<std::string>{"undo.Write32Bit (null) 5 -> 1"}));
  // The record was released after the call: ours is the last reference.
  EXPECT_EQ(undo->Release(), 0u);
}

TEST_F(MultiDataValueTest, AFailedBoundWriteEmptiesTheValue) {
  ASSERT_EQ(Veltra_MakeString_tpss(home_.get(), nullptr, "title", "x"), 1);
  // Set before binding to give the value a kind: Open keeps it, so IsEmpty is false until the
  // failed write empties it.
  I32()->Set(1, nullptr);
  ASSERT_TRUE(value_->Open(home_.get(), nullptr, "title"));
  EXPECT_FALSE(value_->IsEmpty());
  IDC_Unknown* undo = VeltraTandem_NewUndoRecord();
  // Only the first recorded write is made to fail; the second one below goes through, which shows
  // that the value is still bound.
  VeltraTandem_FailCall("undo.WriteCString", 1);
  EXPECT_FALSE(Text()->Set("y", undo));
  EXPECT_TRUE(value_->IsEmpty());
  EXPECT_TRUE(Text()->Set("z", undo));
  char buffer[8] = {};
  EXPECT_TRUE(Text()->Get(buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "z");
  // For a bound value the size comes from the node: 1 for "z", without the terminator.
  EXPECT_EQ(Text()->Size(), 1);
  undo->Release();
}

TEST_F(MultiDataValueTest, BindingByPathAloneAddressesItFromTheRoot) {
  // Neither an iterator nor a path nor a text: there is nothing to bind to.
  EXPECT_FALSE(value_->Open(nullptr, nullptr, nullptr));
  const std::string path = top_ + "/wide";
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, path.c_str()), 1);
  // Only the parent exists so far. Open does not ask for the node itself, and the first Set makes
  // it.
  ASSERT_TRUE(value_->Open(nullptr, nullptr, (path + "/q").c_str()));
  // 2^40 does not fit in 32 bits, so a write or read cut to an int32 would show.
  EXPECT_TRUE(I64()->Set(int64_t{1} << 40));
  int64_t read = 0;
  EXPECT_EQ(Veltra_Read64Bit_tpsq(home_.get(), nullptr, "wide/q", &read), 1);
  EXPECT_EQ(read, int64_t{1} << 40);
  EXPECT_TRUE(value_->Close());
  // Unbound again: local.
  EXPECT_TRUE(I64()->Set(int64_t{3}));
  // The node must still hold 2^40: after Close the 3 stayed in the object.
  EXPECT_EQ(Veltra_Read64Bit_tpsq(home_.get(), nullptr, "wide/q", &read), 1);
  EXPECT_EQ(read, int64_t{1} << 40);
}

TEST_F(MultiDataValueTest, LoadTakesOnlyNumbersAndStoreWritesThem) {
  ASSERT_EQ(Veltra_MakeString_tpss(home_.get(), nullptr, "text", "12"), 1);
  ASSERT_EQ(Veltra_Make32Bit_tpsi(home_.get(), nullptr, "int", 9), 1);
  // A value is set first so that IsEmpty below shows the refused load emptying it, and not a value
  // that was empty from the start.
  I32()->Set(1, nullptr);
  EXPECT_EQ(value_->Load(home_.get(), nullptr, "text"), 0);
  EXPECT_TRUE(value_->IsEmpty());
  // A name without a node fails already when its type is asked for.
  EXPECT_EQ(value_->Load(home_.get(), nullptr, "missing"), 0);
  EXPECT_NE(value_->Load(home_.get(), nullptr, "int"), 0);
  EXPECT_EQ(value_->kind(), T_MultiDataValue::kInt32);
  F64()->Set(0.25, nullptr);
  EXPECT_NE(value_->Store(home_.get(), nullptr, "float"), 0);
  double read = 0;
  EXPECT_EQ(Veltra_ReadFloat_tpsf(home_.get(), nullptr, "float", &read), 1);
  EXPECT_EQ(read, 0.25);
  // The text would read as the number 7 through the typed reads, but Store does not convert: it
  // answers 0 and makes no node.
  Text()->Set("7", nullptr);
  EXPECT_EQ(value_->Store(home_.get(), nullptr, "seven"), 0);
  EXPECT_EQ(Veltra_IsExists_tps(home_.get(), nullptr, "seven"), 0);
  EXPECT_EQ(value_->Clear(), 1);
  EXPECT_TRUE(value_->IsEmpty());
}

TEST_F(MultiDataValueTest, CreateOnlyTellsWhetherTheNodeIsFree) {
  ASSERT_EQ(Veltra_Make32Bit_tpsi(home_.get(), nullptr, "taken", 1), 1);
  // Without any address there is no node to ask about, so the answer is false.
  EXPECT_FALSE(value_->Create(nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(value_->Create(nullptr, home_.get(), nullptr, "taken"));
  EXPECT_TRUE(value_->Create(nullptr, home_.get(), nullptr, "free"));
  // Create answered true just before, and still the node does not exist.
  EXPECT_EQ(Veltra_IsExists_tps(home_.get(), nullptr, "free"), 0);
  EXPECT_FALSE(value_->Discard());
  ASSERT_TRUE(value_->Open(home_.get(), nullptr, "taken"));
  // The same free name as above is now refused, because the value is bound.
  EXPECT_FALSE(value_->Create(nullptr, home_.get(), nullptr, "free"));
}

}  // namespace
}  // namespace spfgui_ns
