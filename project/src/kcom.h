// The component interfaces the project library meets on the timeline's
// objects. Every interface begins with the operations of
// interface_kcom_ns::IDC_Unknown; the order of the declarations is the order
// of the tables.
#ifndef PROJECT_SRC_KCOM_H_
#define PROJECT_SRC_KCOM_H_

#include <cstddef>
#include <cstdint>

// A 16-byte identifier of a component class or interface.
struct IDC_GUID {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
static_assert(sizeof(IDC_GUID) == 16, "an identifier has 16 bytes");

// An identifier with a pointer to its name.
struct IDC_NamedGUID {
  IDC_GUID guid;
  const char* name;
};
static_assert(sizeof(IDC_NamedGUID) == 24 && offsetof(IDC_NamedGUID, name) == 16,
              "a named identifier has 24 bytes");

namespace interface_kcom_ns {

class IDC_Unknown {
 protected:
  // First in the table; objects go by their last Release, never by delete.
  virtual ~IDC_Unknown() = default;

 public:
  // 0 with the object in *out when it is offered, else -1.
  virtual int32_t QueryInterface(const IDC_GUID* id, void** out) = 0;
  virtual int32_t AddRef() = 0;
  virtual int32_t Release() = 0;
  virtual int32_t ReadGuid(IDC_GUID* out) = 0;
};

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
extern const IDC_NamedGUID GUID_TimelineObjectManager;
extern const IDC_NamedGUID GUID_TimelineParam;
extern const IDC_NamedGUID GUID_TimelineSubVumostaV1;
extern const IDC_NamedGUID GUID_TimelineCreateObject;
}  // namespace kcom_ns

namespace main_ns::kcom_ns {
extern const IDC_NamedGUID T_TimelineParam;
extern const IDC_NamedGUID T_Query;
extern const IDC_NamedGUID T_VumData;
}  // namespace main_ns::kcom_ns

#endif  // PROJECT_SRC_KCOM_H_
