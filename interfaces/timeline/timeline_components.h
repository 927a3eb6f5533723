// The outside timeline library's component objects as the project library
// meets them when it wires a new project's timeline: the identifiers it
// asks for and the interfaces answered. Every table begins with the five
// operations of interface_kcom_ns::IDC_Unknown; each interface adds the
// operations below in this order.
#ifndef TIMELINE_TIMELINE_COMPONENTS_H_
#define TIMELINE_TIMELINE_COMPONENTS_H_

#include <cstdint>

#include "kcom/kcom.h"

namespace interface_kcom_ns {

// main_ns::kcom_ns::T_TimelineParam: the timeline parameters.
class IDC_TimelineParams : public IDC_Unknown {
 public:
  virtual int32_t SetParameter(int32_t id, int32_t kind, const void* data, int32_t size, int32_t flags) = 0;
};

// main_ns::kcom_ns::T_Query: makes objects by identifier.
class IDC_Query : public IDC_Unknown {
 public:
  virtual int32_t Create(const IDC_NamedGUID* what, IDC_Unknown** out, IDC_Unknown* argument) = 0;
};

// main_ns::kcom_ns::T_VumData.
class IDC_VumData : public IDC_Unknown {
 public:
  virtual int32_t SetParameter(int32_t id, const void* data, int32_t size, int32_t flags) = 0;
};

}  // namespace interface_kcom_ns

namespace kcom_ns {
inline constexpr interface_kcom_ns::IDC_NamedGUID GUID_TimelineObjectManager = {
    {0x62DD92FE, 0x0EA4, 0x428E, {0x90, 0x0C, 0x0A, 0x82, 0xC2, 0x99, 0xB8, 0x7C}},
    "kcom_ns::GUID_TimelineObjectManager"};
inline constexpr interface_kcom_ns::IDC_NamedGUID GUID_TimelineParam = {
    {0x1A2C8FC9, 0xA5AD, 0x4BE3, {0xBE, 0x12, 0xC7, 0x1B, 0x2C, 0x16, 0x99, 0x6D}},
    "kcom_ns::GUID_TimelineParam"};
inline constexpr interface_kcom_ns::IDC_NamedGUID GUID_TimelineSubVumostaV1 = {
    {0x2930D0F7, 0xA6E2, 0x48B7, {0xA9, 0x99, 0x1D, 0x19, 0x14, 0x93, 0x28, 0xB9}},
    "kcom_ns::GUID_TimelineSubVumostaV1"};
inline constexpr interface_kcom_ns::IDC_NamedGUID GUID_TimelineCreateObject = {
    {0xAF393472, 0xBA66, 0x4977, {0x92, 0xF0, 0x85, 0xAB, 0x4A, 0x7D, 0x9E, 0x1D}},
    "kcom_ns::GUID_TimelineCreateObject"};
}  // namespace kcom_ns

namespace main_ns::kcom_ns {
inline constexpr interface_kcom_ns::IDC_NamedGUID T_TimelineParam = {
    {0x745A91E7, 0x7234, 0x4F07, {0xB9, 0x0A, 0xDB, 0x2B, 0x2C, 0x8E, 0x82, 0x15}},
    "main_ns::kcom_ns::T_TimelineParam"};
inline constexpr interface_kcom_ns::IDC_NamedGUID T_Query = {
    {0xF6DF64FB, 0x90D8, 0x49FE, {0x9F, 0x32, 0x10, 0xAE, 0x29, 0xDC, 0x57, 0x38}}, "main_ns::kcom_ns::T_Query"};
inline constexpr interface_kcom_ns::IDC_NamedGUID T_VumData = {
    {0xA3D70C34, 0xB180, 0x480C, {0x81, 0x39, 0x9A, 0xBE, 0x2F, 0xA8, 0x63, 0xDF}}, "main_ns::kcom_ns::T_VumData"};
}  // namespace main_ns::kcom_ns

#endif  // TIMELINE_TIMELINE_COMPONENTS_H_
