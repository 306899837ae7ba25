// Pulling the mixer on virtual time: N steps give round(N x 16.666 ms x 44.1) frames in total,
// however the time is cut.
#include "media/audio_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "app/frame_clock.h"
#include "media/mixer.h"

namespace kq {
namespace {

// Drives the audio pull with made-up clock times and checks how many stereo frames come out and
// which are stored. The time passed is the total so far, not the length of a step, so rounding
// never adds up: 60 steps give 44098 frames, where 60 rounded steps of 735 would give 44100.
TEST(AudioCapture, StepsGiveTheRoundedFrameCountWithoutDrift) {
  for (uint64_t steps : {1u, 2u, 3u, 60u, 61u, 120u, 1000u, 12345u}) {
    uint64_t expected = static_cast<uint64_t>(std::llround(static_cast<double>(steps) * 16.666 * 44.1));
    Mixer mixer;
    AudioCapture capture;
    capture.keep = true;
    for (uint64_t i = 1; i <= steps; ++i) PullAudio(mixer, capture, i * STEP_MICROSECONDS);
    EXPECT_EQ(capture.framesPulled, expected) << steps;
    EXPECT_EQ(capture.samples.size(), 2 * expected) << steps;
    EXPECT_EQ(FramesDue(steps * STEP_MICROSECONDS, 44100), expected) << steps;
  }
}

TEST(AudioCapture, KeepsTheMixedSoundOnlyWhenAsked) {
  Mixer mixer;
  SoundClip clip;
  clip.format.channels = 1;
  clip.format.samplesPerSecond = 44100;
  // The two pulls take 441 + 441 = 882 frames, so the clip is still sounding when its samples are
  // checked.
  clip.frameCount = 1000;
  clip.samples.assign(1000, 0.5f);
  mixer.PlayOnce(std::make_shared<const SoundClip>(std::move(clip)));
  AudioCapture capture;
  capture.startMicroseconds = 1000000;
  PullAudio(mixer, capture, 500000);  // before the start: nothing
  EXPECT_EQ(capture.framesPulled, 0u);
  PullAudio(mixer, capture, 1010000);
  EXPECT_EQ(capture.framesPulled, 441u);
  EXPECT_TRUE(capture.samples.empty());
  capture.keep = true;
  PullAudio(mixer, capture, 1020000);
  ASSERT_EQ(capture.samples.size(), 2 * 441u);
  // Half of full scale, 0.5 x 32768.
  EXPECT_EQ(capture.samples[0], 16384);
}

}  // namespace
}  // namespace kq
