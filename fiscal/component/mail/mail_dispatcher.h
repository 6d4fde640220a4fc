#pragma once
// How a threaded send reaches the user-interface thread: Run executes the task there and returns
// when it has run. The application supplies one bound to its event loop; without one, the task
// runs at once on the calling thread.

#include <functional>

namespace fiscal::mail {

class MailDispatcher {
 public:
  virtual ~MailDispatcher() = default;
  virtual void Run(const std::function<void()>& task) = 0;
};

}  // namespace fiscal::mail
