// Generated images, tones, the two-block figure and melodies, written with the fixture writers.
#include "demo_assets.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "support/kqa_writer.h"
#include "support/kqb_writer.h"
#include "support/kqi_writer.h"
#include "support/kqp_writer.h"
#include "support/midi_writer.h"
#include "support/wav_fixture.h"

namespace kq::kqv_build {
namespace {

using Vec = std::array<float, 3>;

// Interpolates each of the four bytes on its own, alpha included. With `t` clamped to 0..1 the
// result stays between the two inputs, so it fits its byte and can't spill into the next channel.
// Callers may therefore pass a `t` outside that range.
uint32_t Blend(uint32_t a, uint32_t b, float t) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    float ca = static_cast<float>((a >> shift) & 0xFF);
    float cb = static_cast<float>((b >> shift) & 0xFF);
    // Rounds to nearest rather than truncating: 0 to 255 at t = 0.5 gives 127.5, stored as 128.
    uint32_t c = static_cast<uint32_t>(std::lround(ca + (cb - ca) * std::clamp(t, 0.0f, 1.0f)));
    out |= c << shift;
  }
  return out;
}

// Unpacks ARGB into red, green, blue, alpha order as floats on a 0 to 255 scale. The shade applies
// to the colour channels only. The cap matters for shades above 1: 240 * 1.15 would be 276 and
// becomes 255.
std::array<float, 4> ColourOf(uint32_t argb, float shade) {
  auto channel = [&](int shift) {
    return std::min(255.0f, static_cast<float>((argb >> shift) & 0xFF) * shade);
  };
  return {channel(16), channel(8), channel(0), static_cast<float>(argb >> 24)};
}

Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Adds a box from `low` to `high` whose vertices are bound to `bone`, each face in its own shade of
// the colour and wound clockwise as seen from outside (the side the player draws).
void AddBox(testing::KqpModel& model, Vec low, Vec high, uint16_t bone, uint32_t colour) {
  // Centre and half extents let one set of unit directions describe the corners of a box of any
  // proportions.
  const Vec centre = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
  const Vec half = {(high[0] - low[0]) / 2, (high[1] - low[1]) / 2, (high[2] - low[2]) / 2};
  struct Side {
    Vec normal;
    Vec up;
    float shade;
  };
  const Side sides[6] = {
      {{0, 0, -1}, {0, 1, 0}, 1.0f}, {{0, 0, 1}, {0, 1, 0}, 0.6f},  {{-1, 0, 0}, {0, 1, 0}, 0.8f},
      {{1, 0, 0}, {0, 1, 0}, 0.8f},  {{0, 1, 0}, {0, 0, 1}, 1.15f}, {{0, -1, 0}, {0, 0, 1}, 0.5f},
  };
  for (const Side& side : sides) {
    // Seen from outside the view runs along -normal; with `up` upwards, right = up x forward.
    Vec forward = {-side.normal[0], -side.normal[1], -side.normal[2]};
    Vec right = Cross(side.up, forward);
    auto corner = [&](float r, float u) {
      Vec p;
      for (int a = 0; a < 3; ++a) {
        // `normal`, `right` and `up` are perpendicular unit axes, so their signed sum is +1 or -1
        // on each axis and always lands on a box corner. For the first side `right` comes out as
        // (1, 0, 0), and corner(-1, -1) is `low` itself.
        p[a] = centre[a] + half[a] * (side.normal[a] + r * right[a] + u * side.up[a]);
      }
      return p;
    };
    // Indices are read before the matching push, so they name the entry about to be added and stay
    // right when a second box is appended to the same model.
    const auto normal = static_cast<uint16_t>(model.normals.size());
    const auto colourIndex = static_cast<uint16_t>(model.colors.size());
    model.normals.push_back(side.normal);
    model.colors.push_back(ColourOf(colour, side.shade));
    testing::KqpFace face;
    // Lower left, upper left, upper right, lower right as seen from outside: this order is what
    // makes the winding clockwise.
    const float order[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& ru : order) {
      // Faces share no vertices, so each box adds 24 positions and 24 skin entries. The two lists
      // must grow together, as skin entries pair with positions by index.
      const auto vertex = static_cast<uint16_t>(model.positions.size());
      model.positions.push_back(corner(ru[0], ru[1]));
      model.skin.push_back({bone, bone, 1.0f, 0});
      // The last index is the texture coordinate, so the model needs at least one entry in `uvs`.
      face.corners.push_back({vertex, normal, colourIndex, 0});
    }
    model.faces.push_back(face);
  }
}

// Builds a unit quaternion in x, y, z, w order. `axis` must be 0, 1 or 2, since 3 would overwrite
// w. Quaternions use half the angle, hence 360 and not 180: a 60 degree turn gives sine 0.5 and w
// about 0.866.
std::array<float, 4> AxisTurn(int axis, float degrees) {
  float half = degrees * 3.14159265f / 360.0f;
  std::array<float, 4> q = {0.0f, 0.0f, 0.0f, std::cos(half)};
  q[axis] = std::sin(half);
  return q;
}

testing::KqpKey TurnKey(int32_t frame, int axis, float degrees) {
  testing::KqpKey key;
  key.frame = frame;
  key.rotation = AxisTurn(axis, degrees);
  return key;
}

}  // namespace

std::vector<uint8_t> MakeImage(int width, int height, ImagePattern pattern, uint32_t first, uint32_t second) {
  auto pixel = [&](int x, int y) -> uint32_t {
    switch (pattern) {
      case ImagePattern::Gradient:
        // The first row is exactly `first` and the last exactly `second`. A one-row image would
        // divide by zero, so it takes `first` throughout.
        return Blend(first, second,
                     height > 1 ? static_cast<float>(y) / static_cast<float>(height - 1) : 0.0f);
      case ImagePattern::Disc: {
        // Samples at pixel centres, mapped to -1..1 across each dimension, so an image that isn't
        // square gets an ellipse touching its edges.
        float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(width) * 2.0f - 1.0f;
        float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(height) * 2.0f - 1.0f;
        float r = std::sqrt(dx * dx + dy * dy);
        // Solid `first` up to radius 0.85, then a soft rim that reaches `second` at 1. Blend's
        // clamp handles both the inside and the corners; r = 0.925 is an even mix.
        return Blend(first, second, (r - 0.85f) / 0.15f);
      }
      case ImagePattern::Frame: {
        // With a width or height of 6 or less, the borders meet and the whole image is `first`.
        bool border = x < 3 || y < 3 || x >= width - 3 || y >= height - 3;
        return border ? first : second;
      }
    }
    return second;
  };
  return testing::WriteKqi(testing::MakeKqiImage(width, height, pixel));
}

std::vector<uint8_t> MakeTone(double hertz, int milliseconds) {
  constexpr int RATE = 22050;
  // At least one frame, so a zero duration still yields a sample. 500 ms gives 11025 frames.
  const int frames = std::max(1, RATE * milliseconds / 1000);
  std::vector<int16_t> samples(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / RATE;
    // The fade is squared below, so the peak level of 9000 has dropped to 2250 halfway through.
    double fade = 1.0 - static_cast<double>(i) / frames;
    samples[static_cast<size_t>(i)] = static_cast<int16_t>(
        std::lround(9000.0 * fade * fade * std::sin(2.0 * 3.141592653589793 * hertz * t)));
  }
  return testing::WriteWav(1, 1, RATE, 16, testing::Pcm16Bytes(samples));
}

std::vector<uint8_t> MakeFigure(float size, uint32_t bodyColour, uint32_t headColour) {
  testing::KqpModel model;
  // The single texture coordinate that AddBox's faces refer to as index 0.
  model.uvs = {{0.0f, 0.0f}};
  const float s = size / 2;
  // Bones 1 and 2 here are positions in `model.bones` below, so root, body and head must keep that
  // order.
  AddBox(model, {-s, 0, -s}, {s, 2 * s, s}, 1, bodyColour);
  AddBox(model, {-0.7f * s, 2 * s, -0.7f * s}, {0.7f * s, 3.4f * s, 0.7f * s}, 2, headColour);
  testing::KqpGroup group;
  group.name = "figure";
  model.groups = {group};
  model.useVertexColors = 1;
  model.motions = {testing::KqpMotion{1, "sway", 60}, testing::KqpMotion{1, "look", 60}};

  testing::KqpBone root;
  root.name = "root";
  // Each bone holds one key list per entry in `model.motions`, in the same order: "sway" first,
  // then "look".
  root.keyLists = {{testing::KqpKey{}}, {testing::KqpKey{}}};
  testing::KqpBone body;
  body.name = "body";
  body.keyLists = {{testing::KqpKey{}},
                   {TurnKey(0, 1, 0), TurnKey(15, 1, 50), TurnKey(30, 1, 0), TurnKey(45, 1, -50)}};
  testing::KqpBone head;
  head.name = "head";
  head.parent = 1;
  // Puts the head's joint at the top of the body, the height where the head box begins.
  head.restPosition = {0, 2 * s, 0};
  head.keyLists = {{TurnKey(0, 2, -15), TurnKey(30, 2, 15)},
                   {TurnKey(0, 1, 0), TurnKey(15, 1, 60), TurnKey(30, 1, 0), TurnKey(45, 1, -60)}};
  model.bones = {root, body, head};
  return testing::WriteKqp(model);
}

std::vector<uint8_t> MakeKqa(const std::string& image, int width, int height) {
  testing::KqaTree tree;
  tree.images = {{image, width / 2, height / 2}};
  tree.motions = {testing::KqaFileMotion{1, "swing", 60}};
  auto key = [](int32_t frame, float x, float rotation, float scale) {
    testing::KqaFileKey k;
    k.frame = frame;
    k.x = x;
    k.rotation = rotation;
    k.scaleX = scale;
    k.scaleY = scale;
    return k;
  };
  testing::KqaFilePart arm;
  arm.name = "arm";
  arm.keys = {{key(0, 0, -30, 1), key(30, 0, 30, 1)}};
  testing::KqaFilePart hand;
  hand.name = "hand";
  hand.parent = 1;
  const float reach = static_cast<float>(width);
  // The hand's angles have the opposite sign to the arm's at the same frames, so it bends against
  // the swing.
  hand.keys = {{key(0, reach, 60, 0.6f), key(30, reach, -60, 0.6f)}};
  tree.parts = {arm, hand};
  return testing::WriteKqaTree(tree);
}

std::vector<uint8_t> MakeKqb(float size, uint32_t innerColour, uint32_t outerColour) {
  testing::KqbFile file;
  file.colors = {ColourOf(innerColour, 1.0f), ColourOf(outerColour, 1.0f)};
  file.uvs = {{0.0f, 0.0f}};
  file.vertexColors = 1;
  const float h = size / 2;
  // Two squares from x = 0 to 2 * size, each drawn as two triangles wound clockwise on the screen.
  for (int square = 0; square < 2; ++square) {
    const float left = size * static_cast<float>(square);
    // The squares don't share the points on their common edge, because each copy follows a
    // different bone. The second square starts at 4, giving triangles 4, 5, 7 and 5, 6, 7.
    const auto first = static_cast<uint16_t>(file.points.size());
    file.points.push_back({left, -h});
    file.points.push_back({left + size, -h});
    file.points.push_back({left + size, h});
    file.points.push_back({left, h});
    // Index 0 is the root bone, so the squares use 1 and 2.
    const auto bone = static_cast<uint16_t>(square + 1);
    for (int i = 0; i < 4; ++i) file.skin.push_back({bone, bone, 1.0f});
    const auto colour = static_cast<uint16_t>(square);
    const uint16_t triangles[2][3] = {{0, 1, 3}, {1, 2, 3}};
    for (const auto& triangle : triangles) {
      testing::KqbFileFace face;
      for (uint16_t corner : triangle)
        face.corners.push_back({static_cast<uint16_t>(first + corner), colour, 0});
      file.faces.push_back(face);
    }
  }
  file.motions = {testing::KqbFileMotion{1, "wave", 60}};
  auto key = [](int32_t frame, float rotation) {
    testing::KqbFileKey k;
    k.frame = frame;
    k.rotation = rotation;
    return k;
  };
  testing::KqbFileBone root;
  root.name = "root";
  root.keys = {{key(0, 0)}};
  testing::KqbFileBone inner;
  inner.name = "inner";
  inner.keys = {{key(0, 0), key(15, 20), key(30, 0), key(45, -20)}};
  testing::KqbFileBone outer;
  outer.name = "outer";
  outer.parent = 1;
  // The outer bone pivots on the seam between the squares, at x = size.
  outer.restX = size;
  outer.keys = {{key(0, 0), key(15, 40), key(30, 0), key(45, -40)}};
  file.bones = {root, inner, outer};
  return testing::WriteKqb(file);
}

std::vector<uint8_t> MakeSong(int beatsPerMinute, const std::vector<int>& keys) {
  constexpr uint16_t TICKS = 96;
  testing::MidiTrack track;
  // MIDI tempo is microseconds per quarter note: 120 beats per minute gives 500000. Zero or
  // negative input counts as 1, which avoids dividing by zero.
  track.events.push_back(
      {0, testing::MidiTempoEvent(60000000u / static_cast<uint32_t>(std::max(1, beatsPerMinute)))});
  uint32_t rest = 0;
  for (int key : keys) {
    if (key < 0) {
      // MIDI times count from the previous event, so rests add up until the next note takes them
      // as its delay. {60, -1, 62} gives delays of 0, 96, 96, 96.
      rest += TICKS;
      continue;
    }
    track.events.push_back({rest, testing::MidiNoteOn(0, key, 90)});
    track.events.push_back({TICKS, testing::MidiNoteOff(0, key)});
    rest = 0;
  }
  // Rests at the end have no following note, so they lengthen the track instead of being lost.
  track.endDelta = rest;
  return testing::WriteMidiFile(0, TICKS, {track});
}

}  // namespace kq::kqv_build
