#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "colour/color_table.h"
#include "colour/reach.h"
#include "files/declared_encoding.h"
#include "files/document_file.h"

namespace tintel::cli {

// What every command needs before it touches a document: the colour name table and how each
// document's code page is chosen.
struct Setup {
  ColorTable table;
  DocumentEncoding encoding;
  ReachKind reachKind = ReachKind::kColor;  // --reach
  // What the commands take for a colour value: --reach over the table.
  Reach ColourReach() const { return Reach::Of(reachKind, table); }
};

// Loads the table (--table, or color_table.txt beside the executable) and picks the code page:
// the one --encoding names for every document, or with "--encoding auto" (the default) each
// document's declared one, else the locale's. Warnings go to *warning; a failure that must stop the
// command gives nothing and sets *error and *status.
std::optional<Setup> PrepareSetup(const Arguments& arguments, std::string* warning,
                                  std::string* error, int* status);

// The files a command works on: the paths given and those of --files-from, folders walked
// through (see WalkPaths), in sorted order; "-" (standard input) first. With oncePerFile, a file
// that several names reach (hard links, symbolic links) comes once, under the first name in
// that order that is no symbolic link (else the first), so that it is converted and counted
// once, and a diff names it where patch writes.
// What went wrong on the way (a missing path, an unreadable folder or list) is printed on standard
// error and sets *status to kFileError; the rest is still given.
std::vector<std::string> FilesToWork(const Arguments& arguments, int* status,
                                     bool oncePerFile = true);

// The number of threads to work with: -j, else every core.
unsigned JobsFor(const Arguments& arguments);

// The code page of a document whose bytes are these (see Setup::encoding). A page that declares
// a code page the system cannot convert is refused: nothing, and *error names it.
std::optional<CodePage> CodePageOf(const std::string& path, std::string_view bytes,
                                   const Setup& setup, std::string* error);

// The whole of standard input, for the path "-"; false with *error set when it cannot be read.
bool ReadStandardInput(std::string& bytes, std::string* error);

// The memory that the documents read on one thread go into one after the other, kept from one
// to the next: over a site of small pages, a buffer of each page's own was most of the cost of
// reading it.
class ReadBuffer {
 public:
  // Room for at least bytes, of which the first keep are kept from before.
  std::span<char> Room(std::size_t bytes, std::size_t keep = 0);
  // This thread's own buffer.
  static ReadBuffer& OfThisThread();

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

// A document read and decoded in its code page (see Setup::encoding): a large file in UTF-8 is
// its mapped bytes, a small one the bytes read (into a ReadBuffer, where one was given), any
// other its decoding.
struct DecodedDocument {
  FileBytes bytes;
  std::optional<std::string> decoded;
  CodePage codePage;
  std::optional<std::string_view> borrowed;  // in the buffer given to ReadDocument

  std::string_view Text() const {
    return decoded ? std::string_view(*decoded) : borrowed ? *borrowed : bytes.View();
  }
  // The text before end will not be read again soon (FileBytes::ReleaseBefore).
  void ReleaseBefore(std::size_t end) {
    if (!decoded && !borrowed) bytes.ReleaseBefore(end);
  }
};
// Nothing when the file cannot be read or decoded exactly; *error then says why. "-" is
// standard input. With buffer, a file that is not mapped is read into it, and the document is
// good until the next read into the same buffer.
std::optional<DecodedDocument> ReadDocument(const std::string& path, const Setup& setup,
                                            std::string* error, ReadBuffer* buffer = nullptr);

}  // namespace tintel::cli
