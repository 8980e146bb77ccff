/*
 * Counts the live Steps and calls endProcess_ when the count first returns to zero.
 */
#include "app/shell/shut_down.h"

#include <utility>

namespace tintel {

ShutDown::ShutDown(std::function<void()> endProcess) : endProcess_(std::move(endProcess)) {}

void ShutDown::SetEndProcess(std::function<void()> endProcess) {
  endProcess_ = std::move(endProcess);
}

ShutDown::Step::Step(ShutDown& shutDown) : shutDown_(shutDown) { ++shutDown_.depth_; }

ShutDown::Step::~Step() {
  if (--shutDown_.depth_ > 0 || shutDown_.ended_) return;
  // Set before the call, so a Step made inside endProcess_ cannot call it again.
  shutDown_.ended_ = true;
  if (shutDown_.endProcess_) shutDown_.endProcess_();
}

}  // namespace tintel
