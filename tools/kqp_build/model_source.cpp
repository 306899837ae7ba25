// Parsing a model description: one statement per line, blocks for tubes and motions.
#include "model_source.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "common/quoted_text.h"

namespace kq::tools {
namespace {

// Fills a ModelSource from text, one line at a time. Each line is cut into tokens, and its first
// word is looked up among the statements of the block that is open: top level, tube or motion.
// Names of bones and groups become indices as soon as they are read, so a declaration has to come
// before its use. An error ends the work on its line only; parsing goes on, so one run can report
// several errors. After the last line Finish checks for an open block and supplies defaults, and
// success means that no message was added.
constexpr int MAX_SOURCE_BONES = 128;
constexpr int MAX_SOURCE_GROUPS = 128;
constexpr int MAX_SOURCE_MOTIONS = 100;
constexpr float DEGREES_TO_RADIANS = 3.14159265358979f / 180.0f;

struct Token {
  std::string text;
  bool quoted = false;
};

// Changes ASCII letters only. The bytes of non-ASCII UTF-8 characters are all 0x80 or above, so
// they pass through unchanged.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The whole text has to be a number, so "1.5x" fails. The finite check also refuses "inf", "nan"
// and values too large for a float, for which strtof returns infinity.
bool ParseFloat(const std::string& text, float& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtof(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

// strtol clamps an overflowing number to the limits of long, which the range test then refuses.
// The same test keeps the cast to int from losing bits where long is wider. On failure `value` is
// left as it was.
bool ParseInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  long parsed = std::strtol(text.c_str(), &end, 10);
  if (end != text.c_str() + text.size() || parsed < -1000000 || parsed > 1000000) return false;
  value = static_cast<int>(parsed);
  return true;
}

// Splits a line into tokens; false for a text without its closing quote.
bool Tokenize(const std::string& line, std::vector<Token>& tokens) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token token{{}, true};
      if (!ReadQuotedText(line, i, token.text)) return false;
      tokens.push_back(std::move(token));
    } else {
      // The first character here is no separator, so the token has at least one character and the
      // outer loop moves on. A quote or "#" also ends the token: ab"cd" gives two tokens, ab#cd
      // gives just ab.
      const size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#' &&
             line[i] != '"') {
        ++i;
      }
      tokens.push_back({line.substr(start, i - start), false});
    }
  }
  return true;
}

// Takes the lines in order through Line, then one call of Finish. The model and the error list are
// held by reference and must outlive the parser.
class Parser {
 public:
  Parser(const std::string& sourceName, ModelSource& model, std::vector<std::string>& errors)
      : sourceName_(sourceName), model_(model), errors_(errors) {}

  void Line(int number, const std::string& text) {
    line_ = number;
    tokens_.clear();
    at_ = 0;
    // Tokens found before the open quote are not used: the whole line is dropped, while an open
    // block stays open.
    if (!Tokenize(text, tokens_)) return Error("text without its closing quote");
    if (tokens_.empty()) return;
    const std::string word = Lower(Next().text);
    switch (block_) {
      case Block::Tube:
        return TubeLine(word);
      case Block::Motion:
        return MotionLine(word);
      case Block::None:
        return TopLine(word);
    }
  }

  void Finish() {
    if (block_ != Block::None) {
      // Points the message at the line that opened the block instead of the last line of the
      // source.
      line_ = blockLine_;
      Error("block without its \"end\"");
    }
    // These defaults keep index 0 valid for a tube that names no group and for a bone that names
    // no parent. They can bypass the name maps because no line is parsed after them.
    if (model_.groups.empty()) model_.groups.push_back({"グループ 0", {200.0f, 200.0f, 200.0f, 255.0f}, {}});
    if (model_.bones.empty()) model_.bones.push_back({"親ボーン", 0, {}});
    if (model_.motions.empty()) model_.motions.push_back({"モーション名", 60, {}});
  }

 private:
  enum class Block { None, Tube, Motion };

  void Error(const std::string& message) {
    errors_.push_back(sourceName_ + ":" + std::to_string(line_) + ": " + message);
  }

  bool More() const { return at_ < tokens_.size(); }
  // Call only when More() holds; there is no bounds check here.
  const Token& Next() { return tokens_[at_++]; }

  bool Float(float& value, const char* what) {
    if (!More() || !ParseFloat(Next().text, value)) {
      Error(std::string("expected a number for ") + what);
      return false;
    }
    return true;
  }
  // Both limits are inclusive. A number outside them is already stored in `value` when the error
  // is reported, so the model is meant for use only after a parse without errors.
  bool Int(int& value, int low, int high, const char* what) {
    if (!More() || !ParseInt(Next().text, value) || value < low || value > high) {
      Error(std::string("expected a whole number from ") + std::to_string(low) + " to " +
            std::to_string(high) + " for " + what);
      return false;
    }
    return true;
  }
  // Stops at the first bad value, so a short list gives one message, not one for each missing
  // number.
  template <size_t N>
  bool Floats(std::array<float, N>& values, const char* what) {
    for (float& value : values) {
      if (!Float(value, what)) return false;
    }
    return true;
  }
  bool Name(std::string& name, const char* what) {
    if (!More()) {
      Error(std::string("expected a name for ") + what);
      return false;
    }
    name = Next().text;
    return true;
  }
  bool Color(std::array<float, 4>& color) {
    if (!Floats(color, "a colour (R G B A, 0 to 255)")) return false;
    for (float c : color) {
      if (c < 0.0f || c > 255.0f) {
        Error("colour channels go from 0 to 255");
        return false;
      }
    }
    return true;
  }
  // Reports the first leftover token only. Most statements have already taken effect by then, so a
  // group with trailing text can still be found by later lines.
  void End() {
    if (More()) Error("unexpected \"" + tokens_[at_].text + "\"");
  }

  // Reports the failure itself, so callers just return on -1. Names are compared with their case,
  // unlike statement words and options.
  int FindBone(const std::string& name) {
    auto found = bones_.find(name);
    if (found == bones_.end()) {
      Error("no bone \"" + name + "\" (bones must be declared before they are used)");
      return -1;
    }
    return found->second;
  }

  void TopLine(const std::string& word) {
    if (word == "lighting") {
      if (Int(model_.lighting, 0, 1, "lighting")) End();
    } else if (word == "vertexcolors") {
      if (Int(model_.vertexColors, 0, 1, "vertexColors")) End();
    } else if (word == "group") {
      GroupLine();
    } else if (word == "image") {
      ImageLine();
    } else if (word == "bone") {
      BoneLine();
    } else if (word == "tube") {
      // The block opens even after an error here; otherwise the tube's own lines would each be
      // reported as unknown statements.
      End();
      model_.tubes.push_back({});
      // AddTube puts this line number in its messages when the tube turns out not to fit.
      model_.tubes.back().line = line_;
      block_ = Block::Tube;
      blockLine_ = line_;
    } else if (word == "motion") {
      MotionStart();
    } else {
      Error("unknown statement \"" + word + "\"");
    }
  }

  // The group is built in a local and stored only once its name, colour and texture have passed.
  void GroupLine() {
    SourceGroup group;
    if (!Name(group.name, "the group") || !Color(group.color)) return;
    if (More()) {
      if (Lower(Next().text) != "texture") return Error("expected \"texture\" after the group's colour");
      if (!Name(group.texture, "the texture file")) return;
      // A quoted name can be empty, while an empty `texture` in SourceGroup means untextured, so
      // it is refused here. The length is counted in UTF-8 bytes.
      if (group.texture.empty() || group.texture.size() > 255)
        return Error("a texture file name has 1 to 255 bytes");
    }
    // Tested before the name enters the map, so that a refused group leaves no index past the end
    // of the list.
    if (model_.groups.size() >= MAX_SOURCE_GROUPS) return Error("more than 128 groups");
    // The index is the size before the push below. On a duplicate, emplace changes nothing and the
    // first group keeps its name.
    if (!groups_.emplace(group.name, static_cast<int>(model_.groups.size())).second) {
      return Error("group \"" + group.name + "\" declared twice");
    }
    model_.groups.push_back(group);
    End();
  }

  // image FILE W H checker|stripes CELL R G B A R G B A
  void ImageLine() {
    SourceImage image;
    image.line = line_;
    if (!Name(image.file, "the image file")) return;
    const std::string& file = image.file;
    // The player reads a file as KQI only by these two extensions.
    const std::string extension = file.size() < 5 ? std::string() : file.substr(file.size() - 4);
    // A bare ".kqi" is refused too, since names under five bytes get an empty extension, and so is
    // mixed case such as ".Kqi".
    if (file.size() > 255 || (extension != ".kqi" && extension != ".KQI"))
      return Error("an image file name ends in \".kqi\" or \".KQI\" (the image is written as KQI)");
    if (file.find_first_of("/\\") != std::string::npos)
      return Error("an image is written beside the model: its name holds no folder");
    if (!Int(image.width, 1, 1024, "the image's width") || !Int(image.height, 1, 1024, "the image's height"))
      return;
    if (!More()) return Error("expected \"checker\" or \"stripes\"");
    const std::string pattern = Lower(Next().text);
    if (pattern == "checker") {
      image.pattern = ImagePattern::Checker;
    } else if (pattern == "stripes") {
      image.pattern = ImagePattern::Stripes;
    } else {
      return Error("unknown image pattern \"" + pattern + "\" (checker or stripes)");
    }
    // The cell size must be at least 1 because BuildImage divides by it.
    if (!Int(image.cell, 1, 1024, "the cell size") || !Color(image.first) || !Color(image.second)) return;
    for (const SourceImage& other : model_.images) {
      // Compared without ASCII case, because names that differ only in case are one file on a file
      // system that ignores case, and the second image would overwrite the first.
      if (Lower(other.file) == Lower(image.file)) return Error("image \"" + image.file + "\" declared twice");
    }
    model_.images.push_back(image);
    End();
  }

  void BoneLine() {
    SourceBone bone;
    if (!Name(bone.name, "the bone")) return;
    // Options may come in either order; a repeated one replaces the earlier value.
    while (More()) {
      const std::string option = Lower(Next().text);
      if (option == "parent") {
        std::string parent;
        if (!Name(parent, "the parent")) return;
        // The bone itself is not in the map yet, so a parent always has a lower index than its
        // child and the hierarchy can't form a loop.
        bone.parent = FindBone(parent);
        if (bone.parent < 0) return;
      } else if (option == "at") {
        if (!Floats(bone.offset, "the rest offset")) return;
      } else {
        return Error("unknown bone option \"" + option + "\"");
      }
    }
    if (model_.bones.size() >= MAX_SOURCE_BONES) return Error("more than 128 bones");
    if (!bones_.emplace(bone.name, static_cast<int>(model_.bones.size())).second) {
      return Error("bone \"" + bone.name + "\" declared twice");
    }
    if (model_.bones.empty()) bone = {bone.name, 0, {}};  // the root sits at the origin
    model_.bones.push_back(bone);
  }

  void TubeLine(const std::string& word) {
    // The open tube is the last one, pushed by TopLine when the block began.
    SourceTube& tube = model_.tubes.back();
    if (word == "end") {
      // Closed before the checks, so an error on the "end" line doesn't leave the following lines
      // inside the tube.
      block_ = Block::None;
      // SkinAt reads the first and last bone of the list without testing for an empty one.
      if (tube.bones.empty()) Error("a tube needs its bones");
      End();
    } else if (word == "group") {
      std::string name;
      if (!Name(name, "the group")) return;
      auto found = groups_.find(name);
      if (found == groups_.end()) return Error("no group \"" + name + "\"");
      tube.group = found->second;
      End();
    } else if (word == "from") {
      if (Floats(tube.from, "from")) End();
    } else if (word == "to") {
      if (Floats(tube.to, "to")) End();
    } else if (word == "radius") {
      if (Float(tube.radius, "radius")) End();
    } else if (word == "sides") {
      if (Int(tube.sides, 3, 64, "sides")) End();
    } else if (word == "rings") {
      // Two rings is the least that works: AddTube divides by rings - 1 to place each ring along
      // the axis.
      if (Int(tube.rings, 2, 200, "rings")) End();
    } else if (word == "bones") {
      // Each further "bones" line appends to the list. The order counts, as the bones are spread
      // from `from` to `to` in the order listed.
      while (More()) {
        const int bone = FindBone(Next().text);
        if (bone < 0) return;
        tube.bones.push_back(bone);
      }
    } else if (word == "uv") {
      if (Float(tube.around, "the repeats around") && Float(tube.along, "the repeats along")) End();
    } else if (word == "colors") {
      // Takes four numbers at a time, so 8 numbers give two colours, while 6 give one colour and
      // an error for the incomplete second.
      while (More()) {
        std::array<float, 4> color;
        if (!Color(color)) return;
        tube.colors.push_back(color);
      }
    } else {
      Error("unknown tube statement \"" + word + "\"");
    }
  }

  void MotionStart() {
    SourceMotion motion;
    if (!Name(motion.name, "the motion")) return;
    if (!More() || Lower(Next().text) != "frames")
      return Error("expected \"frames\" after the motion's name");
    if (!Int(motion.frames, 1, 100000, "frames")) return;
    End();
    if (model_.motions.size() >= MAX_SOURCE_MOTIONS) return Error("more than 100 motions");
    // Pushed before any key is read, because MotionLine adds its keys to the last motion. Names
    // may repeat, as nothing here looks a motion up by name.
    model_.motions.push_back(motion);
    block_ = Block::Motion;
    blockLine_ = line_;
  }

  void MotionLine(const std::string& word) {
    SourceMotion& motion = model_.motions.back();
    if (word == "end") {
      block_ = Block::None;
      return End();
    }
    if (word != "key") return Error("expected \"key\" or \"end\" in a motion");
    SourceKey key;
    std::string bone;
    if (!Name(bone, "the key's bone")) return;
    key.bone = FindBone(bone);
    // Frames count from 0, so a motion of 60 frames takes keys at 0 to 59.
    if (key.bone < 0 || !Int(key.frame, 0, motion.frames - 1, "the key's frame")) return;
    while (More()) {
      const std::string option = Lower(Next().text);
      if (option == "move") {
        if (!Floats(key.move, "move")) return;
      } else if (option == "scale") {
        if (!Floats(key.scale, "scale")) return;
      } else if (option == "turn") {
        if (!More()) return Error("expected the axis x, y or z after \"turn\"");
        const std::string axis = Lower(Next().text);
        float degrees = 0.0f;
        if (axis != "x" && axis != "y" && axis != "z") return Error("the axis of a turn is x, y or z");
        if (!Float(degrees, "the turn's degrees")) return;
        // A unit quaternion holds the sine and cosine of half the angle. For "turn y 90" the half
        // is 45 degrees, which gives a rotation of about {0, 0.707, 0, 0.707}.
        const float half = 0.5f * degrees * DEGREES_TO_RADIANS;
        // Assigns the whole rotation, so a second "turn" on the same key replaces the first and is
        // not combined with it.
        key.rotation = {0.0f, 0.0f, 0.0f, std::cos(half)};
        key.rotation[axis == "x" ? 0 : axis == "y" ? 1 : 2] = std::sin(half);
      } else {
        return Error("unknown key option \"" + option + "\"");
      }
    }
    // Keys stay in source order here; BuildKqpModel sorts them by frame and keeps this order for
    // keys on the same frame.
    motion.keys.push_back(key);
  }

  std::string sourceName_;
  ModelSource& model_;
  std::vector<std::string>& errors_;
  // Name to index in the model's bone list, and likewise for groups below. The indices stay valid
  // because both lists only grow.
  std::map<std::string, int> bones_;
  std::map<std::string, int> groups_;
  std::vector<Token> tokens_;
  size_t at_ = 0;
  int line_ = 0;
  Block block_ = Block::None;
  // Meaningful only while block_ is not None.
  int blockLine_ = 0;
};

}  // namespace

bool ParseModelSource(const std::string& text, const std::string& sourceName, ModelSource& model,
                      std::vector<std::string>& errors) {
  // The list may already hold messages from the caller, so success is judged by growth, not by
  // emptiness.
  const size_t before = errors.size();
  Parser parser(sourceName, model, errors);
  // Opened as text in memory, so a line from a CRLF source keeps its "\r", which Tokenize skips as
  // a space.
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) parser.Line(++number, line);
  parser.Finish();
  return errors.size() == before;
}

}  // namespace kq::tools
