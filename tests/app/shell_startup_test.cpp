// Start-up: the palette's load step, the two main windows as built, and the resize rule.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <iostream>
#include <sstream>
#include <vector>

#include "app/palette/swatch.h"
#include "app/shell/program_icon.h"
#include "app/source_box/txt_src.h"
#include "app/windows/frm_www.h"
#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

// Records the order in which windows are shown.
class ShowOrder : public QObject {
 public:
  // Returning false lets the event go on to the window, so watching doesn't alter how it is shown.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) shown.push_back(watched->objectName());
    return false;
  }
  // Object names in the order of the show events. A window shown twice would appear twice.
  QStringList shown;
};

// Captures what is written to std::cerr while it lives.
class CapturedErrors {
 public:
  // rdbuf() installs the new buffer and returns the one it replaces, which is kept for the
  // destructor.
  CapturedErrors() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
  // Restored before text_ is destroyed; otherwise std::cerr would go on writing to a buffer that
  // no longer exists.
  ~CapturedErrors() { std::cerr.rdbuf(old_); }
  std::string Text() const { return text_.str(); }

 private:
  // Must stay declared before old_: members are initialised in this order, and the initialiser of
  // old_ already uses this buffer.
  std::ostringstream text_;
  std::streambuf* old_;
};

// Counts line ends, so a last line without one is not counted.
int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class StartUpTest : public QObject {
  Q_OBJECT

 private slots:
  void loadStepShowsSourceFirstThenActivePalette();
  void missingColourTableIsOneLineAndStartUpGoesOn();
  void documentCodePageFromSettings();
  void paletteControlsAsDesigned();
  void paletteMenus();
  void paletteWindowKind();
  void sourceWindowKind();
  void sourceTextFillsTheClientArea();
  void pressOnTheSourceRecordsClickPos();
  void oneIconForTheWindows();
};

void StartUpTest::loadStepShowsSourceFirstThenActivePalette() {
  ProgramFolder folder;
  // Start::Built leaves Form_Load to the test, which gives it time to install the filters before
  // the first window is shown.
  AppWindows w(folder, Start::Built);
  frmTool& tool = w.Palette();
  ShowOrder order;
  tool.installEventFilter(&order);
  tool.Source().installEventFilter(&order);
  tool.Form_Load();

  // Comparing the whole list also proves that neither window is shown a second time.
  QCOMPARE(order.shown, (QStringList{QStringLiteral("frmWWW"), QStringLiteral("frmTool")}));
  QVERIFY(tool.isVisible());
  QVERIFY(tool.Source().isVisible());
  // Activation comes from the window system some time after the show, so the active window and the
  // focus can be checked only after this wait.
  QVERIFY(QTest::qWaitForWindowActive(&tool));
  QCOMPARE(QApplication::activeWindow(), &tool);
  QCOMPARE(QApplication::focusWidget(), tool.cmdBackSerch);

  // Both captions are the product name: no document is open.
  QCOMPARE(tool.windowTitle(), QStringLiteral("tintel"));
  QCOMPARE(tool.Source().windowTitle(), QStringLiteral("tintel"));
  QVERIFY(tool.txtSRC().Text().empty());
  QVERIFY(tool.txtA->text().isEmpty());
  QVERIFY(tool.txtB->text().isEmpty());
  QVERIFY(!tool.chkALL->isChecked());
  QVERIFY(!tool.cmdUndo->isEnabled());
  QVERIFY(tool.cPicA->ShowsButtonFace());
  QVERIFY(tool.cPicB->ShowsButtonFace());
  QCOMPARE(tool.Preview().CurrentBrowser(), nullptr);
  QCOMPARE(tool.Conversion().UndoSelStart(), -1);

  // The colour name table of the program folder, one entry per line.
  QFile table(folder.FilePath(QStringLiteral("color_table.txt")));
  QVERIFY(table.open(QIODevice::ReadOnly));
  // Holds as long as each entry in the file ends with a line feed, the last one included.
  QCOMPARE(static_cast<qsizetype>(tool.ColorTable().Lines().size()), table.readAll().count('\n'));
  // Rules out that the two counts above matched only because both were 0.
  QVERIFY(!tool.ColorTable().Empty());
  QCOMPARE(w.processEnds, 0);
}

void StartUpTest::missingColourTableIsOneLineAndStartUpGoesOn() {
  // The option leaves color_table.txt out of the folder the windows start from.
  ProgramFolder folder({.colourTable = false});
  std::string errors;
  {
    // Has to exist before the windows, because the message is written while they start. The inner
    // block puts std::cerr back before the text is judged.
    CapturedErrors captured;
    AppWindows w(folder);
    // Copied out here because the capture ends with the block.
    errors = captured.Text();
    QVERIFY(w.Palette().ColorTable().Empty());
    QVERIFY(w.Palette().isVisible());
    QVERIFY(w.Palette().Source().isVisible());
    QVERIFY(w.desktop.messages.isEmpty());
  }
  QCOMPARE(Lines(errors), 1);
  QVERIFY2(errors.find("color_table.txt") != std::string::npos, errors.c_str());
}

void StartUpTest::documentCodePageFromSettings() {
  {
    ProgramFolder folder;
    folder.WriteSettings("[Document]\r\nEncoding=CP932\r\n");
    CapturedErrors captured;
    AppWindows w(folder, Start::Built);
    QCOMPARE(w.Palette().DocumentCodePage().Name(), std::string("CP932"));
    // A known code page is accepted without a word, in contrast to the unknown one below.
    QVERIFY(captured.Text().empty());
  }
  {
    ProgramFolder folder;
    folder.WriteSettings("[Document]\nEncoding=NO-SUCH-CODE-PAGE\n");
    CapturedErrors captured;
    AppWindows w(folder, Start::Built);
    // An unknown name doesn't stop the start: the locale's code page is used, and a single line on
    // std::cerr names the rejected value.
    QCOMPARE(w.Palette().DocumentCodePage().Name(), CodePage::Locale().Name());
    QCOMPARE(Lines(captured.Text()), 1);
    QVERIFY(captured.Text().find("NO-SUCH-CODE-PAGE") != std::string::npos);
  }
}

void StartUpTest::paletteControlsAsDesigned() {
  ProgramFolder folder;
  AppWindows w(folder);
  frmTool& tool = w.Palette();

  // At 96 DPI a pixel is 15 twips.
  QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInchX(), 96.0);
  // One row of the design: the widget, its object name, the text it shows and its place in twips
  // relative to the central widget.
  struct Control {
    QWidget* widget;
    const char* name;
    QString caption;
    QRect twips;
  };
  const std::vector<Control> controls = {
      {tool.cmdBackSerch, "cmdBackSerch", QStringLiteral("▲前の色"), {75, 90, 1410, 345}},
      {tool.cmdNextSerch, "cmdNextSerch", QStringLiteral("▼次の色"), {90, 480, 1395, 345}},
      {tool.Label1, "Label1", QStringLiteral("色変更前"), {90, 1065, 750, 195}},
      {tool.Label2, "Label2", QStringLiteral("色変更後"), {90, 1725, 765, 195}},
      {tool.cPicB, "cPicB", QString(), {870, 1065, 585, 210}},
      {tool.cPicA, "cPicA", QString(), {885, 1710, 570, 210}},
      {tool.txtB, "txtB", QString(), {285, 1335, 1170, 270}},
      {tool.txtA, "txtA", QString(), {300, 1965, 1155, 270}},
      {tool.cmdConvert, "cmdConvert", QStringLiteral("変換"), {60, 2325, 1380, 345}},
      {tool.chkALL, "chkALL", QStringLiteral("同色を一括変換"), {75, 2745, 1575, 180}},
      {tool.cmdUndo, "cmdUndo", QStringLiteral("変更前に戻す"), {75, 3030, 1380, 345}},
      {tool.cmdWWW, "cmdWWW", QStringLiteral("ブラウザで表示"), {90, 3465, 1380, 345}},
  };
  for (const Control& control : controls) {
    QVERIFY2(control.widget != nullptr, control.name);
    QCOMPARE(control.widget->objectName(), QString::fromLatin1(control.name));
    QCOMPARE(control.widget->parentWidget(), tool.centralWidget());
    const QRect& t = control.twips;
    // For cmdBackSerch, 75, 90, 1410, 345 becomes 5, 6, 94, 23. The design values are all
    // multiples of 15, so the division loses nothing.
    QCOMPARE(control.widget->geometry(),
             QRect(t.x() / 15, t.y() / 15, t.width() / 15, t.height() / 15));
    // Only buttons, check boxes among them, and labels have their text read. For other widgets it
    // stays empty, which matches the empty captions in the table.
    QString caption;
    if (auto* button = qobject_cast<QAbstractButton*>(control.widget)) caption = button->text();
    if (auto* label = qobject_cast<QLabel*>(control.widget)) caption = label->text();
    QCOMPARE(caption, control.caption);
  }

  // The client area below the menu bar.
  QCOMPARE(tool.centralWidget()->size(), QSize(1620 / 15, 3885 / 15));
  // bottom() of a QRect is the last row inside it, so a central widget directly below the menu bar
  // starts one pixel further down.
  QVERIFY(tool.centralWidget()->y() >= tool.menuBar()->geometry().bottom());
  // The menu bar takes its height from the style, so it is added to the fixed 259 pixels instead
  // of being written as a number.
  QCOMPARE(tool.size(), QSize(108, 259 + tool.menuBar()->height()));

  QVERIFY(tool.txtB->isReadOnly());
  QCOMPARE(tool.txtB->maxLength(), 6);
  QVERIFY(!tool.txtA->isReadOnly());
  QCOMPARE(tool.txtA->maxLength(), 6);
  // Seven digits are typed into a box that holds six; the last one is dropped.
  QTest::keyClicks(tool.txtA, QStringLiteral("1234567"));
  QCOMPARE(tool.txtA->text(), QStringLiteral("123456"));

  // Tab order from cmdBackSerch; labels and swatches take no focus.
  QStringList order;
  // The focus chain is a ring, so the walk ends when it comes back to cmdBackSerch. It also passes
  // widgets outside the design and ones that Tab skips, and the condition in the loop leaves these
  // out.
  QWidget* widget = tool.cmdBackSerch;
  do {
    if ((widget->focusPolicy() & Qt::TabFocus) && widget->parentWidget() == tool.centralWidget()) {
      order << widget->objectName();
    }
    widget = widget->nextInFocusChain();
  } while (widget != tool.cmdBackSerch);
  QCOMPARE(order, (QStringList{"cmdBackSerch", "cmdNextSerch", "txtB", "txtA", "cmdConvert",
                               "chkALL", "cmdUndo", "cmdWWW"}));
}

void StartUpTest::paletteMenus() {
  ProgramFolder folder;
  // The menus are checked before the load step has run, so they have to be complete once the
  // palette is built.
  AppWindows w(folder, Start::Built);
  frmTool& tool = w.Palette();
  const QList<QAction*> bar = tool.menuBar()->actions();
  // ﾌｧｲﾙ and ﾍﾙﾌﾟ as designed, with the colour menu of the overview between them.
  QCOMPARE(bar.size(), 3);
  QCOMPARE(bar[0]->menu(), tool.mfile);
  QCOMPARE(bar[1]->menu(), tool.mColour);
  QCOMPARE(bar[2]->menu(), tool.mHelp);
  QCOMPARE(tool.mfile->title(), QStringLiteral("ﾌｧｲﾙ"));
  QCOMPARE(tool.mHelp->title(), QStringLiteral("ﾍﾙﾌﾟ"));

  const QList<QAction*> file = tool.mfile->actions();
  // Compares the actions themselves, so both the order and the identity of the items count, the
  // separator included.
  QCOMPARE(file, (QList<QAction*>{tool.mOpen, tool.mSaveU, tool.mSaveN, tool.sep01, tool.mEnd}));
  QCOMPARE(tool.mOpen->text(), QStringLiteral("開く"));
  QCOMPARE(tool.mSaveU->text(), QStringLiteral("上書き保存"));
  QCOMPARE(tool.mSaveN->text(), QStringLiteral("名前を付けて保存"));
  QVERIFY(tool.sep01->isSeparator());
  QCOMPARE(tool.mEnd->text(), QStringLiteral("終了"));
  QCOMPARE(tool.mHelp->actions(), QList<QAction*>{tool.mVer});
  QCOMPARE(tool.mVer->text(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));

  // With no document open the items are still enabled, saving included, and none has a keyboard
  // shortcut.
  for (QAction* item : tool.mfile->actions() + tool.mHelp->actions()) {
    QVERIFY(item->isEnabled());
    QVERIFY(item->isVisible());
    QVERIFY(item->shortcuts().isEmpty());
  }
}

void StartUpTest::paletteWindowKind() {
  ProgramFolder folder;
  AppWindows w(folder);
  frmTool& tool = w.Palette();
  const Qt::WindowFlags flags = tool.windowFlags();
  // An ordinary window, nobody's transient (KeepOutOfTaskbar keeps it out of the taskbar).
  QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
  // A transient parent would tie the palette to another window in the window system even without a
  // Qt parent, so both are checked.
  QCOMPARE(tool.windowHandle()->transientParent(), nullptr);
  QVERIFY(flags & Qt::WindowCloseButtonHint);
  QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  // Equal limits are what fixes the palette's size; the source window's test expects them to
  // differ.
  QCOMPARE(tool.minimumSize(), tool.maximumSize());
  QCOMPARE(tool.parentWidget(), nullptr);
}

void StartUpTest::sourceWindowKind() {
  ProgramFolder folder;
  AppWindows w(folder);
  frmWWW& source = w.Palette().Source();
  const Qt::WindowFlags flags = source.windowFlags();
  QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
  QCOMPARE(source.parentWidget(), nullptr);
  QVERIFY(source.minimumSize() != source.maximumSize());
  // The client size without a settings file: 5820 / 15 = 388 by 4395 / 15 = 293.
  QCOMPARE(source.size(), QSize(5820 / 15, 4395 / 15));
  QCOMPARE(source.ClickPos, 0);
}

void StartUpTest::sourceTextFillsTheClientArea() {
  ProgramFolder folder;
  AppWindows w(folder);
  frmWWW& source = w.Palette().Source();
  QCOMPARE(source.txtSRC->geometry(), QRect(QPoint(0, 0), source.size()));
  // A size unlike the designed one shows that the text box follows the window instead of keeping
  // its first geometry.
  source.resize(250, 170);
  QCOMPARE(source.txtSRC->geometry(), QRect(0, 0, 250, 170));
  source.showMinimized();
  QTRY_VERIFY(source.isMinimized());
  // While minimised the text box shrinks to nothing. The checks after showNormal() make sure that
  // this size doesn't stick.
  QCOMPARE(source.txtSRC->size(), QSize(0, 0));
  source.showNormal();
  QTRY_VERIFY(!source.isMinimized());
  QCOMPARE(source.txtSRC->geometry(), QRect(0, 0, 250, 170));
}

void StartUpTest::pressOnTheSourceRecordsClickPos() {
  ProgramFolder folder;
  AppWindows w(folder);
  frmWWW& source = w.Palette().Source();
  TxtSrc& box = *source.txtSRC;
  // The first line has 16 characters and a line feed, so position 6 is the c of color and position
  // 20 the d of body on the second line.
  box.LoadDocumentText("<font color=red>\n<body bgcolor=#00FF00>\n");
  source.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&source));
  box.setFocus();
  // Asks the editor where a position is drawn and adds a few pixels, so the click lands inside the
  // character and not on its border. The document has to be loaded first.
  auto pointOf = [&](long position) {
    return QPoint(
        static_cast<int>(box.SendScintilla(TxtSrc::SCI_POINTXFROMPOSITION, 0UL, position)) + 1,
        static_cast<int>(box.SendScintilla(TxtSrc::SCI_POINTYFROMPOSITION, 0UL, position)) + 3);
  };
  // The click goes to the viewport, the child widget of a scroll area that receives its mouse
  // events.
  QTest::mouseClick(box.viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(6));
  QCOMPARE(source.ClickPos, 6);
  // Any button records it; the right one leaves the box enabled and focused.
  QTest::mouseClick(box.viewport(), Qt::RightButton, Qt::NoModifier, pointOf(20));
  // A right click may move the caret to 20 or leave it at 6, and both are accepted. What has to
  // hold either way is the last check: ClickPos equals the start of the selection.
  QVERIFY(source.ClickPos == 20 || source.ClickPos == 6);
  QVERIFY(box.isEnabled());
  QVERIFY(box.hasFocus());
  QCOMPARE(static_cast<std::size_t>(source.ClickPos), box.SelStart());
}

void StartUpTest::oneIconForTheWindows() {
  const QImage icon = ProgramPixmap().toImage();
  QCOMPARE(icon.size(), QSize(32, 32));
  // Counts distinct colours. Fully transparent pixels are entered as 0 whatever colour they carry,
  // so together they count as one; opaque black has its alpha bits set and stays separate.
  QSet<QRgb> colours;
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width(); ++x) {
      const QRgb pixel = icon.pixel(x, y);
      colours.insert(qAlpha(pixel) == 0 ? 0 : pixel);
    }
  }
  // The upper bound keeps the icon to a 16 colour palette, and the lower one catches a blank or
  // badly decoded picture.
  QVERIFY(colours.size() <= 16);
  QVERIFY(colours.size() >= 8);

  ProgramFolder folder;
  AppWindows w(folder);
  // The casts give both pointers one type, without which the braced list has no element type to
  // loop over.
  for (QWidget* window :
       {static_cast<QWidget*>(&w.Palette()), static_cast<QWidget*>(&w.Palette().Source())}) {
    // Images of different pixel formats compare unequal even when they look the same, so the
    // window's icon is converted first.
    QCOMPARE(window->windowIcon().pixmap(32, 32).toImage().convertToFormat(icon.format()), icon);
  }
}

}  // namespace
}  // namespace tintel::testing

// Supplies main(), which creates the application object and runs the slots. The .moc file follows
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(tintel::testing::StartUpTest)
#include "shell_startup_test.moc"
