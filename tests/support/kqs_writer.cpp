// KQS program file writer.
#include "support/kqs_writer.h"

#include <cstring>

namespace kq::testing {

// The value is made unsigned before shifting, so negative numbers split cleanly: -1 gives four
// 0xFF bytes and 1 gives 01 00 00 00.
void AppendKqsI32(std::vector<uint8_t>& out, int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// Passes the float's bit pattern through the integer path, so both kinds of field share one byte
// order.
void AppendKqsF32(std::vector<uint8_t>& out, float value) {
  int32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  AppendKqsI32(out, bits);
}

void AppendKqsString(std::vector<uint8_t>& out, const std::string& text) {
  AppendKqsI32(out, static_cast<int32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// All four tag bytes are written, including the zero that ends the default tag. The count is a
// parameter, so it can differ from program.variables.size().
void AppendKqsHeader(std::vector<uint8_t>& out, const KqsProgram& program, int32_t variableCount) {
  out.insert(out.end(), program.tag, program.tag + 4);
  AppendKqsI32(out, program.version);
  AppendKqsI32(out, variableCount);
}

// Kinds other than 0 and 1 end after the kind field, with no placeholder for a value.
void AppendKqsVariable(std::vector<uint8_t>& out, const KqsVariable& variable) {
  AppendKqsString(out, variable.name);
  AppendKqsI32(out, variable.kind);
  if (variable.kind == 0) AppendKqsF32(out, variable.value);
  if (variable.kind == 1) AppendKqsString(out, variable.text);
}

void AppendKqsProcedureHeader(std::vector<uint8_t>& out, const std::string& name, int32_t commandCount) {
  AppendKqsString(out, name);
  AppendKqsI32(out, commandCount);
}

// Only the text varies in length: the record takes 4 + 20 + 4 + 20 + 20 = 68 bytes plus the text
// bytes.
void AppendKqsCommand(std::vector<uint8_t>& out, const KqsCommand& command) {
  AppendKqsI32(out, command.opcode);
  for (float lit : command.lit) AppendKqsF32(out, lit);
  AppendKqsString(out, command.text);
  for (int32_t aux : command.aux) AppendKqsI32(out, aux);
  for (int32_t ref : command.ref) AppendKqsI32(out, ref);
}

// Built from the same record functions that tests call singly, with each count taken from its
// vector so it matches the records that follow.
std::vector<uint8_t> WriteKqs(const KqsProgram& program) {
  std::vector<uint8_t> out;
  AppendKqsHeader(out, program, static_cast<int32_t>(program.variables.size()));
  for (const KqsVariable& variable : program.variables) AppendKqsVariable(out, variable);
  AppendKqsI32(out, static_cast<int32_t>(program.procedures.size()));
  for (const KqsProcedure& procedure : program.procedures) {
    AppendKqsProcedureHeader(out, procedure.name, static_cast<int32_t>(procedure.commands.size()));
    for (const KqsCommand& command : procedure.commands) AppendKqsCommand(out, command);
  }
  return out;
}

}  // namespace kq::testing
