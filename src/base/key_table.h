// The key-down table scripts read: one entry per Windows virtual-key code, 1 while the key is down.
#pragma once

#include <cstdint>

namespace kq {

constexpr int KEY_TABLE_SIZE = 256;

struct KeyTable {
  int32_t down[KEY_TABLE_SIZE] = {};
};

// Codes outside the table read as not down and are never written.
inline bool IsKeyDown(const KeyTable& keys, int code) {
  return code >= 0 && code < KEY_TABLE_SIZE && keys.down[code] != 0;
}

inline void SetKeyDown(KeyTable& keys, int code, bool down) {
  if (code >= 0 && code < KEY_TABLE_SIZE) keys.down[code] = down ? 1 : 0;
}

inline void ReleaseAllKeys(KeyTable& keys) { keys = KeyTable{}; }

}  // namespace kq
