#pragma once

#include <string>

namespace tintel {

// A Japanese description of a system error number, for messages shown to the user.
std::string SystemErrorText(int error);

}  // namespace tintel
