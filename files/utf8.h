#pragma once

#include <cstddef>
#include <string_view>

#include "colour/utf8.h"

namespace tintel {

// UTF-8 itself (Utf8SequenceLength and the decoder) is colour/utf8.h; here are the bytes a
// code page keeps in the text.

// Whether pos begins a kept undecodable byte: U+DC00 + byte, written ED B0..B3 80..BF.
bool IsKeptByteAt(std::string_view text, std::size_t pos);

// The byte that the kept undecodable byte at pos stands for.
unsigned char KeptByteAt(std::string_view text, std::size_t pos);

// The end of the run of well-formed UTF-8 that starts at pos.
std::size_t Utf8RunEnd(std::string_view text, std::size_t pos);

}  // namespace tintel
