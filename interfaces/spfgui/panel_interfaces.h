// The panels library's components as their users see them: the class
// identifiers of the tab, the tab item and the gadget, their primary
// interfaces and the lists through which a tab and a tab item hand out their
// children. Each table begins with the five operations of IDC_Unknown.
#ifndef SPFGUI_PANEL_INTERFACES_H_
#define SPFGUI_PANEL_INTERFACES_H_

#include <cstdint>

#include "kcom/kcom.h"

// The three classes, in the order of the library's entries.
namespace kcom_ns {
inline constexpr interface_kcom_ns::IDC_NamedGUID GUID_SpfGuiTab = {
    {0x230EB2C5, 0x3EF1, 0x4E93, {0x89, 0x80, 0x33, 0x1B, 0xF9, 0xC6, 0x6E, 0x60}}, "kcom_ns::GUID_SpfGuiTab"};
}  // namespace kcom_ns

namespace libspfgui::lib_ns {
inline constexpr interface_kcom_ns::IDC_NamedGUID GUID_Prv_SpfGuiTabItem = {
    {0xF2585CE2, 0x656E, 0x4A4F, {0x96, 0x6E, 0x56, 0x05, 0xE5, 0xC0, 0x44, 0x4E}},
    "libspfgui:lib_ns::GUID_Prv_SpfGuiTabItem"};
inline constexpr interface_kcom_ns::IDC_NamedGUID GUID_Prv_SpfGuiEpVumComA = {
    {0x731865BE, 0xA505, 0x4F83, {0x96, 0xCC, 0xF9, 0xB2, 0x5E, 0x5D, 0x81, 0xF9}},
    "libspfgui:lib_ns::GUID_Prv_SpfGuiEpVumComA"};
}  // namespace libspfgui::lib_ns

namespace main_ns::kcom_ns {

// A gadget: one widget of a panel.
class T_SpfGuiGadget : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0x26EEE289, 0xFDBC, 0x4993, {0xA5, 0x73, 0x3C, 0x4E, 0x94, 0x9E, 0x74, 0x66}}, "main_ns::kcom_ns::T_SpfGuiGadget"};
  // The title in the user's language; false without a node.
  virtual bool GetTitle(char* buffer, int32_t size) = 0;
  virtual bool SetTitle(const char* title) = 0;
};

// The presets from which gadgets can be added.
class T_SpfGuiAvailGadgetList : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0xDAFF0CE5, 0x6FDF, 0x4DAF, {0x83, 0x5C, 0x03, 0xA1, 0xB7, 0x4E, 0xC4, 0xB5}},
      "main_ns::kcom_ns::T_SpfGuiAvailGadgetList"};
  virtual int32_t Count() = 0;
  virtual bool GetName(int32_t preset, char* buffer, int32_t size) = 0;
  virtual bool GetMenuText(int32_t preset, char* buffer, int32_t size) = 0;
};

// The gadgets of a tab item. Get binds the element to the item; New makes a
// gadget from a preset.
class T_SpfGuiGadgetList : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0x2FEBF712, 0xF648, 0x4C57, {0x86, 0xB3, 0x47, 0x0C, 0xBF, 0xB9, 0xB5, 0x93}},
      "main_ns::kcom_ns::T_SpfGuiGadgetList"};
  virtual int32_t Count() = 0;
  virtual bool Get(uint32_t index, interface_kcom_ns::IDC_Unknown** out) = 0;
  virtual bool New(interface_kcom_ns::IDC_Unknown** out, int32_t preset) = 0;
  virtual bool Remove(uint32_t index) = 0;
  virtual bool Move(uint32_t from, uint32_t to) = 0;
};

// A titled page of gadgets.
class T_SpfGuiTabItem : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0x120F32C8, 0x39AF, 0x4E66, {0x82, 0xD1, 0x95, 0x41, 0xAF, 0xB4, 0x13, 0x0B}}, "main_ns::kcom_ns::T_SpfGuiTabItem"};
  virtual bool GetTitle(char* buffer, int32_t size) = 0;
  virtual bool SetTitle(const char* title) = 0;
  virtual bool GetAvailGadgetList(interface_kcom_ns::IDC_Unknown** out) = 0;
  virtual bool GetGadgetList(interface_kcom_ns::IDC_Unknown** out) = 0;
};

// The tab items of a tab. Get binds the element to the tab.
class T_SpfGuiTabItemList : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0xAF98A6D8, 0x15B0, 0x411F, {0x8A, 0x5D, 0xB6, 0x1F, 0xCE, 0x6D, 0xED, 0xAC}},
      "main_ns::kcom_ns::T_SpfGuiTabItemList"};
  virtual int32_t Count() = 0;
  virtual bool Get(uint32_t index, interface_kcom_ns::IDC_Unknown** out) = 0;
  virtual bool New(interface_kcom_ns::IDC_Unknown** out) = 0;
  virtual bool Remove(uint32_t index) = 0;
  virtual bool Move(uint32_t from, uint32_t to) = 0;
};

// The kinds of tab items to choose from: none.
class T_SpfGuiAvailTabItemList : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0xE22EEB2D, 0x2F4B, 0x4A1F, {0xB7, 0x2D, 0xCE, 0x6A, 0x84, 0x8B, 0x60, 0xA2}},
      "main_ns::kcom_ns::T_SpfGuiAvailTabItemList"};
  virtual int32_t Count() = 0;
};

// The root of a panel; also the key under which its children are bound.
class T_SpfGuiTab : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0xE11D5027, 0x69B8, 0x426E, {0x9C, 0xAB, 0xB4, 0x5C, 0x99, 0xE6, 0x0E, 0xA6}}, "main_ns::kcom_ns::T_SpfGuiTab"};
  virtual bool GetAvailTabItemList(interface_kcom_ns::IDC_Unknown** out) = 0;
  virtual bool GetTabItemList(interface_kcom_ns::IDC_Unknown** out) = 0;
};

}  // namespace main_ns::kcom_ns

#endif  // SPFGUI_PANEL_INTERFACES_H_
