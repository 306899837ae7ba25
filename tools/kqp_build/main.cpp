// kqp_build: builds a skinned, animated KQP model file from a readable description (UTF-8).
//
// Usage: kqp_build SOURCE OUTPUT
//
// Description language. One statement per line; tokens are separated by spaces; "#" starts a
// comment that runs to the end of the line (outside quotes). Names may be quoted ("\"" and "\\"
// escape a quote and a backslash) to hold spaces or Japanese; they are stored in cp932. Keywords
// are case-insensitive.
//
//   lighting 0|1             lighting while the model is drawn (default 1)
//   vertexColors 0|1         1: diffuse from the vertex colours; 0 (default): from the group colour
//   group NAME R G B A [texture FILE]
//                            a material (colour channels 0..255); groups are numbered from 0 in
//                            order. Without one the model gets a single grey group. FILE names
//                            the image the group is drawn with, multiplied by its colours (a
//                            texture entry from 1 on per distinct name; relative to the model).
//   image FILE W H checker|stripes CELL R G B A R G B A
//                            writes a W x H KQI image (1..1024 a side; FILE ends in ".kqi" or
//                            ".KQI") into the output's folder: a checkerboard of CELL x CELL
//                            squares starting with the first colour at the top left, or stripes
//                            CELL rows high.
//   bone NAME [parent NAME] [at X Y Z]
//                            a bone; the first is the root and sits at the origin. "at" is the rest
//                            offset from the parent; a parent is declared before its children.
//   tube ... end             a closed tube of quads along an axis, capped at both ends:
//     group NAME               its material (default: group 0)
//     from X Y Z / to X Y Z    the ends of its axis
//     radius R                 (default 1)
//     sides N                  quads around, 3..64 (default 8)
//     rings N                  rings of vertices along the axis, 2..200 (default 2)
//     bones NAME ...           the bones along the axis, spread evenly from "from" to "to"; each
//                              vertex is weighted between the two bones whose centres it lies
//                              between, by nearness (before the first and past the last centre,
//                              that bone alone)
//     colors R G B A ...       vertex colours blended from the first ring to the last
//     uv AROUND ALONG          cylindrical texture coordinates: u runs from 0 to AROUND once round
//                              the tube (the seam where the sides meet repeats the image cleanly
//                              only for whole numbers), v from 0 at "from" to ALONG at "to"
//                              (default 1 1); each cap shows the image's unit square on its disc
//   motion NAME frames N ... end
//                            a motion of N frames (at most 100 motions) and its keys:
//     key BONE FRAME [move X Y Z] [turn AXIS DEGREES] [scale X Y Z]
//                              a key of BONE at FRAME (0..N-1): its position offset, a rotation
//                              about the axis x, y or z, and its scale. A bone's rotation is its
//                              orientation in model space (a child does not inherit its parent's
//                              turn, only the move of its pivot), so a bent chain lists the summed
//                              angles. A bone without keys in a motion holds its rest pose.
//
// The model is written as a version 2005000 KQP file, the images beside it. Errors are reported as
// SOURCE:LINE: message; the program then exits with status 1 and writes nothing.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model_geometry.h"
#include "model_source.h"
#include "support/kqi_writer.h"
#include "support/kqp_writer.h"

namespace kq {
namespace {

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (out) return true;
  std::fprintf(stderr, "kqp_build: cannot write %s\n", path.c_str());
  return false;
}

int Main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kqp_build SOURCE OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kqp_build: cannot read %s\n", argv[1]);
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  tools::ModelSource source;
  testing::KqpModel model;
  std::vector<std::string> errors;
  if (!tools::ParseModelSource(text.str(), argv[1], source, errors) ||
      !tools::BuildKqpModel(source, argv[1], model, errors)) {
    for (const std::string& error : errors) std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::string output = argv[2];
  const size_t slash = output.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
  for (const tools::SourceImage& image : source.images) {
    if (!WriteBytes(folder + image.file, testing::WriteKqi(tools::BuildImage(image)))) return 2;
  }
  return WriteBytes(output, testing::WriteKqp(model)) ? 0 : 2;
}

}  // namespace
}  // namespace kq

int main(int argc, char** argv) { return kq::Main(argc, argv); }
