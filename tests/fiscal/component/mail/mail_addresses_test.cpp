/*
 * Checks how recipient text turns into list entries and how an entry turns into a bare envelope
 * address. The two free functions are tested with tables, then the component is tested for putting
 * the resulting entries in the right list. Splitting leaves blanks around pieces in place, and the
 * envelope step trims them.
 */
#include "fiscal/component/mail/mail_addresses.h"

#include <gtest/gtest.h>

#include "fiscal/component/mail/fyxo_mail.h"

using namespace fiscal::mail;

namespace {

struct SplitCase {
  std::string text, name;
  std::vector<std::string> entries;
};

// A name that is not blank turns off splitting: the whole text goes between the angle brackets as
// one entry. A delimiter inside quotes does not split, and the quotes themselves are dropped.
// Empty text still gives one empty entry.
TEST(MailAddresses, SplitsAtTheFirstDelimiterFoundAndKeepsThePieces) {
  const SplitCase cases[] = {
      {"a@x.com;b@y.com", "", {"a@x.com", "b@y.com"}},
      {"a@x.com, b@y.com", "", {"a@x.com", " b@y.com"}},  // the blank stays with the piece
      {"a@x.com|b@y.com", "", {"a@x.com", "b@y.com"}},
      {"a@x.com;b@y.com,c@z.com", "", {"a@x.com", "b@y.com,c@z.com"}},  // ";" before ","
      {"  a@x.com  ", "", {"a@x.com"}},
      {"a@x.com;", "", {"a@x.com", ""}},
      {"\"Silva; Souza\" <s@x.com>;b@y.com", "", {"Silva; Souza <s@x.com>", "b@y.com"}},
      {"a@x.com", "Fulano", {"\"Fulano\" <a@x.com>"}},
      {"a@x.com;b@y.com", "Fulano", {"\"Fulano\" <a@x.com;b@y.com>"}},
      {"a@x.com;b@y.com", "   ", {"a@x.com", "b@y.com"}},
      {"", "", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitAddresses(c.text, c.name), c.entries) << c.text << " / " << c.name;
}

TEST(MailAddresses, TheEnvelopeTakesTheTrimmedAddressBetweenAngleBrackets) {
  const std::pair<std::string, std::string> cases[] = {
      {"\"Fulano\" <a@x.com>", "a@x.com"},
      {" b@y.com ", "b@y.com"},
      {"Nome < c@z.com >", "c@z.com"},
      {"", ""},
      {"   ", ""},
      {"<>", ""},
  };
  for (const auto& [entry, address] : cases) EXPECT_EQ(EnvelopeAddress(entry), address) << entry;
}

// Each call appends, so the named third recipient follows the two split from the first call.
TEST(MailAddresses, TheComponentAddsEntriesToTheirLists) {
  FyxoMail mail;
  mail.AddAddress("a@x.com;b@y.com");
  mail.AddAddress("c@z.com", "Fulano de Tal");
  mail.AddCC("d@x.com|e@x.com");
  mail.AddReplyTo("r@x.com", "Resposta");
  mail.AddBCC("f@x.com, g@x.com");
  EXPECT_EQ(mail.MIMEMess().ToList, (std::vector<std::string>{"a@x.com", "b@y.com", "\"Fulano de Tal\" <c@z.com>"}));
  EXPECT_EQ(mail.MIMEMess().CCList, (std::vector<std::string>{"d@x.com", "e@x.com"}));
  EXPECT_EQ(mail.ReplyTo(), (std::vector<std::string>{"\"Resposta\" <r@x.com>"}));
  EXPECT_EQ(mail.BCC(), (std::vector<std::string>{"f@x.com", " g@x.com"}));
}

}  // namespace
