// ASX playlists (the XML-like text files that name the clips to play): recognising one and taking
// the reference of its first entry.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kq {

// An ASX file bigger than this is not read.
constexpr size_t ASX_MAX_BYTES = 1 << 20;

// True when the text starts (after a UTF-8 byte-order mark and blanks) with an "<ASX" tag, in any case.
bool LooksLikeAsx(std::span<const uint8_t> head);

// The href of the first <ref> of the first <entry> (tags and attribute names in any case, comments
// skipped, the five XML entities decoded, surrounding blanks trimmed); empty when there is none.
std::string FirstAsxReference(std::string_view text);

}  // namespace kq
