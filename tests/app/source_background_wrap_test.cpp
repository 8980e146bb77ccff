// The source box's wrapping in the background: every line of an ordinary page is wrapped soon
// after its open; past the allowance the rest waits until it is shown, and a new page starts
// anew.

#include <QScrollBar>
#include <QTest>
#include <chrono>
#include <memory>
#include <string>

#include "app/source_box/background_wrap.h"
#include "app/source_box/txt_src.h"
#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

using namespace std::chrono_literals;

// Whether Scintilla has wrapped the line: until then it counts one row. (SCI_WRAPCOUNT would
// wrap it to answer.)
bool Wrapped(TxtSrc& box, long line) {
  const auto rowOf = [&box](long at) {
    return box.SendScintilla(TxtSrc::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(at));
  };
  return rowOf(line + 1) - rowOf(line) > 1;
}

// Swallows the paints of what it filters, as a window not yet exposed gets none.
class PaintsHeld : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Paint; }
};

class BackgroundWrapTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    box_ = std::make_unique<TxtSrc>();
    box_->resize(300, 200);
    box_->show();
    QVERIFY(QTest::qWaitForWindowExposed(box_.get()));
    wrap_ = box_->findChild<BackgroundWrap*>();
    QVERIFY(wrap_ != nullptr);
    // Scintilla's timer for its background work was found: without it nothing here is capped.
    QVERIFY(wrap_->Holding());
  }
  void cleanup() { box_.reset(); }

  void everyLineOfAnOrdinaryPageIsWrapped() {
    box_->LoadDocumentText(WrappingLines(3000, 50));
    QTRY_VERIFY_WITH_TIMEOUT(Wrapped(*box_, 2999), 10000);
    QVERIFY(Wrapped(*box_, 1500));
  }

  // A shown box paints its first screen before it wraps anything in the background (a slice of
  // that work can take seconds); the wrap goes on after the paint.
  void theWrapWaitsForTheFirstPaint() {
    PaintsHeld held;
    box_->viewport()->installEventFilter(&held);
    box_->LoadDocumentText(WrappingLines(3000, 50));
    QTest::qWait(300);
    QVERIFY(wrap_->Pending());
    QVERIFY(!Wrapped(*box_, 1500));
    QVERIFY(!Wrapped(*box_, 2999));

    box_->viewport()->removeEventFilter(&held);
    box_->viewport()->update();
    QTRY_VERIFY_WITH_TIMEOUT(Wrapped(*box_, 2999), 10000);
    QVERIFY(!wrap_->Pending());
  }

  // Past the allowance, lines far from the view keep one row each; Ctrl+End wraps the rows it
  // shows and shows the end, and a scroll bar dragged to the middle wraps the lines there.
  void pastTheAllowanceOnlyWhatIsShownIsWrapped() {
    wrap_->SetAllowance(0ns);
    const std::string text = WrappingLines(20000, 50);
    box_->LoadDocumentText(text);
    QTest::qWait(300);
    QVERIFY(Wrapped(*box_, 0));
    QVERIFY(!Wrapped(*box_, 10000));
    QVERIFY(!Wrapped(*box_, 19999));

    box_->setFocus();
    QTest::keyClick(box_.get(), Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QTest::qWait(50);
    QVERIFY(Wrapped(*box_, 19999));
    const long y =
        box_->SendScintilla(TxtSrc::SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(text.size()));
    QVERIFY2(y >= 0 && y < box_->viewport()->height(), qPrintable(QString::number(y)));

    QScrollBar& bar = *box_->verticalScrollBar();
    bar.setValue(bar.maximum() / 2);
    QCoreApplication::processEvents();
    QTest::qWait(50);
    const long shown = box_->SendScintilla(
        TxtSrc::SCI_DOCLINEFROMVISIBLE,
        static_cast<unsigned long>(box_->SendScintilla(TxtSrc::SCI_GETFIRSTVISIBLELINE)));
    QVERIFY2(shown > 1000 && shown < 19000, qPrintable(QString::number(shown)));
    QVERIFY(Wrapped(*box_, shown + 1));
    QVERIFY(!Wrapped(*box_, 19000));

    // A wider allowance takes the wrap up again where it stopped.
    wrap_->SetAllowance(BackgroundWrap::kAllowance);
    QTRY_VERIFY_WITH_TIMEOUT(Wrapped(*box_, 19000), 20000);
  }

  // The lines of a page opened after one that used up the allowance are wrapped as usual.
  void aNewPageHasTheWholeAllowance() {
    wrap_->SetAllowance(50ms);
    box_->LoadDocumentText(WrappingLines(40000, 50));
    QTest::qWait(500);
    QVERIFY(!Wrapped(*box_, 39999));

    box_->LoadDocumentText(WrappingLines(100, 50));
    QTRY_VERIFY_WITH_TIMEOUT(Wrapped(*box_, 99), 5000);
  }

 private:
  std::unique_ptr<TxtSrc> box_;
  BackgroundWrap* wrap_ = nullptr;
};

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::BackgroundWrapTest)
#include "source_background_wrap_test.moc"
