// Building the message of the e-mail component: header fields and the part tree, encoded once by
// the platform's MIME writer and kept as the message "as last built".

#include <ctime>
#include <filesystem>

#include "fiscal/component/mail/fyxo_mail.h"
#include "fiscal/component/mail/mail_addresses.h"
#include "platform/codepage.h"
#include "platform/net/mime_message.h"
#include "platform/text.h"

namespace fiscal::mail {

namespace {

using platform::net::MimeField;
using platform::net::MimePart;

constexpr const char* kMailer = "Synapse - FyxoMail";

// Extensions are held in lower case without the dot, the form mediaType compares with.
struct MediaType {
  const char* extension;
  const char* type;
};

// Media types of the files the program mails, by extension; anything else is octet-stream.
constexpr MediaType kMediaTypes[] = {
    {"pdf", "application/pdf"},
    {"xml", "text/xml"},
    {"zip", "application/zip"},
    {"txt", "text/plain"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"csv", "text/csv"},
    {"json", "application/json"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"bmp", "image/bmp"},
    {"gz", "application/gzip"},
    {"7z", "application/x-7z-compressed"},
    {"rar", "application/vnd.rar"},
    {"p7s", "application/pkcs7-signature"},
};

// The extension loses its dot and is lowered before the lookup: "Nota.PDF" gives "pdf" and so
// application/pdf. A name without an extension, or ending in a bare dot, falls through to
// octet-stream.
std::string mediaType(const std::string& fileName) {
  std::string ext = std::filesystem::path(fileName).extension().string();
  if (ext.size() > 1) {
    ext = platform::lower(ext.substr(1));
    for (const auto& m : kMediaTypes)
      if (ext == m.extension) return m.type;
  }
  return "application/octet-stream";
}

// RFC 5322 date with the local offset of that moment.
std::string rfc5322Date(const platform::DateTime& dt) {
  // Fixed English names, because the mail date format requires them and strftime would follow the
  // process locale.
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  tm.tm_year = dt.date.year - 1900;
  tm.tm_mon = dt.date.month - 1;
  tm.tm_mday = dt.date.day;
  tm.tm_hour = dt.time.hour;
  tm.tm_min = dt.time.minute;
  tm.tm_sec = dt.time.second;
  // A negative value makes mktime work out whether summer time applies at that date.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  // The way through time_t and back supplies tm_gmtoff for the message's own moment, which can
  // differ from the offset in force at another time of the year.
  std::tm local{};
  localtime_r(&t, &local);
  // tm_gmtoff is in seconds east of UTC: -10800 becomes -180 minutes, then sign '-' and 180,
  // printed as -0300. The sign is taken off first so that the division and remainder work on a
  // positive number.
  long offset = local.tm_gmtoff / 60;
  char sign = offset < 0 ? '-' : '+';
  offset = offset < 0 ? -offset : offset;
  char buf[64];
  // The month index is shifted by 11 modulo 12, so 1 gives "Jan" and 12 gives "Dec"; the modulo
  // also keeps a zero month inside the table.
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[(dt.date.dayOfWeek() + 6) % 7],
                dt.date.day, months[(dt.date.month + 11) % 12], dt.date.year, dt.time.hour, dt.time.minute,
                dt.time.second, sign, offset / 60, offset % 60);
  return buf;
}

// Address entries as one header value, folded before an entry once the line grows long.
std::string addressList(const std::vector<std::string>& entries, const char* iconv, const std::string& mime) {
  std::string out;
  size_t lineLength = 0;
  for (const auto& e : entries) {
    std::string a = HeaderAddress(e, iconv, mime);
    if (a.empty()) continue;
    if (!out.empty()) {
      out += ",";
      // The break goes after the comma and before the space, because a folded header line must
      // begin with white space. After a 40-character entry lineLength is 42, so a 35-character one
      // makes 77 and moves to a new line. An entry is never split, however long.
      if (lineLength + a.size() > 72) {
        out += "\r\n";
        lineLength = 0;
      }
      out += " ";
    }
    out += a;
    lineLength += a.size() + 2;
  }
  return out;
}

std::string quotedParameter(const std::string& value, const char* iconv, const std::string& mime) {
  // The text is converted to the declared charset before encoding, because the encoded words carry
  // that charset's name as their label.
  if (platform::net::needsHeaderEncoding(value))
    return "\"" + platform::net::encodeHeaderWords(platform::convertCodePage(value, "UTF-8", iconv), mime) + "\"";
  std::string out = "\"";
  for (char ch : value) {
    // Quotes and backslashes get a backslash so they cannot end the quoted value early: a"b is
    // written as "a\"b".
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

}  // namespace

// Each line gets its own CR LF, the last included, so two lines "a" and "b" give "a\r\nb\r\n".
std::string FyxoMail::EncodeText(const std::vector<std::string>& lines) const {
  std::string text;
  for (const auto& l : lines) {
    text += l;
    text += "\r\n";
  }
  // The program holds its text in UTF-8; the part carries it in the charset it declares.
  if (DefaultCharset == UTF_8) return text;
  return platform::convertCodePage(text, "UTF-8", IconvCharsetName(DefaultCharset));
}

// OnBeforeMailProcess runs before anything is read, so its handler can still change recipients,
// text or attachments. arqMIMe_ is replaced only at the end; an exception on the way leaves the
// previously built message in place.
void FyxoMail::BuildMimeMess() {
  if (OnBeforeMailProcess) OnBeforeMailProcess(*this);
  MailProcess(pmsStartProcess);
  MailProcess(pmsConfigHeaders);

  const std::string charset = MimeCharsetName(DefaultCharset);
  const char* iconv = IconvCharsetName(DefaultCharset);
  auto word = [&](const std::string& text) {
    if (!platform::net::needsHeaderEncoding(text)) return text;
    return platform::net::encodeHeaderWords(platform::convertCodePage(text, "UTF-8", iconv), charset);
  };

  // From is a public field that does not pass through AddEntries, so its line breaks are checked
  // here, before it enters the header.
  if (HasLineBreak(From))
    DoException(
        std::make_exception_ptr(EFyxoMailException("Invalid e-mail address: an address cannot hold a line break")));
  const std::string from =
      platform::trim(FromName).empty() ? From : HeaderAddress("\"" + FromName + "\" <" + From + ">", iconv, charset);
  header_.Date = clock_->now();
  header_.XMailer = kMailer;
  // The receipt requests go first among the custom headers, the delivery one before the reading
  // one; a second build does not repeat them.
  std::erase_if(header_.CustomHeaders, [](const std::string& h) {
    // rfind with position 0 is a prefix test; a header that merely mentions these names in its
    // value is kept.
    return h.rfind("Disposition-Notification-To:", 0) == 0 || h.rfind("Return-Receipt-To:", 0) == 0;
  });
  if (ReadingConfirmation)
    header_.CustomHeaders.insert(header_.CustomHeaders.begin(), "Disposition-Notification-To: " + from);
  if (DeliveryConfirmation) header_.CustomHeaders.insert(header_.CustomHeaders.begin(), "Return-Receipt-To: " + from);

  platform::net::MimeMessage mess;
  auto& h = mess.header;
  h.push_back({"Date", rfc5322Date(header_.Date)});
  h.push_back({"From", from});
  // An empty list produces no field at all. The blind copies get no field either, since every
  // recipient could read it; SendMail puts them only in the envelope.
  if (auto to = addressList(header_.ToList, iconv, charset); !to.empty()) h.push_back({"To", to});
  if (auto cc = addressList(header_.CCList, iconv, charset); !cc.empty()) h.push_back({"Cc", cc});
  h.push_back({"Subject", word(Subject)});
  if (auto replyTo = addressList(replyTo_, iconv, charset); !replyTo.empty()) h.push_back({"Reply-To", replyTo});
  if (!header_.Organization.empty()) h.push_back({"Organization", word(header_.Organization)});
  h.push_back({"X-Mailer", header_.XMailer});
  if (Priority == MP_high) h.push_back({"X-Priority", "1 (Highest)"});
  if (Priority == MP_low) h.push_back({"X-Priority", "5 (Lowest)"});
  for (const auto& custom : header_.CustomHeaders) {
    // The split is at the first colon, so "X-Ref: a:b" keeps "a:b" as its value. A line without a
    // colon is skipped.
    size_t colon = custom.find(':');
    if (colon == std::string::npos) continue;
    h.push_back({custom.substr(0, colon), platform::trim(std::string_view(custom).substr(colon + 1))});
  }

  MailProcess(pmsAddingMimeParts);
  // With both texts the tree is alternative, holding the plain text and a related part with the
  // HTML and the attachments. Otherwise everything sits directly under a mixed root.
  const bool alternative = IsHTML && !body_.empty() && !altBody_.empty();
  mess.root.contentType =
      std::string(alternative ? "multipart/alternative" : "multipart/mixed") + "; charset=" + charset;
  auto textPart = [&](const char* type, const char* description, const std::vector<std::string>& lines) {
    MimePart p;
    p.contentType = std::string(type) + "; charset=" + charset;
    p.fields = {{"Content-Description", description}, {"Content-Disposition", "inline"}};
    p.transferEncoding = "base64";
    p.content = std::make_shared<const std::string>(EncodeText(lines));
    return p;
  };
  // A plain message whose text was put only in the body still carries it as its text part.
  const std::vector<std::string>& plain = !altBody_.empty() ? altBody_ : (!IsHTML ? body_ : altBody_);
  // The plain text must come before the HTML, because mail readers take the last alternative they
  // can show as the preferred one.
  if (!plain.empty()) mess.root.parts.push_back(textPart("text/plain", "Message text", plain));
  MimePart* parent = &mess.root;
  if (alternative) {
    MimePart related;
    related.contentType = "multipart/related; charset=" + charset;
    mess.root.parts.push_back(std::move(related));
    // The pointer is taken after the push because growing the vector can move its elements.
    // Nothing more may be added to root.parts while it is in use.
    parent = &mess.root.parts.back();
  }
  // Stays empty without an HTML body, so no attachment then gets a Content-ID. Both sides of the
  // search are lowered, so "cid:Logo" finds the description "logo".
  std::string htmlLower;
  if (IsHTML && !body_.empty()) {
    parent->parts.push_back(textPart("text/html", "HTML text", body_));
    for (const auto& l : body_) htmlLower += platform::lower(l) + "\n";
  }
  for (size_t i = 0; i < attachments_.Count(); ++i) {
    const auto& a = attachments_[i];
    // Only the last path component goes out, not the sender's folders. For a stream this name is
    // its description, so one called "nota.pdf" is typed as PDF.
    const std::string name = std::filesystem::path(a.FileName).filename().string();
    MimePart p;
    p.contentType = mediaType(name);
    p.fields.push_back({"Content-Description", word(a.Description)});
    p.fields.push_back({"Content-Disposition", std::string(a.Disposition == adInline ? "inline" : "attachment") +
                                                   "; filename=" + quotedParameter(name, iconv, charset)});
    // An HTML body that refers to the attachment ("cid:" + its description) finds it by this id.
    if (IsHTML && !a.Description.empty() && htmlLower.find(":" + platform::lower(a.Description)) != std::string::npos)
      p.fields.push_back({"Content-ID", "<" + word(a.Description) + ">"});
    p.transferEncoding = "base64";
    p.content = a.Content();
    parent->parts.push_back(std::move(p));
  }
  arqMIMe_ = mess.encode();
}

}  // namespace fiscal::mail
