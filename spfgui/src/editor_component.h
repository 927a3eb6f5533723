// The designer's editors are components and GUIs in one object: a model
// answers its settings query with a new editor (the component, count 1 for
// the caller), the editor's MakeGui sets its controls up once and answers
// itself as the GUI, and that GUI holds a count on the editor until it is
// disposed. So the editor lives while its host or its GUI holds it.
#ifndef SPFGUI_SRC_EDITOR_COMPONENT_H_
#define SPFGUI_SRC_EDITOR_COMPONENT_H_

#include <cstddef>
#include <new>

#include "base/export_boundary.h"
#include "gui/gadget.h"
#include "kcom/component.h"

namespace spfgui_ns {

// `Editor` derives from this and provides `bool SetUp()`: builds the
// controls from the model, false when the model cannot be edited (then
// MakeGui answers null). `Tag::kRecord` is the class record.
template <class Editor, class Tag>
class TEditorComponent : public kcom::TComponent<Editor, main_ns::kcom_ns::T_MakeGui>, public main_ns::T_Gui {
 public:
  static const interface_kcom_ns::IDC_NamedGUID& ClassRecord() { return Tag::kRecord; }
  static kcom::T_ClassLock& ClassLock() {
    static kcom::T_ClassLock lock;
    return lock;
  }
  // Answers IDC_Unknown and T_MakeGui only.
  static constexpr bool kAnswersClassId = false;

  // The answer to the model's settings query: a new editor in *out, or null
  // with -1.
  static int32_t Answer(interface_kcom_ns::IDC_Unknown* model, interface_kcom_ns::IDC_Unknown** out) {
    Editor* editor = Editor::MakeObject(model);
    *out = editor != nullptr ? editor->Unknown() : nullptr;
    return editor != nullptr ? 0 : -1;
  }

  // Called by the host through the table: a set-up that raised answers
  // null, as a model that cannot be edited does, and hands out no count.
  main_ns::T_Gui* MakeGui() override {
    return seh_ns::CalledOperation(static_cast<main_ns::T_Gui*>(nullptr), [this]() -> main_ns::T_Gui* {
      if (!set_up_) {
        if (!static_cast<Editor*>(this)->SetUp()) return nullptr;
        set_up_ = true;
      }
      this->AddRef();
      return this;
    });
  }
  // The GUI's count on the editor goes.
  void Dispose() override {
    seh_ns::CalledOperation([this] { this->Release(); });
  }

  // Editors come from the default pool, as every toolkit gadget does.
  static void* operator new(size_t size, const std::nothrow_t&) noexcept { return main_ns::T_Gui::operator new(size); }
  static void operator delete(void* block) { main_ns::T_Gui::operator delete(block); }

 protected:
  TEditorComponent() = default;
  ~TEditorComponent() override = default;

  // Held by a command that runs the caller's code (the application base's
  // modal dialog, a popup menu): the host may dispose the designer
  // meanwhile, and the editor then ends as the command returns, not under
  // it. The control whose event ran the command learns it from its token.
  class T_CommandHold {
   public:
    explicit T_CommandHold(TEditorComponent* editor) : editor_(editor) { editor_->AddRef(); }
    ~T_CommandHold() { editor_->Release(); }
    T_CommandHold(const T_CommandHold&) = delete;
    T_CommandHold& operator=(const T_CommandHold&) = delete;

   private:
    TEditorComponent* editor_;
  };

 private:
  bool set_up_ = false;
};

}  // namespace spfgui_ns

#endif  // SPFGUI_SRC_EDITOR_COMPONENT_H_
