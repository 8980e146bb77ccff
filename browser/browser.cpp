#include "browser/browser.h"

namespace tintel {

Browser::~Browser() = default;

}  // namespace tintel
