// What the panel tests and the panel tool share: components made through
// the companion, interfaces asked of them, and texts read from the tree.
#ifndef SPFGUI_TESTS_PANEL_SUPPORT_H_
#define SPFGUI_TESTS_PANEL_SUPPORT_H_

#include <string>

#include "kcom/component.h"
#include "kcom/tree_holders.h"
#include "kcom/tree_interfaces.h"
#include "spfgui/panel_interfaces.h"
#include "veltratandem/tandem_components.h"

namespace panel_test {

using interface_kcom_ns::IDC_Unknown;
using Ref = IDC_AutoSPtr<IDC_Unknown>;

// A new component of the class through the companion, or an empty holder.
inline Ref Make(const interface_kcom_ns::IDC_NamedGUID& record, IDC_Unknown* context) {
  IDC_Unknown* made = nullptr;
  Veltra_QKCom_aaa(&record.guid, &made, context);
  return Ref(made);
}

// A list or element handed out through an out argument.
template <class Fn>
Ref Out(Fn&& fn) {
  IDC_Unknown* out = nullptr;
  fn(&out);
  return Ref(out);
}

template <class I>
IDC_AutoSPtr<I> As(const Ref& object) {
  return kcom::QueryAs<I>(object.Get());
}

inline std::string ReadText(Veltra_Iterator node, const char* path) {
  char buffer[256] = {};
  if (Veltra_ReadString_tpssi(node, nullptr, path, buffer, sizeof(buffer)) == 0) return "(none)";
  return buffer;
}

// The group of a gadget's settings, "(none)" without.
inline std::string GadgetGroup(const Ref& gadget) {
  IDC_AutoSPtr<veltra_ns::T_AllocIterator> node = As<veltra_ns::T_AllocIterator>(gadget);
  if (!node) return "(no node)";
  kcom::IteratorHolder iterator(node->AllocIterator());
  return ReadText(iterator.get(), "settings/gadget");
}

}  // namespace panel_test

#endif  // SPFGUI_TESTS_PANEL_SUPPORT_H_
