// Runs the KQS program: one call per fixed step, until Wait, program end or 1000 passes.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/message.h"

namespace kq {

class FileSystem;
struct KeyTable;
struct ModelSlotTable;
struct SceneLighting;
struct ScreenTextTable;
struct ScriptProgram;

constexpr int PASS_BUDGET = 1000;

// What a float that has no int32 value (NaN, or outside -2^31..2^31) converts to: outside every
// table, so the command that needed it ignores it.
constexpr int32_t INVALID_INTEGER = INT32_MIN;

// Truncates toward zero; false (out untouched) when the value has no int32 form.
bool TruncateToInt(float value, int32_t& out);
// Truncates toward zero; INVALID_INTEGER when the value has no int32 form.
int32_t TruncateOrInvalid(float value);

// The effects of commands that belong to the layers above: each is called at the point the command
// runs, so that what they do keeps its place among the step's other effects. Unset ones do nothing.
struct ScriptHostCallbacks {
  void* context = nullptr;
  // Shows messages a command produced (Model3_Init's slot-range message), in order.
  void (*showMessages)(void* context, const Messages& messages) = nullptr;
  // Loads a model file (cp932 name) into a slot just initialised; the slot is in 0..63.
  void (*loadModelFile)(void* context, int32_t slot, std::string_view fileName) = nullptr;
  // Loads a picture file (cp932 name) into an image slot in 0..1023.
  void (*loadImage)(void* context, int32_t image, std::string_view fileName) = nullptr;
  // The camera's view changed (the scene holds the new matrix).
  void (*viewChanged)(void* context) = nullptr;
};

// What the interpreter works on: the program, the tables its commands change, the values it reads
// and the callbacks for the rest.
struct ScriptHost {
  ScriptProgram* program;  // none: a step does nothing
  ModelSlotTable& models;
  ScreenTextTable& text;
  SceneLighting& scene;
  const KeyTable& keys;
  FileSystem* files;              // the content folder ChangeDir moves in; none: ignored
  const int32_t& skinningLevel;   // the device's vertex blending, for the draw-mode command
  const int32_t& stepsRemaining;  // steps of the batch after this one: texts print only on the last
  ScriptHostCallbacks callbacks;
};

void RunScriptStep(ScriptHost& host);

}  // namespace kq
