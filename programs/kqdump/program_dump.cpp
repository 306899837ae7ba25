// Dump of KQS programs: variables, and the procedures with their commands.
#include "formats/kqs_reader.h"
#include "formats/script_program.h"
#include "kqdump/dump_parts.h"

namespace kq::dump {

// Reads a script program and writes its variables and procedures as JSON. Stored counts are
// written unchanged, while the array lengths come from held counts. Each procedure is looked up by
// number, and its commands are written with their opcode, text and operand arrays.
void DumpKqs(std::span<const uint8_t> bytes, const DumpName& name, const DumpOptions& options, DumpOutput& out) {
  KqsReadResult read = ReadKqs(bytes, name.utf8);
  out.messages = std::move(read.messages);
  const ScriptProgram& program = *read.program;
  Json& json = out.fields;
  json["variableCount"] = program.variableCount;
  // A variable is spread over parallel arrays for name, kind, value and text, all read at the same
  // index.
  json["variables"] = Array(Held(program.variableCount, MAX_VARIABLES), options, [&](size_t i) {
    return Json{{"index", i},
                {"name", Field(program.variableNames[i])},
                {"kind", program.variableKinds[i]},
                {"value", Number(program.variableValues[i])},
                {"text", Field(program.variableTexts[i])}};
  });
  json["procedureCount"] = program.procedureCount;
  json["procedures"] = Array(Held(program.procedureCount, MAX_PROCEDURES), options, [&](size_t p) {
    const ScriptProcedure* procedure = ProcedureAt(program, static_cast<int32_t>(p));
    // A number without a procedure still gets a row with a null name and no commands, so the rows
    // stay aligned with the procedure numbers.
    if (procedure == nullptr) return Json{{"index", p}, {"name", nullptr}, {"commandCount", 0}, {"commands", Json::array()}};
    // The loop runs to this count, whereas the row shows the procedure's own commandCount; the two
    // can differ.
    const int32_t commands = CommandCountOf(procedure);
    return Json{{"index", p},
                {"name", Field(procedure->name)},
                {"commandCount", procedure->commandCount},
                {"commands", Array(commands, options, [&](size_t c) {
                   const ScriptCommand& command = procedure->commands[c];
                   return Json{{"opcode", command.opcode},
                               {"lit", Floats(command.lit, OPERAND_COUNT)},
                               {"text", Field(command.text)},
                               {"aux", Ints(command.aux, OPERAND_COUNT)},
                               {"ref", Ints(command.ref, OPERAND_COUNT)}};
                 })}};
  });
}

}  // namespace kq::dump
