#include "browser/preview.h"

#include <exception>
#include <utility>

namespace tintel {

namespace {

// The browser steps ignore every failure, a thrown one included: the step is skipped and
// the next one runs.
template <typename Step>
bool Try(Step step) {
  try {
    return step();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::filesystem::path PreviewPath(const std::filesystem::path& programFolder) {
  return programFolder / "preview.html";
}

Preview::Preview(BrowserFactory factory) : factory_(std::move(factory)) {}

void Preview::Clear() { Browser_.reset(); }

std::unique_ptr<Browser> Preview::Create() const {
  if (!factory_) return nullptr;
  try {
    return factory_();
  } catch (const std::exception&) {
    return nullptr;
  }
}

FileResult Preview::Show(const std::filesystem::path& previewFile, std::string_view bytes) {
  return Show(previewFile, std::span<const std::string_view>(&bytes, 1));
}

FileResult Preview::Follow(const std::filesystem::path& previewFile,
                           std::span<const std::string_view> pieces) {
  if (!Browser_) return FileResult{true, {}};
  FileResult written = WriteResolvedFilePieces(previewFile, pieces);
  if (!written.ok) return written;
  Reload();
  return written;
}

void Preview::Reload() {
  if (Browser_ && !Try([&] { return Browser_->Refresh(); })) Browser_.reset();
}

FileResult Preview::Show(const std::filesystem::path& previewFile,
                         std::span<const std::string_view> pieces) {
  // A preview file that is a link is replaced by a file of its own, never written through.
  FileResult written = WriteResolvedFilePieces(previewFile, pieces);
  if (!written.ok) return written;

  const std::string path = previewFile.string();
  auto navigate = [&] { return Try([&] { return Browser_->Navigate(path); }); };
  auto refresh = [&] { return Try([&] { return Browser_->Refresh(); }); };
  auto show = [&] { return Try([&] { return Browser_->SetVisible(true); }); };

  if (!Browser_) {
    Browser_ = Create();
    if (Browser_) {
      navigate();
      show();
    }
    return written;
  }

  // The first Navigate is also the test whether the browser still answers. The window it
  // shows comes to the front, as a new one does.
  if (navigate()) {
    navigate();
    refresh();
    show();
    return written;
  }
  Browser_.reset();  // releases the dead browser before its successor starts
  Browser_ = Create();
  if (Browser_) {
    navigate();
    refresh();
    show();
  }
  return written;
}

}  // namespace tintel
