// Threaded sends: a clone goes out from a worker under the program-wide lock, its callbacks run
// on the thread the dispatcher names, and nothing is raised in the caller.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "fiscal/component/mail/fyxo_mail.h"
#include "fiscal/component/mail/fyxo_mail_thread.h"
#include "tests/support/smtp_sink.h"

using namespace fiscal::mail;
using testsupport::SmtpSink;

namespace {

// Runs the worker's callbacks on the test's thread, as the application runs them on its
// user-interface thread: the worker waits while the test thread pumps.
class TestThreadDispatcher final : public MailDispatcher {
 public:
  // Blocks the calling worker until the task has run elsewhere. It must be called from a thread
  // other than the pumping one, which would otherwise wait for itself.
  void Run(const std::function<void()>& task) override {
    std::unique_lock<std::mutex> g(mutex_);
    bool done = false;
    // The closure refers to task and done in this stack frame. That is valid because Run cannot
    // return before the closure has set done.
    tasks_.push_back([&] {
      task();
      // Taken only after the task has finished. Setting done under the mutex keeps the wake-up
      // from slipping between the worker's check and its wait. A task that threw would skip this
      // step and leave the worker waiting, so failures have to be caught before they get here.
      std::lock_guard<std::mutex> inner(mutex_);
      done = true;
      cv_.notify_all();
    });
    cv_.notify_all();
    cv_.wait(g, [&] { return done; });
  }

  // Runs the callbacks that arrive until `finished` holds.
  void PumpUntil(const std::function<bool()>& finished) {
    // The condition is evaluated with the mutex held and only between tasks. It has to become true
    // through a task, because an empty queue is waited on without a timeout.
    std::unique_lock<std::mutex> g(mutex_);
    while (!finished()) {
      cv_.wait(g, [&] { return !tasks_.empty(); });
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // The queued closure locks the same mutex to set done, so running it with the lock held
      // would deadlock.
      g.unlock();
      task();
      g.lock();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
};

// Sends with the wrong password to a sink that offers only AUTH PLAIN. The handler records what it
// sees, and the test inspects it after the worker has ended.
TEST(FyxoMailThread, AFailedLoginCallsTheHandlerOnTheDispatchersThreadAndRaisesNothing) {
  SmtpSink::Options o;
  o.capabilities = {"AUTH PLAIN"};
  o.user = "loja";
  o.password = "certa";
  SmtpSink sink(o);
  TestThreadDispatcher ui;
  FyxoMail mail;
  mail.Dispatcher = &ui;
  mail.setHost(sink.host());
  mail.setPort(std::to_string(sink.port()));
  mail.setUsername("loja");
  mail.setPassword("errada");
  mail.setAttempts(1);
  mail.From = "loja@exemplo.com.br";
  mail.Subject = "Nota";
  mail.AddAddress("cliente@exemplo.com.br");
  bool handled = false;
  std::thread::id handlerThread;
  std::string message;
  FyxoMail* handlerMail = nullptr;
  mail.OnMailException = [&](FyxoMail& m, const std::exception& e, bool& throwIt) {
    handlerThread = std::this_thread::get_id();
    message = e.what();
    handlerMail = &m;
    // The flag arrives as false. Setting it to true next shows that a handler cannot turn a
    // threaded failure into an exception for the caller.
    EXPECT_FALSE(throwIt);
    throwIt = true;  // a threaded send raises nothing all the same
    handled = true;
  };
  mail.UseThread = true;
  EXPECT_NO_THROW(mail.Send());
  ui.PumpUntil([&] { return handled; });
  // The pump returns once the handler has run, when the worker may still be leaving Run. Waiting
  // here keeps ui and sink alive until it is done. Waiting before pumping would hang, as the
  // worker needs this thread for its callbacks.
  FyxoMailThread::WaitForAll();
  EXPECT_EQ(handlerThread, std::this_thread::get_id());
  // rfind with position 0 is a prefix test: the server's 535 reply must start the second line.
  EXPECT_EQ(message.rfind("SMTP Error: Unable to Login.\r\n535", 0), 0u) << message;
  EXPECT_NE(handlerMail, &mail);    // the clone
  EXPECT_EQ(mail.Subject, "Nota");  // the caller's component keeps its message
  EXPECT_EQ(mail.MIMEMess().ToList.size(), 1u);
}

// Starts two sends back to back from one component and records the callbacks of both. Which one
// runs first is left open; only their not overlapping is checked.
TEST(FyxoMailThread, TwoThreadedSendsReachTheSinkOneAfterTheOther) {
  SmtpSink sink;
  TestThreadDispatcher ui;
  FyxoMail mail;
  mail.Dispatcher = &ui;
  mail.setHost(sink.host());
  mail.setPort(std::to_string(sink.port()));
  mail.From = "loja@exemplo.com.br";
  std::vector<std::string> events;
  mail.OnBeforeMailProcess = [&](FyxoMail& m) { events.push_back("before " + m.Subject); };
  mail.OnAfterMailProcess = [&](FyxoMail& m) { events.push_back("after " + m.Subject); };
  std::vector<std::thread::id> statusThreads;
  mail.OnMailProcess = [&](FyxoMail&, TMailStatus) { statusThreads.push_back(std::this_thread::get_id()); };
  for (const char* subject : {"primeira", "segunda"}) {
    mail.Subject = subject;
    mail.AltBody() = {subject};
    mail.AddAddress("cliente@exemplo.com.br");
    mail.Send(true);
    // The component is emptied while the worker may not have begun, so both sends succeed only if
    // each clone carries its own subject, body and recipients.
    mail.Clear();
  }
  // Two sends with one before and one after event each make four.
  ui.PumpUntil([&] { return events.size() == 4; });
  FyxoMailThread::WaitForAll();
  ASSERT_EQ(events.size(), 4u);
  // Each send runs whole before the other starts, whichever started first.
  EXPECT_EQ(events[0].substr(7), events[1].substr(6));
  // Cutting 7 characters of "before " and 6 of "after " leaves the subjects, which must match
  // within each pair.
  EXPECT_EQ(events[2].substr(7), events[3].substr(6));
  EXPECT_EQ(events[0].rfind("before", 0), 0u);
  EXPECT_EQ(events[2].rfind("before", 0), 0u);
  EXPECT_EQ(sink.messages().size(), 2u);
  for (auto id : statusThreads) EXPECT_EQ(id, std::this_thread::get_id());
}

// No dispatcher is set, so the test can wait for the worker directly without pumping. The missing
// host makes the send fail.
TEST(FyxoMailThread, AFailureWithoutAHandlerIsWrittenToStandardError) {
  FyxoMail mail;
  mail.From = "loja@exemplo.com.br";
  testing::internal::CaptureStderr();
  mail.Send(true);
  // The worker writes the text, so the capture may be read only after it has ended.
  FyxoMailThread::WaitForAll();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("SMTP Error: Server not informed"), std::string::npos);
}

TEST(FyxoMailThread, ACallbackThatFailsEndsTheSendWithoutReachingTheDispatchersThread) {
  SmtpSink sink;
  TestThreadDispatcher ui;
  FyxoMail mail;
  mail.Dispatcher = &ui;
  mail.setHost(sink.host());
  mail.setPort(std::to_string(sink.port()));
  mail.From = "loja@exemplo.com.br";
  mail.AddAddress("cliente@exemplo.com.br");
  bool failed = false;
  mail.OnMailProcess = [&](FyxoMail&, TMailStatus s) {
    if (s == pmsSendTo) {
      // Set before the throw, since it is what lets the pump stop.
      failed = true;
      throw std::runtime_error("janela fechada");
    }
  };
  testing::internal::CaptureStderr();
  mail.Send(true);
  // The pump calls tasks without a try block, so an exception left uncaught inside the task would
  // surface here.
  EXPECT_NO_THROW(ui.PumpUntil([&] { return failed; }));
  FyxoMailThread::WaitForAll();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("janela fechada"), std::string::npos);
  EXPECT_TRUE(sink.messages().empty());
}

// Unlike a failed send, a null component is reported by an exception in the calling thread.
TEST(FyxoMailThread, SendingNoComponentIsRefused) {
  try {
    SendEmailByThread(nullptr);
    FAIL();
  } catch (const EFyxoMailException& e) {
    EXPECT_STREQ(e.what(), "MailToClone not specified");
  }
}

}  // namespace
