#include "project_tree.h"

#include "base/comref.h"
#include "foreign_library.h"
#include "kcom/kcom.h"
#include "timeline_wiring.h"
#include "veltra_holders.h"

namespace project_ns {
namespace {

void Require(int answer) {
  if (answer == 0) FailStep();
}

class T_TreeBuilder {
 public:
  T_TreeBuilder(Veltra_Iterator project, TreeMode mode, int32_t application_type)
      : project_(project), creating_(mode == TreeMode::kCreate), application_type_(application_type) {}

  void Build() {
    BuildEnvironment();
    BuildSettings();
    if (creating_) BuildTimeline();
    BuildMasterColumnLink();
    Dir(project_, "undo");
  }

 private:
  // The directory at the name, made when missing.
  static IteratorHolder Dir(Veltra_Iterator at, const char* name) {
    IteratorHolder dir(Veltra_AllocMakeDir_tpsi(at, nullptr, name, 0));
    if (!dir) FailStep();
    return dir;
  }

  // Whether a node that repair makes only when missing is to be made.
  bool ToMake(Veltra_Iterator at, const char* name) const {
    return creating_ || Veltra_IsExists_tps(at, nullptr, name) != 1;
  }

  void BuildEnvironment() {
    IteratorHolder env = Dir(project_, "env");
    IteratorHolder basic = Dir(env.get(), ".basic");
    if (ToMake(basic.get(), "gvs")) Require(Veltra_MakeString_tpss(basic.get(), nullptr, "gvs", "gui.rgvs"));
  }

  void BuildSettings() {
    IteratorHolder settings = Dir(project_, "settings");
    IteratorHolder piece = Dir(settings.get(), "piece");
    if (creating_)
      Require(Veltra_MakeLink_tpsps(piece.get(), nullptr, "gvs", nullptr, "/runobj/mainwin.gvs"));
    if (application_type_ == kApplicationWithMasterColumn) BuildMasterColumn(piece.get());
  }

  void BuildMasterColumn(Veltra_Iterator piece) {
    IteratorHolder column = Dir(piece, "master.column");
    if (ToMake(column.get(), "glyph")) BuildGlyph(column.get());
    IteratorHolder metric = Dir(column.get(), "metric");
    if (ToMake(metric.get(), "alignment.x"))
      Require(Veltra_Make32Bit_tpsi(metric.get(), nullptr, "alignment.x", 0));
  }

  static void BuildGlyph(Veltra_Iterator column) {
    const T_ForeignLibrary composer = T_ForeignLibrary::Open("object.composer");
    // Whether the composer made the glyph shows in the handle it gives.
    composer.Call<int32_t>(kWordMakeNode, column, static_cast<Veltra_Path>(nullptr), "glyph");
    T_ForeignNodeHandle glyph(composer, column, "glyph");
    composer.Call<int32_t>(kWordInitGlyph, glyph.Get());
  }

  void BuildTimeline() {
    const T_ForeignLibrary timeline = T_ForeignLibrary::Open("object.timeline");
    // A "timeline" that was there before this call is not this call's to
    // remove when the step fails.
    const bool existed = Veltra_IsExists_tps(project_, nullptr, "timeline") == 1;
    try {
      Require(timeline.Call<int32_t>(kWordMakeNode, project_, static_cast<Veltra_Path>(nullptr), "timeline"));
      T_ForeignNodeHandle handle(timeline, project_, "timeline");
      if (application_type_ == kApplicationWithMasterColumn) {
        Require(timeline.Call<int32_t>(kWordInitTimeline, handle.Get(), 0));
      } else if (application_type_ == kApplicationWiredTimeline) {
        WireThrough(timeline, handle.Get());
      }
    } catch (...) {
      if (!existed) Veltra_Remove_tpsi(project_, nullptr, "timeline", 1);
      throw;
    }
  }

  static void WireThrough(const T_ForeignLibrary& timeline, void* handle) {
    const T_ComRef<interface_kcom_ns::IDC_Unknown> object(
        timeline.Call<interface_kcom_ns::IDC_Unknown*>(kWordTimelineObject, handle));
    if (!object) FailStep();
    Require(WireTimeline(object.get()));
  }

  void BuildMasterColumnLink() {
    IteratorHolder settings = Dir(project_, "timeline/settings");
    // Relative to the project node, so that it keeps working when the
    // project is copied, moved, or saved and loaded elsewhere (the data tree
    // would name the project node by its absolute path).
    if (ToMake(settings.get(), "master.column")) {
      Require(Veltra_MakeLink_tpsps(settings.get(), nullptr, "master.column", nullptr,
                                    "../../settings/piece/master.column"));
    }
  }

  Veltra_Iterator project_;
  bool creating_;
  int32_t application_type_;
};

}  // namespace

void BuildProjectTree(Veltra_Iterator project, TreeMode mode, int32_t application_type) {
  T_TreeBuilder(project, mode, application_type).Build();
}

}  // namespace project_ns
