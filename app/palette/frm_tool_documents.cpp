// The document commands of the palette: open, drop, save, save as and the browser preview.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMetaObject>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <initializer_list>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/palette/background_encoding.h"
#include "app/palette/convert_progress.h"
#include "app/palette/frm_tool.h"
#include "app/palette/saved_text.h"
#include "app/palette/swatch.h"
#include "app/source_box/txt_src.h"
#include "app/windows/desktop.h"
#include "app/windows/frm_www.h"
#include "browser/preview.h"
#include "browser/preview_base.h"
#include "colour/usable_cores.h"
#include "files/document_file.h"
#include "messages/messages.h"

namespace tintel {

namespace {

// File names are bytes in the locale's encoding, as Qt hands them to the system.
std::filesystem::path ToPath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The file a dialog's answer stands for. A name that is not valid text in the locale reaches
// us as a text that lost some of its bytes; it is found again as the one entry of its folder
// that reads as that text. Any other answer is its own bytes.
std::filesystem::path OnDisk(const QString& path) {
  namespace fs = std::filesystem;
  const fs::path file = ToPath(path);
  std::error_code error;
  if (fs::symlink_status(file, error).type() != fs::file_type::not_found) return file;
  const QString name = QFileInfo(path).fileName();
  std::optional<fs::path> found;
  for (fs::directory_iterator it(file.parent_path(), error), end; !error && it != end;
       it.increment(error)) {
    const std::string bytes = it->path().filename().string();
    if (QFile::decodeName(QByteArray::fromStdString(bytes)) != name) continue;
    if (found) return file;  // two names read alike: neither is taken for the other
    found = it->path();
  }
  return found.value_or(file);
}

// The bytes of a local file URL's path as they are: a name that is not valid in the locale's
// encoding comes through a drop percent-encoded, and would be lost on the way through a text.
std::filesystem::path LocalFileBytes(const QUrl& url) {
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

QString ToMessage(const std::string& description) { return QString::fromStdString(description); }

// The first read of a file, from which its code page is chosen.
constexpr std::size_t kHead = 64 * 1024;
static_assert(kHead >= kDeclarationReach);

FileResult OutOfMemory(const std::filesystem::path& file) {
  return FileResult{false, messages::CannotRead(file, messages::kOutOfMemory)};
}

// The rest of a file in a code page other than UTF-8, read whole after head, then decoded and
// checked as a whole and given to loading.
FileResult ReadToDecode(DocumentReader& reader, const std::filesystem::path& file,
                        const CodePage& codePage, std::string bytes, TxtSrc::Loading& loading,
                        std::atomic<std::size_t>& read) {
  bytes.reserve(std::max(bytes.size(), reader.Size()));
  for (std::size_t got = 1; got > 0;) {
    const std::size_t have = bytes.size();
    bytes.resize(have + std::max<std::size_t>(kHead, bytes.capacity() - have));
    const FileResult result =
        reader.Read(std::span<char>(bytes.data() + have, bytes.size() - have), got);
    bytes.resize(have + got);
    if (!result.ok) return result;
    read = bytes.size();
  }
  std::string problem;
  std::optional<std::string> text = codePage.DecodeDocument(std::move(bytes), &problem);
  if (!text) return FileResult{false, messages::CannotRead(file, problem)};
  std::string().swap(bytes);
  loading.Expect(text->size());
  if (!loading.Add(*text) || !loading.Finish()) return OutOfMemory(file);
  return FileResult{true, {}};
}

// Reads the opened file into loading, to its finished document. A file in UTF-8, where the text
// is the bytes, goes into the loading a piece at a time and is never held whole. *codePage
// becomes the code page the file is read in, as encoding chooses it from the file's first bytes;
// read follows the bytes read. Touches nothing of the windows: it runs on a thread of its own.
FileResult ReadInto(DocumentReader& reader, const std::filesystem::path& file,
                    const DocumentEncoding& encoding, TxtSrc::Loading& loading,
                    std::optional<CodePage>* codePage, std::atomic<std::size_t>& read) {
  try {
    const std::span<char> room = loading.Room();
    if (room.size() < kHead) return OutOfMemory(file);
    std::size_t got = 0;
    if (FileResult result = reader.Read(room.first(kHead), got); !result.ok) return result;
    const std::string_view head(room.data(), got);
    *codePage = encoding.For(head, file);
    if (!(*codePage)->IsUtf8()) {
      return ReadToDecode(reader, file, **codePage, std::string(head), loading, read);
    }
    if (!loading.Took(got)) return OutOfMemory(file);
    for (std::size_t total = got; got > 0; read = total += got) {
      const std::span<char> next = loading.Room();
      if (next.empty()) return OutOfMemory(file);
      if (FileResult result = reader.Read(next, got); !result.ok) return result;
      if (!loading.Took(got)) return OutOfMemory(file);
    }
    if (!loading.Finish()) return OutOfMemory(file);
  } catch (const std::bad_alloc&) {
    return OutOfMemory(file);
  }
  return FileResult{true, {}};
}

// Reads the file and only then makes its text the box's (caret at 0, nothing selected), so a
// failure leaves the box as it was. The file is read on a thread of its own while the windows
// stay answered through progress (reading, checking and handing 300 MiB to Scintilla took half
// a second in one event). A large page shows its first screen as soon as it is read (shown is
// called then): the rest is given to the box between the windows' events, a slice at a time.
FileResult ReadDocument(const std::filesystem::path& file, const DocumentEncoding& encoding,
                        TxtSrc& box, Conversion& conversion, std::optional<CodePage>* codePage,
                        ConvertProgress& progress, const std::function<void()>& shown) {
  using Clock = std::chrono::steady_clock;
  // Each slice of the rest, short beside the progress's answers every 40 ms.
  constexpr auto kSlice = std::chrono::milliseconds(10);
  DocumentReader reader;
  if (FileResult opened = reader.Open(file); !opened.ok) return opened;
  try {
    TxtSrc::Loading loading(box, reader.Size());
    std::atomic<std::size_t> read{0};
    FileResult result{true, {}};
    const auto work = [&] { result = ReadInto(reader, file, encoding, loading, codePage, read); };
    loading.SplitAfterFirstPart(reader.Size() >= TxtSrc::Loading::FirstScreenFrom());
    std::future<void> done;
    try {
      done = std::async(std::launch::async, work);
    } catch (const std::system_error&) {
      // No thread to read the rest while the box takes it: read whole here.
      loading.SplitAfterFirstPart(false);
      work();
    }
    // Whatever ends the wait, the reading thread is not left waiting for the box.
    const struct Dropping {
      TxtSrc::Loading& loading;
      ~Dropping() { loading.Drop(); }
    } dropping{loading};
    bool growing = false;
    while (done.valid() &&
           done.wait_for(growing ? std::chrono::milliseconds(1) : std::chrono::milliseconds(5)) !=
               std::future_status::ready) {
      if (!growing && loading.FirstPartReady()) {
        box.ShowFirstPart(loading);
        growing = true;
        shown();
        // The first screen is painted now, the rest added behind it.
        QCoreApplication::processEvents();
      }
      if (growing && !box.Grow(loading, Clock::now() + kSlice)) {
        loading.Drop();
        done.get();
        return OutOfMemory(file);
      }
      progress.Report(read, reader.Size());
    }
    if (done.valid()) done.get();
    if (!result.ok) return result;
    // The windows answered before the document is made whole, a last slice of its own.
    if (growing) QCoreApplication::processEvents();
    // The snapshot goes first: held as ranges, it would otherwise keep the old text that the
    // load removes.
    conversion.Clear();
    if (!box.LoadDocument(loading)) return OutOfMemory(file);
    // And again before the palette takes the document (its hash of the text is a slice too).
    if (growing) QCoreApplication::processEvents();
  } catch (const std::bad_alloc&) {
    return OutOfMemory(file);
  }
  return FileResult{true, {}};
}

// The document's text in the code page: a view of the box's own buffer where text and
// bytes are the same, else the encoded copy held in storage.
std::optional<std::string_view> EncodedText(const CodePage& codePage, const TxtSrc& box,
                                            std::string& storage, std::string& problem) {
  if (codePage.IsUtf8()) return box.Text();
  std::optional<std::string> bytes = codePage.EncodeDocument(box.Text(), &problem, UsableCores());
  if (!bytes) return std::nullopt;
  storage = std::move(*bytes);
  return std::string_view(storage);
}

// While a page is shown before it is whole, a close of the windows waits for the whole of it:
// asked meanwhile whether the document may go, the program would weigh the text so far, and a
// save would write it over the file. Each close held is made again once the open has ended.
class ClosesHeld : public QObject {
 public:
  explicit ClosesHeld(std::initializer_list<QWidget*> windows)
      : windows_(windows.begin(), windows.end()) {
    for (QWidget* window : windows_) window->installEventFilter(this);
  }
  ~ClosesHeld() override {
    for (const QPointer<QWidget>& window : windows_) {
      if (window) window->removeEventFilter(this);
    }
    for (const QPointer<QWidget>& window : held_) {
      if (window) QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Close) return false;
    event->ignore();
    auto* window = static_cast<QWidget*>(watched);
    if (std::find(held_.begin(), held_.end(), window) == held_.end()) held_.emplace_back(window);
    return true;
  }

 private:
  std::vector<QPointer<QWidget>> windows_;
  std::vector<QPointer<QWidget>> held_;
};

// Makes the file the document, shown in the caption as path, then resets the palette; a
// failure is told in a box modal to owner and changes nothing. Its links are resolved once,
// here: the overwrite save writes to the file read, whatever is put in its place meanwhile.
void Open(frmTool& tool, const QString& path, const std::filesystem::path& name, QWidget* owner) {
  const std::filesystem::path file = ResolveLinks(name);
  std::optional<CodePage> codePage;
  // A long read shows how far it is and takes no other command until it has ended; the windows
  // are answered again once the document, its caption and the palette are all in place, so that
  // a page opened as the program starts has its windows painted once, with it.
  ConvertProgress progress(owner, std::chrono::milliseconds(200), kOpenProgress);
  // A page shown while it is read has its caption with its first screen.
  const QString captionBefore = tool.Source().windowTitle();
  std::optional<ClosesHeld> closesHeld;
  const FileResult read = ReadDocument(
      file, tool.Encoding(), tool.txtSRC(), tool.Conversion(), &codePage, progress, [&] {
        tool.Source().setWindowTitle(path);
        closesHeld.emplace(std::initializer_list<QWidget*>{&tool, &tool.Source()});
      });
  if (!read.ok) {
    tool.Source().setWindowTitle(captionBefore);
    progress.Finish();
    tool.Desktop().ShowMessage(owner, ToMessage(read.error));
    return;
  }
  // Saves and previews write the document in the code page it was read in.
  tool.SetDocumentCodePage(*std::move(codePage));
  tool.Source().setWindowTitle(path);
  tool.Opened() = {path, file};
  tool.Saved().Mark();

  // The palette reset: nothing of the previous document stays on the palette.
  tool.txtB->clear();
  tool.cPicB->SetButtonFace();
  tool.txtA->clear();
  tool.cPicA->SetButtonFace();
  tool.cmdUndo->setEnabled(false);
  tool.Conversion().Clear();
  emit tool.documentOpened();
  progress.Finish();
}

// Writes the document's text, encoded, to path; the caption and the text stay as they are. The
// file the caption's document was read from is written itself, a link put there replaced. The
// file written, or nothing (after the message) when it could not be.
std::optional<std::filesystem::path> WriteDocument(frmTool& tool, const QString& path) {
  const bool opened = !tool.Opened().file.empty() && tool.Opened().caption == path;
  const std::filesystem::path file = opened ? tool.Opened().file : OnDisk(path);
  std::string storage;
  std::string problem;
  const std::optional<std::string_view> bytes =
      EncodedText(tool.DocumentCodePage(), tool.txtSRC(), storage, problem);
  if (!bytes) {
    tool.Desktop().ShowMessage(&tool, ToMessage(messages::CannotWrite(file, problem)));
    return std::nullopt;
  }
  const FileResult written =
      opened ? WriteResolvedFile(file, *bytes) : WriteWholeFile(file, *bytes);
  if (!written.ok) {
    tool.Desktop().ShowMessage(&tool, ToMessage(written.error));
    return std::nullopt;
  }
  return file;
}

}  // namespace

void frmTool::mOpen_Click() {
  if (!MayLetDocumentGo(this)) return;
  const QString path = desktop_.ShowOpenDialog(this);
  if (path.isEmpty()) return;
  OpenDocument(path);
}

void frmTool::OpenDocument(const QString& path) { Open(*this, path, OnDisk(path), this); }

void frmTool::OpenDroppedFile(const QMimeData* data) {
  // Text, pictures and links to elsewhere are no documents: ignored without a word.
  if (data == nullptr || !data->hasUrls()) return;
  const QList<QUrl> urls = data->urls();
  const auto first =
      std::find_if(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
  if (first == urls.end()) return;
  QString path = first->toLocalFile();
  if (path.isEmpty()) return;
  if (!MayLetDocumentGo(frmWWW_.get())) return;
  // The name as its bytes where the text lost some (the caption shows what it can of them).
  std::filesystem::path name = LocalFileBytes(*first);
  if (ToPath(path) == name) name.clear();
  // A path given on the command line may be relative; the caption holds the full path.
  if (QFileInfo(path).isRelative()) path = QDir::current().absoluteFilePath(path);
  if (!name.empty() && name.is_relative()) name = std::filesystem::absolute(name);
  // The box is told on the window the file was dropped on.
  Open(*this, path, name.empty() ? ToPath(path) : name, frmWWW_.get());
}

void frmTool::mSaveU_Click() {
  if (NoDocument()) return;
  SaveDocument();
}

bool frmTool::SaveDocument() {
  if (!WriteDocument(*this, frmWWW_->windowTitle())) return false;
  saved_->Mark();
  return true;
}

void frmTool::mSaveN_Click() {
  if (NoDocument()) return;
  const QString path = desktop_.ShowSaveDialog(this);
  if (path.isEmpty()) return;
  const std::optional<std::filesystem::path> file = WriteDocument(*this, path);
  if (!file) return;
  // The file saved is the document from now on: its caption, and where 上書き保存 writes.
  frmWWW_->setWindowTitle(path);
  opened_ = {path, ResolveLinks(*file)};
  saved_->Mark();
}

namespace {

// The preview's copy of the page: its bytes in the document's code page, with a <base> for the
// document's folder where the page has none, written as three pieces so that a page in UTF-8
// is never copied. No base is added in a code page that does not write ASCII as ASCII.
class PreviewCopy {
 public:
  PreviewCopy(const CodePage& codePage, const TxtSrc& box, const QString& documentPath) {
    const std::optional<std::string_view> bytes = EncodedText(codePage, box, storage_, problem_);
    if (bytes) Take(codePage, *bytes, documentPath);
  }
  // The page's bytes, encoded already, which the pieces then point into.
  PreviewCopy(const CodePage& codePage, std::string_view bytes, const QString& documentPath) {
    Take(codePage, bytes, documentPath);
  }

  // The pieces point into the copy itself.
  PreviewCopy(const PreviewCopy&) = delete;
  PreviewCopy& operator=(const PreviewCopy&) = delete;

  bool Ok() const { return ok_; }
  const std::string& Problem() const { return problem_; }
  std::span<const std::string_view> Pieces() const { return {pieces_.data(), count_}; }

 private:
  void Take(const CodePage& codePage, std::string_view bytes, const QString& documentPath) {
    ok_ = true;
    pieces_[0] = bytes;
    const std::optional<std::size_t> at = BaseGoesAt(bytes);
    if (!at) return;
    tag_ = BaseTagFor(documentPath);
    std::string encodingProblem;
    if (!codePage.IsUtf8() && codePage.EncodeDocument(tag_, &encodingProblem) != tag_) return;
    pieces_ = {bytes.substr(0, *at), tag_, bytes.substr(*at)};
    count_ = 3;
  }

  std::string storage_;
  std::string problem_;
  std::string tag_;
  std::array<std::string_view, 3> pieces_;
  std::size_t count_ = 1;
  bool ok_ = false;
};

}  // namespace

void frmTool::cmdWWW_Click() {
  if (NoDocument()) return;
  const std::filesystem::path& previewFile = files_.preview;
  // A preview folder of the user's own is made when the first preview needs it.
  if (files_.makeFolders) (void)MakePrivateFolders(previewFile.parent_path());
  const PreviewCopy copy(codePage_, txtSRC(), frmWWW_->windowTitle());
  if (!copy.Ok()) {
    desktop_.ShowMessage(this, ToMessage(messages::CannotWrite(previewFile, copy.Problem())));
    return;
  }
  const FileResult shown = preview_.Show(previewFile, copy.Pieces());
  if (!shown.ok) desktop_.ShowMessage(this, ToMessage(shown.error));
}

void frmTool::PreviewFollows() {
  if (!mPreviewFollows->isChecked() || preview_.CurrentBrowser() == nullptr || followQueued_)
    return;
  // After the handler has ended, so the palette and the box show the change first.
  followQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        followQueued_ = false;
        if (frmWWW_->windowTitle() == QStringLiteral("tintel")) return;
        if (codePage_.IsUtf8()) {
          // The box's own bytes, written at once.
          const PreviewCopy copy(codePage_, txtSRC(), frmWWW_->windowTitle());
          if (copy.Ok()) (void)preview_.Follow(files_.preview, copy.Pieces());
          return;
        }
        // Encoded and written on the worker from a copy of the text while the event loop goes
        // on (the file is replaced whole, so a press of ブラウザで表示 meanwhile writes a file of
        // its own); the window is reloaded once the file is written. The next press tells why
        // a page could not be encoded or written.
        previewEncoding_->Start(
            std::string(txtSRC().Text()), codePage_,
            [this](std::optional<std::string> written) {
              if (written && mPreviewFollows->isChecked()) preview_.Reload();
            },
            [codePage = codePage_, file = files_.preview,
             documentPath = frmWWW_->windowTitle()](std::string_view bytes) {
              const PreviewCopy copy(codePage, bytes, documentPath);
              return copy.Ok() && WriteResolvedFilePieces(file, copy.Pieces()).ok;
            });
      },
      Qt::QueuedConnection);
}

}  // namespace tintel
