// The library protocol, the use count and the node driver, reached through
// the DLL loaded at run time.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "canvas_editor/library_names.h"
#include "canvaslogger/canvas_logger_controls.h"
#include "editor_dll.h"
#include "gtest/gtest.h"
#include "project/library_protocol.h"
#include "veltra/veltra.h"
#include "veltratandem/tandem_controls.h"

namespace canvas_editor_test {
namespace {

using namespace canvas_editor_ns;
using library_protocol::AutoconfigQuery;

using AutoconfigFn = int32_t (*)(void*);
using OpenFn = int32_t (*)(Veltra_Type);
using CloseFn = void (*)(Veltra_Type);
using QKComFn = int32_t (*)(Veltra_Type, interface_kcom_ns::IDC_Unknown**, interface_kcom_ns::IDC_Unknown*);

std::string LoggerRecords() {
  std::string text(static_cast<size_t>(Logger_ReadRecords(nullptr, 0)), '\0');
  Logger_ReadRecords(&text[0], static_cast<int32_t>(text.size()));
  return text.c_str();
}

int Occurrences(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The library loaded by us alone (its attach counts one use); unloaded at
// the end.
class LoadedLibrary {
 public:
  LoadedLibrary() : module_(LoadLibraryA("CanvasEditorLib.dll")) {}
  ~LoadedLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

constexpr char kTearDown[] = "library state released";

// The library must not be loaded by anyone else yet: every other case
// unloads it again.
TEST(CanvasEditorProtocol, UseCountSetsUpFromZeroOrBelowAndTearsDownOnlyWhenLandingOnZero) {
  ASSERT_EQ(LoadedEditor(), nullptr) << "the library is already loaded";
  Logger_ClearRecords();
  VeltraTandem_EnableTrace(1);
  VeltraTandem_ClearTrace();
  LoadedLibrary library;
  ASSERT_NE(library.get(), nullptr);
  auto open = Bind<OpenFn>(library.get(), "Library_Open_y");
  auto close = Bind<CloseFn>(library.get(), "Library_Close_y");
  auto make_node = CANVAS_BIND(library.get(), MakeCanvasNode);

  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/usecount"), 1);
  // Attach and two opens: three uses, one set-up.
  EXPECT_EQ(open(nullptr), 1);
  EXPECT_EQ(open(nullptr), 1);
  EXPECT_EQ(make_node(nullptr, nullptr, "/usecount/a"), 1);
  close(nullptr);
  close(nullptr);
  EXPECT_EQ(Occurrences(LoggerRecords(), kTearDown), 0);
  EXPECT_EQ(make_node(nullptr, nullptr, "/usecount/b"), 1) << "two closes keep the registry";
  close(nullptr);
  EXPECT_EQ(Occurrences(LoggerRecords(), kTearDown), 1);
  EXPECT_EQ(make_node(nullptr, nullptr, "/usecount/c"), 0) << "the node type's driver is gone";
  close(nullptr);  // -1: no second tear-down
  EXPECT_EQ(Occurrences(LoggerRecords(), kTearDown), 1);

  // From -1 and then from 0 each open runs the set-up; the second finds the
  // registry of the first and builds none beside it.
  VeltraTandem_ClearTrace();
  EXPECT_EQ(open(nullptr), 1);
  EXPECT_EQ(open(nullptr), 1);
  int appended = 0;
  for (const std::string& line : veltratandem::TraceLines())
    if (line.rfind("tandem.AppendGuid", 0) == 0) ++appended;
  EXPECT_EQ(appended, 2) << "one registry: the two identifiers appended once";
  EXPECT_EQ(make_node(nullptr, nullptr, "/usecount/d"), 1);
  VeltraTandem_EnableTrace(0);
  // The data tree outlives the library: the next run in this process makes
  // the folder anew.
  EXPECT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/usecount", 1), 1) << Veltra_LastError();
  // The count is 1 again: the unload's detach tears down once more.
}

TEST(CanvasEditorProtocol, AutoconfigEntriesVersionsAndUnknownComponents) {
  LoadedLibrary library;
  auto autoconfig = Bind<AutoconfigFn>(library.get(), "autoconfig");
  auto version = CANVAS_BIND(library.get(), QueryLibraryVersion);
  auto qkcom = Bind<QKComFn>(library.get(), "Library_QKCom_yaa");

  struct Query {
    int32_t item;
    int32_t index;
    unsigned char answer[24];
  };
  for (int32_t index = 0; index < 3; ++index) {
    Query kind = {5, index, {}};
    ASSERT_EQ(autoconfig(&kind), 0);
    int32_t value = 0;
    memcpy(&value, kind.answer, 4);
    EXPECT_EQ(value, 7) << index;
    char text[64] = {};
    char* buffer = text;
    Query name = {2, index, {}};
    memcpy(name.answer, &buffer, sizeof(buffer));
    EXPECT_EQ(autoconfig(&name), 0);
    EXPECT_STRNE(text, "");
  }
  Query guid = {7, 0, {}};
  ASSERT_EQ(autoconfig(&guid), 0);
  EXPECT_EQ(memcmp(guid.answer, &GUID_CanvasViewAtPlace.guid, 16), 0);
  struct Refused {
    int32_t item;
    int32_t index;
  };
  for (const Refused& r : {Refused{6, 0}, Refused{5, 3}, Refused{5, -1}, Refused{10, 0}, Refused{0, 0},
                           Refused{8, 0}, Refused{7, 2}}) {
    Query q = {r.item, r.index, {}};
    EXPECT_EQ(autoconfig(&q), -1) << "item " << r.item << " index " << r.index;
  }

  EXPECT_EQ(version(1), 1);
  EXPECT_EQ(version(2), 289);
  EXPECT_EQ(version(3), 0);
  EXPECT_EQ(version(0), 0);

  // A type that is neither component: -1, *out untouched.
  interface_kcom_ns::IDC_Unknown* sentinel = reinterpret_cast<interface_kcom_ns::IDC_Unknown*>(0x1234);
  interface_kcom_ns::IDC_Unknown* out = sentinel;
  Veltra_Type other = Veltra_AllocType_si(kCanvasNodeType, 0);  // selector number 0
  EXPECT_EQ(qkcom(other, &out, nullptr), -1);
  EXPECT_EQ(out, sentinel);
  Veltra_Free_y(other);
  Veltra_Type unknown = Veltra_AllocType_si("kcom.no-such-component", 0);
  EXPECT_EQ(qkcom(unknown, &out, nullptr), -1);
  EXPECT_EQ(out, sentinel);
  Veltra_Free_y(unknown);
}

// Node requests through the data tree: Read_tpsyssi reaches request B,
// Write_tpsyssi request A, by request name.
class CanvasNodeRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(library_.get(), nullptr);
    Veltra_MakeDir_tps(nullptr, nullptr, "/requests");
    auto make_node = CANVAS_BIND(library_.get(), MakeCanvasNode);
    ASSERT_EQ(make_node(nullptr, nullptr, kNode), 1);
  }
  void TearDown() override { EXPECT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, kNode, 1), 1) << Veltra_LastError(); }

  int Read(int32_t request, void* data, int size) {
    return Veltra_Read_tpsyssi(nullptr, nullptr, kNode, nullptr, kRequestNames[request], data, size);
  }
  int Write(int32_t request, const void* data, int size) {
    return Veltra_Write_tpsyssi(nullptr, nullptr, kNode, nullptr, kRequestNames[request], data, size);
  }

  static constexpr char kNode[] = "/requests/node";
  LoadedLibrary library_;
};

TEST_F(CanvasNodeRequests, NodeCarriesTheModuleTag) {
  char text[64] = {};
  ASSERT_NE(Veltra_ReadString_tpssi(nullptr, nullptr, "/requests/node/module", text, sizeof(text)), 0);
  EXPECT_STREQ(text, kModuleTag);
}

TEST_F(CanvasNodeRequests, AnswersAndErrorCodesWithoutViewOrGadget) {
  void* word = reinterpret_cast<void*>(0x5555);
  // 4 without a gadget: 0, error 1.
  EXPECT_EQ(Read(kRequestWindow, &word, 8), 0);
  EXPECT_EQ(Veltra_LastError(), 1);
  // 2 without a gadget: 1, nothing changes.
  EXPECT_EQ(Read(kRequestDropGadget, &word, 8), 1);
  // 9 of size 8 without a view: 0 and the word cleared.
  EXPECT_EQ(Read(kRequestComponent, &word, 8), 0);
  EXPECT_EQ(word, nullptr);
  // 3: the (missing) view.
  word = reinterpret_cast<void*>(0x5555);
  EXPECT_EQ(Read(kRequestView, &word, 8), 1);
  EXPECT_EQ(word, nullptr);

  struct Refusal {
    bool write;
    int32_t request;
    int size;
    int error;
  };
  const Refusal refusals[] = {
      {true, kRequestView, 8, 8},         // a read request written
      {false, kRequestBase, 8, 8},        // a write request read
      {true, kRequestSettings, 4, 10},    // wrong size
      {true, kRequestBase, 16, 10},
      {false, kRequestGadget, 16, 10},
      {false, kRequestViewObject, 4, 10},
      {false, kRequestComponent, 12, 10},
  };
  for (const Refusal& r : refusals) {
    unsigned char data[16] = {};
    const int answer = r.write ? Write(r.request, data, r.size) : Read(r.request, data, r.size);
    EXPECT_EQ(answer, 0) << r.request;
    EXPECT_EQ(Veltra_LastError(), r.error) << r.request << " size " << r.size;
  }
}

}  // namespace
}  // namespace canvas_editor_test
