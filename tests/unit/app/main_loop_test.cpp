// Main loop: batches, stepsRemaining, pausing, blocking actions and the per-step update.
#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/scene_camera.h"
#include "app/show_message.h"
#include "app/startup.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace kq {
namespace {

using testing::TempDir;
using testing::TestApp;

// Drives MainLoopIteration with a virtual clock and queued shell events, then checks the steps,
// frames and player state that result. The LoopTest fixture starts a player in an empty folder and
// hooks this observer into each step, so the length of the trace is the number of steps run. An
// iteration that finds a queued event handles that one event and runs no steps, which is why tests
// call the loop once per event and once more for the steps. Time passed meanwhile stays due unless
// something restarts the frame clock.
void RecordStepsRemaining(AppState& app, void* context) {
  static_cast<std::vector<int32_t>*>(context)->push_back(app.frame.stepsRemaining);
}

struct LoopTest : ::testing::Test {
  LoopTest() : player(dir.Path()) {
    EXPECT_TRUE(StartApplication(*player));
    // Drops any time gathered during start-up, so the step counts in the tests depend only on
    // their own Advance calls.
    RestartFrameClock(player->frame, player.clock);
    player->stepObserver = RecordStepsRemaining;
    // RecordStepsRemaining casts this pointer back to a vector of int32_t, so the two types must
    // stay the same.
    player->stepObserverContext = &trace;
  }
  // Declared before the player, so the folder exists when the player is built and outlives it.
  TempDir dir;
  TestApp player;
  std::vector<int32_t> trace;
};

TEST_F(LoopTest, OneSecondStallRunsSixtyStepsAndOneFrame) {
  player.clock.Advance(1000000);
  ASSERT_TRUE(MainLoopIteration(*player));
  ASSERT_EQ(trace.size(), 60u);
  // stepsRemaining is already lowered when the observer runs: the first of 60 steps sees 59 and
  // the last sees 0.
  for (int i = 0; i < 60; ++i) EXPECT_EQ(trace[i], 59 - i);
  EXPECT_EQ(player->frameCount, 1u);
  EXPECT_EQ(player->frame.stepsRemaining, 0);
  EXPECT_EQ(player.clock.SleepCount(), 1);  // the loop yields once per iteration
}

// One microsecond short of a step gives neither a step nor a frame. The 16665 are kept, so a
// single microsecond more completes the step.
TEST_F(LoopTest, NoStepBeforeAWholeStepHasPassed) {
  player.clock.Advance(16665);
  MainLoopIteration(*player);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(player->frameCount, 0u);
  player.clock.Advance(1);
  MainLoopIteration(*player);
  EXPECT_EQ(trace.size(), 1u);
  EXPECT_EQ(player->frameCount, 1u);
}

TEST_F(LoopTest, PausedTimeIsCaughtUpUnlessTheClockWasRestarted) {
  player.shell.events.push_back({ShellEventKind::PauseEnter});
  MainLoopIteration(*player);
  EXPECT_FALSE(IsActive(player->frame));
  player.clock.Advance(2000000);  // dragging the window for two seconds
  // Ending the move lifts the pause but does not restart the clock, so the two seconds remain due.
  player.shell.events.push_back({ShellEventKind::SizeMoveEnd});
  MainLoopIteration(*player);
  EXPECT_TRUE(IsActive(player->frame));
  // The previous iteration was spent on the event. This one runs the whole backlog, 2000000 /
  // 16666 = 120 steps, and draws one frame for it.
  MainLoopIteration(*player);
  EXPECT_EQ(trace.size(), 120u);
  EXPECT_EQ(player->frameCount, 1u);

  trace.clear();
  player.clock.Advance(2000000);
  player.shell.events.push_back({ShellEventKind::Activate});  // activation restarts the clock
  MainLoopIteration(*player);
  MainLoopIteration(*player);
  EXPECT_TRUE(trace.empty());
}

// PauseEnter and Minimise each add a pause, and PauseLeave takes only one away, so the player
// stays inactive until Restore removes the other.
TEST_F(LoopTest, PausesAreCounted) {
  player.shell.events.push_back({ShellEventKind::PauseEnter});
  player.shell.events.push_back({ShellEventKind::Minimise});
  player.shell.events.push_back({ShellEventKind::PauseLeave});
  for (int i = 0; i < 3; ++i) MainLoopIteration(*player);
  EXPECT_FALSE(IsActive(player->frame));
  player.shell.events.push_back({ShellEventKind::Restore});
  MainLoopIteration(*player);
  EXPECT_TRUE(IsActive(player->frame));
}

TEST_F(LoopTest, AMessageBoxRestartsTheClock) {
  // Half a second would be 30 steps; the empty trace shows that the message box discarded it.
  player.clock.Advance(500000);
  ShowMessage(*player, "x");
  MainLoopIteration(*player);
  EXPECT_TRUE(trace.empty());
  ASSERT_EQ(player.shell.captions.size(), 1u);
  EXPECT_EQ(player.shell.captions[0], " KQ Player 2005");
  EXPECT_EQ(player.shell.icons[0], MessageKind::Plain);
}

TEST_F(LoopTest, EachStepSetsTheDefaultCameraAndLight) {
  // These values are there to be overwritten: the step must put the default camera and light back.
  SetCameraEye(*player, 1, 2, 3);
  SetLightPosition(player->scene, 7, 7, 7);
  player.clock.Advance(16666);
  MainLoopIteration(*player);
  EXPECT_EQ(player->scene.eye.z, -37.5f);
  EXPECT_EQ(player->scene.eye.x, 0.0f);
  EXPECT_EQ(player->scene.lightPosition.x, -500.0f);
  EXPECT_EQ(player->scene.lightPosition.y, 500.0f);
  EXPECT_EQ(player->scene.ambient[0], 0.15f);
  EXPECT_EQ(player->scene.background[0], 128);
  // The view looks from (0, 0, -37.5) at the origin: the origin lands at camera depth 37.5.
  EXPECT_FLOAT_EQ(player->scene.view.m[3][2], 37.5f);
  EXPECT_FLOAT_EQ(player->scene.view.m[1][1], 1.0f);
}

TEST_F(LoopTest, FadeIsZeroBeforeTheFirstStepAndOneFromStep34) {
  EXPECT_EQ(player->scene.fadeValue, 0.0f);
  // 33 steps of 0.03 bring the fade to about 0.99, and the one step after that reaches 1.
  player.clock.Advance(33 * 16666);
  MainLoopIteration(*player);
  EXPECT_LT(player->scene.fadeValue, 1.0f);
  player.clock.Advance(16666);
  MainLoopIteration(*player);
  EXPECT_EQ(player->scene.fadeValue, 1.0f);
}

// Code 27 is Escape. Pressing it changes nothing; the release ends the loop with exit code 0 and
// no question.
TEST_F(LoopTest, EscapeReleasedClosesAtOnceAndTheExitCommandAsks) {
  player.shell.events.push_back({ShellEventKind::KeyDown, 27});
  MainLoopIteration(*player);
  EXPECT_FALSE(player->quit);
  player.shell.events.push_back({ShellEventKind::KeyUp, 27});
  EXPECT_FALSE(MainLoopIteration(*player));
  EXPECT_TRUE(player.shell.questions.empty());
  EXPECT_EQ(player->exitCode, 0);
}

// Command 40007 asks first. A No keeps the loop running, and a Yes makes the iteration return
// false.
TEST_F(LoopTest, ExitCommandClosesOnlyOnYes) {
  player.shell.answerYes = false;
  player.shell.events.push_back({ShellEventKind::MenuCommand, 40007});
  EXPECT_TRUE(MainLoopIteration(*player));
  ASSERT_EQ(player.shell.questions.size(), 1u);
  EXPECT_EQ(player.shell.questions[0], "終了しても、よろしいですか？");
  player.shell.answerYes = true;
  player.shell.events.push_back({ShellEventKind::MenuCommand, 40007});
  EXPECT_FALSE(MainLoopIteration(*player));
}

TEST_F(LoopTest, KeyTableFollowsKeyEventsAndIgnoresCodesOutsideIt) {
  player.shell.events.push_back({ShellEventKind::KeyDown, 32});
  // Codes 300 and -1 lie outside the key table and must be dropped rather than stored; looking up
  // 300 must also be harmless and give false.
  player.shell.events.push_back({ShellEventKind::KeyDown, 300});
  player.shell.events.push_back({ShellEventKind::KeyDown, -1});
  for (int i = 0; i < 3; ++i) MainLoopIteration(*player);
  EXPECT_TRUE(IsKeyDown(player->keys, 32));
  EXPECT_FALSE(IsKeyDown(player->keys, 300));
  player.shell.events.push_back({ShellEventKind::KeyUp, 32});
  MainLoopIteration(*player);
  EXPECT_FALSE(IsKeyDown(player->keys, 32));
}

// A key released while a menu, a message box or another window had the keyboard never reaches the
// window: losing the keyboard forgets every key, so IfKey does not see it held forever.
TEST_F(LoopTest, LosingTheKeyboardReleasesEveryKey) {
  player.shell.events.push_back({ShellEventKind::KeyDown, 32});
  player.shell.events.push_back({ShellEventKind::KeyDown, 37});
  player.shell.events.push_back({ShellEventKind::FocusLost});
  // Two iterations take the two key presses, so FocusLost is still queued and key 32 is still
  // down. The third iteration clears the table.
  MainLoopIteration(*player);
  MainLoopIteration(*player);
  EXPECT_TRUE(IsKeyDown(player->keys, 32));
  MainLoopIteration(*player);
  for (int code = 0; code < KEY_TABLE_SIZE; ++code) EXPECT_FALSE(IsKeyDown(player->keys, code)) << code;
  EXPECT_FALSE(player->quit);
  player.shell.events.push_back({ShellEventKind::KeyDown, 32});  // pressed again after coming back
  MainLoopIteration(*player);
  EXPECT_TRUE(IsKeyDown(player->keys, 32));
}

// No dialog answer is queued, so the file dialog counts as cancelled. The run mode stays 0, yet
// the half second before it is dropped, because time spent in a dialog must not be caught up.
TEST_F(LoopTest, CancelledMovieDialogChangesNothingButRestartsTheClock) {
  player.clock.Advance(500000);
  player.shell.events.push_back({ShellEventKind::MenuCommand, 40012});
  MainLoopIteration(*player);
  MainLoopIteration(*player);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(player->runMode, 0);
  ASSERT_EQ(player.shell.dialogs.size(), 1u);
  EXPECT_EQ(player.shell.dialogs[0].extension, "KQV");
  EXPECT_EQ(player.shell.dialogs[0].title, "読み込むムービーファイル( KQV )を選択して下さい");
  EXPECT_EQ(player.shell.dialogs[0].initialDirectory, player->dataDirectory);
}

TEST_F(LoopTest, ChosenMovieStartsFromOutsideAndItsFolderBecomesCurrent) {
  // The content is not a real movie; the test is about the switch to movie mode and the change of
  // folder, not about playback.
  dir.Write("elsewhere/Intro.KQV", "x");
  player.shell.dialogAnswers.push_back(dir.File("elsewhere/Intro.KQV"));
  player.shell.events.push_back({ShellEventKind::MenuCommand, 40012});
  MainLoopIteration(*player);
  EXPECT_EQ(player->runMode, 4);
  EXPECT_EQ(player->movieState, 1);
  EXPECT_EQ(player->displayModeCode, 6);
  // The chosen file's folder becomes the current directory, so the next dialog, opened by command
  // 40013, starts there and no longer in the data directory.
  EXPECT_EQ(player->files->CurrentDirectory(), dir.File("elsewhere"));
  player.shell.events.push_back({ShellEventKind::MenuCommand, 40013});
  MainLoopIteration(*player);
  EXPECT_EQ(player.shell.dialogs.back().initialDirectory, dir.File("elsewhere"));
}

}  // namespace
}  // namespace kq
