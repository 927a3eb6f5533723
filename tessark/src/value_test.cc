/*
 * Tests value objects through their COM interfaces: storing and reading back typed bytes, cloning,
 * comparing, stream and buffer access, and naming. A test creates its values through helpers such
 * as NewValue and ValueOf, asks them for further interfaces with QueryInto, and checks the
 * returned codes and bytes. Refusals are also checked through Lines(), the log captured so far, so
 * the order of the refused calls in a test matters: expected messages are compared in that order.
 * Pointers and sizes that a call must fill often start with a marker, so that an untouched output
 * shows.
 */
#include "tessark/value.h"

#include <windows.h>

#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "framework_test_support.h"
#include "gtest/gtest.h"
#include "tessark/com_ptr.h"
#include "tessark/com_server.h"
#include "tessark/guid.h"

namespace Korval::Tessark {
namespace {

using ValueTest = FrameworkTest;

// A type the test makes up itself, with no size tied to it. The tests store it with anything from
// 0 to 300 bytes, which lets them pick sizes on either side of the 16-byte limit.
constexpr GUID kBlobType = {0x11112222, 0x3333, 0x4444, {0x55, 0x55, 0x66, 0x66, 0x77, 0x77, 0x88, 0x88}};

// Every kind goes in and comes back as itself: same type, same bytes, the
// size query answering the byte count.
TEST_F(ValueTest, EveryKindReadsBackAsStored) {
  const int8_t s8 = -5;
  const int16_t s16 = -1234;
  const int32_t s32 = 0x12345678;
  const int64_t s64 = -0x123456789ABCDEFLL;
  const float f32 = 2.5f;
  const double f64 = -1.0 / 3.0;
  const GUID id = CLSID_Value;
  const char text[] = "Mirelanta";
  const int32_t point[2] = {640, -480};
  unsigned char blob[300];
  // The cast keeps the low eight bits, so i = 37 gives 259 - 256 = 3. As 7 is odd, the pattern
  // runs through all 256 byte values before it repeats, and a block copied from a wrong offset
  // does not match.
  for (size_t i = 0; i < sizeof blob; ++i) blob[i] = static_cast<unsigned char>(i * 7);
  struct Case {
    const GUID* type;
    const void* data;
    int32_t size;
  };
  // The sizes matter as much as the types: the GUID fills exactly 16 bytes, the 300-byte blob
  // needs the heap, and the last case stores a type with no bytes at all. The text counts its
  // terminator, so its size is 10.
  const Case cases[] = {
      {&ValueType_SINT8, &s8, 1},          {&ValueType_SINT16, &s16, 2},
      {&ValueType_SINT32, &s32, 4},        {&ValueType_SINT64, &s64, 8},
      {&ValueType_FLOAT32, &f32, 4},       {&ValueType_FLOAT64, &f64, 8},
      {&ValueType_GUID, &id, 16},          {&ValueType_CharString, text, sizeof text},
      {&ValueType_Point2D_SINT32, point, 8}, {&kBlobType, blob, sizeof blob},
      {&kBlobType, blob, 0},
  };
  for (const GUID& clsid : {CLSID_Value, CLSID_ReadOnlyValue}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(GuidToString(*c.type) + " size " + std::to_string(c.size));
      TComPtr<IValue> value = NewValue(clsid);
      // With size 0 the data pointer is null. This must still assign the type, unlike a null type,
      // which empties the value.
      ASSERT_EQ(S_OK, value->SetValue(*c.type, c.size > 0 ? c.data : nullptr, c.size));
      EXPECT_TRUE(TypeOf(value.Get()) == *c.type);
      // A null buffer with size 0 is the size query; a positive result is the byte count, not an
      // error code.
      EXPECT_EQ(c.size, value->GetValue(*c.type, nullptr, 0));
      // One byte more than the payload serves as a guard. It also keeps the vector from being
      // empty in the zero-size case, so the read gets a real pointer there.
      std::vector<unsigned char> back(static_cast<size_t>(c.size) + 1, 0xEE);
      EXPECT_EQ(c.size, value->GetValue(*c.type, back.data(), c.size));
      EXPECT_EQ(0, memcmp(back.data(), c.data, static_cast<size_t>(c.size)));
      EXPECT_EQ(0xEE, back[static_cast<size_t>(c.size)]) << "nothing written past the payload";
    }
  }
  EXPECT_TRUE(Lines().empty());
}

// Reading demands the stored type and the exact size. The type is checked first and a mismatch is
// not logged, while a wrong size or a null pointer under the right type is.
TEST_F(ValueTest, ReadsRefuseWithoutConversion) {
  TComPtr<IValue> value = NewValue();
  EXPECT_EQ(E_FAIL, value->GetValue(ValueType_SINT32, nullptr, 0)) << "a new value holds nothing";
  EXPECT_TRUE(TypeOf(value.Get()) == GUID_NULL);
  TComPtr<IValueStream> stream;
  ASSERT_EQ(S_OK, QueryInto(value.Get(), stream));
  // Starting at -1 proves that the call wrote the 0, since an empty value answers the size with
  // success here although GetValue fails on it.
  int64_t size = -1;
  EXPECT_EQ(S_OK, stream->GetSize(&size));
  EXPECT_EQ(0, size);

  const int32_t four = 4;
  ASSERT_EQ(S_OK, value->SetValue(ValueType_SINT32, &four, 4));
  int64_t wide = 0;
  EXPECT_EQ(E_INVALIDARG, value->GetValue(ValueType_SINT64, &wide, 8));
  EXPECT_TRUE(Lines().empty()) << "a type mismatch is answered quietly";
  EXPECT_EQ(4, value->GetValue(ValueType_SINT32, nullptr, 0));
  // The type is right now, but 8 bytes are asked of a 4-byte payload: a larger buffer is refused,
  // not partly filled.
  EXPECT_EQ(E_INVALIDARG, value->GetValue(ValueType_SINT32, &wide, 8));
  EXPECT_EQ(E_POINTER, value->GetValue(ValueType_SINT32, nullptr, 4));
  EXPECT_EQ(E_POINTER, value->GetType(nullptr));
  // Three messages for the last three refusals, in call order. The whole text is compared, so
  // rewording a message in the library breaks this test.
  const std::vector<std::string> expected = {
      "] -ERROR- \a0x80070057 GetValue-size 8 dose not match data-size 4: One or more arguments are invalid\n",
      "] -ERROR- \a0x80004003 data: Invalid pointer\n",
      "] -ERROR- \a0x80004003 type: Invalid pointer\n",
  };
  EXPECT_EQ(expected, Lines());
}

// Assigning GUID_NULL is the way to clear a value. Passing data along with it is an error, yet the
// value is cleared before the error is returned, so a caller must not take the failure to mean
// that the old content survived.
TEST_F(ValueTest, NullTypeEmptiesTheValue) {
  TComPtr<IValue> value = ValueOf(ValueType_SINT32, int32_t{9});
  EXPECT_EQ(S_OK, value->SetValue(GUID_NULL, nullptr, 0));
  EXPECT_EQ(E_FAIL, value->GetValue(ValueType_SINT32, nullptr, 0));
  EXPECT_TRUE(TypeOf(value.Get()) == GUID_NULL);

  ASSERT_EQ(S_OK, value->SetValue(ValueType_SINT32, "abcd", 4));
  EXPECT_EQ(E_INVALIDARG, value->SetValue(GUID_NULL, "abcd", 4));
  EXPECT_EQ(E_FAIL, value->GetValue(ValueType_SINT32, nullptr, 0)) << "emptied all the same";
  EXPECT_EQ(E_POINTER, value->SetValue(ValueType_SINT32, nullptr, 4));
  // Only the two refused assignments are logged; the E_FAIL reads of the empty value add no line.
  const std::vector<std::string> expected = {
      "] -ERROR- \a0x80070057 GUID_Null: data == NULL && size == 0: One or more arguments are invalid\n",
      "] -ERROR- \a0x80004003 data: Invalid pointer\n",
  };
  EXPECT_EQ(expected, Lines());
}

// Up to 16 bytes live inside the object; above that the value-data heap,
// kept while the size stays.
TEST_F(ValueTest, SmallPayloadsLiveInsideTheObject) {
  TComPtr<IValue> value = NewValue();
  TComPtr<IValueBuffer> buffer;
  ASSERT_EQ(S_OK, QueryInto(value.Get(), buffer));
  const auto* object = reinterpret_cast<const unsigned char*>(value.Get());
  // The test does not know the object's real size, so it takes the 512 bytes from the interface
  // pointer onward as the object. If the class grows so that its inline storage lies beyond that,
  // the bound has to grow too.
  const auto inside = [&](void* data) {
    const auto* p = static_cast<const unsigned char*>(data);
    return p >= object && p < object + 512;
  };
  const std::string sixteen(16, 'a');
  const std::string seventeen(17, 'b');
  void* data = nullptr;
  int64_t size = 0;
  ASSERT_EQ(S_OK, value->SetValue(kBlobType, sixteen.data(), 16));
  ASSERT_EQ(S_OK, buffer->GetBuffer(&data, &size));
  EXPECT_EQ(16, size);
  EXPECT_TRUE(inside(data));

  // 17 is the first size that no longer fits inside. The null second argument shows that a caller
  // may ask for the address alone.
  ASSERT_EQ(S_OK, value->SetValue(kBlobType, seventeen.data(), 17));
  ASSERT_EQ(S_OK, buffer->GetBuffer(&data, nullptr));
  EXPECT_FALSE(inside(data));
  void* again = nullptr;
  // Reading 17 bytes from a 16-character string stays in bounds, because data() is followed by a
  // terminator: the payload is sixteen 'a' and a zero.
  ASSERT_EQ(S_OK, value->SetValue(kBlobType, sixteen.data() /* any 17 bytes */, 17));
  ASSERT_EQ(S_OK, buffer->GetBuffer(&again, &size));
  EXPECT_EQ(data, again) << "the same size keeps its block";
  EXPECT_EQ(17, size);
}

// The first assignment is accepted and later ones are denied, clearing included. The payload is
// checked afterwards, so a refusal must also leave the stored bytes alone.
TEST_F(ValueTest, ReadOnlyValueTakesOneAssignment) {
  TComPtr<IValue> value = NewValue(CLSID_ReadOnlyValue);
  ASSERT_EQ(S_OK, value->SetValue(ValueType_SINT32, "\x01\0\0\0", 4));
  EXPECT_EQ(E_ACCESSDENIED, value->SetValue(ValueType_SINT32, "\x02\0\0\0", 4));
  EXPECT_EQ(E_ACCESSDENIED, value->SetValue(GUID_NULL, nullptr, 0)) << "no clearing path";
  // The length is given because the bytes contain zeros; without it the string would end after the
  // first byte.
  EXPECT_EQ(std::string("\x01\0\0\0", 4), BytesOf(value.Get()));

  // A clone is read-only too, even of a value that was never set: it holds
  // zero bytes, which counts as assigned.
  TComPtr<IValue> never = NewValue(CLSID_ReadOnlyValue);
  for (IValue* source : {value.Get(), never.Get()}) {
    TComPtr<ICloneable> cloneable;
    ASSERT_EQ(S_OK, QueryInto(source, cloneable));
    TComPtr<IValue> clone;
    ASSERT_EQ(S_OK, cloneable->Clone(IID_IValue, clone.OutVoid()));
    EXPECT_EQ(E_ACCESSDENIED, clone->SetValue(ValueType_SINT32, "\x03\0\0\0", 4));
    GUID clsid;
    EXPECT_EQ(S_OK, GetObjectCLSID(clone.Get(), &clsid));
    EXPECT_TRUE(clsid == CLSID_ReadOnlyValue);
  }
  const std::vector<std::string> lines = Lines();
  // Two refusals on the original and one on each of the two clones make four.
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ("] -ERROR- \a0x80070005 Value is Readonly: General access denied error\n", lines[0]);
}

TEST_F(ValueTest, CloneCopiesTypeAndBytesButNotTheName) {
  TComPtr<IValue> value = ValueOf(ValueType_FLOAT64, 2.25);
  TComPtr<INamedObject> named;
  ASSERT_EQ(S_OK, QueryInto(value.Get(), named));
  ASSERT_EQ(S_OK, named->SetName("gain"));
  TComPtr<ICloneable> cloneable;
  ASSERT_EQ(S_OK, QueryInto(value.Get(), cloneable));
  TComPtr<IValue> clone;
  ASSERT_EQ(S_OK, cloneable->Clone(IID_IValue, clone.OutVoid()));
  EXPECT_NE(value.Get(), clone.Get());
  EXPECT_TRUE(TypeOf(clone.Get()) == ValueType_FLOAT64);
  EXPECT_EQ(BytesOfDatum(2.25), BytesOf(clone.Get()));
  TComPtr<INamedObject> cloneName;
  ASSERT_EQ(S_OK, QueryInto(clone.Get(), cloneName));
  EXPECT_EQ(0, cloneName->GetName(nullptr, 0));

  // Counted after the clone and its interfaces exist, so that the refused request alone could
  // change the number.
  const int32_t alive = Alive();
  void* out = &out;
  EXPECT_EQ(E_NOINTERFACE, cloneable->Clone(IID_IGlobalSingleton, &out));
  EXPECT_EQ(alive, Alive()) << "a refused clone leaves nothing behind";
  EXPECT_EQ(E_POINTER, cloneable->Clone(IID_IValue, nullptr));
}

// Compare decides by type first, then by size, then by payload. Each case makes the earlier
// criteria equal, or sets the later ones against the expected answer, so that one rule alone
// explains the result.
TEST_F(ValueTest, CompareOrdersByTypeSizeAndPayload) {
  const GUID typeA = {0x00000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  const GUID typeB = {0x00000003, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  struct Case {
    const char* name;
    TComPtr<IValue> a;
    TComPtr<IValue> b;
    int32_t expected;
  };
  std::vector<Case> cases;
  cases.push_back({"float64 1.5 < 2.0", ValueOf(ValueType_FLOAT64, 1.5), ValueOf(ValueType_FLOAT64, 2.0), -1});
  cases.push_back({"float64 2.0 > 1.5", ValueOf(ValueType_FLOAT64, 2.0), ValueOf(ValueType_FLOAT64, 1.5), 1});
  cases.push_back({"float32 by number", ValueOf(ValueType_FLOAT32, -1.0f), ValueOf(ValueType_FLOAT32, 0.5f), -1});
  // Bytewise, -1.0f would sort after 0.5f: the numbers decide.
  cases.push_back({"float NaN unordered", ValueOf(ValueType_FLOAT32, std::numeric_limits<float>::quiet_NaN()),
                   ValueOf(ValueType_FLOAT32, 1.0f), 0});
  // Equal payloads leave the types to decide. Their first bytes are 1 and 3, which gives -2.
  cases.push_back({"types: raw byte difference", ValueOf(typeA, 7), ValueOf(typeB, 7), 1 - 3});
  // The contents would say the opposite, as 'z' sorts after 'a': the shorter payload comes first
  // before a byte is looked at.
  cases.push_back({"sizes 3 and 5", NewValue(), NewValue(), -1});
  cases.back().a->SetValue(kBlobType, "zzz", 3);
  cases.back().b->SetValue(kBlobType, "aaaaa", 5);
  // Other types compare their bytes in memory order: 0x0100 is 00 01 00 00.
  cases.push_back({"payload memcmp", ValueOf(ValueType_SINT32, 0x0100), ValueOf(ValueType_SINT32, 0x0001), -1});
  // A float type with too few bytes for a number compares its bytes.
  cases.push_back({"short float payload", NewValue(), NewValue(), -1});
  cases.back().a->SetValue(ValueType_FLOAT64, "\x01\x02", 2);
  cases.back().b->SetValue(ValueType_FLOAT64, "\x01\x03", 2);
  for (const Case& c : cases) {
    TComPtr<IComparable> comparable;
    ASSERT_EQ(S_OK, QueryInto(c.a.Get(), comparable));
    int32_t result = 99;
    ASSERT_EQ(S_OK, comparable->Compare(c.b.Get(), &result)) << c.name;
    if (c.expected == 0) {
      EXPECT_EQ(0, result) << c.name;
    } else {
      // Only the sign is compared, so -1 and -2 both pass for "less". The check for nonzero below
      // is needed because a 0 would otherwise pass as "less" too.
      EXPECT_EQ(c.expected > 0, result > 0) << c.name << ": " << result;
      EXPECT_NE(0, result) << c.name;
    }
  }
}

// The value's lock is not re-entrant: compared with itself, or two values
// comparing each other from two threads, must not hang.
TEST_F(ValueTest, CompareWithItselfAndEachOtherFinishes) {
  TComPtr<IValue> a = ValueOf(ValueType_SINT64, int64_t{1});
  TComPtr<IValue> b = ValueOf(ValueType_SINT64, int64_t{2});
  TComPtr<IComparable> ca;
  TComPtr<IComparable> cb;
  ASSERT_EQ(S_OK, QueryInto(a.Get(), ca));
  ASSERT_EQ(S_OK, QueryInto(b.Get(), cb));
  int32_t result = 99;
  // Both sides are the same object, so taking its lock once for each side would block forever.
  ASSERT_EQ(S_OK, ca->Compare(a.Get(), &result));
  EXPECT_EQ(0, result);
  // The threads compare the same pair in opposite order. If each held its own value's lock while
  // waiting for the other's, one could hold a and want b while the other holds b and wants a; many
  // rounds make such a meeting likely.
  auto run = [](IComparable* self, IValue* other, int32_t* failures) {
    for (int i = 0; i < 20000; ++i) {
      int32_t r = 0;
      if (self->Compare(other, &r) != S_OK) ++*failures;
    }
  };
  // Each thread has its own counter, read only after both joins, so no atomic is needed.
  int32_t failuresA = 0;
  int32_t failuresB = 0;
  std::thread one(run, ca.Get(), b.Get(), &failuresA);
  std::thread two(run, cb.Get(), a.Get(), &failuresB);
  one.join();
  two.join();
  EXPECT_EQ(0, failuresA + failuresB);

  EXPECT_EQ(E_POINTER, ca->Compare(nullptr, &result));
  EXPECT_EQ(E_POINTER, ca->Compare(b.Get(), nullptr));
  const std::vector<std::string> expected = {"] -ERROR- \a0x80004003 pv: Invalid pointer\n",
                                             "] -ERROR- \a0x80004003 result: Invalid pointer\n"};
  EXPECT_EQ(expected, Lines());
}

// The stream works on the same payload as SetValue and GetValue. Reading may start at any stored
// byte, while writing replaces the whole payload from index 0 and keeps the type.
TEST_F(ValueTest, StreamFaceCopiesByIndex) {
  TComPtr<IValue> value = NewValue();
  TComPtr<IValueStream> stream;
  ASSERT_EQ(S_OK, QueryInto(value.Get(), stream));
  TComPtr<IValueStream> second;
  ASSERT_EQ(S_OK, value->QueryInterface(IValueStream::kIid2, second.OutVoid()));
  EXPECT_EQ(stream.Get(), second.Get()) << "one table under both identifiers";

  char out[32] = {};
  EXPECT_EQ(E_INVALIDARG, stream->CopyTo(out, 0, 0)) << "no bytes: every CopyTo refused";
  ASSERT_EQ(S_OK, value->SetValue(kBlobType, "0123456789", 10));
  struct Copy {
    uint64_t start;
    uint64_t size;
    HRESULT expected;
  };
  // With 10 bytes stored, start must be below 10 even for an empty copy, and start + size may not
  // pass 10: 5 + 6 = 11 is refused. In the last case the 64-bit sum wraps round to 1, so a plain
  // check of the sum would let it through.
  for (const Copy& c : {Copy{9, 1, S_OK}, Copy{0, 10, S_OK}, Copy{10, 0, E_INVALIDARG}, Copy{0, 11, E_INVALIDARG},
                        Copy{5, 6, E_INVALIDARG}, Copy{~uint64_t{0}, 2, E_INVALIDARG}}) {
    EXPECT_EQ(c.expected, stream->CopyTo(out, c.start, c.size)) << c.start << "+" << c.size;
  }
  // The first copy put '9' at out[0]; the second overwrote that with all ten digits, so '9' now
  // stands at index 9 and the refused copies did not disturb it.
  EXPECT_EQ('9', out[9 - 0]) << "the last good copy";

  const std::string twenty = "abcdefghijklmnopqrst";
  ASSERT_EQ(S_OK, stream->CopyFrom(twenty.data(), 0, 20));
  EXPECT_TRUE(TypeOf(value.Get()) == kBlobType) << "the type stays";
  EXPECT_EQ(twenty, BytesOf(value.Get()));
  // Bytes 1 to 5 would fit in the 20 stored, so it is the nonzero start that is refused.
  EXPECT_EQ(E_INVALIDARG, stream->CopyFrom(twenty.data(), 1, 5));
  EXPECT_EQ(twenty, BytesOf(value.Get()));

  // 2^31 is one more than the largest int32_t, the type SetValue takes its size in.
  EXPECT_EQ(E_INVALIDARG, stream->SetSize(uint64_t{1} << 31));
  ASSERT_EQ(S_OK, stream->SetSize(20));
  EXPECT_EQ(twenty, BytesOf(value.Get())) << "the same size keeps the bytes";
  ASSERT_EQ(S_OK, stream->SetSize(3));
  int64_t size = 0;
  EXPECT_EQ(S_OK, stream->GetSize(&size));
  EXPECT_EQ(3, size);
  // Drops the messages of the refusals above, so that the list below holds only the two
  // unimplemented calls.
  Lines();

  EXPECT_EQ(E_NOTIMPL, stream->Read(out, 1, nullptr));
  EXPECT_EQ(E_NOTIMPL, stream->SetPosition(0, 0));
  const std::vector<std::string> expected = {"] -ERROR- \a0x80004001 Read: Not implemented\n",
                                             "] -ERROR- \a0x80004001 SetPosition: Not implemented\n"};
  EXPECT_EQ(expected, Lines());

  TComPtr<IValue> readOnly = NewValue(CLSID_ReadOnlyValue);
  // A non-null marker: the check at the end shows that a refused query leaves the caller's pointer
  // as it was.
  void* none = &none;
  EXPECT_EQ(E_NOINTERFACE, readOnly->QueryInterface(IValueStream::kIid, &none));
  EXPECT_EQ(E_NOINTERFACE, readOnly->QueryInterface(IValueBuffer::kIid, &none));
  EXPECT_EQ(&none, none);
}

TEST_F(ValueTest, NamesAndIdentity) {
  TComPtr<IValue> value = NewValue();
  TComPtr<INamedObject> named;
  ASSERT_EQ(S_OK, QueryInto(value.Get(), named));
  ASSERT_EQ(S_OK, named->SetName("opacity"));
  char buffer[16];
  struct Case {
    int32_t capacity;
    // On success this is the name's length without terminator, returned as a positive HRESULT.
    HRESULT expected;
    const char* contents;  // the buffer afterwards, up to the sentinel
    size_t compared;
  };
  // The name has 7 characters. A capacity of 7 takes them without a terminator, so a caller cannot
  // rely on one; 6 is refused, but the first byte is still set to zero.
  const Case cases[] = {
      {16, 7, "opacity\0", 8},
      {7, 7, "opacity#", 8},   // no room for a terminator
      {6, E_INVALIDARG, "\0", 1},
      {0, E_INVALIDARG, "#", 1},  // a buffer of no bytes is not written
      {-1, E_INVALIDARG, "#", 1},
  };
  for (const Case& c : cases) {
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(c.expected, named->GetName(buffer, c.capacity)) << c.capacity;
    EXPECT_EQ(0, memcmp(buffer, c.contents, c.compared)) << c.capacity;
  }
  EXPECT_EQ(7, named->GetName(nullptr, 0));
  ASSERT_EQ(S_OK, named->SetName(nullptr));
  EXPECT_EQ(0, named->GetName(nullptr, 0));

  struct Identity {
    const GUID* clsid;
    const char* name;
  };
  for (const Identity& id : {Identity{&CLSID_Value, "Value"}, Identity{&CLSID_ReadOnlyValue, "ReadOnlyValue"}}) {
    TComPtr<IValue> made = NewValue(*id.clsid);
    TComPtr<IObjectIdentity> identity;
    ASSERT_EQ(S_OK, QueryInto(made.Get(), identity));
    GUID clsid;
    EXPECT_EQ(S_OK, identity->GetObjectCLSID(&clsid));
    EXPECT_TRUE(clsid == *id.clsid);
    EXPECT_EQ(E_POINTER, identity->GetObjectCLSID(nullptr));
    const auto length = static_cast<int32_t>(strlen(id.name));
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(length, identity->GetObjectName(buffer, length));
    EXPECT_EQ('#', buffer[length]);
    // One byte too few is refused, just as with GetName.
    EXPECT_EQ(E_INVALIDARG, identity->GetObjectName(buffer, length - 1));
    EXPECT_EQ('#', buffer[length]) << "a short buffer is left alone";
    EXPECT_EQ(length, identity->GetObjectName(buffer, sizeof buffer));
    EXPECT_STREQ(id.name, buffer);
  }
  // The component server reports the registry names.
  const uint32_t count = gbComServer->GetClassCount();
  std::vector<GUID> ids(count);
  ASSERT_EQ(S_OK, gbComServer->GetClassIDs(0, static_cast<int32_t>(count), ids.data()));
  for (uint32_t i = 0; i < count; ++i) {
    // The class is found by its identifier, so the test does not depend on the order of
    // registration. The registered name differs from the "ReadOnlyValue" the object reports for
    // itself.
    if (ids[i] != CLSID_ReadOnlyValue) continue;
    char name[32];
    ASSERT_EQ(S_OK, gbComServer->GetClassName(static_cast<int32_t>(i), name, sizeof name));
    EXPECT_STREQ("Read-Only Value", name);
  }
}

}  // namespace
}  // namespace Korval::Tessark
