/*
 * Sends one ready-made message through a fresh curl handle per call. send() checks the addresses,
 * turns the settings into curl options and blocks in curl_easy_perform, during which curl calls
 * back on the same thread: onRead supplies the message bytes, onProgress polls for an abort, and
 * onDebug passes the dialogue to the observer line by line. The callbacks reach their state
 * through raw pointers, so the data and the observer must outlive the call. Failures come back in
 * the result rather than as exceptions from curl.
 */
#include "platform/net/smtp_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "platform/net/curl_global.h"

namespace platform::net {

namespace {

struct Upload {
  std::string_view data;
  size_t pos = 0;
  SmtpObserver* observer = nullptr;
};

size_t onRead(char* buffer, size_t size, size_t n, void* user) {
  auto* up = static_cast<Upload*>(user);
  // Checked before copying, so an abort requested during the dialogue stops the next piece of the
  // message from going out.
  if (up->observer && up->observer->abortRequested()) return CURL_READFUNC_ABORT;
  size_t take = std::min(size * n, up->data.size() - up->pos);
  std::copy_n(up->data.data() + up->pos, take, buffer);
  up->pos += take;
  return take;
}

// Covers the stretches where curl waits for the server and onRead is not called; a nonzero return
// ends the transfer.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* observer = static_cast<SmtpObserver*>(user);
  return observer && observer->abortRequested() ? 1 : 0;
}

// Splits what curl reports into lines without their CR LF.
template <typename F>
void eachLine(std::string_view text, F&& f) {
  // A last piece without a line feed is passed on too: "a\r\nb" yields "a" and then "b".
  while (!text.empty()) {
    size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    f(line);
    if (eol == std::string_view::npos) break;
    text.remove_prefix(eol + 1);
  }
}

// Just the command and reply lines are forwarded; message data and curl's own remarks fall
// through. The text has no terminating zero, and the views handed to the observer are valid only
// during the call.
int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* observer = static_cast<SmtpObserver*>(user);
  if (!observer) return 0;
  std::string_view text(data, size);
  if (type == CURLINFO_HEADER_OUT)
    eachLine(text, [&](std::string_view line) {
      if (!line.empty()) observer->commandSent(line);
    });
  else if (type == CURLINFO_HEADER_IN)
    eachLine(text, [&](std::string_view line) {
      if (!line.empty()) observer->replyReceived(line);
    });
  return 0;
}

// Combining a minimum with the matching maximum pins the version; either one alone would leave the
// other end open.
long sslVersion(SmtpTlsVersion v) {
  switch (v) {
    case SmtpTlsVersion::Tls1_0:
      return static_cast<long>(CURL_SSLVERSION_TLSv1_0) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_0);
    case SmtpTlsVersion::Tls1_1:
      return static_cast<long>(CURL_SSLVERSION_TLSv1_1) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_1);
    case SmtpTlsVersion::Tls1_2:
      return static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2);
    case SmtpTlsVersion::Tls1_3:
      return static_cast<long>(CURL_SSLVERSION_TLSv1_3) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3);
    case SmtpTlsVersion::Any: break;
  }
  return CURL_SSLVERSION_DEFAULT;
}

// A zero byte counts as well, because the strings go to curl through c_str() and would be cut
// short there.
bool hasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n", 0) != std::string_view::npos || s.find('\0') != std::string_view::npos;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

std::string SmtpClient::url() const {
  std::string host = settings.host;
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  std::string u = (settings.implicitTls ? "smtps://" : "smtp://") + host;
  if (!settings.port.empty()) u += ":" + settings.port;
  return u;
}

SmtpResult SmtpClient::send(const SmtpEnvelope& envelope, std::string_view data, SmtpObserver* observer) const {
  SmtpResult out;
  // An address with a line break would let a caller add commands of its own to the dialogue.
  bool unsafe = hasLineBreak(envelope.from) || hasLineBreak(settings.host) || hasLineBreak(settings.port);
  for (const auto& r : envelope.recipients) unsafe = unsafe || hasLineBreak(r);
  if (unsafe) {
    out.error = "Line break in an SMTP address or host";
    return out;
  }
  ensureCurlGlobalInit();
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  CURL* c = handle.get();
  if (!c) {
    out.error = "curl could not be started";
    return out;
  }
  char errbuf[CURL_ERROR_SIZE] = {0};
  const long timeout = settings.timeoutMs > 0 ? settings.timeoutMs : kDefaultSmtpTimeoutMs;
  const std::string target = url();
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_URL, target.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);  // QUIT goes out before the transfer returns
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeout);
  // Rounds up to whole seconds: 1500 ms gives 2, and 500 ms gives 1 where plain division would
  // give 0 and lose the limit.
  const long seconds = (timeout + 999) / 1000;
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);  // a peer that stops reading the data
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, seconds);
  curl_easy_setopt(c, CURLOPT_USE_SSL,
                   settings.startTls ? static_cast<long>(CURLUSESSL_ALL) : static_cast<long>(CURLUSESSL_NONE));
  curl_easy_setopt(c, CURLOPT_SSLVERSION, sslVersion(settings.tlsVersion));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, settings.verifyPeer ? 1L : 0L);
  // The value 2 requires the certificate to name the host; both checks are switched together.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, settings.verifyPeer ? 2L : 0L);
  if (!settings.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, settings.caFile.c_str());
  if (!settings.username.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, settings.username.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, settings.password.c_str());
  }
  // An empty sender yields "<>", the null reverse path. The temporary string is enough because
  // curl copies string options.
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + envelope.from + ">").c_str());
  curl_slist* list = nullptr;
  for (const auto& r : envelope.recipients) {
    curl_slist* next = curl_slist_append(list, r.c_str());
    if (!next) {
      curl_slist_free_all(list);
      out.error = "Out of memory";
      return out;
    }
    list = next;
  }
  // Unlike strings, the list is not copied by curl, so it has to live until the transfer is over.
  std::unique_ptr<curl_slist, SlistDeleter> rcpt(list);
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  // A refused address does not end the dialogue while another was accepted; the observer sees
  // each reply and decides whether the message may still go.
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
  Upload up{data, 0, observer};
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, onRead);
  curl_easy_setopt(c, CURLOPT_READDATA, &up);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data.size()));
  // Without this curl would not call the progress callback.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, observer);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // feeds the debug callback; nothing is printed
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, onDebug);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, observer);

  CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    // The buffer holds the more specific text but can stay empty, in which case the generic text
    // for the code is used.
    out.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    while (!out.error.empty() && (out.error.back() == '\n' || out.error.back() == '\r')) out.error.pop_back();
    out.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
    return out;
  }
  // This can be reached with some recipients refused, as long as one was accepted; the observer's
  // reply lines tell which.
  out.ok = true;
  return out;
}

}  // namespace platform::net
