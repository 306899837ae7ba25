// The KQS interpreter: resumes the program where the last step stopped and runs commands until
// Wait, program end or the pass budget. Indexes, slots and targets outside their tables are ignored.
#include "script/interpreter.h"

#include <cstdint>

#include "base/file_system.h"
#include "base/fixed_text.h"
#include "base/key_table.h"
#include "formats/image_table.h"
#include "formats/script_program.h"
#include "scene/camera_light.h"
#include "scene/model_slots.h"
#include "scene/screen_text_table.h"

namespace kq {

bool TruncateToInt(float value, int32_t& out) {
  // NaN fails both comparisons; the bounds are exactly -2^31 and 2^31.
  if (!(value >= -2147483648.0f && value < 2147483648.0f)) return false;
  out = static_cast<int32_t>(value);
  return true;
}

int32_t TruncateOrInvalid(float value) {
  int32_t out = 0;
  return TruncateToInt(value, out) ? out : INVALID_INTEGER;
}

namespace {

enum Opcode : int32_t {
  OP_SET_VAR = 3,
  OP_CALC = 4,
  OP_IF = 5,
  OP_TEXT = 6,
  OP_LOAD_IMAGE = 7,
  OP_RECORD = 8,
  OP_LOAD_MODEL = 9,
  OP_MODEL_POS = 10,
  OP_MODEL_ROT = 11,
  OP_MODEL_SCALE = 12,
  OP_MODEL_LIGHTING = 13,
  OP_MODEL_MOTION = 14,
  OP_MODEL_DRAW_MODE = 15,
  OP_CAMERA_EYE = 16,
  OP_CAMERA_TARGET = 17,
  OP_LIGHT_POS = 18,
  OP_IF_KEY = 19,
  OP_CHANGE_DIR = 20,
  OP_JUMP = 21,
  OP_WAIT = 22,
};

bool IsVariableIndex(int32_t index) { return index >= 0 && index < MAX_VARIABLES; }
bool IsModelSlot(int32_t slot) { return slot >= 0 && slot < MAX_MODEL_SLOTS; }
bool IsCommandIndex(int32_t index) { return index >= 0 && index < MAX_COMMANDS; }

struct StepContext {
  ScriptHost& host;
  ScriptProgram& program;
  bool running = true;
};

// Operand k: the variable named by refK when it is not negative (0.0 past the table), else litK.
float Operand(const ScriptProgram& program, const ScriptCommand& command, int k) {
  int32_t ref = command.ref[k];
  if (ref < 0) return command.lit[k];
  return IsVariableIndex(ref) ? program.variableValues[ref] : 0.0f;
}

void StoreVariable(ScriptProgram& program, int32_t index, float value) {
  if (IsVariableIndex(index)) program.variableValues[index] = value;
}

// The next command executed is `target` of the current procedure; targets outside 0..999 are ignored.
void JumpWithin(ScriptRunState& run, float target) {
  int32_t index = TruncateOrInvalid(target);
  if (IsCommandIndex(index)) run.commandIndex = index - 1;
}

void Calc(ScriptProgram& program, const ScriptCommand& command) {
  float left = Operand(program, command, 2);
  float right = Operand(program, command, 4);
  switch (TruncateOrInvalid(command.lit[3])) {
    case 1:
      return StoreVariable(program, command.ref[0], left + right);
    case 2:
      return StoreVariable(program, command.ref[0], left - right);
    case 3:
      return StoreVariable(program, command.ref[0], left * right);
    case 4:
      return StoreVariable(program, command.ref[0], left / right);
    case 5: {
      // Remainder of the truncated integers; no result (target unchanged) when either does not
      // convert or the divisor is 0. x % -1 is 0 and is spelled out to avoid INT32_MIN % -1.
      int32_t a = 0;
      int32_t b = 0;
      if (!TruncateToInt(left, a) || !TruncateToInt(right, b) || b == 0) return;
      return StoreVariable(program, command.ref[0], b == -1 ? 0.0f : static_cast<float>(a % b));
    }
    default:
      return;
  }
}

bool Compare(int32_t comparison, int32_t x, int32_t y) {
  switch (comparison) {
    case 0:
      return x == y;
    case 1:
      return x > y;
    case 2:
      return x < y;
    default:
      return true;
  }
}

void Jump(StepContext& step, const ScriptCommand& command) {
  ScriptRunState& run = step.program.run;
  int32_t procedure = TruncateOrInvalid(command.lit[0]);
  int32_t target = TruncateOrInvalid(command.lit[1]);
  // A jump to a procedure that does not exist or outside 0..999 is ignored as a whole.
  if (ProcedureAt(step.program, procedure) == nullptr || !IsCommandIndex(target)) return;
  if (command.lit[2] == 1.0f) {
    if (run.returnDepth < 0 || run.returnDepth >= MAX_RETURN_DEPTH) {
      // The return stack is full: nothing is pushed, no transfer, and this step stops here.
      step.running = false;
      return;
    }
    run.returnProcedures[run.returnDepth] = run.currentProcedure;
    run.returnCommands[run.returnDepth] = run.commandIndex;
    run.returnDepth++;
  }
  run.currentProcedure = procedure;
  run.commandIndex = target - 1;
}

void ShowMessages(const ScriptHostCallbacks& callbacks, const Messages& messages) {
  if (messages.empty() || callbacks.showMessages == nullptr) return;
  callbacks.showMessages(callbacks.context, messages);
}

void ViewChanged(const ScriptHostCallbacks& callbacks) {
  if (callbacks.viewChanged != nullptr) callbacks.viewChanged(callbacks.context);
}

void LoadModel(ScriptHost& host, const ScriptCommand& command) {
  // An unconvertible slot still reaches Model3_Init, which reports it as over the maximum.
  int32_t slot = TruncateOrInvalid(command.lit[1]);
  ShowMessages(host.callbacks, Model3_Init(host.models, slot));
  if (IsModelSlot(slot) && host.callbacks.loadModelFile != nullptr) {
    host.callbacks.loadModelFile(host.callbacks.context, slot, FieldText(command.text));
  }
}

void Execute(StepContext& step, const ScriptCommand& command) {
  ScriptHost& host = step.host;
  ModelSlotTable& models = host.models;
  ScriptProgram& program = step.program;
  auto operand = [&](int k) { return Operand(program, command, k); };
  int32_t slot = TruncateOrInvalid(command.lit[1]);
  switch (command.opcode) {
    case OP_SET_VAR:
      StoreVariable(program, TruncateOrInvalid(command.lit[0]), command.lit[2]);
      break;
    case OP_CALC:
      Calc(program, command);
      break;
    case OP_IF:
      if (!Compare(TruncateOrInvalid(command.lit[2]), TruncateOrInvalid(operand(1)),
                   TruncateOrInvalid(operand(3)))) {
        JumpWithin(program.run, command.lit[4]);
      }
      break;
    case OP_TEXT: {
      int32_t x = 0;
      int32_t y = 0;
      if (TruncateToInt(command.lit[0], x) && TruncateToInt(command.lit[1], y)) {
        PrintText(host.text, host.stepsRemaining, x, y, FieldText(command.text));
      }
      break;
    }
    case OP_LOAD_IMAGE: {
      int32_t image = TruncateOrInvalid(command.lit[0]);
      if (image >= 0 && image < MAX_IMAGE_SLOTS && host.callbacks.loadImage != nullptr) {
        host.callbacks.loadImage(host.callbacks.context, image, FieldText(command.text));
      }
      break;
    }
    case OP_RECORD:
      break;
    case OP_LOAD_MODEL:
      LoadModel(host, command);
      break;
    case OP_MODEL_POS:
      if (IsModelSlot(slot)) SetModelPosition(models, slot, operand(2), operand(3), operand(4));
      break;
    case OP_MODEL_ROT:
      if (IsModelSlot(slot)) SetModelRotation(models, slot, operand(2), operand(3), operand(4));
      break;
    case OP_MODEL_SCALE:
      if (IsModelSlot(slot)) SetModelScale(models, slot, operand(2), operand(3), operand(4));
      break;
    case OP_MODEL_LIGHTING:
      // NaN compares unequal to 0.0, so it switches lighting on.
      if (IsModelSlot(slot)) SetModelLighting(models, slot, operand(2) != 0.0f ? 1 : 0);
      break;
    case OP_MODEL_MOTION: {
      int32_t motion = 0;
      if (IsModelSlot(slot) && TruncateToInt(operand(2), motion)) SelectModelMotion(models, slot, motion);
      break;
    }
    case OP_MODEL_DRAW_MODE: {
      int32_t mode = 0;
      if (IsModelSlot(slot) && TruncateToInt(operand(2), mode)) {
        SetModelDrawMode(models, host.skinningLevel, slot, mode);
      }
      break;
    }
    case OP_CAMERA_EYE:
      SetCameraEye(host.scene, operand(1), operand(2), operand(3));
      ViewChanged(host.callbacks);
      break;
    case OP_CAMERA_TARGET:
      SetCameraTarget(host.scene, operand(1), operand(2), operand(3));
      ViewChanged(host.callbacks);
      break;
    case OP_LIGHT_POS:
      SetLightPosition(host.scene, operand(1), operand(2), operand(3));
      break;
    case OP_IF_KEY:
      if (!IsKeyDown(host.keys, TruncateOrInvalid(command.lit[1]))) JumpWithin(program.run, command.lit[2]);
      break;
    case OP_CHANGE_DIR:
      if (host.files != nullptr) host.files->ChangeDirectory(FieldText(command.text));
      break;
    case OP_JUMP:
      Jump(step, command);
      break;
    case OP_WAIT:
      step.running = false;
      break;
    default:
      break;
  }
}

// The current procedure has run out: return to the caller when there is one. Otherwise the
// program has ended (the main procedure, or a procedure entered by a plain jump); the command
// index stays past the end so that every later step ends at once.
void ProcedureRanOut(StepContext& step) {
  ScriptRunState& run = step.program.run;
  if (run.currentProcedure != 0 && run.returnDepth > 0 && run.returnDepth <= MAX_RETURN_DEPTH) {
    run.returnDepth--;
    run.currentProcedure = run.returnProcedures[run.returnDepth];
    run.commandIndex = run.returnCommands[run.returnDepth] + 1;
    return;
  }
  step.running = false;
}

}  // namespace

void RunScriptStep(ScriptHost& host) {
  if (host.program == nullptr) return;
  StepContext step{host, *host.program};
  ScriptRunState& run = step.program.run;
  int passes = 0;
  while (true) {
    if (++passes > PASS_BUDGET) step.running = false;
    if (run.commandIndex >= CommandCountOf(ProcedureAt(step.program, run.currentProcedure))) {
      ProcedureRanOut(step);
    }
    if (!step.running) return;
    // A return may land past the caller's last command: nothing runs in this pass.
    const ScriptProcedure* procedure = ProcedureAt(step.program, run.currentProcedure);
    if (run.commandIndex >= 0 && run.commandIndex < CommandCountOf(procedure)) {
      Execute(step, procedure->commands[run.commandIndex]);
    }
    run.commandIndex++;
    if (!step.running) return;
  }
}

}  // namespace kq
