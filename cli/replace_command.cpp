#include "cli/replace_command.h"

#include <cstdio>
#include <optional>
#include <string>

#include "cli/exit_status.h"
#include "cli/output.h"
#include "colour/colour_code.h"
#include "colour/conversion.h"
#include "colour/memory_source_view.h"
#include "files/document_file.h"

namespace tintel::cli {

namespace {

struct Converted {
  MemorySourceView view;  // the converted text
  std::string encoded;    // its bytes, unless the code page writes the text as it is
  bool asIs = false;
  std::size_t replaced = 0;

  std::string_view Bytes() const { return asIs ? view.Text() : std::string_view(encoded); }
};

// Reads, decodes, converts and encodes one document; nothing on failure, with the reason
// already on standard error.
std::optional<Converted> ConvertFile(const std::string& path, const Arguments& arguments,
                                     const Setup& setup) {
  std::string bytes;
  if (const FileResult read = ReadWholeFile(path, bytes); !read.ok) {
    PrintError(read.error);
    return std::nullopt;
  }
  Converted result{MemorySourceView(setup.codePage.DecodeBuffer(std::move(bytes))), {}};
  Conversion conversion;
  result.replaced =
      conversion.Convert(result.view, *arguments.to, *arguments.from, true, setup.table).replaced;
  result.asIs = setup.codePage.IsUtf8();
  if (!result.asIs) {
    std::string problem;
    std::optional<std::string> encoded = setup.codePage.Encode(result.view.Text(), &problem);
    if (!encoded) {
      PrintError("ファイル「" + path + "」を " + setup.codePage.Name() +
                 " で書けません: " + problem);
      return std::nullopt;
    }
    result.encoded = std::move(*encoded);
  }
  return result;
}

void ReportCount(const std::string& path, std::size_t replaced) {
  std::fprintf(stderr, "%s: %zu 件置換しました\n", path.c_str(), replaced);
}

}  // namespace

bool IsValidTargetCode(const std::string& code) { return IsColorCode(NormaliseCodeText(code)); }

int RunReplace(const Arguments& arguments, const Setup& setup) {
  if (!arguments.inPlace) {
    const std::string& path = arguments.files.front();
    const std::optional<Converted> converted = ConvertFile(path, arguments, setup);
    if (!converted) return kFileError;
    Output out(stdout);
    out.Write(converted->Bytes());
    if (!out.Flush()) {
      PrintError("標準出力に書き込めません。");
      return kFileError;
    }
    ReportCount(path, converted->replaced);
    return kSuccess;
  }

  int status = kSuccess;
  for (const std::string& path : arguments.files) {
    const std::optional<Converted> converted = ConvertFile(path, arguments, setup);
    if (!converted) {
      status = kFileError;
      continue;
    }
    // A document with nothing to replace is left alone, its time stamp included.
    if (converted->replaced > 0) {
      if (const FileResult written = WriteWholeFile(path, converted->Bytes()); !written.ok) {
        PrintError(written.error);
        status = kFileError;
        continue;
      }
    }
    ReportCount(path, converted->replaced);
  }
  return status;
}

}  // namespace tintel::cli
