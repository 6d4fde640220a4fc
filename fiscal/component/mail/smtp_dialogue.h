#pragma once
// Follows one SMTP transfer as it happens: which step of the send the dialogue has reached (the
// step of the last command sent), the notifications due as each step starts, the last reply
// line, the capabilities the server announced and what became of the message data. A send that
// asks for delivery status notification ends before any data when the server does not offer it.

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/component/mail/mail_types.h"
#include "platform/net/smtp_client.h"

namespace fiscal::mail {

class SmtpDialogue final : public platform::net::SmtpObserver {
 public:
  enum class Step { Login, MailFrom, MailTo, CC, BCC, Data };

  // `signalled` is shared by the tries of one send, so each notification is given once.
  SmtpDialogue(size_t toCount, size_t ccCount, size_t bccCount, bool requireDsn,
               std::function<void(TMailStatus)> notify, std::set<TMailStatus>& signalled);

  void commandSent(std::string_view line) override;
  void replyReceived(std::string_view line) override;
  bool abortRequested() override { return dsnMissing_ || aborted_; }
  // Ends the transfer at the next chance and gives no more notifications.
  void Abort() { aborted_ = true; }

  Step step() const { return step_; }
  const std::string& lastReply() const { return lastReply_; }
  bool dsnMissing() const { return dsnMissing_; }
  // The server took the data (a 2xx reply to its end).
  bool dataAccepted() const { return dataAccepted_; }
  // The data went out (the server asked for it) but no reply to its end came: the server may hold
  // the message, so it must not be sent again.
  bool dataOutcomeUnknown() const { return dataStarted_ && !dataReplied_; }
  bool announced(std::string_view capability) const;
  // The addresses the server refused (by their position among the RCPT commands, To first, then
  // copies and blind copies) with its reply.
  const std::vector<std::pair<size_t, std::string>>& refusedRecipients() const { return refused_; }
  // A main recipient (To) was refused: the message must not go to the copies alone.
  bool mainRecipientRefused() const { return mainRefused_; }

 private:
  void signal(TMailStatus status);

  size_t toCount_, ccCount_, bccCount_;
  bool requireDsn_;
  std::function<void(TMailStatus)> notify_;
  std::set<TMailStatus>& signalled_;
  Step step_ = Step::Login;
  size_t rcptSent_ = 0;
  bool inEhlo_ = false;
  bool quitting_ = false;
  bool ehloFirstLine_ = false;
  std::vector<std::string> capabilities_;
  std::string lastReply_;
  bool dsnMissing_ = false;
  bool aborted_ = false;
  bool dataStarted_ = false;
  bool dataReplied_ = false;
  bool dataAccepted_ = false;
  std::vector<std::pair<size_t, std::string>> refused_;
  bool mainRefused_ = false;
};

}  // namespace fiscal::mail
