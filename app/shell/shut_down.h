#pragma once

#include <functional>

namespace tintel {

// Ends the process once, when the outermost of the nested close handlers has finished.
// Closing one main window closes the other from inside its handler, so the process must not
// end before the last key is written.
class ShutDown {
 public:
  explicit ShutDown(std::function<void()> endProcess);

  // Tests put something harmless in place of ending the process.
  void SetEndProcess(std::function<void()> endProcess);

  // Held by each close handler while it runs.
  class Step {
   public:
    explicit Step(ShutDown& shutDown);
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    ShutDown& shutDown_;
  };

  bool Ended() const { return ended_; }

 private:
  std::function<void()> endProcess_;
  int depth_ = 0;
  bool ended_ = false;
};

}  // namespace tintel
