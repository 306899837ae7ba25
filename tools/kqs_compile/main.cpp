// kqs_compile: compiles a readable, line-based program source (UTF-8) into a KQS program file.
//
// Usage: kqs_compile SOURCE OUTPUT
//
// Source language. One statement per line; tokens are separated by spaces; "#" starts a comment
// that runs to the end of the line (outside quotes). Names are letters, digits, "_" and any
// non-ASCII characters, not starting with a digit. Command names are case-insensitive.
//
//   var NAME                 numeric variable; variables are numbered 0..99 in declaration order
//   var NAME = NUMBER        numeric variable with a stored initial value (the player starts every
//                            variable at 0 anyway)
//   var NAME = "TEXT"        text variable (stored; no command reads it)
//   proc NAME ... end        a procedure; the first one is the main procedure, where the run starts
//   LABEL:                   names the position of the next command of the procedure
//
// Commands, inside a procedure. N is a number; A is a number or a numeric variable; "T" is a
// quoted text ("\"" and "\\" escape a quote and a backslash), stored in cp932, at most 255 bytes:
//
//   SetVar VAR N             VAR = N
//   Calc VAR = A OP A        OP is + - * / or % (remainder of the truncated integers)
//   If A CMP A else LABEL    CMP is == > or < (on truncated integers); goes on with the next
//                            command when it holds, else jumps to LABEL of this procedure
//   IfKey KEY else LABEL     goes on while the key is down, else jumps to LABEL; KEY is a Windows
//                            virtual-key code or one of Space Enter Tab Shift Control Escape Left
//                            Up Right Down F1..F12 or a single letter A..Z
//   Text N N "T"             prints the text at (x, y) on the 640 x 480 screen for this frame
//   LoadImage N "T"          image slot, file name
//   LoadModel N "T"          model slot, file name
//   ModelPos N A A A         model slot, x, y, z (also ModelRot, ModelScale)
//   ModelLighting N A        model slot, flag (also ModelMotion: motion index, ModelDrawMode: mode)
//   CameraEye A A A          also CameraTarget, LightPos
//   ChangeDir "T"            changes the directory later file names are relative to
//   Record N A N             stored, no effect
//   Jump LABEL               jumps to LABEL of this procedure; Jump PROC.LABEL to another one
//   Call PROC                calls PROC from its start (Call PROC.LABEL from a label); the call
//                            returns when the procedure runs out of commands
//   Wait                     ends this step; the next step goes on with the next command
//
// A procedure returns (the main procedure: the program ends) when it runs past its last command;
// a label on the line before "end" jumps there. Errors are reported as SOURCE:LINE: message; the
// program then exits with status 1 and writes nothing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/cp932.h"
#include "formats/script_program.h"
#include "support/kqs_writer.h"
#include "common/quoted_text.h"

namespace kq {
namespace {

using testing::KqsCommand;
using testing::KqsProcedure;
using testing::KqsProgram;
using testing::KqsVariable;

struct Token {
  std::string text;
  bool quoted = false;
};

// Where a procedure and label name must be filled in once every procedure is known.
struct Fixup {
  int line = 0;
  int procedure = 0;            // the procedure holding the command
  int command = 0;              // its index
  int procedureLit = -1;        // operand that receives the target procedure's index, or -1
  int indexLit = 0;             // operand that receives the target command index
  std::string targetProcedure;  // empty: the command's own procedure
  std::string targetLabel;      // empty: the procedure's start
};

enum class Shape {
  SetVar,
  Calc,
  If,
  IfKey,
  Text,
  SlotText0,  // lit0 slot, text
  SlotText1,  // lit1 slot, text
  SlotThree,  // lit1 slot, operands 2..4
  SlotOne,    // lit1 slot, operand 2
  Three,      // operands 1..3
  TextOnly,
  Record,
  Jump,
  Call,
  None,
};

struct CommandForm {
  const char* name;
  int32_t opcode;
  Shape shape;
};

constexpr CommandForm COMMAND_FORMS[] = {
    {"setvar", 3, Shape::SetVar},
    {"calc", 4, Shape::Calc},
    {"if", 5, Shape::If},
    {"text", 6, Shape::Text},
    {"loadimage", 7, Shape::SlotText0},
    {"record", 8, Shape::Record},
    {"loadmodel", 9, Shape::SlotText1},
    {"modelpos", 10, Shape::SlotThree},
    {"modelrot", 11, Shape::SlotThree},
    {"modelscale", 12, Shape::SlotThree},
    {"modellighting", 13, Shape::SlotOne},
    {"modelmotion", 14, Shape::SlotOne},
    {"modeldrawmode", 15, Shape::SlotOne},
    {"cameraeye", 16, Shape::Three},
    {"cameratarget", 17, Shape::Three},
    {"lightpos", 18, Shape::Three},
    {"ifkey", 19, Shape::IfKey},
    {"changedir", 20, Shape::TextOnly},
    {"jump", 21, Shape::Jump},
    {"call", 21, Shape::Call},
    {"wait", 22, Shape::None},
};

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool IsNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

bool IsName(const std::string& text) {
  if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
  for (unsigned char c : text) {
    if (!IsNameByte(c)) return false;
  }
  return true;
}

bool ParseNumber(const std::string& text, float& value) {
  if (text.empty()) return false;
  char first = text[0];
  if (!(first == '-' || first == '+' || first == '.' || (first >= '0' && first <= '9'))) return false;
  char* end = nullptr;
  value = std::strtof(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

// Splits a line into tokens; false with a message for an unterminated text.
bool Tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token token{{}, true};
      if (!tools::ReadQuotedText(line, i, token.text)) {
        error = "text without its closing quote";
        return false;
      }
      tokens.push_back(std::move(token));
    } else {
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#' &&
             line[i] != '"') {
        ++i;
      }
      tokens.push_back({line.substr(start, i - start), false});
    }
  }
  return true;
}

int KeyCode(const std::string& text) {
  static const std::map<std::string, int> names = {
      {"space", 32},  {"enter", 13}, {"return", 13}, {"tab", 9},    {"shift", 16}, {"control", 17},
      {"escape", 27}, {"left", 37},  {"up", 38},     {"right", 39}, {"down", 40},
  };
  std::string lower = Lower(text);
  if (auto found = names.find(lower); found != names.end()) return found->second;
  if (lower.size() == 1 && lower[0] >= 'a' && lower[0] <= 'z') return lower[0] - 'a' + 'A';
  if (lower.size() >= 2 && lower[0] == 'f') {
    int number = std::atoi(lower.c_str() + 1);
    if (number >= 1 && number <= 12 && lower == "f" + std::to_string(number)) return 111 + number;
  }
  return -1;
}

class Compiler {
 public:
  explicit Compiler(std::string sourceName) : sourceName_(std::move(sourceName)) {}

  bool Compile(const std::string& source) {
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line)) {
      ++line_;
      std::vector<Token> tokens;
      std::string error;
      if (!Tokenize(line, tokens, error)) {
        Error(error);
        continue;
      }
      if (!tokens.empty()) Statement(tokens);
    }
    if (current_ >= 0) Error("procedure \"" + procedureNames_[current_] + "\" has no \"end\"");
    if (program_.procedures.empty()) Error("the program has no procedure");
    ResolveFixups();
    return errors_.empty();
  }

  const KqsProgram& Program() const { return program_; }
  // Messages in line order.
  std::vector<std::string> Errors() const {
    std::vector<std::pair<int, std::string>> sorted = errors_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> messages;
    for (const auto& error : sorted) messages.push_back(error.second);
    return messages;
  }

 private:
  void Error(const std::string& message, int line = 0) {
    if (line <= 0) line = line_;
    errors_.emplace_back(line, sourceName_ + ":" + std::to_string(line) + ": " + message);
  }

  // Text for the file: cp932, at most 255 bytes.
  bool StoredText(const std::string& utf8, std::string& out) {
    out = Utf8ToCp932(utf8);
    size_t marksBefore = std::count(utf8.begin(), utf8.end(), '?');
    size_t marksAfter = std::count(out.begin(), out.end(), '?');
    if (marksAfter != marksBefore) {
      Error("\"" + utf8 + "\" has characters with no cp932 form");
      return false;
    }
    if (out.size() >= SCRIPT_TEXT_SIZE) {
      Error("\"" + utf8 + "\" is " + std::to_string(out.size()) + " bytes in cp932; at most " +
            std::to_string(SCRIPT_TEXT_SIZE - 1) + " fit");
      return false;
    }
    return true;
  }

  void Statement(const std::vector<Token>& tokens) {
    const Token& head = tokens[0];
    std::string word = head.quoted ? std::string() : Lower(head.text);
    if (word == "var") return Variable(tokens);
    if (word == "proc") return BeginProcedure(tokens);
    if (word == "end") return EndProcedure(tokens);
    if (tokens.size() == 1 && !head.quoted && head.text.size() > 1 && head.text.back() == ':') {
      return Label(head.text.substr(0, head.text.size() - 1));
    }
    for (const CommandForm& form : COMMAND_FORMS) {
      if (word == form.name) return Command(form, tokens);
    }
    Error("unknown command \"" + head.text + "\"");
  }

  void Variable(const std::vector<Token>& tokens) {
    if (tokens.size() != 2 && !(tokens.size() == 4 && !tokens[2].quoted && tokens[2].text == "=")) {
      return Error("expected: var NAME, var NAME = NUMBER or var NAME = \"TEXT\"");
    }
    const std::string& name = tokens[1].text;
    if (tokens[1].quoted || !IsName(name)) return Error("\"" + name + "\" is not a variable name");
    if (variables_.count(name) != 0) return Error("variable \"" + name + "\" is declared twice");
    if (variables_.size() >= static_cast<size_t>(MAX_VARIABLES)) {
      return Error("more than " + std::to_string(MAX_VARIABLES) + " variables");
    }
    KqsVariable variable;
    if (!StoredText(name, variable.name)) return;
    if (tokens.size() == 4) {
      if (tokens[3].quoted) {
        variable.kind = 1;
        if (!StoredText(tokens[3].text, variable.text)) return;
      } else if (!ParseNumber(tokens[3].text, variable.value)) {
        return Error("\"" + tokens[3].text + "\" is neither a number nor a text");
      }
    }
    variables_[name] = {static_cast<int>(program_.variables.size()), variable.kind};
    program_.variables.push_back(variable);
  }

  void BeginProcedure(const std::vector<Token>& tokens) {
    if (tokens.size() != 2 || tokens[1].quoted || !IsName(tokens[1].text))
      return Error("expected: proc NAME");
    if (current_ >= 0) return Error("\"proc\" inside procedure \"" + procedureNames_[current_] + "\"");
    const std::string& name = tokens[1].text;
    if (procedures_.count(name) != 0) return Error("procedure \"" + name + "\" is defined twice");
    if (program_.procedures.size() >= static_cast<size_t>(MAX_PROCEDURES)) {
      return Error("more than " + std::to_string(MAX_PROCEDURES) + " procedures");
    }
    KqsProcedure procedure;
    if (!StoredText(name, procedure.name)) return;
    current_ = static_cast<int>(program_.procedures.size());
    procedures_[name] = current_;
    procedureNames_.push_back(name);
    program_.procedures.push_back(procedure);
    labels_.emplace_back();
  }

  void EndProcedure(const std::vector<Token>& tokens) {
    if (tokens.size() != 1) return Error("\"end\" takes nothing after it");
    if (current_ < 0) return Error("\"end\" outside a procedure");
    current_ = -1;
  }

  void Label(const std::string& name) {
    if (current_ < 0) return Error("label \"" + name + "\" outside a procedure");
    if (!IsName(name)) return Error("\"" + name + "\" is not a label name");
    std::map<std::string, int>& labels = labels_[current_];
    if (labels.count(name) != 0) return Error("label \"" + name + "\" is defined twice in this procedure");
    labels[name] = static_cast<int>(program_.procedures[current_].commands.size());
  }

  bool Number(const Token& token, float& value) {
    if (!token.quoted && ParseNumber(token.text, value)) return true;
    Error("expected a number, found \"" + token.text + "\"");
    return false;
  }

  // A numeric variable's index; -1 with a message when it is not one.
  int VariableIndex(const Token& token) {
    auto found = token.quoted ? variables_.end() : variables_.find(token.text);
    if (found == variables_.end()) {
      Error("\"" + token.text + "\" is not a declared variable");
      return -1;
    }
    if (found->second.kind != 0) {
      Error("\"" + token.text + "\" is a text variable; commands use numeric variables only");
      return -1;
    }
    return found->second.index;
  }

  // Operand k from a number or a numeric variable.
  bool Operand(const Token& token, KqsCommand& command, int k) {
    float value = 0.0f;
    if (!token.quoted && ParseNumber(token.text, value)) {
      command.lit[k] = value;
      command.ref[k] = -1;
      return true;
    }
    int index = VariableIndex(token);
    if (index < 0) return false;
    command.ref[k] = index;
    return true;
  }

  bool Text(const Token& token, KqsCommand& command) {
    if (!token.quoted) {
      Error("expected a quoted text, found \"" + token.text + "\"");
      return false;
    }
    return StoredText(token.text, command.text);
  }

  // PROC.LABEL, PROC or LABEL into a fixup.
  void Target(const std::string& text, bool procedureFirst, Fixup& fixup) {
    size_t dot = text.find('.');
    if (dot != std::string::npos) {
      fixup.targetProcedure = text.substr(0, dot);
      fixup.targetLabel = text.substr(dot + 1);
    } else if (procedureFirst) {
      fixup.targetProcedure = text;
    } else {
      fixup.targetLabel = text;
    }
  }

  void Command(const CommandForm& form, const std::vector<Token>& tokens) {
    if (current_ < 0) return Error(std::string("\"") + tokens[0].text + "\" outside a procedure");
    std::vector<KqsCommand>& commands = program_.procedures[current_].commands;
    if (commands.size() >= static_cast<size_t>(MAX_COMMANDS)) {
      return Error("more than " + std::to_string(MAX_COMMANDS) + " commands in this procedure");
    }
    KqsCommand command;
    command.opcode = form.opcode;
    Fixup fixup;
    fixup.line = line_;
    fixup.procedure = current_;
    fixup.command = static_cast<int>(commands.size());
    bool needsFixup = false;
    auto expect = [&](size_t count, const char* usage) {
      if (tokens.size() == count) return true;
      Error(std::string("expected: ") + usage);
      return false;
    };
    auto keyword = [&](size_t i, const char* word) {
      if (!tokens[i].quoted && Lower(tokens[i].text) == word) return true;
      Error(std::string("expected \"") + word + "\", found \"" + tokens[i].text + "\"");
      return false;
    };
    bool ok = true;
    switch (form.shape) {
      case Shape::SetVar: {
        if (!(ok = expect(3, "SetVar VARIABLE NUMBER"))) break;
        int index = VariableIndex(tokens[1]);
        ok = index >= 0 && Number(tokens[2], command.lit[2]);
        command.lit[0] = static_cast<float>(index);
        break;
      }
      case Shape::Calc: {
        if (!(ok = expect(6, "Calc VARIABLE = A OP B") && keyword(2, "="))) break;
        static const std::map<std::string, int> operators = {
            {"+", 1}, {"-", 2}, {"*", 3}, {"/", 4}, {"%", 5}};
        auto op = operators.find(tokens[4].text);
        if (tokens[4].quoted || op == operators.end()) {
          Error("\"" + tokens[4].text + "\" is not an operator (+ - * / %)");
          ok = false;
          break;
        }
        command.ref[0] = VariableIndex(tokens[1]);
        command.lit[3] = static_cast<float>(op->second);
        ok = command.ref[0] >= 0 && Operand(tokens[3], command, 2) && Operand(tokens[5], command, 4);
        break;
      }
      case Shape::If: {
        if (!(ok = expect(6, "If A CMP B else LABEL") && keyword(4, "else"))) break;
        static const std::map<std::string, int> comparisons = {{"==", 0}, {">", 1}, {"<", 2}};
        auto comparison = comparisons.find(tokens[2].text);
        if (tokens[2].quoted || comparison == comparisons.end()) {
          Error("\"" + tokens[2].text + "\" is not a comparison (== > <)");
          ok = false;
          break;
        }
        command.lit[2] = static_cast<float>(comparison->second);
        ok = Operand(tokens[1], command, 1) && Operand(tokens[3], command, 3);
        fixup.indexLit = 4;
        fixup.targetLabel = tokens[5].text;
        needsFixup = true;
        break;
      }
      case Shape::IfKey: {
        if (!(ok = expect(4, "IfKey KEY else LABEL") && keyword(2, "else"))) break;
        float code = 0.0f;
        int named = tokens[1].quoted ? -1 : KeyCode(tokens[1].text);
        if (named >= 0) {
          code = static_cast<float>(named);
        } else if (tokens[1].quoted || !ParseNumber(tokens[1].text, code)) {
          Error("\"" + tokens[1].text + "\" is neither a key name nor a virtual-key code");
          ok = false;
          break;
        }
        command.lit[1] = code;
        fixup.indexLit = 2;
        fixup.targetLabel = tokens[3].text;
        needsFixup = true;
        break;
      }
      case Shape::Text:
        ok = expect(4, "Text X Y \"TEXT\"") && Number(tokens[1], command.lit[0]) &&
             Number(tokens[2], command.lit[1]) && Text(tokens[3], command);
        break;
      case Shape::SlotText0:
        ok = expect(3, "COMMAND SLOT \"FILE\"") && Number(tokens[1], command.lit[0]) &&
             Text(tokens[2], command);
        break;
      case Shape::SlotText1:
        ok = expect(3, "COMMAND SLOT \"FILE\"") && Number(tokens[1], command.lit[1]) &&
             Text(tokens[2], command);
        break;
      case Shape::SlotThree:
        ok = expect(5, "COMMAND SLOT A B C") && Number(tokens[1], command.lit[1]) &&
             Operand(tokens[2], command, 2) && Operand(tokens[3], command, 3) &&
             Operand(tokens[4], command, 4);
        break;
      case Shape::SlotOne:
        ok = expect(3, "COMMAND SLOT A") && Number(tokens[1], command.lit[1]) &&
             Operand(tokens[2], command, 2);
        break;
      case Shape::Three:
        ok = expect(4, "COMMAND A B C") && Operand(tokens[1], command, 1) && Operand(tokens[2], command, 2) &&
             Operand(tokens[3], command, 3);
        break;
      case Shape::TextOnly:
        ok = expect(2, "ChangeDir \"DIRECTORY\"") && Text(tokens[1], command);
        break;
      case Shape::Record:
        ok = expect(4, "Record N A N") && Number(tokens[1], command.lit[1]) &&
             Operand(tokens[2], command, 2) && Number(tokens[3], command.lit[3]);
        break;
      case Shape::Jump:
      case Shape::Call:
        if (!(ok = expect(2, form.shape == Shape::Jump ? "Jump LABEL or Jump PROC.LABEL"
                                                       : "Call PROC or Call PROC.LABEL"))) {
          break;
        }
        command.lit[2] = form.shape == Shape::Call ? 1.0f : 0.0f;
        fixup.procedureLit = 0;
        fixup.indexLit = 1;
        Target(tokens[1].text, form.shape == Shape::Call, fixup);
        needsFixup = true;
        break;
      case Shape::None:
        ok = expect(1, "Wait");
        break;
    }
    if (!ok) return;
    if (needsFixup) fixups_.push_back(fixup);
    commands.push_back(command);
  }

  void ResolveFixups() {
    for (const Fixup& fixup : fixups_) {
      int procedure = fixup.procedure;
      if (!fixup.targetProcedure.empty()) {
        auto found = procedures_.find(fixup.targetProcedure);
        if (found == procedures_.end()) {
          Error("no procedure \"" + fixup.targetProcedure + "\"", fixup.line);
          continue;
        }
        procedure = found->second;
      }
      int index = 0;
      if (!fixup.targetLabel.empty()) {
        const std::map<std::string, int>& labels = labels_[procedure];
        auto found = labels.find(fixup.targetLabel);
        if (found == labels.end()) {
          Error("no label \"" + fixup.targetLabel + "\" in procedure \"" + procedureNames_[procedure] + "\"",
                fixup.line);
          continue;
        }
        index = found->second;
      }
      if (index >= MAX_COMMANDS) {
        Error("label \"" + fixup.targetLabel + "\" is past command " + std::to_string(MAX_COMMANDS - 1),
              fixup.line);
        continue;
      }
      KqsCommand& command = program_.procedures[fixup.procedure].commands[fixup.command];
      if (fixup.procedureLit >= 0) command.lit[fixup.procedureLit] = static_cast<float>(procedure);
      command.lit[fixup.indexLit] = static_cast<float>(index);
    }
  }

  struct VariableInfo {
    int index = 0;
    int kind = 0;
  };

  std::string sourceName_;
  KqsProgram program_;
  std::map<std::string, VariableInfo> variables_;
  std::map<std::string, int> procedures_;
  std::vector<std::string> procedureNames_;  // UTF-8, for messages
  std::vector<std::map<std::string, int>> labels_;
  std::vector<Fixup> fixups_;
  int current_ = -1;
  int line_ = 0;
  std::vector<std::pair<int, std::string>> errors_;
};

int Main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kqs_compile SOURCE OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kqs_compile: cannot read %s\n", argv[1]);
    return 2;
  }
  std::stringstream source;
  source << in.rdbuf();
  Compiler compiler(argv[1]);
  if (!compiler.Compile(source.str())) {
    for (const std::string& error : compiler.Errors()) std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes = testing::WriteKqs(compiler.Program());
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "kqs_compile: cannot write %s\n", argv[2]);
    return 2;
  }
  return 0;
}

}  // namespace
}  // namespace kq

int main(int argc, char** argv) { return kq::Main(argc, argv); }
