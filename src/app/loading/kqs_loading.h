// Loading the start-up KQS program file into the application's program.
#pragma once

namespace kq {

struct AppState;

// Reads "Program.KQS" from the current directory and puts the program it makes (the reset program
// filled from the file) in place of the application's, then restarts the frame clock. Without a
// program, or when the file cannot be opened, the program and the clock are left alone.
void ReadProgramFile(AppState& app);

}  // namespace kq
