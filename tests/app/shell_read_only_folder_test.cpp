// The windows over a program folder they may not write, as an installed copy has it: the
// settings are read and written in the user's configuration folder, the preview goes to the
// runtime (else cache) folder, and the user's own colour table is read before the installed one.
// The folders are a layout of the test's own, handed in through the located program files.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "files/program_files.h"
#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

class RecordingBrowser : public tintel::Browser {
 public:
  explicit RecordingBrowser(std::vector<std::string>& calls) : calls_(calls) {}
  bool Navigate(const std::string& path) override {
    calls_.push_back("Navigate " + path);
    return true;
  }
  bool SetVisible(bool /*visible*/) override { return true; }
  bool Refresh() override { return true; }

 private:
  std::vector<std::string>& calls_;
};

// An installed copy below a folder of the test's own: usr/bin (no file of its own, and not
// writable to the program), usr/share/tintel with the build's colour table, a home, and the
// environment the location rules read.
class InstalledLayout {
 public:
  InstalledLayout() {
    ready_ =
        root_.isValid() && QDir(root_.path()).mkpath(QStringLiteral("usr/bin")) &&
        QDir(root_.path()).mkpath(QStringLiteral("usr/share/tintel")) &&
        QDir(root_.path()).mkpath(QStringLiteral("home")) &&
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/color_table.txt"),
                    Path(QStringLiteral("usr/share/tintel/color_table.txt")));
    environment_["HOME"] = Native(QStringLiteral("home"));
  }

  bool Ready() const { return ready_; }
  QString Path(const QString& relative) const { return root_.filePath(relative); }
  std::filesystem::path Native(const QString& relative) const {
    return QFile::encodeName(Path(relative)).toStdString();
  }
  std::filesystem::path Bin() const { return Native(QStringLiteral("usr/bin")); }
  void Set(const std::string& variable, const QString& relative) {
    environment_[variable] = Native(relative);
  }

  ProgramFiles Locate() const {
    Surroundings surroundings;
    surroundings.environment = [this](std::string_view name) -> std::optional<std::string> {
      const auto found = environment_.find(std::string(name));
      if (found == environment_.end()) return std::nullopt;
      return found->second;
    };
    const std::filesystem::path bin = Bin();
    surroundings.writable = [bin](const std::filesystem::path& folder) { return folder != bin; };
    return LocateProgramFiles(bin, surroundings);
  }

 private:
  QTemporaryDir root_;
  bool ready_ = false;
  std::map<std::string, std::string> environment_;
};

// The palette over the layout's bin folder, with the files as the location rules put them.
struct InstalledWindows {
  explicit InstalledWindows(const InstalledLayout& layout)
      : tool(layout.Bin(), layout.Locate(), desktop, [this]() -> std::unique_ptr<Browser> {
          return std::make_unique<RecordingBrowser>(browserCalls);
        }) {
    tool.SetEndProcess([this] { ++processEnds; });
    tool.Form_Load();
  }

  // Opens path and previews it.
  void Preview(const QString& path) {
    desktop.openReplies.push_back(path);
    tool.mOpen_Click();
    tool.cmdWWW_Click();
  }

  RecordingDesktop desktop;
  std::vector<std::string> browserCalls;
  int processEnds = 0;
  frmTool tool;
};

QString FromNative(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

bool OwnerOnly(const QString& folder) {
  const QFileInfo info(folder);
  return info.isDir() &&
         info.permissions() == (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

class ReadOnlyFolderTest : public QObject {
  Q_OBJECT

 private slots:
  void firstRunMakesTheUsersOwnFolders();
  void usersSettingsAndTableAreRead();
};

void ReadOnlyFolderTest::firstRunMakesTheUsersOwnFolders() {
  InstalledLayout layout;
  QVERIFY(layout.Ready());
  layout.Set("XDG_RUNTIME_DIR", QStringLiteral("run"));
  QVERIFY(QDir(layout.Path(QStringLiteral("."))).mkdir(QStringLiteral("run")));
  InstalledWindows w(layout);

  // The installed table: nothing is in the configuration folder yet, and nothing was made.
  QCOMPARE(FromNative(w.tool.Files().colourTable),
           layout.Path(QStringLiteral("usr/share/tintel/color_table.txt")));
  QVERIFY(w.tool.ColorTable().FindName("ALICEBLUE").has_value());
  QVERIFY(!QFileInfo::exists(layout.Path(QStringLiteral("home/.config"))));

  const QString page = layout.Path(QStringLiteral("home/page.html"));
  QVERIFY(WriteBytes(page, kSmallPage));
  w.Preview(page);
  const QString preview = layout.Path(QStringLiteral("run/tintel/preview.html"));
  // The page, after the <base> naming its folder.
  const QByteArray base =
      "<base href=\"file://" + QFile::encodeName(layout.Path(QStringLiteral("home"))) + "/\">";
  QCOMPARE(ReadBytes(preview), base + kSmallPage);
  QVERIFY(OwnerOnly(layout.Path(QStringLiteral("run/tintel"))));
  QCOMPARE(w.browserCalls,
           std::vector<std::string>{"Navigate " + QFile::encodeName(preview).toStdString()});

  w.tool.move(30, 45);
  w.tool.close();
  QCOMPARE(w.processEnds, 1);
  QVERIFY(w.desktop.messages.isEmpty());
  const QByteArray settings =
      ReadBytes(layout.Path(QStringLiteral("home/.config/tintel/tintel.ini")));
  QVERIFY2(settings.contains("SLeft=450") && settings.contains("STop=675"), settings.constData());
  QVERIFY(OwnerOnly(layout.Path(QStringLiteral("home/.config/tintel"))));
  // The program folder is as it was installed.
  QCOMPARE(QDir(layout.Path(QStringLiteral("usr/bin")))
               .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
           QStringList());
}

void ReadOnlyFolderTest::usersSettingsAndTableAreRead() {
  // XDG_CONFIG_HOME names the configuration folder; with no runtime folder the preview goes to
  // the cache folder below the home.
  InstalledLayout layout;
  QVERIFY(layout.Ready());
  layout.Set("XDG_CONFIG_HOME", QStringLiteral("config"));
  QVERIFY(QDir(layout.Path(QStringLiteral("."))).mkpath(QStringLiteral("config/tintel")));
  const QString settingsFile = layout.Path(QStringLiteral("config/tintel/tintel.ini"));
  QVERIFY(WriteBytes(settingsFile,
                     "[Document]\r\nEncoding=CP932\r\n"
                     "[Location]\r\nSLeft=1500\r\nSTop=300\r\n"
                     "[Mine]\r\nkept=1\r\n"));
  // A name the installed table lacks, and none of the installed ones.
  QVERIFY(WriteBytes(layout.Path(QStringLiteral("config/tintel/color_table.txt")),
                     "123456:HOUSERED\r\n"));
  InstalledWindows w(layout);

  QCOMPARE(w.tool.frameGeometry().topLeft(), QPoint(100, 20));
  QCOMPARE(QByteArray::fromStdString(w.tool.DocumentCodePage().Name()), QByteArray("CP932"));
  QVERIFY(w.tool.ColorTable().FindName("HOUSERED").has_value());
  QVERIFY(!w.tool.ColorTable().FindName("ALICEBLUE").has_value());

  const QByteArray cp932 = FixtureBytes(QStringLiteral("roundtrip_cp932.html"));
  const QString page = layout.Path(QStringLiteral("home/page.html"));
  QVERIFY(WriteBytes(page, cp932));
  w.Preview(page);
  const QByteArray base =
      "<base href=\"file://" + QFile::encodeName(layout.Path(QStringLiteral("home"))) + "/\">";
  QCOMPARE(ReadBytes(layout.Path(QStringLiteral("home/.cache/tintel/preview.html"))),
           "<html>" + base + cp932.mid(6));
  QVERIFY(OwnerOnly(layout.Path(QStringLiteral("home/.cache/tintel"))));

  w.tool.move(30, 45);
  w.tool.Source().close();
  QCOMPARE(w.processEnds, 1);
  QVERIFY(w.desktop.messages.isEmpty());
  const QByteArray settings = ReadBytes(settingsFile);
  QVERIFY2(settings.contains("SLeft=450") && settings.contains("[Mine]\r\nkept=1") &&
               settings.contains("Encoding=CP932"),
           settings.constData());
  QVERIFY(!QFileInfo::exists(layout.Path(QStringLiteral("home/.config"))));
  QCOMPARE(QDir(layout.Path(QStringLiteral("usr/bin")))
               .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
           QStringList());
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::ReadOnlyFolderTest)
#include "shell_read_only_folder_test.moc"
