/*
 * Runs the SMTP client against a local sink and checks both ends of a delivery: the message the
 * sink stored and the dialogue an observer heard. Recorder keeps commands and replies in the order
 * they came, so the checks can address them by index.
 */
#include "platform/net/smtp_client.h"

#include <gtest/gtest.h>

#include "tests/support/smtp_sink.h"

using namespace platform::net;
using testsupport::SmtpSink;

namespace {

struct Recorder : SmtpObserver {
  std::vector<std::string> commands, replies;
  void commandSent(std::string_view line) override { commands.emplace_back(line); }
  void replyReceived(std::string_view line) override { replies.emplace_back(line); }
};

TEST(SmtpClient, SendsTheDataDotStuffedAndReportsTheDialogue) {
  SmtpSink sink;
  SmtpClient client;
  client.settings.host = sink.host();
  client.settings.port = std::to_string(sink.port());
  Recorder seen;
  // In SMTP a lone dot ends the message and a leading dot is dropped on arrival, so equality with
  // this text covers both cases of stuffing.
  const std::string data = "Subject: x\r\n\r\n.linha com ponto\r\n.\r\nfim\r\n";
  auto r = client.send({"a@x.com", {"b@y.com", "c@z.com"}}, data, &seen);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(sink.messages().size(), 1u);
  EXPECT_EQ(sink.messages()[0], data);
  EXPECT_EQ(seen.commands.at(1), "MAIL FROM:<a@x.com>");
  EXPECT_EQ(seen.commands.at(2), "RCPT TO:<b@y.com>");
  EXPECT_EQ(seen.commands.at(3), "RCPT TO:<c@z.com>");
  EXPECT_EQ(seen.commands.at(4), "DATA");
  EXPECT_EQ(seen.replies.front(), "220 sink ESMTP ready");
}

TEST(SmtpClient, RefusesALineBreakInAnAddressWithoutConnecting) {
  SmtpSink sink;
  SmtpClient client;
  client.settings.host = sink.host();
  client.settings.port = std::to_string(sink.port());
  auto r = client.send({"a@x.com", {"b@y.com>\r\nRCPT TO:<c@z.com"}}, "x\r\n");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
  EXPECT_TRUE(sink.connections().empty());
}

}  // namespace
