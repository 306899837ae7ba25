// The files kqv_build can make for a movie besides the KQV files themselves: pattern images (KQI),
// tones (WAV), a small two-block figure with two motions (KQP), a two-part 2D animation (KQA), a
// flat two-bone model (KQB) and a melody (MIDI).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kq::kqv_build {

enum class ImagePattern { Gradient, Disc, Frame };

// `width` x `height` pixels: a top-to-bottom blend of the two ARGB colours, a disc of the first on
// the second, or a 3-pixel border of the first around the second.
std::vector<uint8_t> MakeImage(int width, int height, ImagePattern pattern, uint32_t first, uint32_t second);

// A sine tone of `hertz` lasting `milliseconds`, 16-bit mono at 22050 Hz, fading out.
std::vector<uint8_t> MakeTone(double hertz, int milliseconds);

// A body block with a head block on it, `size` units wide, coloured with the two ARGB colours. Bone 1
// carries the body, bone 2 (its child) the head. Motion 0 "sway" (60 frames) tilts the head from
// side to side; motion 1 "look" (60 frames) turns body and head left and right.
std::vector<uint8_t> MakeFigure(float size, uint32_t bodyColour, uint32_t headColour);

// A 2D animation of two parts showing `image` (`width` x `height`, anchored at its centre): the arm
// swings to and fro, the hand hangs off its right end and turns twice as far. One 60-frame motion.
std::vector<uint8_t> MakeKqa(const std::string& image, int width, int height);

// A flat KQB model of two squares of `size` pixels side by side, in the two ARGB colours, on two
// bones: its 60-frame motion waves the pair like an arm, the outer square twice as far.
std::vector<uint8_t> MakeKqb(float size, uint32_t innerColour, uint32_t outerColour);

// One quarter note per entry at `beatsPerMinute` (MIDI key numbers; a negative entry is a rest).
std::vector<uint8_t> MakeSong(int beatsPerMinute, const std::vector<int>& keys);

}  // namespace kq::kqv_build
