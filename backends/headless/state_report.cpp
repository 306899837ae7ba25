// Builds the state report from the application state. Texts are converted from cp932 to UTF-8.
#include "headless/state_report.h"

#include "app/app_state.h"
#include "base/cp932.h"
#include "base/file_system.h"
#include "base/fixed_text.h"
#include "script/script_program.h"

namespace kq {
namespace {

using nlohmann::json;

json Vector(const Vec3& v) { return json::array({v.x, v.y, v.z}); }
json Colour(const float (&c)[3]) { return json::array({c[0], c[1], c[2]}); }

json ProgramSection(const AppState& app) {
  if (!app.program) return nullptr;
  const ScriptProgram& program = *app.program;
  json variables = json::array();
  for (float value : program.variableValues) variables.push_back(value);
  return {{"procedure", program.run.currentProcedure},
          {"command", program.run.commandIndex},
          {"depth", program.run.returnDepth},
          {"ended", ProgramEnded(program)},
          {"variables", variables}};
}

json TextSection(const AppState& app) {
  json entries = json::array();
  for (const ScreenTextEntry& entry : app.lastFrameText) {
    entries.push_back({{"x", entry.x}, {"y", entry.y}, {"text", Cp932ToUtf8(FieldText(entry.text))}});
  }
  return entries;
}

}  // namespace

json BuildStateReport(const AppState& app, const std::vector<RecordedMessage>& messages) {
  json report;
  report["runMode"] = app.runMode;
  report["movieState"] = app.movieState;
  report["displayModeCode"] = app.displayModeCode;
  report["title"] = app.title;
  report["steps"] = app.stepCount;
  report["fade"] = app.frame.fadeLevel;
  report["cwd"] = app.files->CurrentDirectory();
  json recorded = json::array();
  for (const RecordedMessage& message : messages) recorded.push_back({{"step", message.step}, {"text", message.text}});
  report["messages"] = recorded;
  report["camera"] = {{"eye", Vector(app.scene.eye)}, {"target", Vector(app.scene.target)}};
  report["light"] = {{"position", Vector(app.scene.lightPosition)},
                     {"colour", Colour(app.scene.lightColour)},
                     {"ambient", Colour(app.scene.ambient)}};
  report["background"] = json::array({app.scene.background[0], app.scene.background[1], app.scene.background[2]});
  report["program"] = ProgramSection(app);
  report["text"] = TextSection(app);
  return report;
}

}  // namespace kq
