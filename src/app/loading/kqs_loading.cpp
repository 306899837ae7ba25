// Loading the start-up KQS program: the file read once, the reader's messages, the clock restart.
#include "app/loading/kqs_loading.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/show_message.h"
#include "base/file_system.h"
#include "formats/kqs_reader.h"

namespace kq {
namespace {

constexpr const char* PROGRAM_FILE_NAME = "Program.KQS";

}  // namespace

void ReadProgramFile(AppState& app) {
  if (!app.program || app.files == nullptr) return;
  std::vector<uint8_t> bytes;
  if (!app.files->ReadFile(PROGRAM_FILE_NAME, bytes)) return;
  KqsReadResult read = ReadKqs(bytes, PROGRAM_FILE_NAME);
  for (const Message& message : read.messages) ShowMessage(app, message.text);
  app.program = std::move(read.program);
  if (app.clock != nullptr) RestartFrameClock(app.frame, *app.clock);
}

}  // namespace kq
