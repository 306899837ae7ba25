// Start-up: the data directory rule, the start-file priority and the window title.
#include "app/startup.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/test_app.h"

namespace kq {
namespace {

using testing::TempDir;
using testing::TestApp;

// Runs start-up against small folder trees and a test shell. EnterDataDirectory settles the root
// and data folders, StartApplication then picks a start file, which decides the run mode, display
// mode and window title, and RunApplication wraps this and returns -1 when the window or device
// cannot be had. The tests check each part by the state left in the player and by the messages the
// shell recorded.
TEST(Startup, DataDirectoryRule) {
  struct Case {
    const char* name;
    // A marker file, KQ.Lib or KQ.LibDebug, in the start folder or its parent makes the folder
    // above the marker the root: starting in top/a/b with the marker in top/a gives top. Without a
    // marker the start folder is the root, and a folder with the marker's name does not count.
    std::vector<const char*> files;  // made under the temp dir
    std::vector<const char*> dirs;
    const char* start;               // where the player starts
    const char* root;                // expected root, relative to the temp dir
    // The Data folder under the root, or the root itself when there is none.
    const char* data;
  } cases[] = {
      {"no marker", {}, {"top/Data"}, "top", "top", "top/Data"},
      {"no Data folder", {}, {"top"}, "top", "top", "top"},
      {"marker here", {"top/bin/KQ.Lib"}, {"top/Data"}, "top/bin", "top", "top/Data"},
      {"debug marker here", {"top/bin/KQ.LibDebug"}, {"top/Data"}, "top/bin", "top", "top/Data"},
      {"marker in parent", {"top/a/KQ.Lib"}, {"top/Data", "top/a/b"}, "top/a/b", "top", "top/Data"},
      {"marker as folder", {}, {"top/KQ.Lib", "top/Data"}, "top", "top", "top/Data"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const char* f : c.files) dir.Write(f, "");
    for (const char* d : c.dirs) dir.MakeDir(d);
    // A case need not list its start folder, so it is made here, before the player is placed in
    // it.
    dir.MakeDir(c.start);
    TestApp player(dir.File(c.start));
    EnterDataDirectory(*player);
    EXPECT_EQ(player->rootDirectory, dir.File(c.root)) << c.name;
    EXPECT_EQ(player->dataDirectory, dir.File(c.data)) << c.name;
  }
}

// Movie.KQV comes before Start.KQA, and Start.KQA before Program.KQS. Only the movie sets
// movieState and display mode 6; the others, and no start file at all, give display mode 4.
TEST(Startup, FirstStartFileFoundChoosesTheMode) {
  struct Case {
    std::vector<const char*> files;
    int runMode;
    int movieState;
    int displayModeCode;
  } cases[] = {
      {{"Movie.KQV", "Start.KQA", "Program.KQS"}, 4, 1, 6},
      {{"Movie.KQV", "Program.KQS"}, 4, 1, 6},
      {{"Start.KQA", "Program.KQS"}, 3, 0, 4},
      {{"Program.KQS"}, 1, 0, 4},
      {{}, 0, 0, 4},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.MakeDir("Data");
    // Empty files are enough, since the mode follows from which file exists. Even an empty
    // Program.KQS leaves a program object behind.
    for (const char* f : c.files) dir.Write(std::string("Data/") + f, "");
    TestApp player(dir.Path(), "/opt/kit/Demo.exe");
    ASSERT_TRUE(StartApplication(*player));
    EXPECT_EQ(player->runMode, c.runMode);
    EXPECT_EQ(player->movieState, c.movieState);
    EXPECT_EQ(player->displayModeCode, c.displayModeCode);
    EXPECT_EQ(player->program != nullptr, c.runMode == 1);
    // The executable's name becomes the title only when a start file was found; otherwise the
    // player's own title is used.
    EXPECT_EQ(player.shell.title, c.runMode == 0 ? " KQ Player 2005" : " Demo");
  }
}

// With a folder in the place of Movie.KQV and no other start file, the player starts with nothing
// to run.
TEST(Startup, StartFileThatIsAFolderDoesNotCount) {
  TempDir dir;
  dir.MakeDir("Data/Movie.KQV");
  TestApp player(dir.Path());
  ASSERT_TRUE(StartApplication(*player));
  EXPECT_EQ(player->runMode, 0);
}

// The title is a space and the name after the last slash or backslash, less a final .exe in either
// case. Only that ending goes, so a.b.exe gives a.b, and a name without it is kept whole.
TEST(Startup, TitleFromExecutable) {
  struct Case {
    const char* path;
    const char* title;
  } cases[] = {
      {"C:\\Games\\player.exe", " player"},
      {"/home/u/a.b.exe", " a.b"},
      {"/usr/bin/kqplayer", " kqplayer"},
      {"Demo.EXE", " Demo"},
  };
  for (const Case& c : cases) EXPECT_EQ(TitleFromExecutable(c.path), c.title) << c.path;
}

// RunApplication must report the failure once and return, without entering the loop.
TEST(Startup, FailedWindowShowsTheMessageAndExitsWithMinusOne) {
  TempDir dir;
  TestApp player(dir.Path());
  player.shell.failWindowCreation = true;
  EXPECT_EQ(RunApplication(*player), -1);
  ASSERT_EQ(player.shell.messages.size(), 1u);
  EXPECT_EQ(player.shell.messages[0], "初期化に失敗しました。");
  EXPECT_EQ(player.shell.icons[0], MessageKind::Plain);
}

// The desktop window makes the device; here it makes none (the test player has no device).
TEST(Startup, WindowWithoutDeviceShowsTheDeviceErrorThenTheFailureAndExitsWithMinusOne) {
  TempDir dir;
  // A start file is present on purpose: run mode 0 and a null program at the end then show that
  // start-up stopped before choosing it.
  dir.Write("Data/Program.KQS", "");
  TestApp player(dir.Path());
  player->windowMakesDevice = true;
  player->stepObserver = [](AppState& app, void*) { app.quit = true; };  // a run that got past start-up ends
  EXPECT_EQ(RunApplication(*player), -1);
  // The order matters: first the specific device error, then the general failure that
  // RunApplication reports for any start-up that did not succeed.
  ASSERT_EQ(player.shell.messages.size(), 2u);
  EXPECT_EQ(player.shell.messages[0],
            "ビデオカードが、DirectX 9 に対応していない可能性があります。\n使用できる Direct3D "
            "デバイスが、見つかりませんでした。");
  EXPECT_EQ(player.shell.icons[0], MessageKind::Error);
  EXPECT_EQ(player.shell.captions[0], " KQ Player 2005");
  EXPECT_EQ(player.shell.messages[1], "初期化に失敗しました。");
  EXPECT_EQ(player.shell.icons[1], MessageKind::Plain);
  EXPECT_EQ(player.shell.captions[1], " KQ Player 2005");
  EXPECT_FALSE(player.shell.windowOpen);  // the fatal error closed the window
  EXPECT_EQ(player->runMode, 0);          // nothing was started
  EXPECT_EQ(player->program, nullptr);
}

TEST(Startup, DefaultsBeforeTheFirstStep) {
  TempDir dir;
  TestApp player(dir.Path());
  ASSERT_TRUE(StartApplication(*player));
  // This is the value before any step; the first step replaces it with 0.15.
  EXPECT_EQ(player->scene.ambient[0], 0.125f);
  EXPECT_EQ(player->scene.background[0], 128);
  EXPECT_EQ(player->frame.fadeLevel, 0.0f);
  EXPECT_EQ(player->frame.fadeDelta, 0.03f);
  EXPECT_EQ(player->skinningLevel, 6);
  EXPECT_TRUE(player->antialiasing);
  // The horizontal scale is the vertical one divided by the 4:3 aspect of a 640 by 480 picture, so
  // shapes keep their proportions.
  EXPECT_FLOAT_EQ(player->scene.projection.m[0][0], player->scene.projection.m[1][1] / (640.0f / 480.0f));
}

}  // namespace
}  // namespace kq
