/*
 * Pins down, with tables of small pages and paths, where a base tag may be put into a page and how
 * the tag for a document is spelled, so that relative links resolve from the document's own
 * folder.
 */
#include "browser/preview_base.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tintel::testing {
namespace {

TEST(BaseGoesAt, AfterTheFirstTagOfTheHeadUnlessThePageHasABaseOfItsOwn) {
  // The largest size_t can never be a real offset into a page, so it can mark the rows where no
  // position is expected.
  constexpr std::size_t kMine = std::string::npos;  // the page keeps its own <base>
  // Offsets count bytes from the start of the page: in the first row the doctype takes 15, <html>
  // 6 and <head> 6, which gives 27.
  const struct {
    const char* name;
    std::string page;
    std::size_t at;
  } cases[] = {
      {"after <head>", "<!DOCTYPE html><html><head><title>t</title>", 27},
      {"after <head> with attributes, any case", "<HTML><HEAD profile=\"x\">", 24},
      {"after <html> without a head", "<html lang=ja><link rel=stylesheet href=a.css>", 14},
      {"after the doctype alone", "<!doctype html>\n<title>t</title>", 15},
      {"at the start of a bare fragment", "<p style='color:red'>x", 0},
      {"<header> is no head", "<html><body><header>x</header>", 6},
      {"a head after the body is not the head", "<body><head>", 0},
      {"an empty page", "", 0},
      {"an unended head tag", "<head", 0},
      {"its own base", "<head><base href=\"http://example.com/\">", kMine},
      {"its own base, any case, after other tags", "<head><meta charset=utf-8><BASE HREF=/x/>",
       kMine},
      {"a base that sets only the target", "<head><base target=_blank>", 6},
      {"a base in the body counts for nothing", "<head></head><body><base href=x>", 6},
      {"<basefont> is no base", "<head><basefont href=x>", 6},
  };
  for (const auto& c : cases) {
    const std::optional<std::size_t> at = BaseGoesAt(c.page);
    if (c.at == kMine) {
      // Offset 0 is still a present optional, so "no place" and "at the very start" cannot be
      // confused here.
      EXPECT_FALSE(at) << c.name;
    } else {
      EXPECT_EQ(at, std::optional<std::size_t>(c.at)) << c.name;
    }
  }
}

TEST(BaseTagFor, NamesTheDocumentsFolderAsAFileUrl) {
  EXPECT_EQ(BaseTagFor(QStringLiteral("/www/site/index.html")),
            "<base href=\"file:///www/site/\">");
  // Blanks, quotes and non-ASCII names percent-encoded; an ampersand as the attribute's own.
  EXPECT_EQ(BaseTagFor(QStringLiteral("/a b/\"q\"&日本/p.html")),
            "<base href=\"file:///a%20b/%22q%22&amp;%E6%97%A5%E6%9C%AC/\">");
  // With the file in the root, cutting off its name leaves just the slash.
  EXPECT_EQ(BaseTagFor(QStringLiteral("/index.html")), "<base href=\"file:///\">");
}

}  // namespace
}  // namespace tintel::testing
