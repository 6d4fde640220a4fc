/*
 * Composes an e-mail, sends it over SMTP and reports progress and failures to the caller's
 * handlers. The Add methods fill the recipient lists and attachments; SendMail then has
 * BuildMimeMess encode them into arqMIMe_ and gives that text, with a separate envelope, to the
 * SMTP client for up to attempts_ tries. Failures found by the component go through DoException,
 * and SmtpError adds the recorded error text and the clearing of the message. A completed send
 * also clears the message but keeps the settings, so recipients and content must be filled in
 * again before the next one.
 */
#include "fiscal/component/mail/fyxo_mail.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>

#include "fiscal/component/mail/fyxo_mail_thread.h"
#include "fiscal/component/mail/mail_addresses.h"
#include "fiscal/component/mail/smtp_dialogue.h"
#include "platform/atomic_file_writer.h"
#include "platform/silent_abort.h"
#include "platform/text.h"

namespace fiscal::mail {

namespace {

using Step = SmtpDialogue::Step;

const char* stepMessage(Step step) {
  switch (step) {
    case Step::Login: return "SMTP Error: Unable to Login.";
    case Step::MailFrom: return "SMTP Error: Unable to send MailFrom.";
    case Step::MailTo: return "SMTP Error: Unable to send MailTo.";
    case Step::CC: return "SMTP Error: Unable to send CC list.";
    case Step::BCC: return "SMTP Error: Unable to send BCC list.";
    case Step::Data: break;
  }
  return "SMTP Error: Unable to send Mail data.";
}

// SSL 2 and 3 are gone from the TLS library, and SSH is no TLS protocol: those settings connect
// with whatever TLS version client and server agree on, as LT_all does.
platform::net::SmtpTlsVersion tlsVersion(TSSLType type) {
  using V = platform::net::SmtpTlsVersion;
  switch (type) {
    case LT_TLSv1: return V::Tls1_0;
    case LT_TLSv1_1: return V::Tls1_1;
    case LT_TLSv1_2: return V::Tls1_2;
    case LT_TLSv1_3: return V::Tls1_3;
    case LT_all:
    case LT_SSLv2:
    case LT_SSLv3:
    case LT_SSHv2: break;
  }
  return V::Any;
}

// Adds a reply or error text to a send's error text: trimmed, only when not empty and not there
// already; lines joined with CR LF.
void collect(std::string& errors, std::string_view text) {
  // The duplicate test looks for the text anywhere in what was collected, so the same reply from
  // three attempts appears once, and "550 No" is left out when "550 No such user" is already
  // there.
  std::string t = platform::trim(text);
  if (t.empty() || errors.find(t) != std::string::npos) return;
  if (!errors.empty()) errors += "\r\n";
  errors += t;
}

// Entries that yield no address are dropped, so the result can be shorter than the list. SendMail
// therefore counts recipients on these results and not on the original lists.
std::vector<std::string> envelopeAddresses(const std::vector<std::string>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries)
    if (auto a = EnvelopeAddress(e); !a.empty()) out.push_back(std::move(a));
  return out;
}

}  // namespace

FyxoMail::FyxoMail(const platform::Clock& clock) : clock_(&clock) {}

// Clamping keeps the value within uint8_t and makes the loop in SendMail run at least once: 0
// gives 1 and 300 gives 255.
void FyxoMail::setAttempts(int v) {
  if (v == attempts_) return;
  attempts_ = static_cast<uint8_t>(std::clamp(v, 1, 255));
}

// Empties the message but leaves From, the settings, arqMIMe_, lastSmtpError_ and recusados_.
// After a send the caller can thus still save the encoded text and read the error or the refused
// recipients.
void FyxoMail::Clear() {
  ClearAttachments();
  header_.Clear();
  replyTo_.clear();
  bcc_.clear();
  Subject.clear();
  body_.clear();
  altBody_.clear();
}

// One text may hold several addresses. The check comes before the split, so a refused text adds
// none of them.
void FyxoMail::AddEntries(std::vector<std::string>& list, std::string_view text, std::string_view name) {
  // A line break would end the header line or the SMTP command and start one of the caller's.
  if (HasLineBreak(text))
    DoException(
        std::make_exception_ptr(EFyxoMailException("Invalid e-mail address: an address cannot hold a line break")));
  for (auto& e : SplitAddresses(text, name)) list.push_back(std::move(e));
}

void FyxoMail::AddAddress(std::string_view aEmail, std::string_view aName) {
  AddEntries(header_.ToList, aEmail, aName);
}
void FyxoMail::AddCC(std::string_view aEmail, std::string_view aName) { AddEntries(header_.CCList, aEmail, aName); }
void FyxoMail::AddReplyTo(std::string_view aEmail, std::string_view aName) { AddEntries(replyTo_, aEmail, aName); }
void FyxoMail::AddBCC(std::string_view aEmail) { AddEntries(bcc_, aEmail, {}); }

void FyxoMail::AddAttachment(const std::string& aFileName, const std::string& aDescription,
                             TMailAttachmentDisposition aDisposition) {
  // With the error_code argument a failing file query returns false instead of throwing a
  // filesystem exception, so it is reported through DoException like a missing file.
  std::error_code ec;
  if (aFileName.empty() || !std::filesystem::is_regular_file(aFileName, ec))
    DoException(std::make_exception_ptr(EFyxoMailException("Add Attachment: File not Exists.")));
  // The whole file is read now, so changing or deleting it before the send does not alter the
  // message. The attachment entry is created only after the read, so a failure leaves no
  // half-filled entry.
  std::ifstream in(aFileName, std::ios::binary);
  std::string bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in && !in.eof())
    DoException(std::make_exception_ptr(EFyxoMailException("Add Attachment: Unable to read " + aFileName)));
  auto& a = attachments_.New();
  a.FileName = aFileName;
  a.Description = aDescription.empty() ? std::filesystem::path(aFileName).filename().string() : aDescription;
  a.Disposition = aDisposition;
  a.SetContent(std::move(bytes));
}

void FyxoMail::AddAttachment(const std::string& aFileName) { AddAttachment(aFileName, "", adInline); }

void FyxoMail::AddAttachment(std::istream* aStream, const std::string& aDescription,
                             TMailAttachmentDisposition aDisposition) {
  if (!aStream) DoException(std::make_exception_ptr(EFyxoMailException("Add Attachment: Access Violation.")));
  std::string description = aDescription;
  if (platform::trim(description).empty()) description = "file_" + platform::formatDateTime("hhnnsszzz", clock_->now());
  // The state is cleared first because seekg does nothing on a failed stream. The copy then starts
  // at the beginning, wherever the caller left the position.
  aStream->clear();
  aStream->seekg(0);
  std::ostringstream bytes;
  bytes << aStream->rdbuf();
  auto& a = attachments_.New();
  a.FileName = description;
  a.Description = description;
  a.Disposition = aDisposition;
  a.SetContent(std::move(bytes).str());
}

void FyxoMail::AddAttachment(std::istream* aStream) { AddAttachment(aStream, "", adInline); }

void FyxoMail::MailProcess(TMailStatus status) {
  if (OnMailProcess) OnMailProcess(*this, status);
}

// Rethrowing and catching gives the handler a reference to the real exception object. throwIt
// starts as true, so a handler that leaves it alone lets the exception through; one that throws
// replaces the original with its own.
void FyxoMail::DoException(std::exception_ptr e) {
  if (OnMailException) {
    bool throwIt = true;
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      OnMailException(*this, ex, throwIt);
    }
    if (!throwIt) throw platform::SilentAbort();
  }
  std::rethrow_exception(e);
}

void FyxoMail::SmtpError(const std::string& msg) {
  lastSmtpError_ = msg;
  // The message is cleared whatever ends this call: the exception itself, SilentAbort, or
  // something thrown by the pmsError handler. The call never returns, so SendMail needs no return
  // after it.
  try {
    MailProcess(pmsError);
    DoException(std::make_exception_ptr(EFyxoMailException(msg)));
  } catch (...) {
    Clear();
    throw;
  }
}

void FyxoMail::Send(bool UseThreadNow) {
  if (UseThreadNow)
    SendEmailByThread(this);
  else
    SendMail();
}

// An empty name still builds the message, which prepares the text for SaveToStream without
// touching the disk.
void FyxoMail::SaveToFile(const std::string& AFileName) {
  BuildMimeMess();
  if (AFileName.empty()) return;
  platform::AtomicFileWriter out(AFileName);
  out.write(arqMIMe_);
  out.commit();
}

bool FyxoMail::SaveToStream(std::ostream& AStream) const {
  AStream.write(arqMIMe_.data(), static_cast<std::streamsize>(arqMIMe_.size()));
  // Flushing before the state is tested lets an error in writing out buffered data show in the
  // result.
  AStream.flush();
  return static_cast<bool>(AStream);
}

void FyxoMail::SendMail() {
  BuildMimeMess();
  if (TimeOut > 0) smtp_.settings.timeoutMs = TimeOut;
  smtp_.settings.tlsVersion = tlsVersion(sslType_);
  MailProcess(pmsLoginSMTP);
  if (platform::trim(Host()).empty()) SmtpError("SMTP Error: Server not informed");

  platform::net::SmtpEnvelope envelope;
  envelope.from = EnvelopeAddress(From);
  auto to = envelopeAddresses(header_.ToList), cc = envelopeAddresses(header_.CCList), bcc = envelopeAddresses(bcc_);
  // The order To, CC, BCC matters: the dialogue gets the three counts, and refused positions index
  // this list. With two To, one CC and one BCC, position 2 is the CC and position 3 the BCC.
  envelope.recipients = to;
  envelope.recipients.insert(envelope.recipients.end(), cc.begin(), cc.end());
  envelope.recipients.insert(envelope.recipients.end(), bcc.begin(), bcc.end());

  if (envelope.recipients.empty()) SmtpError("SMTP Error: Unable to send MailTo.\r\nNo recipient address");

  // Notifications come from inside the transfer; a callback that fails stops it, and its
  // exception is raised once the transfer has ended.
  std::exception_ptr callbackFailure;
  // Kept outside the loop because each attempt's dialogue gets the same set, and the logout
  // notification after the loop consults it.
  std::set<TMailStatus> signalled;
  std::string errors;
  Step failedStep = Step::Login;
  bool sent = false;
  for (int attempt = 0; attempt < attempts_ && !sent; ++attempt) {
    // The callback is created before the dialogue it may have to abort, so it reaches it through
    // this pointer, which must be set before the transfer starts.
    SmtpDialogue* current = nullptr;
    SmtpDialogue dialogue(
        to.size(), cc.size(), bcc.size(), DeliveryConfirmation,
        [&](TMailStatus s) {
          // Once a handler has failed, later notifications are skipped and its first exception is
          // the one kept.
          if (callbackFailure) return;
          try {
            MailProcess(s);
          } catch (...) {
            callbackFailure = std::current_exception();
            current->Abort();
          }
        },
        signalled);
    current = &dialogue;
    auto result = smtp_.send(envelope, arqMIMe_, &dialogue);
    if (callbackFailure) std::rethrow_exception(callbackFailure);
    // The list restarts with each attempt, so it describes only the latest one.
    recusados_.clear();
    for (const auto& [posicao, resposta] : dialogue.refusedRecipients())
      if (posicao < envelope.recipients.size())
        recusados_.push_back("Destinatário recusado: " + envelope.recipients[posicao] + " - " + resposta);
    // Accepted data counts as sent even when the transfer then ends badly, for example on a
    // connection lost while logging out; another attempt would deliver the message twice. A
    // refused main recipient makes the attempt a failure in any case.
    if (!dialogue.mainRecipientRefused() && (result.ok || dialogue.dataAccepted())) {
      sent = true;
      break;
    }
    if (dialogue.dsnMissing()) SmtpError("SMTP Error: The SMTP Server does not support Delivery Status Notification");
    failedStep = dialogue.step();
    collect(errors, dialogue.lastReply());
    // A failure at this step may come from the connection, with no server reply to show, so the
    // client's own error text is added.
    if (failedStep == Step::Login) collect(errors, result.error);
    // Data that went out without an answer may have been taken: it is never sent twice.
    if (dialogue.dataOutcomeUnknown()) break;
    // A permanent refusal (5xx) says the same on every try; only a connection failure or a
    // temporary reply (4xx) is worth another.
    if (!dialogue.lastReply().empty() && dialogue.lastReply()[0] == '5') break;
  }
  if (!sent) {
    // Refusals become part of the error text only when the send failed; after a success they are
    // just left in recusados_.
    for (const std::string& r : recusados_) collect(errors, r);
    SmtpError(std::string(stepMessage(failedStep)) + "\r\n" + errors);
  }

  // The mail has already gone out here. A handler's exception still reaches the caller, but the
  // message is cleared first.
  try {
    // The end of the dialogue has no step of its own when the server closed it first.
    if (signalled.insert(pmsLogoutSMTP).second) MailProcess(pmsLogoutSMTP);
    MailProcess(pmsDone);
    if (OnAfterMailProcess) OnAfterMailProcess(*this);
  } catch (...) {
    Clear();
    throw;
  }
  Clear();
}

// Copies what is needed to build the message again, not the results of earlier work: arqMIMe_, the
// last error and the refused list stay as they were in this object.
void FyxoMail::Assign(const FyxoMail* Source) {
  if (!Source) throw EFyxoMailException("Source must be TFyxoMail");
  // Without this test, assigning an object to itself would never end: the loop below appends to
  // the attachment list whose count it checks.
  if (Source == this) return;
  const FyxoMail& s = *Source;
  smtp_.settings = s.smtp_.settings;  // host, port, user, password, SSL, TLS, time-out, CA file
  Priority = s.Priority;
  ReadingConfirmation = s.ReadingConfirmation;
  DeliveryConfirmation = s.DeliveryConfirmation;
  sslType_ = s.sslType_;
  TimeOut = s.TimeOut;
  IsHTML = s.IsHTML;
  UseThread = s.UseThread;
  attempts_ = s.attempts_;
  From = s.From;
  FromName = s.FromName;
  Subject = s.Subject;
  DefaultCharset = s.DefaultCharset;
  IDECharset = s.IDECharset;
  // Copied handlers are called with this object as their argument, not with the source.
  OnBeforeMailProcess = s.OnBeforeMailProcess;
  OnMailProcess = s.OnMailProcess;
  OnAfterMailProcess = s.OnAfterMailProcess;
  OnMailException = s.OnMailException;
  Tag = s.Tag;
  Dispatcher = s.Dispatcher;
  clock_ = s.clock_;
  // Attachments are added to those already held, while the other lists are replaced.
  for (size_t i = 0; i < s.attachments_.Count(); ++i) attachments_.Add(s.attachments_[i]);
  altBody_ = s.altBody_;
  body_ = s.body_;
  replyTo_ = s.replyTo_;
  bcc_ = s.bcc_;
  header_ = s.header_;
}

}  // namespace fiscal::mail
