// The record a top-level window keeps beside its element fields, shared by
// the files that make up the window: its properties, its message map and its
// run loop.
#pragma once

#include <windows.h>

#include "gui/menu.h"
#include "gui/window.h"

namespace intui_gui {

// The window record: what a window keeps beside its element fields.
struct IDC_WindowRecord : IDC_DefaultPoolObject {
  explicit IDC_WindowRecord(IDC_NativeWindow* owner) : window(owner), services(owner) {}

  IDC_NativeWindow* window;
  IDC_WindowServices services;
  HWND tooltip = nullptr;
  T_String title;
  T_String tooltip_text;
  T_WString tooltip_wide;
  void* menu_root = nullptr;
  HMENU menu = nullptr;
  IDC_MenuBar menu_bar;
  int16_t last_client_width = 0;
  int16_t last_client_height = 0;
  int32_t timer_interval_us = 0;
  IDC_TimerQueue* timer_queue = nullptr;
  HCURSOR busy_cursor = nullptr;
  IDC_SizePair min_size{0, 0};
  IDC_SizePair max_size{kUnbounded, kUnbounded};
  HWND owner = GetDesktopWindow();
  int32_t kind = kWindowMain;
  IDC_NativeWindow* owner_window = nullptr;
  struct Icon {
    IDC_ImageRef image;
    uint16_t resource;
    HICON in_use;  // made from the image list; this record's to destroy
  } icons[2] = {};
  uint8_t busy_state = 0;
  uint8_t modal_count = 0;
  uint8_t capture_count = 0;
  int16_t popup_sequence = 0;
  bool enabled_mirror = true;
  bool minimized = false;
  bool focus_list_registered = false;
  intui_msg::IDC_Ref<intui_msg::IDC_HandlerList> key_handlers;
  intui_msg::IDC_Ref<intui_msg::IDC_InputEvent> event;
  intui_msg::IDC_Ref<intui_msg::IDC_EventMessage> message;
  intui_msg::IDC_Ref<intui_msg::IDC_HandlerList> focus_list;
  int32_t qualifiers = 0;
};

inline bool IsPaletteKind(int32_t kind) {
  return kind == kWindowPalette || kind == kWindowSizablePalette;
}

// The sequence number of the palette opened last; a palette that loses
// activation closes only when it is still the newest. GUI thread only.
inline int16_t g_popup_counter = 0;

}  // namespace intui_gui
