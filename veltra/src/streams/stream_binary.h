// The binary interfaces of the persistent streams and the exceptions that
// their failures throw. Every stream of the library is binary: 16- and 32-bit
// integers go out big-endian, 64-bit integers and floating-point values
// little-endian, and that mix is part of the stored format.
#ifndef VELTRA_SRC_STREAMS_STREAM_BINARY_H_
#define VELTRA_SRC_STREAMS_STREAM_BINARY_H_

#include <cstdint>
#include <exception>

namespace database {

class T_PIStream;
class T_POStream;

// A failed read or write of a load (T = T_PIStream) or a save (T_POStream).
template <class T>
class int_exception_type : public std::exception {
 public:
  explicit int_exception_type(int32_t code) : code_(code) {}
  int32_t code() const { return code_; }
  const char* what() const noexcept override { return "stream transfer failed"; }

 private:
  int32_t code_;
};

// Output side. Every write answers the good flag after the write; the
// encodings are done here once, over WriteBytes.
class T_OutStream {
 public:
  virtual bool Good() const = 0;
  virtual bool AtEnd() const { return false; }
  virtual bool IsBinary() const { return true; }
  // mode 1 or more: absolute; 0: relative to Tell(); negative: refused.
  virtual bool Seek(int32_t position, int32_t mode) = 0;
  virtual int32_t Tell() const = 0;
  virtual bool WriteBytes(const void* bytes, int32_t count) = 0;
  virtual bool Always() const { return true; }
  virtual bool WriteInt8(int8_t value);
  virtual bool WriteUInt8(uint8_t value);
  virtual bool WriteInt16(int16_t value);
  virtual bool WriteUInt16(uint16_t value);
  virtual bool WriteInt32(int32_t value);
  virtual bool WriteUInt32(uint32_t value);
  virtual bool WriteInt64(int64_t value);
  virtual bool WriteUInt64(uint64_t value);
  virtual bool WriteFloat(float value);
  virtual bool WriteDouble(double value);
  virtual bool WriteBool(bool value);
  // The bytes of a NUL-terminated text, without count and without the NUL.
  virtual bool WriteCString(const char* text);
  virtual bool Ignore(int32_t) { return Good(); }
  virtual ~T_OutStream() = default;
};

// Input side; ReadBytes reads exactly the count or throws.
class T_InStream {
 public:
  virtual bool Good() const = 0;
  virtual bool AtEnd() const { return false; }
  virtual bool IsBinary() const { return true; }
  virtual bool Seek(int32_t position, int32_t mode) = 0;
  virtual int32_t Tell() const = 0;
  virtual bool ReadBytes(void* bytes, int32_t count) = 0;
  virtual bool Always() const { return true; }
  virtual int8_t ReadInt8();
  virtual uint8_t ReadUInt8();
  virtual int16_t ReadInt16();
  virtual uint16_t ReadUInt16();
  virtual int32_t ReadInt32();
  virtual uint32_t ReadUInt32();
  virtual int64_t ReadInt64();
  virtual uint64_t ReadUInt64();
  virtual float ReadFloat();
  virtual double ReadDouble();
  virtual bool ReadBool();
  virtual ~T_InStream() = default;
};

// Byte order helpers shared by the streams and the vector loaders.
inline uint32_t LoadBigEndian32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void StoreBigEndian32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
inline void StoreLittleEndian64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline uint64_t LoadLittleEndian64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace database

#endif  // VELTRA_SRC_STREAMS_STREAM_BINARY_H_
