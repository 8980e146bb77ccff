#include "files/declared_encoding.h"

#include <array>
#include <utility>

namespace tintel {

namespace {

// Changes ASCII letters only and ignores the locale, so bytes of multi-byte characters pass
// through as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Only text is lower-cased, so prefix must be given in lower case. The first test also keeps the
// subtraction from wrapping when at lies behind the end.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  if (at > text.size() || text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[at + i]) != prefix[i]) return false;
  return true;
}

// The labels of the encodings a page commonly declares, as browsers name them, and the name
// iconv knows each by. Browsers read the Latin-1 labels as windows-1252 and the Japanese
// Shift_JIS labels as Microsoft's extension of it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 58> kLabels{{
    {"utf-8", "UTF-8"},
    {"utf8", "UTF-8"},
    {"unicode-1-1-utf-8", "UTF-8"},
    {"shift_jis", "CP932"},
    {"shift-jis", "CP932"},
    {"sjis", "CP932"},
    {"x-sjis", "CP932"},
    {"ms_kanji", "CP932"},
    {"ms932", "CP932"},
    {"windows-31j", "CP932"},
    {"csshiftjis", "CP932"},
    {"euc-jp", "EUC-JP"},
    {"x-euc-jp", "EUC-JP"},
    {"cseucpkdfmtjapanese", "EUC-JP"},
    {"iso-2022-jp", "ISO-2022-JP"},
    {"csiso2022jp", "ISO-2022-JP"},
    {"iso-2022-jp-2", "ISO-2022-JP-2"},
    {"iso-2022-jp-3", "ISO-2022-JP-3"},
    {"iso-8859-1", "WINDOWS-1252"},
    {"iso8859-1", "WINDOWS-1252"},
    {"iso_8859-1", "WINDOWS-1252"},
    {"latin1", "WINDOWS-1252"},
    {"l1", "WINDOWS-1252"},
    {"us-ascii", "WINDOWS-1252"},
    {"ascii", "WINDOWS-1252"},
    {"cp819", "WINDOWS-1252"},
    {"ibm819", "WINDOWS-1252"},
    {"csisolatin1", "WINDOWS-1252"},
    {"iso-ir-100", "WINDOWS-1252"},
    {"windows-1252", "WINDOWS-1252"},
    {"cp1252", "WINDOWS-1252"},
    {"x-cp1252", "WINDOWS-1252"},
    {"windows-1250", "WINDOWS-1250"},
    {"windows-1251", "WINDOWS-1251"},
    {"windows-1253", "WINDOWS-1253"},
    {"windows-1254", "WINDOWS-1254"},
    {"windows-1255", "WINDOWS-1255"},
    {"windows-1256", "WINDOWS-1256"},
    {"windows-1257", "WINDOWS-1257"},
    {"windows-1258", "WINDOWS-1258"},
    {"iso-8859-2", "ISO-8859-2"},
    {"iso-8859-5", "ISO-8859-5"},
    {"iso-8859-7", "ISO-8859-7"},
    {"iso-8859-15", "ISO-8859-15"},
    {"koi8-r", "KOI8-R"},
    {"koi8-u", "KOI8-U"},
    {"gbk", "GBK"},
    {"gb2312", "GBK"},
    {"x-gbk", "GBK"},
    {"gb18030", "GB18030"},
    {"big5", "BIG5-HKSCS"},
    {"big5-hkscs", "BIG5-HKSCS"},
    {"euc-kr", "CP949"},
    {"ks_c_5601-1987", "CP949"},
    {"windows-949", "CP949"},
    {"utf-16", "UTF-16LE"},
    {"utf-16le", "UTF-16LE"},
    {"utf-16be", "UTF-16BE"},
}};

// Compares with the iconv names in the right column of kLabels, not with the labels a page writes.
bool IsUtf16(std::string_view name) { return name == "UTF-16LE" || name == "UTF-16BE"; }

// The prescan of a page's first bytes, after the steps browsers take: comments and the
// attributes of tags other than <meta> are passed over, so that a declaration written inside
// them counts for nothing.
class Prescan {
 public:
  explicit Prescan(std::string_view head) : s_(head) {}

  // Returns the first usable declaration. Each branch moves pos_ forward, so the loop ends on any
  // input.
  std::optional<std::string> Run() {
    while (pos_ < s_.size()) {
      if (s_.compare(pos_, 4, "<!--") == 0) {
        // The comment ends at the first "-->" whose dashes may be those of "<!--".
        const std::size_t end = s_.find("-->", pos_ + 2);
        // An unclosed comment swallows the rest of the bytes, so no declaration can follow it.
        if (end == std::string_view::npos) return std::nullopt;
        // In "<!-->" the search from pos_ + 2 matches at once, and the scan goes on right behind
        // those five bytes.
        pos_ = end + 3;
      } else if (StartsWithNoCase(s_, pos_, "<meta") && pos_ + 5 < s_.size() &&
                 (IsSpace(s_[pos_ + 5]) || s_[pos_ + 5] == '/')) {
        // Steps over "<meta" and the space or slash behind it. Requiring that sixth byte sends
        // "<metadata" to the branch for ordinary tags.
        pos_ += 6;
        if (std::optional<std::string> found = Meta()) return found;
      } else if (s_[pos_] == '<' &&
                 ((pos_ + 1 < s_.size() && IsLetter(s_[pos_ + 1])) ||
                  (pos_ + 2 < s_.size() && s_[pos_ + 1] == '/' && IsLetter(s_[pos_ + 2])))) {
        while (pos_ < s_.size() && !IsSpace(s_[pos_]) && s_[pos_] != '>') ++pos_;
        std::string name, value;
        // The attributes are read only to move pos_. Reading them one by one keeps a quoted '>'
        // from ending the tag, so the <meta> in <a title="<meta charset=gbk>"> is not seen as a
        // tag.
        while (Attribute(name, value)) {
        }
      } else if (s_.compare(pos_, 2, "<!") == 0 || s_.compare(pos_, 2, "</") == 0 ||
                 s_.compare(pos_, 2, "<?") == 0) {
        const std::size_t end = s_.find('>', pos_ + 2);
        if (end == std::string_view::npos) return std::nullopt;
        pos_ = end + 1;
      } else {
        ++pos_;
      }
    }
    return std::nullopt;
  }

 private:
  // The attributes of one <meta>: its charset, or the charset in its content when it is a
  // Content-Type pragma. The first of each attribute name counts, and of charset and content
  // the one written first: once either has set the charset (a charset attribute even to a
  // label no one knows), the other is passed over, as in browsers.
  std::optional<std::string> Meta() {
    bool seenHttpEquiv = false, seenContent = false, seenCharset = false;
    bool gotPragma = false;
    std::optional<bool> needPragma;
    std::optional<std::optional<std::string>> charset;  // set; inside, nothing for no encoding
    std::string name, value;
    while (Attribute(name, value)) {
      if (name == "http-equiv" && !seenHttpEquiv) {
        seenHttpEquiv = true;
        if (value == "content-type") gotPragma = true;
      } else if (name == "content" && !seenContent) {
        seenContent = true;
        if (!charset) {
          if (std::optional<std::string> label = CharsetInContent(value)) {
            if (std::optional<std::string> known = CodePageNameForLabel(*label)) {
              charset = std::move(known);
              needPragma = true;
            }
          }
        }
      } else if (name == "charset" && !seenCharset) {
        seenCharset = true;
        if (!charset) {
          charset = CodePageNameForLabel(value);
          needPragma = false;
        }
      }
    }
    if (!needPragma || (*needPragma && !gotPragma) || !charset || !*charset) return std::nullopt;
    // A page that could be read this far in single bytes is no UTF-16 page.
    if (IsUtf16(**charset)) return std::string("UTF-8");
    return *charset;
  }

  // Reads the next attribute, its name and value lower-cased; false at the end of the tag or
  // of the bytes.
  bool Attribute(std::string& name, std::string& value) {
    name.clear();
    value.clear();
    while (pos_ < s_.size() && (IsSpace(s_[pos_]) || s_[pos_] == '/')) ++pos_;
    // The '>' stays unread, so another call at the same place returns false again; Run steps over
    // it later as an ordinary byte.
    if (pos_ >= s_.size() || s_[pos_] == '>') return false;
    for (;; ++pos_) {
      if (pos_ >= s_.size()) return false;
      const char c = s_[pos_];
      // A '=' in first place belongs to the name, so "=x" is an attribute called "=x" and the name
      // is never empty here.
      if (c == '=' && !name.empty()) {
        ++pos_;
        break;
      }
      if (IsSpace(c)) {
        while (pos_ < s_.size() && IsSpace(s_[pos_])) ++pos_;
        if (pos_ >= s_.size()) return false;
        // In "charset = gbk" the '=' behind the space still introduces a value. Any other byte
        // begins the next attribute or ends the tag, so this one is complete with an empty value.
        if (s_[pos_] != '=') return true;
        ++pos_;
        break;
      }
      if (c == '/' || c == '>') return true;
      name += Lower(c);
    }
    while (pos_ < s_.size() && IsSpace(s_[pos_])) ++pos_;
    if (pos_ >= s_.size()) return false;
    // Inside quotes, spaces, '/' and '>' are part of the value; only the same quote character ends
    // it.
    if (s_[pos_] == '"' || s_[pos_] == '\'') {
      const char quote = s_[pos_++];
      for (; pos_ < s_.size(); ++pos_) {
        if (s_[pos_] == quote) {
          ++pos_;
          return true;
        }
        value += Lower(s_[pos_]);
      }
      return false;
    }
    if (s_[pos_] == '>') return true;
    for (; pos_ < s_.size(); ++pos_) {
      // A '/' does not end an unquoted value, so content=text/html is read whole.
      if (IsSpace(s_[pos_]) || s_[pos_] == '>') return true;
      value += Lower(s_[pos_]);
    }
    // The bytes ran out inside the value, which may be cut short, so the attribute is not
    // reported.
    return false;
  }

  // The label after "charset=" in a Content-Type value.
  static std::optional<std::string> CharsetInContent(std::string_view s) {
    // The search is case-sensitive and relies on Attribute having lower-cased the value. In
    // "text/html; charset=shift_jis" the word is found at 11, the '=' stands at 18 and the label
    // is bytes 19 to 27.
    std::size_t at = 0;
    for (;;) {
      at = s.find("charset", at);
      if (at == std::string_view::npos) return std::nullopt;
      at += 7;
      std::size_t p = at;
      while (p < s.size() && IsSpace(s[p])) ++p;
      // A "charset" without '=' is passed over and the search goes on behind it, so "charset x;
      // charset=gbk" gives gbk.
      if (p >= s.size() || s[p] != '=') continue;
      ++p;
      while (p < s.size() && IsSpace(s[p])) ++p;
      if (p >= s.size()) return std::nullopt;
      if (s[p] == '"' || s[p] == '\'') {
        const std::size_t end = s.find(s[p], p + 1);
        if (end == std::string_view::npos) return std::nullopt;
        return std::string(s.substr(p + 1, end - p - 1));
      }
      std::size_t end = p;
      while (end < s.size() && !IsSpace(s[end]) && s[end] != ';') ++end;
      return std::string(s.substr(p, end - p));
    }
  }

  std::string_view s_;
  // Shared by Run, Meta and Attribute: each goes on where the one before stopped, and it never
  // moves back.
  std::size_t pos_ = 0;
};

// A style sheet's declaration: exactly @charset "label"; at its start.
std::optional<std::string> StyleSheetCharset(std::string_view head) {
  // Compared byte for byte: upper-case letters, single quotes or a second space make the rule
  // count for nothing.
  constexpr std::string_view kStart = "@charset \"";
  if (head.substr(0, kStart.size()) != kStart) return std::nullopt;
  const std::size_t end = head.find("\";", kStart.size());
  if (end == std::string_view::npos) return std::nullopt;
  std::optional<std::string> name =
      CodePageNameForLabel(head.substr(kStart.size(), end - kStart.size()));
  // The rule was just matched in single bytes, so the sheet cannot be UTF-16 whatever its label
  // says.
  if (name && IsUtf16(*name)) return std::string("UTF-8");
  return name;
}

}  // namespace

std::optional<std::string> CodePageNameForLabel(std::string_view label) {
  while (!label.empty() && IsSpace(label.front())) label.remove_prefix(1);
  while (!label.empty() && IsSpace(label.back())) label.remove_suffix(1);
  // The whole trimmed label must equal a row: " Shift_JIS " becomes "shift_jis" and gives CP932,
  // while a label that merely begins like a row gives nothing.
  std::string lower;
  for (const char c : label) lower += Lower(c);
  for (const auto& [known, name] : kLabels)
    if (lower == known) return std::string(name);
  return std::nullopt;
}

std::optional<std::string> DeclaredCodePageName(std::string_view bytes, bool styleSheet) {
  // A mark outranks any written declaration, and it is the only way to a UTF-16 result, since both
  // scans below turn that into UTF-8.
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::string("UTF-8");
  if (bytes.starts_with("\xFE\xFF")) return std::string("UTF-16BE");
  if (bytes.starts_with("\xFF\xFE")) return std::string("UTF-16LE");
  const std::string_view head = bytes.substr(0, kDeclarationReach);
  return styleSheet ? StyleSheetCharset(head) : Prescan(head).Run();
}

bool IsStyleSheetPath(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  // The length test is needed because the comparison checks a prefix only; without it ".cssx"
  // would pass too.
  return extension.size() == 4 && StartsWithNoCase(extension, 0, ".css");
}

CodePage DeclaredCodePage(std::string_view bytes, const std::filesystem::path& path,
                          const CodePage& fallback) {
  const std::optional<std::string> name = DeclaredCodePageName(bytes, IsStyleSheetPath(path));
  // When the declared name is the fallback's own, the fallback is returned without asking iconv
  // about the name again.
  if (!name || *name == fallback.Name()) return fallback;
  std::optional<CodePage> declared = CodePage::Named(*name);
  return declared ? *std::move(declared) : fallback;
}

CodePage DocumentEncoding::For(std::string_view bytes, const std::filesystem::path& path) const {
  // codePage_ serves two ways: as the fallback when auto_ is set, and otherwise as the fixed
  // answer, with bytes and path ignored.
  return auto_ ? DeclaredCodePage(bytes, path, codePage_) : codePage_;
}

bool IsAutoEncodingName(std::string_view name) {
  return name.size() == 4 && StartsWithNoCase(name, 0, "auto");
}

}  // namespace tintel
