// The wizard over the editors' fixtures: the plug-in page of the real host
// scan, walked from outside, and the host jobs it leaves in the list.
#include <gtest/gtest.h>
#include <wincodec.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "testing/host_test_util.h"
#include "setup/arguments.h"
#include "setup/processing.h"
#include "setup/texts.h"
#include "setup/variables.h"
#include "setup/wizard.h"
#include "setup/wizard_pages.h"
#include "setup/wizard_plugin_page.h"
#include "testing/wizard_driver.h"

namespace setup_ns {
namespace {

// A picture read back through the system's imaging component (a reader
// this project did not write): rows from the top.
struct Picture {
  UINT width = 0;
  UINT height = 0;
  std::vector<BYTE> bgrx;
};

bool ReadPicture(const std::string& path, Picture* picture) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return false;
  bool read = false;
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  const std::wstring wide(path.begin(), path.end());
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) &&
      SUCCEEDED(factory->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnDemand, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                      WICBitmapPaletteTypeCustom)) &&
      SUCCEEDED(converter->GetSize(&picture->width, &picture->height))) {
    picture->bgrx.resize(static_cast<size_t>(picture->width) * picture->height * 4);
    read = SUCCEEDED(converter->CopyPixels(nullptr, picture->width * 4, static_cast<UINT>(picture->bgrx.size()),
                                           picture->bgrx.data()));
  }
  for (IUnknown* object : std::initializer_list<IUnknown*>{converter, frame, decoder, factory})
    if (object != nullptr) object->Release();
  CoUninitialize();
  return read;
}

// Pixels of the side picture's dark blue in the left strip of a wizard
// picture; no text is drawn there, so the count does not depend on fonts.
int SideBluePixels(const Picture& picture) {
  int count = 0;
  for (UINT y = 0; y < picture.height; ++y) {
    for (UINT x = 0; x < std::min<UINT>(picture.width, 140); ++x) {
      const BYTE* p = &picture.bgrx[(static_cast<size_t>(y) * picture.width + x) * 4];
      if (p[0] >= 80 && p[0] > p[2] + 60 && p[1] > p[2]) ++count;
    }
  }
  return count;
}

class WizardHostTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ResetWizardState();
    SetPageFactory(&CreateWizardPage);
  }
  void TearDown() override {
    SetPageFactory(nullptr);
    ResetWizardState();
    HostTest::TearDown();
  }
  // The install-mode texts the driver stores before a wizard, and the host
  // scan over the fixtures of the editors named.
  void PrepareInstall(const std::vector<const char*>& fixtures, const char* switches) {
    MakeSourceFolder();
    for (const char* name : fixtures) ImportFixture(name);
    StoreInstallVariables(switches);
  }
  void StoreInstallVariables(const char* switches) {
    ResetSwitches();
    SetDefaultVariables();
    SetVariableText(kVarSrcAppPath, tree_.Path("current").c_str(), kCodePageSystem);
    ReadArgsAndCommandLine(switches);
    RunHostAvailabilityTests();
    SelectSetupTexts();
    SetVariableText(kVarProductName, "Mirelanta", kCodePageUtf8);
    SetVariableText(kVarPathVersion, "1.0", kCodePageUtf8);
    SetVariableText(kVarServicePackPage, "https://www.example.com/gb/mirelanta-service-pack.html", kCodePageUtf8);
    SetVariableNumber(kVarDoModify, 1);
    SetVariableNumber(kVarInstallMode, kModeInstall);
  }
  // The first record of a kind; null when the scan made none.
  static HostRecord* RecordOfKind(int32_t kind) {
    for (int32_t i = 0; i < HostCount(); ++i)
      if (HostRecordAt(i)->kind == kind) return HostRecordAt(i);
    return nullptr;
  }
  void Mark() { mark_ = Protocol().size(); }
  std::string Since() const { return Protocol().substr(mark_); }
  static std::string ResultPath(const char* name) { return std::string(SETUP_TEST_RESULTS_DIR) + name; }
  static std::string Caption() { return Text(GetVariable(kVarWindowTitleInstall)) + "  (64bit)"; }
  // The driver's dump: the visible buttons in window order.
  struct Button {
    std::string text;
    int left;
    bool enabled;
    bool checked;
  };
  std::vector<Button> Dump(const std::string& relative) const {
    std::vector<Button> buttons;
    if (!tree_.Exists(relative)) return buttons;
    const std::string text = tree_.Read(relative);
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      std::vector<std::string> fields;
      const std::string line = text.substr(start, end - start);
      size_t from = 0;
      for (size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1)
        fields.push_back(line.substr(from, bar - from));
      fields.push_back(line.substr(from));
      if (fields.size() == 5) buttons.push_back({fields[0], std::stoi(fields[1]), fields[3] == "1", fields[4] == "1"});
    }
    return buttons;
  }
  static std::vector<Button> Titled(const std::vector<Button>& buttons, const std::string& text) {
    std::vector<Button> found;
    for (const Button& button : buttons)
      if (button.text == text) found.push_back(button);
    return found;
  }
  // The names of the jobs in the list that belong to the hosts: the copy
  // jobs named by their destinations and the families of the extra jobs.
  std::vector<std::string> HostJobNames() const {
    std::vector<std::string> names;
    for (int32_t i = 0; i < CountJobs(); ++i) {
      const std::string name = GetJobName(i);
      for (int32_t r = 0; r < HostCount(); ++r) {
        const HostRecord& record = *HostRecordAt(r);
        const char* prefix = HostJobPrefix(record.kind);
        const bool family =
            prefix != nullptr && name.rfind(std::string(prefix, strlen(prefix) - 1) + "{", 0) == 0;
        if (name == record.destination || family) {
          names.push_back(name);
          break;
        }
      }
    }
    return names;
  }
  size_t mark_ = 0;

  void Walk(const std::vector<const char*>& fixtures, const char* switches, int hosts, size_t columns,
            const char* picture);

  // The titles of the host jobs (family names differ on every visit; a job
  // added twice shows as its title twice).
  std::vector<std::string> HostJobTitles() const {
    const std::vector<std::string> names = HostJobNames();
    std::vector<std::string> titles;
    for (int32_t i = 0; i < CountJobs(); ++i) {
      if (std::find(names.begin(), names.end(), GetJobName(i)) == names.end()) continue;
      T_String title;
      GetJob(*app_, i)->Title(&title);
      titles.push_back(Text(title));
    }
    return titles;
  }
};

TEST_F(WizardHostTest, PluginPageOfTheFactoryListsTheScannedEditors) {
  PrepareInstall({"premiere", "aftereffects"}, "PREMIERE AFTEREFFECTS");
  main_ns::T_GuiHolder page = CreateWizardPage(*app_, PGID_Plugins);
  auto* plugins = dynamic_cast<main_ns::T_PluginPage*>(page.Get());
  ASSERT_NE(nullptr, plugins);
  EXPECT_EQ(5, plugins->HostCount());
  EXPECT_EQ(Text(ExpandVariables(VariableText(168))), plugins->Title());
  EXPECT_EQ(Text(ExpandVariables(VariableText(169))), plugins->Body());
  // The scan ran once; the next page's list sees the same records.
  page.Release();
  EXPECT_EQ(5, HostCount());
  ASSERT_TRUE(CreateWizardPage(*app_, PGID_Plugins));
  EXPECT_EQ(5, HostCount());
}

// A whole install-mode wizard over the fixtures, driven from outside:
// welcome, licence, destination, plug-in page (with After Effects made
// unavailable), back to the destination and on to the plug-in page again
// (where the last editor is left out), processing, finish; one picture per
// page.
void WizardHostTest::Walk(const std::vector<const char*>& fixtures, const char* switches, int hosts, size_t columns,
                          const char* picture) {
  PrepareInstall(fixtures, switches);
  ScanHosts();
  ASSERT_EQ(hosts, HostCount()) << Protocol();
  // Every record a scan makes is available; the page must still show one
  // that is not as a box the user cannot change.
  HostRecord* after_effects = RecordOfKind(kHostAfterEffects);
  ASSERT_NE(nullptr, after_effects);
  after_effects->available = 0;
  // The editor left out on the second visit: the last one the user can
  // change whose box is the only one of its text.
  const HostRecord* left_out = nullptr;
  for (int32_t i = 0; i < HostCount(); ++i) {
    const HostRecord& record = *HostRecordAt(i);
    int same = 0;
    for (int32_t j = 0; j < HostCount(); ++j) same += HostRecordAt(j)->title == record.title ? 1 : 0;
    if (record.available != 0 && same == 1) left_out = &record;
  }
  ASSERT_NE(nullptr, left_out);

  const std::vector<std::string> shots = {ResultPath("wizard_hosts_welcome.png"), ResultPath("wizard_hosts_licence.png"),
                                          ResultPath(picture), ResultPath("wizard_hosts_finish.png")};
  const std::string accept = "I accept the terms of this License Agreement";
  // A dry run: the processing page's pass only tells what it would do.
  SetVariableNumber(kVarDoModify, 0);
  WizardDriver driver(Caption(), {"wait:Next >>", "png:" + shots[0], "press:Next >>", "wait:" + accept,
                                  "png:" + shots[1], "dump:" + tree_.Path("licence.txt"), "press:" + accept,
                                  "wait:Browse", "press:Next >>", "wait:" + left_out->title, "png:" + shots[2],
                                  "dump:" + tree_.Path("plugins-first.txt"), "press:<< Back", "wait:Browse",
                                  "press:Next >>", "toggle:" + left_out->title,
                                  "dump:" + tree_.Path("plugins-again.txt"), "press:Next >>", "wait:Install",
                                  "press:Install", "wait:complete, quit", "png:" + shots[3],
                                  "dump:" + tree_.Path("finish.txt"), "press:complete, quit"});
  StartWizard(*app_, PGID_WelcomeInstall);
  ASSERT_EQ(0, driver.Wait()) << Protocol();

  const std::string protocol = Protocol();
  for (const char* line :
       {"View Page #1\n", "View Page #8\n", "View Page #9\n", "View Page #13\n", "View Page #10\n", "View Page #5\n",
        "User button [2] \"Next >>\"\n", "User button [2] \"Install\"\n",
        "User button [1] \"<< Back\"\n", "User button [2] \"I accept the terms of this License Agreement\"\n",
        "User button [3] \"complete, quit\"\n"}) {
    EXPECT_NE(std::string::npos, protocol.find(line)) << line;
  }

  const std::vector<Button> licence = Dump("licence.txt");
  EXPECT_TRUE(Titled(licence, "<< Back").empty());
  EXPECT_EQ(1u, Titled(licence, accept).size());
  // One box per editor, in one or two columns; the unavailable editor's box
  // is disabled but keeps its mark; the panel has its own texts back.
  const std::vector<Button> first = Dump("plugins-first.txt");
  std::set<int> lefts;
  size_t boxes = 0;
  for (int32_t i = 0; i < HostCount(); ++i) {
    const HostRecord& record = *HostRecordAt(i);
    const std::vector<Button> found = Titled(first, record.title);
    ASSERT_FALSE(found.empty()) << record.title << " has no check box";
    for (const Button& box : found) {
      EXPECT_EQ(&record != after_effects, box.enabled) << record.title;
      EXPECT_TRUE(box.checked) << record.title;
      lefts.insert(box.left);
    }
    if (i == 0 || record.title != HostRecordAt(i - 1)->title) boxes += found.size();
  }
  EXPECT_EQ(static_cast<size_t>(hosts), boxes);
  EXPECT_EQ(columns, lefts.size());
  EXPECT_EQ(1u, Titled(first, "Next >>").size());
  EXPECT_EQ(1u, Titled(first, "<< Back").size());
  const std::vector<Button> again = Titled(Dump("plugins-again.txt"), left_out->title);
  ASSERT_EQ(1u, again.size());
  EXPECT_FALSE(again[0].checked);
  const std::vector<Button> finish = Dump("finish.txt");
  for (const char* button : {"complete, quit", "Latest version from the Internet ...", "Launch Mirelanta"})
    EXPECT_EQ(1u, Titled(finish, button).size()) << button;
  EXPECT_TRUE(Titled(finish, "Next >>").empty());

  // The jobs of the second visit alone: each once; the left-out editor's
  // copy and family gone, every other editor's copy there.
  const std::vector<std::string> titles = HostJobTitles();
  EXPECT_EQ(std::set<std::string>(titles.begin(), titles.end()).size(), titles.size());
  const std::vector<std::string> names = HostJobNames();
  EXPECT_EQ(0, left_out->selected);
  const char* left_out_prefix = HostJobPrefix(left_out->kind);
  const std::string left_out_family =
      left_out_prefix != nullptr ? std::string(left_out_prefix, strlen(left_out_prefix) - 1) + "{" : "<none>";
  for (const std::string& name : names) {
    EXPECT_NE(name, left_out->destination);
    EXPECT_NE(0u, name.rfind(left_out_family, 0)) << name;
  }
  for (int32_t i = 0; i < HostCount(); ++i) {
    const HostRecord& record = *HostRecordAt(i);
    if (&record != left_out) EXPECT_EQ(1, std::count(names.begin(), names.end(), record.destination)) << record.title;
  }
  // After Effects' presets: the one job of its family.
  EXPECT_EQ(1, std::count_if(names.begin(), names.end(),
                             [](const std::string& name) { return name.rfind("aftereffects-{", 0) == 0; }));
  // The list as the protocol shows it names each copy once.
  Mark();
  LogJobList(*app_);
  const std::string listed = Since();
  ASSERT_NE(std::string::npos, listed.find("List of Jobs:\n"));
  for (int32_t i = 0; i < HostCount(); ++i) {
    const std::string& destination = HostRecordAt(i)->destination;
    size_t seen = 0;
    for (size_t at = listed.find(destination); at != std::string::npos; at = listed.find(destination, at + 1)) ++seen;
    EXPECT_EQ(HostRecordAt(i) == left_out ? 0u : 1u, seen) << destination;
  }

  // Each picture is of the wizard window, with its side picture.
  for (const std::string& shot : shots) {
    Picture shown;
    ASSERT_TRUE(ReadPicture(shot, &shown)) << shot;
    EXPECT_GT(SideBluePixels(shown), 100 * 300 / 2) << shot;
  }
}

// Every language of the setup walks the install pages in its own texts over
// one editor's fixture: the driver finds each page by the language's own
// button text (from a steps file: the command line's code page cannot carry
// Japanese) and saves it as "wizard_<language>_<page>.png".
TEST_F(WizardHostTest, EveryLanguageWalksItsPagesAndSavesThem) {
  constexpr LanguageCode kCodes[] = {44, 49, 33, 39, 34, 31, 351, 1003, 1004, 48};
  constexpr int32_t kNext = 134, kAccept = 139, kBrowse = 123, kInstall = 37, kCompleteQuit = 202;
  // The pages' titles: welcome, licence, destination, plug-ins, processing, finish.
  constexpr int32_t kTitles[] = {3, 138, 120, 168, 35, 20};
  PrepareInstall({"premiere"}, "PREMIERE");
  ScanHosts();
  ASSERT_LT(0, HostCount()) << Protocol();
  const std::string editor = HostRecordAt(0)->title;  // the editor's own name in every language
  for (LanguageCode code : kCodes) {
    const std::string language = LanguageName(code);
    SCOPED_TRACE(language);
    StoreInstallVariables(("PREMIERE LAGID " + std::to_string(code)).c_str());
    const auto text = [](int32_t id) { return Text(ExpandVariables(VariableText(id))); };
    if (code != 44) ASSERT_NE("Next >>", text(kNext)) << "the texts are English";
    const auto shot = [&](const char* page) { return ResultPath(("wizard_" + language + "_" + page + ".png").c_str()); };
    // Per page: its own button, its title as the label's Unicode text (a
    // text gone through the command line's code page would not match), the
    // picture, the button that leaves it.
    const std::pair<std::string, std::string> pages[] = {
        {text(kNext), text(kNext)},     {text(kAccept), text(kAccept)}, {text(kBrowse), text(kNext)},
        {editor, text(kNext)},          {text(kInstall), text(kInstall)}, {text(kCompleteQuit), text(kCompleteQuit)}};
    const char* const names[] = {"welcome", "licence", "destination", "plugins", "processing", "finish"};
    std::string lines;
    for (size_t i = 0; i < 6; ++i) {
      lines += "wait:" + pages[i].first + "\ntext:" + text(kTitles[i]) + "\npng:" + shot(names[i]) + "\npress:" +
               pages[i].second + "\n";
    }
    tree_.Write("steps-" + language + ".txt", lines);
    SetVariableNumber(kVarDoModify, 0);  // a dry run: the processing page only tells what it would do
    // Each picture is of the wizard window, with its side picture. On a
    // loaded machine a capture now and then holds no window yet (black all
    // over): such a walk is made once more before its pictures count.
    const auto side_shown = [&](const char* page) {
      Picture shown;
      return ReadPicture(shot(page), &shown) && SideBluePixels(shown) > 100 * 300 / 2;
    };
    for (int walk = 1; walk <= 2; ++walk) {
      ResetWizardState();
      SetPageFactory(&CreateWizardPage);
      Mark();
      WizardDriver driver(kAnyWizardCaption, {"@" + tree_.Path("steps-" + language + ".txt")});
      StartWizard(*app_, PGID_WelcomeInstall);
      ASSERT_EQ(0, driver.Wait()) << Since();
      for (const char* line : {"View Page #1\n", "View Page #8\n", "View Page #9\n", "View Page #13\n",
                               "View Page #10\n", "View Page #5\n"})
        EXPECT_NE(std::string::npos, Since().find(line)) << line;
      if (std::all_of(std::begin(names), std::end(names), side_shown)) break;
      if (walk == 2) {
        for (const char* page : names) EXPECT_TRUE(side_shown(page)) << shot(page);
      }
    }
    // No text of the language widens the window: every page keeps the
    // welcome page's width, which stays within the screen.
    Picture welcome;
    ASSERT_TRUE(ReadPicture(shot("welcome"), &welcome));
    EXPECT_LE(welcome.width, static_cast<UINT>(GetSystemMetrics(SM_CXSCREEN)));
    for (const char* page : names) {
      Picture shown;
      if (ReadPicture(shot(page), &shown)) EXPECT_EQ(welcome.width, shown.width) << shot(page);
    }
  }
  ResetSwitches();
}

// Movie Maker, listed last, takes its family of extra jobs with it.
TEST_F(WizardHostTest, SixEditorsWalkInOneColumn) {
  Walk({"premiere", "aftereffects", "moviemaker"}, "PREMIERE AFTEREFFECTS MOVIEMAKER", 6, 1, "wizard_plugins.png");
}

TEST_F(WizardHostTest, SevenEditorsWalkInTwoColumns) {
  Walk({"premiere", "aftereffects", "mediacomposer"}, "PREMIERE AFTEREFFECTS AVIDXPRESS", 7, 2,
       "wizard_plugins_two_columns.png");
}

}  // namespace
}  // namespace setup_ns
