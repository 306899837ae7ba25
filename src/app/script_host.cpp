// The interpreter's host: the application's tables and the effects the interpreter leaves to the
// layers above it.
#include "app/script_host.h"

#include "app/app_state.h"
#include "app/show_message.h"
#include "formats/image_slots.h"
#include "app/loading/image_loading.h"
#include "app/loading/model_loading.h"
#include "render/camera_transforms.h"

namespace kq {
namespace {

// Binds the interpreter to one AppState. ScriptHostOf bundles the application's tables with four
// callbacks and stores the app's address as their context. Each callback gets that pointer untyped
// and AppOf casts it back without a check, so the context must point to a live AppState.
AppState& AppOf(void* context) { return *static_cast<AppState*>(context); }

void ShowScriptMessages(void* context, const Messages& messages) {
  for (const Message& message : messages) ShowMessage(AppOf(context), message.text);
}

void LoadScriptModel(void* context, int32_t slot, std::string_view fileName) {
  LoadModelFile(AppOf(context), slot, fileName);
}

void LoadScriptImage(void* context, int32_t image, std::string_view fileName) {
  LoadImageSlot(AppOf(context), image, fileName);
}

void ApplyScriptView(void* context) {
  AppState& app = AppOf(context);
  ApplyViewTransform(app.device, app.scene);
}

}  // namespace

ScriptHost ScriptHostOf(AppState& app) {
  ScriptHostCallbacks callbacks;
  callbacks.context = &app;
  callbacks.showMessages = ShowScriptMessages;
  callbacks.loadModelFile = LoadScriptModel;
  callbacks.loadImage = LoadScriptImage;
  callbacks.viewChanged = ApplyScriptView;
  // app.program keeps ownership: the host gets only the raw pointer, which is null while no
  // program exists.
  return ScriptHost{app.program.get(), *app.models, app.text,          app.scene,
                    app.keys,          app.files,   app.skinningLevel, app.frame.stepsRemaining,
                    callbacks};
}

void RunScriptStep(AppState& app) {
  ScriptHost host = ScriptHostOf(app);
  // The ScriptHost argument selects the interpreter's overload, so this does not call itself.
  RunScriptStep(host);
}

}  // namespace kq
