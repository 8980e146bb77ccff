// The source text box: the text-box rules of the source view over Scintilla, byte for byte.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPalette>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <random>
#include <set>
#include <string>

#include "app/source_box/txt_src.h"
#include "colour/memory_source_view.h"
#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

using namespace std::string_literals;

class TxtSrcTest : public QObject {
  Q_OBJECT

 private slots:
  void keepsEveryByteAndLineEnd_data();
  void keepsEveryByteAndLineEnd();
  void selectionRules();
  void backwardSelectionCountsFromItsStart();
  void editsAreOneUndoStepEach();
  void loadForgetsUndoHistory();
  void replaceRangesMatchesInMemoryView();
  void enterInsertsTheDocumentsLineEnd_data();
  void enterInsertsTheDocumentsLineEnd();
  void dropsReachTheProgramAndInsertNothing();
  void pressReportsTheClickedPlace();
  void rightPressShowsNoMenu();
  void doubleClickIsReported();
  void plainWrappedTextBox();
  void selectionShowsWithoutFocus();
  void loadedAndPastedTextIsStyledInRuns();
  void textPassedOverByAFarJumpIsStyledSoonAfter();
  void scrollBarDraggedToTheEndStaysThereWhileLinesWrap();
  void documentStartAndEndKeys_data();
  void documentStartAndEndKeys();
  void homeAndEndKeepToTheRowShown_data();
  void homeAndEndKeepToTheRowShown();
};

void TxtSrcTest::keepsEveryByteAndLineEnd_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::newRow("CR LF") << QByteArray("<p>\r\n<b>\r\n");
  QTest::newRow("lone CR") << QByteArray("a\rb\r");
  QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd");
  QTest::newRow("NUL bytes") << QByteArray("a\0b\0\0c\r\n\0", 10);
  QTest::newRow("only NUL") << QByteArray("\0", 1);
  QTest::newRow("UTF-8") << QByteArray("色 <font color=red>赤</font>\n");
  QTest::newRow("empty") << QByteArray();
}

void TxtSrcTest::keepsEveryByteAndLineEnd() {
  QFETCH(QByteArray, bytes);
  const std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  TxtSrc box;
  box.LoadDocumentText(text);
  QCOMPARE(box.Text(), std::string_view(text));
  QCOMPARE(box.SelStart(), 0u);
  QCOMPARE(box.SelLength(), 0u);

  box.SetText("x"s);
  box.SetText(text);
  QCOMPARE(box.Text(), std::string_view(text));
  QCOMPARE(box.SelStart(), 0u);

  // Selected text and a replacement of it keep NUL bytes too.
  box.SetSelStart(0);
  box.SetSelLength(text.size());
  QCOMPARE(box.SelText(), text);
  box.SetSelText("\0\r\n"s);
  QCOMPARE(box.Text(), std::string_view("\0\r\n"s));
}

void TxtSrcTest::selectionRules() {
  TxtSrc box;
  box.LoadDocumentText("0123456789");
  box.SetSelStart(3);
  box.SetSelLength(4);
  QCOMPARE(box.SelStart(), 3u);
  QCOMPARE(box.SelLength(), 4u);
  QCOMPARE(box.SelText(), "3456"s);
  // The caret stands at the end of the selection.
  QCOMPARE(box.SendScintilla(TxtSrc::SCI_GETCURRENTPOS), 7L);

  // Setting SelStart leaves nothing selected.
  box.SetSelStart(5);
  QCOMPARE(box.SelStart(), 5u);
  QCOMPARE(box.SelLength(), 0u);

  // Positions and lengths beyond the text are held at its end.
  box.SetSelLength(100);
  QCOMPARE(box.SelLength(), 5u);
  box.SetSelStart(100);
  QCOMPARE(box.SelStart(), 10u);
  box.SetSelLength(std::string::npos);
  QCOMPARE(box.SelLength(), 0u);

  // SetSelText leaves the caret just after the new text with nothing selected.
  box.SetSelStart(2);
  box.SetSelLength(3);
  box.SetSelText("abcd");
  QCOMPARE(box.Text(), std::string_view("01abcd56789"));
  QCOMPARE(box.SelStart(), 6u);
  QCOMPARE(box.SelLength(), 0u);

  // Positions are bytes of the UTF-8 text.
  box.LoadDocumentText("赤=FF0000");
  box.SetSelStart(4);
  box.SetSelLength(6);
  QCOMPARE(box.SelText(), "FF0000"s);
}

void TxtSrcTest::backwardSelectionCountsFromItsStart() {
  TxtSrc box;
  box.LoadDocumentText("0123456789");
  box.SendScintilla(TxtSrc::SCI_SETSEL, 8UL, 3L);  // anchor 8, caret 3
  QCOMPARE(box.SelStart(), 3u);
  QCOMPARE(box.SelLength(), 5u);
  QCOMPARE(box.SelText(), "34567"s);
}

void TxtSrcTest::editsAreOneUndoStepEach() {
  TxtSrc box;
  box.LoadDocumentText("one two three");
  box.SetText("replaced\0whole"s);
  box.SetSelStart(0);
  box.SetSelLength(8);
  box.SetSelText("new");
  box.ReplaceRanges({{0, 1, "N"}, {4, 1, "W"}});
  QCOMPARE(box.Text(), std::string_view("New\0Whole"s));

  // Ctrl+Z in the box is the same undo.
  QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(box.Text(), std::string_view("new\0whole"s));
  box.undo();
  QCOMPARE(box.Text(), std::string_view("replaced\0whole"s));
  box.undo();
  QCOMPARE(box.Text(), std::string_view("one two three"));
  QVERIFY(!box.isUndoAvailable());
  QTest::keyClick(&box, Qt::Key_Y, Qt::ControlModifier);
  QCOMPARE(box.Text(), std::string_view("replaced\0whole"s));
  // Big edits switch wrapping off for a moment only.
  QCOMPARE(box.SendScintilla(TxtSrc::SCI_GETWRAPMODE), long{TxtSrc::SC_WRAP_WORD});
}

void TxtSrcTest::loadForgetsUndoHistory() {
  TxtSrc box;
  box.LoadDocumentText("first");
  box.SetSelText("typed ");
  QVERIFY(box.isUndoAvailable());
  box.SetSelStart(3);
  box.LoadDocumentText("second");
  QVERIFY(!box.isUndoAvailable());
  QCOMPARE(box.Text(), std::string_view("second"));
  QCOMPARE(box.SelStart(), 0u);
  QCOMPARE(box.SelLength(), 0u);
}

void TxtSrcTest::replaceRangesMatchesInMemoryView() {
  std::mt19937 random(20240607);
  const std::string alphabet = "abcCOLOR#=\"' \r\n"s + '\0';
  TxtSrc box;
  for (int round = 0; round < 200; ++round) {
    std::string text(std::uniform_int_distribution<std::size_t>(0, 300)(random), ' ');
    for (char& c : text) {
      c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    }
    std::vector<Replacement> ranges;
    std::size_t at = 0;
    while (!text.empty()) {
      at += std::uniform_int_distribution<std::size_t>(0, 20)(random);
      if (at > text.size()) break;
      const std::size_t length = std::uniform_int_distribution<std::size_t>(
          0, std::min<std::size_t>(8, text.size() - at))(random);
      ranges.push_back({at, length, std::string(random() % 9, 'X')});
      at += length;
    }
    box.LoadDocumentText(text);
    MemorySourceView reference(text);
    box.ReplaceRanges(ranges);
    reference.ReplaceRanges(ranges);
    QCOMPARE(box.Text(), reference.Text());
    box.undo();
    QCOMPARE(box.Text(), std::string_view(text));
  }
}

void TxtSrcTest::enterInsertsTheDocumentsLineEnd_data() {
  QTest::addColumn<QByteArray>("document");
  QTest::addColumn<QByteArray>("lineEnd");
  QTest::newRow("CR LF") << QByteArray("a\r\nb\n") << QByteArray("\r\n");
  QTest::newRow("lone CR") << QByteArray("ab\rc\r\n") << QByteArray("\r");
  QTest::newRow("LF first") << QByteArray("ab\nc\r\n") << QByteArray("\n");
  QTest::newRow("no line end") << QByteArray("abc") << QByteArray("\n");
  QTest::newRow("empty") << QByteArray() << QByteArray("\n");
  QTest::newRow("CR at the very end") << QByteArray("abc\r") << QByteArray("\r");
}

void TxtSrcTest::enterInsertsTheDocumentsLineEnd() {
  QFETCH(QByteArray, document);
  QFETCH(QByteArray, lineEnd);
  TxtSrc box;
  // A previous document with another line end must not leave its mode behind.
  box.LoadDocumentText("x\r\ny");
  box.LoadDocumentText(document.toStdString());
  box.SetSelStart(document.isEmpty() ? 0 : 1);
  QTest::keyClick(&box, Qt::Key_Return);
  QByteArray expected = document;
  expected.insert(document.isEmpty() ? 0 : 1, lineEnd);
  QCOMPARE(QByteArray(box.Text().data(), static_cast<qsizetype>(box.Text().size())), expected);
}

void TxtSrcTest::dropsReachTheProgramAndInsertNothing() {
  TxtSrc box;
  box.resize(300, 200);
  box.show();
  box.LoadDocumentText("unchanged");
  QSignalSpy spy(&box, &TxtSrc::dropped);

  for (const bool files : {false, true}) {
    QMimeData data;
    if (files) {
      data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/page.html"))});
    } else {
      data.setText(QStringLiteral("dragged text"));
    }
    const QPoint at(20, 10);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &drop);
    // Never a move, so a drag source deletes nothing either.
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QCOMPARE(box.Text(), std::string_view("unchanged"));
    QCOMPARE(spy.count(), files ? 2 : 1);
    QCOMPARE(spy.last().at(0).value<const QMimeData*>(), &data);
  }
}

void TxtSrcTest::pressReportsTheClickedPlace() {
  TxtSrc box;
  box.resize(300, 200);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  box.LoadDocumentText("line one\nline two\nline three");
  box.SetSelStart(0);
  const long target = 14;  // "two"
  const QPoint at(
      static_cast<int>(box.SendScintilla(TxtSrc::SCI_POINTXFROMPOSITION, 0UL, target)) + 1,
      static_cast<int>(box.SendScintilla(TxtSrc::SCI_POINTYFROMPOSITION, 0UL, target)) + 3);

  std::vector<std::pair<Qt::MouseButton, std::size_t>> reported;
  connect(&box, &TxtSrc::mousePressed, this,
          [&](Qt::MouseButton button) { reported.emplace_back(button, box.SelStart()); });
  QTest::mousePress(box.viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(box.viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QCOMPARE(reported.size(), 1u);
  QCOMPARE(reported[0].first, Qt::LeftButton);
  QCOMPARE(reported[0].second, static_cast<std::size_t>(target));
}

void TxtSrcTest::rightPressShowsNoMenu() {
  TxtSrc box;
  box.resize(300, 200);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  box.LoadDocumentText("text");
  QSignalSpy spy(&box, &TxtSrc::mousePressed);
  QTest::mouseClick(box.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(10, 5));
  QTest::qWait(50);
  QCOMPARE(spy.count(), 1);
  QCOMPARE(spy.at(0).at(0).value<Qt::MouseButton>(), Qt::RightButton);
  QCOMPARE(QApplication::activePopupWidget(), nullptr);
  QCOMPARE(box.Text(), std::string_view("text"));
}

void TxtSrcTest::doubleClickIsReported() {
  TxtSrc box;
  box.resize(300, 200);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  box.LoadDocumentText("word other");
  QSignalSpy spy(&box, &TxtSrc::doubleClicked);
  QTest::mouseDClick(box.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QCOMPARE(spy.count(), 1);
}

void TxtSrcTest::plainWrappedTextBox() {
  TxtSrc box;
  QCOMPARE(box.SendScintilla(TxtSrc::SCI_GETCODEPAGE), long{TxtSrc::SC_CP_UTF8});
  QCOMPARE(box.lexer(), nullptr);
  QCOMPARE(box.SendScintilla(TxtSrc::SCI_GETWRAPMODE), long{TxtSrc::SC_WRAP_WORD});
  QCOMPARE(box.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QCOMPARE(box.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QVERIFY(!box.isReadOnly());
  QCOMPARE(box.contextMenuPolicy(), Qt::NoContextMenu);

  // A long line wraps instead of scrolling sideways.
  box.resize(200, 150);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  box.LoadDocumentText(std::string(40, 'w') + " " + std::string(40, 'x') + " end");
  QTest::qWait(50);
  QVERIFY(box.SendScintilla(TxtSrc::SCI_WRAPCOUNT, 0UL) > 1);
  QVERIFY(!box.horizontalScrollBar()->isVisible());
}

void TxtSrcTest::selectionShowsWithoutFocus() {
  QWidget window;
  auto* box = new TxtSrc(&window);
  auto* other = new QLineEdit(&window);
  box->setGeometry(0, 0, 300, 100);
  other->setGeometry(0, 120, 100, 20);
  window.resize(300, 150);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  box->LoadDocumentText("MMMMMMMMMMMMMMMMMMMM");
  other->setFocus();
  QTest::qWait(20);
  QVERIFY(!box->hasFocus());

  box->SetSelStart(0);
  box->SetSelLength(20);
  const QImage image = box->viewport()->grab().toImage();
  const QColor highlight = box->palette().color(QPalette::Active, QPalette::Highlight);
  const int y = static_cast<int>(box->SendScintilla(TxtSrc::SCI_POINTYFROMPOSITION, 0UL, 0L)) + 2;
  int highlighted = 0;
  for (int x = 0; x < 60; ++x) highlighted += image.pixelColor(x, y) == highlight ? 1 : 0;
  QVERIFY2(highlighted > 10, "the selection is not drawn in the highlight colour");
}

// The box draws its text in two styles that look the same, alternating run by run, so that
// Scintilla can keep the widths of short runs; a loaded or a pasted text is given them once it
// is shown, also after edits that leave the styles after them as they were.
void TxtSrcTest::loadedAndPastedTextIsStyledInRuns() {
  const auto stylesIn = [](TxtSrc& box, std::size_t from, std::size_t to) {
    std::set<long> styles;
    for (std::size_t at = from; at < to; ++at) {
      styles.insert(box.SendScintilla(TxtSrc::SCI_GETSTYLEAT, static_cast<unsigned long>(at)));
    }
    return styles;
  };
  std::string words;
  while (words.size() < 2000) words += "<b>color=red</b> and some more words ";
  TxtSrc box;
  box.resize(300, 200);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  box.LoadDocumentText(words);
  box.SetSelStart(words.size() / 2);
  QTest::keyClick(&box, Qt::Key_Q);
  box.SetSelStart(0);
  box.SetSelText(words);
  box.SetSelStart(2 * words.size());
  box.repaint();
  QCOMPARE(stylesIn(box, 0, 400), (std::set<long>{0, 1}));
  QCOMPARE(stylesIn(box, 2 * words.size() - 400, 2 * words.size()), (std::set<long>{0, 1}));
}

// A jump to the end right after a load styles the text shown at once, and the text it passed
// over in the next turns of the event loop.
void TxtSrcTest::textPassedOverByAFarJumpIsStyledSoonAfter() {
  std::string text;
  while (text.size() < 8 * 1024 * 1024) text += "<b>color=red</b> and some more words\n";
  TxtSrc box;
  box.resize(300, 200);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  box.LoadDocumentText(text);
  box.SetSelStart(text.size());
  box.repaint();
  const auto styleOneIn = [&box](std::size_t from) {
    for (std::size_t at = from; at < from + 200; ++at) {
      if (box.SendScintilla(TxtSrc::SCI_GETSTYLEAT, static_cast<unsigned long>(at)) == 1) {
        return true;
      }
    }
    return false;
  };
  QVERIFY(styleOneIn(text.size() - 300));
  QTRY_VERIFY_WITH_TIMEOUT(styleOneIn(text.size() / 2), 5000);
  QVERIFY(styleOneIn(text.size() / 4));
}

// Right after a load, while Scintilla still wraps the lines in the background and the scroll
// bar grows with them, a thumb dragged to the bottom keeps showing the end.
void TxtSrcTest::scrollBarDraggedToTheEndStaysThereWhileLinesWrap() {
  const std::string text = WrappingLines(20000, 50);
  TxtSrc box;
  box.resize(300, 200);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  box.LoadDocumentText(text);
  QScrollBar& bar = *box.verticalScrollBar();
  bar.setSliderDown(true);
  bar.setSliderPosition(bar.maximum());
  bar.setSliderDown(false);
  const long rows = box.SendScintilla(TxtSrc::SCI_VISIBLEFROMDOCLINE, 20000UL);
  QCoreApplication::processEvents();
  // The rows grow as the lines are wrapped, to three for each line of this box.
  QTRY_VERIFY_WITH_TIMEOUT(box.SendScintilla(TxtSrc::SCI_VISIBLEFROMDOCLINE, 20000UL) > 2 * rows,
                           10000);
  QTest::qWait(500);
  const long y =
      box.SendScintilla(TxtSrc::SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(text.size()));
  QVERIFY2(y >= 0 && y < box.viewport()->height(), qPrintable(QString::number(y)));
}

void TxtSrcTest::documentStartAndEndKeys_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<bool>("shift");
  QTest::addColumn<bool>("fromEnd");  // else from the middle
  QTest::addColumn<bool>("toEnd");
  QTest::newRow("Ctrl+End") << int{Qt::Key_End} << false << false << true;
  QTest::newRow("Ctrl+Shift+End") << int{Qt::Key_End} << true << false << true;
  QTest::newRow("Ctrl+Home") << int{Qt::Key_Home} << false << true << false;
  QTest::newRow("Ctrl+Shift+Home") << int{Qt::Key_Home} << true << true << false;
}

// Also while the box has lines still waiting to be wrapped again, as after a convert-all: the
// caret goes to the start or the end, the selection is kept from its anchor with Shift, and the
// caret's row is shown.
void TxtSrcTest::documentStartAndEndKeys() {
  QFETCH(int, key);
  QFETCH(bool, shift);
  QFETCH(bool, fromEnd);
  QFETCH(bool, toEnd);
  const std::string text = WrappingLines(3000, 60);
  TxtSrc box;
  box.resize(300, 200);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  box.LoadDocumentText(text);
  QTest::qWait(20);
  std::vector<Replacement> ranges;
  for (std::size_t at = text.find("red"); at != std::string::npos; at = text.find("red", at + 1)) {
    ranges.push_back({at, 3, "tan"});
  }
  box.ReplaceRanges(ranges);
  const std::size_t from = fromEnd ? text.size() : text.size() / 2;
  box.SetSelStart(from);
  box.setFocus();
  QTest::keyClick(&box, static_cast<Qt::Key>(key),
                  shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
  const std::size_t caret = toEnd ? text.size() : 0;
  QCOMPARE(static_cast<std::size_t>(box.SendScintilla(TxtSrc::SCI_GETCURRENTPOS)), caret);
  QCOMPARE(static_cast<std::size_t>(box.SendScintilla(TxtSrc::SCI_GETANCHOR)),
           shift ? from : caret);
  QCoreApplication::processEvents();
  const long y = box.SendScintilla(TxtSrc::SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(caret));
  const long height = box.SendScintilla(TxtSrc::SCI_TEXTHEIGHT, 0UL);
  QVERIFY2(y >= 0 && y + height <= box.viewport()->height(), qPrintable(QString::number(y)));
  if (!toEnd) QCOMPARE(box.SendScintilla(TxtSrc::SCI_GETFIRSTVISIBLELINE), 0L);
}

void TxtSrcTest::homeAndEndKeepToTheRowShown_data() {
  QTest::addColumn<bool>("oneLine");  // a minified page, cut into pieces; else wrapped lines
  QTest::addColumn<int>("key");
  QTest::addColumn<bool>("shift");
  for (const bool oneLine : {false, true}) {
    const char* page = oneLine ? "one line" : "lines";
    QTest::addRow("%s: Home", page) << oneLine << int{Qt::Key_Home} << false;
    QTest::addRow("%s: Shift+Home", page) << oneLine << int{Qt::Key_Home} << true;
    QTest::addRow("%s: End", page) << oneLine << int{Qt::Key_End} << false;
    QTest::addRow("%s: Shift+End", page) << oneLine << int{Qt::Key_End} << true;
  }
}

// As in a text box whose lines wrap: the caret stays on its row, at the row's first place for
// Home, further along it for End, with the selection from where it was under Shift.
void TxtSrcTest::homeAndEndKeepToTheRowShown() {
  QFETCH(bool, oneLine);
  QFETCH(int, key);
  QFETCH(bool, shift);
  std::string text;
  const std::string words = "<p><font color=red>and some more words</font> in a line ";
  if (oneLine) {
    while (text.size() < 64 * 1024) text += words;
  } else {
    for (int line = 0; line < 50; ++line) {
      for (int i = 0; i < 8; ++i) text += words;
      text += '\n';
    }
  }
  TxtSrc box;
  box.resize(300, 200);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  box.LoadDocumentText(text);
  QTest::qWait(200);  // the lines are wrapped
  const auto yOf = [&box](std::size_t at) {
    return box.SendScintilla(TxtSrc::SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(at));
  };
  // A place on neither the first nor the last row of the line Scintilla holds there, where
  // the row's ends and the line's differ.
  const auto inner = [&](std::size_t at) {
    const long line =
        box.SendScintilla(TxtSrc::SCI_LINEFROMPOSITION, static_cast<unsigned long>(at));
    const long start = box.SendScintilla(TxtSrc::SCI_POSITIONFROMLINE, line);
    const long end = box.SendScintilla(TxtSrc::SCI_GETLINEENDPOSITION, line);
    return yOf(static_cast<std::size_t>(start)) < yOf(at) &&
           yOf(at) < yOf(static_cast<std::size_t>(end));
  };
  std::size_t from = text.find("more", text.size() / 2);
  while (from != std::string::npos && !inner(from)) from = text.find("more", from + 1);
  QVERIFY(from != std::string::npos);
  box.SetSelStart(from);
  box.SendScintilla(TxtSrc::SCI_SCROLLCARET);
  // The caret's row in the middle of the box, so that the rows around it are shown.
  box.SendScintilla(TxtSrc::SCI_LINESCROLL, 0UL, 6L);
  QCoreApplication::processEvents();
  const long top = box.SendScintilla(TxtSrc::SCI_GETFIRSTVISIBLELINE);
  const long row = yOf(from);
  const auto rowStart =
      static_cast<std::size_t>(box.SendScintilla(TxtSrc::SCI_POSITIONFROMPOINT, 0UL, row + 1));
  QVERIFY(rowStart < from);
  box.setFocus();
  QTest::keyClick(&box, static_cast<Qt::Key>(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
  const auto caret = static_cast<std::size_t>(box.SendScintilla(TxtSrc::SCI_GETCURRENTPOS));
  QCOMPARE(box.SendScintilla(TxtSrc::SCI_GETFIRSTVISIBLELINE), top);
  QCOMPARE(yOf(caret), row);
  if (key == Qt::Key_Home) {
    QCOMPARE(caret, rowStart);
  } else {
    QVERIFY(caret > from);
  }
  QCOMPARE(static_cast<std::size_t>(box.SendScintilla(TxtSrc::SCI_GETANCHOR)),
           shift ? from : caret);
  QCOMPARE(box.Text(), std::string_view(text));
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::TxtSrcTest)
#include "shell_txtsrc_test.moc"
