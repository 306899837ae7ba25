// The libFuzzer entry point every target defines, and the input as a byte span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kq::fuzz {

inline std::span<const uint8_t> InputBytes(const uint8_t* data, size_t size) { return {data, size}; }

}  // namespace kq::fuzz
