#include "fiscal/component/mail/smtp_dialogue.h"

#include "platform/text.h"

namespace fiscal::mail {

namespace {
// A server that talks without end gets no more of our memory than a real one would need.
constexpr size_t kMaxCapabilities = 256;
constexpr size_t kMaxLine = 1024;
}  // namespace

SmtpDialogue::SmtpDialogue(size_t toCount, size_t ccCount, size_t bccCount, bool requireDsn,
                           std::function<void(TMailStatus)> notify, std::set<TMailStatus>& signalled)
    : toCount_(toCount),
      ccCount_(ccCount),
      bccCount_(bccCount),
      requireDsn_(requireDsn),
      notify_(std::move(notify)),
      signalled_(signalled) {}

void SmtpDialogue::signal(TMailStatus status) {
  if (dsnMissing_ || aborted_ || !signalled_.insert(status).second) return;
  if (notify_) notify_(status);
}

bool SmtpDialogue::announced(std::string_view capability) const {
  for (const auto& c : capabilities_) {
    std::string_view word(c);
    word = word.substr(0, word.find(' '));
    if (platform::equalsIgnoreCase(word, capability)) return true;
  }
  return false;
}

void SmtpDialogue::commandSent(std::string_view line) {
  std::string verb = platform::upper(line.substr(0, line.find(' ')));
  if (verb == "EHLO" || verb == "HELO") {
    step_ = Step::Login;
    inEhlo_ = true;
    ehloFirstLine_ = true;
    capabilities_.clear();
  } else if (verb == "MAIL") {
    step_ = Step::MailFrom;
    signal(pmsStartSends);
  } else if (verb == "RCPT") {
    // After a refused To the transfer is being ended: what follows is no step of this message.
    if (mainRefused_) return;
    size_t i = rcptSent_++;
    signal(pmsSendTo);  // reached even when the To list is empty and the first address is a copy
    if (i < toCount_) {
      step_ = Step::MailTo;
    } else if (i < toCount_ + ccCount_) {
      step_ = Step::CC;
      signal(pmsSendCC);
    } else if (i < toCount_ + ccCount_ + bccCount_) {
      step_ = Step::BCC;
      signal(pmsSendBCC);
    }
  } else if (verb == "DATA") {
    step_ = Step::Data;
    signal(pmsSendData);
  } else if (verb == "QUIT") {
    quitting_ = true;  // the reply to QUIT says nothing about the step that failed
    if (dataAccepted_) signal(pmsLogoutSMTP);
  }
  // STARTTLS, AUTH and the lines of an authentication exchange belong to the login.
}

void SmtpDialogue::replyReceived(std::string_view line) {
  const bool last = !(line.size() >= 4 && line[3] == '-');
  if (inEhlo_) {
    // The first line names the server; the others announce one capability each.
    if (!ehloFirstLine_ && line.size() > 4 && capabilities_.size() < kMaxCapabilities)
      capabilities_.emplace_back(platform::trim(line.substr(4, kMaxLine)));
    ehloFirstLine_ = false;
    if (last) {
      inEhlo_ = false;
      if (requireDsn_ && line.rfind("250", 0) == 0 && !announced("DSN")) dsnMissing_ = true;
    }
  }
  if (!last || quitting_) return;
  lastReply_ = std::string(line.substr(0, kMaxLine));
  const bool rcpt = step_ == Step::MailTo || step_ == Step::CC || step_ == Step::BCC;
  if (rcpt && rcptSent_ > 0 && !line.empty() && (line[0] == '4' || line[0] == '5')) {
    // One refused copy does not keep the message from the others; a refused To stops it, as a
    // message to the copies alone is not what was asked.
    refused_.emplace_back(rcptSent_ - 1, lastReply_);
    if (step_ == Step::MailTo) {
      mainRefused_ = true;
      aborted_ = true;
    }
  }
  if (step_ == Step::Data) {
    if (!dataStarted_) {
      dataStarted_ = line.rfind("354", 0) == 0;
    } else {
      dataReplied_ = true;
      dataAccepted_ = !line.empty() && line[0] == '2';
    }
  }
}

}  // namespace fiscal::mail
