#pragma once
// The e-mail component: composes one MIME message (recipients, subject, plain and HTML bodies,
// attachments from files or streams) and sends it over SMTP, on the caller's thread or from a
// worker thread on a clone of itself. The encoded message is built once per send (or save) and
// kept, so what SaveToStream writes is byte for byte what a send transmits.
//
// Failures go through one error routine: with an OnMailException handler that clears ThrowIt
// the operation ends in platform::SilentAbort; otherwise the exception (EFyxoMailException) is
// raised.

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/component/mail/mail_attachment.h"
#include "fiscal/component/mail/mail_dispatcher.h"
#include "fiscal/component/mail/mail_types.h"
#include "fiscal/vocabulary/fyxo_exception.h"
#include "platform/linkable.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/net/smtp_client.h"

namespace fiscal::mail {

class EFyxoMailException : public EFyxoException {
 public:
  using EFyxoException::EFyxoException;
};

class FyxoMail;
using TFyxoOnMailProcess = std::function<void(FyxoMail& mail, TMailStatus status)>;
using TFyxoOnMailException = std::function<void(FyxoMail& mail, const std::exception& e, bool& throwIt)>;
using TFyxoNotifyEvent = std::function<void(FyxoMail& sender)>;

// The header of the message being composed (To and CC lists, custom headers, date, mailer).
struct MimeMessHeader {
  std::vector<std::string> ToList;
  std::vector<std::string> CCList;
  std::string Organization;
  std::vector<std::string> CustomHeaders;  // "Name: value" lines, in order
  platform::DateTime Date;
  std::string XMailer;
  void Clear() { *this = MimeMessHeader{}; }
};

class FyxoMail : public platform::Linkable {
 public:
  explicit FyxoMail(const platform::Clock& clock = platform::SystemClock::instance());
  FyxoMail(const FyxoMail&) = delete;
  FyxoMail& operator=(const FyxoMail&) = delete;

  // Settings (published).
  const std::string& Host() const { return smtp_.settings.host; }
  void setHost(std::string v) { smtp_.settings.host = std::move(v); }
  const std::string& Port() const { return smtp_.settings.port; }
  void setPort(std::string v) { smtp_.settings.port = std::move(v); }
  const std::string& Username() const { return smtp_.settings.username; }
  void setUsername(std::string v) { smtp_.settings.username = std::move(v); }
  const std::string& Password() const { return smtp_.settings.password; }
  void setPassword(std::string v) { smtp_.settings.password = std::move(v); }
  bool SetSSL() const { return smtp_.settings.implicitTls; }
  void setSetSSL(bool v) { smtp_.settings.implicitTls = v; }
  bool SetTLS() const { return smtp_.settings.startTls; }
  void setSetTLS(bool v) { smtp_.settings.startTls = v; }
  TSSLType SSLType() const { return sslType_; }
  void setSSLType(TSSLType v) { sslType_ = v; }
  // PEM bundle that TLS peers are checked against instead of the system's store.
  const std::string& CAFile() const { return smtp_.settings.caFile; }
  void setCAFile(std::string v) { smtp_.settings.caFile = std::move(v); }

  TMessPriority Priority = MP_normal;
  bool ReadingConfirmation = false;
  bool DeliveryConfirmation = false;
  bool IsHTML = false;
  bool UseThread = false;
  int TimeOut = 0;  // milliseconds; 0 keeps the SMTP client's own
  uint8_t Attempts() const { return attempts_; }
  void setAttempts(int v);
  std::string From;
  std::string FromName;
  std::string Subject;
  TMimeChar DefaultCharset = UTF_8;
  TMimeChar IDECharset = CP1252;
  TFyxoNotifyEvent OnBeforeMailProcess;
  TFyxoOnMailProcess OnMailProcess;
  TFyxoNotifyEvent OnAfterMailProcess;
  TFyxoOnMailException OnMailException;
  int Tag = 0;
  // Where a threaded send runs the callbacks (the user-interface thread); null: in place.
  MailDispatcher* Dispatcher = nullptr;

  // Message (public).
  const platform::net::SmtpClient& SMTP() const { return smtp_; }
  const MimeMessHeader& MIMEMess() const { return header_; }
  MailAttachments& Attachments() { return attachments_; }
  const MailAttachments& Attachments() const { return attachments_; }
  std::vector<std::string>& BCC() { return bcc_; }
  std::vector<std::string>& ReplyTo() { return replyTo_; }
  std::vector<std::string>& AltBody() { return altBody_; }
  std::vector<std::string>& Body() { return body_; }
  const std::string& GetLastSmtpError() const { return lastSmtpError_; }
  // The copies and blind copies the server refused in the last send, one line each:
  // "Destinatário recusado: <endereço> - <resposta do servidor>". The message went to the others.
  const std::vector<std::string>& DestinatariosRecusados() const { return recusados_; }
  const platform::Clock& Clock() const { return *clock_; }

  void Clear();
  void ClearAttachments() { attachments_.Clear(); }
  void AddAddress(std::string_view aEmail, std::string_view aName = {});
  void AddCC(std::string_view aEmail, std::string_view aName = {});
  void AddReplyTo(std::string_view aEmail, std::string_view aName = {});
  void AddBCC(std::string_view aEmail);
  void AddAttachment(const std::string& aFileName, const std::string& aDescription,
                     TMailAttachmentDisposition aDisposition = adInline);
  void AddAttachment(const std::string& aFileName);
  void AddAttachment(std::istream* aStream, const std::string& aDescription,
                     TMailAttachmentDisposition aDisposition = adInline);
  void AddAttachment(std::istream* aStream);

  void Send(bool UseThreadNow);
  void Send() { Send(UseThread); }
  // Builds the message; with a name, writes it to that file.
  void SaveToFile(const std::string& AFileName);
  // Writes the message as last built (nothing before the first build); false when writing fails.
  bool SaveToStream(std::ostream& AStream) const;
  // Copies settings and message from another component; a null source raises
  // "Source must be TFyxoMail".
  void Assign(const FyxoMail* Source);

  // The body of every send, on the calling thread (a threaded send runs it on the clone).
  void SendMail();

 private:
  friend class FyxoMailThread;
  void BuildMimeMess();
  void MailProcess(TMailStatus status);
  [[noreturn]] void DoException(std::exception_ptr e);
  [[noreturn]] void SmtpError(const std::string& msg);
  void AddEntries(std::vector<std::string>& list, std::string_view text, std::string_view name);
  std::string EncodeText(const std::vector<std::string>& lines) const;

  const platform::Clock* clock_;
  platform::net::SmtpClient smtp_;
  MimeMessHeader header_;
  std::string arqMIMe_;  // the encoded message as last built
  TSSLType sslType_ = LT_all;
  uint8_t attempts_ = 3;
  std::vector<std::string> body_, altBody_, replyTo_, bcc_;
  MailAttachments attachments_;
  std::string lastSmtpError_;
  std::vector<std::string> recusados_;
};

// Clones `MailToClone` and sends the clone from a worker thread; the caller returns at once.
void SendEmailByThread(FyxoMail* MailToClone);

}  // namespace fiscal::mail
