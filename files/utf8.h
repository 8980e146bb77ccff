#pragma once

#include <cstddef>
#include <string_view>

namespace tintel {

// The length of the well-formed UTF-8 sequence at pos (1 to 4), or 0 when the bytes there
// are not one: a stray continuation byte, an overlong form, a surrogate, a value beyond
// U+10FFFF or a sequence cut short.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos);

// Whether pos begins a kept undecodable byte: U+DC00 + byte, written ED B0..B3 80..BF.
bool IsKeptByteAt(std::string_view text, std::size_t pos);

// The byte that the kept undecodable byte at pos stands for.
unsigned char KeptByteAt(std::string_view text, std::size_t pos);

// The end of the run of well-formed UTF-8 that starts at pos.
std::size_t Utf8RunEnd(std::string_view text, std::size_t pos);

}  // namespace tintel
