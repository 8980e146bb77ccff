#include "files/browser.h"

namespace tintel {

Browser::~Browser() = default;

}  // namespace tintel
