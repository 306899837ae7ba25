// MQO import of the Metasequoia text document: material colours and texture names, and per object
// its name, mirror flag, vertices and faces with their material and texture coordinates.
#include "importers/mqo_importer.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "formats/model_record.h"
#include "importers/import_common.h"
#include "importers/text_lines.h"
#include "importers/text_numbers.h"

namespace kq {
namespace {

// Lines are read at most this many bytes at a time, line end included.
constexpr size_t MQO_LINE_LENGTH = 1023;
constexpr std::string_view MQO_HEADER_LINE_1 = "Metasequoia Document\r\n";
constexpr std::string_view MQO_HEADER_LINE_2 = "Format Text Ver 1.0\r\n";
// An object with a larger vertex chunk is left out whole.
constexpr int32_t MQO_MAX_CHUNK_VERTICES = 4096;
constexpr float MQO_SCALE = 0.1f;
constexpr uint8_t MQO_LEGACY_PARAM = 10;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Tokens of one line: runs of characters between blanks; a quoted token yields the text between
// its quotes; a word followed by "(" runs to the closing ")", blanks and quoted text inside included.
class MqoTokens {
 public:
  explicit MqoTokens(std::string_view line) : line_(line) {}

  bool Next(std::string_view& token) {
    while (at_ < line_.size() && IsSeparator(line_[at_])) ++at_;
    if (at_ >= line_.size()) return false;
    size_t start = at_;
    if (line_[at_] == '"') {
      size_t close = line_.find('"', start + 1);
      size_t end = close == std::string_view::npos ? line_.size() : close;
      token = line_.substr(start + 1, end - start - 1);
      at_ = close == std::string_view::npos ? line_.size() : close + 1;
      return true;
    }
    while (at_ < line_.size() && !IsSeparator(line_[at_])) {
      if (line_[at_] == '(') {
        SkipParenthesis();
        break;
      }
      ++at_;
    }
    token = line_.substr(start, at_ - start);
    return true;
  }

 private:
  // From an opening parenthesis past its closing one; quoted text may hold parentheses.
  void SkipParenthesis() {
    bool quoted = false;
    for (++at_; at_ < line_.size(); ++at_) {
      char c = line_[at_];
      if (c == '"') quoted = !quoted;
      if (c == ')' && !quoted) {
        ++at_;
        return;
      }
    }
  }

  std::string_view line_;
  size_t at_ = 0;
};

// The text after the opening parenthesis of a "name(...)" token, without the closing one.
std::string_view ParenthesisText(std::string_view token) {
  size_t open = token.find('(');
  if (open == std::string_view::npos) return {};
  std::string_view inside = token.substr(open + 1);
  if (!inside.empty() && inside.back() == ')') inside.remove_suffix(1);
  return inside;
}

class MqoReader {
 public:
  MqoReader(std::span<const uint8_t> bytes, ModelRecord& record)
      : lines_(bytes, MQO_LINE_LENGTH), record_(record) {}

  bool ReadHeader() {
    std::string_view first;
    std::string_view second;
    return lines_.Next(first) && first == MQO_HEADER_LINE_1 && lines_.Next(second) &&
           second == MQO_HEADER_LINE_2;
  }

  void ReadDocument() {
    std::string_view line;
    while (lines_.Next(line)) {
      if (line.starts_with("Eof")) break;
      MqoTokens tokens(line);
      std::string_view first;
      if (!tokens.Next(first)) continue;
      if (first == "Material") {
        std::string_view count;
        if (tokens.Next(count) && !ReadMaterials(ParseLeadingInt(count))) break;
      } else if (first == "Object") {
        std::string_view name;
        ++objectIndex_;
        if (tokens.Next(name) && objectIndex_ < MAX_GROUPS)
          CopyToField(record_.groups[objectIndex_].name, name);
        ReadObject();
      }
    }
  }

  void Finish() {
    record_.faceCount = faceCounter_;
    // Every group a face uses is drawn, whatever order the faces came in.
    int groupCount = std::max({highestGroup_ + 1, objectIndex_ + 1, 1});
    record_.groupCount = std::min(groupCount, MAX_GROUPS);
    for (int g = 0; g < record_.groupCount; ++g) record_.groups[g].legacyParam = MQO_LEGACY_PARAM;
    record_.textureCount = nextTexture_;
  }

 private:
  // False when the file ended inside the material list.
  bool ReadMaterials(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      if (i < MAX_GROUPS) {
        float* colour = record_.groups[i].color;
        colour[0] = colour[1] = colour[2] = colour[3] = 255.0f;
      }
      std::string_view line;
      if (!lines_.Next(line)) return false;
      MqoTokens tokens(line);
      std::string_view token;
      if (!tokens.Next(token) || token.starts_with("}")) return true;
      while (tokens.Next(token)) {
        if (token.starts_with("col")) {
          if (i < MAX_GROUPS) ReadColour(token, record_.groups[i].color);
        } else if (token.starts_with("tex")) {
          AddTexture(token);
        }
      }
    }
    return true;
  }

  // The file writes the four components with three decimals; each is read from its five characters.
  static void ReadColour(std::string_view token, float* colour) {
    size_t open = token.find('(');
    if (open == std::string_view::npos) return;
    for (int c = 0; c < 4; ++c) {
      size_t at = std::min(token.size(), open + 1 + 6 * static_cast<size_t>(c));
      colour[c] = ParseLeadingFloat(token.substr(at, 5)) * 255.0f;
    }
  }

  // The path between the quotes, cut after its last backslash (forward slashes stay).
  void AddTexture(std::string_view token) {
    std::string_view path = ParenthesisText(token);
    if (path.starts_with('"')) {
      path.remove_prefix(1);
      path = path.substr(0, path.find('"'));
    }
    size_t separator = LastPathSeparator(path);
    if (separator != std::string_view::npos) path.remove_prefix(separator + 1);
    if (nextTexture_ >= MAX_TEXTURES) return;
    TextureEntry& entry = record_.textures[nextTexture_++];
    entry.used = 1;
    CopyToField(entry.name, path);
  }

  void ReadObject() {
    vertexBase_ = record_.vertexCount;
    int depth = 1;
    std::string_view line;
    while (lines_.Next(line)) {
      MqoTokens tokens(line);
      std::string_view first;
      if (!tokens.Next(first)) continue;
      std::string_view count;
      if (first == "mirror") {
        if (objectIndex_ < MAX_GROUPS) record_.groups[objectIndex_].mirror = 1;
      } else if (first == "vertex") {
        int32_t vertices = tokens.Next(count) ? ParseLeadingInt(count) : 0;
        if (vertices > MQO_MAX_CHUNK_VERTICES) return;
        ++depth;
        if (!ReadVertices(vertices)) return;
      } else if (first == "face") {
        int32_t faces = tokens.Next(count) ? ParseLeadingInt(count) : 0;
        ++depth;
        if (!ReadFaces(faces)) return;
      } else if (first == "BVertex") {
        return;
      } else if (first.starts_with("}")) {
        if (depth-- == 1) return;
      }
    }
  }

  // Vertices beyond the record's capacity are read and dropped. False when the file ends.
  bool ReadVertices(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      std::string_view line;
      if (!lines_.Next(line)) return false;
      if (record_.vertexCount >= MAX_VERTICES) continue;
      size_t at = 0;
      float x = ParseFloatAt(line, at);
      float y = ParseFloatAt(line, at);
      float z = ParseFloatAt(line, at);
      record_.positions[record_.vertexCount++] = {MQO_SCALE * x, MQO_SCALE * y, -MQO_SCALE * z};
    }
    return true;
  }

  bool ReadFaces(int32_t count) {
    for (int32_t j = 0; j < count; ++j) {
      std::string_view line;
      if (!lines_.Next(line)) return false;
      ReadFace(line, j == 0);
    }
    return true;
  }

  // One face line: corner count, V(...), then M(...) and UV(...). Lines of other corner counts, and
  // faces naming a vertex the object does not have, are left out.
  void ReadFace(std::string_view line, bool firstOfChunk) {
    MqoTokens tokens(line);
    std::string_view countToken;
    std::string_view vertexToken;
    if (!tokens.Next(countToken) || !tokens.Next(vertexToken) || !vertexToken.starts_with("V(")) return;
    int32_t corners = ParseLeadingInt(countToken);
    if (corners < 2 || corners > MAX_FACE_CORNERS) return;
    if (faceCounter_ >= MAX_FACES) return;

    int32_t numbers[MAX_FACE_CORNERS] = {};
    std::string_view vertexList = vertexToken.substr(2);
    size_t at = 0;
    int32_t objectVertices = record_.vertexCount - vertexBase_;
    for (int k = 0; k < corners; ++k) {
      numbers[k] = ParseIntAt(vertexList, at);
      if (numbers[k] < 0 || numbers[k] >= objectVertices) return;
    }
    std::string_view materialToken;
    int32_t material =
        tokens.Next(materialToken) && materialToken.size() > 2 ? ParseLeadingInt(materialToken.substr(2)) : 0;

    Face& face = record_.faces[faceCounter_];
    face.used = 1;
    face.cornerCount = static_cast<uint8_t>(corners);
    int64_t group = static_cast<int64_t>(objectIndex_) + material;
    face.group = group >= 0 && group < MAX_GROUPS ? static_cast<int32_t>(group) : 0;
    highestGroup_ = std::max(highestGroup_, face.group);
    for (int k = 0; k < corners; ++k) {
      face.corners[k] = {static_cast<uint16_t>(vertexBase_ + numbers[k]), 0, 0, 0};
    }

    size_t lastU = line.rfind('U');
    if (lastU != std::string_view::npos) {
      // Every textured corner gets its own entry; a face that no longer fits keeps uv 0.
      if (record_.uvCount + corners <= MAX_VERTICES) {
        std::string_view uvText = line.substr(std::min(line.size(), lastU + 3));
        size_t uvAt = 0;
        for (int k = 0; k < corners; ++k) {
          float u = ParseFloatAt(uvText, uvAt);
          float v = ParseFloatAt(uvText, uvAt);
          record_.uvs[record_.uvCount] = {u, v};
          face.corners[k].uv = record_.uvCount++;
        }
      }
      // Compared before adding one: the largest number a file may give must not overflow.
      if (firstOfChunk && objectIndex_ < MAX_GROUPS && material >= -1 && material < MAX_TEXTURES - 1) {
        record_.groups[objectIndex_].textureIndex = material + 1;
      }
    }
    ++faceCounter_;
  }

  BinaryLineReader lines_;
  ModelRecord& record_;
  int32_t objectIndex_ = -1;
  int32_t vertexBase_ = 0;
  int32_t nextTexture_ = 1;
  int32_t faceCounter_ = 0;
  int32_t highestGroup_ = -1;
};

}  // namespace

ImportResult ReadMqo(std::span<const uint8_t> bytes, std::string_view fileName) {
  ImportResult result;
  result.record = CreateImportRecord();
  if (!result.record) return result;
  ModelRecord& record = *result.record;
  SetImportFileName(record, fileName);
  MqoReader reader(bytes, record);
  if (!reader.ReadHeader()) return result;
  record.colors[0] = {255.0f, 255.0f, 255.0f, 255.0f};
  record.colorCount = 1;
  record.uvs[0] = {0.0f, 0.0f};
  record.uvCount = 1;
  reader.ReadDocument();
  reader.Finish();
  for (int i = 1; i < record.textureCount && i < MAX_TEXTURES; ++i) {
    if (record.textures[i].used == 1)
      result.textures.push_back({i, std::string(FieldText(record.textures[i].name))});
  }
  record.drawModeChanged = 1;
  result.read = true;
  return result;
}

}  // namespace kq
