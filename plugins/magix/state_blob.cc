/*
 * Parses the bytes a host keeps for an effect into a T_StateRecord and writes them back in the
 * same layout. ReadStateBlob takes the generation, then passes one running offset through ReadPart
 * for the project and the GUI part, so the second starts where the first ended. Both directions
 * set lastRead, and an unforced read of that generation stops before the parts.
 */
#include "state_blob.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "magix/magix_interfaces.h"

namespace magix_ns {
namespace {

constexpr uint32_t kGuiStateMinBuffer = 8;

// Copied rather than cast, since a part may leave the next one unaligned: after a 5-byte project
// the GUI length sits at offset 13.
uint32_t ReadU32(const uint8_t* bytes) {
  uint32_t value;
  memcpy(&value, bytes, sizeof(value));
  return value;
}

void WriteU32(uint8_t* bytes, uint32_t value) { memcpy(bytes, &value, sizeof(value)); }

// Reads one part at `*offset`; the buffer holds at least `minBuffer` bytes,
// which `prefill` fills before the copy.
bool ReadPart(const uint8_t* bytes, uint32_t length, uint32_t* offset, uint32_t limit, uint32_t minBuffer,
              const uint8_t* prefill, T_StatePart* part) {
  part->Clear();
  // The offset must not exceed the length, or this unsigned subtraction would wrap to a huge
  // remainder. ReadStateBlob starts it within the length, and each advance below follows a check.
  if (length - *offset < 4) return false;
  const uint32_t partLength = ReadU32(bytes + *offset);
  *offset += 4;
  if (partLength < magix::kStateMinPartLength || partLength >= limit || partLength > length - *offset) return false;
  const uint32_t capacity = partLength < minBuffer ? minBuffer : partLength;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[capacity]);
  if (!buffer) return false;
  memset(buffer.get(), 0, capacity);
  if (prefill) memcpy(buffer.get(), prefill, minBuffer);
  memcpy(buffer.get(), bytes + *offset, partLength);
  *offset += partLength;
  part->length = partLength;
  part->bytes = std::move(buffer);
  return true;
}

const uint8_t kOwnGuiState[kGuiStateMinBuffer] = {1, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

uint32_t NextGeneration(uint32_t generation) { return generation == 0xFFFFFFFFu ? 1 : generation + 1; }

bool EnsureGuiState(T_StateRecord* state) {
  if (!state->gui.empty()) return true;
  state->gui.bytes.reset(new (std::nothrow) uint8_t[kGuiStateMinBuffer]);
  if (!state->gui.bytes) return false;
  memcpy(state->gui.bytes.get(), kOwnGuiState, kGuiStateMinBuffer);
  state->gui.length = kGuiStateMinBuffer;
  return true;
}

bool ReadStateBlob(T_StateRecord* state, const uint8_t* bytes, uint32_t length, bool force, bool* changed) {
  *changed = false;
  const uint32_t generation = length >= 4 && bytes ? ReadU32(bytes) : 0;
  // A lastRead of 0 matches nothing, so a new record parses even bytes whose generation is 0.
  if (!force && state->lastRead != 0 && state->lastRead == generation) return true;
  state->lastRead = generation;
  uint32_t offset = length >= 4 ? 4 : length;
  const bool project =
      bytes && ReadPart(bytes, length, &offset, magix::kStateProjectLimit, 0, nullptr, &state->project);
  const bool gui = project && ReadPart(bytes, length, &offset, magix::kStateGuiLimit, kGuiStateMinBuffer,
                                       kOwnGuiState, &state->gui);
  if (!project || !gui) {
    state->lastRead = 0;
    return false;
  }
  *changed = true;
  // Every successful parse changes the record's generation: 0 reading 5 becomes 5, 9 reading 5
  // becomes 10, while lastRead keeps the stored 5.
  state->generation = state->generation < generation ? generation : NextGeneration(state->generation);
  return true;
}

uint64_t StateBlobSize(const T_StateRecord& state) {
  return 4 + (4 + uint64_t{state.project.length}) + (4 + uint64_t{state.gui.length});
}

bool WriteStateBlob(T_StateRecord* state, uint8_t* buffer, uint64_t size) {
  if (state->generation == 0) return false;
  if (!buffer || size < StateBlobSize(*state)) return false;
  WriteU32(buffer, state->generation);
  uint8_t* at = buffer + 4;
  for (const T_StatePart* part : {&state->project, &state->gui}) {
    WriteU32(at, part->length);
    // An empty part has a null buffer, so only its zero length is written.
    if (part->length) memcpy(at + 4, part->bytes.get(), part->length);
    at += 4 + part->length;
  }
  state->lastRead = state->generation;
  return true;
}

}  // namespace magix_ns
