// ASX playlist reading: a small tag scanner, enough for the entry and ref tags.
#include "formats/asx_playlist.h"

#include <cctype>

namespace kq {
namespace {

// Pulls one link out of loosely XML-like text by plain string searches, building no tree and not
// checking that tags nest. FirstAsxReference first makes a copy without comments; FindTag then
// gives positions in that copy, and Attribute reads a value out of the tag at such a position.
// LooksLikeAsx works apart from this, on raw bytes. The helpers share no state. Case is ignored by
// lowering the text alone, so the words searched for must be given in lower case.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// `at` may equal text.size() but not exceed it: the subtraction is unsigned and would wrap,
// letting the length check pass.
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

// The text with its comments taken out.
std::string WithoutComments(std::string_view text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t open = text.find("<!--", at);
    if (open == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, open - at));
    // The search starts past the opening mark so that its own dashes cannot close it: `<!-->`
    // still leaves the comment open.
    size_t close = text.find("-->", open + 4);
    // A comment that is never closed swallows the rest of the text.
    if (close == std::string_view::npos) break;
    at = close + 3;
  }
  return out;
}

// Position of the next tag `<name` (followed by a blank, '/' or '>') at or after `from`, or npos.
size_t FindTag(std::string_view text, std::string_view name, size_t from) {
  for (size_t at = text.find('<', from); at != std::string_view::npos; at = text.find('<', at + 1)) {
    if (!StartsWithNoCase(text, at + 1, name)) continue;
    size_t after = at + 1 + name.size();
    if (after >= text.size()) return std::string_view::npos;
    char c = text[after];
    // The character after the name has to end it, so a search for "entry" passes over `<entryref`.
    if (IsBlank(c) || c == '/' || c == '>') return at;
  }
  return std::string_view::npos;
}

std::string DecodeEntities(std::string_view value) {
  static constexpr std::pair<std::string_view, char> ENTITIES[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    bool replaced = false;
    if (value[i] == '&') {
      for (const auto& [entity, character] : ENTITIES) {
        if (StartsWithNoCase(value, i, entity)) {
          out.push_back(character);
          // Skips the entity less one character, as the loop adds the last. Decoded output is not
          // scanned again: `&amp;lt;` gives `&lt;`, not `<`.
          i += entity.size() - 1;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out.push_back(value[i]);
  }
  return out;
}

std::string Trimmed(std::string_view value) {
  size_t first = 0;
  while (first < value.size() && IsBlank(value[first])) ++first;
  size_t last = value.size();
  while (last > first && IsBlank(value[last - 1])) --last;
  return std::string(value.substr(first, last - first));
}

// The value of attribute `name` in the tag that starts at `tag`, or empty.
std::string Attribute(std::string_view text, size_t tag, std::string_view name) {
  size_t end = text.find('>', tag);
  std::string_view inside =
      text.substr(tag, end == std::string_view::npos ? std::string_view::npos : end - tag);
  size_t at = 1;
  while (at < inside.size() && !IsBlank(inside[at])) ++at;  // past the tag name
  while (at < inside.size()) {
    while (at < inside.size() && (IsBlank(inside[at]) || inside[at] == '/')) ++at;
    size_t nameStart = at;
    while (at < inside.size() && !IsBlank(inside[at]) && inside[at] != '=' && inside[at] != '/') ++at;
    std::string_view attribute = inside.substr(nameStart, at - nameStart);
    while (at < inside.size() && IsBlank(inside[at])) ++at;
    // An attribute without a value is passed over; `at` already stands behind its name, so the
    // loop still advances.
    if (at >= inside.size() || inside[at] != '=') continue;
    ++at;
    while (at < inside.size() && IsBlank(inside[at])) ++at;
    if (at >= inside.size()) break;
    std::string_view value;
    if (inside[at] == '"' || inside[at] == '\'') {
      size_t close = inside.find(inside[at], at + 1);
      // Without a closing quote the value runs to the end of the tag, and `at` then lands past the
      // end, which finishes the loop.
      if (close == std::string_view::npos) close = inside.size();
      value = inside.substr(at + 1, close - at - 1);
      at = close + 1;
    } else {
      size_t valueStart = at;
      while (at < inside.size() && !IsBlank(inside[at])) ++at;
      value = inside.substr(valueStart, at - valueStart);
    }
    if (attribute.size() == name.size() && StartsWithNoCase(attribute, 0, name))
      return Trimmed(DecodeEntities(value));
  }
  return {};
}

}  // namespace

bool LooksLikeAsx(std::span<const uint8_t> head) {
  std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  size_t at = 0;
  if (text.starts_with("\xEF\xBB\xBF")) at = 3;
  while (at < text.size() && IsBlank(text[at])) ++at;
  return text.size() - at > 4 && text[at] == '<' && StartsWithNoCase(text, at + 1, "asx");
}

std::string FirstAsxReference(std::string_view text) {
  std::string clean = WithoutComments(text);
  size_t entry = FindTag(clean, "entry", 0);
  if (entry == std::string::npos) return {};
  size_t entryEnd = FindTag(clean, "/entry", entry);
  size_t ref = FindTag(clean, "ref", entry);
  // Only the first entry counts: a ref behind its closing tag belongs to something else. An entry
  // that is never closed accepts the next ref anywhere after it.
  if (ref == std::string::npos || (entryEnd != std::string::npos && ref > entryEnd)) return {};
  return Attribute(clean, ref, "href");
}

}  // namespace kq
