// The support library's 40 entry points, in the fixed order of the binding's
// table. Arguments follow the letters of each name: h instance handle, g GUI
// handle, a pointer, i int32, s text or buffer.
#ifndef QLLIB_QL_ENTRIES_H
#define QLLIB_QL_ENTRIES_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "qllib/ql_records.h"

// X(index, name, result, parameter list)
#define QL_ENTRY_LIST(X)                                                                    \
  X(0, Ql_Version, int32_t, (void))                                                         \
  X(1, Ql_NewInstance, QlInstanceHandle, (void))                                            \
  X(2, Ql_Free_h, int32_t, (QlInstanceHandle))                                              \
  X(3, Ql_ObtainPrj_hai, int32_t, (QlInstanceHandle, const void*, int32_t))                 \
  X(4, Ql_ObtainPrj_hi, int32_t, (QlInstanceHandle, int32_t))                               \
  X(5, Ql_ObtainPrjFileName_hs, int32_t, (QlInstanceHandle, const char*))                   \
  X(6, Ql_ReleasePrj_h, int32_t, (QlInstanceHandle))                                        \
  X(7, Ql_BeginRenderDef_h, int32_t, (QlInstanceHandle))                                    \
  X(8, Ql_SetRenderInput_ha, int32_t, (QlInstanceHandle, const QlImageDesc*))               \
  X(9, Ql_SetRenderOutput_ha, int32_t, (QlInstanceHandle, const QlImageDesc*))              \
  X(10, Ql_SetRenderInfo_ha, int32_t, (QlInstanceHandle, const QlRenderInfo*))              \
  X(11, Ql_Render_h, int32_t, (QlInstanceHandle))                                           \
  X(12, Ql_Render_hi, int32_t, (QlInstanceHandle, int32_t))                                 \
  X(13, Ql_GetNumOfStorePrj_h, int32_t, (QlInstanceHandle))                                 \
  X(14, Ql_ReadPrjStore_hiisi, int32_t, (QlInstanceHandle, int32_t, int32_t, void*, int32_t)) \
  X(15, Ql_NewGui, QlGuiHandle, (void))                                                     \
  X(16, Ql_Free_g, int32_t, (QlGuiHandle))                                                  \
  X(17, Ql_SetLink_gh, int32_t, (QlGuiHandle, QlInstanceHandle))                            \
  X(18, Ql_Apply_g, int32_t, (QlGuiHandle))                                                 \
  X(19, Ql_GetGernerationID_g, int32_t, (QlGuiHandle))                                      \
  X(20, Ql_GetPrjInfo_ha, int32_t, (QlInstanceHandle, QlPrjInfo*))                          \
  X(21, Ql_RenderPart_haai, int32_t, (QlInstanceHandle, void*, void*, int32_t))             \
  X(22, Ql_DoEdit_ga, int32_t, (QlGuiHandle, const QlEditInfo*))                            \
  X(23, Ql_Read_giisi, int32_t, (QlGuiHandle, int32_t, int32_t, void*, int32_t))            \
  X(24, Ql_Write_giisi, int32_t, (QlGuiHandle, int32_t, int32_t, const void*, int32_t))     \
  X(25, Ql_GetPrjInfo_ga, int32_t, (QlGuiHandle, void*))                                    \
  X(26, Ql_ImageHandler_gaa, int32_t, (QlGuiHandle, void*, void*))                          \
  X(27, Ql_Flush, int32_t, (void))                                                          \
  X(28, Ql_Slie_i, int32_t, (int32_t))                                                      \
  X(29, Ql_SetV_iai, int32_t, (int32_t, const void*, int32_t))                              \
  X(30, Ql_ImageHandler_gisaa, int32_t, (QlGuiHandle, int32_t, const void*, QlImageCallback, void*)) \
  X(31, Ql_SetPreviewRInfo_ga, int32_t, (QlGuiHandle, void*))                               \
  X(32, Ql_SetPreviewImage_ga, int32_t, (QlGuiHandle, void*))                               \
  X(33, Ql_GraphicsMemSize, int64_t, (void))                                                \
  X(34, Ql_SetNotify_gaia, int32_t, (QlGuiHandle, QlNotifyCallback, int32_t, void*))        \
  X(35, Ql_CancelEdit_gi, int32_t, (QlGuiHandle, int32_t))                                  \
  X(36, Ql_SendCmd_gi, int32_t, (QlGuiHandle, int32_t))                                     \
  X(37, Ql_VPrintf, int32_t, (const char*, va_list))                                        \
  X(38, Ql_VPrintf_h, int32_t, (QlInstanceHandle, const char*, va_list))                    \
  X(39, Ql_VPrintf_g, int32_t, (QlGuiHandle, const char*, va_list))

// Each row of the list becomes one function pointer type named after the entry: row 2 turns into
// `using Ql_Free_h_fn = int32_t(*)(QlInstanceHandle);`. The parameter list carries its own
// parentheses in the row, so its commas don't split it into further macro arguments. The index is
// unused here, but the macro must still accept it because the list hands four arguments to
// whatever X it is given.
#define QL_DECLARE_ENTRY_TYPE(index, name, result, params) using name##_fn = result(*) params;
// These aliases have to come before the table, whose fields are declared with them.
QL_ENTRY_LIST(QL_DECLARE_ENTRY_TYPE)
#undef QL_DECLARE_ENTRY_TYPE

// The bound entry points; null where unbound.
struct QlEntryTable {
// The field takes the entry's plain name and the alias made above, so a call through the table is
// checked against the parameters in the list.
#define QL_DECLARE_ENTRY_FIELD(index, name, result, params) name##_fn name;
  // Fields are laid out in the order of the rows, not by the index written in them; the checks
  // below tie the two together.
  QL_ENTRY_LIST(QL_DECLARE_ENTRY_FIELD)
#undef QL_DECLARE_ENTRY_FIELD
};

// Written by hand, so it has to change together with the list. It also sizes the name array, where
// an initialiser with too few names would still compile and leave null pointers at the end.
constexpr int kQlEntryCount = 40;
// Entries 0 to 32 must be present for a library to bind; 33 to 39 may be missing.
constexpr int kQlRequiredEntryCount = 33;

// With 8-byte pointers this is 40 * 8 = 320 bytes. A row added without raising the count gives 328
// and stops the build. Equal sizes also rule out padding, so slot i lies at i * 8.
static_assert(sizeof(QlEntryTable) == kQlEntryCount * sizeof(void*), "one pointer per entry");
// Catches what the total size can't: a skipped, repeated or swapped index. Row 33, for example,
// must lie at byte 264. Rows moved and renumbered together still pass, so the order of the names
// has to be kept in step by hand.
#define QL_CHECK_ENTRY_PLACE(index, name, result, params) \
  static_assert(offsetof(QlEntryTable, name) == (index) * sizeof(void*), #name " out of place");
// Expanded after the struct is closed, since offsetof needs the complete type; a failing row
// reports its own entry name.
QL_ENTRY_LIST(QL_CHECK_ENTRY_PLACE)
#undef QL_CHECK_ENTRY_PLACE

// The entry names in table order, without the leading underscore.
extern const char* const kQlEntryNames[kQlEntryCount];

#endif  // QLLIB_QL_ENTRIES_H
