#pragma once
// A threaded send: the worker sends a clone of the component under the program-wide mail lock, so
// one threaded send runs at a time, and runs the clone's callbacks on the user-interface thread
// through the component's dispatcher, waiting for each. It never raises: a failure reaches the
// OnMailException handler (ThrowIt starting false) or, without one, standard error.

#include <memory>
#include <mutex>

#include "fiscal/component/mail/fyxo_mail.h"

namespace fiscal::mail {

class FyxoMailThread {
 public:
  // Starts a worker that owns `clone` and frees it (and itself) when the send ends.
  static void Start(std::unique_ptr<FyxoMail> clone);
  // Blocks until no threaded send is running (the program waits for them before it ends). A send
  // waits for its callbacks to run on the dispatcher's thread, so that thread keeps running them
  // while it waits here.
  static void WaitForAll();
  // The lock that lets one threaded send run at a time.
  static std::mutex& MailLock();

 private:
  explicit FyxoMailThread(std::unique_ptr<FyxoMail> clone);
  void Execute();
  void RunOnUi(const std::function<void()>& task);

  std::unique_ptr<FyxoMail> FFyxoMail;
  std::exception_ptr FException;
  bool FThrowIt = false;
  TMailStatus FStatus = pmsStartProcess;
  TFyxoOnMailProcess FOnMailProcess;
  TFyxoOnMailException FOnMailException;
  TFyxoNotifyEvent FOnBeforeMailProcess;
  TFyxoNotifyEvent FOnAfterMailProcess;
};

}  // namespace fiscal::mail
