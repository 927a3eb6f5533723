// Test support for the framework's components: a fixture that checks every
// test gives back the objects it made and captures the trace lines, and
// helpers to make and read values.
#ifndef TESSARK_FRAMEWORK_TEST_SUPPORT_H_
#define TESSARK_FRAMEWORK_TEST_SUPPORT_H_

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "debug_output_capture.h"
#include "gtest/gtest.h"
#include "tessark/com_ptr.h"
#include "tessark/com_server.h"
#include "tessark/enumerator.h"
#include "tessark/trace.h"
#include "tessark/value.h"

namespace Korval::Tessark {

// The part of a trace line after its "[file:line] " prefix.
inline std::string LineEnd(const std::string& text) {
  const size_t close = text.find("] ");
  return close == std::string::npos ? text : text.substr(close);
}

class FrameworkTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, CreateComServer());
    oldLevel_ = SetGlobalObserverLevel(kTraceError | kTraceWarning);
    aliveBefore_ = gbComServer->GetAliveCount();
    capture_.Take();
  }
  void TearDown() override {
    SetGlobalObserverLevel(oldLevel_);
    EXPECT_EQ(aliveBefore_, gbComServer->GetAliveCount()) << "objects left alive";
  }

  // The ends of the lines traced since the last call.
  std::vector<std::string> Lines() {
    std::vector<std::string> ends;
    for (const std::string& text : capture_.Take()) ends.push_back(LineEnd(text));
    return ends;
  }
  int32_t Alive() const { return gbComServer->GetAliveCount(); }

  DebugOutputCapture capture_;
  uint32_t oldLevel_ = 0;
  int32_t aliveBefore_ = 0;
};

inline TComPtr<IValue> NewValue(const GUID& clsid = CLSID_Value) {
  TComPtr<IValue> value;
  EXPECT_EQ(S_OK, CreateClassObject(clsid, IID_IValue, value.OutVoid()));
  return value;
}

template <class T>
TComPtr<IValue> ValueOf(const GUID& type, const T& datum, const GUID& clsid = CLSID_Value) {
  TComPtr<IValue> value = NewValue(clsid);
  EXPECT_EQ(S_OK, value->SetValue(type, &datum, sizeof datum));
  return value;
}

// The payload of a value as bytes (empty when it holds nothing).
inline std::string BytesOf(IValue* value) {
  GUID type = GUID_NULL;
  if (FAILED(value->GetType(&type))) return "<no type>";
  const HRESULT size = value->GetValue(type, nullptr, 0);
  if (FAILED(size)) return "";
  std::string bytes(static_cast<size_t>(size), '\0');
  if (size > 0 && value->GetValue(type, bytes.data(), size) != size) return "<unreadable>";
  return bytes;
}

template <class T>
std::string BytesOfDatum(const T& datum) {
  return std::string(reinterpret_cast<const char*>(&datum), sizeof datum);
}

// Every identifier an enumerator yields from where it stands.
inline std::vector<GUID> CollectGuids(IEnumeratorGUID* walk) {
  std::vector<GUID> seen;
  while (walk->MoveNext() == S_OK) {
    GUID id = GUID_NULL;
    EXPECT_EQ(S_OK, walk->GetCurrentGUID(&id));
    seen.push_back(id);
  }
  return seen;
}

inline GUID TypeOf(IValue* value) {
  GUID type = GUID_NULL;
  EXPECT_EQ(S_OK, value->GetType(&type));
  return type;
}

}  // namespace Korval::Tessark

#endif  // TESSARK_FRAMEWORK_TEST_SUPPORT_H_
