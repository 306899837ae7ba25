// Reads a KQS program file into the in-memory program. Every count and length is checked against
// the fixed tables and against the bytes present; whatever cannot be read keeps its reset value.
#include "formats/kqs_reader.h"

#include "base/binary_reader.h"

namespace kq {
namespace {

// A count from the file held to 0..capacity: records past the capacity are still parsed (so the
// records after them are found) but not kept.
int32_t KeptCount(int32_t count, int32_t capacity) {
  if (count < 0) return 0;
  return count < capacity ? count : capacity;
}

// One variable record into the given slots; false once the file has run out.
bool ReadVariable(BinaryReader& reader, char* name, int32_t& kind, float& value, char* text) {
  int32_t nameLength = 0;
  if (!reader.ReadI32(nameLength)) return false;
  if (!reader.ReadFixedString(name, SCRIPT_TEXT_SIZE, nameLength)) return false;
  if (!reader.ReadI32(kind)) return false;
  if (kind == 0) return reader.ReadF32(value);
  if (kind == 1) {
    int32_t textLength = 0;
    if (!reader.ReadI32(textLength)) return false;
    return reader.ReadFixedString(text, SCRIPT_TEXT_SIZE, textLength);
  }
  return true;
}

// One command record of 68 + T bytes; false once the file has run out.
bool ReadCommand(BinaryReader& reader, ScriptCommand& command) {
  if (!reader.ReadI32(command.opcode)) return false;
  for (float& lit : command.lit) {
    if (!reader.ReadF32(lit)) return false;
  }
  int32_t textLength = 0;
  if (!reader.ReadI32(textLength)) return false;
  if (!reader.ReadFixedString(command.text, SCRIPT_TEXT_SIZE, textLength)) return false;
  for (int32_t& aux : command.aux) {
    if (!reader.ReadI32(aux)) return false;
  }
  for (int32_t& ref : command.ref) {
    if (!reader.ReadI32(ref)) return false;
  }
  return true;
}

bool ReadVariables(BinaryReader& reader, ScriptProgram& program) {
  int32_t count = 0;
  if (!reader.ReadI32(count)) return false;
  program.variableCount = KeptCount(count, MAX_VARIABLES);
  // Scratch fields for the records beyond the table.
  char name[SCRIPT_TEXT_SIZE];
  char text[SCRIPT_TEXT_SIZE];
  for (int32_t i = 0; i < count; ++i) {
    if (i < MAX_VARIABLES) {
      if (!ReadVariable(reader, program.variableNames[i], program.variableKinds[i], program.variableValues[i],
                        program.variableTexts[i])) {
        return false;
      }
      continue;
    }
    int32_t kind = 0;
    float value = 0.0f;
    if (!ReadVariable(reader, name, kind, value, text)) return false;
  }
  return true;
}

void ReadProcedures(BinaryReader& reader, ScriptProgram& program) {
  int32_t count = 0;
  if (!reader.ReadI32(count)) return;
  int32_t kept = KeptCount(count, MAX_PROCEDURES);
  program.procedureCount = kept;
  // Nothing follows the procedure section, so procedures past the table are not read at all.
  for (int32_t i = 0; i < kept; ++i) {
    if (!program.procedures[i]) program.procedures[i] = std::make_unique<ScriptProcedure>();
    ScriptProcedure& procedure = *program.procedures[i];
    int32_t nameLength = 0;
    if (!reader.ReadI32(nameLength)) return;
    if (!reader.ReadFixedString(procedure.name, SCRIPT_TEXT_SIZE, nameLength)) return;
    int32_t commandCount = 0;
    if (!reader.ReadI32(commandCount)) return;
    procedure.commandCount = KeptCount(commandCount, MAX_COMMANDS);
    ScriptCommand scratch;
    for (int32_t c = 0; c < commandCount; ++c) {
      if (!ReadCommand(reader, c < MAX_COMMANDS ? procedure.commands[c] : scratch)) return;
    }
  }
}

}  // namespace

KqsReadResult ReadKqs(std::span<const uint8_t> bytes, std::string_view /*displayName*/) {
  KqsReadResult result;
  result.program = std::make_unique<ScriptProgram>();
  ScriptProgram& program = *result.program;
  ClearProgram(program);
  BinaryReader reader(bytes);
  uint8_t tag[4];
  int32_t version = 0;
  if (!reader.ReadBytes(tag, sizeof tag) || !reader.ReadI32(version)) return result;
  if (!ReadVariables(reader, program)) return result;
  ReadProcedures(reader, program);
  return result;
}

}  // namespace kq
