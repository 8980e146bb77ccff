#include "files/code_page.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "files/code_page_tables.h"
#include "files/text_position.h"
#include "files/utf8.h"
#include "messages/messages.h"

namespace tintel {

namespace {

// Input is converted in blocks of this size, so that a block whose characters do not come
// back the same is re-examined alone.
constexpr std::size_t kBlock = 64 * 1024;
// The longest byte sequence of one character in any code page iconv knows.
constexpr std::size_t kLongestCharacter = 8;

// The conversion descriptors a thread has done with, kept for its next document: iconv_open
// looks the conversion up and loads its module, and glibc unloads a module whose last
// descriptor is closed, so over a site of small pages opening two to five descriptors a page
// cost more than converting them.
class SpareDescriptors {
 public:
  ~SpareDescriptors() {
    for (const Spare& spare : spares_) iconv_close(spare.cd);
  }

  iconv_t Take(const std::string& to, const std::string& from) {
    for (auto it = spares_.begin(); it != spares_.end(); ++it) {
      if (it->to == to && it->from == from) {
        const iconv_t cd = it->cd;
        spares_.erase(it);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        return cd;
      }
    }
    return iconv_open(to.c_str(), from.c_str());
  }

  void Give(const std::string& to, const std::string& from, iconv_t cd) {
    if (spares_.size() >= kMostSpares) {
      iconv_close(spares_.front().cd);
      spares_.erase(spares_.begin());
    }
    spares_.push_back({to, from, cd});
  }

 private:
  static constexpr std::size_t kMostSpares = 8;
  struct Spare {
    std::string to, from;
    iconv_t cd;
  };
  std::vector<Spare> spares_;
};

SpareDescriptors& ThreadSpares() {
  thread_local SpareDescriptors spares;
  return spares;
}

class Converter {
 public:
  Converter(const std::string& to, const std::string& from)
      : to_(to), from_(from), cd_(ThreadSpares().Take(to, from)), scratch_(new char[kScratch]) {}
  ~Converter() {
    if (Ok()) ThreadSpares().Give(to_, from_, cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

  struct Outcome {
    std::size_t consumed = 0;  // bytes of the input converted
    int error = 0;             // 0, EILSEQ or EINVAL
    bool lossy = false;        // iconv counted a conversion that does not come back
  };

  // Converts in and appends the result to out, up to the first byte that cannot be
  // converted. With flush, a converter that keeps a shift state writes its return to the
  // initial state after a clean conversion.
  Outcome Append(std::string_view in, std::string& out, bool flush) {
    Outcome outcome;
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    // iconv writes into a scratch buffer, so that no output room is ever cleared first: a
    // text full of undecodable bytes makes one short call per byte.
    while (inLeft > 0) {
      char* outPtr = scratch_.get();
      std::size_t outLeft = kScratch;
      const std::size_t result = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
      out.append(scratch_.get(), kScratch - outLeft);
      if (error == E2BIG) continue;
      if (error != 0) {
        outcome.error = error == EINVAL ? EINVAL : EILSEQ;
        break;
      }
      if (result > 0) outcome.lossy = true;
    }
    outcome.consumed = in.size() - inLeft;
    if (outcome.error == 0 && flush) {
      char* outPtr = scratch_.get();
      std::size_t outLeft = kScratch;
      iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
      out.append(scratch_.get(), kScratch - outLeft);
    }
    return outcome;
  }

 private:
  static constexpr std::size_t kScratch = 64 * 1024;
  std::string to_, from_;
  iconv_t cd_;
  std::unique_ptr<char[]> scratch_;
};

void AppendKeptByte(std::string& text, unsigned char b) {
  // A byte that can never begin a UTF-8 sequence stays as it is; any other is written as
  // U+DC00 + byte, which no decoded character uses, so that neighbouring kept bytes cannot
  // run together into a character.
  if (b >= 0x80 && (b < 0xC2 || b > 0xF4)) {
    text.push_back(static_cast<char>(b));
    return;
  }
  AppendChar(text, 0xDC00u + b);
}

bool IsUtf8Name(std::string_view name) { return name == "UTF-8" || name == "UTF8"; }

std::string DisplayName(std::string_view name) {
  std::string out;
  const auto begin = name.find_first_not_of(" \t");
  const auto end = name.find_last_not_of(" \t");
  if (begin == std::string_view::npos) return out;
  for (char c : name.substr(begin, end - begin + 1))
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  if (out == "UTF8") out = "UTF-8";
  return out;
}

// Whether a code page keeps a shift state (ISO-2022-JP and its kin): what a byte means
// depends on the escape sequences before it, so its bytes can only be read from the start.
bool HasShiftStates(std::string_view name) { return name.starts_with("ISO-2022"); }

// Decodes bytes, keeping every byte that does not come back the same when encoded.
class Decoder {
 public:
  explicit Decoder(const std::string& name)
      : decode_("UTF-8", name), encode_(name, "UTF-8"), shifts_(HasShiftStates(name)) {}

  // False after Run when the bytes are not the code page's throughout: in a code page with
  // shift states, every byte was then kept, since none of them can be read alone.
  bool Exact() const { return exact_; }

  std::string Run(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    if (!decode_.Ok() || !encode_.Ok()) {
      for (char b : bytes) AppendKeptByte(text, static_cast<unsigned char>(b));
      exact_ = false;
      return text;
    }
    if (shifts_) {
      // Read whole, from the initial state; the text stands only when it writes back as the
      // very bytes (the escape sequences where they were).
      const auto outcome = decode_.Append(bytes, text, false);
      if (outcome.error == 0 && !outcome.lossy && EncodesBackTo(text, bytes)) return text;
      text.clear();
      for (char b : bytes) AppendKeptByte(text, static_cast<unsigned char>(b));
      exact_ = false;
      return text;
    }
    std::size_t pos = 0;
    while (pos < bytes.size()) {
      const std::size_t end = std::min(bytes.size(), pos + kBlock);
      decoded_.clear();
      const auto outcome = decode_.Append(bytes.substr(pos, end - pos), decoded_, false);
      const std::size_t stop = pos + outcome.consumed;
      AppendChecked(bytes.substr(pos, stop - pos), text);
      pos = stop;
      // A character cut by the block's end is taken up by the next block.
      if (outcome.error == EINVAL && end < bytes.size() && outcome.consumed > 0) continue;
      if (outcome.error != 0) AppendKeptByte(text, static_cast<unsigned char>(bytes[pos++]));
    }
    return text;
  }

 private:
  // Appends decoded_, the clean decoding of source, when it encodes back to source;
  // otherwise goes through source one character at a time.
  void AppendChecked(std::string_view source, std::string& text) {
    if (source.empty()) return;
    if (EncodesBackTo(decoded_, source)) {
      text += decoded_;
      return;
    }
    std::size_t pos = 0;
    std::string one;
    while (pos < source.size()) {
      const std::size_t length = OneCharacter(source.substr(pos), one);
      if (length > 0 && EncodesBackTo(one, source.substr(pos, length))) {
        text += one;
        pos += length;
      } else {
        AppendKeptByte(text, static_cast<unsigned char>(source[pos++]));
      }
    }
  }

  bool EncodesBackTo(std::string_view decoded, std::string_view source) {
    encode_.Reset();
    check_.clear();
    const auto outcome = encode_.Append(decoded, check_, true);
    return outcome.error == 0 && !outcome.lossy && check_ == source;
  }

  // Decodes the first character of source into one; returns its length in bytes, or 0.
  std::size_t OneCharacter(std::string_view source, std::string& one) {
    const std::size_t most = std::min(source.size(), kLongestCharacter);
    for (std::size_t length = 1; length <= most; ++length) {
      decode_.Reset();
      one.clear();
      const auto outcome = decode_.Append(source.substr(0, length), one, false);
      if (outcome.error == 0) return length;
      if (outcome.error != EINVAL) return 0;
    }
    return 0;
  }

  Converter decode_;
  Converter encode_;
  bool shifts_;
  bool exact_ = true;
  std::string decoded_;
  std::string check_;
};

// The whole of bytes decoded into text in one go, when every byte decodes and nothing is
// counted as a conversion that does not come back.
bool DecodesCleanly(std::string_view bytes, std::string& text, const std::string& name) {
  Converter decode("UTF-8", name);
  if (!decode.Ok()) return false;
  text.clear();
  text.reserve(bytes.size() + bytes.size() / 2);
  const auto outcome = decode.Append(bytes, text, true);
  return outcome.error == 0 && !outcome.lossy && outcome.consumed == bytes.size();
}

std::string CannotWrite(std::string_view text, std::size_t pos, const std::string& name) {
  const TextChar c = DecodeCharAt(text, pos);
  const LineColumn where = LineColumnCounter(text).At(pos);
  return messages::CharacterNotInCodePage(where.line, where.column, text.substr(pos, c.length),
                                          c.value, name);
}

std::atomic<bool> useTables{true};

}  // namespace

void UseCodePageTables(bool use) { useTables.store(use); }

CodePage::CodePage(std::string name) : name_(std::move(name)), isUtf8_(IsUtf8Name(name_)) {
  if (!isUtf8_ && useTables.load()) tables_ = CodePageTables::For(name_);
}

CodePage CodePage::Locale() {
  // The caller has run setlocale(LC_CTYPE, "") (or LC_ALL) so that this is the user's.
  const std::string codeset = DisplayName(nl_langinfo(CODESET));
  if (codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII")
    return CodePage("UTF-8");
  if (auto named = Named(codeset)) return *named;
  return CodePage("UTF-8");
}

std::optional<CodePage> CodePage::Named(std::string_view name) {
  std::string display = DisplayName(name);
  // Suffixes such as //TRANSLIT or //IGNORE would change what a conversion does, and iconv
  // takes a name without a letter or digit (it drops every other byte) as the locale's.
  const auto nameByte = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
           c == ':' || c == '(' || c == ')' || c == '+';
  };
  const auto alphanumeric = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  if (!std::all_of(display.begin(), display.end(), nameByte) ||
      std::none_of(display.begin(), display.end(), alphanumeric))
    return std::nullopt;
  if (IsUtf8Name(display)) return CodePage(display);
  // A code page with tables is one iconv converts both ways (they are made only then).
  if (useTables.load() && CodePageTables::For(display)) return CodePage(display);
  const Converter in("UTF-8", display);
  const Converter out(display, "UTF-8");
  if (!in.Ok() || !out.Ok()) return std::nullopt;
  return CodePage(display);
}

std::string CodePage::Decode(std::string_view bytes) const {
  if (isUtf8_) return std::string(bytes);
  if (std::string text; tables_ && tables_->Decode(bytes, text)) return text;
  return Decoder(name_).Run(bytes);
}

std::string CodePage::DecodeBuffer(std::string&& bytes) const { return Decode(bytes); }

std::optional<std::string> CodePage::Encode(std::string_view text, std::string* problem) const {
  if (isUtf8_) return std::string(text);
  if (std::string bytes; tables_ && tables_->Encode(text, bytes)) return bytes;
  Converter encode(name_, "UTF-8");
  if (!encode.Ok()) {
    if (problem) *problem = messages::NoConverterFor(name_);
    return std::nullopt;
  }
  std::string bytes;
  bytes.reserve(text.size());
  std::size_t pos = 0;
  bool shifted = false;  // characters went through the converter since its last flush
  while (pos < text.size()) {
    const std::size_t runEnd = Utf8RunEnd(text, pos);
    if (runEnd > pos) {
      const auto outcome = encode.Append(text.substr(pos, runEnd - pos), bytes, false);
      std::size_t bad = pos + outcome.consumed;
      if (outcome.lossy) {
        // Find the character that would not come back: convert one at a time.
        std::string scratch;
        Converter one(name_, "UTF-8");
        bad = pos;
        while (bad < runEnd) {
          const std::size_t length = Utf8SequenceLength(text, bad);
          one.Reset();
          scratch.clear();
          if (one.Append(text.substr(bad, length), scratch, true).lossy) break;
          bad += length;
        }
        if (bad == runEnd) bad = pos;
      }
      if (outcome.error != 0 || outcome.lossy) {
        if (problem) *problem = CannotWrite(text, bad, name_);
        return std::nullopt;
      }
      pos = runEnd;
      shifted = true;
      continue;
    }
    // A kept byte or a byte that is not UTF-8 goes out as that byte, from the initial state.
    if (shifted) encode.Append({}, bytes, true);
    shifted = false;
    if (IsKeptByteAt(text, pos)) {
      bytes.push_back(static_cast<char>(KeptByteAt(text, pos)));
      pos += 3;
    } else {
      bytes.push_back(text[pos++]);
    }
  }
  encode.Append({}, bytes, true);
  return bytes;
}

// Costs one more pass over the document in a code page other than UTF-8 (where text and bytes
// are the same and nothing needs checking).
std::optional<std::string> CodePage::DecodeDocument(std::string&& bytes,
                                                    std::string* problem) const {
  if (isUtf8_) return std::move(bytes);
  // Every character read alone and written back the same: the text iconv would give, which
  // comes back as the very bytes.
  if (std::string text; tables_ && tables_->Decode(bytes, text)) return text;
  // Most documents decode cleanly: decoded whole, their encoding back below is the one check
  // they need. Only one that does not goes through the decoder that keeps each byte that
  // would not come back (a pass more, a third of the time of a page in Shift_JIS); in a code
  // page with shift states no byte can be kept alone, and such a document is refused.
  std::string text;
  std::optional<std::string> back;
  if (DecodesCleanly(bytes, text, name_)) back = Encode(text);
  if (!back || *back != bytes) {
    Decoder decoder(name_);
    text = decoder.Run(bytes);
    if (HasShiftStates(name_) && !decoder.Exact()) {
      if (problem) *problem = messages::NotInCodePage(name_);
      return std::nullopt;
    }
    back = Encode(text);
  }
  if (!back || *back != bytes) {
    if (problem) *problem = messages::NotExactOnRead(name_);
    return std::nullopt;
  }
  return text;
}

// A line feed or a space is a character of its own in every code page that writes ASCII as
// itself: no encoder joins it to the character before or after it, and no decoder takes its byte
// for part of another character (the bytes after the first of a multibyte character are 0x30 or
// more).
std::vector<std::size_t> EncodeStretchEnds(std::string_view text, unsigned pieces,
                                           std::size_t least) {
  std::vector<std::size_t> ends;
  const std::size_t size = text.size();
  least = std::max<std::size_t>(least, 1);
  const std::size_t count = std::min<std::size_t>(pieces, size / least);
  std::size_t begin = 0;
  for (std::size_t k = 1; k < count; ++k) {
    const std::size_t blank = text.find_first_of("\n ", std::max(size / count * k, begin + least));
    if (blank == std::string_view::npos || size - (blank + 1) < least) break;
    begin = blank + 1;
    ends.push_back(begin);
  }
  ends.push_back(size);
  return ends;
}

std::optional<std::string> CodePage::EncodeDocument(std::string_view text, std::string* problem,
                                                    unsigned threads,
                                                    std::size_t leastStretch) const {
  if (isUtf8_ || threads <= 1 || HasShiftStates(name_)) return EncodeDocument(text, problem);
  const std::vector<std::size_t> ends = EncodeStretchEnds(text, threads, leastStretch);
  if (ends.size() <= 1) return EncodeDocument(text, problem);
  // Only where ASCII is written and read as itself does a line feed or a space stand alone.
  std::string ascii;
  for (int c = 1; c < 0x80; ++c) ascii.push_back(static_cast<char>(c));
  if (EncodeDocument(ascii) != ascii) return EncodeDocument(text, problem);

  std::vector<std::optional<std::string>> bytes(ends.size());
  const auto encode = [&](std::size_t i) {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    try {
      bytes[i] = EncodeDocument(text.substr(begin, ends[i] - begin));
    } catch (...) {
      // Out of memory, say: the whole text is tried again on the calling thread.
      bytes[i].reset();
    }
  };
  std::vector<std::thread> workers;
  workers.reserve(ends.size() - 1);
  std::size_t started = 1;
  try {
    for (; started < ends.size(); ++started) workers.emplace_back(encode, started);
  } catch (const std::system_error&) {
    // No more threads to be had: this one takes the rest.
  }
  encode(0);
  for (std::size_t i = started; i < ends.size(); ++i) encode(i);
  for (std::thread& worker : workers) worker.join();

  std::size_t size = 0;
  for (const std::optional<std::string>& piece : bytes) {
    // The failure as the whole text's encoding tells it, where it is in the whole text.
    if (!piece) return EncodeDocument(text, problem);
    size += piece->size();
  }
  std::string whole;
  whole.reserve(size);
  for (std::optional<std::string>& piece : bytes) {
    whole += *piece;
    piece.reset();
  }
  return whole;
}

std::optional<std::string> CodePage::EncodeDocument(std::string_view text,
                                                    std::string* problem) const {
  std::optional<std::string> bytes = Encode(text, problem);
  if (!bytes || isUtf8_) return bytes;
  if (Decode(*bytes) != text) {
    if (problem) *problem = messages::NotExactOnWrite(name_);
    return std::nullopt;
  }
  return bytes;
}

}  // namespace tintel
