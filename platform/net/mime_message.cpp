/*
 * Turns a message tree into its wire bytes by having libcurl mail it to a thread of the same
 * process. encode() builds the curl tree with addParts, listens on a local socket, starts the
 * responder thread and runs an SMTP transfer whose data respond() collects. The thread writes into
 * a string owned by encode(), which reads it after the join. The header helpers work apart from
 * that: encodeHeaderWords cuts text into pieces and passes each through base64Encode.
 */
#include "platform/net/mime_message.h"

#include <curl/curl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/net/curl_global.h"

namespace platform::net {

namespace {

// Reads the content of one leaf part for libcurl, without copying it.
struct PartReader {
  std::shared_ptr<const std::string> content;
  size_t pos = 0;
};

size_t readPart(char* buffer, size_t size, size_t n, void* arg) {
  auto* r = static_cast<PartReader*>(arg);
  size_t take = std::min(size * n, r->content->size() - r->pos);
  std::memcpy(buffer, r->content->data() + r->pos, take);
  r->pos += take;
  return take;
}

// Lets libcurl rewind a part it must read again. An offset equal to the size is accepted; the next
// read then returns 0, which means end of part.
int seekPart(void* arg, curl_off_t offset, int origin) {
  auto* r = static_cast<PartReader*>(arg);
  if (origin != SEEK_SET || offset < 0 || static_cast<size_t>(offset) > r->content->size())
    return CURL_SEEKFUNC_CANTSEEK;
  r->pos = static_cast<size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

curl_slist* fieldList(const std::vector<MimeField>& fields, curl_slist* list = nullptr) {
  for (const auto& f : fields) {
    curl_slist* next = curl_slist_append(list, (f.name + ": " + f.value).c_str());
    // A failed curl_slist_append leaves the old list intact, so it is freed here before throwing.
    if (!next) {
      curl_slist_free_all(list);
      throw std::runtime_error("Out of memory while building a MIME message");
    }
    list = next;
  }
  return list;
}

void check(CURLcode rc) {
  if (rc != CURLE_OK) throw std::runtime_error(std::string("MIME message: ") + curl_easy_strerror(rc));
}

// The readers sit in a deque because libcurl keeps a pointer to each until the transfer ends, and
// emplace_back on a deque does not move existing elements; a growing vector would leave those
// pointers dangling.
void addParts(CURL* c, curl_mime* mime, const MimePart& parent, std::deque<PartReader>& readers) {
  for (const auto& child : parent.parts) {
    curl_mimepart* p = curl_mime_addpart(mime);
    if (!p) throw std::runtime_error("Out of memory while building a MIME message");
    if (!child.contentType.empty()) check(curl_mime_type(p, child.contentType.c_str()));
    // The final 1 hands the list to the part, which frees it with the tree; it must not be freed
    // here too.
    if (!child.fields.empty()) check(curl_mime_headers(p, fieldList(child.fields), 1));
    if (!child.transferEncoding.empty()) check(curl_mime_encoder(p, child.transferEncoding.c_str()));
    if (child.isMultipart()) {
      curl_mime* sub = curl_mime_init(c);
      addParts(c, sub, child, readers);
      check(curl_mime_subparts(p, sub));
    } else {
      static const std::string kEmpty;
      // A leaf without content is sent as an empty body; its pointer refers to a static string,
      // hence the deleter that does nothing.
      auto& r = readers.emplace_back(
          PartReader{child.content ? child.content : std::shared_ptr<const std::string>(&kEmpty, [](auto*) {}), 0});
      check(curl_mime_data_cb(p, static_cast<curl_off_t>(r.content->size()), readPart, seekPart, nullptr, &r));
    }
  }
}

void sendAll(int fd, std::string_view text) {
  while (!text.empty()) {
    // send may take just part of the text, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return instead of a SIGPIPE.
    ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// The other end of the local connection: just enough of an SMTP server to take one message,
// keeping its data with the dot-stuffing undone.
void respond(int fd, std::string& data) {
  std::string buf;
  size_t start = 0;
  std::vector<char> chunk(1 << 20);
  bool inData = false;
  sendAll(fd, "220 mime\r\n");
  for (;;) {
    size_t eol = buf.find("\r\n", start);
    if (eol == std::string::npos) {
      // Consumed lines are dropped here, once no complete line is left; erasing after each line
      // would shift the rest of a large chunk every time.
      buf.erase(0, start);
      start = 0;
      ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
      if (n <= 0) return;
      buf.append(chunk.data(), static_cast<size_t>(n));
      continue;
    }
    std::string_view line(buf.data() + start, eol - start);
    start = eol + 2;
    if (inData) {
      if (line == ".") {
        inData = false;
        sendAll(fd, "250 ok\r\n");
      } else {
        // A wire line "..x" is kept as ".x"; the lone "." that ends the data was caught above.
        if (!line.empty() && line.front() == '.') line.remove_prefix(1);
        data.append(line);
        data.append("\r\n");
      }
      continue;
    }
    std::string verb(line.substr(0, 4));
    std::transform(verb.begin(), verb.end(), verb.begin(), [](unsigned char ch) { return std::toupper(ch); });
    if (verb == "DATA") {
      inData = true;
      sendAll(fd, "354 go\r\n");
    } else if (verb == "QUIT") {
      sendAll(fd, "221 bye\r\n");
      return;
    } else {
      sendAll(fd, "250 ok\r\n");
    }
  }
}

// Large socket buffers: a message of tens of megabytes then crosses with fewer waits between the
// two threads.
void setBuffers(int fd) {
  int size = 4 << 20;
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

// Accepts connections until one comes from this process (curl's); -1 once `stop` is set first.
// Another local program that finds the name is turned away.
int acceptOwn(int listener, const std::atomic<bool>& stop) {
  while (!stop) {
    pollfd p{listener, POLLIN, 0};
    // Waking every 50 ms bounds how long a set stop flag goes unnoticed.
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ucred peer{};
    socklen_t len = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.pid == ::getpid()) return fd;
    ::close(fd);
  }
  return -1;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MimeDeleter {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

std::string MimeMessage::encode() const {
  ensureCurlGlobalInit();
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) throw std::runtime_error("curl could not be started");
  CURL* c = handle.get();
  // Declared before the tree so that it is destroyed after it: the tree holds pointers into it.
  std::deque<PartReader> readers;
  std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(c));
  addParts(c, mime.get(), root, readers);
  std::vector<MimeField> top = header;
  top.push_back({"Content-Type", root.contentType.empty() ? "multipart/mixed" : root.contentType});
  std::unique_ptr<curl_slist, SlistDeleter> fields(fieldList(top));

  // An abstract Unix socket: nothing on disk, and far cheaper per write than TCP on loopback.
  static std::atomic<unsigned> serial{0};
  // The process id separates processes, and the counter separates calls running at once in this
  // one.
  const std::string name = "vondrel-mime-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path + 1, name.data(), name.size());  // sun_path[0] = 0: abstract
  // The length delimits an abstract name, not a zero byte: with sizeof addr the padding zeros
  // would belong to the name and curl would not find it.
  const auto addrLength = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (listener >= 0) setBuffers(listener);
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), addrLength) != 0 ||
      ::listen(listener, 4) != 0) {
    if (listener >= 0) ::close(listener);
    throw std::runtime_error("MIME message: no local socket");
  }
  std::string data;
  std::atomic<bool> stop{false};
  // The socket already listens, so curl's connection can queue even before this thread reaches
  // accept.
  std::thread responder([listener, &data, &stop] {
    int fd = acceptOwn(listener, stop);
    if (fd < 0) return;
    respond(fd, data);
    ::close(fd);
  });
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_URL, "smtp://localhost/");
  // The URL selects the SMTP protocol; the connection itself goes to the abstract socket.
  curl_easy_setopt(c, CURLOPT_ABSTRACT_UNIX_SOCKET, name.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, "<>");
  std::unique_ptr<curl_slist, SlistDeleter> rcpt(curl_slist_append(nullptr, "mime"));
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, fields.get());
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  CURLcode rc = curl_easy_perform(c);
  handle.reset();  // closes curl's end, so the responder sees the end of the dialogue
  stop = true;     // ends a responder still waiting for curl to connect
  // Joining comes before the throw below, since destroying a joinable thread terminates the
  // program, and before data is read, since the thread writes it without a lock.
  responder.join();
  ::close(listener);
  if (rc != CURLE_OK)
    throw std::runtime_error(std::string("MIME message: ") + (errbuf[0] ? errbuf : curl_easy_strerror(rc)));
  return data;
}

std::string base64Encode(std::string_view bytes) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Three bytes become four 6-bit indexes: "Man" is 0x4D616E, giving 19, 22, 5, 46 and so "TWFu".
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], k[v & 63]};
  }
  // One or two bytes left over are padded: "M" gives "TQ==" and "Ma" gives "TWE=".
  if (i + 1 == bytes.size()) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    out += {k[v >> 18], k[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
    out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], '='};
  }
  return out;
}

bool needsHeaderEncoding(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char ch) {
    auto u = static_cast<unsigned char>(ch);
    return u < 0x20 || u > 0x7e;
  });
}

std::string encodeHeaderWords(std::string_view text, std::string_view charset) {
  if (!needsHeaderEncoding(text)) return std::string(text);
  const std::string prefix = "=?" + std::string(charset) + "?B?";
  // 75 characters per word: the prefix, "?=" and whole base64 groups of 3 bytes.
  const size_t room = 75 - prefix.size() - 2;
  // With "UTF-8" the prefix takes 10 characters, leaving 63: 15 whole groups, so 45 bytes a word
  // and 72 characters at most.
  const size_t maxBytes = room / 4 * 3;
  const bool utf8 = charset == "UTF-8" || charset == "utf-8";
  std::string out;
  while (!text.empty()) {
    size_t take = std::min(maxBytes, text.size());
    if (utf8 && take < text.size())
      while (take > 0 && (static_cast<unsigned char>(text[take]) & 0xC0) == 0x80) --take;  // keep characters whole
    // Reached when backing up found nothing but continuation bytes, as in malformed UTF-8; cutting
    // at the limit keeps the loop advancing.
    if (take == 0) take = std::min(maxBytes, text.size());
    // Folds the header line. Decoders drop white space between adjacent encoded words, so the text
    // gains no blank.
    if (!out.empty()) out += "\r\n ";
    out += prefix + base64Encode(text.substr(0, take)) + "?=";
    text.remove_prefix(take);
  }
  return out;
}

}  // namespace platform::net
