// Builds KQS program files from plain structs, and the single records of the format for tests that
// need to assemble damaged files by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kq::testing {

// The version the writer stores; the player does not check it.
constexpr int32_t KQS_WRITER_VERSION = 2005000;

struct KqsVariable {
  std::string name;
  int32_t kind = 0;  // 0 number (value follows), 1 text (text follows), other: nothing follows
  float value = 0.0f;
  std::string text;
};

struct KqsCommand {
  int32_t opcode = 0;
  float lit[5] = {};
  std::string text;
  int32_t aux[5] = {};
  int32_t ref[5] = {-1, -1, -1, -1, -1};
};

struct KqsProcedure {
  std::string name;
  std::vector<KqsCommand> commands;
};

struct KqsProgram {
  char tag[4] = {'K', 'Q', 'S', '\0'};
  int32_t version = KQS_WRITER_VERSION;
  std::vector<KqsVariable> variables;
  std::vector<KqsProcedure> procedures;
};

// The whole file: header, variable records, procedure records.
std::vector<uint8_t> WriteKqs(const KqsProgram& program);

// Single fields and records, appended to `out`.
void AppendKqsI32(std::vector<uint8_t>& out, int32_t value);
void AppendKqsF32(std::vector<uint8_t>& out, float value);
// An int32 byte count followed by the bytes.
void AppendKqsString(std::vector<uint8_t>& out, const std::string& text);
// Tag, version and the variable count.
void AppendKqsHeader(std::vector<uint8_t>& out, const KqsProgram& program, int32_t variableCount);
void AppendKqsVariable(std::vector<uint8_t>& out, const KqsVariable& variable);
// Name and command count; the command records follow separately.
void AppendKqsProcedureHeader(std::vector<uint8_t>& out, const std::string& name, int32_t commandCount);
void AppendKqsCommand(std::vector<uint8_t>& out, const KqsCommand& command);

}  // namespace kq::testing
