// Index limits of a loaded record: each corner index against its own array, at and past the end.
#include "formats/model_indices.h"

#include <gtest/gtest.h>

#include <string>

namespace kq {
namespace {

// A plain record with arrays of 3 positions, 5 normals, 2 colours, 4 uvs and one face.
std::unique_ptr<ModelRecord> SmallRecord() {
  auto r = CreateModelRecord(RecordMode::Plain);
  // The arrays that run per vertex share the size 3 with vertexCount. Normals, colours and uvs
  // have sizes of their own, all different, so an index checked against the wrong array gives a
  // wrong result.
  r->positions.resize(3);
  r->skin.resize(3);
  r->deformedPositions.resize(3);
  r->vertexNormals.resize(3);
  r->normals.resize(5);
  r->colors.resize(2);
  r->uvs.resize(4);
  r->vertexCount = 3;
  // The vector size and faceCount are set together, and both faces are marked used with four
  // corners.
  r->faces.resize(2);
  r->faceCount = 2;
  for (Face& face : r->faces) {
    face.used = 1;
    face.cornerCount = 4;
  }
  return r;
}

// Returns a reference, so the tests both set and read an index through it. The numbers 0 to 3
// follow the order of the sizes table in the first test.
uint16_t& IndexOf(Face& face, int corner, int which) {
  FaceCorner& c = face.corners[corner];
  return which == 0 ? c.vertex : which == 1 ? c.normal : which == 2 ? c.color : c.uv;
}

TEST(ClampModelIndices, EachCornerIndexIsKeptUpToItsArraysLastEntryAndZeroedPastIt) {
  const uint16_t sizes[4] = {3, 5, 2, 4};  // positions, normals, colours, uvs
  for (int face = 0; face < 2; ++face) {
    for (int corner = 0; corner < MAX_FACE_CORNERS; ++corner) {
      for (int which = 0; which < 4; ++which) {
        // Covers the last valid entry, the first invalid one and the largest value of the type.
        // For positions these are 2, 3 and 65535, which become 2, 0 and 0.
        for (uint16_t index : {uint16_t(sizes[which] - 1), sizes[which], uint16_t(65535)}) {
          SCOPED_TRACE("face " + std::to_string(face) + " corner " + std::to_string(corner) + " index " +
                       std::to_string(which) + " = " + std::to_string(index));
          auto r = SmallRecord();
          // Every other index in range and non-zero where it can be, so that a stray reset shows.
          for (Face& f : r->faces) {
            for (int c = 0; c < MAX_FACE_CORNERS; ++c) {
              // The value 1 fits even the smallest array, the two colours, and differs from the 0
              // that a reset would leave.
              for (int w = 0; w < 4; ++w) IndexOf(f, c, w) = 1;
            }
          }
          IndexOf(r->faces[face], corner, which) = index;
          ClampModelIndices(*r);
          const uint16_t expected = index < sizes[which] ? index : 0;
          EXPECT_EQ(IndexOf(r->faces[face], corner, which), expected);
          for (int f = 0; f < 2; ++f) {
            for (int c = 0; c < MAX_FACE_CORNERS; ++c) {
              for (int w = 0; w < 4; ++w) {
                if (f == face && c == corner && w == which) continue;
                EXPECT_EQ(IndexOf(r->faces[f], c, w), 1);
              }
            }
          }
        }
      }
    }
  }
}

TEST(ClampModelIndices, GroupsOutsideTheTableAndCornerCountsAboveFourAreBroughtWithin) {
  struct Case {
    int32_t group;
    uint8_t corners;
    int32_t groupAfter;
    uint8_t cornersAfter;
  };
  // A group at MAX_GROUPS or below zero goes to 0, not to the nearest valid one, whereas a corner
  // count of 5 or 255 is lowered to 4.
  for (Case c : {Case{MAX_GROUPS - 1, 4, MAX_GROUPS - 1, 4}, Case{MAX_GROUPS, 3, 0, 3}, Case{-1, 4, 0, 4},
                 Case{2, 5, 2, 4}, Case{0, 255, 0, 4}}) {
    SCOPED_TRACE("group " + std::to_string(c.group) + " corners " + std::to_string(c.corners));
    auto r = SmallRecord();
    r->faces[1].group = c.group;
    r->faces[1].cornerCount = c.corners;
    // Corner 3 keeps its valid index even in the case with three corners, where the face does not
    // use it.
    r->faces[1].corners[3].vertex = 2;
    ClampModelIndices(*r);
    EXPECT_EQ(r->faces[1].group, c.groupAfter);
    EXPECT_EQ(r->faces[1].cornerCount, c.cornersAfter);
    EXPECT_EQ(r->faces[1].corners[3].vertex, 2);
  }
}

TEST(ClampModelIndices, AnEmptyArrayGetsOneEntryAndEveryIndexIntoItBecomesZero) {
  auto r = SmallRecord();
  // With no colours even index 0 would point at nothing, so the array has to grow to one entry
  // before 0 is a valid answer. The uv index 3 is the last of four and must stay.
  r->colors.clear();
  r->faces[0].corners[2].color = 1;
  r->faces[0].corners[2].uv = 3;
  ClampModelIndices(*r);
  EXPECT_EQ(r->colors.size(), 1u);
  EXPECT_EQ(r->faces[0].corners[2].color, 0);
  EXPECT_EQ(r->faces[0].corners[2].uv, 3);
}

}  // namespace
}  // namespace kq
