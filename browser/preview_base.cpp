#include "browser/preview_base.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace tintel {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsTagEnd(char c) {
  return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The first tag <name ...> in [from, to) (names in any case, `name` in lower case): where its
// '<' stands, or npos.
std::size_t FindTag(std::string_view page, std::string_view name, std::size_t from,
                    std::size_t to) {
  const std::size_t length = name.size() + 1;
  for (std::size_t at = page.find('<', from); at != std::string_view::npos && at < to;
       at = page.find('<', at + 1)) {
    if (at + length >= page.size()) return std::string_view::npos;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = Lower(page[at + 1 + i]) == name[i];
    if (same && IsTagEnd(page[at + length])) return at;
  }
  return std::string_view::npos;
}

// Just past the '>' that ends the tag starting at `at`; npos when it is not ended.
std::size_t PastTag(std::string_view page, std::size_t at) {
  const std::size_t end = page.find('>', at);
  return end == std::string_view::npos ? end : end + 1;
}

bool HasHref(std::string_view tag) {
  for (std::size_t at = 0; at + 4 <= tag.size(); ++at) {
    if (Lower(tag[at]) == 'h' && Lower(tag[at + 1]) == 'r' && Lower(tag[at + 2]) == 'e' &&
        Lower(tag[at + 3]) == 'f' && at > 0 && IsTagEnd(tag[at - 1]))
      return true;
  }
  return false;
}

}  // namespace

std::optional<std::size_t> BaseGoesAt(std::string_view page) {
  // What lies before the body is the head, whether or not its tags are written; a head is
  // looked for only near the top, so a long page without a body is not read to its end.
  constexpr std::size_t kHeadReach = std::size_t{1} << 20;
  const std::size_t reach = std::min(page.size(), kHeadReach);
  const std::size_t body = std::min(FindTag(page, "body", 0, reach), reach);
  for (std::size_t at = FindTag(page, "base", 0, body); at != std::string_view::npos;
       at = FindTag(page, "base", at + 1, body)) {
    const std::size_t end = PastTag(page, at);
    if (HasHref(page.substr(at, end == std::string_view::npos ? page.size() - at : end - at)))
      return std::nullopt;
  }
  for (const std::string_view tag : {"head", "html", "!doctype"}) {
    const std::size_t at = FindTag(page, tag, 0, body);
    if (at == std::string_view::npos) continue;
    const std::size_t end = PastTag(page, at);
    if (end != std::string_view::npos) return end;
  }
  return 0;
}

std::string BaseTagFor(const QString& documentPath) {
  const QString folder = QFileInfo(documentPath).absolutePath();
  QString url = QUrl::fromLocalFile(folder.endsWith('/') ? folder : folder + '/')
                    .toString(QUrl::FullyEncoded);
  // Percent-encoded, the URL holds no quote; an ampersand is written as the attribute's own.
  url.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  return "<base href=\"" + url.toStdString() + "\">";
}

}  // namespace tintel
