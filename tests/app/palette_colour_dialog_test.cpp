// The after colour picked in the colour dialog: the double-click on cPicA with a recording
// stand-in for the dialog, and the real dialog's set-up.

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>

#include "app/palette/colour_dialog.h"
#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

// Runs inspect on the colour dialog that owner opens next, once it is up; inspect closes it.
void WhenDialogOpens(QWidget* owner, std::function<void(QColorDialog&)> inspect, int tries = 200) {
  // The wait has to be set up before the dialog is opened, because opening it holds the caller
  // until it closes; the timer then fires inside the dialog's own event loop. With 10 ms between
  // looks and 200 retries it gives up after about two seconds, without reporting a failure itself.
  // Passing owner as the context drops a pending look if owner is destroyed.
  QTimer::singleShot(10, owner, [owner, inspect, tries] {
    auto* dialog = owner->findChild<QColorDialog*>();
    if (dialog != nullptr && dialog->isVisible()) {
      inspect(*dialog);
    } else if (tries > 0) {
      WhenDialogOpens(owner, inspect, tries - 1);
    }
  });
}

// The custom colours are static in QColorDialog and shared by all dialogs of the process, so they
// can be read whether or not one is open.
std::array<QColor, 16> CustomColours() {
  std::array<QColor, 16> colours;
  for (int i = 0; i < 16; ++i) colours[static_cast<std::size_t>(i)] = QColorDialog::customColor(i);
  return colours;
}

class PaletteColourDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void pickedColourBecomesTheAfterColour_data();
  void pickedColourBecomesTheAfterColour();
  void cancelChangesNothing();
  void pickingTheCodeAlreadyShownRaisesNoChange();
  void doubleClickOnThePaletteItselfDoesNothing();
  void realDialogOpensWithWhiteCustomColoursEveryTime();
};

// The picked number carries red in its lowest byte while the code writes red first: 0x3C2B1A has
// red 1A, green 2B and blue 3C, which gives 1A2B3C. Black is 0 and must count as a pick; only -1
// means cancelled.
void PaletteColourDialogTest::pickedColourBecomesTheAfterColour_data() {
  QTest::addColumn<qint64>("picked");
  QTest::addColumn<QString>("code");
  QTest::newRow("red") << qint64{0x0000FF} << "FF0000";
  QTest::newRow("blue") << qint64{0xFF0000} << "0000FF";
  QTest::newRow("black") << qint64{0} << "000000";
  QTest::newRow("1A2B3C") << qint64{0x3C2B1A} << "1A2B3C";
}

void PaletteColourDialogTest::pickedColourBecomesTheAfterColour() {
  QFETCH(qint64, picked);
  QFETCH(QString, code);
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.desktop.colourReplies.push_back(picked);

  QTest::mouseDClick(w.Palette().cPicA, Qt::LeftButton);
  QCOMPARE(w.desktop.colourDialogInitials.size(), std::size_t{1});
  QCOMPARE(w.desktop.colourDialogInitials.front(), w.Palette().ForeColor());
  QCOMPARE(w.Palette().txtA->text(), code);
  QVERIFY(!w.Palette().cPicA->ShowsButtonFace());
  QCOMPARE(w.Palette().cPicA->Colour(), static_cast<tintel::ScreenColour>(picked));
  QVERIFY(w.desktop.messages.isEmpty());
}

void PaletteColourDialogTest::cancelChangesNothing() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Palette().txtA->setText(QStringLiteral("12ab"));
  // Watching starts after the field is filled, so the count holds only what the double-click
  // causes. 12ab has four characters and gives no colour, hence the button face below.
  QSignalSpy changes(w.Palette().txtA, &QLineEdit::textChanged);
  w.desktop.colourReplies.push_back(-1);
  w.Palette().cPicA_DblClick();
  QCOMPARE(w.desktop.colourDialogInitials.size(), std::size_t{1});
  QCOMPARE(w.Palette().txtA->text(), QStringLiteral("12ab"));
  QCOMPARE(changes.count(), 0);
  QVERIFY(w.Palette().cPicA->ShowsButtonFace());
}

void PaletteColourDialogTest::pickingTheCodeAlreadyShownRaisesNoChange() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Palette().txtA->setText(QStringLiteral("1A2B3C"));
  QSignalSpy changes(w.Palette().txtA, &QLineEdit::textChanged);
  // These bytes come out as 1A2B3C, the text already in the field, so nothing that listens to the
  // field may be told of a change.
  w.desktop.colourReplies.push_back(0x3C2B1A);
  w.Palette().cPicA_DblClick();
  QCOMPARE(w.Palette().txtA->text(), QStringLiteral("1A2B3C"));
  QCOMPARE(changes.count(), 0);
}

void PaletteColourDialogTest::doubleClickOnThePaletteItselfDoesNothing() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  QWidget* surface = w.Palette().centralWidget();
  // Below the last button, where no control lies.
  const QPoint empty(surface->width() - 2, surface->height() - 2);
  // Guards the test itself: with a control under this point, the double-click would say nothing
  // about the bare surface.
  QVERIFY(surface->childAt(empty) == nullptr);
  QTest::mouseDClick(surface, Qt::LeftButton, Qt::NoModifier, empty);
  QTest::mouseDClick(&w.Palette(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
  QVERIFY(w.desktop.colourDialogInitials.empty());
  QVERIFY(w.desktop.messages.isEmpty());
  QCOMPARE(w.Palette().txtA->text(), QString());
}

void PaletteColourDialogTest::realDialogOpensWithWhiteCustomColoursEveryTime() {
  QWidget owner;
  owner.show();
  // Left by an earlier opening or by another program through Qt's shared settings.
  QColorDialog::setCustomColor(3, QColor(Qt::darkGreen));
  // Taken with dark green already in slot 3, so the later comparisons show that PickColor puts
  // back what it found and does not just leave white behind.
  const std::array<QColor, 16> before = CustomColours();

  // Default QColors are invalid and differ from white, so the checks fail if the inspection never
  // ran.
  std::array<QColor, 16> shown;
  Qt::WindowModality modality = Qt::NonModal;
  QColor initial;
  WhenDialogOpens(&owner, [&](QColorDialog& dialog) {
    // Read while the dialog is up, because the white colours are gone again once PickColor
    // returns.
    shown = CustomColours();
    modality = dialog.windowModality();
    initial = dialog.currentColor();
    // The user changes a custom colour and picks 1A2B3C.
    QColorDialog::setCustomColor(5, QColor(Qt::blue));
    dialog.setCurrentColor(QColor(0x1A, 0x2B, 0x3C));
    dialog.accept();
  });
  QCOMPARE(tintel::PickColor(&owner, 0x0000FFu), qint64{0x3C2B1A});
  for (const QColor& colour : shown) QCOMPARE(colour, QColor(Qt::white));
  QCOMPARE(modality, Qt::WindowModal);
  QCOMPARE(initial, QColor(Qt::red));
  QCOMPARE(CustomColours(), before);  // nothing of the user's changes is kept

  // Cleared so that the whites checked next can only come from the second opening.
  shown = {};
  WhenDialogOpens(&owner, [&](QColorDialog& dialog) {
    shown = CustomColours();
    dialog.reject();
  });
  QCOMPARE(tintel::PickColor(&owner, 0u), qint64{-1});
  for (const QColor& colour : shown) QCOMPARE(colour, QColor(Qt::white));
  QCOMPARE(CustomColours(), before);
}

}  // namespace
}  // namespace tintel::testing

// Qt stores the custom colours with the user's settings: keep them in a folder of the test.
int main(int argc, char** argv) {
  // Declared before the application so that the folder outlives it. The variable is set before
  // QApplication exists and before any custom colour is touched, so that Qt finds its settings in
  // this folder from the start.
  QTemporaryDir config;
  if (!config.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", QDir(config.path()).absolutePath().toLocal8Bit());
  QApplication application(argc, argv);
  tintel::testing::PaletteColourDialogTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "palette_colour_dialog_test.moc"
