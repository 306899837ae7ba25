// KQS reader: record layout, procedures made by the reader, the start-up sequence, and files that
// are truncated, over capacity or carry bad lengths.
#include "formats/kqs_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "app/app_state.h"
#include "app/script_host.h"
#include "base/fixed_text.h"
#include "formats/script_program.h"
#include "app/loading/kqs_loading.h"
#include "script/interpreter.h"
#include "script/program_reset.h"
#include "support/kqs_writer.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace kq {
namespace {

using testing::AppendKqsCommand;
using testing::AppendKqsHeader;
using testing::AppendKqsI32;
using testing::AppendKqsProcedureHeader;
using testing::AppendKqsVariable;
using testing::KqsCommand;
using testing::KqsProcedure;
using testing::KqsProgram;
using testing::KqsVariable;

// Sets the first literal only; the other literals, aux and ref keep the defaults of KqsCommand, so
// a test that needs them fills them in afterwards.
KqsCommand Command(int32_t opcode, float lit0, std::string text = {}) {
  KqsCommand command;
  command.opcode = opcode;
  command.lit[0] = lit0;
  command.text = std::move(text);
  return command;
}

// The program the reader makes of `bytes`.
std::unique_ptr<ScriptProgram> Read(std::span<const uint8_t> bytes) {
  // Drops the messages of the result. A test that cares about them has to call ReadKqs itself.
  return ReadKqs(bytes, "Program.KQS").program;
}

// A fresh program as start-up leaves it before the read: created and fully reset.
struct FreshProgram {
  FreshProgram() : player(dir.Path()) {
    player->program = CreateProgram();
    ResetProgram(player->program.get(), *player->models);
  }
  ScriptProgram& program() { return *player->program; }
  // Declared before player, whose constructor takes the path: members are built in this order and
  // destroyed in reverse, so the directory exists for as long as the player does.
  testing::TempDir dir;
  testing::TestApp player;
};

TEST(KqsReader, VariableRecordSizeDependsOnTheKind) {
  struct Case {
    int32_t kind;
    size_t size;  // for a 3-byte name and a 4-byte text
  } cases[] = {{0, 12 + 3}, {1, 12 + 3 + 4}, {7, 8 + 3}, {-1, 8 + 3}};
  // Kinds 0 and 1 carry a third 4-byte field after the name length and the kind: the value for 0,
  // the text length for 1. Other kinds have only the first two, which gives 15, 19, 11 and 11
  // bytes here.
  for (const Case& c : cases) {
    KqsVariable variable{"abc", c.kind, 5.0f, "text"};
    std::vector<uint8_t> record;
    AppendKqsVariable(record, variable);
    EXPECT_EQ(record.size(), c.size) << "kind " << c.kind;

    // The reader finds the procedure section right after the record, whatever its kind.
    KqsProgram file;
    // The second variable and the procedure are there to expose a wrong record size: four bytes
    // too many or too few after "abc" would garble "next" and the command count.
    file.variables = {variable, {"next", 0, 2.5f, ""}};
    file.procedures = {{"main", {Command(22, 0.0f)}}};
    std::unique_ptr<ScriptProgram> read = Read(testing::WriteKqs(file));
    ScriptProgram& program = *read;
    EXPECT_EQ(program.variableCount, 2);
    EXPECT_EQ(FieldText(program.variableNames[0]), "abc");
    EXPECT_EQ(program.variableKinds[0], c.kind);
    // The variable is built with 5.0 and "text" for every kind, but only the part its kind stores
    // comes back; the rest keeps its reset value.
    EXPECT_EQ(program.variableValues[0], c.kind == 0 ? 5.0f : 0.0f) << "kind " << c.kind;
    EXPECT_EQ(FieldText(program.variableTexts[0]), c.kind == 1 ? "text" : "") << "kind " << c.kind;
    EXPECT_EQ(FieldText(program.variableNames[1]), "next");
    EXPECT_EQ(program.variableValues[1], 2.5f);
    ASSERT_EQ(program.procedures[0]->commandCount, 1) << "kind " << c.kind;
    EXPECT_EQ(program.procedures[0]->commands[0].opcode, 22);
  }
}

// The 68 bytes are 17 four-byte fields: the opcode, five literals, the text length, five aux
// values and five refs. The text sits right after its length, in the middle of the record.
TEST(KqsReader, CommandRecordIs68BytesPlusItsText) {
  KqsCommand first;
  first.opcode = 6;
  // Each element gets a value of its own (1.5 to 5.5, 100 to 104), so a swapped or shifted field
  // cannot pass.
  for (int k = 0; k < 5; ++k) {
    first.lit[k] = 1.5f + static_cast<float>(k);
    first.aux[k] = 100 + k;
    first.ref[k] = k == 2 ? 7 : -1;
  }
  first.text = "Hello";
  std::vector<uint8_t> record;
  AppendKqsCommand(record, first);
  EXPECT_EQ(record.size(), 68u + 5u);

  KqsProgram file;
  file.procedures = {{"main", {first, Command(22, 0.0f)}}};
  std::unique_ptr<ScriptProgram> program = Read(testing::WriteKqs(file));
  const ScriptProcedure& main = *program->procedures[0];
  ASSERT_EQ(main.commandCount, 2);
  const ScriptCommand& read = main.commands[0];
  EXPECT_EQ(read.opcode, 6);
  EXPECT_EQ(FieldText(read.text), "Hello");
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(read.lit[k], 1.5f + static_cast<float>(k));
    EXPECT_EQ(read.aux[k], 100 + k);
    EXPECT_EQ(read.ref[k], k == 2 ? 7 : -1);
  }
  EXPECT_EQ(main.commands[1].opcode, 22);
  // The slot past the last command stays as reset, so the reader wrote no further than the count.
  EXPECT_EQ(main.commands[2].opcode, 0);
}

TEST(KqsReader, ThreeProceduresLoadAndTheReaderCreatesTheLaterOnes) {
  KqsProgram file;
  file.procedures = {
      {"main", {Command(22, 0.0f)}}, {"first", {Command(3, 1.0f), Command(3, 2.0f)}}, {"second", {}}};
  ASSERT_EQ(Read({})->procedures[1], nullptr);  // the reset program has the main record only
  std::unique_ptr<ScriptProgram> read = Read(testing::WriteKqs(file));
  ScriptProgram& program = *read;
  EXPECT_EQ(program.procedureCount, 3);
  ASSERT_NE(program.procedures[1], nullptr);
  ASSERT_NE(program.procedures[2], nullptr);
  EXPECT_EQ(program.procedures[3], nullptr);
  EXPECT_EQ(FieldText(program.procedures[0]->name), "main");
  EXPECT_EQ(FieldText(program.procedures[1]->name), "first");
  EXPECT_EQ(FieldText(program.procedures[2]->name), "second");
  EXPECT_EQ(program.procedures[1]->commandCount, 2);
  EXPECT_EQ(program.procedures[1]->commands[1].lit[0], 2.0f);
  EXPECT_EQ(program.procedures[1]->commands[2].ref[0], -1);  // a fresh record's unused slot
  EXPECT_EQ(program.procedures[2]->commandCount, 0);
}

TEST(KqsReader, StartUpSequenceRunsWithEveryVariableAtZero) {
  // v1 = v0 + 1: the file stores v0 = 5.0, but the run-state reset after the read clears it.
  KqsCommand copy;
  // Opcode 4 reads as target ref[0], left operand ref[2], operator lit[3] and right operand
  // lit[4]; operator 1 adds.
  copy.opcode = 4;
  copy.ref[0] = 1;
  copy.ref[2] = 0;
  copy.lit[3] = 1.0f;
  copy.lit[4] = 1.0f;
  KqsProgram file;
  file.variables = {{"five", 0, 5.0f, ""}, {"copy", 1, 0.0f, "words"}};
  file.procedures = {{"main", {copy}}};
  testing::TempDir dir;
  dir.Write("Program.KQS", testing::WriteKqs(file));
  testing::TestApp player(dir.Path());
  AppState& app = *player;
  // The clock and the accumulator both start away from zero, so that a load which failed to
  // restart the frame clock would be seen.
  player.clock.Set(50000);
  app.frame.accumulatedMicroseconds = 123456;

  app.program = CreateProgram();
  ResetProgram(app.program.get(), *app.models);
  ReadProgramFile(app);
  EXPECT_EQ(app.program->variableValues[0], 5.0f);
  EXPECT_EQ(app.frame.accumulatedMicroseconds, 0);  // the load restarted the frame clock
  EXPECT_EQ(app.frame.lastTimestamp, 50000u);
  // Has to come after the read and before the first step. It clears values and texts but leaves
  // the commands, which the step below still runs.
  ResetRunState(*app.program);
  EXPECT_EQ(app.program->variableValues[0], 0.0f);
  EXPECT_EQ(FieldText(app.program->variableTexts[1]), "");

  RunScriptStep(app);
  // 0 + 1 = 1. A result of 6 would mean that the stored 5.0 had survived the reset.
  EXPECT_EQ(app.program->variableValues[1], 1.0f);
  EXPECT_TRUE(ProgramEnded(*app.program));
}

TEST(KqsReader, MissingFileLeavesTheProgramAndTheClockAlone) {
  testing::TempDir dir;
  testing::TestApp player(dir.Path());
  AppState& app = *player;
  app.program = CreateProgram();
  ResetProgram(app.program.get(), *app.models);
  // A marker value: the frame clock restarts only when a file was read, so 777 has to survive the
  // failed load.
  app.frame.accumulatedMicroseconds = 777;
  ReadProgramFile(app);
  EXPECT_EQ(app.program->procedureCount, 1);
  EXPECT_EQ(app.program->procedures[0]->commandCount, 0);
  EXPECT_EQ(app.frame.accumulatedMicroseconds, 777);
  // The main procedure exists but has no commands, so this step ends at once.
  RunScriptStep(app);
  EXPECT_TRUE(ProgramEnded(*app.program));
}

KqsProgram TwoProcedureFile() {
  KqsProgram file;
  file.variables = {{"n", 0, 3.0f, ""}, {"t", 1, 0.0f, "text"}};
  file.procedures = {{"main", {Command(6, 10.0f, "first"), Command(6, 20.0f, "second")}},
                     {"sub", {Command(3, 1.0f)}}};
  return file;
}

TEST(KqsReader, EveryTruncationKeepsWhatWasReadAndResetsTheRest) {
  std::vector<uint8_t> bytes = testing::WriteKqs(TwoProcedureFile());
  // Header 12, variables 13 + 17, procedure count 4, "main" header 12, first command 68 + 5.
  const size_t secondCommandStart = 12 + 13 + 17 + 4 + 12 + 73;
  // 131 + 74 + 11 + 68 = 284 bytes: the second command with its 6-byte text, the "sub" header and
  // its one command without text. Changing a name or text in TwoProcedureFile changes these sums.
  ASSERT_EQ(bytes.size(), secondCommandStart + 74 + 11 + 68);
  // Runs from 0 to the full size inclusive, so the empty file and the whole one are covered as
  // well.
  for (size_t length = 0; length <= bytes.size(); ++length) {
    std::unique_ptr<ScriptProgram> read = Read(std::span(bytes.data(), length));
    ScriptProgram& program = *read;
    // Holds even at length 0, because the main procedure comes from the reset and not from the
    // file.
    ASSERT_GE(program.procedureCount, 1) << length;
    ASSERT_LE(program.procedureCount, 2) << length;
    const ScriptProcedure& main = *program.procedures[0];
    EXPECT_LE(main.commandCount, 2) << length;
    // The opcode is the first field of the record, and a field cut short counts as absent: with 1
    // to 3 of its bytes there it is still 0.
    if (length < secondCommandStart + 4) {
      EXPECT_EQ(main.commands[1].opcode, 0) << length;
    }
    // ref[4] is the last field of the 74-byte record. Until it is complete it has to stay -1,
    // since 0 would name variable 0 as the operand.
    if (length < secondCommandStart + 68 + 6) {
      EXPECT_EQ(main.commands[1].ref[4], -1) << length;
    }
    if (length >= secondCommandStart) {
      EXPECT_EQ(FieldText(main.commands[0].text), "first") << length;
      EXPECT_EQ(main.commands[0].lit[0], 10.0f) << length;
    }
  }
  // Cut in the middle of the second command's text: the text holds the bytes that are there.
  std::unique_ptr<ScriptProgram> read = Read(std::span(bytes.data(), secondCommandStart + 4 + 20 + 4 + 3));
  const ScriptCommand& cut = read->procedures[0]->commands[1];
  EXPECT_EQ(cut.opcode, 6);
  EXPECT_EQ(cut.lit[0], 20.0f);
  EXPECT_EQ(FieldText(cut.text), "sec");
  // The aux and ref fields lie beyond the cut, so they show their reset values, 0 and -1.
  EXPECT_EQ(cut.aux[0], 0);
  EXPECT_EQ(cut.ref[0], -1);
}

TEST(KqsReader, CountsOverCapacityKeepWhatFitsAndSkipTheRest) {
  KqsProgram file;
  std::vector<uint8_t> bytes;
  // The last argument is the variable count written to the header; `file` itself holds no
  // variables, and the 101 records are appended by hand below.
  AppendKqsHeader(bytes, file, 101);
  for (int i = 0; i < 101; ++i) AppendKqsVariable(bytes, {"v" + std::to_string(i), 0, float(i), ""});
  AppendKqsI32(bytes, 2);
  AppendKqsProcedureHeader(bytes, "main", 1001);
  // Each command carries a one-byte text, so the surplus one takes 69 bytes and can be skipped
  // only by honouring its text length.
  for (int i = 0; i < 1001; ++i) AppendKqsCommand(bytes, Command(3, float(i), "c"));
  AppendKqsProcedureHeader(bytes, "after", 1);
  AppendKqsCommand(bytes, Command(22, 0.0f));

  std::unique_ptr<ScriptProgram> read = Read(bytes);
  ScriptProgram& program = *read;
  EXPECT_EQ(program.variableCount, 100);
  EXPECT_EQ(program.variableValues[99], 99.0f);
  EXPECT_EQ(program.procedures[0]->commandCount, 1000);
  EXPECT_EQ(program.procedures[0]->commands[999].lit[0], 999.0f);
  // The 101st variable and the 1001st command were skipped record by record.
  ASSERT_NE(program.procedures[1], nullptr);
  EXPECT_EQ(FieldText(program.procedures[1]->name), "after");
  EXPECT_EQ(program.procedures[1]->commandCount, 1);
  EXPECT_EQ(program.procedures[1]->commands[0].opcode, 22);
}

TEST(KqsReader, MoreThanAHundredProceduresKeepsTheFirstHundred) {
  KqsProgram file;
  // The names run from p0 to p100, and p100 is the one that does not fit.
  for (int i = 0; i < 101; ++i) file.procedures.push_back({"p" + std::to_string(i), {Command(3, float(i))}});
  std::unique_ptr<ScriptProgram> read = Read(testing::WriteKqs(file));
  ScriptProgram& program = *read;
  EXPECT_EQ(program.procedureCount, 100);
  ASSERT_NE(program.procedures[99], nullptr);
  EXPECT_EQ(FieldText(program.procedures[99]->name), "p99");
  EXPECT_EQ(program.procedures[99]->commands[0].lit[0], 99.0f);
}

TEST(KqsReader, HugeAndNegativeCountsNeitherHangNorWriteOutside) {
  for (int32_t count : {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), -1}) {
    std::vector<uint8_t> bytes;
    AppendKqsHeader(bytes, KqsProgram{}, 0);
    AppendKqsI32(bytes, 1);
    AppendKqsProcedureHeader(bytes, "main", count);
    AppendKqsCommand(bytes, Command(22, 0.0f));
    std::unique_ptr<ScriptProgram> program = Read(bytes);
    const ScriptProcedure& main = *program->procedures[0];
    // The count is clamped to the capacity and not to the records present: one command is read and
    // the other 999 stay as reset. A negative count gives 0 and leaves the command unread.
    EXPECT_EQ(main.commandCount, count > 0 ? 1000 : 0) << count;
    EXPECT_EQ(main.commands[0].opcode, count > 0 ? 22 : 0) << count;

    std::vector<uint8_t> variables;
    AppendKqsHeader(variables, KqsProgram{}, count);
    AppendKqsVariable(variables, {"only", 0, 1.0f, ""});
    std::unique_ptr<ScriptProgram> second = Read(variables);
    EXPECT_EQ(second->variableCount, count > 0 ? 100 : 0) << count;
    // Checked for the positive count only. With a negative one no variable is read, and the
    // record's bytes stand where the procedure count is expected. With the positive one the file
    // ends first and the main procedure alone remains.
    if (count > 0) {
      EXPECT_EQ(second->procedureCount, 1) << count;
    }
  }
}

TEST(KqsReader, LongTextsAreCutTo255BytesAndNegativeLengthsReadNothing) {
  std::string longText(300, 'x');
  std::vector<uint8_t> bytes;
  AppendKqsHeader(bytes, KqsProgram{}, 2);
  // The name has 300 bytes and the text 301, so the reader has to skip 45 and 46 bytes past the
  // cut to stay aligned with the next record.
  AppendKqsVariable(bytes, {longText, 1, 0.0f, longText + "y"});
  AppendKqsI32(bytes, -5);  // name length
  AppendKqsI32(bytes, 1);   // kind
  AppendKqsI32(bytes, -9);  // text length
  // The procedure count. It follows the text length directly, since the negative lengths above
  // have no bytes behind them.
  AppendKqsI32(bytes, 1);
  AppendKqsProcedureHeader(bytes, "main", 2);
  AppendKqsCommand(bytes, Command(6, 1.0f, longText));
  // A command whose text length is negative: no text bytes, the fields after it read in place.
  KqsCommand negative = Command(6, 2.0f);
  negative.aux[0] = 42;
  std::vector<uint8_t> record;
  AppendKqsCommand(record, negative);
  // Offset 24 is the opcode (4) plus five literals (20). The little-endian bytes F6 FF FF FF make
  // -10 in place of the 0 written for the empty text, and the record's size stays right.
  record[24] = 0xF6;  // text length -10
  record[25] = record[26] = record[27] = 0xFF;
  bytes.insert(bytes.end(), record.begin(), record.end());

  std::unique_ptr<ScriptProgram> read = Read(bytes);
  ScriptProgram& program = *read;
  EXPECT_EQ(FieldText(program.variableNames[0]), std::string(255, 'x'));
  EXPECT_EQ(FieldText(program.variableTexts[0]), std::string(255, 'x'));
  EXPECT_EQ(FieldText(program.variableNames[1]), "");
  EXPECT_EQ(program.variableKinds[1], 1);
  const ScriptProcedure& main = *program.procedures[0];
  ASSERT_EQ(main.commandCount, 2);
  EXPECT_EQ(FieldText(main.commands[0].text), std::string(255, 'x'));
  EXPECT_EQ(main.commands[1].lit[0], 2.0f);
  EXPECT_EQ(FieldText(main.commands[1].text), "");
  // 42 is found only if the reader did not move at all for the length of -10, neither back nor
  // forward.
  EXPECT_EQ(main.commands[1].aux[0], 42);
  EXPECT_EQ(main.commands[1].ref[0], -1);
}

TEST(KqsReader, DamagedFilesLoadAndRunWithoutEscapingTheTables) {
  // Seeded byte damage over a small program of calls and remainders; every result must load and
  // run a few steps with all counts inside the tables.
  KqsCommand call = Command(21, 1.0f, "abc");
  // lit[2] is the call flag and lit[0] the procedure, so this calls "sub", which calls itself in
  // turn and drives the return stack towards its limit.
  call.lit[2] = 1.0f;
  KqsCommand remainder = Command(4, 0.0f);
  remainder.ref[0] = 1;
  remainder.ref[2] = 0;
  remainder.lit[3] = 5.0f;
  KqsProgram file;
  file.variables = {{"a", 0, 1.0f, ""}, {"b", 1, 0.0f, "xx"}, {"c", 5, 0.0f, ""}};
  file.procedures = {{"main", {call, remainder, call}}, {"sub", {remainder, call, remainder}}};
  const std::vector<uint8_t> original = testing::WriteKqs(file);
  // The seed is fixed and std::mt19937 gives the same sequence everywhere, so a round that fails
  // will fail again.
  std::mt19937 random(20050101);
  FreshProgram fresh;
  for (int round = 0; round < 500; ++round) {
    std::vector<uint8_t> bytes = original;
    // Picks 1 to 8 positions. The same byte may be hit twice or get its old value back, so not
    // every round need differ from the original.
    for (int i = 0, n = 1 + static_cast<int>(random() % 8); i < n; ++i) {
      bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    }
    // Every third round is also cut to a random shorter length, possibly 0, which mixes truncation
    // with the damage.
    if (round % 3 == 0) bytes.resize(random() % bytes.size());
    // Resets the program that the previous round ran; the freshly read one replaces it below.
    ResetProgram(fresh.player->program.get(), *fresh.player->models);
    KqsReadResult read = ReadKqs(bytes, "Program.KQS");
    // Damage and truncation are not reported: the reader keeps what it can and gives no message.
    ASSERT_TRUE(read.messages.empty());
    fresh.player->program = std::move(read.program);
    ResetRunState(fresh.program());
    // Damaged jumps may loop for ever, but the command budget of each step bounds the run.
    for (int step = 0; step < 3; ++step) RunScriptStep(*fresh.player);
    const ScriptProgram& program = fresh.program();
    ASSERT_GE(program.variableCount, 0);
    ASSERT_LE(program.variableCount, MAX_VARIABLES);
    ASSERT_LE(program.procedureCount, MAX_PROCEDURES);
    ASSERT_GE(program.run.returnDepth, 0);
    ASSERT_LE(program.run.returnDepth, MAX_RETURN_DEPTH);
    for (const auto& procedure : program.procedures) {
      // Entries for procedures that were not created are null.
      if (procedure) {
        ASSERT_LE(procedure->commandCount, MAX_COMMANDS);
      }
    }
  }
}

}  // namespace
}  // namespace kq
