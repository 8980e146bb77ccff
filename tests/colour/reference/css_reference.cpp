/*
 * Scans a text for CSS colour values character by character, and writes random style sheets and
 * pages to scan. ReferenceCssScan runs either Sheet or Page; Page takes tags apart through Tag and
 * Attribute, which pass style text to Sheet and single-colour attributes to Alone. Sheet gives
 * each declaration to Value, which leaves functions to Function and plain words to Word. All paths
 * end in Add, which appends to out in text order, with offsets into the whole text. Sheet and
 * Alone set place_ before anything is added, since Add copies it into the value.
 */
#include "tests/colour/reference/css_reference.h"

#include <array>
#include <random>

#include "colour/css_colour.h"
#include "colour/css_forms.h"
#include "colour/upper_case.h"

namespace tintel::testing {

namespace {

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool Digit(char c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 up count, so a UTF-8 name such as GR\xC3\x9CN stays one word. The cast is needed
// because char may be signed, which would make those bytes negative.
bool IdentChar(char c) {
  return Letter(c) || Digit(c) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool Hex(char c) { return Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Folds ASCII letters alone and keeps the length, so other bytes of a UTF-8 name pass unchanged.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// True for an empty text as well, so callers test the length before they ask.
bool AllHex(std::string_view s) {
  for (char c : s)
    if (!Hex(c)) return false;
  return true;
}

// Gives the first row of a kind, which suits kinds looked up without a name; functions are told
// apart by their name instead. A kind with no row falls back to row 0.
std::size_t RowOf(CssFormKind kind) {
  for (std::size_t i = 0; i < kCssForms.size(); ++i)
    if (kCssForms[i].kind == kind) return i;
  return 0;
}

// Only the argument is lowered, so the table's function names have to be in lower case to match.
bool IsColourFunction(std::string_view name) {
  for (const CssFormRow& row : kCssForms)
    if (row.kind == CssFormKind::kFunction && Lower(name) == row.function) return true;
  return false;
}

class Reference {
 public:
  Reference(std::string_view text, const ColorTable& table) : t_(text), table_(table) {}

  std::vector<ReferenceCssValue> out;

  // ----- style sheets -----

  std::size_t AfterComment(std::size_t i, std::size_t end) {
    // i is at "/*": the comment runs to the first "*/", or to the end.
    for (std::size_t j = i + 2; j + 1 < end; ++j)
      if (t_[j] == '*' && t_[j + 1] == '/') return j + 2;
    return end;
  }

  // Starts at the opening quote and returns the position after the closing one. A backslash takes
  // the next character with it, so \" does not close the string. An unescaped line break ends the
  // string and is itself left for the caller; a step past the end comes back as end.
  std::size_t AfterString(std::size_t i, std::size_t end) {
    const char quote = t_[i];
    std::size_t j = i + 1;
    while (j < end) {
      if (t_[j] == quote) return j + 1;
      if (t_[j] == '\\') {
        j += 2;
        continue;
      }
      if (t_[j] == '\n' || t_[j] == '\r' || t_[j] == '\f') return j;
      ++j;
    }
    return end;
  }

  std::size_t AfterBlanks(std::size_t i, std::size_t end) {
    while (i < end) {
      if (Space(t_[i])) {
        ++i;
      } else if (t_[i] == '/' && i + 1 < end && t_[i + 1] == '*') {
        i = AfterComment(i, end);
      } else {
        break;
      }
    }
    return i;
  }

  // A selector or prelude runs to its { ; or } outside strings and comments.
  std::size_t PreludeEnd(std::size_t i, std::size_t end) {
    // The stopping character is not consumed: Sheet looks at it to decide whether a block opens, a
    // statement ends or a block closes. A brace inside a string, such as [title="{"], is skipped
    // with the string.
    while (i < end) {
      const char c = t_[i];
      if (c == '{' || c == ';' || c == '}') return i;
      if (c == '"' || c == '\'') {
        i = AfterString(i, end);
      } else if (c == '/' && i + 1 < end && t_[i + 1] == '*') {
        i = AfterComment(i, end);
      } else if (c == '\\') {
        i += 2;
      } else {
        ++i;
      }
    }
    return end;
  }

  void Sheet(std::size_t i, std::size_t end, bool declarationList) {
    place_ = CssPlace::kStyleSheet;
    // A style attribute begins inside a block, so its declarations are read at once. In a sheet
    // depth 0 holds selectors, which keeps a:hover from being taken for a property a with the
    // value hover.
    int depth = declarationList ? 1 : 0;
    const int floor = depth;
    while (true) {
      i = AfterBlanks(i, end);
      if (i >= end) return;
      if (t_[i] == '}') {
        // The floor keeps a stray } from lowering the depth below where the text began; a style
        // attribute would otherwise stop reading declarations after one.
        if (depth > floor) --depth;
        ++i;
        continue;
      }
      if (t_[i] == ';') {
        ++i;
        continue;
      }
      // Inside a block a name followed by a colon is first tried as a declaration. Whether it was
      // one shows only when Value stops, because a nested selector such as a:hover { starts the
      // same way.
      if (depth > 0 && IdentChar(t_[i]) && !Digit(t_[i])) {
        std::size_t nameEnd = i;
        while (nameEnd < end && IdentChar(t_[nameEnd])) ++nameEnd;
        const std::size_t colon = AfterBlanks(nameEnd, end);
        if (colon < end && t_[colon] == ':') {
          const std::size_t before = out.size();
          bad_ = false;
          const std::size_t stop =
              Value(colon + 1, end, PropertyTakesColourName(t_.substr(i, nameEnd - i)));
          // Stopping at { means the text was a nested selector, so whatever Value added since
          // before is taken back and a block is opened.
          if (stop < end && t_[stop] == '{') {
            out.resize(before);
            ++depth;
            i = stop + 1;
            continue;
          }
          if (bad_) out.resize(before);
          // The ; or } stays for the top of the loop, where a } still has to lower the depth.
          i = stop;
          continue;
        }
      }
      const std::size_t stop = PreludeEnd(i, end);
      // A prelude that reaches the end without ; or a brace opens nothing, so there is nothing
      // left to read.
      if (stop >= end) return;
      if (t_[stop] == '{') {
        ++depth;
        i = stop + 1;
      } else if (t_[stop] == ';') {
        i = stop + 1;
      } else {
        i = stop;
      }
    }
  }

  // Reads from after the colon to the first ; or brace outside strings, comments and complete
  // colour functions, and returns its position, or end. The names flag governs plain words alone:
  // hashes and colour functions are read in the value of any property.
  std::size_t Value(std::size_t i, std::size_t end, bool names) {
    while (i < end) {
      const char c = t_[i];
      if (c == ';' || c == '{' || c == '}') return i;
      if (c == '"' || c == '\'') {
        i = AfterString(i, end);
      } else if (c == '/') {
        i = (i + 1 < end && t_[i + 1] == '*') ? AfterComment(i, end) : i + 1;
      } else if (c == '*') {
        if (i + 1 < end && t_[i + 1] == '/') bad_ = true;
        ++i;
      } else if (c == '\\') {
        i += 2;
      } else if (c == '#') {
        // The run takes all name characters, not just hex digits, so #fffz is tested as four
        // characters and fails, rather than giving #fff with a z left over. #ff00f fails by its
        // length of five.
        std::size_t j = i + 1;
        while (j < end && IdentChar(t_[j])) ++j;
        const std::string_view digits = t_.substr(i + 1, j - i - 1);
        const std::size_t n = digits.size();
        if ((n == 3 || n == 4 || n == 6 || n == 8) && AllHex(digits))
          Add(i, j, RowOf(CssFormKind::kHex));
        i = j;
      } else if (c == '(') {
        // The name lies behind the bracket, so it is found by walking back. For rgb(255 0 0) the
        // word branch moves i to the bracket and this branch goes back three characters to the r;
        // a bare bracket gives an empty name.
        std::size_t nameStart = i;
        while (nameStart > 0 && IdentChar(t_[nameStart - 1])) --nameStart;
        i = Function(nameStart, i, end);
      } else if (IdentChar(c)) {
        std::size_t j = i;
        while (j < end && IdentChar(t_[j])) ++j;
        if (j < end && t_[j] == '(') {
          i = j;
          continue;
        }
        // A word right after a point belongs to a number: in 1.abcdef the six characters abcdef
        // would otherwise pass as a bare hex code.
        if (names && (i == 0 || t_[i - 1] != '.')) Word(i, j);
        i = j;
      } else {
        ++i;
      }
    }
    return end;
  }

  // Returns where Value goes on. For a function that is not a colour this is just inside the
  // bracket, so linear-gradient(red, #000) has its arguments read as ordinary values. A complete
  // colour function is stepped over whole.
  std::size_t Function(std::size_t nameStart, std::size_t open, std::size_t end) {
    const std::string name = Lower(t_.substr(nameStart, open - nameStart));
    if (name == "url") {
      const std::size_t inside = AfterBlanks(open + 1, end);
      // A quoted address is left at its quote for Value to skip as a string. An unquoted one is
      // skipped to its closing bracket, so the #fff in url(a.png#fff) is not taken for a colour.
      if (inside < end && (t_[inside] == '"' || t_[inside] == '\'')) return inside;
      for (std::size_t j = inside; j < end; ++j)
        if (t_[j] == ')') return j + 1;
      return end;
    }
    if (!IsColourFunction(name)) return open + 1;
    // Stays true while the arguments are plain text. A nested bracket, string, comment or escape
    // clears it, and then the function is stepped over without a value: rgb(var(--x) 0 0) yields
    // nothing, not even from inside.
    bool literal = true;
    int depth = 1;
    std::size_t j = open + 1;
    while (true) {
      // An unclosed function is not a value; Value goes on after its bracket and reads what
      // follows as ordinary text. The same holds when a ; or brace comes before the closing
      // bracket.
      if (j >= end) return open + 1;
      const char c = t_[j];
      if (c == ';' || c == '{' || c == '}') return open + 1;
      if (c == '(') {
        literal = false;
        ++depth;
        ++j;
      } else if (c == ')') {
        ++j;
        if (--depth == 0) break;
      } else if (c == '"' || c == '\'') {
        literal = false;
        j = AfterString(j, end);
      } else if (c == '/' && j + 1 < end && t_[j + 1] == '*') {
        literal = false;
        j = AfterComment(j, end);
      } else if (c == '\\') {
        literal = false;
        j += 2;
      } else {
        ++j;
      }
    }
    if (literal) {
      for (std::size_t row = 0; row < kCssForms.size(); ++row) {
        if (kCssForms[row].function == name) {
          Add(nameStart, j, row);
          break;
        }
      }
    }
    return j;
  }

  void Word(std::size_t i, std::size_t j) {
    const std::string_view word = t_.substr(i, j - i);
    // Six hex digits are a code before they are a name, so decade is read as bare hex and not
    // looked up in the table.
    if (word.size() == 6 && AllHex(word)) {
      Add(i, j, RowOf(CssFormKind::kBareHex));
      return;
    }
    // The size is in bytes: a name with a two-byte letter, such as GR\xC3\x9CN, counts five.
    if (word.size() >= 2 && word.size() <= 40 && Letter(word[0]))
      Add(i, j, RowOf(CssFormKind::kName));
  }

  // A value of a row when the row reads it.
  void Add(std::size_t start, std::size_t end, std::size_t row) {
    const CssFormRow& form = kCssForms[row];
    const std::string_view text = t_.substr(start, end - start);
    std::optional<CssColour> colour;
    if (form.kind == CssFormKind::kName) {
      // These keywords name no fixed colour, so they are passed over before the table is asked,
      // even if it has an entry of that name.
      if (Lower(text) == "transparent" || Lower(text) == "currentcolor") return;
      // Names are looked up in upper case and take the table's colour; other kinds are read by
      // their row's own function. Text that gives no colour adds nothing.
      const auto entry = table_.FindName(UpperCase(text));
      if (!entry) return;
      colour = ColourOfCode(table_.CodeOf(*entry));
    } else {
      colour = form.read(text, form, table_);
    }
    if (colour) out.push_back({start, end - start, colour->Code(), place_});
  }

  // ----- pages -----

  void Page() {
    std::size_t i = 0;
    const std::size_t n = t_.size();
    while (true) {
      while (i < n && t_[i] != '<') ++i;
      if (i >= n) return;
      if (t_.substr(i, 4) == "<!--") {
        // The search begins after the four opening characters, so the dashes of <!--> cannot also
        // close it. An unclosed comment hides the rest of the page.
        const std::size_t close = t_.find("-->", i + 4);
        if (close == std::string_view::npos) return;
        i = close + 3;
        continue;
      }
      if (i + 1 >= n) return;
      const char next = t_[i + 1];
      if (next == '/' || next == '!' || next == '?') {
        const std::size_t close = t_.find('>', i + 1);
        if (close == std::string_view::npos) return;
        i = close + 1;
        continue;
      }
      // A < before anything but a letter is text, as in a < b, so the scan moves on by one
      // character.
      if (!Letter(next)) {
        ++i;
        continue;
      }
      std::size_t nameEnd = i + 1;
      while (nameEnd < n && (IdentChar(t_[nameEnd]) || t_[nameEnd] == ':')) ++nameEnd;
      const std::string name = Lower(t_.substr(i + 1, nameEnd - i - 1));
      i = Tag(nameEnd);
      if (i >= n) return;
      if (name != "style" && name != "script" && name != "textarea" && name != "title") continue;
      // Tag returned the position after the >, so two back is the character before it. A
      // self-closed <style/> has no content to look for.
      if (t_[i - 2] == '/') continue;
      std::size_t close = std::string_view::npos;
      for (std::size_t j = i; j + 1 < n; ++j) {
        // The end tag matches in either case, and the character after its name must not continue
        // it: </styles> does not close a style element.
        if (t_[j] == '<' && t_[j + 1] == '/' && Lower(t_.substr(j + 2, name.size())) == name &&
            (j + 2 + name.size() == n || !IdentChar(t_[j + 2 + name.size()]))) {
          close = j;
          break;
        }
      }
      // Without an end tag the element swallows the rest of the page, and nothing in it is read,
      // not even in a style element.
      if (close == std::string_view::npos) return;
      if (name == "style") Sheet(i, close, false);
      // Script, textarea and title contents are skipped here, so a <font color=red> written in a
      // script gives no value. The end tag itself is passed over in the next round.
      i = close;
    }
  }

  std::size_t Tag(std::size_t i) {
    const std::size_t n = t_.size();
    auto ends = [](char c) { return Space(c) || c == '=' || c == '>' || c == '/'; };
    while (true) {
      while (i < n && (Space(t_[i]) || t_[i] == '/')) ++i;
      if (i >= n) return n;
      if (t_[i] == '>') return i + 1;
      // The first character is taken whatever it is, so a stray = becomes a name and the loop
      // still moves forward.
      const std::size_t nameStart = i++;
      while (i < n && !ends(t_[i])) ++i;
      const std::string name = Lower(t_.substr(nameStart, i - nameStart));
      while (i < n && Space(t_[i])) ++i;
      // An attribute without a value ends here, with i already at the next attribute or at the end
      // of the tag.
      if (i >= n || t_[i] != '=') continue;
      ++i;
      while (i < n && Space(t_[i])) ++i;
      if (i >= n) return n;
      if (t_[i] == '"' || t_[i] == '\'') {
        // Only the same quote closes the value, so a > inside it does not end the tag. If the
        // quote is missing, the tag runs to the end of the page.
        const std::size_t close = t_.find(t_[i], i + 1);
        if (close == std::string_view::npos) return n;
        Attribute(name, i + 1, close);
        i = close + 1;
      } else {
        // An unquoted value ends at a blank or >, but a slash belongs to it, as in type=text/css.
        const std::size_t start = i;
        while (i < n && !Space(t_[i]) && t_[i] != '>') ++i;
        Attribute(name, start, i);
      }
    }
  }

  void Attribute(const std::string& name, std::size_t start, std::size_t end) {
    const bool endsColor = name.size() >= 5 && name.substr(name.size() - 5) == "color";
    if (name == "style") {
      // A style attribute is a list of declarations without a selector, hence the true.
      Sheet(start, end, true);
    } else if (name == "fill" || name == "stroke" || name == "stop-color" ||
               name == "flood-color" || name == "lighting-color") {
      // The SVG names are tested before the general color ending, since stop-color fits both. The
      // ending still decides on bare hex: stop-color=ff0000 is a value, fill=ff0000 is not.
      Alone(start, end, CssPlace::kSvgAttribute, endsColor);
    } else if (endsColor && name.size() <= 24) {
      Alone(start, end, CssPlace::kLegacyColorAttribute, true);
    } else if (name == "text" || name == "link" || name == "vlink" || name == "alink") {
      Alone(start, end, CssPlace::kLegacyAttribute, true);
    }
  }

  // The attribute must hold one colour and nothing else once trimmed; red blue is dropped at its
  // space. Empty or blank values end before v[0] is read.
  void Alone(std::size_t start, std::size_t end, CssPlace place, bool bareHex) {
    while (start < end && Space(t_[start])) ++start;
    while (end > start && Space(t_[end - 1])) --end;
    if (start == end) return;
    place_ = place;
    const std::string_view v = t_.substr(start, end - start);
    const bool legacy = place != CssPlace::kSvgAttribute;
    if (v[0] == '#') {
      const std::size_t n = v.size() - 1;
      // Legacy attributes take three or six digits, while SVG ones also take the four and eight
      // digit forms with alpha.
      const bool length = legacy ? (n == 3 || n == 6) : (n == 3 || n == 4 || n == 6 || n == 8);
      if (length && AllHex(v.substr(1))) Add(start, end, RowOf(CssFormKind::kHex));
      return;
    }
    if (v.size() == 6 && AllHex(v)) {
      // Six hex digits end the matter even where bare hex is not allowed, so fill=decade is not
      // tried as a name.
      if (bareHex) Add(start, end, RowOf(CssFormKind::kBareHex));
      return;
    }
    if (!legacy && v.back() == ')') {
      const std::size_t open = v.find('(');
      if (open == std::string_view::npos) return;
      const std::string name = Lower(v.substr(0, open));
      for (std::size_t row = 0; row < kCssForms.size(); ++row) {
        if (kCssForms[row].kind == CssFormKind::kFunction && kCssForms[row].function == name) {
          // The whole text, from the name to the last bracket, goes to the row's reader; unlike in
          // Function, nested brackets are not ruled out beforehand.
          Add(start, end, row);
          break;
        }
      }
      return;
    }
    for (char c : v)
      if (!IdentChar(c)) return;
    if (v.size() >= 2 && v.size() <= 40 && Letter(v[0])) Add(start, end, RowOf(CssFormKind::kName));
  }

 private:
  std::string_view t_;
  const ColorTable& table_;
  CssPlace place_ = CssPlace::kStyleSheet;
  bool bad_ = false;
};

}  // namespace

std::vector<ReferenceCssValue> ReferenceCssScan(std::string_view text, const ColorTable& table,
                                                CssDocument document) {
  Reference reference(text, table);
  // The kind of document is settled by CssDocumentOfText, so for kAuto both this scan and its
  // caller depend on that choice.
  if (document == CssDocument::kAuto) document = CssDocumentOfText(text);
  if (document == CssDocument::kStyleSheet) {
    reference.Sheet(0, text.size(), false);
  } else {
    reference.Page();
  }
  return reference.out;
}

namespace {

class RandomWriter {
 public:
  // The seed fixes the sequence of draws. Adding a draw or changing the size of a list shifts what
  // comes after it, so a known seed then gives a different document.
  explicit RandomWriter(std::uint32_t seed) : engine_(seed) {}

  template <std::size_t N>
  std::string_view Pick(const std::array<std::string_view, N>& pieces) {
    return pieces[std::uniform_int_distribution<std::size_t>(0, N - 1)(engine_)];
  }
  bool OneIn(int n) { return std::uniform_int_distribution<int>(1, n)(engine_) == 1; }
  // Both 0 and n can come up, so a loop counting down from Upto(3) to 0 runs one to four times.
  int Upto(int n) { return std::uniform_int_distribution<int>(0, n)(engine_); }

  std::string Value() {
    static constexpr std::array<std::string_view, 40> kValues = {"red",
                                                                 "Navy",
                                                                 "tomato",
                                                                 "darkred",
                                                                 "decade",
                                                                 "transparent",
                                                                 "currentColor",
                                                                 "GR\xC3\x9CN",
                                                                 "#f00",
                                                                 "#FF0000",
                                                                 "#ff000080",
                                                                 "#f008",
                                                                 "#ff00f",
                                                                 "#fffz",
                                                                 "#abc",
                                                                 "ff0000",
                                                                 "00FF00",
                                                                 "123456",
                                                                 "rgb(255 0 0)",
                                                                 "rgb(255, 0, 0)",
                                                                 "rgba(0,0,0,.5)",
                                                                 "RGB(10% 20% 30%)",
                                                                 "rgb(300 0)",
                                                                 "rgb(none 0 0)",
                                                                 "hsl(120 100% 25% / 50%)",
                                                                 "hsla(120, 100%, 25%, .5)",
                                                                 "hsl(1e999 0 0)",
                                                                 "hwb(0 0% 0%)",
                                                                 "lab(50 20 30)",
                                                                 "lch(50 20 30)",
                                                                 "oklab(.5 .1 .1)",
                                                                 "oklch(0.7 0.1 30deg)",
                                                                 "rgb(var(--x) 0 0)",
                                                                 "rgb(calc(1) 0 0)",
                                                                 "1px",
                                                                 "solid",
                                                                 "url(a.png#fff)",
                                                                 "url('b.png#000')",
                                                                 "\"#fff\"",
                                                                 "1.abcdef"};
    std::string v(Pick(kValues));
    // The call to itself nests functions to a random depth; with one chance in six at each level
    // it soon ends.
    if (OneIn(6)) v = "linear-gradient(" + v + ", " + Value() + ")";
    if (OneIn(8)) v = "var(--a, " + v + ")";
    return v;
  }

  std::string Declarations() {
    static constexpr std::array<std::string_view, 16> kProperties = {"color",
                                                                     "background",
                                                                     "border",
                                                                     "border-top-color",
                                                                     "box-shadow",
                                                                     "fill",
                                                                     "--brand",
                                                                     "font-family",
                                                                     "z-index",
                                                                     "content",
                                                                     "COLOR",
                                                                     "outline-color",
                                                                     "grid-area",
                                                                     "x",
                                                                     "-webkit-text-fill-color",
                                                                     "text-decoration"};
    std::string out;
    for (int i = Upto(3); i >= 0; --i) {
      out += Pick(kProperties);
      out += OneIn(2) ? ": " : ":";
      for (int v = Upto(2); v >= 0; --v) out += Value() + (OneIn(3) ? ", " : " ");
      if (OneIn(10)) out += Chaos();
      // One declaration in five lacks its semicolon, so the next property and its colon run on as
      // part of the same value.
      out += OneIn(5) ? "" : "; ";
    }
    return out;
  }

  std::string Sheet() {
    static constexpr std::array<std::string_view, 8> kSelectors = {
        "a", "#header", ".red", "a:hover", "p.navy > b", "input[type=\"text\"]", "&:focus", "*"};
    std::string out;
    for (int r = Upto(4); r >= 0; --r) {
      if (OneIn(5)) out += "/* color: #fff; */ ";
      const bool media = OneIn(6);
      if (media) out += "@media (min-width: 1px) { ";
      out += Pick(kSelectors);
      out += " { " + Declarations();
      // A rule inside a rule exercises nesting; with the selector a:hover it looks like a
      // declaration until its brace is reached.
      if (OneIn(6)) out += std::string(Pick(kSelectors)) + " { " + Declarations() + "} ";
      out += "} ";
      if (media) out += "} ";
      if (OneIn(8)) out += Chaos();
    }
    return out;
  }

  std::string Tag() {
    static constexpr std::array<std::string_view, 8> kNames = {"font", "td", "body", "rect",
                                                               "div",  "p",  "stop", "INPUT"};
    static constexpr std::array<std::string_view, 14> kAttributes = {
        "bgcolor",     "color", "COLOR",  "text",       "link",  "vlink", "alink",
        "bordercolor", "fill",  "stroke", "stop-color", "class", "title", "value"};
    std::string out = "<" + std::string(Pick(kNames));
    for (int i = Upto(3); i >= 0; --i) {
      out += " ";
      if (OneIn(4)) {
        out += "style=\"" + Declarations() + "\"";
        continue;
      }
      out += Pick(kAttributes);
      out += "=";
      // The value goes in bare or in either quote, and may contain blanks or quotes itself: an
      // unquoted rgb(255 0 0) breaks at its first space, leaving rgb(255 as the value.
      const int quote = Upto(2);
      const std::string v = Value();
      out += quote == 0 ? v : quote == 1 ? "\"" + v + "\"" : "'" + v + "'";
    }
    out += OneIn(6) ? "/>" : ">";
    return out;
  }

  std::string Chaos() {
    // Pieces that open or close something, usually without their partner, so that scans meet
    // unfinished strings, comments, functions and elements.
    static constexpr std::array<std::string_view, 30> kPieces = {
        "<style>",    "</style>",    "<script>", "</script>", "<!--",    "-->", "<",  ">",
        "\"",         "'",           "{",        "}",         ";",       ":",   "/*", "*/",
        "(",          ")",           "\\",       "rgb(",      "url(",    "\n",  "=",  "/",
        "<textarea>", "</textarea>", "<style/>", "COLOR=",    "color: ", "#"};
    return std::string(Pick(kPieces));
  }

  std::string Page() {
    // Prose holds colour words and codes outside tags, which a page scan has to pass over.
    static constexpr std::array<std::string_view, 5> kProse = {
        "Use color: #fff and decade. ", "Red and navy, said the tomato. ",
        "\xE8\x89\xB2\xE3\x80\x82 ", "color=ff0000 ", "a < b > c "};
    std::string out;
    for (int i = Upto(12); i >= 0; --i) {
      switch (Upto(5)) {
        case 0:
          out += Pick(kProse);
          break;
        case 1:
        case 2:
          out += Tag();
          break;
        case 3:
          // One style element in eight gets no end tag, so it runs on to a later </style> or to
          // the end of the page.
          out += (OneIn(2) ? "<style>" : "<STYLE type=text/css>") + Sheet() +
                 (OneIn(8) ? "" : "</style>");
          break;
        case 4:
          out += "<script>var c = '#fff'; // <font color=red></script>";
          break;
        default:
          out += Chaos();
          break;
      }
    }
    return out;
  }

 private:
  std::mt19937 engine_;
};

}  // namespace

std::string RandomCssDocument(std::uint32_t seed, bool styleSheet) {
  RandomWriter writer(seed);
  return styleSheet ? writer.Sheet() : writer.Page();
}

}  // namespace tintel::testing
