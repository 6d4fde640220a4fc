// Sending through the loopback SMTP sink: the dialogue, the steps that fail and their messages,
// the attempts, DSN and SIZE, TLS and authentication, and what the component keeps afterwards.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "fiscal/component/mail/fyxo_mail.h"
#include "mime_reader.h"
#include "platform/silent_abort.h"
#include "tests/support/smtp_sink.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificate.h"

using namespace fiscal;
using namespace fiscal::mail;
using testsupport::SmtpSink;

namespace {

// Points the mail at the sink and gives it the least it needs to be delivered. AddAddress adds to
// the list and does not replace it, so a second call on the same mail relies on a Send in between
// having emptied the list. Switches such as Attempts, TLS and DeliveryConfirmation are left as
// they are.
void configure(FyxoMail& mail, const SmtpSink& sink) {
  mail.setHost(sink.host());
  mail.setPort(std::to_string(sink.port()));
  mail.From = "loja@exemplo.com.br";
  mail.FromName = "Loja Exemplo";
  mail.Subject = "Nota fiscal 123";
  mail.AltBody() = {"Segue a nota."};
  mail.AddAddress("cliente@exemplo.com.br");
}

// Gives the last built bytes, which outlive the clearing done by Send; that is what lets a test
// compare them with what the sink received.
std::string sentBytes(const FyxoMail& mail) {
  std::ostringstream out;
  mail.SaveToStream(out);
  return out.str();
}

// A port nothing listens on.
int closedPort() {
  // Binds to port 0 so that the system picks a free port, asks which one it was, and closes the
  // socket again without ever listening on it.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  // The port stays zero from the initialisation above, which is the request for a free one.
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ADD_FAILURE() << "bind to a free port failed";
  }
  // In and out: getsockname reads the buffer size here and writes the address length back.
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  // The socket API keeps the port in network byte order.
  return ntohs(addr.sin_port);
}

// Turns the outcome of a send into text that tests can compare. Just EFyxoMailException is caught,
// so a SilentAbort or any other exception passes through and fails the test unless it expects it.
std::string failure(FyxoMail& mail) {
  try {
    mail.Send(false);
  } catch (const EFyxoMailException& e) {
    return e.what();
  }
  // Stands for success; a failure that was expected then shows up as a readable mismatch.
  return "(sent)";
}

// Follows a full delivery with two To addresses, a copy and a blind copy, and checks the dialogue,
// the events and what is left on the mail.
TEST(FyxoMailSend, DeliversToEveryRecipientSignallingEachStepOnceAndClearsTheMessage) {
  SmtpSink sink;
  FyxoMail mail;
  configure(mail, sink);
  mail.AddAddress(" outro@exemplo.com.br ;");  // blanks trimmed and the empty piece skipped
  mail.AddCC("contador@exemplo.com.br");
  mail.AddBCC("arquivo@exemplo.com.br");
  mail.ReadingConfirmation = true;
  std::vector<TMailStatus> statuses;
  int before = 0, after = 0;
  // The handlers hold references to the locals above, and Send must have finished with them before
  // the checks read the counts.
  mail.OnMailProcess = [&](FyxoMail&, TMailStatus s) { statuses.push_back(s); };
  mail.OnBeforeMailProcess = [&](FyxoMail&) { ++before; };
  mail.OnAfterMailProcess = [&](FyxoMail&) { ++after; };
  mail.Send();

  auto conns = sink.connections();
  ASSERT_EQ(conns.size(), 1u);
  EXPECT_EQ(conns[0].mailFrom, "<loja@exemplo.com.br>");
  // Envelope order is To, CC, BCC, and within To the order in which the addresses were added.
  EXPECT_EQ(conns[0].recipients, (std::vector<std::string>{"<cliente@exemplo.com.br>", "<outro@exemplo.com.br>",
                                                           "<contador@exemplo.com.br>", "<arquivo@exemplo.com.br>"}));
  ASSERT_TRUE(conns[0].dataAccepted);
  // Compared after Send has cleared the mail, so the last build must survive the clearing.
  EXPECT_EQ(conns[0].data, sentBytes(mail));  // exactly the message as last built
  auto m = testsupport::readMime(conns[0].data);
  EXPECT_EQ(m.field("subject"), "Nota fiscal 123");
  // The blind copy is in the envelope above but must not be in the message itself.
  EXPECT_EQ(m.field("bcc"), "");
  EXPECT_EQ(m.parts.at(0).decoded(), "Segue a nota.\r\n");
  // A step is signalled once however many addresses it covers: two To recipients still give a
  // single pmsSendTo.
  EXPECT_EQ(statuses, (std::vector<TMailStatus>{pmsStartProcess, pmsConfigHeaders, pmsAddingMimeParts, pmsLoginSMTP,
                                                pmsStartSends, pmsSendTo, pmsSendCC, pmsSendBCC, pmsSendData,
                                                pmsLogoutSMTP, pmsDone}));
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);

  // The message is gone; server, sender and switches stay.
  EXPECT_EQ(mail.Subject, "");
  // Lists and bodies must be empty, or the next message on this mail would go to the old
  // recipients as well.
  EXPECT_TRUE(mail.AltBody().empty() && mail.Body().empty() && mail.BCC().empty() && mail.ReplyTo().empty());
  EXPECT_TRUE(mail.MIMEMess().ToList.empty() && mail.MIMEMess().CCList.empty());
  EXPECT_EQ(mail.Attachments().Count(), 0u);
  EXPECT_EQ(mail.Host(), "127.0.0.1");
  EXPECT_EQ(mail.From, "loja@exemplo.com.br");
  EXPECT_EQ(mail.FromName, "Loja Exemplo");
  EXPECT_TRUE(mail.ReadingConfirmation);
}

TEST(FyxoMailSend, ARecipientRefusedOnEveryAttemptEndsBeforeDataWithTheServersReply) {
  // A temporary refusal is tried again Attempts times; a permanent one only once.
  for (const std::string reply : {"450 4.2.1 busy", "550 5.1.1 nope"}) {
    SCOPED_TRACE(reply);
    SmtpSink sink;
    // No count is given, so the refusal holds for each try.
    sink.script("RCPT TO:<cliente@", reply);
    FyxoMail mail;
    configure(mail, sink);
    std::vector<TMailStatus> statuses;
    mail.OnMailProcess = [&](FyxoMail&, TMailStatus s) { statuses.push_back(s); };
    // The reply is expected twice: once as the answer to the failed step, and once in the line
    // naming the refused address. Repeated tries must not add further lines.
    const std::string expected = "SMTP Error: Unable to send MailTo.\r\n" + reply +
                                 "\r\nDestinatário recusado: cliente@exemplo.com.br - " + reply;
    EXPECT_EQ(failure(mail), expected);
    EXPECT_EQ(mail.GetLastSmtpError(), expected);
    auto conns = sink.connections();
    ASSERT_EQ(conns.size(), reply[0] == '4' ? 3u : 1u);
    for (const auto& c : conns)
      for (const auto& cmd : c.commands) EXPECT_NE(cmd, "DATA");
    // The sole recipient was refused, so no message may reach the sink.
    EXPECT_TRUE(sink.messages().empty());
    // A failed send clears the message just as a delivered one does, so a caller has to fill it
    // again before retrying.
    EXPECT_EQ(mail.Subject, "");
    EXPECT_TRUE(mail.MIMEMess().ToList.empty());
    // Three tries still signal the step once, so a progress display does not jump back.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), pmsSendTo), 1);
    EXPECT_EQ(statuses.back(), pmsError);
  }
}

// Unlike a refused To address, a refused CC or BCC is recorded and the message goes on to the
// others.
TEST(FyxoMailSend, ARefusedCopyDoesNotKeepTheMessageFromTheOthers) {
  struct Caso {
    const char* prefixo;
    const char* endereco;
  } casos[] = {{"RCPT TO:<cc@", "cc@exemplo.com.br"}, {"RCPT TO:<bcc@", "bcc@exemplo.com.br"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.endereco);
    SmtpSink sink;
    // One of the two copies is refused per round, while the To address and the other copy are
    // accepted.
    sink.script(c.prefixo, "550 5.1.1 no such user");
    FyxoMail mail;
    configure(mail, sink);
    mail.AddCC("cc@exemplo.com.br");
    mail.AddBCC("bcc@exemplo.com.br");
    // Must return without an exception: the refusal is reported through the list checked below.
    mail.Send();
    auto conns = sink.connections();
    ASSERT_EQ(conns.size(), 1u);
    // A single MAIL FROM shows that the refusal did not start the transaction over, which could
    // deliver to the accepted recipients twice.
    EXPECT_EQ(std::count_if(conns[0].commands.begin(), conns[0].commands.end(),
                            [](const std::string& l) { return l.rfind("MAIL FROM", 0) == 0; }),
              1);
    EXPECT_EQ(sink.messages().size(), 1u);
    // The list is still there after Send has cleared the message, so callers can read it
    // afterwards.
    EXPECT_EQ(mail.DestinatariosRecusados(),
              std::vector<std::string>{std::string("Destinatário recusado: ") + c.endereco + " - 550 5.1.1 no such user"});
  }
}

TEST(FyxoMailSend, ARefusalThatClearsOnTheNextAttemptDeliversOnce) {
  SmtpSink sink;
  // The last argument limits the refusal to one use, so the second try finds a willing server.
  sink.script("MAIL FROM", "451 4.3.0 try again", 1);
  FyxoMail mail;
  configure(mail, sink);
  mail.Send();
  // A retry opens a new connection: one for the refused try, one for the delivery.
  EXPECT_EQ(sink.connections().size(), 2u);
  EXPECT_EQ(sink.messages().size(), 1u);
  // The error of the first try must not linger once the message is delivered.
  EXPECT_EQ(mail.GetLastSmtpError(), "");
}

// One refused step: the command prefix the sink answers with reply, the complete error text
// expected, and the number of connections that may be made.
struct StepCase {
  std::string name;
  std::string prefix, reply;
  std::string message;
  size_t tries;
};

// Carries no state; sink and mail are made anew for each row.
class RefusedStep : public testing::TestWithParam<StepCase> {};

// Scripts one refusal, sends, and checks that the error names the step that failed and that
// nothing was delivered.
TEST_P(RefusedStep, GivesTheStepsMessageAndTheReply) {
  const auto& c = GetParam();
  SmtpSink sink;
  sink.script(c.prefix, c.reply);
  FyxoMail mail;
  configure(mail, sink);
  // With copies present, the EveryRecipient row refuses all three addresses, yet its text names
  // the To address alone: the send ends at that step.
  mail.AddCC("cc@exemplo.com.br");
  mail.AddBCC("bcc@exemplo.com.br");
  // Two attempts are allowed, so a wrong retry would show as a second connection where the rows
  // expect one.
  mail.setAttempts(2);
  EXPECT_EQ(failure(mail), c.message);
  EXPECT_EQ(sink.connections().size(), c.tries);
  EXPECT_TRUE(sink.messages().empty());
}

// Permanent refusals: one try each, whatever Attempts says.
INSTANTIATE_TEST_SUITE_P(Steps, RefusedStep,
                         testing::Values(StepCase{"MailFrom", "MAIL FROM", "553 5.1.8 sender refused",
                                                  "SMTP Error: Unable to send MailFrom.\r\n553 5.1.8 sender refused",
                                                  1},
                                         StepCase{"EveryRecipient", "RCPT TO:", "550 5.1.1 nobody",
                                                  "SMTP Error: Unable to send MailTo.\r\n550 5.1.1 nobody\r\n"
                                                  "Destinatário recusado: cliente@exemplo.com.br - 550 5.1.1 nobody",
                                                  1},
                                         StepCase{"DataCommand", "DATA", "554 5.5.1 no data",
                                                  "SMTP Error: Unable to send Mail data.\r\n554 5.5.1 no data", 1},
                                         StepCase{"DataRefused", ".", "554 5.7.1 spam",
                                                  "SMTP Error: Unable to send Mail data.\r\n554 5.7.1 spam", 1}),
                         [](const auto& caso) { return caso.param.name; });

// Once the data has gone out, silence does not tell whether the server accepted it. Trying again
// could deliver the message twice, so this failure ends the send although other temporary ones are
// repeated.
TEST(FyxoMailSend, DataLeftWithoutAnAnswerIsNeverSentAgain) {
  SmtpSink sink;
  sink.script(".", "");  // takes the data and never answers
  FyxoMail mail;
  configure(mail, sink);
  // Each answer the sink gives comes within this time whatever the load; the one it holds back
  // costs it once.
  mail.TimeOut = 5000;
  std::string msg = failure(mail);
  // Compares the start alone, since the reason that follows comes from the transport.
  EXPECT_EQ(msg.rfind("SMTP Error: Unable to send Mail data.\r\n", 0), 0u) << msg;
  auto conns = sink.connections();
  ASSERT_EQ(conns.size(), 1u);  // Attempts is 3, but the server may hold the message
  // Proves that the failure came after the data had arrived and not at an earlier step.
  EXPECT_FALSE(conns[0].data.empty());
}

// The sink knows the user but expects another password, so the failure is the server's answer and
// not a broken connection.
TEST(FyxoMailSend, ALoginRefusedGivesTheReplyAndTheTransportsError) {
  SmtpSink::Options o;
  o.capabilities = {"AUTH PLAIN LOGIN"};
  o.user = "loja";
  o.password = "certa";
  SmtpSink sink(o);
  FyxoMail mail;
  configure(mail, sink);
  mail.setUsername("loja");
  mail.setPassword("errada");
  std::string msg = failure(mail);
  // The text must start with the step's message and the server's reply; what the transport adds
  // after them is left open.
  EXPECT_EQ(msg.rfind("SMTP Error: Unable to Login.\r\n535 5.7.8 authentication failed\r\n", 0), 0u) << msg;
  EXPECT_EQ(sink.connections().size(), 1u);  // a permanent refusal is not tried again
  // Looks for a second 535 starting one character after the first; finding none means the reply is
  // not repeated by the transport's text.
  EXPECT_EQ(msg.find("535", msg.find("535") + 1), std::string::npos);  // the same reply is given once
}

// Both a refused connection and a server that stays quiet are reported as a failed login, the step
// that includes connecting.
TEST(FyxoMailSend, AServerThatCannotBeReachedOrDoesNotAnswerFailsTheLogin) {
  FyxoMail mail;
  mail.setHost("127.0.0.1");
  mail.setPort(std::to_string(closedPort()));
  mail.From = "loja@exemplo.com.br";
  mail.AddAddress("cliente@exemplo.com.br");
  std::string msg = failure(mail);
  EXPECT_EQ(msg.rfind("SMTP Error: Unable to Login.\r\n", 0), 0u);
  // Longer than the fixed text, so a reason follows it; its wording depends on the system and is
  // not compared.
  EXPECT_GT(msg.size(), std::string("SMTP Error: Unable to Login.\r\n").size());  // the transport's reason

  SmtpSink::Options o;
  o.silent = true;
  SmtpSink silent(o);
  FyxoMail waiting;
  configure(waiting, silent);
  // A short limit and a single attempt keep the test from waiting several times over.
  waiting.TimeOut = 300;
  waiting.setAttempts(1);
  msg = failure(waiting);
  EXPECT_EQ(msg.rfind("SMTP Error: Unable to Login.\r\n", 0), 0u) << msg;
}

// No host is ever set, so the send fails without a server, yet it still records the error, clears
// the message and ends on pmsError.
TEST(FyxoMailSend, AnEmptyHostIsAnSmtpErrorAndClearsTheMessage) {
  FyxoMail mail;
  mail.From = "loja@exemplo.com.br";
  mail.AddAddress("cliente@exemplo.com.br");
  mail.Subject = "x";
  std::vector<TMailStatus> statuses;
  mail.OnMailProcess = [&](FyxoMail&, TMailStatus s) { statuses.push_back(s); };
  EXPECT_EQ(failure(mail), "SMTP Error: Server not informed");
  EXPECT_EQ(mail.GetLastSmtpError(), "SMTP Error: Server not informed");
  EXPECT_EQ(mail.Subject, "");
  EXPECT_EQ(statuses.back(), pmsError);
}

// Covers the two edges of the recipient check: a message with blind copies alone is sent, and one
// with no address at all never opens a connection.
TEST(FyxoMailSend, OnlyBlindCopiesStillPassTheToStepAndNoRecipientIsRefusedBeforeConnecting) {
  SmtpSink sink;
  FyxoMail mail;
  configure(mail, sink);
  // Drops the To address that configure added; the server settings remain, as the send below needs
  // them.
  mail.Clear();
  mail.AddBCC("oculto@exemplo.com.br");
  std::vector<TMailStatus> statuses;
  mail.OnMailProcess = [&](FyxoMail&, TMailStatus s) { statuses.push_back(s); };
  mail.Send();
  EXPECT_EQ(sink.messages().size(), 1u);
  // pmsSendTo is signalled even with no To address, while pmsSendCC is left out when there are no
  // copies.
  EXPECT_EQ(statuses,
            (std::vector<TMailStatus>{pmsStartProcess, pmsConfigHeaders, pmsAddingMimeParts, pmsLoginSMTP,
                                      pmsStartSends, pmsSendTo, pmsSendBCC, pmsSendData, pmsLogoutSMTP, pmsDone}));
  // The earlier Send emptied the lists, and this text holds nothing but blanks and a separator, so
  // no recipient is added.
  mail.AddAddress(" ; ");
  EXPECT_EQ(failure(mail), "SMTP Error: Unable to send MailTo.\r\nNo recipient address");
  // Still the connection of the first send: the second failed before connecting.
  EXPECT_EQ(sink.connections().size(), 1u);
}

// Asking for a delivery notice from a server that cannot give one is an error and not a silent
// downgrade. The same mail then succeeds against a sink that announces DSN.
TEST(FyxoMailSend, DeliveryConfirmationNeedsAServerThatAnnouncesDsn) {
  SmtpSink without;
  FyxoMail mail;
  configure(mail, without);
  mail.DeliveryConfirmation = true;
  EXPECT_EQ(failure(mail), "SMTP Error: The SMTP Server does not support Delivery Status Notification");
  const auto tried = without.connections();
  ASSERT_EQ(tried.size(), 1u);  // not tried again
  // The connection is needed to learn what the server offers, but it must end before any of the
  // message is passed.
  EXPECT_EQ(tried[0].data, "");
  for (const auto& cmd : tried[0].commands) EXPECT_NE(cmd, "DATA");
  EXPECT_TRUE(without.messages().empty());

  SmtpSink::Options o;
  o.capabilities = {"DSN"};
  SmtpSink with(o);
  // Can be called again because the failed send cleared the recipients; DeliveryConfirmation is a
  // switch and stays on.
  configure(mail, with);
  mail.Send();
  ASSERT_EQ(with.messages().size(), 1u);
  EXPECT_EQ(testsupport::readMime(with.messages()[0]).field("return-receipt-to"),
            "\"Loja Exemplo\" <loja@exemplo.com.br>");
}

// SIZE is an SMTP extension, so the parameter may go only to a server that lists it; the second
// half checks that it is left off otherwise.
TEST(FyxoMailSend, DeclaresTheMessageSizeOnlyWhenTheServerOffersIt) {
  SmtpSink::Options o;
  o.capabilities = {"SIZE 52428800"};
  SmtpSink sized(o);
  FyxoMail mail;
  configure(mail, sized);
  mail.Send();
  const std::string data = sized.messages().at(0);
  // The declared number must equal the bytes the sink received: for a message of 900 bytes the
  // command would end in SIZE=900.
  EXPECT_EQ(sized.connections()[0].mailFrom, "<loja@exemplo.com.br> SIZE=" + std::to_string(data.size()));

  SmtpSink plain;
  configure(mail, plain);
  mail.Send();
  EXPECT_EQ(plain.connections().at(0).mailFrom, "<loja@exemplo.com.br>");
}

// One secured login: how the connection is encrypted, and the mechanisms the sink offers after
// AUTH.
struct TlsCase {
  std::string name;
  SmtpSink::Security security;
  std::string mechanisms;
};

// Shares nothing between rows; each test makes its own directory, sink and mail.
class OverTls : public testing::TestWithParam<TlsCase> {};

// Runs a complete delivery for each way of encrypting and each login mechanism.
TEST_P(OverTls, DeliversWithAuthentication) {
  const auto& c = GetParam();
  testsupport::TempDir dir;
  SmtpSink::Options o;
  o.security = c.security;
  o.capabilities = {"AUTH " + c.mechanisms};
  o.user = "loja@exemplo.com.br";
  o.password = "s3nh@ forte";
  SmtpSink sink(o);
  FyxoMail mail;
  configure(mail, sink);
  // Without this file the sink's test certificate would be rejected, as a later test shows.
  mail.setCAFile(testsupport::writeLoopbackCaFile(dir / "ca.pem"));
  // Exactly one of the two switches is on in each row: SSL encrypts from the first byte, TLS
  // upgrades a plain connection with STARTTLS.
  mail.setSetSSL(c.security == SmtpSink::Security::ImplicitTls);
  mail.setSetTLS(c.security == SmtpSink::Security::StartTls);
  mail.setUsername(o.user);
  mail.setPassword(o.password);
  mail.Send();
  auto conns = sink.connections();
  ASSERT_EQ(conns.size(), 1u);
  EXPECT_TRUE(conns[0].tls);
  // The user as the sink recorded it, so the login really took place and the message was not just
  // accepted.
  EXPECT_EQ(conns[0].authenticatedUser, o.user);
  EXPECT_TRUE(conns[0].dataAccepted);
}

INSTANTIATE_TEST_SUITE_P(Security, OverTls,
                         testing::Values(TlsCase{"StartTlsPlain", SmtpSink::Security::StartTls, "PLAIN"},
                                         TlsCase{"StartTlsLogin", SmtpSink::Security::StartTls, "LOGIN"},
                                         TlsCase{"ImplicitTls", SmtpSink::Security::ImplicitTls, "PLAIN LOGIN"}),
                         [](const auto& caso) { return caso.param.name; });

// Sends to a TLS 1.2 server with four protocol settings; asking for TLS 1.3 alone has to fail.
TEST(FyxoMailSend, SslTypePinsTheProtocolOfTheConnection) {
  testsupport::TempDir dir;
  const std::string ca = testsupport::writeLoopbackCaFile(dir / "ca.pem");
  // Against a server that speaks TLS 1.2 at most; SSL 3 is not offered by the TLS library, so it
  // connects as LT_all does.
  const std::pair<TSSLType, bool> cases[] = {{LT_all, true}, {LT_TLSv1_2, true}, {LT_TLSv1_3, false}, {LT_SSLv3, true}};
  for (auto [type, delivers] : cases) {
    // The four rounds share the same checks, so the trace tells which setting failed.
    SCOPED_TRACE(type);
    SmtpSink::Options o;
    o.security = SmtpSink::Security::ImplicitTls;
    o.tls12Only = true;
    SmtpSink sink(o);
    FyxoMail mail;
    configure(mail, sink);
    mail.setCAFile(ca);
    mail.setSetSSL(true);
    mail.setSSLType(type);
    // A failed handshake is not worth repeating here; one try shows the outcome.
    mail.setAttempts(1);
    std::string msg = failure(mail);
    // Compares two booleans, so one line covers delivery and failure, and the message is printed
    // on a mismatch.
    EXPECT_EQ(msg == "(sent)", delivers) << msg;
    if (!delivers) {
      EXPECT_EQ(msg.rfind("SMTP Error: Unable to Login.\r\n", 0), 0u);
    }
    EXPECT_EQ(sink.messages().size(), delivers ? 1u : 0u);
  }
}

// Asking for encryption must fail in two situations: the server does not offer it, or its
// certificate cannot be verified. In neither may the message go out.
TEST(FyxoMailSend, RequiredTlsIsNeitherSkippedNorGivenToAnUntrustedServer) {
  testsupport::TempDir dir;
  SmtpSink plainOnly;
  FyxoMail mail;
  configure(mail, plainOnly);
  // The sink has default options and announces no STARTTLS, so going on in plain text would be the
  // silent downgrade to rule out.
  mail.setSetTLS(true);
  mail.setAttempts(1);
  EXPECT_EQ(failure(mail).rfind("SMTP Error: Unable to Login.\r\n", 0), 0u);
  EXPECT_TRUE(plainOnly.messages().empty());

  SmtpSink::Options o;
  o.security = SmtpSink::Security::ImplicitTls;
  SmtpSink tls(o);
  // Reuses the mail after its failed send; the single attempt set above still applies.
  configure(mail, tls);
  mail.setSetTLS(false);
  mail.setSetSSL(true);  // no CA file: the test certificate is not trusted by the system
  EXPECT_EQ(failure(mail).rfind("SMTP Error: Unable to Login.\r\n", 0), 0u);
  EXPECT_TRUE(tls.messages().empty());
}

// Leaves the host unset to get a failure without a server. The handler sees the usual error text,
// and the caller gets SilentAbort in place of the component's exception.
TEST(FyxoMailSend, AHandlerThatClearsThrowItEndsTheSendSilently) {
  FyxoMail mail;
  mail.From = "loja@exemplo.com.br";
  std::string told;
  mail.OnMailException = [&](FyxoMail&, const std::exception& e, bool& throwIt) {
    told = e.what();
    throwIt = false;
  };
  EXPECT_THROW(mail.Send(false), platform::SilentAbort);
  EXPECT_EQ(told, "SMTP Error: Server not informed");
}

// Uses a binary file far larger than one line or one usual socket write, to catch bytes lost or
// repeated on the way.
TEST(FyxoMailSend, AnAttachmentGoesOutWhole) {
  testsupport::TempDir dir;
  std::string pdf(300000, '\0');
  // Multiplying by 7 runs through all 256 byte values every 256 positions, and the shifted term
  // moves the pattern on by one every 512. Byte 0 is 0 while byte 512 is 1, so a block that is
  // lost or out of place does not compare equal.
  for (size_t i = 0; i < pdf.size(); ++i) pdf[i] = static_cast<char>(i * 7 + (i >> 9));
  testsupport::writeFile(dir / "danfe.pdf", pdf);
  SmtpSink sink;
  FyxoMail mail;
  configure(mail, sink);
  mail.AddAttachment((dir / "danfe.pdf").string(), "DANFE", adAttachment);
  mail.Send();
  auto m = testsupport::readMime(sink.messages().at(0));
  // Part 0 is the text from configure; the file follows it as part 1.
  EXPECT_EQ(m.parts.at(1).decoded(), pdf);
}

}  // namespace
