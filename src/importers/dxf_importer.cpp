// DXF import: every 3DFACE entity becomes one four-cornered face of group 0, drawn flat-shaded and
// double-sided; nothing else of the drawing is read.
#include "importers/dxf_importer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/model_record.h"
#include "importers/import_common.h"
#include "importers/text_numbers.h"

namespace kq {
namespace {

// Codes and values are compared and parsed on at most this many characters of a line.
constexpr size_t DXF_LINE_LENGTH = 19;
constexpr std::string_view DXF_FACE_MARKER = "3DFACE";
// The codes of a 3DFACE after its first one ("10"), in the order they must come.
constexpr std::string_view DXF_FOLLOWING_CODES[] = {"20", "30", "11", "21", "31", "12",
                                                    "22", "32", "13", "23", "33"};
constexpr float DXF_GROUP_GREY = 200.0f;

#if defined(__SSE2__)
// Bits of the 16 `bytes` equal to `a` or `b`, one per byte.
inline unsigned BytesEqual(const __m128i& bytes, char a, char b) {
  const __m128i either = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(a)), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(b)));
  return static_cast<unsigned>(_mm_movemask_epi8(either));
}
#endif

// Scans the line's bytes from `at` up to `limit` for its line end, noting blanks; true when found.
inline bool ScanBytes(const char*& at, const char* limit, bool& blanks) {
  for (; at < limit; ++at) {
    const char c = *at;
    if (static_cast<unsigned char>(c) > ' ') continue;
    if (c == '\r' || c == '\n') return true;
    blanks = blanks || c == ' ' || c == '\t';
  }
  return false;
}

// One line from `at`: `text` is where it starts after its leading blanks, `at` moves to its line
// end (or the end of the bytes), `blanks` says whether blanks follow inside it. The first 16 bytes
// go byte by byte, which suits the short lines most of a file is made of; a line that goes on is
// scanned 16 bytes at a time, without a branch per byte.
inline void ScanLine(const char*& at, const char* end, const char*& text, bool& blanks) {
  blanks = false;
  constexpr ptrdiff_t RUN = 16;
  const char* limit = end - at > RUN ? at + RUN : end;
  while (at < limit && (*at == ' ' || *at == '\t')) ++at;
  text = at;
  if (at < limit && ScanBytes(at, limit, blanks)) return;
  if (at == end) return;
#if defined(__SSE2__)
  // Still in leading blanks: skip them 16 at a time, then find where the text starts.
  if (at == text) {
    while (end - at >= RUN) {
      const unsigned blank = BytesEqual(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), ' ', '\t');
      if (blank != 0xFFFF) {
        at += __builtin_ctz(~blank);
        break;
      }
      at += RUN;
    }
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
    text = at;
  }
  while (end - at >= RUN) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const unsigned lineEnds = BytesEqual(bytes, '\r', '\n');
    const unsigned inside = BytesEqual(bytes, ' ', '\t');
    if (lineEnds != 0) {
      const auto stop = static_cast<unsigned>(__builtin_ctz(lineEnds));
      blanks = blanks || (inside & ((1u << stop) - 1)) != 0;
      at += stop;
      return;
    }
    blanks = blanks || inside != 0;
    at += RUN;
  }
#else
  if (at == text) {
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
    text = at;
  }
#endif
  ScanBytes(at, end, blanks);
}

// Lines without spaces and tabs, empty ones skipped. A line is taken whole and its first 19
// characters are used, so the rest of a long value never passes for a code line. Every line equal
// to "3DFACE" is counted wherever it stands.
class DxfLines {
 public:
  explicit DxfLines(std::span<const uint8_t> bytes)
      : at_(reinterpret_cast<const char*>(bytes.data())), end_(at_ + bytes.size()) {}

  // Line ends as in the other text formats: CR, LF, or a CR/LF pair in either order. A line with
  // no blank after its leading ones is used where it stands; only one with blanks inside is copied
  // without them.
  bool Next(std::string_view& line) {
    // The position is kept in a local while scanning: stores to the member would be redone for
    // every byte, as the bytes read might alias it.
    const char* at = at_;
    const char* const end = end_;
    while (at < end) {
      const char* text = nullptr;
      bool blanks = false;
      ScanLine(at, end, text, blanks);
      const char* lineEnd = at;
      if (at < end) {
        char first = *at++;
        if (at < end && (*at == '\r' || *at == '\n') && *at != first) ++at;
      }
      size_t length = 0;
      if (!blanks) {
        length = std::min(static_cast<size_t>(lineEnd - text), DXF_LINE_LENGTH);
        line = std::string_view(text, length);
      } else {
        for (const char* c = text; c < lineEnd && length < DXF_LINE_LENGTH; ++c) {
          if (*c != ' ' && *c != '\t') buffer_[length++] = *c;
        }
        line = std::string_view(buffer_.data(), length);
      }
      if (length == 0) continue;
      at_ = at;
      if (line == DXF_FACE_MARKER) ++markers_;
      return true;
    }
    at_ = at;
    return false;
  }

  bool NextValue(float& value) {
    std::string_view line;
    if (!Next(line)) return false;
    value = ParseLeadingFloat(line);
    return true;
  }

  int Markers() const { return markers_; }

 private:
  const char* at_;
  const char* end_;
  std::array<char, DXF_LINE_LENGTH> buffer_ = {};
  int markers_ = 0;
};

bool IsCode(std::string_view line, std::string_view code) {
  return line.size() == 2 && line[0] == code[0] && line[1] == code[1];
}

// The corners of a face run P3, P2, P1, P4: the file's winding turned for the left-handed scene.
constexpr int DXF_CORNER_POINT[4] = {2, 1, 0, 3};

// The 3DFACE whose marker was just read, into the four positions from `corners` on: its first
// coordinate comes after the first "10" line, the others must follow in the fixed order. Nothing is
// written unless the whole face is read.
bool ReadFace(DxfLines& lines, Vec3* corners) {
  std::string_view line;
  do {
    if (!lines.Next(line)) return false;
  } while (!IsCode(line, "10"));
  float values[12] = {};
  if (!lines.NextValue(values[0])) return false;
  for (int i = 1; i < 12; ++i) {
    if (!lines.Next(line) || !IsCode(line, DXF_FOLLOWING_CODES[i - 1]) || !lines.NextValue(values[i]))
      return false;
  }
  for (int k = 0; k < 4; ++k) {
    const int p = DXF_CORNER_POINT[k];
    corners[k] = {values[3 * p], values[3 * p + 1], values[3 * p + 2]};
  }
  return true;
}

enum class DxfResult : uint8_t { NoFaces, Broken, Read };

// One pass with the outcome of counting the markers first and then reading that many faces: every
// marker must start a complete face, except that reading ends once the record is full. The faces'
// corners go straight into the fresh record's positions, four per face; `count` says how many faces
// were read.
DxfResult ReadFaces(std::span<const uint8_t> bytes, ModelRecord& record, int& count) {
  DxfLines lines(bytes);
  std::string_view line;
  const int capacity = static_cast<int>(std::min(record.positions.size() / 4, static_cast<size_t>(MAX_FACES)));
  count = 0;
  while (count < MAX_FACES) {
    int before = lines.Markers();
    bool found = false;
    while (lines.Next(line)) {
      if (lines.Markers() > before) {
        found = true;
        break;
      }
    }
    if (!found) break;
    // A record without room reads as far as a full one would, keeping nothing.
    Vec3 scratch[4];
    Vec3* corners = count < capacity ? &record.positions[4 * static_cast<size_t>(count)] : scratch;
    if (!ReadFace(lines, corners)) return DxfResult::Broken;
    ++count;
  }
  if (lines.Markers() == 0) return DxfResult::NoFaces;
  // A marker passed over while looking for a "10" is a face that was never read.
  if (count < MAX_FACES && lines.Markers() > count) return DxfResult::Broken;
  return DxfResult::Read;
}

void FillRecord(ModelRecord& record, int count) {
  record.faceCount = count;
  record.colors[0] = {255.0f, 255.0f, 255.0f, 255.0f};
  record.colorCount = 1;
  record.uvs[0] = {0.0f, 0.0f};
  record.uvCount = 1;
  for (int j = 0; j < count; ++j) {
    Face& face = record.faces[j];
    face.used = 1;
    face.group = 0;
    face.cornerCount = 4;
    for (int k = 0; k < 4; ++k) face.corners[k] = {static_cast<uint16_t>(4 * j + k), 0, 0, 0};
  }
  record.vertexCount = static_cast<uint16_t>(4 * count);
  Group& group = record.groups[0];
  group.color[0] = group.color[1] = group.color[2] = DXF_GROUP_GREY;
  group.color[3] = 255.0f;
  group.displayMode = 3;
  group.doubleSided = 1;
  record.drawModeChanged = 1;
}

}  // namespace

ImportResult ReadDxf(std::span<const uint8_t> bytes, std::string_view fileName) {
  ImportResult result;
  result.record = CreateImportRecord();
  if (!result.record) return result;
  ModelRecord& record = *result.record;
  // Faces beyond the record's capacity are left out.
  int count = 0;
  DxfResult read = ReadFaces(bytes, record, count);
  if (read == DxfResult::NoFaces) return result;
  SetImportFileName(record, fileName);
  if (read == DxfResult::Broken) {
    // A refused file leaves the record as it was made: the faces read before are taken back.
    const size_t written = std::min(4 * static_cast<size_t>(count), record.positions.size());
    std::fill(record.positions.begin(), record.positions.begin() + static_cast<ptrdiff_t>(written), Vec3{});
    return result;
  }
  FillRecord(record, count);
  result.read = true;
  return result;
}

}  // namespace kq
