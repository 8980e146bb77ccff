// Opening a document read a piece at a time: what straddles two pieces (a character, a CR LF, a
// long line's cuts) comes through as if read whole, a read that fails part-way leaves the box
// and the palette as they were, and the box's settings survive the new document.

#include <unistd.h>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "app/source_box/line_cuts.h"
#include "files/document_file.h"
#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

// The loading's pieces are 256 KiB; a page of a few of them, with what could go wrong at each
// boundary placed across it: a character of three bytes, an invalid byte before a valid
// character, a CR LF, and a long line with blanks.
constexpr std::size_t kPiece = 256 * 1024;

std::string PageAcrossPieces() {
  std::string page;
  std::mt19937 random(11);
  const auto filler = [&](std::size_t upTo) {
    while (page.size() < upTo) {
      const int kind = static_cast<int>(random() % 40);
      page += kind == 0 ? '\n' : kind == 1 ? ' ' : static_cast<char>('a' + random() % 26);
    }
  };
  filler(kPiece - 1);
  page += "\xE8\xB5\xA4";  // a character cut by the first boundary
  filler(2 * kPiece - 2);
  page += "\xFF\xC3\xA9";  // an invalid byte, then a character across the second
  filler(3 * kPiece - 1);
  page += "\r\n";
  // A line of 20 KiB, the last cut's blank just before the third boundary.
  const std::size_t longLine = page.size();
  while (page.size() < longLine + 20 * 1024) page += (page.size() % 97 == 0) ? ' ' : 'x';
  filler(4 * kPiece - 2);
  page += " y";
  while (page.size() < 4 * kPiece + 12 * 1024) page += (page.size() % 1500 == 0) ? '\t' : 'z';
  page += "\n<font color=#ff0000>end</font>\n";
  return page;
}

// A read that fails with EIO once this many bytes have been read.
std::size_t failAfter = 0;
std::size_t readSoFar = 0;

ssize_t FailingRead(int fd, void* buffer, std::size_t count) {
  if (readSoFar >= failAfter) {
    errno = EIO;
    return -1;
  }
  const ssize_t got = ::read(fd, buffer, std::min(count, failAfter - readSoFar));
  if (got > 0) readSoFar += static_cast<std::size_t>(got);
  return got;
}

// A read that takes its time, as a slow disk or a large page does: each piece comes late.
ssize_t SlowRead(int fd, void* buffer, std::size_t count) {
  std::this_thread::sleep_for(std::chrono::milliseconds(70));
  return ::read(fd, buffer, count);
}

class DocumentsPiecesTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { SetReadCall(&::read); }
  void theFirstOfTwoBytesIsFoundAtEveryLength();
  void cutsFoundPieceByPieceAreThoseOfTheWholeText();
  void whatStraddlesTwoPiecesReadsBackAsItIs();
  void aReadFailingPartWayChangesNothing_data();
  void aReadFailingPartWayChangesNothing();
  void theBoxKeepsItsSettingsOverANewDocument();
  void aLongOpenAnswersTheWindowsAndDropsTheirInput();
};

// The search for a line end or a blank reads short stretches byte by byte and long ones with
// memchr: both give the first of either byte, whichever comes first, or the end.
void DocumentsPiecesTest::theFirstOfTwoBytesIsFoundAtEveryLength() {
  for (std::size_t length = 0; length <= 80; ++length) {
    const std::string none(length, 'x');
    QCOMPARE(FirstOfIn(none.data(), none.data() + length, '\n', '\r'), none.data() + length);
    for (std::size_t at = 0; at < length; ++at) {
      for (const auto& [first, later] : {std::pair{'\n', '\r'}, std::pair{'\r', '\n'}}) {
        std::string text = none;
        text[at] = first;
        if (at + 1 < length) text[length - 1] = later;
        const char* found = FirstOfIn(text.data(), text.data() + length, '\n', '\r');
        QVERIFY2(found == text.data() + at,
                 qPrintable(QStringLiteral("length %1, at %2").arg(length).arg(at)));
      }
    }
  }
}

void DocumentsPiecesTest::cutsFoundPieceByPieceAreThoseOfTheWholeText() {
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    // Long runs of letters between few blanks and line ends, so that most lines are long.
    std::string text;
    const std::size_t size = random() % (40 * 1024);
    const unsigned blanks = 1 + random() % 400;
    while (text.size() < size) {
      const unsigned pick = random() % (blanks * 20);
      text += pick == 0 ? '\n' : pick == 1 ? '\r' : pick < 4 ? ' ' : pick == 4 ? '\t' : 'a';
    }
    const std::vector<LineCut> whole = LongLineCuts(text, 0);

    LongLineCutter cutter;
    std::vector<LineCut> pieces;
    std::size_t base = 0;
    std::size_t fed = 0;
    while (true) {
      const std::size_t more = std::min<std::size_t>(text.size() - fed, random() % 9000);
      fed += more;
      const bool last = fed == text.size();
      const std::size_t settled =
          cutter.Feed(std::string_view(text).substr(base, fed - base), base, last, pieces);
      QVERIFY(settled >= base && settled <= fed);
      QVERIFY(fed - settled <= kLongLine + 1);
      for (const LineCut& cut : pieces) QVERIFY(cut.first < settled);
      base = settled;
      if (last) break;
    }
    QCOMPARE(base, text.size());
    QCOMPARE(pieces, whole);
  }
}

void DocumentsPiecesTest::whatStraddlesTwoPiecesReadsBackAsItIs() {
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  const std::string page = PageAcrossPieces();
  w.Open(folder.Write(QStringLiteral("pieces.html"), ToBytes(page)));
  QCOMPARE(w.desktop.messages, QStringList());

  TxtSrc& box = w.txtSRC();
  QCOMPARE(box.Text().size(), page.size());
  QVERIFY(box.Text() == page);
  // Scintilla's lines end at the cuts of the whole text.
  const std::vector<LineCut> cuts = LongLineCuts(page, 0);
  QVERIFY(cuts.size() > 3);
  std::string cut = page;
  for (const auto& [at, byte] : cuts) cut[at] = '\n';
  QVERIFY(ShownLines(box) == cut);
  QCOMPARE(box.LineEnd(), std::string_view("\n"));
  // What is copied and converted is the text as it is.
  QCOMPARE(box.TextAt(cuts.back().first - 1, 3), page.substr(cuts.back().first - 1, 3));

  // The first line end, a CR LF across a boundary, is what Enter inserts.
  std::string crlf(kPiece - 1, 'a');
  crlf += "\r\nb\n";
  w.Open(folder.Write(QStringLiteral("crlf.html"), ToBytes(crlf)));
  QVERIFY(box.Text() == crlf);
  QCOMPARE(box.LineEnd(), std::string_view("\r\n"));
}

void DocumentsPiecesTest::aReadFailingPartWayChangesNothing_data() {
  QTest::addColumn<std::size_t>("failAt");
  QTest::newRow("in the first piece") << std::size_t{1000};
  QTest::newRow("at a piece's end") << kPiece;
  QTest::newRow("in a long line") << 3 * kPiece + 4000;
  QTest::newRow("at the last byte") << PageAcrossPieces().size() - 1;
}

void DocumentsPiecesTest::aReadFailingPartWayChangesNothing() {
  QFETCH(std::size_t, failAt);
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  w.Palette().Source().show();
  // A document with a long line, edited: text, selection, undo and the modified state.
  std::string first =
      "<body bgcolor=\"#ffffff\">\n" + std::string(9000, 'w') + " " + std::string(9000, 'v') + "\n";
  w.OpenWithBusyPalette(folder.Write(QStringLiteral("first.html"), ToBytes(first)));
  TxtSrc& box = w.txtSRC();
  const std::string beforeTyping(box.Text());
  box.SetSelStart(5);
  QTest::keyClicks(&box, QStringLiteral("ab"));
  box.SetSelStart(2);
  box.SetSelLength(3);
  const DocumentState before = Capture(w.Palette());
  const std::string shown = ShownLines(box);
  QVERIFY(box.isModified());
  QVERIFY(box.SendScintilla(TxtSrc::SCI_CANUNDO) != 0);
  const long top = box.SendScintilla(TxtSrc::SCI_GETFIRSTVISIBLELINE);

  const QString second = folder.Write(QStringLiteral("second.html"), ToBytes(PageAcrossPieces()));
  failAfter = failAt;
  readSoFar = 0;
  SetReadCall(&FailingRead);
  w.Open(second);
  SetReadCall(&::read);

  QCOMPARE(w.desktop.messages.size(), 1);
  QVERIFY(w.desktop.messages.front().contains(QStringLiteral("second.html")));
  QCOMPARE(Capture(w.Palette()), before);
  QVERIFY(ShownLines(box) == shown);
  QVERIFY(box.isModified());
  QCOMPARE(box.SendScintilla(TxtSrc::SCI_GETFIRSTVISIBLELINE), top);
  // The box's undo goes on from where it was, over the typing.
  box.undo();
  QCOMPARE(ToBytes(box.Text()), ToBytes(beforeTyping));
}

void DocumentsPiecesTest::theBoxKeepsItsSettingsOverANewDocument() {
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  TxtSrc& box = w.txtSRC();
  box.SendScintilla(TxtSrc::SCI_SETTABWIDTH, 3L);
  box.SendScintilla(TxtSrc::SCI_SETWORDCHARS, 0UL, "abc");
  const long events = box.SendScintilla(TxtSrc::SCI_GETMODEVENTMASK);
  const long wrap = box.SendScintilla(TxtSrc::SCI_GETWRAPMODE);

  const std::string page = "héllo\r\n" + std::string(10000, 'x') + " " + std::string(9000, 'y');
  w.Open(folder.Write(QStringLiteral("page.html"), ToBytes(page)));
  QVERIFY(box.Text() == page);
  QCOMPARE(box.SendScintilla(TxtSrc::SCI_GETCODEPAGE), long{TxtSrc::SC_CP_UTF8});
  QCOMPARE(box.SendScintilla(TxtSrc::SCI_GETTABWIDTH), 3L);
  char words[257] = {};
  box.SendScintilla(TxtSrc::SCI_GETWORDCHARS, 0UL, static_cast<void*>(words));
  std::string sorted(words);
  std::sort(sorted.begin(), sorted.end());
  QCOMPARE(sorted, std::string("abc"));
  QCOMPARE(box.SendScintilla(TxtSrc::SCI_GETMODEVENTMASK), events);
  QCOMPARE(box.SendScintilla(TxtSrc::SCI_GETWRAPMODE), wrap);
  QCOMPARE(box.SendScintilla(TxtSrc::SCI_GETEOLMODE), long{TxtSrc::SC_EOL_CRLF});
  QCOMPARE(box.SendScintilla(TxtSrc::SCI_GETLEXER), long{TxtSrc::SCLEX_CONTAINER});
  // The cut shows as a line end, and the text is copied as it is.
  QCOMPARE(box.SendScintilla(TxtSrc::SCI_GETLINECOUNT), 3L);
  QCOMPARE(std::string(box.TextAt(10007, 3)), std::string("x y"));
  QCOMPARE(ShownLines(box).substr(10007, 3), std::string("x\ny"));
  // A fresh start: nothing to undo, not modified, caret at 0; typing is recorded and undone.
  QVERIFY(!box.isModified());
  QCOMPARE(box.SendScintilla(TxtSrc::SCI_CANUNDO), 0L);
  QCOMPARE(box.SelStart(), std::size_t{0});
  QTest::keyClicks(&box, QStringLiteral("q"));
  QVERIFY(box.isModified());
  QCOMPARE(box.Text().substr(0, 2), std::string_view("qh"));
  box.undo();
  QVERIFY(box.Text() == page);
  QVERIFY(!box.isModified());
}

// The file is read on a thread of its own while the windows are answered: what arrives meanwhile
// (keys, a click on a command) is dropped, a progress dialog shows once the read has taken long,
// and the document is the one a read in one go makes.
void DocumentsPiecesTest::aLongOpenAnswersTheWindowsAndDropsTheirInput() {
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  w.Palette().Source().show();
  const std::string page = PageAcrossPieces();
  const QString file = folder.Write(QStringLiteral("slow.html"), ToBytes(page));
  TxtSrc& box = w.txtSRC();
  w.Show("<p color=red>old</p>");

  // Looked at as the open goes on: the box still holds the old document, whole.
  struct Seen {
    std::string text;
    bool dialog = false;
  };
  std::optional<Seen> early;
  std::optional<Seen> late;
  const auto look = [&] {
    const auto* dialog = w.Palette().findChild<QProgressDialog*>();
    return Seen{std::string(box.Text()), dialog != nullptr && dialog->isVisible()};
  };
  QTimer::singleShot(60, &box, [&] {
    early = look();
    PostKey(&box, Qt::Key_Q, QStringLiteral("q"));
    QTest::mouseClick(w.Palette().cmdNextSerch, Qt::LeftButton);
  });
  QTimer::singleShot(330, &box, [&] {
    late = look();
    PostKey(&box, Qt::Key_R, QStringLiteral("r"));
  });
  SetReadCall(&SlowRead);
  w.Open(file);
  SetReadCall(&::read);

  QVERIFY2(early && late, "the windows were not answered while the file was read");
  QCOMPARE(early->text, std::string("<p color=red>old</p>"));
  QCOMPARE(late->text, std::string("<p color=red>old</p>"));
  QVERIFY(!early->dialog);
  QVERIFY(late->dialog);
  QVERIFY(w.Palette().findChild<QProgressDialog*>() == nullptr);
  QCOMPARE(w.desktop.messages, QStringList());
  QCOMPARE(w.Palette().Source().windowTitle(), file);

  // The text, its lines and its line end as the load of the same bytes in one go makes them.
  QVERIFY(box.Text() == page);
  QCOMPARE(w.Sel(), (Selection{0, 0}));
  ProgramFolder otherFolder;
  AppWindows other(otherFolder, Start::Built);
  QVERIFY(other.txtSRC().LoadDocumentText(page));
  QVERIFY(ShownLines(box) == ShownLines(other.txtSRC()));
  QCOMPARE(box.LineEnd(), other.txtSRC().LineEnd());
  QCOMPARE(box.LinesMisfit(), std::string());

  // Once it has ended, keys reach the box again.
  PostKey(&box, Qt::Key_E, QStringLiteral("e"));
  QCoreApplication::processEvents();
  QVERIFY(box.Text() == "e" + page);
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::DocumentsPiecesTest)
#include "documents_pieces_test.moc"
