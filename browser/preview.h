#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "browser/browser.h"
#include "files/document_file.h"

namespace tintel {

// "preview.html" in the program folder.
std::filesystem::path PreviewPath(const std::filesystem::path& programFolder);

// The browser preview: writes the preview file and shows it in one browser that is reused
// for as long as it answers and replaced when it does not.
class Preview {
 public:
  explicit Preview(BrowserFactory factory);

  // Lets go of the browser, if any: the state at start-up.
  void Clear();

  // Writes bytes to previewFile, replacing all it held, and shows it in the browser, brought
  // to the front. Only a failed write is reported (then no browser step runs); browser
  // failures are ignored.
  FileResult Show(const std::filesystem::path& previewFile, std::string_view bytes);
  // The same for bytes given in pieces, written one after the other.
  FileResult Show(const std::filesystem::path& previewFile,
                  std::span<const std::string_view> pieces);

  // After a change of the page while the browser shows it: the file written again and the
  // browser's page reloaded where it was, without bringing it to the front. Nothing is done
  // without a browser; a browser that has gone is let go, not replaced, so a closed window
  // stays closed until the next Show. Only a failed write is reported.
  FileResult Follow(const std::filesystem::path& previewFile,
                    std::span<const std::string_view> pieces);
  // The same once the file has been written again elsewhere (a worker): the reload alone.
  void Reload();

  // The browser the last preview left behind; nullptr when none could be created.
  Browser* CurrentBrowser() const { return Browser_.get(); }

 private:
  std::unique_ptr<Browser> Create() const;

  BrowserFactory factory_;
  std::unique_ptr<Browser> Browser_;
};

}  // namespace tintel
