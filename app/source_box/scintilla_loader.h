#pragma once

#include <Qsci/qsciglobal.h>

#include <cstddef>

// Scintilla's interface for loading a document (its include/ILoader.h, which QScintilla does not
// install): SCI_CREATELOADER gives one, ConvertToDocument makes it a document with one
// reference. It is declared where the Scintilla that QScintilla is built on declares it, so that
// it is the very type of the object Scintilla hands back (the sanitizer's check of virtual calls
// tells types apart by their full names): at global scope, where the libraries of both Debian 12
// (QScintilla 2.13) and Debian 13 (QScintilla 2.14.1) name the type "7ILoader".
class ILoader {
 public:
  virtual int Release() = 0;
  virtual int AddData(const char* data, std::ptrdiff_t length) = 0;
  virtual void* ConvertToDocument() = 0;
};

namespace tintel {
using ScintillaLoader = ::ILoader;
}  // namespace tintel
