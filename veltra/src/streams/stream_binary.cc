/*
 * Encodes numbers into small local byte arrays for the stream's own WriteBytes, and decodes the
 * same layouts from ReadBytes. Wider signed integers and doubles go through the unsigned integer
 * of their width. The buffered streams fall back on the 32- and 64-bit versions here when their
 * buffer cannot serve a value, so both routes must agree byte for byte.
 */
#include "streams/stream_binary.h"

#include <cstring>

namespace database {
bool T_OutStream::WriteInt8(int8_t value) { return WriteBytes(&value, 1); }
bool T_OutStream::WriteUInt8(uint8_t value) { return WriteBytes(&value, 1); }
bool T_OutStream::WriteInt16(int16_t value) { return WriteUInt16(uint16_t(value)); }
bool T_OutStream::WriteUInt16(uint16_t value) {
  uint8_t b[2] = {uint8_t(value >> 8), uint8_t(value)};
  return WriteBytes(b, 2);
}
bool T_OutStream::WriteInt32(int32_t value) { return WriteUInt32(uint32_t(value)); }
bool T_OutStream::WriteUInt32(uint32_t value) {
  uint8_t b[4];
  StoreBigEndian32(b, value);
  return WriteBytes(b, 4);
}
bool T_OutStream::WriteInt64(int64_t value) { return WriteUInt64(uint64_t(value)); }
bool T_OutStream::WriteUInt64(uint64_t value) {
  uint8_t b[8];
  StoreLittleEndian64(b, value);
  return WriteBytes(b, 8);
}
bool T_OutStream::WriteFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  // WriteUInt32 would put the high byte first; 1.0f has the bits 0x3F800000 and goes out as 00 00
  // 80 3F.
  uint8_t b[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
  return WriteBytes(b, 4);
}
bool T_OutStream::WriteDouble(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  return WriteUInt64(bits);
}
bool T_OutStream::WriteBool(bool value) { return WriteUInt8(value ? 1 : 0); }
bool T_OutStream::WriteCString(const char* text) {
  // A null text becomes a write of zero bytes and never reaches strlen.
  return WriteBytes(text, text ? int32_t(std::strlen(text)) : 0);
}

int8_t T_InStream::ReadInt8() { return int8_t(ReadUInt8()); }
uint8_t T_InStream::ReadUInt8() {
  // The answer of ReadBytes is not checked, so the zero is what a caller gets if it returns
  // without storing anything.
  uint8_t b = 0;
  ReadBytes(&b, 1);
  return b;
}
int16_t T_InStream::ReadInt16() { return int16_t(ReadUInt16()); }
uint16_t T_InStream::ReadUInt16() {
  uint8_t b[2] = {0, 0};
  ReadBytes(b, 2);
  return uint16_t((b[0] << 8) | b[1]);
}
int32_t T_InStream::ReadInt32() { return int32_t(ReadUInt32()); }
uint32_t T_InStream::ReadUInt32() {
  uint8_t b[4] = {0, 0, 0, 0};
  ReadBytes(b, 4);
  return LoadBigEndian32(b);
}
int64_t T_InStream::ReadInt64() { return int64_t(ReadUInt64()); }
uint64_t T_InStream::ReadUInt64() {
  uint8_t b[8] = {0};
  ReadBytes(b, 8);
  return LoadLittleEndian64(b);
}
float T_InStream::ReadFloat() {
  uint8_t b[4] = {0, 0, 0, 0};
  ReadBytes(b, 4);
  uint32_t bits = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}
double T_InStream::ReadDouble() {
  uint64_t bits = ReadUInt64();
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}
// Every nonzero byte reads as true, though WriteBool stores only 0 or 1.
bool T_InStream::ReadBool() { return ReadUInt8() != 0; }

}  // namespace database
