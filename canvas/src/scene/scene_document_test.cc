/*
 * Checks T_SceneDocument through its public calls: rules and activity, selection, building
 * elements, bounds, cloning, hit tests, invalidation and event dispatch. The fixture supplies a
 * fresh document whose elements come from test makers, plus a host built over a memory window.
 * That host is not attached at first, so a test that needs an active document calls SetHost
 * itself. Several tests run a table of cases and build a new document or gadget host for each row,
 * which keeps one row's state out of the next.
 */
#include "canvas/scene_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvaslogger/canvas_logger_controls.h"
#include "testing/canvas_test_support.h"

namespace canvas_test {
namespace {

class SceneDocumentTest : public testing::Test {
 protected:
  void SetUp() override {
    // The makers go in before any element is made, because Element() and T_Collector cast each
    // element to T_TestElement without a check.
    SetElementMakers(TestElementMakers());
    doc_ = T_SceneDocument::Create();
    ASSERT_TRUE(doc_);
    gadgets_ = T_GadgetHost::Create(&window_);
    // State bytes 2 and 3 are the pressed and menu bytes that the invalidation test varies. Byte 4
    // starts at 1, so the mode can decide activity.
    host_ = {gadgets_.Get(), nullptr, nullptr, {0, 1, 0, 0, 1}};
  }
  void TearDown() override {
    // The document and its elements go first, while the makers that built them are still
    // installed.
    doc_.Reset();
    SetElementMakers(nullptr);
  }
  T_TestElement* Element(int32_t index) { return static_cast<T_TestElement*>(doc_->ElementAt(index)); }
  std::vector<int32_t> Ids() {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < doc_->Count(); ++i) ids.push_back(doc_->ElementAt(i)->Id());
    return ids;
  }
  std::vector<double> Bounds() {
    // The -9 fill shows whether GetBounds wrote its output: an untouched array cannot pass for the
    // zeros expected of an empty document.
    double b[4] = {-9, -9, -9, -9};
    doc_->GetBounds(b);
    return std::vector<double>(b, b + 4);
  }

  // Members are destroyed in reverse order, so the window outlives the gadget host that was
  // created with its address.
  T_MemoryWindow window_;
  T_Own<T_GadgetHost> gadgets_;
  T_ElementHost host_;
  T_Ref<T_SceneDocument> doc_;
};

TEST_F(SceneDocumentTest, ANewDocumentHasAClearDrawingStateAndIsEnabledButNotActive) {
  const T_DrawingState& s = doc_->DrawingState();
  EXPECT_EQ(std::vector<int>(s.colour, s.colour + 4), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_TRUE(IsIdentity4(s.transform));
  EXPECT_TRUE(doc_->IsEnabled());
  EXPECT_FALSE(doc_->IsActive());
  EXPECT_EQ(RefCount(doc_.Get()), 1u);
}

TEST_F(SceneDocumentTest, SetRuleMapsKeysToEntriesAndValuesToVerdicts) {
  // A row such as {1, 6, 4, 5} reads: key 1 with value 6 stores verdict 5 in entry 4. Values 1 to
  // 4 are stored unchanged, while 6 and 7 are stored one lower, because value 5 starts the
  // countdown and takes no verdict.
  const struct {
    int32_t key, value;
    int entry;  // -1: nothing may change
    uint8_t verdict;
    bool logged;
  } cases[] = {
      {11, 1, 0, 1, false}, {12, 2, 1, 2, false}, {13, 3, 2, 3, false}, {14, 4, 3, 4, false},
      {1, 6, 4, 5, false},  {3, 7, 5, 6, false},  {15, 1, 6, 1, false}, {16, 2, 7, 2, false},
      {7, 3, 8, 3, false},  {8, 4, 9, 4, false},
      {11, 0, 0, 0, false},   // value 0 clears the entry
      {2, 1, -1, 0, true},    // not a rule key
      {17, 1, -1, 0, true},
      {11, 8, -1, 0, true},   // value above 7
      {11, -1, -1, 0, true},
      {12, 5, -1, 0, false},  // the countdown: no entry
  };
  for (const auto& c : cases) {
    T_Ref<T_SceneDocument> doc = T_SceneDocument::Create();
    // Entry 0 now holds 3, so a refused rule that cleared or overwrote it would show up in the
    // comparison of the whole table.
    doc->SetRule(11, 3);  // something for a refused rule to leave alone
    std::vector<uint8_t> expected(doc->RuleTable(), doc->RuleTable() + T_SceneDocument::kRuleEntries);
    if (c.entry >= 0) expected[c.entry] = c.verdict;
    Logger_ClearRecords();
    doc->SetRule(c.key, c.value);
    EXPECT_EQ(std::vector<uint8_t>(doc->RuleTable(), doc->RuleTable() + T_SceneDocument::kRuleEntries), expected)
        << c.key << " " << c.value;
    const std::string logged = LoggedRecords();
    // The message must be present in the logged rows and absent in the others, so the countdown
    // row also proves that value 5 is accepted quietly.
    EXPECT_EQ(logged.find("no rule for key " + std::to_string(c.key) + " and value " + std::to_string(c.value)) !=
                  std::string::npos,
              c.logged)
        << c.key << " " << c.value << ": " << logged;
  }
}

TEST_F(SceneDocumentTest, ValueFiveKeepsTheDocumentInactiveUntilEightModeChanges) {
  doc_->SetHost(&host_);
  EXPECT_TRUE(doc_->IsActive());
  doc_->SetRule(13, 5);
  EXPECT_EQ(doc_->Countdown(), 8);
  int32_t mode = 1;
  EXPECT_FALSE(doc_->SetMode(&mode));  // from no mode: not counted
  EXPECT_TRUE(doc_->UpdateActive());
  EXPECT_FALSE(doc_->IsActive());
  for (int change = 1; change <= 8; ++change) {
    // Switching between 1 and 2 makes each call a real change. The countdown goes from 8 to 0 over
    // the loop, so the document stays inactive after changes 1 to 7 and is active again after
    // change 8.
    mode = mode == 1 ? 2 : 1;
    EXPECT_TRUE(doc_->SetMode(&mode));
    doc_->UpdateActive();
    EXPECT_EQ(doc_->IsActive(), change == 8) << "after change " << change;
  }
  // A zero mode ends a countdown at once.
  doc_->SetRule(13, 5);
  mode = 0;
  doc_->SetMode(&mode);
  EXPECT_EQ(doc_->Countdown(), 0);
}

TEST_F(SceneDocumentTest, ActiveVerdictsAgainstModeBitsAndHostByteFour) {
  // The host has the focus, so entry 0 (key 11) decides.
  host_.state[kHostFocus] = 1;
  // Value 4 lets modes 2 and 4 through, value 6 (verdict 5) lets 2 and 8 through, and value 7
  // (verdict 6) refuses 8 but accepts 1 and 16. These verdicts count only when byte 4 and the mode
  // are both nonzero; verdicts 1 to 3 are tested with both at zero.
  const struct {
    int32_t value;  // the rule value of key 11
    int32_t mode;
    uint8_t mode_rules;  // host byte 4
    bool active;
  } cases[] = {
      {4, 2, 1, true},  {4, 4, 1, true},   {4, 8, 1, false}, {4, 1, 1, false},
      {4, 8, 0, true},  // without byte 4 the enabled flag stands
      {4, 0, 1, true},  // without a mode as well
      {6, 8, 1, true},  {6, 2, 1, true},   {6, 1, 1, false}, {6, 16, 1, false},
      {7, 8, 1, false}, {7, 1, 1, true},   {7, 16, 1, true},  {7, 4, 0, true},
      {3, 0, 0, false},  // verdict 3 alone
      {2, 0, 0, false},  // verdict 2 without verdict 1
      {1, 0, 0, true},   // verdict 1 alone
  };
  for (const auto& c : cases) {
    T_Ref<T_SceneDocument> doc = T_SceneDocument::Create();
    T_ElementHost host = host_;
    host.state[kHostModeRules] = c.mode_rules;
    doc->SetRule(11, c.value);
    doc->SetMode(&c.mode);
    // The host is attached last, and IsActive is read without a call to UpdateActive, so SetHost
    // itself has to work out the activity from the rule and mode already set.
    doc->SetHost(&host);
    EXPECT_EQ(doc->IsActive(), c.active) << "value " << c.value << " mode " << c.mode << " byte 4 "
                                         << int(c.mode_rules);
  }
  // Verdict 2 with verdict 1 (another entry) leaves the document active.
  T_Ref<T_SceneDocument> doc = T_SceneDocument::Create();
  // Key 11 puts verdict 2 in entry 0 and key 14 puts verdict 1 in entry 3. The row {2, 0, 0,
  // false} above shows the first one alone making the document inactive.
  doc->SetRule(11, 2);
  doc->SetRule(14, 1);
  doc->SetHost(&host_);
  EXPECT_TRUE(doc->IsActive());
  // Disabling always wins.
  doc->SetEnabled(false);
  EXPECT_FALSE(doc->IsActive());
}

TEST_F(SceneDocumentTest, NextSelectedIdWalksTheListAfterTheGivenElement) {
  for (int32_t id : {1, 2, 3, 4}) doc_->AddMarker(10.0 * id, 0, id, 0);
  doc_->SelectElement(2, true);
  doc_->SelectElement(4, true);
  const struct {
    // -1 as input means start at the front, and -1 as the answer means nothing further is
    // selected. A loop that feeds answers back in must stop at -1, or it starts over. An unknown
    // identifier such as 99 also gives -1.
    int32_t after, answer;
  } cases[] = {{-1, 2}, {2, 4}, {1, 2}, {4, -1}, {99, -1}};
  for (const auto& c : cases) EXPECT_EQ(doc_->NextSelectedId(c.after), c.answer) << c.after;
  EXPECT_EQ(doc_->CountSelected(), 2);
  doc_->SelectAll(false);
  EXPECT_EQ(doc_->NextSelectedId(-1), -1);
}

TEST_F(SceneDocumentTest, AnElementUnderConstructionIsFoundButNotCountedOrDrawn) {
  doc_->SetHost(&host_);
  doc_->BeginPath(7, true);
  doc_->AddPoint(1, 2);
  doc_->AddPoint3(8, 9, 5);
  // Selecting by identifier reaches the unfinished element too, and the selection survives
  // EndElement: CountSelected goes from 0 to 1 once the path joins the list.
  doc_->SelectElement(7, true);
  T_SceneElement* current = doc_->CurrentElement();
  ASSERT_NE(current, nullptr);
  EXPECT_TRUE(doc_->HasElement(7));
  EXPECT_TRUE(doc_->IsElementSelected(7));
  EXPECT_EQ(doc_->Count(), 0);
  EXPECT_EQ(doc_->CountSelected(), 0);
  EXPECT_EQ(current->Visual(), nullptr);
  // EndElement moves the path into the list, empties the current slot and hands its first argument
  // to the element, which records it as finished.
  doc_->EndElement(3, 0, 0);
  EXPECT_EQ(doc_->CurrentElement(), nullptr);
  ASSERT_EQ(doc_->Count(), 1);
  EXPECT_EQ(Element(0)->kind, "closed path");
  EXPECT_EQ(Element(0)->finished, 3);
  EXPECT_EQ(doc_->CountSelected(), 1);
  EXPECT_NE(Element(0)->Visual(), nullptr);
  EXPECT_EQ(RefCount(Element(0)), 1u);  // the list's reference only
}

TEST_F(SceneDocumentTest, BoundsAreZerosWhenEmptyOrDisabledElseTheVisibleUnion) {
  EXPECT_EQ(Bounds(), (std::vector<double>{0, 0, 0, 0}));
  doc_->AddMarker(10, 20, 1, 0);    // 5..15, 15..25
  doc_->AddMarker(-30, 40, 2, 0);   // -35..-25, 35..45
  doc_->AddMarker(500, 500, 3, 0);  // hidden below
  doc_->SetElementFlag5(3, false);
  // The union of the first two boxes: left is the smaller of 5 and -35, top the smaller of 15 and
  // 35, right the larger of 15 and -25, bottom the larger of 25 and 45. The hidden third marker
  // would have pushed right and bottom to 505.
  EXPECT_EQ(Bounds(), (std::vector<double>{-35, 15, 15, 45}));
  // The bounds were just read, so this catches a stale cached result: marker 1 now spans 105 to
  // 115 and the right edge must follow.
  doc_->MoveElement(1, {100, 0, 0});  // moves mark the bounds stale
  EXPECT_EQ(Bounds(), (std::vector<double>{-35, 15, 115, 45}));
  doc_->SetEnabled(false);
  EXPECT_EQ(Bounds(), (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(SceneDocumentTest, CreationByKindAndTheDrawingState) {
  doc_->SetDrawColor(1, 2, 3, 4);
  doc_->SetNextId(9);
  Logger_ClearRecords();
  // A refused kind must leave no trace but the log record: no element and no change mark.
  doc_->CreateElementByKind(0, 0, 4, nullptr);
  EXPECT_NE(LoggedRecords().find("no element of kind 4"), std::string::npos) << LoggedRecords();
  EXPECT_EQ(doc_->Count(), 0);
  EXPECT_FALSE(doc_->IsChanged());
  int data = 0;
  doc_->CreateElementByKind(50, 60, 1, &data);
  EXPECT_TRUE(doc_->IsRealised());
  EXPECT_FALSE(doc_->IsChanged());  // handle kinds do not count as changes
  doc_->CreateElementByKind(0, 0, 3, nullptr);  // a text without data: no element, still a change
  EXPECT_EQ(doc_->Count(), 1);
  EXPECT_TRUE(doc_->IsChanged());
  doc_->CreateElementByKind(0, 0, 3, &data);
  doc_->AddLabel(1, 1, "label", 2);
  doc_->BeginFreePath();
  doc_->EndElement(0, 0, 0);
  doc_->BeginEdgeMarker(12);
  doc_->EndElement(0, 0, 0);
  // The next identifier does not advance by itself, so handle, text, label and free path all get
  // 9. The edge marker takes 12 from its own argument.
  EXPECT_EQ(Ids(), (std::vector<int32_t>{9, 9, 9, 9, 12}));
  EXPECT_EQ(Element(0)->kind, "handle");
  EXPECT_EQ(Element(0)->box.left, 45);
  EXPECT_EQ(Element(2)->kind, "label");
  EXPECT_EQ(Element(4)->kind, "edge marker");
  // This is a reference into the document, so the later checks see the effects of
  // SetDirectionNormalized and Clear without fetching the state again.
  const T_DrawingState& s = doc_->DrawingState();
  EXPECT_EQ(std::vector<int>(s.colour, s.colour + 4), (std::vector<int>{1, 2, 3, 4}));
  // The vector (3, 0, 4) has length 5, which gives 0.6, 0 and 0.8.
  doc_->SetDirectionNormalized(3, 0, 4);
  EXPECT_DOUBLE_EQ(s.direction[0], 0.6);
  EXPECT_DOUBLE_EQ(s.direction[2], 0.8);
  doc_->Clear();
  EXPECT_EQ(doc_->Count(), 0);
  EXPECT_FALSE(doc_->IsChanged());
  EXPECT_FALSE(doc_->IsRealised());
  EXPECT_EQ(s.id, 0);
}

TEST_F(SceneDocumentTest, AMarkerStyleStaysInTheStateForLaterElements) {
  doc_->AddMarker(0, 0, 1, 6);
  doc_->BeginPath(2, false);
  doc_->EndElement(0, 0, 0);
  // The path was given no style of its own; its records take the 6 that AddMarker left in the
  // drawing state.
  EXPECT_EQ(Element(1)->Record(0).style, 6);
  EXPECT_EQ(Element(1)->Record(3).style, 6);
}

TEST_F(SceneDocumentTest, ClonesCopyTheDocumentAndGiveElementsIdentifierZeroAndTheIdentity) {
  double shifted[16];
  SetIdentity4(shifted);
  shifted[12] = 100;
  // The transform must be set before the marker is added, since an element takes it from the
  // drawing state. Only then does the identity found in the clone prove a reset.
  doc_->SetTransform(shifted);
  doc_->AddMarker(0, 0, 5, 0);
  doc_->SetElementDepth(5, 2.5f);
  // The final argument, 2, picks record 1 and leaves record 0 alone, which the checks on the clone
  // confirm.
  doc_->SetElementColor(5, 255, 1, 2, 3, 2);
  doc_->SetOrderKey(4);
  doc_->SetRule(15, 3);
  EXPECT_EQ(Element(0)->Transform()[12], 100);
  T_Ref<T_SceneDocument> copy = doc_->Clone();
  ASSERT_TRUE(copy);
  EXPECT_EQ(RefCount(copy.Get()), 1u);
  EXPECT_EQ(copy->GetOrderKey(), 4);
  // Key 15 belongs to entry 6, as in the rule table test.
  EXPECT_EQ(copy->RuleTable()[6], 3);
  EXPECT_TRUE(copy->IsChanged());
  ASSERT_EQ(copy->Count(), 1);
  T_SceneElement* element = copy->ElementAt(0);
  EXPECT_EQ(element->Id(), 0);
  EXPECT_TRUE(IsIdentity4(element->Transform()));
  EXPECT_EQ(element->GetDepth(), 2.5f);
  EXPECT_EQ(element->Record(1).r, 1);
  EXPECT_EQ(element->Record(0).a, 0);
  EXPECT_TRUE(IsIdentity4(copy->DrawingState().transform));
}

// A collector that keeps the kinds it is handed and stops after `limit`.
class T_Collector : public IDC_HitCollector {
 public:
  void AddHit(T_SceneDocument*, T_SceneElement* element) override {
    kinds.push_back(static_cast<T_TestElement*>(element)->kind);
  }
  bool Continue() override { return static_cast<int>(kinds.size()) < limit; }
  std::vector<std::string> kinds;
  int limit = 100;
};

TEST_F(SceneDocumentTest, HitTestWithCollectorModeAndFilter) {
  T_Collector collector;
  // The depth range starts inverted, lowest at 1e9 and highest at -1e9, so that the first hit
  // replaces both ends.
  T_HitQuery query{&collector, 10, 10, 1e9f, -1e9f, 0, kFilterAll};
  doc_->AddMarker(10, 10, 1, 0);
  doc_->AddLabel(12, 12, "x", 0);  // identifier 1 as well, from the state
  doc_->AddMarker(100, 100, 2, 0);
  doc_->SetElementDepth(1, 3.0f);  // the marker: the first element with identifier 1
  doc_->HitTest(&host_, &query);
  EXPECT_TRUE(collector.kinds.empty()) << "not active without a host of its own";
  doc_->SetHost(&host_);
  doc_->HitTest(nullptr, &query);
  EXPECT_EQ(collector.kinds, (std::vector<std::string>{"marker", "label"}));
  EXPECT_EQ(query.lowest_depth, 0.0f);  // the label's depth
  EXPECT_EQ(query.highest_depth, 3.0f);
  collector.kinds.clear();
  collector.limit = 1;
  // In mode 1 the collector's Continue ends the search: with a limit of 1 the marker is taken and
  // the label, though also hit, is not handed over.
  query.mode = 1;
  doc_->HitTest(nullptr, &query);
  EXPECT_EQ(collector.kinds, (std::vector<std::string>{"marker"}));
  collector.kinds.clear();
  collector.limit = 100;
  query.mode = 0;
  query.filter = kFilterOption1;
  // Identifier 1 is shared, and the call reaches only the first element that has it. The label
  // keeps its flag unset and drops out of the filtered result.
  doc_->SetElementFlag4(1, true);  // the marker's first option flag
  doc_->HitTest(nullptr, &query);
  EXPECT_EQ(collector.kinds, (std::vector<std::string>{"marker"}));
  collector.kinds.clear();
  query.filter = 9;
  Logger_ClearRecords();
  doc_->HitTest(nullptr, &query);
  // An unknown filter is logged and then lets both elements through, as kFilterAll does.
  EXPECT_EQ(collector.kinds.size(), 2u);
  EXPECT_NE(LoggedRecords().find("unknown hit filter 9"), std::string::npos);
}

TEST_F(SceneDocumentTest, InvalidatingOnTheHostGrowsTheBoxUnlessAPressOrMenuIsUnderWay) {
  doc_->SetHost(&host_);
  doc_->AddMarker(50.7, 40.2, 1, 0);  // 45.7..55.7, 35.2..45.2
  const struct {
    uint8_t pressed, menu;
    bool invalidated;
  } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
  for (const auto& c : cases) {
    // A new gadget host for each row starts without an erase region, so what the region holds
    // comes from this row alone.
    T_Own<T_GadgetHost> gadgets = T_GadgetHost::Create(&window_);
    T_ElementHost host{gadgets.Get(), nullptr, nullptr, {0, 1, c.pressed, c.menu, 1}};
    doc_->SetHost(&host);
    doc_->InvalidateElement(1);
    RECT box{};
    const int kind = GetRgnBox(gadgets->EraseRegion(), &box);
    if (!c.invalidated) {
      EXPECT_TRUE(gadgets->EraseRegion() == nullptr || kind == NULLREGION) << Text(box);
      continue;
    }
    // Truncated, grown by 24 and 8; the painter adds its one-pixel margin
    // and makes right and bottom exclusive.
    EXPECT_TRUE(SameRect(box, RECT{45 - 24 - 1, 35 - 8 - 1, 55 + 24 + 2, 45 + 8 + 2})) << Text(box);
  }
  doc_->SetHost(nullptr);
}

int32_t Handled(T_CanvasEvent* event, const T_CanvasFunctionTable*) {
  // DispatchEvent fills in user with the pointer given to AddListener; the event itself starts
  // with null there.
  ++*static_cast<int*>(event->user);
  return 1;
}

TEST_F(SceneDocumentTest, EventsReachListenersOnlyWithAHostAndCarryTheDocument) {
  int calls = 0;
  T_Listener* listener = doc_->AddListener(Handled, &calls);
  ASSERT_NE(listener, nullptr);
  T_CanvasEvent event{kActionKey, 0, 'a', nullptr, nullptr};
  EXPECT_EQ(doc_->DispatchEvent(&event), 0);
  doc_->SetHost(&host_);
  EXPECT_EQ(doc_->DispatchEvent(&event), 1);
  EXPECT_EQ(event.source, doc_.Get());
  listener->SetEnabled(false);
  EXPECT_EQ(doc_->DispatchEvent(&event), 0);
  // Of the three dispatches, only the one with a host and an enabled listener got through.
  EXPECT_EQ(calls, 1);
  doc_.Reset();  // the document detaches the listener, which the client still holds
  EXPECT_FALSE(listener->IsAttached());
  // AddListener gives the caller a reference of its own, which keeps the listener usable after the
  // document has gone and has to be released here.
  listener->Release();
}

// A listener may release the document's last reference; the listeners after
// it are still told of a live document, which ends once the walk is over.
// Nested: the first listener dispatches the event again before it releases.
struct T_EndingWalk {
  T_Ref<T_SceneDocument>* document;
  bool nested;
  T_Listener* first = nullptr;
  int later_calls = 0;
  int later_calls_after_the_end = 0;
};

int32_t ReleaseTheDocument(T_CanvasEvent* event, const T_CanvasFunctionTable*) {
  auto* walk = static_cast<T_EndingWalk*>(event->user);
  // The nested flag stays set, so this relies on the inner walk passing over a listener that is
  // still running; otherwise the recursion would not end.
  if (walk->nested) (*walk->document)->DispatchEvent(event);
  walk->document->Reset();
  return 0;
}

int32_t CountLaterCall(T_CanvasEvent* event, const T_CanvasFunctionTable*) {
  auto* walk = static_cast<T_EndingWalk*>(event->user);
  ++walk->later_calls;
  // The document detaches its records when it ends.
  if (!walk->first->IsAttached()) ++walk->later_calls_after_the_end;
  return 0;
}

TEST_F(SceneDocumentTest, AListenerReleasingTheDocumentLeavesTheWalkALiveDocument) {
  for (bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "nested" : "plain");
    T_Ref<T_SceneDocument> document = T_SceneDocument::Create();
    ASSERT_TRUE(document);
    document->SetHost(&host_);
    T_EndingWalk walk{&document, nested};
    walk.first = document->AddListener(ReleaseTheDocument, &walk);
    T_Listener* later = document->AddListener(CountLaterCall, &walk);
    ASSERT_NE(walk.first, nullptr);
    ASSERT_NE(later, nullptr);
    // The listener empties the reference during the dispatch, so the call goes through a raw
    // pointer taken beforehand. The pointer must not be used once DispatchEvent has returned,
    // because the document ends with the walk.
    T_SceneDocument* raw = document.Get();
    T_CanvasEvent event{kActionKey, 0, 'a', nullptr, nullptr};
    EXPECT_EQ(raw->DispatchEvent(&event), 0);
    EXPECT_FALSE(document);
    // In the nested case the later listener is called once by the inner walk and once by the outer
    // one.
    EXPECT_EQ(walk.later_calls, nested ? 2 : 1);
    EXPECT_EQ(walk.later_calls_after_the_end, 0);
    EXPECT_FALSE(walk.first->IsAttached()) << "the document ended after the walk";
    walk.first->Release();
    later->Release();
  }
}

}  // namespace
}  // namespace canvas_test
