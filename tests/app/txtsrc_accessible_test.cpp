// The source box as assistive technology sees it: QScintilla's view of its text while a client
// listens, and a plain one that follows nothing while none does.

#include <QAccessible>
#include <QTest>

#include "app/source_box/txt_src.h"

using tintel::TxtSrc;

class TxtSrcAccessibleTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QAccessible::setActive(false); }
  void withoutClientTheViewFollowsNoText();
  void aClientReadsTheTextAndTheCaret();
};

namespace {

QAccessibleTextInterface* TextView(TxtSrc& box) {
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&box);
  return view == nullptr ? nullptr : view->textInterface();
}

}  // namespace

// Without a client, nothing counts characters up to the caret on each repaint: the box's view
// has no text to follow, before and after the events that make Qt build views.
void TxtSrcAccessibleTest::withoutClientTheViewFollowsNoText() {
  QVERIFY(!QAccessible::isActive());
  TxtSrc box;
  box.LoadDocumentText("abc #FF0000 def");
  box.show();
  box.setFocus();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  QTest::keyClick(&box, Qt::Key_X);
  box.repaint();
  QVERIFY(QAccessible::queryAccessibleInterface(&box) != nullptr);
  QCOMPARE(TextView(box), nullptr);
}

// A client that starts listening while the box exists reads its text and caret through
// QScintilla's view, which follows typing; when it stops, the plain view is back.
void TxtSrcAccessibleTest::aClientReadsTheTextAndTheCaret() {
  TxtSrc box;
  box.LoadDocumentText("héllo");
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  QCOMPARE(TextView(box), nullptr);

  QAccessible::setActive(true);
  QAccessibleTextInterface* text = TextView(box);
  QVERIFY(text != nullptr);
  QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("héllo"));
  box.SetSelStart(box.Text().size());
  QTest::keyClick(&box, Qt::Key_X);
  box.repaint();
  text = TextView(box);
  QVERIFY(text != nullptr);
  QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("héllox"));
  QCOMPARE(text->cursorPosition(), 6);

  QAccessible::setActive(false);
  QCOMPARE(TextView(box), nullptr);
}

QTEST_MAIN(TxtSrcAccessibleTest)
#include "txtsrc_accessible_test.moc"
