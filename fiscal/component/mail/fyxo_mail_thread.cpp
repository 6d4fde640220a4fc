#include "fiscal/component/mail/fyxo_mail_thread.h"

#include <condition_variable>
#include <iostream>
#include <thread>

#include "platform/silent_abort.h"

namespace fiscal::mail {

namespace {

// Threaded sends still running, so the program (and a test) can wait for them to end.
struct Running {
  std::mutex mutex;
  std::condition_variable ended;
  int count = 0;
};

Running& running() {
  static Running r;
  return r;
}

}  // namespace

std::mutex& FyxoMailThread::MailLock() {
  static std::mutex lock;
  return lock;
}

void FyxoMailThread::Start(std::unique_ptr<FyxoMail> clone) {
  {
    std::lock_guard<std::mutex> g(running().mutex);
    ++running().count;
  }
  auto worker = std::shared_ptr<FyxoMailThread>(new FyxoMailThread(std::move(clone)));
  try {
    std::thread([worker] {
      worker->Execute();
      std::lock_guard<std::mutex> g(running().mutex);
      --running().count;
      running().ended.notify_all();
    }).detach();
  } catch (...) {
    std::lock_guard<std::mutex> g(running().mutex);
    --running().count;
    throw;
  }
}

void FyxoMailThread::WaitForAll() {
  std::unique_lock<std::mutex> g(running().mutex);
  running().ended.wait(g, [] { return running().count == 0; });
}

FyxoMailThread::FyxoMailThread(std::unique_ptr<FyxoMail> clone) : FFyxoMail(std::move(clone)) {}

void FyxoMailThread::RunOnUi(const std::function<void()>& task) {
  // A callback that fails must not unwind through the user-interface thread's event loop: its
  // exception comes back here and ends the send on the worker.
  std::exception_ptr failure;
  auto guarded = [&] {
    try {
      task();
    } catch (...) {
      failure = std::current_exception();
    }
  };
  if (FFyxoMail->Dispatcher)
    FFyxoMail->Dispatcher->Run(guarded);
  else
    guarded();
  if (failure) std::rethrow_exception(failure);
}

void FyxoMailThread::Execute() {
  FStatus = pmsStartProcess;
  FOnMailProcess = FFyxoMail->OnMailProcess;
  FOnMailException = FFyxoMail->OnMailException;
  FOnBeforeMailProcess = FFyxoMail->OnBeforeMailProcess;
  FOnAfterMailProcess = FFyxoMail->OnAfterMailProcess;
  {
    std::lock_guard<std::mutex> lock(MailLock());
    FyxoMail& mail = *FFyxoMail;
    mail.OnMailProcess = [this](FyxoMail& m, TMailStatus status) {
      FStatus = status;
      if (FOnMailProcess) RunOnUi([&] { FOnMailProcess(m, status); });
    };
    mail.OnBeforeMailProcess = [this](FyxoMail& m) {
      if (FOnBeforeMailProcess) RunOnUi([&] { FOnBeforeMailProcess(m); });
    };
    mail.OnAfterMailProcess = [this](FyxoMail& m) {
      if (FOnAfterMailProcess) RunOnUi([&] { FOnAfterMailProcess(m); });
    };
    mail.OnMailException = [this](FyxoMail& m, const std::exception& e, bool& throwIt) {
      FException = std::current_exception();
      FThrowIt = false;
      if (FOnMailException)
        RunOnUi([&] { FOnMailException(m, e, FThrowIt); });
      else
        std::cerr << "E-mail not sent: " << e.what() << std::endl;  // nobody else would hear of it
      throwIt = false;
    };
    mail.UseThread = false;
    try {
      mail.SendMail();
    } catch (const platform::SilentAbort&) {
      // The failure went to the handler above.
    } catch (const std::exception& e) {
      // A callback of the caller's failed: there is no caller left to raise it to.
      std::cerr << "E-mail not sent: " << e.what() << std::endl;
    } catch (...) {
      std::cerr << "E-mail not sent: unknown error" << std::endl;
    }
    FFyxoMail.reset();
  }
}

void SendEmailByThread(FyxoMail* MailToClone) {
  if (!MailToClone) throw EFyxoMailException("MailToClone not specified");
  auto clone = std::make_unique<FyxoMail>(MailToClone->Clock());
  clone->Assign(MailToClone);
  FyxoMailThread::Start(std::move(clone));
}

}  // namespace fiscal::mail
