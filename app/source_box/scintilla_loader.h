#pragma once

#include <Qsci/qsciglobal.h>

#include <cstddef>

// Scintilla's interface for loading a document (its include/ILoader.h, which QScintilla does not
// install): SCI_CREATELOADER gives one, ConvertToDocument makes it a document with one
// reference. It is declared where the Scintilla that QScintilla is built on declares it, so that
// it is the very type of the object Scintilla hands back (the sanitizer's check of virtual calls
// tells types apart by their full names): at global scope in Scintilla 3, which QScintilla 2.13
// is built on (its library names the type "7ILoader"), and in namespace Scintilla from
// Scintilla 5 on, which QScintilla 2.14 is built on.
#if QSCINTILLA_VERSION >= 0x020e00
namespace Scintilla {
#endif

class ILoader {
 public:
  virtual int Release() = 0;
  virtual int AddData(const char* data, std::ptrdiff_t length) = 0;
  virtual void* ConvertToDocument() = 0;
};

#if QSCINTILLA_VERSION >= 0x020e00
}  // namespace Scintilla
namespace tintel {
using ScintillaLoader = Scintilla::ILoader;
}  // namespace tintel
#else
namespace tintel {
using ScintillaLoader = ::ILoader;
}  // namespace tintel
#endif
