// The message the e-mail component builds: part trees, part headers, message header, attachments,
// and the bytes SaveToFile and SaveToStream write. No server is involved.
#include <gtest/gtest.h>

#include <sstream>

#include "fiscal/component/mail/fyxo_mail.h"
#include "mime_reader.h"
#include "platform/codepage.h"
#include "platform/net/mime_message.h"
#include "platform/silent_abort.h"
#include "tests/support/temp_dir.h"

using namespace fiscal;
using namespace fiscal::mail;
using testsupport::ReadPart;
using testsupport::TempDir;

namespace {

// Builds, serialises and parses the message, so the tests check the written bytes and not the
// component's own objects. The order counts: SaveToStream writes what was last built, which is
// nothing on a fresh mail, so SaveToFile has to run first. EXPECT_TRUE is used because ASSERT_TRUE
// needs a function that returns void.
ReadPart built(FyxoMail& mail) {
  mail.SaveToFile("");
  std::ostringstream out;
  EXPECT_TRUE(mail.SaveToStream(out));
  return testsupport::readMime(out.str());
}

// The leaf parts in order, depth first.
void leaves(const ReadPart& p, std::vector<const ReadPart*>& out) {
  // A part without children is a leaf whatever its type, so callers filter by type. The pointers
  // lead into the tree passed in, which must outlive the vector.
  if (p.parts.empty()) out.push_back(&p);
  for (const auto& c : p.parts) leaves(c, out);
}

// One row of the part tree test: the input on the mail, then the outcome. In shape a container is
// written as type[child,child], nested the same way. An empty texts means that no inline text part
// may appear.
struct TreeCase {
  std::string name;
  bool isHtml;
  std::vector<std::string> body, altBody;
  bool attach;
  std::string shape;
  std::vector<std::string> texts;  // decoded text parts, in order
};

// Holds no state, so a case cannot leak bodies or attachments into the next one.
class PartTree : public testing::TestWithParam<TreeCase> {};

// Fills a mail from the row, builds it, then compares the nesting and the decoded bodies
// separately: a right tree with swapped texts fails the second check.
TEST_P(PartTree, FollowsTheBodiesAndTheHtmlSwitch) {
  const auto& c = GetParam();
  TempDir dir;
  // The file is written for each row, also for those that never attach it. TempDir is declared
  // before the mail, so the directory is still there when the mail is destroyed.
  testsupport::writeFile(dir / "nota.pdf", "%PDF-1.4 conteudo");
  FyxoMail mail;
  mail.From = "loja@exemplo.com.br";
  mail.AddAddress("cliente@exemplo.com.br");
  mail.Subject = "Nota";
  mail.IsHTML = c.isHtml;
  mail.Body() = c.body;
  mail.AltBody() = c.altBody;
  if (c.attach) mail.AddAttachment((dir / "nota.pdf").string(), "Nota fiscal", adAttachment);
  ReadPart m = built(mail);
  EXPECT_EQ(m.shape(), c.shape);
  std::vector<const ReadPart*> parts;
  leaves(m, parts);
  std::vector<std::string> texts;
  // The exact match on "inline" picks the bodies alone. An attached text file would have a
  // filename after its disposition and drop out even though its type starts with text/.
  for (auto* p : parts)
    if (p->type().rfind("text/", 0) == 0 && p->field("content-disposition") == "inline") texts.push_back(p->decoded());
  EXPECT_EQ(texts, c.texts);
}

// Without HTML there is one text part at most: AltBody when it is filled, else Body. HTML with
// both bodies gives an alternative whose plain text comes first, since MIME orders alternatives
// from least to most preferred, and the attachment sits beside the HTML inside a related part.
// HTML without AltBody falls back to a flat mixed message. Each body line ends in CRLF, the last
// one too.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartTree,
    testing::Values(TreeCase{"OnlyAltBodyNotHtml",
                             false,
                             {},
                             {"texto simples"},
                             false,
                             "multipart/mixed[text/plain]",
                             {"texto simples\r\n"}},
                    TreeCase{"OnlyBodyNotHtmlBecomesTheTextPart",
                             false,
                             {"linha 1", "linha 2"},
                             {},
                             false,
                             "multipart/mixed[text/plain]",
                             {"linha 1\r\nlinha 2\r\n"}},
                    TreeCase{"BothBodiesNotHtmlSendsTheAltBody",
                             false,
                             {"corpo"},
                             {"alternativo"},
                             true,
                             "multipart/mixed[text/plain,application/pdf]",
                             {"alternativo\r\n"}},
                    TreeCase{"HtmlWithBothBodiesAndAnAttachment",
                             true,
                             {"<p>Olá</p>"},
                             {"Olá"},
                             true,
                             "multipart/alternative[text/plain,multipart/related[text/html,application/pdf]]",
                             {"Olá\r\n", "<p>Olá</p>\r\n"}},
                    TreeCase{"HtmlWithoutAltBody",
                             true,
                             {"<b>x</b>"},
                             {},
                             true,
                             "multipart/mixed[text/html,application/pdf]",
                             {"<b>x</b>\r\n"}},
                    TreeCase{"NoBodyOnlyAnAttachment", false, {}, {}, true, "multipart/mixed[application/pdf]", {}}),
    [](const auto& caso) { return caso.param.name; });

// Leaves DefaultCharset alone, so the parts show the UTF-8 default, and uses accented text so that
// a wrong conversion would change the decoded bytes.
TEST(FyxoMailParts, TextPartsCarryTheirDescriptionDispositionCharsetAndBase64) {
  FyxoMail mail;
  mail.From = "loja@exemplo.com.br";
  mail.IsHTML = true;
  mail.Body() = {"<p>ação</p>"};
  mail.AltBody() = {"ação"};
  ReadPart m = built(mail);
  // The container carries a charset parameter too, as does the nested one checked below.
  EXPECT_EQ(m.param("content-type", "charset"), "UTF-8");
  // An assertion, because the lines below index into parts and a missing one would be read out of
  // range.
  ASSERT_EQ(m.parts.size(), 2u);
  const ReadPart& text = m.parts[0];
  EXPECT_EQ(text.field("content-type"), "text/plain; charset=UTF-8");
  EXPECT_EQ(text.field("content-description"), "Message text");
  EXPECT_EQ(text.field("content-disposition"), "inline");
  EXPECT_EQ(text.field("content-transfer-encoding"), "base64");
  EXPECT_EQ(m.parts[1].param("content-type", "charset"), "UTF-8");
  // The HTML is one level deeper than the plain text: parts[1] is the container made for it, even
  // with no attachment to hold.
  const ReadPart& html = m.parts[1].parts.at(0);
  EXPECT_EQ(html.field("content-type"), "text/html; charset=UTF-8");
  EXPECT_EQ(html.field("content-description"), "HTML text");
  EXPECT_EQ(html.field("content-disposition"), "inline");
  EXPECT_EQ(html.decoded(), "<p>ação</p>\r\n");
}

// Text goes in as UTF-8 and must leave in the charset the part declares; changing the label
// without the bytes would fail here.
TEST(FyxoMailParts, TextIsConvertedToTheDeclaredCharset) {
  FyxoMail mail;
  mail.From = "loja@exemplo.com.br";
  mail.DefaultCharset = CP1252;
  mail.AltBody() = {"ação"};
  mail.Subject = "Situação";
  ReadPart m = built(mail);
  EXPECT_EQ(m.parts.at(0).field("content-type"), "text/plain; charset=windows-1252");
  // In windows-1252 the four letters take four bytes, against six in UTF-8, so the comparison
  // tells the two encodings apart.
  EXPECT_EQ(m.parts.at(0).decoded(), platform::utf8ToCp1252("ação\r\n"));
  // The subject is converted first and then put in base64, inside an encoded word that names the
  // same charset.
  EXPECT_EQ(m.field("subject"),
            "=?windows-1252?B?" + platform::net::base64Encode(platform::utf8ToCp1252("Situação")) + "?=");
}

// Attaches five files with no description and checks what is derived from the file name alone.
TEST(FyxoMailParts, AttachmentsTakeTheirNameMediaTypeDispositionAndContent) {
  TempDir dir;
  struct Att {
    std::string file;
    TMailAttachmentDisposition disposition;
    std::string type;
    std::string disp;
  };
  // The rows cover an upper-case extension, which still maps to its type, an unknown extension and
  // a name with none. The last two fall back to application/octet-stream. The disposition keeps
  // the name's spelling.
  const Att atts[] = {
      {"35240112345678000190550010000000011000000010-nfe.xml", adAttachment, "text/xml",
       "attachment; filename=\"35240112345678000190550010000000011000000010-nfe.xml\""},
      {"DANFE.PDF", adInline, "application/pdf", "inline; filename=\"DANFE.PDF\""},
      {"notas.zip", adAttachment, "application/zip", "attachment; filename=\"notas.zip\""},
      {"dados.xyz", adAttachment, "application/octet-stream", "attachment; filename=\"dados.xyz\""},
      {"LEIAME", adAttachment, "application/octet-stream", "attachment; filename=\"LEIAME\""},
  };
  FyxoMail mail;
  mail.From = "loja@exemplo.com.br";
  // The length is passed because the text starts with a NUL, where a plain C string would end at
  // once. The 11 bytes also hold a control byte, a non-ASCII byte and a line with a single dot,
  // which must all come back unchanged.
  std::string binary("\0\x01\xff\r\n.\r\nfim", 11);
  for (const auto& a : atts) {
    // All files start with the same bytes, so the media type can come from the name only.
    // Appending the name makes each content different, which exposes swapped parts.
    testsupport::writeFile(dir / a.file, binary + a.file);
    mail.AddAttachment((dir / a.file).string(), "", a.disposition);
  }
  ReadPart m = built(mail);
  // With no body set the attachments are the sole parts, so the index in atts is the index in the
  // message.
  ASSERT_EQ(m.parts.size(), std::size(atts));
  for (size_t i = 0; i < std::size(atts); ++i) {
    SCOPED_TRACE(atts[i].file);
    const ReadPart& p = m.parts[i];
    EXPECT_EQ(p.field("content-type"), atts[i].type);
    EXPECT_EQ(p.field("content-disposition"), atts[i].disp);
    EXPECT_EQ(p.field("content-description"), atts[i].file);  // the file name when none is given
    EXPECT_EQ(p.field("content-transfer-encoding"), "base64");
    EXPECT_EQ(p.field("content-id"), "");
    EXPECT_EQ(p.decoded(), binary + atts[i].file);
  }
}

// A Content-ID depends on two things: the HTML must refer to the description, and the message must
// be HTML.
TEST(FyxoMailParts, AnAttachmentTheHtmlRefersToGetsItsDescriptionAsContentId) {
  FyxoMail mail;
  mail.From = "loja@exemplo.com.br";
  mail.IsHTML = true;
  // The reference is written CID:Logo while the description is "logo": the match ignores case, and
  // the id keeps the description's spelling.
  mail.Body() = {"<img src=\"CID:Logo\">"};
  std::istringstream logo("png"), other("txt");
  mail.AddAttachment(&logo, "logo", adInline);
  mail.AddAttachment(&other, "outro", adAttachment);
  ReadPart m = built(mail);
  ASSERT_EQ(m.parts.size(), 3u);
  EXPECT_EQ(m.parts[1].field("content-id"), "<logo>");
  EXPECT_EQ(m.parts[2].field("content-id"), "");

  // The same reference and attachment in a plain text message, so the HTML switch is what differs.
  FyxoMail plain;
  plain.From = "loja@exemplo.com.br";
  plain.AltBody() = {"cid:logo"};
  std::istringstream again("png");
  plain.AddAttachment(&again, "logo", adInline);
  // Part 0 is the text body, so the attachment is part 1.
  EXPECT_EQ(built(plain).parts.at(1).field("content-id"), "");  // only an HTML message refers to parts
}

// A fixed clock makes the generated name predictable: 14:05:09 and 7 milliseconds give 140509007,
// with the milliseconds padded to three digits and no date.
TEST(FyxoMailParts, AStreamWithoutDescriptionIsNamedAfterTheClock) {
  platform::FixedClock clock(platform::DateTime(2024, 3, 9, 14, 5, 9, 7));
  FyxoMail mail(clock);
  mail.From = "loja@exemplo.com.br";
  std::istringstream data("conteudo");
  // Reading from this position would give "teudo", which the Stream check below would catch.
  data.seekg(3);  // read from the start all the same
  // Neither description nor disposition is passed, so the checks below also pin the adInline
  // default.
  mail.AddAttachment(&data);
  ASSERT_EQ(mail.Attachments().Count(), 1u);
  EXPECT_EQ(mail.Attachments()[0].FileName, "file_140509007");
  EXPECT_EQ(mail.Attachments()[0].Description, "file_140509007");
  EXPECT_EQ(mail.Attachments()[0].Disposition, adInline);
  EXPECT_EQ(mail.Attachments()[0].Stream(), "conteudo");
  ReadPart m = built(mail);
  // The generated name has no extension, hence the fallback media type.
  EXPECT_EQ(m.parts.at(0).field("content-type"), "application/octet-stream");
  EXPECT_EQ(m.parts.at(0).field("content-disposition"), "inline; filename=\"file_140509007\"");
}

// Without a handler the component throws its own exception. A handler that clears throwIt still
// does not let the call return: SilentAbort is thrown in its place, so callers must expect an
// exception both ways.
TEST(FyxoMailParts, BadAttachmentsGiveTheirMessagesOrASilentAbortWhenTheHandlerSaysSo) {
  FyxoMail mail;
  try {
    mail.AddAttachment("/nao/existe/nota.pdf");
    // Reached if nothing was thrown; without it a missing exception would pass unnoticed.
    FAIL();
  } catch (const EFyxoMailException& e) {
    EXPECT_STREQ(e.what(), "Add Attachment: File not Exists.");
  }
  try {
    mail.AddAttachment(static_cast<std::istream*>(nullptr));
    FAIL();
  } catch (const EFyxoMailException& e) {
    EXPECT_STREQ(e.what(), "Add Attachment: Access Violation.");
  }
  // Captured by reference, so it has to live as long as the handler may be called.
  std::string told;
  mail.OnMailException = [&](FyxoMail&, const std::exception& e, bool& throwIt) {
    told = e.what();
    throwIt = false;
  };
  EXPECT_THROW(mail.AddAttachment(static_cast<std::istream*>(nullptr), "x", adInline), platform::SilentAbort);
  EXPECT_EQ(told, "Add Attachment: Access Violation.");
  // None of the three failed calls may leave a half-added entry behind.
  EXPECT_EQ(mail.Attachments().Count(), 0u);
}

// Sets each address list and receipt switch once, then builds three times to show that the header
// is made afresh.
TEST(FyxoMailHeader, WritesSenderRecipientsReplyToMailerAndReceiptRequests) {
  FyxoMail mail;
  mail.From = "loja@exemplo.com.br";
  mail.FromName = "Loja Exemplo";
  // A semicolon separates recipients in one call; the header joins them with a comma and a blank.
  mail.AddAddress("a@exemplo.com.br;b@exemplo.com.br");
  mail.AddCC("c@exemplo.com.br", "Contador");
  mail.AddBCC("oculto@exemplo.com.br");
  mail.AddReplyTo("resposta@exemplo.com.br");
  mail.Subject = "Nota 123";
  mail.ReadingConfirmation = true;
  mail.DeliveryConfirmation = true;
  mail.Priority = MP_high;
  ReadPart m = built(mail);
  EXPECT_EQ(m.field("from"), "\"Loja Exemplo\" <loja@exemplo.com.br>");
  EXPECT_EQ(m.field("to"), "a@exemplo.com.br, b@exemplo.com.br");
  EXPECT_EQ(m.field("cc"), "\"Contador\" <c@exemplo.com.br>");
  // The blind copy was added above but must not show in the header, where the other recipients
  // would read it.
  EXPECT_EQ(m.field("bcc"), "");
  EXPECT_EQ(m.field("reply-to"), "resposta@exemplo.com.br");
  EXPECT_EQ(m.field("subject"), "Nota 123");
  EXPECT_EQ(m.field("x-mailer"), "Synapse - FyxoMail");
  EXPECT_EQ(m.field("x-priority"), "1 (Highest)");
  EXPECT_FALSE(m.field("date").empty());
  // Walks the raw field list, because looking a field up by name would show neither a repeat nor
  // the order of the two.
  std::vector<std::string> order;
  for (const auto& [k, v] : m.fields)
    if (k == "return-receipt-to" || k == "disposition-notification-to") order.push_back(k + "=" + v);
  const std::string from = "\"Loja Exemplo\" <loja@exemplo.com.br>";
  EXPECT_EQ(order, (std::vector<std::string>{"return-receipt-to=" + from, "disposition-notification-to=" + from}));
  // A second build does not repeat them.
  m = built(mail);
  // Emptied so that the count covers the second build alone; receipt fields piling up on the mail
  // would give four.
  order.clear();
  for (const auto& [k, v] : m.fields)
    if (k == "return-receipt-to" || k == "disposition-notification-to") order.push_back(k);
  EXPECT_EQ(order.size(), 2u);
  // A name of blanks counts as no name: the address then stands bare, without quotes or angle
  // brackets.
  mail.FromName = "  ";
  EXPECT_EQ(built(mail).field("from"), "loja@exemplo.com.br");
}

// Two defences against line breaks are checked: a subject is encoded, while an address holding one
// is refused.
TEST(FyxoMailHeader, EncodesNonAsciiWordsAndKeepsLineBreaksOutOfTheHeader) {
  FyxoMail mail;
  mail.From = "loja@exemplo.com.br";
  mail.FromName = "Padaria São João";
  mail.AddAddress("cliente@exemplo.com.br", "José");
  // Written out raw, the text after the line break would become a Bcc field of its own.
  mail.Subject = "Nota\r\nBcc: intruso@exemplo.com";
  ReadPart m = built(mail);
  EXPECT_EQ(m.field("bcc"), "");
  // The line break is kept as data inside the base64, so the whole subject is one encoded word.
  EXPECT_EQ(m.field("subject"), "=?UTF-8?B?" + platform::net::base64Encode("Nota\r\nBcc: intruso@exemplo.com") + "?=");
  EXPECT_EQ(m.field("from"),
            "=?UTF-8?B?" + platform::net::base64Encode("Padaria São João") + "?= <loja@exemplo.com.br>");
  EXPECT_EQ(m.field("to"), "=?UTF-8?B?" + platform::net::base64Encode("José") + "?= <cliente@exemplo.com.br>");

  // The unary plus turns each lambda into a plain function pointer; without it the three would
  // have different types and the braced list would not compile. The inputs cover CRLF, a lone LF
  // and a lone CR.
  for (auto add : {+[](FyxoMail& f) { f.AddAddress("a@x.com\r\nRCPT TO:<b@y.com>"); },
                   +[](FyxoMail& f) { f.AddCC("a@x.com\n", "Nome"); }, +[](FyxoMail& f) { f.AddBCC("a@x.com\rb"); }}) {
    FyxoMail f;
    EXPECT_THROW(add(f), EFyxoMailException);
    // The refusal must come before anything is stored, so the list stays empty after the
    // exception.
    EXPECT_TRUE(f.MIMEMess().ToList.empty() && f.MIMEMess().CCList.empty() && f.BCC().empty());
  }
  FyxoMail bad;
  // From is a plain member that takes any text, so the check can come no earlier than the build.
  bad.From = "loja@exemplo.com.br\r\nX: y";
  EXPECT_THROW(bad.SaveToFile(""), EFyxoMailException);
}

// SaveToStream hands out the last build and makes none itself; an unbuilt mail is an empty
// success, not a failure.
TEST(FyxoMailSave, StreamIsEmptyBeforeAnyBuildAndHoldsTheFileBytesAfterSaveToFile) {
  TempDir dir;
  FyxoMail mail;
  std::ostringstream before;
  EXPECT_TRUE(mail.SaveToStream(before));
  EXPECT_EQ(before.str(), "");
  mail.From = "loja@exemplo.com.br";
  mail.AddAddress("cliente@exemplo.com.br");
  mail.AltBody() = {"texto"};
  mail.SaveToFile((dir / "mensagem.eml").string());
  std::ostringstream after;
  EXPECT_TRUE(mail.SaveToStream(after));
  EXPECT_EQ(after.str(), testsupport::readFile(dir / "mensagem.eml"));
  // The CRLF on both sides proves a complete header line, not a piece of some other text.
  EXPECT_NE(after.str().find("\r\nX-Mailer: Synapse - FyxoMail\r\n"), std::string::npos);

  std::ostringstream broken;
  // With badbit set the stream refuses output, and the failure comes back as false and not as an
  // exception.
  broken.setstate(std::ios::badbit);
  EXPECT_FALSE(mail.SaveToStream(broken));
}

// Pins the defaults callers get without setting anything, then the lower bound of Attempts.
TEST(FyxoMailSettings, DefaultsAndTheAttemptsRule) {
  FyxoMail mail;
  EXPECT_EQ(mail.Attempts(), 3);
  EXPECT_EQ(mail.Priority, MP_normal);
  EXPECT_EQ(mail.DefaultCharset, UTF_8);
  EXPECT_EQ(mail.IDECharset, CP1252);
  EXPECT_EQ(mail.SSLType(), LT_all);
  EXPECT_EQ(mail.TimeOut, 0);
  EXPECT_FALSE(mail.ReadingConfirmation || mail.DeliveryConfirmation || mail.IsHTML || mail.UseThread);
  // Pairs of value written and value kept. Anything below 1 becomes 1, so -5 gives 1 and a send
  // has at least one try; 255 is kept as it is.
  const std::pair<int, int> cases[] = {{0, 1}, {-5, 1}, {1, 1}, {5, 5}, {255, 255}};
  for (auto [written, stored] : cases) {
    mail.setAttempts(written);
    EXPECT_EQ(mail.Attempts(), stored) << written;
  }
}

// Gives the source values that differ from the defaults, so that a setting Assign forgets shows up
// as a default in the copy.
TEST(FyxoMailAssign, CopiesSettingsAndMessageIncludingTlsTimeOutAndDeliveryConfirmation) {
  TempDir dir;
  testsupport::writeFile(dir / "a.pdf", "pdf");
  FyxoMail source;
  source.setHost("smtp.exemplo.com.br");
  source.setPort("587");
  source.setUsername("u");
  source.setPassword("p");
  source.setSetTLS(true);
  source.setSSLType(LT_TLSv1_2);
  source.TimeOut = 1500;
  source.DeliveryConfirmation = true;
  source.ReadingConfirmation = true;
  source.IsHTML = true;
  source.setAttempts(7);
  source.From = "loja@exemplo.com.br";
  source.FromName = "Loja";
  source.Subject = "Assunto";
  source.Tag = 9;
  source.AddAddress("a@exemplo.com.br");
  source.AddCC("c@exemplo.com.br");
  source.AddBCC("b@exemplo.com.br");
  source.AddReplyTo("r@exemplo.com.br");
  source.Body() = {"<p>x</p>"};
  source.AltBody() = {"x"};
  source.AddAttachment((dir / "a.pdf").string());
  FyxoMail copy;
  // Old content in the target: Assign has to replace the body, since appending would leave this
  // line in front.
  copy.Body() = {"antigo"};
  copy.Assign(&source);
  EXPECT_EQ(copy.Host(), "smtp.exemplo.com.br");
  EXPECT_EQ(copy.Port(), "587");
  EXPECT_EQ(copy.Username(), "u");
  EXPECT_EQ(copy.Password(), "p");
  EXPECT_TRUE(copy.SetTLS());
  EXPECT_EQ(copy.SSLType(), LT_TLSv1_2);
  EXPECT_EQ(copy.TimeOut, 1500);
  EXPECT_TRUE(copy.DeliveryConfirmation);
  EXPECT_TRUE(copy.ReadingConfirmation && copy.IsHTML);
  EXPECT_EQ(copy.Attempts(), 7);
  EXPECT_EQ(copy.FromName, "Loja");
  EXPECT_EQ(copy.Subject, "Assunto");
  EXPECT_EQ(copy.Tag, 9);
  EXPECT_EQ(copy.MIMEMess().ToList, source.MIMEMess().ToList);
  EXPECT_EQ(copy.MIMEMess().CCList, source.MIMEMess().CCList);
  EXPECT_EQ(copy.BCC(), source.BCC());
  EXPECT_EQ(copy.ReplyTo(), source.ReplyTo());
  EXPECT_EQ(copy.Body(), source.Body());
  EXPECT_EQ(copy.AltBody(), source.AltBody());
  ASSERT_EQ(copy.Attachments().Count(), 1u);
  // The attachment's content is compared as well as the count, because a copied entry without its
  // bytes would still count as one.
  EXPECT_EQ(copy.Attachments()[0].Stream(), "pdf");
  try {
    copy.Assign(nullptr);
    FAIL();
  } catch (const EFyxoMailException& e) {
    EXPECT_STREQ(e.what(), "Source must be TFyxoMail");
  }
}

}  // namespace
