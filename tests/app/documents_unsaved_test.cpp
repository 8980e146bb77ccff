// Edits that were not saved are asked about before they would be lost: on each way out and on
// opening or dropping another file, with each of the three answers.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <functional>

#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

using Answer = Desktop::SaveAnswer;

// What lets the document go: the three ways out, and two ways to another document.
enum class Leave { PaletteClose, SourceClose, FileExit, Open, Drop };

struct LeaveCase {
  const char* name;
  Leave leave;
};

constexpr LeaveCase kLeaves[] = {
    {"palette's close box", Leave::PaletteClose},
    {"source window's close box", Leave::SourceClose},
    {"終了", Leave::FileExit},
    {"開く", Leave::Open},
    {"a dropped file", Leave::Drop},
};

bool Ends(Leave leave) { return leave != Leave::Open && leave != Leave::Drop; }

class UnsavedEditsTest : public QObject {
  Q_OBJECT

 private slots:
  void eachAnswerOnEachWayToLeave_data();
  void eachAnswerOnEachWayToLeave();
  void aFailedSaveCancels();
  void nothingIsAskedWithoutEdits();
  void editsUndoneCountAsUnchanged();
};

// The document page.html, edited; other.html waits to be opened.
struct Edited {
  explicit Edited(ProgramFolder& folder)
      : page(folder.Write(QStringLiteral("page.html"), kSmallPage)),
        other(folder.Write(QStringLiteral("other.html"), "<p>other</p>")),
        w(folder) {
    w.Open(page);
    w.txtSRC().SetSelStart(0);
    w.txtSRC().SetSelText("<!-- edited -->");
  }

  void Take(Leave leave) {
    switch (leave) {
      case Leave::PaletteClose:
        w.Palette().close();
        break;
      case Leave::SourceClose:
        w.Source().close();
        break;
      case Leave::FileExit:
        w.Palette().mEnd->trigger();
        break;
      case Leave::Open:
        w.desktop.openReplies.push_back(other);
        w.Palette().mOpen_Click();
        break;
      case Leave::Drop: {
        QMimeData drop;
        drop.setUrls({QUrl::fromLocalFile(other)});
        w.Palette().OpenDroppedFile(&drop);
        break;
      }
    }
  }

  QString page;
  QString other;
  AppWindows w;
};

const QByteArray kEdited = "<!-- edited -->" + kSmallPage;

void UnsavedEditsTest::eachAnswerOnEachWayToLeave_data() {
  QTest::addColumn<int>("leaveIndex");
  QTest::addColumn<int>("answerIndex");
  for (const LeaveCase& c : kLeaves) {
    for (const auto& [answer, name] :
         {std::pair{Answer::kYes, "はい"}, std::pair{Answer::kNo, "いいえ"},
          std::pair{Answer::kCancel, "キャンセル"}}) {
      QTest::addRow("%s, %s", c.name, name)
          << static_cast<int>(c.leave) << static_cast<int>(answer);
    }
  }
}

void UnsavedEditsTest::eachAnswerOnEachWayToLeave() {
  QFETCH(int, leaveIndex);
  QFETCH(int, answerIndex);
  const auto leave = static_cast<Leave>(leaveIndex);
  const auto answer = static_cast<Answer>(answerIndex);
  ProgramFolder folder;
  Edited e(folder);
  QVERIFY(e.w.Ready());
  QVERIFY(e.w.Palette().HasUnsavedEdits());
  e.w.desktop.saveAnswers.push_back(answer);
  e.Take(leave);

  QCOMPARE(e.w.desktop.saveQuestions, 1);  // asked once, also where both windows close
  QCOMPARE(e.w.desktop.messages, QStringList());
  // はい saves as 上書き保存 would; the other answers write nothing.
  QCOMPARE(ReadBytes(e.page), answer == Answer::kYes ? kEdited : kSmallPage);
  const bool goesOn = answer != Answer::kCancel;
  if (Ends(leave)) {
    QCOMPARE(e.w.processEnds, goesOn ? 1 : 0);
    QCOMPARE(e.w.Palette().isVisible(), !goesOn);
    QCOMPARE(e.w.Source().isVisible(), !goesOn);
    // The keys are written only by an end that goes through.
    QCOMPARE(folder.HasSettings(), goesOn);
    if (goesOn) {
      const QByteArray settings = folder.ReadSettings();
      qsizetype at = 0;
      for (const char* key : {"SLeft=", "STop=", "MLeft=", "MTop=", "MWidth=", "MHeight="}) {
        QCOMPARE(settings.count(key), 1);
        const qsizetype next = settings.indexOf(key);
        QVERIFY2(next >= at, key);
        at = next;
      }
    }
  } else {
    QCOMPARE(e.w.processEnds, 0);
    QCOMPARE(e.w.Source().windowTitle(), goesOn ? e.other : e.page);
    QCOMPARE(ToBytes(e.w.txtSRC().Text()), goesOn ? QByteArray("<p>other</p>") : kEdited);
    // キャンセル keeps the edits, still unsaved; after a save or an open nothing is unsaved.
    QCOMPARE(e.w.Palette().HasUnsavedEdits(), !goesOn);
  }
}

void UnsavedEditsTest::aFailedSaveCancels() {
  for (const LeaveCase& c : kLeaves) {
    ProgramFolder folder;
    Edited e(folder);
    QVERIFY(e.w.Ready());
    // The document's file has become a folder: 上書き保存 cannot write it.
    QVERIFY(QFile::remove(e.page));
    QVERIFY(QDir(folder.Path()).mkpath(QStringLiteral("page.html/inside")));
    e.w.desktop.saveAnswers.push_back(Answer::kYes);
    e.Take(c.leave);
    QVERIFY2(e.w.desktop.messages.size() == 1 && e.w.desktop.messages.first().contains(e.page),
             c.name);
    QVERIFY2(e.w.processEnds == 0 && e.w.Source().isVisible() && !folder.HasSettings(), c.name);
    QCOMPARE(e.w.Source().windowTitle(), e.page);
    QCOMPARE(ToBytes(e.w.txtSRC().Text()), kEdited);
  }
}

void UnsavedEditsTest::nothingIsAskedWithoutEdits() {
  for (const LeaveCase& c : kLeaves) {
    ProgramFolder folder;
    Edited e(folder);
    QVERIFY(e.w.Ready());
    e.w.Palette().mSaveU_Click();  // the edits saved
    e.Take(c.leave);
    QVERIFY2(e.w.desktop.saveQuestions == 0, c.name);
    QVERIFY2(e.w.processEnds == (Ends(c.leave) ? 1 : 0), c.name);
  }
  // Nor without a document, whatever was typed into the box.
  ProgramFolder folder;
  AppWindows w(folder);
  w.txtSRC().SetSelText("typed");
  w.Palette().close();
  QCOMPARE(w.desktop.saveQuestions, 0);
  QCOMPARE(w.processEnds, 1);
}

void UnsavedEditsTest::editsUndoneCountAsUnchanged() {
  ProgramFolder folder;
  const QString page = folder.Write(QStringLiteral("page.html"), kSmallPage);
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Open(page);
  tintel::frmTool& palette = w.Palette();

  // The box's own undo.
  w.txtSRC().SetSelStart(0);
  w.txtSRC().SetSelText("x");
  QVERIFY(palette.HasUnsavedEdits());
  w.txtSRC().undo();
  QVERIFY(!palette.HasUnsavedEdits());

  // 変更前に戻す after a convert-all.
  palette.cmdNextSerch_Click();
  palette.txtA->setText(QStringLiteral("00FF00"));
  palette.chkALL->setChecked(true);
  palette.cmdConvert_Click();
  QVERIFY(palette.HasUnsavedEdits());
  palette.cmdUndo_Click();
  QVERIFY(!palette.HasUnsavedEdits());

  // Saved after a conversion: undoing it is an edit of the saved text.
  w.Select(0, 0);
  palette.cmdNextSerch_Click();
  palette.cmdConvert_Click();
  palette.mSaveU_Click();
  QVERIFY(!palette.HasUnsavedEdits());
  palette.cmdUndo_Click();
  QVERIFY(palette.HasUnsavedEdits());
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::UnsavedEditsTest)
#include "documents_unsaved_test.moc"
