// Loading a document into the real source box and saving it unedited gives back its bytes,
// whatever its line ends, code page or undecodable bytes.

#include <QTest>

#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

class DocumentsRoundTripTest : public QObject {
  Q_OBJECT

 private slots:
  void loadThenSaveGivesTheSameBytes_data();
  void loadThenSaveGivesTheSameBytes();
};

void DocumentsRoundTripTest::loadThenSaveGivesTheSameBytes_data() {
  QTest::addColumn<QString>("fixture");
  QTest::addColumn<QByteArray>("encoding");
  // The text the box must show, as UTF-8; empty where the bytes alone are the point.
  QTest::addColumn<QString>("shownAs");

  QTest::newRow("CR LF") << "roundtrip_crlf.html" << QByteArray("UTF-8") << QString();
  QTest::newRow("LF") << "roundtrip_lf.html" << QByteArray("UTF-8") << QString();
  QTest::newRow("lone CR") << "roundtrip_cr.html" << QByteArray("UTF-8") << QString();
  QTest::newRow("mixed line ends") << "roundtrip_mixed.html" << QByteArray("UTF-8") << QString();
  QTest::newRow("no final line end")
      << "roundtrip_no_final_eol.html" << QByteArray("UTF-8") << QString();
  QTest::newRow("CP932 Japanese") << "roundtrip_cp932.html" << QByteArray("CP932")
                                  << "roundtrip_cp932.utf8.txt";
  QTest::newRow("EUC-JP Japanese")
      << "roundtrip_eucjp.html" << QByteArray("EUC-JP") << "roundtrip_eucjp.utf8.txt";
  QTest::newRow("UTF-8") << "roundtrip_utf8.html" << QByteArray("UTF-8")
                         << "roundtrip_cp932.utf8.txt";
  QTest::newRow("UTF-8 with BOM") << "roundtrip_utf8_bom.html" << QByteArray("UTF-8") << QString();
  QTest::newRow("broken UTF-8") << "roundtrip_invalid_utf8.html" << QByteArray("UTF-8")
                                << QString();
  QTest::newRow("broken CP932") << "roundtrip_invalid_cp932.html" << QByteArray("CP932")
                                << QString();
  // A document read in the wrong code page is garbled on screen but not on disk.
  QTest::newRow("CP932 read as UTF-8")
      << "roundtrip_cp932.html" << QByteArray("UTF-8") << QString();
  QTest::newRow("UTF-8 read as CP932") << "roundtrip_utf8.html" << QByteArray("CP932") << QString();
  QTest::newRow("EUC-JP read as CP932")
      << "roundtrip_eucjp.html" << QByteArray("CP932") << QString();
}

void DocumentsRoundTripTest::loadThenSaveGivesTheSameBytes() {
  QFETCH(QString, fixture);
  QFETCH(QByteArray, encoding);
  QFETCH(QString, shownAs);
  const QByteArray original = FixtureBytes(fixture);
  QVERIFY(!original.isEmpty());

  ProgramFolder folder({.settings = EncodingSettings(encoding.constData())});
  AppWindows w(folder, Start::Built);
  QCOMPARE(QByteArray::fromStdString(w.Palette().DocumentCodePage().Name()), encoding);
  const QString path = folder.Write(QStringLiteral("page.html"), original);
  w.Open(path);
  QCOMPARE(w.desktop.messages, QStringList());
  QCOMPARE(w.Palette().Source().windowTitle(), path);
  QCOMPARE(w.Palette().txtSRC().SelStart(), 0u);
  QCOMPARE(w.Palette().txtSRC().SelLength(), 0u);
  if (!shownAs.isEmpty()) {
    QCOMPARE(ToBytes(w.Palette().txtSRC().Text()), FixtureBytes(shownAs));
  }

  // Overwrite save, then save as under a new name: both write the very same bytes.
  QVERIFY(QFile::remove(path));
  w.Palette().mSaveU_Click();
  QCOMPARE(ReadBytes(path), original);
  const QString copy = folder.FilePath(QStringLiteral("copy.html"));
  w.desktop.saveReplies.push_back(copy);
  w.Palette().mSaveN_Click();
  QCOMPARE(ReadBytes(copy), original);
  QCOMPARE(w.desktop.messages, QStringList());
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::DocumentsRoundTripTest)
#include "documents_roundtrip_test.moc"
