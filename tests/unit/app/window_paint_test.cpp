// Window events that show something: a paint draws and presents a frame of the current state only
// while the loop is paused, and an address no program could open is reported in a message box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/main_loop.h"
#include "app/startup.h"
#include "app/window_events.h"
#include "support/memory_player.h"

namespace kq {
namespace {

// An empty scene on a recording device.
struct DevicePlayer : testing::MemoryPlayer {
  // Runs the loop until the shell has no events left (the clock stands still: no steps).
  void RunEvents(const std::vector<ShellEvent>& events) {
    for (const ShellEvent& event : events) shell.events.push_back(event);
    while (!shell.events.empty()) ASSERT_TRUE(MainLoopIteration(*app));
  }

  size_t Presents() const { return device.CallsOf(DeviceOp::Present).size(); }
};

TEST(WindowPaint, APaintPresentsOneFrameOnlyWhileTheLoopIsPaused) {
  struct Case {
    const char* name;
    std::vector<ShellEvent> events;
    size_t presents;
  };
  const Case cases[] = {
      {"running", {{ShellEventKind::Paint}}, 0},
      {"in a menu", {{ShellEventKind::PauseEnter}, {ShellEventKind::Paint}}, 1},
      {"resizing, twice", {{ShellEventKind::PauseEnter}, {ShellEventKind::Paint}, {ShellEventKind::Paint}}, 2},
      {"after the menu", {{ShellEventKind::PauseEnter}, {ShellEventKind::PauseLeave}, {ShellEventKind::Paint}}, 0},
      {"minimised", {{ShellEventKind::Minimise}, {ShellEventKind::Paint}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DevicePlayer player;
    ASSERT_TRUE(StartApplication(*player.app));
    player.device.ClearCalls();
    const uint64_t steps = player.app->stepCount;
    const uint64_t frames = player.app->frameCount;
    player.RunEvents(c.events);
    EXPECT_EQ(player.Presents(), c.presents);
    EXPECT_EQ(player.app->frameCount, frames + c.presents);
    EXPECT_EQ(player.app->stepCount, steps);  // a paint draws the state as it is: no step runs
  }
}

TEST(WindowPaint, APausedPaintDrawsTheSceneAtTheNewClientSize) {
  DevicePlayer player;
  ASSERT_TRUE(StartApplication(*player.app));
  player.RunEvents({{ShellEventKind::PauseEnter}, {ShellEventKind::Resize, 0, 800, 600}});
  player.device.ClearCalls();
  player.RunEvents({{ShellEventKind::Paint}});
  ASSERT_EQ(player.Presents(), 1u);
  EXPECT_EQ(player.device.BackBufferWidth(), 800);
  EXPECT_EQ(player.device.BackBufferHeight(), 600);
  EXPECT_FALSE(player.device.CallsOf(DeviceOp::Clear).empty());  // a whole frame, not only a present
}

TEST(WindowPaint, AnAddressNoProgramCouldOpenIsReported) {
  DevicePlayer player;
  ASSERT_TRUE(StartApplication(*player.app));
  player.shell.messages.clear();
  player.RunEvents({{ShellEventKind::MenuCommand, MENU_DOWNLOAD}});
  ASSERT_EQ(player.shell.openedUrls.size(), 1u);
  EXPECT_TRUE(player.shell.messages.empty());  // opened: nothing to say
  player.RunEvents({{ShellEventKind::UrlOpenFailed}});
  ASSERT_EQ(player.shell.messages.size(), 1u);
  EXPECT_EQ(player.shell.messages[0], player.shell.openedUrls[0] + " を開くことができませんでした。");
  EXPECT_EQ(player.shell.captions[0], " KQ Player 2005");
}

}  // namespace
}  // namespace kq
