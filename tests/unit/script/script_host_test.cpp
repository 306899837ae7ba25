// The interpreter on a host made of bare tables: what each command changes in them, and which
// callbacks it makes, in the order the commands run.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "base/key_table.h"
#include "base/native_file_system.h"
#include "formats/script_program.h"
#include "scene/camera_light.h"
#include "scene/model_slots.h"
#include "scene/screen_text_table.h"
#include "script/interpreter.h"
#include "script/program_reset.h"
#include "support/temp_dir.h"

namespace kq {
namespace {

// Runs short command lists through RunScriptStep and checks what they leave behind. A test sets up
// the fixture's tables and values, appends commands to procedure 0 with Add, and calls Step, which
// bundles all of it into a ScriptHost. The host's callbacks share one Calls record through their
// context pointer and append a line to it per event, so the order of the lines is the order of the
// calls. Expectations then read the tables, which the fixture owns, and those lines.
ScriptCommand Command(int32_t opcode, std::array<float, 5> lit = {}, std::string_view text = {}) {
  ScriptCommand command;
  command.opcode = opcode;
  for (int k = 0; k < 5; ++k) {
    command.lit[k] = lit[k];
    // A command counts as using its literals here: each ref is -1, the value a full reset also
    // leaves in ref.
    command.ref[k] = -1;
  }
  if (!text.empty()) CopyToField(command.text, text);
  return command;
}

// What the callbacks saw, one line per call, with what the tables held at that moment.
struct Calls {
  // Borrowed from the fixture, whose constructor sets both before a step can run; the callbacks
  // dereference them unchecked.
  ModelSlotTable* models = nullptr;
  SceneLighting* scene = nullptr;
  std::vector<std::string> lines;
};

// The cast is unchecked, so callbacks.context must point to a Calls whenever one of the callbacks
// below is installed.
Calls& CallsOf(void* context) { return *static_cast<Calls*>(context); }

void ShowMessages(void* context, const Messages& messages) {
  for (const Message& message : messages) CallsOf(context).lines.push_back("message " + message.text);
}

// Looks the slot up during the call, because a check after the step could not tell whether the
// slot was initialised before or after the load was requested.
void LoadModelFile(void* context, int32_t slot, std::string_view fileName) {
  Calls& calls = CallsOf(context);
  bool initialised = SlotRecord(*calls.models, slot) != nullptr;
  calls.lines.push_back("model " + std::to_string(slot) + " " + std::string(fileName) +
                        (initialised ? " initialised" : " empty"));
}

void LoadImage(void* context, int32_t image, std::string_view fileName) {
  CallsOf(context).lines.push_back("image " + std::to_string(image) + " " + std::string(fileName));
}

// Rebuilds the matrix from the scene's present eye, target and up and compares it byte for byte
// with the stored view. A callback made before the view was recomputed would therefore record
// "stale".
void ViewChanged(void* context) {
  Calls& calls = CallsOf(context);
  Matrix4 expected = LookAtLH(calls.scene->eye, calls.scene->target, calls.scene->up);
  bool current = std::memcmp(&expected, &calls.scene->view, sizeof(Matrix4)) == 0;
  calls.lines.push_back(std::string("view ") + (current ? "current" : "stale"));
}

struct ScriptHostTest : ::testing::Test {
  ScriptHostTest() : program(CreateProgram()), files(dir.Path()) {
    // Leaves the main procedure in place as procedure 0, which Add dereferences unchecked.
    ResetProgram(program.get(), models);
    calls.models = &models;
    calls.scene = &scene;
    callbacks.context = &calls;
    callbacks.showMessages = ShowMessages;
    callbacks.loadModelFile = LoadModelFile;
    callbacks.loadImage = LoadImage;
    callbacks.viewChanged = ViewChanged;
  }

  // Appends after the commands already there, so a second call continues the list. The count is
  // not checked against the size of the command array.
  void Add(std::initializer_list<ScriptCommand> commands) {
    ScriptProcedure& procedure = *program->procedures[0];
    for (const ScriptCommand& command : commands) procedure.commands[procedure.commandCount++] = command;
  }
  // Built anew for each Step, so a test can change skinningLevel, stepsRemaining or callbacks up
  // to that point. The initialisers are positional and must follow the order ScriptHost expects.
  ScriptHost Host() {
    return ScriptHost{program.get(), models,        text,           scene,    keys,
                      &files,        skinningLevel, stepsRemaining, callbacks};
  }
  void Step() {
    ScriptHost host = Host();
    RunScriptStep(host);
  }

  // Must stay above files, which is constructed from its path: members are initialised in
  // declaration order.
  testing::TempDir dir;
  std::unique_ptr<ScriptProgram> program;
  ModelSlotTable models;
  ScreenTextTable text;
  SceneLighting scene;
  KeyTable keys;
  NativeFileSystem files;
  int32_t skinningLevel = 6;
  int32_t stepsRemaining = 0;
  Calls calls;
  ScriptHostCallbacks callbacks;
};

TEST_F(ScriptHostTest, LoadsMessagesAndViewChangesCallBackInCommandOrder) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  // Opcode 9 takes its slot from lit[1] and opcode 7 from lit[0]: {0, 3, ...} is reported as model
  // 3, {5, 0, ...} as image 5.
  Add({Command(9, {0, 64, 0, 0, 0}, "over.kqp"),  // slot over the maximum: the message, no load
       Command(9, {0, 3, 0, 0, 0}, "a.kqp"),      // initialised before the load is asked for
       Command(7, {5, 0, 0, 0, 0}, "b.kqi"),      // image slot 5
       Command(7, {1024, 0, 0, 0, 0}, "c.kqi"),   // outside the image slots: ignored
       Command(16, {0, 1, 2, -9, 0}),             // camera eye
       Command(17, {0, 0, 1, 0, 0}),              // camera target
       Command(9, {0, nan, 0, 0, 0}, "nan.kqp"),  // unconvertible slot: reported, not loaded
       Command(22)});
  Step();
  // Eight commands give six lines: image slot 1024 and the closing command 22 add none. The eye
  // and target commands each report a view of their own, already up to date at that moment. The
  // NaN slot shows up as the lowest int32_t.
  std::vector<std::string> expected = {
      "message Model3_Init(64) 最大数を超えました。",
      "model 3 a.kqp initialised",
      "image 5 b.kqi",
      "view current",
      "view current",
      "message Model3_Init(-2147483648) 最大数を超えました。",
  };
  EXPECT_EQ(calls.lines, expected);
  // The camera coordinates start at lit[1], so z is lit[3]: -9 for the eye. The target's y is
  // lit[2], which is 1.
  EXPECT_EQ(scene.eye.z, -9.0f);
  EXPECT_EQ(scene.target.y, 1.0f);
}

TEST_F(ScriptHostTest, CommandsWorkOnTheHostsTables) {
  // The position and draw mode commands below address slot 2, so its record is made first.
  Model3_Init(models, 2);
  SetModelDrawMode(models, 0, 2, 0);
  SetKeyDown(keys, 0x41, true);
  Add({Command(10, {0, 2, 1, 2, 3}),     // position
       Command(15, {0, 2, 2, 0, 0}),     // draw mode 2 with vertex blending
       Command(18, {0, 4, 5, 6, 0}),     // light position
       Command(19, {0, 0x41, 5, 0, 0}),  // key A down: no jump
       Command(6, {10, 20, 0, 0, 0}, "hello"), Command(22)});
  Step();
  const ModelRecord* record = SlotRecord(models, 2);
  ASSERT_NE(record, nullptr);
  // With the slot in lit[1], the position starts at lit[2], which makes y lit[3] = 2. The light
  // command has no slot and starts at lit[1], so its z is lit[3] = 6.
  EXPECT_EQ(record->position.y, 2.0f);
  EXPECT_EQ(record->drawMode, 2);
  EXPECT_EQ(scene.lightPosition.z, 6.0f);
  // The text command comes after the key command, so finding its text also shows that no jump
  // skipped it.
  ASSERT_EQ(text.count, 1);
  EXPECT_STREQ(text.entries[0].text, "hello");
  EXPECT_EQ(text.entries[0].y, 20);
  EXPECT_TRUE(calls.lines.empty());
}

TEST_F(ScriptHostTest, TheHostsValuesDecideDrawModeAndPrinting) {
  Model3_Init(models, 2);
  skinningLevel = 0;   // no vertex blending: every mode falls back to 0
  stepsRemaining = 1;  // not the last step of the batch: texts are dropped
  // The same draw mode and text commands as in the test above, where level 6 kept mode 2 and zero
  // remaining steps let the text through; only the two host values differ.
  Add({Command(15, {0, 2, 2, 0, 0}), Command(6, {10, 20, 0, 0, 0}, "dropped"), Command(22)});
  Step();
  EXPECT_EQ(SlotRecord(models, 2)->drawMode, 0);
  EXPECT_EQ(text.count, 0);
}

TEST_F(ScriptHostTest, WithoutCallbacksOrProgramNothingIsCalledAndNothingBreaks) {
  // Clears the context along with the functions, so nothing can reach the Calls record any more.
  callbacks = ScriptHostCallbacks{};
  Add({Command(9, {0, 64, 0, 0, 0}, "x.kqp"), Command(9, {0, 1, 0, 0, 0}, "y.kqp"),
       Command(7, {0, 0, 0, 0, 0}, "z.kqi"), Command(16, {0, 1, 1, 1, 0}), Command(22)});
  Step();
  EXPECT_NE(SlotRecord(models, 1), nullptr) << "the slot is initialised even with no loader";
  EXPECT_EQ(scene.eye.x, 1.0f);

  // There is nothing to compare here: the check is that the step returns when the host has no
  // program.
  ScriptHost host = Host();
  host.program = nullptr;
  RunScriptStep(host);
}

TEST_F(ScriptHostTest, ChangeDirMovesTheHostsFileSystem) {
  dir.Write("sub/inner.txt", "x");
  Add({Command(20, {}, "sub"), Command(22)});
  Step();
  // The file lies at sub/inner.txt under the directory the file system started in, so the bare
  // name resolves only once the command has moved it into sub.
  EXPECT_TRUE(files.FileExists("inner.txt"));
}

}  // namespace
}  // namespace kq
