// The charset a page or a style sheet declares, found as browsers find it before they parse.
#include "files/declared_encoding.h"

#include <gtest/gtest.h>

#include <sstream>

#include "files/document_code_page.h"
#include "files/settings.h"
#include "tests/temp_folder.h"

#include <optional>
#include <string>

namespace tintel::testing {
namespace {

using namespace std::string_literals;

// A row whose expected value is std::nullopt demands that no declaration be reported, which leaves
// the choice to the caller. The checks do not stop at the first failure, so one run shows which
// rows went wrong.
TEST(DeclaredEncoding, PagesDeclareTheirCharsetAsBrowsersReadIt) {
  const struct {
    const char* what;
    // Held as std::string because two rows contain NUL bytes. The UTF-16LE row is six bytes long,
    // and as a plain C string it would end after three, at the NUL behind "<".
    std::string bytes;
    // The name of the code page, not the label as written: "Shift_JIS" must come back as "CP932".
    // The rows padded with spaces pin the 1024-byte window: 1000 spaces and a 21-byte tag end at
    // 1021 and count, while 1010 spaces and a 23-byte tag reach 1033, so the label is cut off.
    std::optional<std::string> expected;
  } cases[] = {
      {"meta charset", "<html><head><meta charset=\"Shift_JIS\">", "CP932"},
      {"unquoted, upper case", "<META CHARSET=x-sjis>", "CP932"},
      {"single quotes, spaces", "<meta   charset = ' windows-31j ' >", "CP932"},
      {"self-closing", "<meta charset=euc-jp/>", std::nullopt},  // the label reads "euc-jp/"
      {"self-closing quoted", "<meta charset=\"euc-jp\"/>", "EUC-JP"},
      {"pragma", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">",
       "EUC-JP"},
      {"pragma, content first",
       "<meta content='text/html;charset=shift_jis' http-equiv=content-type>", "CP932"},
      {"pragma, quoted label",
       "<meta http-equiv=Content-Type content='text/html; charset=\"utf-8\"'>", "UTF-8"},
      {"content without pragma", "<meta content=\"text/html; charset=shift_jis\">", std::nullopt},
      {"pragma of another kind", "<meta http-equiv=refresh content=\"0; charset=shift_jis\">",
       std::nullopt},
      // Of charset and a pragma's content in one <meta>, the one written first decides.
      {"charset before the pragma's content",
       "<meta charset=euc-jp http-equiv=content-type content=\"text/html; charset=shift_jis\">",
       "EUC-JP"},
      {"the pragma's content before charset",
       "<meta http-equiv=content-type content=\"text/html; charset=shift_jis\" charset=euc-jp>",
       "CP932"},
      {"an unknown charset still keeps the content out",
       "<meta charset=klingon http-equiv=content-type content=\"text/html; charset=euc-jp\">",
       std::nullopt},
      {"content first without a pragma passes over the charset too",
       "<meta content=\"text/html; charset=shift_jis\" charset=euc-jp>", std::nullopt},
      {"an unknown label in content leaves the charset its say",
       "<meta http-equiv=content-type content=\"text/html; charset=klingon\" charset=euc-jp>",
       "EUC-JP"},
      {"iso-2022-jp", "<meta charset=\"iso-2022-jp\">", "ISO-2022-JP"},
      {"csiso2022jp", "<meta http-equiv=Content-Type content=\"text/html; charset=csISO2022JP\">",
       "ISO-2022-JP"},
      {"iso-2022-jp-3", "<meta charset=ISO-2022-JP-3>", "ISO-2022-JP-3"},
      {"latin-1 is windows-1252", "<meta charset=iso-8859-1>", "WINDOWS-1252"},
      {"us-ascii is windows-1252", "<meta charset=us-ascii>", "WINDOWS-1252"},
      {"utf-16 in a page is utf-8", "<meta charset=utf-16le>", "UTF-8"},
      {"unknown label, then a known one", "<meta charset=klingon><meta charset=euc-jp>", "EUC-JP"},
      {"first known declaration wins", "<meta charset=euc-jp><meta charset=utf-8>", "EUC-JP"},
      {"in a comment", "<!-- <meta charset=shift_jis> --><p>", std::nullopt},
      {"after a short comment", "<!--><meta charset=euc-jp>", "EUC-JP"},
      {"inside another tag's attribute", "<a title=\"<meta charset=shift_jis>\">", std::nullopt},
      {"after a doctype", "<!DOCTYPE html><meta charset=euc-jp>", "EUC-JP"},
      {"metadata is no meta", "<metadata charset=euc-jp>", std::nullopt},
      {"in prose", "charset=shift_jis", std::nullopt},
      {"past the first 1024 bytes", std::string(1024, ' ') + "<meta charset=euc-jp>", std::nullopt},
      {"cut off at 1024 bytes", std::string(1010, ' ') + "<meta charset=\"euc-jp\">", std::nullopt},
      {"within the first 1024 bytes", std::string(1000, ' ') + "<meta charset=euc-jp>", "EUC-JP"},
      {"UTF-8 byte-order mark first", "\xEF\xBB\xBF<meta charset=shift_jis>", "UTF-8"},
      {"UTF-16LE byte-order mark", "\xFF\xFE<\0m\0"s, "UTF-16LE"},
      {"UTF-16BE byte-order mark", "\xFE\xFF\0<\0m"s, "UTF-16BE"},
      {"nothing declared", "<html><body bgcolor=red>", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DeclaredCodePageName(c.bytes, false), c.expected);
  }
}

// The rule counts just in its exact form from the first byte on: a leading space, single quotes, a
// second space or a missing semicolon each leave the sheet undeclared. A byte-order mark outranks
// the rule, so the last row is UTF-8 although it names euc-jp.
TEST(DeclaredEncoding, StyleSheetsDeclareTheirCharsetWithAtCharsetAtTheirStart) {
  const struct {
    std::string bytes;
    std::optional<std::string> expected;
  } cases[] = {
      {"@charset \"Shift_JIS\";\nbody { color: red }", "CP932"},
      {"@charset \"utf-16\";", "UTF-8"},
      {" @charset \"euc-jp\";", std::nullopt},
      {"@charset 'euc-jp';", std::nullopt},
      {"@charset  \"euc-jp\";", std::nullopt},
      {"@charset \"euc-jp\"", std::nullopt},
      {"<meta charset=euc-jp>", std::nullopt},
      {"\xEF\xBB\xBF@charset \"euc-jp\";", "UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Under true a meta tag means nothing, so the row holding one expects std::nullopt where a
    // page would give EUC-JP.
    EXPECT_EQ(DeclaredCodePageName(c.bytes, true), c.expected);
  }
}

// For() takes the syntax to look for from the path: the extension makes the document a style
// sheet, whatever its case, as STYLE.CSS shows.
TEST(DeclaredEncoding, DocumentsGetTheDeclaredCodePageOrTheFallback) {
  const CodePage utf8 = *CodePage::Named("UTF-8");
  // The fallback differs from the EUC-JP declared below, so a result tells whether the declaration
  // or the fallback decided.
  const DocumentEncoding automatic = DocumentEncoding::Auto(utf8);
  EXPECT_EQ(automatic.For("<meta charset=euc-jp>", "a/page.html").Name(), "EUC-JP");
  EXPECT_EQ(automatic.For("@charset \"euc-jp\";", "a/STYLE.CSS").Name(), "EUC-JP");
  // Same bytes as the line before under another extension: a page does not honour @charset, so the
  // fallback is used.
  EXPECT_EQ(automatic.For("@charset \"euc-jp\";", "a/page.html").Name(), "UTF-8");
  EXPECT_EQ(automatic.For("<p>", "a/page.html").Name(), "UTF-8");
  // A forced code page wins over what the document says, here CP932 over a declared EUC-JP.
  const DocumentEncoding forced = DocumentEncoding::Forced(*CodePage::Named("CP932"));
  EXPECT_EQ(forced.For("<meta charset=euc-jp>", "page.html").Name(), "CP932");

  // The whole word must match, in any case, so "automatic" is refused. The empty name is refused
  // too, although a settings file without an Encoding entry does mean auto, as the next test
  // shows.
  for (const char* name : {"auto", "AUTO", "Auto"}) EXPECT_TRUE(IsAutoEncodingName(name));
  for (const char* name : {"", "automatic", "UTF-8"}) EXPECT_FALSE(IsAutoEncodingName(name));
}

class DocumentEncodingSettings : public TempFolderTest {
 protected:
  DocumentEncodingSettings() : TempFolderTest("tintel-encoding-") {}
};

TEST_F(DocumentEncodingSettings, TheSettingsForceOneCodePageOrLeaveEachDocumentItsOwn) {
  const struct {
    const char* ini;
    bool isAuto;
    const char* forced;  // the code page of a page declaring EUC-JP
    // Whether the message stream must quote the unknown name.
    bool warned;
  } cases[] = {
      {"", true, "EUC-JP", false},
      {"[Document]\r\nEncoding=auto\r\n", true, "EUC-JP", false},
      {"[Document]\r\nEncoding=CP932\r\n", false, "CP932", false},
      {"[Document]\r\nEncoding=NO-SUCH-CODE\r\n", false, "UTF-8", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    // Written before Settings is built from the folder, so that the row's own text is what gets
    // read. The next row puts its text in the same file.
    Put(folder_ / "tintel.ini", c.ini);
    std::ostringstream errors;
    const DocumentEncoding encoding = ChooseDocumentEncoding(Settings(folder_), errors);
    EXPECT_EQ(encoding.IsAuto(), c.isAuto);
    // EUC-JP is not among the forced results, so this separates the two modes. An unknown name
    // does not fall back to auto: the last row forces UTF-8 even on a page that declares EUC-JP.
    EXPECT_EQ(encoding.For("<meta charset=euc-jp>", "page.html").Name(), c.forced);
    EXPECT_EQ(errors.str().find("NO-SUCH-CODE") != std::string::npos, c.warned) << errors.str();
  }
}

}  // namespace
}  // namespace tintel::testing
