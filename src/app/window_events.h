// What the player does with each window event: the key-down table, Escape, pausing, activation,
// closing and the menu commands.
#pragma once

namespace kq {

struct AppState;
struct ShellEvent;

constexpr int VK_ESCAPE_CODE = 27;

constexpr int MENU_OPEN_MOVIE = 40012;
constexpr int MENU_MIDI_MEDIA = 40013;
constexpr int MENU_MIDI_DIRECT = 40014;
constexpr int MENU_EXIT = 40007;
constexpr int MENU_DOWNLOAD = 40010;

void HandleShellEvent(AppState& app, const ShellEvent& event);
void RunMenuCommand(AppState& app, int commandId);

// Closes the window: releases what the window holds and ends the loop with exit code 0.
void CloseMainWindow(AppState& app);

}  // namespace kq
