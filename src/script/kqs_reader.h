// Reads a KQS program file into the in-memory program.
#pragma once

#include <cstdint>
#include <span>

namespace kq {

struct AppState;
struct ScriptProgram;

// Fills `program` from the bytes of a KQS file. Fields past the end of the bytes keep the values
// the reset gave them; counts and lengths beyond the tables never write outside them.
void ReadProgram(ScriptProgram& program, std::span<const uint8_t> bytes);

// Reads "Program.KQS" from the current directory into the application's program, then restarts
// the frame clock. A file that cannot be opened leaves the program untouched.
void ReadProgramFile(AppState& app);

}  // namespace kq
