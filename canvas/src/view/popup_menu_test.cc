/*
 * Checks menu items, submenus and popups by letting them describe themselves to a builder that
 * records each call as a string, then comparing the recorded list. A submenu fills itself through
 * the same builder, so nesting appears in the list between braces. The fixture makes RzLibBase the
 * current application and traces the calls it receives, which lets a test also check whether the
 * application was asked at all. Items are reference counted and start at zero, so a test must
 * release, destroy or hand to a container whatever it creates; the live count taken at the start
 * is compared at the end.
 */
#include "canvas/popup_menu.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "canvas/app_base.h"
#include "rzlibbase/base_context.h"
#include "rzlibbase/commands_controls.h"
#include "veltratandem/tandem_controls.h"

namespace {

using namespace canvas_ns;

// A builder that writes down what the items tell it, and fills a submenu
// by asking its command, as the controller's builder does.
class RecordingBuilder : public IDC_ContextMenuBuilder {
 public:
  ~RecordingBuilder() { DropCommand(); }
  // Counting is all these two do: the builder lives on the test's stack, so reaching zero must not
  // delete it.
  void AddRef() override { ++count; }
  void Release() override { --count; }
  void SetSeparatorPending() override { calls.push_back("separator"); }
  // The builder keeps one reference to the pending item until AddItem, AddSubmenu, Clear or its
  // destructor gives it back.
  void SetCommand(T_MenuObject* object) override {
    DropCommand();
    command = object;
    command->AddRef();
  }
  void SetLabel(const char* text) override { calls.push_back(std::string("label ") + text); }
  void SetImage(main_ns::T_Image* image) override {
    // The base's images are bitmaps a menu line can show.
    if (image != nullptr) EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(image)), static_cast<DWORD>(OBJ_BITMAP));
    // Images are told apart by pointer, which relies on ServiceImage returning the same image for
    // the same id on each call.
    calls.push_back(image == main_ns::ServiceImage(RzLibBase_Base(), 201)   ? "image checked"
                    : image == main_ns::ServiceImage(RzLibBase_Base(), 200) ? "image unchecked"
                    : image == nullptr                                       ? "image none"
                                                                             : "image own");
  }
  void SetFlags(uint32_t flags) override { calls.push_back("flags " + std::to_string(flags)); }
  bool AddItem() override {
    calls.push_back("item");
    DropCommand();
    return true;
  }
  // The pending submenu is moved to a local and the field cleared before Fill, because Fill calls
  // SetCommand on this same builder. With the field still set, DropCommand would release the
  // submenu while it is being filled. The closing Release gives back the reference that SetCommand
  // took.
  bool AddSubmenu() override {
    calls.push_back("submenu {");
    T_MenuObject* submenu = command;
    command = nullptr;
    submenu->Fill(this);
    submenu->Release();
    calls.push_back("}");
    return true;
  }
  void Clear() override { DropCommand(); }
  bool Run() override {
    calls.push_back("run");
    return true;
  }

  void DropCommand() {
    if (command != nullptr) command->Release();
    command = nullptr;
  }

  // Starts at one for the test's own hold, so a popup that keeps the builder brings it to two.
  int count = 1;
  T_MenuObject* command = nullptr;
  std::vector<std::string> calls;
};

class Owner : public IDC_MenuOwner {
 public:
  // The caller receives a reference of its own; without a builder the answer is null, which the
  // popup's Create has to cope with.
  IDC_ContextMenuBuilder* ContextMenuBuilder() override {
    if (builder != nullptr) builder->AddRef();
    return builder;
  }
  RecordingBuilder* builder = nullptr;
};

class PopupMenuTest : public testing::Test {
 protected:
  void SetUp() override {
    SetCurrentApplicationBase(RzLibBase_Base());
    RzLibBase_ForgetCommands();
    VeltraTandem_EnableTrace(1);
    VeltraTandem_ClearTrace();
    // A baseline instead of zero, so objects alive before the test do not count against it.
    live_at_start_ = T_MenuObject::LiveObjects();
  }
  void TearDown() override {
    EXPECT_EQ(T_MenuObject::LiveObjects(), live_at_start_) << "a menu object outlived its containers";
    RzLibBase_ForgetCommands();
    SetCurrentApplicationBase(nullptr);
  }
  static std::vector<std::string> BaseCalls() { return veltratandem::TraceOf({"base"}); }

  int32_t live_at_start_ = 0;
};

// Ids 233 and 250 are the two ends of the check range, 232 and 251 the first ids outside it. The
// trace is not cleared between cases, so the checks after the loop can search the calls of the
// whole run.
TEST_F(PopupMenuTest, ACommandLineTakesTextAndImageFromTheApplication) {
  struct Case {
    int32_t id;
    bool checked;
    const char* text;
    std::vector<std::string> expected;
  } const cases[] = {
      // The check range shows the service's check images.
      {240, true, "Grid", {"label Grid", "image checked", "item"}},
      {240, false, "Grid", {"label Grid", "image unchecked", "item"}},
      {233, true, "First", {"label First", "image checked", "item"}},
      {250, false, "Last", {"label Last", "image unchecked", "item"}},
      // Outside it, the command's own image; a command without text gets
      // no label.
      {251, true, "Next", {"label Next", "image own", "item"}},
      {232, false, nullptr, {"image own", "item"}},
  };
  for (const Case& c : cases) {
    RzLibBase_DefineCommand(c.id, c.text, 1, c.checked ? 1 : 0);
    T_MenuCommand* item = T_MenuCommand::Create(c.id, true);
    // A new item has a count of zero, so the test takes the first reference and the Release below
    // is what destroys the item.
    item->AddRef();
    RecordingBuilder builder;
    EXPECT_TRUE(item->AddTo(&builder));
    EXPECT_EQ(builder.calls, c.expected) << c.id;
    EXPECT_EQ(builder.command, nullptr);
    item->Release();
  }
  // Outside the check range the image is the command's own, variant 1.
  const std::vector<std::string> calls = BaseCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "base.CommandImage 251 variant 1"), calls.end());
  // The size of 81 leaves room for eighty characters and the terminator; the 4 is the length of
  // "Grid".
  EXPECT_NE(std::find(calls.begin(), calls.end(), "base.CommandText 240 kind 41 size 81 -> 4"), calls.end());
}

TEST_F(PopupMenuTest, ALongCommandTextIsCutAtEightyCharacters) {
  const std::string text(100, 'x');
  RzLibBase_DefineCommand(7, text.c_str(), 1, 0);
  T_MenuCommand* item = T_MenuCommand::Create(7, true);
  item->AddRef();
  RecordingBuilder builder;
  item->AddTo(&builder);
  ASSERT_FALSE(builder.calls.empty());
  EXPECT_EQ(builder.calls[0], "label " + std::string(80, 'x'));
  item->Release();
}

TEST_F(PopupMenuTest, AnItemsOwnStateWinsOverTheApplication) {
  struct Case {
    int enabled_in_application;  // -1: the application does not know the command
    int set_enabled;             // -1 clear, 1 set, 0 never called
    bool expected;
    bool asks_application;
  } const cases[] = {
      {1, 0, true, true},     // enabled and known
      {0, 0, false, true},    // known but disabled
      {-1, 0, false, true},   // unknown to the command table
      {1, -1, false, false},  // disabled by the client: the application is not asked
      {0, 1, true, false},
  };
  for (const Case& c : cases) {
    RzLibBase_ForgetCommands();
    if (c.enabled_in_application >= 0) RzLibBase_DefineCommand(12, "Cut", c.enabled_in_application, 0);
    T_MenuCommand* item = T_MenuCommand::Create(12, true);
    if (c.set_enabled != 0) EXPECT_EQ(item->SetEnabled(c.set_enabled > 0), c.set_enabled);
    // Cleared after the setup, so that a non-empty trace can come only from IsEnabled.
    VeltraTandem_ClearTrace();
    EXPECT_EQ(item->IsEnabled(), c.expected) << c.enabled_in_application << " " << c.set_enabled;
    EXPECT_EQ(!BaseCalls().empty(), c.asks_application) << c.enabled_in_application << " " << c.set_enabled;
    item->Destroy();
  }
}

// Execute passes its argument on as the second number in the trace. The disabled command still
// reaches the application, which answers 0, while the one created without the run flag makes no
// call.
TEST_F(PopupMenuTest, ACommandRunsOnlyWithItsRunFlag) {
  RzLibBase_DefineCommand(7, "Copy", 1, 0);
  RzLibBase_DefineCommand(8, "Paste", 0, 0);
  T_MenuCommand* runs = T_MenuCommand::Create(7, true);
  T_MenuCommand* silent = T_MenuCommand::Create(7, false);
  T_MenuCommand* disabled = T_MenuCommand::Create(8, true);
  runs->Execute(5);
  silent->Execute(6);
  disabled->Execute(9);
  EXPECT_EQ(BaseCalls(), (std::vector<std::string>{"base.RunCommand 7 5 -> 1", "base.RunCommand 8 9 -> 0"}));
  runs->Destroy();
  silent->Destroy();
  disabled->Destroy();
}

// Three objects are live at the start. Destroying the first submenu removes just that one, since
// the second still holds the shared item; destroying the second removes both, three in all.
TEST_F(PopupMenuTest, AnItemInTwoSubmenusLivesUntilBothAreGone) {
  T_Submenu* first = T_Submenu::Create("First");
  T_Submenu* second = T_Submenu::Create("Second");
  T_MenuCommand* shared = T_MenuCommand::Create(3, true);
  EXPECT_EQ(shared->Count(), 0);
  first->Append(shared);
  second->Append(shared);
  EXPECT_EQ(shared->Count(), 2);
  const int32_t live = T_MenuObject::LiveObjects();
  first->Destroy();
  EXPECT_EQ(T_MenuObject::LiveObjects(), live - 1);
  EXPECT_EQ(shared->Count(), 1);
  second->Destroy();
  EXPECT_EQ(T_MenuObject::LiveObjects(), live - 3);
}

TEST_F(PopupMenuTest, APopupHandsItsItemsToTheBuilderAndRunsTheMenu) {
  RzLibBase_DefineCommand(240, "Grid", 1, 1);
  RzLibBase_DefineCommand(7, "Copy", 1, 0);
  RecordingBuilder builder;
  Owner owner;
  owner.builder = &builder;
  T_MenuPopup* popup = T_MenuPopup::Create(&owner);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(builder.count, 2);
  T_Submenu* view = T_Submenu::Create("View");
  view->Append(T_MenuCommand::Create(240, true));
  // Disabling the submenu does not keep it out of the menu: its label and contents still appear in
  // the calls expected below.
  EXPECT_EQ(view->SetEnabled(false), -1);
  EXPECT_FALSE(view->IsEnabled());
  popup->Append(T_MenuCommand::Create(7, true));
  popup->Append(T_MenuSeparator::Create());
  popup->Append(view);
  // The option reaches the builder as "flags 3", after the items and just before the menu runs.
  popup->SetOption(3);
  EXPECT_TRUE(popup->Show());
  EXPECT_EQ(builder.calls, (std::vector<std::string>{"label Copy", "image own", "item", "separator", "label View",
                                                     "submenu {", "label Grid", "image checked", "item", "}",
                                                     "flags 3", "run"}));
  popup->Destroy();
  EXPECT_EQ(builder.count, 1) << "the popup releases its builder";
}

TEST_F(PopupMenuTest, NoPopupWithoutTheOwnersBuilder) {
  Owner owner;
  EXPECT_EQ(T_MenuPopup::Create(&owner), nullptr);
  EXPECT_EQ(T_MenuPopup::Create(nullptr), nullptr);
}

TEST_F(PopupMenuTest, OnlyContainersTakeItems) {
  T_MenuCommand* command = T_MenuCommand::Create(1, true);
  T_MenuSeparator* separator = T_MenuSeparator::Create();
  // A plain command takes no reference, so the separator still belongs to the test and has to be
  // destroyed here.
  command->Append(separator);
  EXPECT_EQ(separator->Count(), 0);
  EXPECT_EQ(separator->SetEnabled(true), 1);
  separator->Destroy();
  command->Destroy();
}

}  // namespace
