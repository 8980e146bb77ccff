// The preview's bytes made on a worker: handed out from the event loop, exactly what the
// encoding of the whole text gives, after what is to be done with them there (the write); an
// encoding asked for while another runs replaces it, and what another document asked for, or what
// is running as the palette goes, goes nowhere.

#include <QTest>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/palette/background_encoding.h"
#include "files/code_page.h"

namespace tintel::testing {
namespace {

const CodePage kCp932 = *CodePage::Named("CP932");

// What each encoding asked for handed out, in turn.
struct Handed {
  std::vector<std::pair<std::string, std::optional<std::string>>> calls;
  BackgroundEncoding::Done To(std::string name) {
    return [this, name](std::optional<std::string> bytes) { calls.emplace_back(name, bytes); };
  }
};

// An encoding that waits on the worker until it is let go, and counts its runs.
struct Gate {
  std::mutex mutex;
  std::condition_variable open;
  bool opened = false;
  std::atomic<int> runs = 0;

  BackgroundEncoding::Encode Encode() {
    return [this](const CodePage& codePage, std::string_view text) {
      ++runs;
      std::unique_lock lock(mutex);
      open.wait(lock, [this] { return opened; });
      return codePage.EncodeDocument(text);
    };
  }
  void Open() {
    const std::lock_guard lock(mutex);
    opened = true;
    open.notify_all();
  }
};

class PaletteBackgroundEncodingTest : public QObject {
  Q_OBJECT

 private slots:
  void theBytesAreTheWholeEncodingHandedOutFromTheEventLoop();
  void anEncodingAskedForMeanwhileReplacesTheRunningOne();
  void whatIsDoneWithTheBytesIsDoneOnTheWorkerFirst();
  void whatWasAskedBeforeANewDocumentGoesNowhere();
  void theRunningEncodingIsWaitedForAsThePaletteGoes();
};

void PaletteBackgroundEncodingTest::theBytesAreTheWholeEncodingHandedOutFromTheEventLoop() {
  // Long enough to be cut into stretches on every core.
  std::string page;
  while (page.size() < 5 * CodePage::kLeastEncodeStretch) page += "<p>日本語 の ページ</p>\n";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a page", page},
      {"a character CP932 lacks", page + "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    BackgroundEncoding encoding(nullptr);
    Handed handed;
    encoding.Start(c.text, kCp932, handed.To(c.name));
    QVERIFY(encoding.Busy());
    QVERIFY2(handed.calls.empty(), c.name);  // never from within Start
    QTRY_VERIFY2(handed.calls.size() == 1, c.name);
    QVERIFY(!encoding.Busy());
    QVERIFY2(handed.calls[0].second == kCp932.EncodeDocument(c.text), c.name);
  }
}

void PaletteBackgroundEncodingTest::anEncodingAskedForMeanwhileReplacesTheRunningOne() {
  Gate gate;
  BackgroundEncoding encoding(nullptr, gate.Encode());
  Handed handed;
  encoding.Start("赤", kCp932, handed.To("first"));
  QTRY_COMPARE(gate.runs.load(), 1);
  encoding.Start("緑", kCp932, handed.To("second"));
  encoding.Start("青", kCp932, handed.To("third"));
  gate.Open();
  QTRY_COMPARE(handed.calls.size(), std::size_t{1});
  QTest::qWait(50);
  QCOMPARE(handed.calls.size(), std::size_t{1});
  QCOMPARE(handed.calls[0].first, std::string("third"));
  QVERIFY(handed.calls[0].second == kCp932.EncodeDocument("青"));
  QCOMPARE(gate.runs.load(), 2);  // the second never ran
}

void PaletteBackgroundEncodingTest::whatIsDoneWithTheBytesIsDoneOnTheWorkerFirst() {
  for (const bool done : {true, false}) {
    BackgroundEncoding encoding(nullptr);
    Handed handed;
    std::string seen;
    std::thread::id on;
    encoding.Start("赤 と 緑", kCp932, handed.To("then"), [&](std::string_view bytes) {
      seen = bytes;
      on = std::this_thread::get_id();
      return done;
    });
    QTRY_COMPARE(handed.calls.size(), std::size_t{1});
    QVERIFY(on != std::this_thread::get_id());
    QVERIFY(seen == kCp932.EncodeDocument("赤 と 緑"));
    // What failed there hands out nothing.
    QVERIFY(handed.calls[0].second.has_value() == done);
  }
  // Forgotten, it is not done at all.
  Gate gate;
  BackgroundEncoding encoding(nullptr, gate.Encode());
  Handed handed;
  bool written = false;
  encoding.Start("赤", kCp932, handed.To("forgotten"), [&](std::string_view) {
    written = true;
    return true;
  });
  QTRY_COMPARE(gate.runs.load(), 1);
  encoding.Forget();
  gate.Open();
  QTRY_VERIFY(!encoding.Busy());
  QVERIFY(!written);
  QVERIFY(handed.calls.empty());
}

void PaletteBackgroundEncodingTest::whatWasAskedBeforeANewDocumentGoesNowhere() {
  Gate gate;
  BackgroundEncoding encoding(nullptr, gate.Encode());
  Handed handed;
  encoding.Start("赤", kCp932, handed.To("running"));
  QTRY_COMPARE(gate.runs.load(), 1);
  encoding.Start("緑", kCp932, handed.To("waiting"));
  encoding.Forget();
  gate.Open();
  QTRY_VERIFY(!encoding.Busy());
  QTest::qWait(50);
  QVERIFY(handed.calls.empty());
  // The next document's are handed out.
  encoding.Start("青", kCp932, handed.To("next"));
  QTRY_COMPARE(handed.calls.size(), std::size_t{1});
  QCOMPARE(handed.calls[0].first, std::string("next"));
}

void PaletteBackgroundEncodingTest::theRunningEncodingIsWaitedForAsThePaletteGoes() {
  Gate gate;
  Handed handed;
  {
    auto encoding = std::make_unique<BackgroundEncoding>(nullptr, gate.Encode());
    encoding->Start("赤", kCp932, handed.To("running"));
    QTRY_COMPARE(gate.runs.load(), 1);
    gate.Open();
  }
  QTest::qWait(50);
  QVERIFY(handed.calls.empty());
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::PaletteBackgroundEncodingTest)
#include "palette_background_encoding_test.moc"
