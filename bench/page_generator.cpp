/*
 * Builds pseudo-random HTML pages filled with colour values, and loads the colour table whose
 * names go into them. FindableNames picks the usable names out of a loaded table, and MakePage
 * hands them to a PageWriter, which appends values and filler in turn to one string it owns.
 * Choices are drawn from a single seeded engine, so a page depends on the order of the draws as
 * well as on the seed. The tables of markup are checked against the list of written forms at
 * compile time.
 */
#include "bench/page_generator.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <random>
#include <string_view>
#include <system_error>

#include "colour/color_table.h"
#include "colour/written_forms.h"
#include "files/color_table_file.h"
#include "messages/messages.h"

namespace tintel::bench {

namespace {

// Prose and markup between the values. None of it holds the word COLOR.
constexpr std::array<std::string_view, 34> kFiller = {
    "The quick brown fox jumps over the lazy dog. ",
    "Prices include tax and are valid until the end of the month. ",
    "Please read the notes below before you order. ",
    "Our shop is open from nine to six, Monday to Saturday. ",
    "See the <a href=\"catalogue.html\">catalogue</a> for the full range. ",
    "<br>\r\n",
    "</td>\r\n",
    "</tr>\r\n<tr>\r\n",
    "<td align=\"right\" width=\"120\">",
    "<img src=\"images/spacer.gif\" width=\"1\" height=\"8\" alt=\"\">",
    "<!-- navigation -->\r\n",
    "<li><a href=\"news.html\">News</a></li>\r\n",
    "<h2>Summer collection</h2>\r\n",
    "<b>New!</b> ",
    "&nbsp;&nbsp;",
    "<p>\r\n",
    "</p>\r\n",
    "Item 1024, size M, in stock. ",
    "Shipping is free for orders over 5,000 yen. ",
    "Contact us at info@example.jp for details. ",
    "\xE3\x81\x93\xE3\x81\xAE\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8\xE3\x81\xAF"
    "\xE5\xA4\x8F\xE3\x81\xAE\xE6\x96\xB0\xE5\x95\x86\xE5\x93\x81\xE3\x81\xAE"
    "\xE3\x81\x94\xE6\xA1\x88\xE5\x86\x85\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82",  // このページは夏の新商品のご案内です。
    "\xE3\x81\x8A\xE5\x95\x8F\xE3\x81\x84\xE5\x90\x88\xE3\x82\x8F\xE3\x81\x9B"
    "\xE3\x81\xAF\xE3\x83\xA1\xE3\x83\xBC\xE3\x83\xAB\xE3\x81\xA7\xE3\x81\xA9"
    "\xE3\x81\x86\xE3\x81\x9E\xE3\x80\x82",  // お問い合わせはメールでどうぞ。
    "\xE6\x9C\xAC\xE6\x97\xA5\xE3\x81\xAE\xE7\x89\xB9\xE4\xBE\xA1\xE5\x93\x81",  // 本日の特価品
    "\xE9\x80\x81\xE6\x96\x99\xE7\x84\xA1\xE6\x96\x99\xEF\xBC\x88\xE4\xB8\x80"
    "\xE9\x83\xA8\xE5\x9C\xB0\xE5\x9F\x9F\xE3\x82\x92\xE9\x99\xA4\xE3\x81\x8F"
    "\xEF\xBC\x89",  // 送料無料（一部地域を除く）
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit. ",
    "Sed do eiusmod tempor incididunt ut labore et dolore magna aliqua. ",
    "Ut enim ad minim veniam, quis nostrud exercitation ullamco. ",
    "<div class=\"box\">",
    "</div>\r\n",
    "<span class=\"note\">*</span>",
    "<input type=\"submit\" value=\"Send\">",
    "\r\n",
    "    ",
    "Updated 2003/04/01. ",
};

// Codes that pages use again and again, beside random ones.
constexpr std::array<std::string_view, 12> kCommonCodes = {"ffffff", "000000", "336699", "cccccc",
                                                           "ff9900", "003366", "99ccff", "ffffcc",
                                                           "666666", "0000ff", "ffcc00", "f0f0f0"};

constexpr std::array<std::string_view, 6> kColorWords = {"color",   "bgcolor", "COLOR",
                                                         "BGCOLOR", "bgColor", "Color"};

// The markup around a value written in one form: open, the form's own prefix, the value, close.
// "@" in open stands for one of kColorWords; where there is a second opening, either is taken.
struct PageContext {
  WrittenForm form;
  std::string_view open;
  std::string_view close;
  std::string_view otherOpen = {};
};

// open stops short of the value's quote, because Write adds the form's prefix after it; a quoted
// form's closing quote belongs to close.
constexpr std::array kNameContexts = {
    PageContext{WrittenForm::kName, "<font @=", ">"},
    PageContext{WrittenForm::kQuotedName, "<td @=", "\">"},
};

// In the style context the quote in close ends the style attribute that open began, not a quoted
// value. kHashHex and kQuotedHashHex have two entries each, so they turn up more often than the
// other digit forms.
constexpr std::array kHexContexts = {
    PageContext{WrittenForm::kHashHex, "<td @=", ">"},
    PageContext{WrittenForm::kHashHex, "<span style=\"color: ", "\">",
                "<div style=\"background-color:"},
    PageContext{WrittenForm::kBareHex, "<td @=", " width=\"50%\">"},
    PageContext{WrittenForm::kQuotedHex, "<tr @=", "\">"},
    PageContext{WrittenForm::kQuotedHashHex, "<font @=", "\">"},
    PageContext{WrittenForm::kQuotedHashHex, "<table border=\"0\" bordercolor=", "\">"},
};

// Every written form is on the page, each among the contexts of its kind of value.
template <std::size_t N>
constexpr bool HasContext(const std::array<PageContext, N>& contexts, WrittenForm form) {
  for (const PageContext& c : contexts) {
    if (c.form == form) return true;
  }
  return false;
}
// Evaluated by the compiler: a form added to kWrittenForms without a context here stops the build.
// A form listed under the wrong kind of value counts as missing too, as each kind is looked up in
// its own array.
constexpr bool EveryFormIsOnThePage() {
  for (const FormRule& rule : kWrittenForms) {
    bool found = false;
    switch (rule.value) {
      case ValueKind::kName:
        found = HasContext(kNameContexts, rule.form);
        break;
      case ValueKind::kHexDigits:
        found = HasContext(kHexContexts, rule.form);
        break;
    }
    if (!found) return false;
  }
  return true;
}
static_assert(EveryFormIsOnThePage(), "give each written form a context in the generated page");

class PageWriter {
 public:
  PageWriter(std::uint32_t seed, const std::vector<std::string>& names)
      : engine_(seed), names_(names) {}

  std::string& Page() { return page_; }

  // Prose and markup up to goal; the last piece may run past it unless exact is asked for,
  // in which case the gap left at the end is filled with spaces.
  void Filler(std::size_t goal, bool exact = false) {
    // goal is a length of the whole page, header included, not an amount to add; a page already at
    // or past it is left alone. With exact, a goal of 100, a page of 90 and a drawn piece of 45
    // bytes, ten spaces are added and the loop ends.
    while (page_.size() < goal) {
      const std::string_view piece = kFiller[Uniform(0, kFiller.size() - 1)];
      if (exact && page_.size() + piece.size() > goal) {
        page_.append(goal - page_.size(), ' ');
      } else {
        page_ += piece;
      }
    }
  }

  void Value() {
    // Red is decided first, so its share of one in ten does not depend on the names. A third of
    // the rest become names: about 30 values in 100 are names, 60 are codes from RandomCode and 10
    // are red. The test for empty names must come before the draw below, where size() - 1 would
    // wrap round.
    const bool red = Uniform(0, 9) == 0;
    const bool asName = !red && !names_.empty() && Uniform(0, 2) == 0;
    const std::string_view word = kColorWords[Uniform(0, kColorWords.size() - 1)];
    if (asName) {
      const std::string name = InSomeCase(names_[Uniform(0, names_.size() - 1)]);
      Write(kNameContexts[Uniform(0, kNameContexts.size() - 1)], word, name);
      return;
    }
    const std::string code = InSomeCase(red ? std::string("ff0000") : RandomCode());
    Write(kHexContexts[Uniform(0, kHexContexts.size() - 1)], word, code);
  }

 private:
  // Both ends are included, hence the size() - 1 in the callers. The standard fixes the engine's
  // sequence but not how the distribution maps it, so another standard library may give another
  // page for the same seed.
  std::size_t Uniform(std::size_t lo, std::size_t hi) {
    return std::uniform_int_distribution<std::size_t>(lo, hi)(engine_);
  }

  void Write(const PageContext& context, std::string_view word, std::string_view value) {
    std::string_view open = context.open;
    if (!context.otherOpen.empty() && Uniform(0, 1) != 0) open = context.otherOpen;
    // For "<td @=" and the word bgcolor, at is 4 and the page gets "<td ", "bgcolor" and "=". An
    // opening without "@" spells its own property or attribute, and the word drawn for it goes
    // unused.
    const std::size_t at = open.find('@');
    if (at == std::string_view::npos) {
      page_ += open;
    } else {
      page_.append(open.substr(0, at)).append(word).append(open.substr(at + 1));
    }
    page_.append(RuleOf(context.form).prefix).append(value).append(context.close);
  }

  std::string RandomCode() {
    // Half of the codes come from the common list, so pages repeat some values often while the
    // other half are spread over all six-digit codes.
    if (Uniform(0, 1) == 0) return std::string(kCommonCodes[Uniform(0, kCommonCodes.size() - 1)]);
    static constexpr std::string_view kHex = "0123456789abcdef";
    std::string code;
    for (int i = 0; i < 6; ++i) code.push_back(kHex[Uniform(0, 15)]);
    return code;
  }

  // Lower case half of the time, upper case or capitalised otherwise.
  std::string InSomeCase(std::string text) {
    // One draw settles the whole text: 0 to 4 gives lower case, 5 and 6 a capital first letter, 7
    // to 9 upper case. With 5, ff9900 becomes Ff9900; digits and other bytes stay as they are.
    const std::size_t how = Uniform(0, 9);
    for (std::size_t i = 0; i < text.size(); ++i) {
      char& c = text[i];
      const bool upper = how >= 7 || (how >= 5 && i == 0);
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  }

  // An added, dropped or reordered draw changes everything written after it, so figures measured
  // on pages from before and after such a change are not for the same input.
  std::mt19937 engine_;
  // Held by reference, so the vector must outlive the writer.
  const std::vector<std::string>& names_;
  std::string page_;
};

// Leaves a table row open, which kFooter closes; change the two together.
constexpr std::string_view kHeader =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
    "<html lang=\"ja\">\r\n<head>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\r\n"
    "<title>\xE5\xA4\x8F\xE3\x81\xAE\xE6\x96\xB0\xE5\x95\x86\xE5\x93\x81</title>\r\n"
    "</head>\r\n<body>\r\n<table>\r\n<tr>\r\n";
constexpr std::string_view kFooter = "</tr>\r\n</table>\r\n</body>\r\n</html>\r\n";

}  // namespace

std::filesystem::path ProgramFolder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : exe.parent_path();
}

ColorTable LoadColorTableOrWarn(const std::filesystem::path& path, std::string_view program) {
  // A failed read is reported but does not stop the program: a table without usable names still
  // gives a page, with digits only.
  ColorTable table;
  if (const FileResult read = LoadColorTable(path, table); !read.ok)
    std::cerr << program << ": " << messages::WithoutColorTable(read.error) << '\n';
  return table;
}

ColorTable LoadShippedTable(std::string_view program) {
  return LoadColorTableOrWarn(ProgramFolder() / "color_table.txt", program);
}

std::vector<std::string> FindableNames(const ColorTable& table) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < table.Lines().size(); ++i) {
    const std::string_view name = table.NameOf(i);
    if (name.empty()) continue;
    bool upper = true;
    // One letter from a to z rules a name out, while digits, spaces and other bytes do not count
    // against it.
    for (char c : name) upper = upper && !(c >= 'a' && c <= 'z');
    if (upper) names.emplace_back(name);
  }
  return names;
}

std::string MakePage(const PageOptions& options, const std::vector<std::string>& names) {
  PageWriter writer(options.seed, names);
  // A reference into the writer, so the header and footer added here count towards the lengths
  // Filler compares.
  std::string& page = writer.Page();
  page.reserve(options.bytes + 64);
  page += kHeader;
  // The comparison comes first because the subtraction is unsigned: when bytes is less than header
  // and footer take, it would wrap to a huge length. body is then 0 and the page is header, values
  // and footer.
  const std::size_t body = options.bytes > page.size() + kFooter.size()
                               ? options.bytes - page.size() - kFooter.size()
                               : 0;
  const std::size_t bodyStart = page.size();
  // With a body of 1000 and 4 values, the goals lie 250, 500 and 750 bytes after bodyStart, and
  // the call after the loop fills up to 1000. A value that runs over its goal shortens the filler
  // that follows. With no values the loop is skipped and filler makes up the whole body.
  for (std::size_t i = 0; i < options.values; ++i) {
    writer.Value();
    // Cumulative goals keep the page on its length whatever each value and piece takes; the
    // last stretch is filled exactly.
    if (i + 1 < options.values) writer.Filler(bodyStart + body * (i + 1) / options.values);
  }
  writer.Filler(bodyStart + body, true);
  page += kFooter;
  // Swaps byte for byte, so the length holds and a CR LF pair becomes two spaces. Japanese text is
  // untouched, as the bytes of multi-byte UTF-8 characters are all 0x80 or above.
  if (options.oneLine)
    std::replace_if(page.begin(), page.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  // page is a reference to the writer's member, so a plain return would copy the whole page; the
  // move is fine because the writer ends here.
  return std::move(page);
}

}  // namespace tintel::bench
