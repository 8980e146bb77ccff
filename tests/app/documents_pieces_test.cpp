// Opening a document read a piece at a time: what straddles two pieces (a character, a CR LF, a
// long line's cuts) comes through as if read whole, a read that fails part-way leaves the box
// and the palette as they were, and the box's settings survive the new document.

#include <unistd.h>
#include <QCloseEvent>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

// A read that fails with EIO once this many bytes have been read, each call taking readDelay.
std::size_t failAfter = 0;
std::size_t readSoFar = 0;
std::chrono::milliseconds readDelay{0};

ssize_t FailingRead(int fd, void* buffer, std::size_t count) {
  std::this_thread::sleep_for(readDelay);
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

// The size from which a page shows its first screen before it is whole, as the program has it.
const std::size_t kLargePage = TxtSrc::Loading::FirstScreenFrom();

class DocumentsPiecesTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    SetReadCall(&::read);
    TxtSrc::Loading::SetFirstScreenFrom(kLargePage);
  }
  void theFirstOfTwoBytesIsFoundAtEveryLength();
  void cutsFoundPieceByPieceAreThoseOfTheWholeText();
  void whatStraddlesTwoPiecesReadsBackAsItIs();
  void aReadFailingPartWayChangesNothing_data();
  void aReadFailingPartWayChangesNothing();
  void theBoxKeepsItsSettingsOverANewDocument();
  void aLongOpenAnswersTheWindowsAndDropsTheirInput();
  void aLargePageShowsItsFirstScreenWhileTheRestIsRead();
  void aLargePageReadBeforeItsFirstScreenIsShownIsWhole();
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

// Also once the page's first screen has been shown (every page is taken for a large one there):
// the document before comes back with its selection, view, undo and cuts.
void DocumentsPiecesTest::aReadFailingPartWayChangesNothing_data() {
  QTest::addColumn<std::size_t>("failAt");
  QTest::addColumn<bool>("shownFirst");
  QTest::newRow("in the first piece") << std::size_t{1000} << false;
  QTest::newRow("at a piece's end") << kPiece << false;
  QTest::newRow("in a long line") << 3 * kPiece + 4000 << false;
  QTest::newRow("at the last byte") << PageAcrossPieces().size() - 1 << false;
  QTest::newRow("shown first, then in a long line") << 3 * kPiece + 4000 << true;
  QTest::newRow("shown first, then at the last byte") << PageAcrossPieces().size() - 1 << true;
}

void DocumentsPiecesTest::aReadFailingPartWayChangesNothing() {
  QFETCH(std::size_t, failAt);
  QFETCH(bool, shownFirst);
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

  const std::string page = PageAcrossPieces();
  const QString second = folder.Write(QStringLiteral("second.html"), ToBytes(page));
  if (shownFirst) TxtSrc::Loading::SetFirstScreenFrom(0);
  // Slow enough that the first screen is shown before the read fails.
  readDelay = std::chrono::milliseconds(shownFirst ? 60 : 0);
  failAfter = failAt;
  readSoFar = 0;
  bool seenFirst = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    seenFirst = seenFirst || box.Text().substr(0, 4000) == std::string_view(page).substr(0, 4000);
  });
  look.start(5);
  SetReadCall(&FailingRead);
  w.Open(second);
  SetReadCall(&::read);
  look.stop();

  QCOMPARE(seenFirst, shownFirst);
  QCOMPARE(w.desktop.messages.size(), 1);
  QVERIFY(w.desktop.messages.front().contains(QStringLiteral("second.html")));
  QCOMPARE(Capture(w.Palette()), before);
  QVERIFY(ShownLines(box) == shown);
  QCOMPARE(box.LinesMisfit(), std::string());
  QVERIFY(box.isModified());
  QCOMPARE(box.SendScintilla(TxtSrc::SCI_GETFIRSTVISIBLELINE), top);
  // The box's undo goes on from where it was, over the typing.
  box.undo();
  QCOMPARE(ToBytes(box.Text()), ToBytes(beforeTyping));
  // The long line's cut is still known: a key typed over it joins the line first.
  const std::size_t cut = beforeTyping.find(' ', 9000);
  box.SetSelStart(cut - 10);
  box.SetSelLength(20);
  QTest::keyClicks(&box, QStringLiteral("z"));
  std::string typed = beforeTyping;
  typed.replace(cut - 10, 20, "z");
  QCOMPARE(ToBytes(box.Text()), ToBytes(typed));
  QCOMPARE(box.LinesMisfit(), std::string());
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

// A large page shows its first screen, with its caption, as soon as it is read, and the rest is
// added to it between the windows' events: meanwhile keys and clicks are dropped and a close of
// the windows waits (asked then, a save would write the part shown over the file); the document
// is the one a read in one go makes, told as one change.
void DocumentsPiecesTest::aLargePageShowsItsFirstScreenWhileTheRestIsRead() {
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  w.Palette().Source().show();
  const std::string page = PageAcrossPieces();
  const QString file = folder.Write(QStringLiteral("large.html"), ToBytes(page));
  TxtSrc& box = w.txtSRC();
  w.Show("<p color=red>old</p>");
  box.SetSelStart(3);
  QTest::keyClicks(&box, QStringLiteral("x"));  // an edit, let go of as the open begins
  std::vector<std::array<std::size_t, 3>> changes;
  QObject::connect(&box, &TxtSrc::changed,
                   [&](std::size_t position, std::size_t removed, std::size_t inserted) {
                     changes.push_back({position, removed, inserted});
                   });

  struct Seen {
    std::size_t length = 0;
    bool startsThePage = false;
    QString caption;
    bool dialog = false;
  };
  std::optional<Seen> early;
  QTimer::singleShot(330, &box, [&] {
    const std::string_view text = box.Text();
    const auto* dialog = w.Palette().findChild<QProgressDialog*>();
    early = Seen{text.size(), page.starts_with(text), w.Source().windowTitle(),
                 dialog != nullptr && dialog->isVisible()};
    PostKey(&box, Qt::Key_Q, QStringLiteral("q"));
    QTest::mouseClick(w.Palette().cmdNextSerch, Qt::LeftButton);
    w.desktop.saveAnswers.push_back(Desktop::SaveAnswer::kYes);
    QCoreApplication::postEvent(&w.Source(), new QCloseEvent);
  });
  TxtSrc::Loading::SetFirstScreenFrom(0);
  SetReadCall(&SlowRead);
  w.Open(file);
  SetReadCall(&::read);

  QVERIFY2(early, "the windows were not answered while the file was read");
  QVERIFY(early->startsThePage);
  QVERIFY2(early->length >= TxtSrc::Loading::FirstPart() && early->length < page.size(),
           qPrintable(QString::number(early->length)));
  QCOMPARE(early->caption, file);
  QVERIFY(early->dialog);
  QCOMPARE(w.desktop.messages, QStringList());
  // Only the question before the open, about the edited document.
  QCOMPARE(w.desktop.saveQuestions, 1);
  QCOMPARE(w.Source().windowTitle(), file);
  QCOMPARE(changes.size(), std::size_t{1});
  QCOMPARE(changes.front(), (std::array<std::size_t, 3>{0, 21, page.size()}));

  // The text, its lines and its line end as the load of the same bytes in one go makes them.
  QVERIFY(box.Text() == page);
  QCOMPARE(w.Sel(), (Selection{0, 0}));
  QVERIFY(!box.isModified());
  QCOMPARE(box.SendScintilla(TxtSrc::SCI_CANUNDO), 0L);
  ProgramFolder otherFolder;
  AppWindows other(otherFolder, Start::Built);
  QVERIFY(other.txtSRC().LoadDocumentText(page));
  QVERIFY(ShownLines(box) == ShownLines(other.txtSRC()));
  QCOMPARE(box.LineEnd(), other.txtSRC().LineEnd());
  QCOMPARE(box.LinesMisfit(), std::string());
  QCOMPARE(ReadBytes(file), ToBytes(page));

  // The close held comes now: the page is whole and unedited, so nothing is asked.
  QCOMPARE(w.processEnds, 0);
  QTRY_COMPARE(w.processEnds, 1);
  QCOMPARE(w.desktop.saveQuestions, 1);
  QCOMPARE(ReadBytes(file), ToBytes(page));
}

// Read at once, the rest may be in before the box has shown the first part: it is all added then.
void DocumentsPiecesTest::aLargePageReadBeforeItsFirstScreenIsShownIsWhole() {
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  w.Palette().Source().show();
  const std::string page = PageAcrossPieces();
  const QString file = folder.Write(QStringLiteral("large.html"), ToBytes(page));
  TxtSrc::Loading::SetFirstScreenFrom(0);
  for (int round = 0; round < 3; ++round) {
    w.Open(file);
    QVERIFY(w.txtSRC().Text() == page);
    QVERIFY(!w.txtSRC().isModified());
    QCOMPARE(w.txtSRC().LinesMisfit(), std::string());
    QCOMPARE(w.Source().windowTitle(), file);
  }
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::DocumentsPiecesTest)
#include "documents_pieces_test.moc"
