// kqv_build: turns a readable movie description (UTF-8) into KQV movie files and the images,
// sounds, models and music they use, all written into one folder.
//
// Usage: kqv_build SOURCE OUTPUT_DIRECTORY
//
// One statement per line; tokens are separated by spaces; a "#" that begins a line or is followed by
// a space starts a comment (outside quotes).
// Texts and file names may be quoted ("\"" and "\\" escape a quote and a backslash); they are
// stored in cp932, at most 255 bytes. Colours are #AARRGGBB. Numbers may have a fraction.
//
// Files made for the movies:
//   make image FILE WIDTH HEIGHT gradient|disc|frame #FIRST #SECOND
//                                   a KQI image: top-to-bottom blend, a disc of FIRST on SECOND, or a
//                                   3-pixel FIRST border around SECOND
//   make sound FILE HERTZ MILLISECONDS      a fading sine tone (WAV)
//   make figure FILE SIZE #BODY #HEAD       a KQP model: a body block with a head block; motion 0
//                                   "sway" tilts the head, motion 1 "look" turns body and head
//   make bmp FILE WIDTH HEIGHT #COLOUR      a one-colour BMP image (for 2D animations; black shows
//                                   as transparent)
//   make kqa FILE IMAGE WIDTH HEIGHT        a KQA 2D animation of two parts showing IMAGE (of that
//                                   size): an arm that swings and a hand that turns on its end
//   make kqb FILE SIZE #INNER #OUTER        a flat KQB model of two squares that wave like an arm
//   make song FILE BEATS_PER_MINUTE NOTE... a MIDI melody of quarter notes: C4, F#5, Bb3 (the octave
//                                   of middle C is 4) or r for a rest
//
// A movie, from "movie FILE" to "end":
//   frames N                 length in frames (the player plays 1 to 180)
//   music FILE               played in the media window while the movie runs, looping
//   sound J FILE             sound table entry J (1..15): key values of sound objects name it
//   subtitle J "TEXT"        subtitle entry J (1..15): key values of subtitle objects name it
//   next FILE                the movie played when this one ends (none: it loops when started)
//   object KIND NAME [FILE] [role N]
//                            the next object; its index is also the slot it loads FILE into. KIND is
//                            image, kqa, kqb, model, camera, colour, sound, subtitle or a number;
//                            role is the model's scene role (20 and 21 cast ground shadows)
//   key FRAME FIELD...       a key of the last object, FIELDs being any of
//                              pos X Y Z   rot A B C   scale X Y Z   colour R G B A
//                              eye X Y Z   target X Y Z   motion N   value N
//                            (scale defaults to 1 1 1 and colour to 255 255 255 255; for images pos
//                            is in 640 x 480 screen pixels and rot C turns about the screen)
// Errors are reported as SOURCE:LINE: message; the tool then exits with status 1 and writes nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/cp932.h"
#include "demo_assets.h"
#include "support/kqa_writer.h"
#include "support/kqv_writer.h"
#include "common/quoted_text.h"

namespace kq {
namespace {

using testing::KqvKey;
using testing::KqvMovie;
using testing::KqvObject;

struct Token {
  std::string text;
  bool quoted = false;
};

bool Tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#' &&
               (tokens.empty() || i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t')) {
      break;
    } else if (c == '"') {
      Token token{{}, true};
      if (!tools::ReadQuotedText(line, i, token.text)) {
        error = "text without its closing quote";
        return false;
      }
      tokens.push_back(std::move(token));
    } else {
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"') ++i;
      tokens.push_back({line.substr(start, i - start), false});
    }
  }
  return true;
}

bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

bool ParseColour(const std::string& text, uint32_t& value) {
  if (text.size() != 9 || text[0] != '#') return false;
  char* end = nullptr;
  value = static_cast<uint32_t>(std::strtoul(text.c_str() + 1, &end, 16));
  return end == text.c_str() + text.size();
}

// "C4" is middle C (key 60); a sharp (#) or flat (b) may follow the letter.
int NoteKey(const std::string& text) {
  static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (text == "r") return -1;
  if (text.size() < 2 || text[0] < 'A' || text[0] > 'G') return -2;
  int key = semitones[text[0] - 'A'];
  size_t at = 1;
  if (text[at] == '#') {
    ++key;
    ++at;
  } else if (text[at] == 'b') {
    --key;
    ++at;
  }
  if (at + 1 != text.size() || text[at] < '0' || text[at] > '9') return -2;
  key += (text[at] - '0' + 1) * 12;
  return key >= 0 && key <= 127 ? key : -2;
}

int KindNumber(const std::string& text) {
  static const std::pair<const char*, int> kinds[] = {
      {"image", 0},  {"kqa", 1},   {"kqb", 2},   {"model", 4},    {"camera", 5},
      {"colour", 6}, {"color", 6}, {"sound", 8}, {"subtitle", 9},
  };
  for (const auto& [name, kind] : kinds) {
    if (text == name) return kind;
  }
  double number = 0;
  if (ParseNumber(text, number) && number == static_cast<int>(number)) return static_cast<int>(number);
  return -1;
}

class Builder {
 public:
  explicit Builder(std::string sourceName) : sourceName_(std::move(sourceName)) {}

  bool Build(const std::string& source) {
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line)) {
      ++line_;
      std::vector<Token> tokens;
      std::string error;
      if (!Tokenize(line, tokens, error)) {
        Error(error);
        continue;
      }
      if (!tokens.empty()) Statement(tokens);
    }
    if (movie_ != nullptr) Error("movie \"" + movieFile_ + "\" has no \"end\"");
    return errors_.empty();
  }

  const std::vector<std::pair<std::string, std::vector<uint8_t>>>& Files() const { return files_; }
  const std::vector<std::string>& Errors() const { return errors_; }

 private:
  void Error(const std::string& message) {
    errors_.push_back(sourceName_ + ":" + std::to_string(line_) + ": " + message);
  }

  // A text for the files: cp932, at most 255 bytes.
  bool Stored(const Token& token, std::string& out) {
    out = Utf8ToCp932(token.text);
    if (out.size() > 255) {
      Error("\"" + token.text + "\" is longer than 255 bytes in cp932");
      return false;
    }
    return true;
  }

  bool Number(const std::vector<Token>& t, size_t i, double& value) {
    if (i >= t.size() || t[i].quoted || !ParseNumber(t[i].text, value)) {
      Error(i < t.size() ? "\"" + t[i].text + "\" is not a number" : "a number is missing");
      return false;
    }
    return true;
  }

  bool Integer(const std::vector<Token>& t, size_t i, int& value) {
    double number = 0;
    if (!Number(t, i, number)) return false;
    if (number != static_cast<double>(static_cast<int>(number))) {
      Error("\"" + t[i].text + "\" is not a whole number");
      return false;
    }
    value = static_cast<int>(number);
    return true;
  }

  bool Floats(const std::vector<Token>& t, size_t i, float* out, int count) {
    for (int k = 0; k < count; ++k) {
      double number = 0;
      if (!Number(t, i + static_cast<size_t>(k), number)) return false;
      out[k] = static_cast<float>(number);
    }
    return true;
  }

  bool Count(const std::vector<Token>& t, size_t expected) {
    if (t.size() == expected) return true;
    Error("\"" + t[0].text + "\" takes " + std::to_string(expected - 1) + " operands");
    return false;
  }

  void AddFile(const std::string& name, std::vector<uint8_t> bytes) {
    files_.emplace_back(name, std::move(bytes));
  }

  void Statement(const std::vector<Token>& t) {
    const std::string& word = t[0].text;
    if (movie_ == nullptr) {
      if (word == "make") {
        Make(t);
      } else if (word == "movie") {
        if (!Count(t, 2) || !Stored(t[1], movieFile_)) return;
        movie_ = std::make_unique<KqvMovie>();
      } else {
        Error("\"" + word + "\" is not a statement outside a movie");
      }
      return;
    }
    if (word == "end") {
      if (!Count(t, 1)) return;
      AddFile(movieFile_, testing::WriteKqv(*movie_));
      movie_.reset();
    } else if (word == "frames") {
      int frames = 0;
      if (Count(t, 2) && Integer(t, 1, frames)) movie_->frameCount = frames;
    } else if (word == "music") {
      if (!Count(t, 2) || !Stored(t[1], movie_->musicFile)) return;
      movie_->musicFlag = 1;
      movie_->musicName = movie_->musicFile;
    } else if (word == "sound" || word == "subtitle") {
      TableEntry(t);
    } else if (word == "next") {
      if (Count(t, 2)) Stored(t[1], movie_->nextMovie);
    } else if (word == "object") {
      Object(t);
    } else if (word == "key") {
      Key(t);
    } else {
      Error("\"" + word + "\" is not a statement inside a movie");
    }
  }

  void Make(const std::vector<Token>& t) {
    std::string file;
    if (t.size() < 3 || !Stored(t[2], file)) {
      Error("\"make\" needs what to make and a file name");
      return;
    }
    const std::string& what = t[1].text;
    if (what == "image") {
      int width = 0;
      int height = 0;
      uint32_t first = 0;
      uint32_t second = 0;
      if (!Count(t, 8) || !Integer(t, 3, width) || !Integer(t, 4, height)) return;
      if (width < 1 || height < 1 || width > 4096 || height > 4096)
        return Error("an image is 1 to 4096 pixels a side");
      kqv_build::ImagePattern pattern = kqv_build::ImagePattern::Gradient;
      if (t[5].text == "disc") {
        pattern = kqv_build::ImagePattern::Disc;
      } else if (t[5].text == "frame") {
        pattern = kqv_build::ImagePattern::Frame;
      } else if (t[5].text != "gradient") {
        return Error("\"" + t[5].text + "\" is not gradient, disc or frame");
      }
      if (!ParseColour(t[6].text, first) || !ParseColour(t[7].text, second))
        return Error("colours are #AARRGGBB");
      AddFile(file, kqv_build::MakeImage(width, height, pattern, first, second));
    } else if (what == "sound") {
      double hertz = 0;
      int milliseconds = 0;
      if (!Count(t, 5) || !Number(t, 3, hertz) || !Integer(t, 4, milliseconds)) return;
      if (milliseconds < 1 || milliseconds > 60000) return Error("a sound lasts 1 to 60000 milliseconds");
      AddFile(file, kqv_build::MakeTone(hertz, milliseconds));
    } else if (what == "figure") {
      double size = 0;
      uint32_t body = 0;
      uint32_t head = 0;
      if (!Count(t, 6) || !Number(t, 3, size)) return;
      if (!ParseColour(t[4].text, body) || !ParseColour(t[5].text, head))
        return Error("colours are #AARRGGBB");
      AddFile(file, kqv_build::MakeFigure(static_cast<float>(size), body, head));
    } else if (what == "bmp") {
      int width = 0;
      int height = 0;
      uint32_t colour = 0;
      if (!Count(t, 6) || !Integer(t, 3, width) || !Integer(t, 4, height)) return;
      if (width < 1 || height < 1 || width > 4096 || height > 4096)
        return Error("an image is 1 to 4096 pixels a side");
      if (!ParseColour(t[5].text, colour)) return Error("colours are #AARRGGBB");
      AddFile(file, testing::WriteSolidBmp(width, height, colour & 0xFFFFFFu));
    } else if (what == "kqa") {
      std::string image;
      int width = 0;
      int height = 0;
      if (!Count(t, 6) || !Stored(t[3], image) || !Integer(t, 4, width) || !Integer(t, 5, height)) return;
      AddFile(file, kqv_build::MakeKqa(image, width, height));
    } else if (what == "kqb") {
      double size = 0;
      uint32_t inner = 0;
      uint32_t outer = 0;
      if (!Count(t, 6) || !Number(t, 3, size)) return;
      if (!ParseColour(t[4].text, inner) || !ParseColour(t[5].text, outer))
        return Error("colours are #AARRGGBB");
      AddFile(file, kqv_build::MakeKqb(static_cast<float>(size), inner, outer));
    } else if (what == "song") {
      int bpm = 0;
      if (t.size() < 5 || !Integer(t, 3, bpm)) return Error("\"make song\" needs a tempo and notes");
      std::vector<int> keys;
      for (size_t i = 4; i < t.size(); ++i) {
        int key = NoteKey(t[i].text);
        if (key == -2) return Error("\"" + t[i].text + "\" is not a note");
        keys.push_back(key);
      }
      AddFile(file, kqv_build::MakeSong(bpm, keys));
    } else {
      Error("\"" + what + "\" is not image, bmp, sound, figure, kqa, kqb or song");
    }
  }

  void TableEntry(const std::vector<Token>& t) {
    int entry = 0;
    std::string text;
    if (!Count(t, 3) || !Integer(t, 1, entry) || !Stored(t[2], text)) return;
    if (entry < 1 || entry > 15) return Error("table entries are 1 to 15");
    if (t[0].text == "sound") {
      if (movie_->sounds.size() < static_cast<size_t>(entry))
        movie_->sounds.resize(static_cast<size_t>(entry));
      movie_->sounds[static_cast<size_t>(entry - 1)] = {text, text};
    } else {
      if (movie_->subtitles.size() < static_cast<size_t>(entry))
        movie_->subtitles.resize(static_cast<size_t>(entry));
      movie_->subtitles[static_cast<size_t>(entry - 1)] = text;
    }
  }

  void Object(const std::vector<Token>& t) {
    if (t.size() < 3) return Error("\"object\" needs a kind and a name");
    KqvObject object;
    object.kind = KindNumber(t[1].text);
    if (object.kind < 0) return Error("\"" + t[1].text + "\" is not an object kind");
    if (!Stored(t[2], object.name)) return;
    size_t i = 3;
    if (i < t.size() && (t[i].quoted || t[i].text != "role")) {
      if (!Stored(t[i], object.resourceFile)) return;
      ++i;
    }
    if (i < t.size()) {
      int role = 0;
      if (t[i].text != "role" || !Integer(t, i + 1, role) || i + 2 != t.size())
        return Error("expected \"role N\"");
      object.resourceSceneRole = role;
      object.sceneRole = role;
    }
    if (movie_->objects.size() >= 82) return Error("a movie holds at most 82 objects");
    movie_->objects.push_back(std::move(object));
  }

  void Key(const std::vector<Token>& t) {
    if (movie_->objects.empty()) return Error("\"key\" comes after an \"object\"");
    KqvObject& object = movie_->objects.back();
    if (object.keys.size() >= 16) return Error("an object holds at most 16 keys");
    KqvKey key;
    if (!Integer(t, 1, key.frame)) return;
    for (size_t i = 2; i < t.size();) {
      const std::string& field = t[i].text;
      if (field == "pos" || field == "eye") {
        if (!Floats(t, i + 1, key.position.data(), 3)) return;
        i += 4;
      } else if (field == "rot") {
        if (!Floats(t, i + 1, key.rotation.data(), 3)) return;
        i += 4;
      } else if (field == "scale") {
        if (!Floats(t, i + 1, key.scale.data(), 3)) return;
        i += 4;
      } else if (field == "target") {
        if (!Floats(t, i + 1, key.target.data(), 3)) return;
        i += 4;
      } else if (field == "colour" || field == "color") {
        if (!Floats(t, i + 1, key.colour.data(), 4)) return;
        i += 5;
      } else if (field == "motion" || field == "value") {
        if (!Integer(t, i + 1, key.value)) return;
        i += 2;
      } else {
        return Error("\"" + field + "\" is not a key field");
      }
    }
    if (!object.keys.empty() && key.frame < object.keys.back().frame) return Error("keys go in frame order");
    object.keys.push_back(key);
  }

  std::string sourceName_;
  int line_ = 0;
  std::unique_ptr<KqvMovie> movie_;
  std::string movieFile_;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files_;
  std::vector<std::string> errors_;
};

int Run(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kqv_build SOURCE OUTPUT_DIRECTORY\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kqv_build: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream source;
  source << in.rdbuf();
  Builder builder(argv[1]);
  if (!builder.Build(source.str())) {
    for (const std::string& error : builder.Errors()) std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::filesystem::path folder(argv[2]);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  for (const auto& [name, bytes] : builder.Files()) {
    // Names are stored in cp932; on disk they are UTF-8, which the player's file lookup also finds.
    std::filesystem::path path = folder / Cp932ToUtf8(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "kqv_build: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace
}  // namespace kq

int main(int argc, char** argv) { return kq::Run(argc, argv); }
