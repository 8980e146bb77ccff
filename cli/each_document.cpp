#include "cli/each_document.h"

namespace tintel::cli {

void ForEachDocument(const std::vector<std::string>& files, const Arguments& arguments,
                     const Setup& setup, Output& out, int* status,
                     const std::function<std::string(std::size_t, DecodedDocument&)>& work,
                     const std::function<void(std::size_t, std::string&)>& take) {
  ForEachDocumentOf<std::string>(files, arguments, setup, out, status, work, take);
}

}  // namespace tintel::cli
