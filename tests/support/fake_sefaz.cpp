#include "tests/support/fake_sefaz.h"
#include "tests/support/waits.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <ctime>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace testsupport {

namespace {

// Far past any request the program sends; a longer header block or body ends the connection.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 32u << 20;

// The sizes are compared first because std::equal reads as many characters of b as a has.
bool iequals(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// Trailing carriage returns go too, leading ones do not. For " close " the first kept character is
// at 1 and the last at 5, so 5 + 1 - 1 = 5 characters remain: "close".
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") + 1 - b);
}

// Buffered reading from a TLS connection.
class Leitor {
 public:
  // Bytes read beyond what was asked for stay in buf_, so one reader must serve the whole
  // connection: the start of a body, or of the next request, often arrives together with a header
  // block.
  explicit Leitor(SSL* ssl) : ssl_(ssl) {}
  // Reads until `marker`; false at the end of the stream or past `limit` bytes.
  bool until(const std::string& marker, size_t limit, std::string& out) {
    // The marker is taken out of the buffer but not handed over. The limit is tested only after a
    // failed search, so the buffer may pass it by up to one read, and a marker already received is
    // still found.
    for (;;) {
      const size_t p = buf_.find(marker);
      if (p != std::string::npos) {
        out = buf_.substr(0, p);
        buf_.erase(0, p + marker.size());
        return true;
      }
      if (buf_.size() > limit || !fill()) return false;
    }
  }
  // Appends to `out`, unlike until(), which replaces it; callers pass an empty string.
  bool exactly(size_t n, std::string& out) {
    while (buf_.size() < n)
      if (!fill()) return false;
    out.append(buf_, 0, n);
    buf_.erase(0, n);
    return true;
  }

 private:
  bool fill() {
    char tmp[16384];
    const int n = SSL_read(ssl_, tmp, sizeof tmp);
    // A closed connection and a TLS error both count as the end of the stream.
    if (n <= 0) return false;
    buf_.append(tmp, static_cast<size_t>(n));
    return true;
  }
  SSL* ssl_;
  std::string buf_;
};

// SSL_write takes an int length, so each call is offered at most 1 MiB. False means that the
// connection can no longer be used.
bool writeAll(SSL* ssl, const std::string& data) {
  size_t off = 0;
  while (off < data.size()) {
    const int n = SSL_write(ssl, data.data() + off, static_cast<int>(std::min<size_t>(data.size() - off, 1 << 20)));
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 202: return "Accepted";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // Scenarios may use any status; a code not listed still gets a well-formed status line.
    default: return "Status";
  }
}

// The BIGNUM and the hex text are allocated for us and freed here, while the serial number itself
// belongs to the certificate. OpenSSL writes whole bytes in capitals: serial 10 becomes "0A".
std::string serialHex(X509* cert) {
  BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get_serialNumber(cert), nullptr);
  char* hex = BN_bn2hex(bn);
  std::string r = hex ? hex : "";
  OPENSSL_free(hex);
  BN_free(bn);
  return r;
}

std::string subjectLine(X509* cert) {
  char buf[1024];
  // Given a buffer, OpenSSL cuts a longer name to its size and ends it with a null.
  X509_NAME_oneline(X509_get_subject_name(cert), buf, sizeof buf);
  return buf;
}

// Appends the decoded chunks to `body`; false on a malformed size, a body past the limit or a
// connection that ends early.
bool readChunked(Leitor& in, std::string& body) {
  for (;;) {
    std::string sizeLine;
    if (!in.until("\r\n", 64, sizeLine)) return false;
    char* end = nullptr;
    // The size is hexadecimal, and strtoul stops at the first other character, so an extension
    // after ";" is ignored. "1a" means 26 bytes: 28 are read with the closing CRLF, and 26 are
    // kept.
    const size_t n = std::strtoul(sizeLine.c_str(), &end, 16);
    if (end == sizeLine.c_str() || body.size() + n > kMaxBodyBytes) return false;
    std::string piece;
    if (!in.exactly(n + 2, piece)) return false;
    // The last chunk has size 0; its two bytes were the blank line that ends the body. Trailer
    // fields are not handled.
    if (n == 0) return true;
    body.append(piece, 0, n);
  }
}

// The content of the first <tag> of a message; empty when there is none.
std::string primeiroConteudo(const std::string& msg, const std::string& tag) {
  // A plain text search: an opening tag with attributes or a prefix is not found. In
  // "<cUF>35</cUF>" a is 0 and b is 7, so 7 - 0 - 3 - 2 = 2 characters are taken from position 5:
  // "35".
  const size_t a = msg.find("<" + tag + ">");
  if (a == std::string::npos) return std::string();
  const size_t b = msg.find("</" + tag + ">", a);
  return b == std::string::npos ? std::string() : msg.substr(a + tag.size() + 2, b - a - tag.size() - 2);
}

// The authority's clock is Brasília's, whatever zone the machine running the tests keeps.
std::string comFuso(std::time_t utc) {
  // The time is moved back three hours and then formatted as if it were UTC, which keeps the TZ
  // setting out of it; the offset in the text is a literal. Time 0 gives
  // 1969-12-31T21:00:00-03:00.
  const std::time_t agora = utc - 3 * 3600;
  std::tm brasilia{};
  gmtime_r(&agora, &brasilia);
  char dh[40];
  std::strftime(dh, sizeof dh, "%Y-%m-%dT%H:%M:%S-03:00", &brasilia);
  return dh;
}

std::string agoraComFuso() { return comFuso(std::time(nullptr)); }

const std::string kNsNFe = "http://www.portalfiscal.inf.br/nfe";
const std::string kVerAplic = "SP_NFE_PL009_V4";

// The check digit of the first 43 digits of an access key (modulus 11, weights 2 to 9 from the
// right).
char digitoDaChave(const std::string& chave43) {
  // Forty-three ones, for example, add up to five full rounds of weights (5 * 44) plus 2 + 3 + 4,
  // which is 229; 229 % 11 is 9, so the digit is 2. Remainders 0 and 1 would give 11 and 10, which
  // are not single digits, and become 0.
  int soma = 0, peso = 2;
  for (auto it = chave43.rbegin(); it != chave43.rend(); ++it) {
    soma += (*it - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  return static_cast<char>('0' + (resto < 2 ? 0 : 11 - resto));
}

// The issuer (CNPJ), model, series and number of an access key: what the authority keeps unique.
std::string numeroDaChave(const std::string& chave) {
  // A key of another length stands for itself, so it can only clash with an equal key. The parts
  // are joined in the format that the voiding branch of answerAsAuthority builds from its own
  // fields; the two must change together, or voided numbers would no longer match keys.
  if (chave.size() != 44) return chave;
  return chave.substr(6, 14) + "|" + chave.substr(20, 2) + "|" + chave.substr(22, 3) + "|" + chave.substr(25, 9);
}

// An empty nProt leaves out both the Id attribute and the nProt element, as the rejections here
// need; an empty digVal leaves out its element. Values go in without XML escaping.
std::string protNFe(const std::string& tpAmb, const std::string& chave, const std::string& dh,
                    const std::string& nProt, const std::string& digVal, const std::string& cStat,
                    const std::string& xMotivo) {
  return "<protNFe versao=\"4.00\"><infProt" + (nProt.empty() ? std::string() : " Id=\"ID" + nProt + "\"") +
         "><tpAmb>" + tpAmb + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><chNFe>" + chave + "</chNFe><dhRecbto>" +
         dh + "</dhRecbto>" + (nProt.empty() ? std::string() : "<nProt>" + nProt + "</nProt>") +
         (digVal.empty() ? std::string() : "<digVal>" + digVal + "</digVal>") + "<cStat>" + cStat +
         "</cStat><xMotivo>" + xMotivo + "</xMotivo></infProt></protNFe>";
}

std::string envelopeDoResultado(const std::string& conteudo) {
  return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
         "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\">" +
         conteudo + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// Sent with status 500 for Fault::http500: well-formed SOAP that holds no result.
const char* const kFalhaSoap =
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><soap:Fault><soap:Code>"
    "<soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pt-BR\">Erro interno "
    "no servidor</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
// Sent with status 200 for Fault::unreadableBody, so the client meets a successful status with a
// body that is not XML.
const char* const kCorpoIlegivel =
    "Proxy Error: upstream connect error or disconnect/reset before headers. reset reason: connection termination";

}  // namespace

// The first header of that name wins. A missing header and an empty one look the same to the
// caller.
std::string FakeSefaz::Request::header(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (iequals(k, name)) return v;
  return {};
}

// The order matters: the accepting thread starts last, because it uses the TLS context, the socket
// and the pipe at once. The destructor does not run when a constructor throws, so each failure
// path frees what was made before it.
FakeSefaz::FakeSefaz(Config config) : config_(std::move(config)) {
  if (config_.schemasDir.empty()) config_.schemasDir = std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe";
  if (config_.signatureCaFile.empty()) config_.signatureCaFile = config_.clientCaFile;
  // A client that gave up leaves a closed socket behind; writing to it must fail, not end the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  ctx_ = SSL_CTX_new(TLS_server_method());
  if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, config_.certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx_, config_.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_load_verify_locations(ctx_, config_.clientCaFile.c_str(), nullptr) != 1) {
    SSL_CTX_free(ctx_);
    throw std::runtime_error("fake_sefaz: certificado, chave ou CA de clientes inválidos");
  }
  // Without the second flag a client that shows no certificate would still be let in; with it the
  // handshake fails and serve() counts a refusal.
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  // These CA names are sent with the certificate request, so a client can pick a certificate that
  // will be accepted.
  SSL_CTX_set_client_CA_list(ctx_, SSL_load_client_CA_file(config_.clientCaFile.c_str()));
  // OpenSSL needs a session context on a server that verifies clients, or resumed sessions fail.
  // The 10 is the length of the text.
  SSL_CTX_set_session_id_context(ctx_, reinterpret_cast<const unsigned char*>("fake_sefaz"), 10);
  // Tls::v12 and Tls::v13 pin both ends to one version; any other setting allows 1.2 up to 1.3.
  const int minV = config_.tls == Tls::v13 ? TLS1_3_VERSION : TLS1_2_VERSION;
  const int maxV = config_.tls == Tls::v12 ? TLS1_2_VERSION : TLS1_3_VERSION;
  SSL_CTX_set_min_proto_version(ctx_, minV);
  SSL_CTX_set_max_proto_version(ctx_, maxV);

  // Non-blocking: connections are taken only while mutex_ is held (takeWaitingConnections).
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // Lets a fixed port be bound again while connections of an earlier run linger in TIME_WAIT.
  int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(config_.port));
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0 ||
      ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
    ::close(listenFd_);
    SSL_CTX_free(ctx_);
    throw std::runtime_error("fake_sefaz: porta indisponível");
  }
  // With a configured port of 0 the system picks a free one, so the real number is read back from
  // the socket for url().
  socklen_t len = sizeof addr;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

FakeSefaz::~FakeSefaz() {
  // The flag is set before the pipe is written, and the accepting thread is joined before anything
  // is closed. After that the thread adds no more entries to connections_ or workers_.
  stopping_ = true;
  (void)!::write(wakeFds_[1], "x", 1);
  acceptor_.join();
  ::close(listenFd_);
  ::close(wakeFds_[0]);
  ::close(wakeFds_[1]);
  {
    // Shutting a socket down ends a read or write that a worker is blocked in. serve() takes its
    // descriptor off the list under this same lock before closing it, so a number the system has
    // since reused is never hit.
    std::lock_guard<std::mutex> lock(mutex_);
    for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
  }
  // mutex_ was taken after stopping_ was set, so a worker about to wait has either seen the flag
  // or is already waiting and gets this notification. The workers are joined without the lock
  // because they need it to finish.
  wake_.notify_all();
  for (auto& t : workers_) t.join();
  SSL_CTX_free(ctx_);
}

// Answers on this path wait in serve() until release(). The request has already been processed by
// then, so whatever it changed in the authority stands while its answer is held.
void FakeSefaz::hold(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  retidos_.insert(path);
}

void FakeSefaz::release(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    retidos_.erase(path);
  }
  wake_.notify_all();
}

// Counts the connections waiting right now, not those that ever waited.
int FakeSefaz::held(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = esperando_.find(path);
  return it == esperando_.end() ? 0 : it->second;
}

// serve() raises the count and notifies under the same mutex, so no arrival is missed. False when
// fewer than n requests are held after kWaitMs.
bool FakeSefaz::waitHeld(const std::string& path, int n) {
  std::unique_lock<std::mutex> lock(mutex_);
  return wake_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] {
    const auto it = esperando_.find(path);
    return it != esperando_.end() && it->second >= n;
  });
}

std::string FakeSefaz::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void FakeSefaz::script(const std::string& path, std::vector<Reply> replies) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces an earlier script of the path and starts again at its first reply.
  routes_[path] = {std::move(replies), 0};
}

// Reads for example {"routes": {"/a": [{"status": 503}, {"body": "<x/>"}]}}, where the second
// reply gets status 200 by default. Malformed JSON or a missing "routes" throws, and routes set
// before a later error stay set.
void FakeSefaz::loadScenario(const std::string& text) {
  const auto json = nlohmann::json::parse(text);
  for (const auto& [path, list] : json.at("routes").items()) {
    std::vector<Reply> replies;
    for (const auto& r : list) {
      Reply reply;
      reply.status = r.value("status", 200);
      reply.body = r.value("body", "");
      reply.delayMs = r.value("delayMs", 0);
      reply.close = r.value("close", false);
      reply.neverAnswer = r.value("neverAnswer", false);
      reply.chunked = r.value("chunked", false);
      reply.chunkDelayMs = r.value("chunkDelayMs", 0);
      reply.invalidStatus = r.value("invalidStatus", 0);
      reply.invalidBody = r.value("invalidBody", "");
      reply.authority = r.value("authority", false);
      reply.holdUntilClientCloses = r.value("holdUntilClientCloses", false);
      if (r.contains("headers"))
        for (const auto& [k, v] : r.at("headers").items()) reply.headers.emplace_back(k, v.get<std::string>());
      replies.push_back(std::move(reply));
    }
    script(path, std::move(replies));
  }
  // Faults for the stateful authority: {"faults": [{"fault": "dropReply", "service": "batch"}, ...]}.
  if (json.contains("faults"))
    for (const auto& f : json.at("faults")) {
      static const std::map<std::string, Fault> falhas{
          {"dropReply", Fault::dropReply},   {"holdReply", Fault::holdReply},
          {"http500", Fault::http500},       {"cutSoap", Fault::cutSoap},
          {"unreadableBody", Fault::unreadableBody}, {"otherKeysProtocol", Fault::otherKeysProtocol},
          {"lagging", Fault::lagging}};
      static const std::map<std::string, Service> servicos{
          {"batch", Service::batch}, {"receipt", Service::receipt}, {"query", Service::query}, {"queryOfAuthorised", Service::queryOfAuthorised}};
      // An unknown fault or service name makes at() throw instead of being skipped. The service
      // defaults to "batch".
      inject(falhas.at(f.at("fault").get<std::string>()), servicos.at(f.value("service", std::string("batch"))));
    }
}

std::vector<FakeSefaz::Request> FakeSefaz::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

FakeSefaz::Reply FakeSefaz::replyFor(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = routes_.find(path);
  if (it == routes_.end() || it->second.first.empty()) return Reply{404, {}, "rota sem roteiro: " + path};
  auto& [replies, next] = it->second;
  // The last reply repeats once the list is used up: with two replies, successive calls use
  // indexes 0, 1, 1. The reply is copied, so the caller can alter it and script() can replace the
  // list meanwhile.
  const Reply r = replies[std::min(next, replies.size() - 1)];
  ++next;
  return r;
}

void FakeSefaz::record(Request request) {
  std::lock_guard<std::mutex> lock(mutex_);
  // One JSON object per line, appended under mutex_ so that lines of several connections do not
  // mix. A repeated header name keeps only its last value here, while requests_ keeps them all.
  if (!config_.logFile.empty()) {
    nlohmann::json line;
    line["path"] = request.path;
    line["method"] = request.method;
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [k, v] : request.headers) headers[k] = v;
    line["headers"] = headers;
    line["body"] = request.body;
    line["clientSerial"] = request.clientSerial;
    line["clientSubject"] = request.clientSubject;
    line["status"] = request.status;
    line["answer"] = request.answer;
    const RequestChecks& c = request.checks;
    line["root"] = c.root;
    line["schema"] = c.schema;
    line["schemaValid"] = c.schemaValid;
    line["schemaErrors"] = c.schemaErrors;
    nlohmann::json sigs = nlohmann::json::array();
    for (const auto& sg : c.signatures) sigs.push_back({{"element", sg.element}, {"id", sg.id}, {"valid", sg.valid}});
    line["signatures"] = sigs;
    // Bytes that are not valid UTF-8 are replaced; the default handling would throw.
    std::ofstream(config_.logFile, std::ios::app) << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                                                  << "\n";
  }
  requests_.push_back(std::move(request));
}

// Fills the placeholders of a scripted body. The part between {#each} and {/each} is repeated for
// each item of the message and filled from that item; what remains is then filled from the first
// item or the message. The caller must not hold mutex_, which is taken here several times.
std::string FakeSefaz::fill(const std::string& body, const Request& request) {
  if (body.find('{') == std::string::npos) return body;
  const RequestChecks& c = request.checks;
  const std::string& msg = c.message;
  auto first = [&](const std::string& tag) { return primeiroConteudo(msg, tag); };
  // The search goes on after the inserted value, so a value that contains its own key does not
  // loop for ever. Keys are handled one after the other over the whole text.
  auto substituir = [](std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [key, value] : values)
      for (size_t p = text.find(key); p != std::string::npos; p = text.find(key, p + value.size()))
        text.replace(p, key.size(), value);
    return text;
  };
  std::string out = body;
  // A receipt query answers for the notes of the batch that received that receipt number.
  const std::vector<std::map<std::string, std::string>>* itens = &c.items;
  std::vector<std::map<std::string, std::string>> doLote;
  if (c.root == "consReciNFe") {
    // The notes are copied under the lock and used without it, because numero() and
    // resultadoDoEvento() below lock mutex_ themselves. An unknown receipt leaves the list empty.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = batches_.find(first("nRec"));
    if (it != batches_.end()) doLote = it->second;
    itens = &doLote;
  }
  const size_t a = out.find("{#each}"), b = out.find("{/each}");
  if (a != std::string::npos && b != std::string::npos && b > a) {
    // Both markers are seven characters long, hence the 7 here and in the replacement below.
    const std::string bloco = out.substr(a + 7, b - a - 7);
    std::string repetido;
    for (const auto& item : *itens) {
      auto campo = [&](const char* k) {
        auto it = item.find(k);
        return it == item.end() ? std::string() : it->second;
      };
      std::string esteBloco = bloco;
      // Duplicates are remembered per path as well as per key, so the same event sent to two paths
      // counts as two. The check comes before the substitution because it looks at the cStat
      // written in the script.
      if (c.root == "envEvento") esteBloco = resultadoDoEvento(bloco, request.path + " " + campo("chNFe"), campo("tpEvento"), campo("nSeqEvento"));
      // Each repetition draws its own {nProt}. A placeholder not listed here, such as {nRec},
      // stays for the final pass.
      repetido += substituir(esteBloco, {{"{chNFe}", campo("chNFe")}, {"{digVal}", campo("digVal")},
                                     {"{tpEvento}", campo("tpEvento")}, {"{nSeqEvento}", campo("nSeqEvento")},
                                     {"{nProt}", numero()}});
    }
    out.replace(a, b + 7 - a, repetido);
  }
  const std::string dh = agoraComFuso();
  const auto* primeiro = itens->empty() ? nullptr : &itens->front();
  // With no items the field is looked up in the message itself; an item that lacks the field gives
  // an empty text.
  auto doPrimeiro = [&](const char* k) {
    if (!primeiro) return first(k);
    auto it = primeiro->find(k);
    return it == primeiro->end() ? std::string() : it->second;
  };
  const std::string n = numero();
  // Only a reply that hands out a receipt number stores the batch under it. The same n fills
  // {nRec} below, which is how a later consReciNFe finds these notes.
  if (c.root == "enviNFe" && body.find("{nRec}") != std::string::npos) {
    std::lock_guard<std::mutex> lock(mutex_);
    batches_[n] = c.items;
  }
  return substituir(out, {{"{cUF}", first("cUF")}, {"{tpAmb}", first("tpAmb")}, {"{idLote}", first("idLote")},
                          {"{chNFe}", doPrimeiro("chNFe")}, {"{digVal}", doPrimeiro("digVal")},
                          {"{nRec}", n}, {"{nProt}", n}, {"{dhRecbto}", dh}});
}

// For callers that do not hold mutex_; those that do must use numeroSemTrava(), since locking
// twice would deadlock.
std::string FakeSefaz::numero() {
  std::lock_guard<std::mutex> lock(mutex_);
  return numeroSemTrava();
}

// mutex_ must be held. Receipts and protocols draw from the one counter, so no number is given
// twice; a sequence_ of 7 gives 350000000000007.
std::string FakeSefaz::numeroSemTrava() {
  char n[32];
  std::snprintf(n, sizeof n, "%015lld", 350000000000000LL + ++sequence_);
  return n;
}

// Each query gets a time at least one second after the last, so two queries within a second still
// carry different times: T and T + 1. mutex_ must be held.
std::string FakeSefaz::horaDaConsulta() {
  lastQueryTime_ = std::max(std::time(nullptr), lastQueryTime_ + 1);
  return comFuso(lastQueryTime_);
}

// Faults queue up, and each one is used up by the first request it fits.
void FakeSefaz::inject(Fault fault, Service service) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.emplace_back(service, fault);
}

// Zero tells a test that every injected fault has been used.
size_t FakeSefaz::pendingFaults() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return faults_.size();
}

std::vector<FakeSefaz::Authorisation> FakeSefaz::authorisations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Authorisation> r;
  // ordem_ keeps the order of authorisation, which the map does not. Both are filled together in
  // protocoloDoLote, so at() finds every key.
  for (const auto& chave : ordem_) r.push_back(autorizadas_.at(chave));
  return r;
}

std::vector<FakeSefaz::Voiding> FakeSefaz::voidings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return inutilizacoes_;
}

// Counts each arrival of the key in a batch that passed the schema, signature and size checks, so
// resends answered as duplicates count too.
int FakeSefaz::sends(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = envios_.find(key);
  return it == envios_.end() ? 0 : it->second;
}

// Authorises a note without any request, under the same rules as a batch, and leaves sends()
// unchanged. A key authorised before returns its existing protocol number; the result is empty
// when the number is voided or held by another key.
std::string FakeSefaz::authorise(const std::string& key, const std::string& digVal) {
  std::lock_guard<std::mutex> lock(mutex_);
  protocoloDoLote({{"chNFe", key}, {"digVal", digVal}}, "2", numeroSemTrava(), agoraComFuso());
  const auto it = autorizadas_.find(key);
  return it == autorizadas_.end() ? std::string() : it->second.nProt;
}

// Takes the first queued fault that fits and leaves the others in their order. mutex_ must be
// held. A queryOfAuthorised fault fits a query only when the key asked for is authorised.
bool FakeSefaz::takeFault(Service service, Fault& fault, const std::string& key) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    const bool autorizada = autorizadas_.count(key) > 0;
    if (it->first != service &&
        !(service == Service::query && it->first == Service::queryOfAuthorised && autorizada))
      continue;
    // A lagging query is one that does not find a note the authority did authorise.
    if (service == Service::query && it->second == Fault::lagging && !autorizada) continue;
    fault = it->second;
    faults_.erase(it);
    return true;
  }
  return false;
}

// Decides on one note and, when nothing stands against it, records the authorisation. mutex_ must
// be held. The repeated key is tested before the repeated number, because an authorised key also
// holds its own number and would otherwise be answered 539 and not 204.
std::string FakeSefaz::protocoloDoLote(const std::map<std::string, std::string>& nota, const std::string& tpAmb,
                                       const std::string& nRec, const std::string& dh) {
  auto campo = [&](const char* k) {
    const auto it = nota.find(k);
    return it == nota.end() ? std::string() : it->second;
  };
  const std::string chave = campo("chNFe"), digVal = campo("digVal");
  // As the real authority: a key authorised before is a duplicate (204); its number under another
  // key is a duplicate with another key (539), whose text names the key that holds the number.
  if (const auto it = autorizadas_.find(chave); it != autorizadas_.end())
    return protNFe(tpAmb, chave, dh, {}, digVal, "204", "Rejeicao: Duplicidade de NF-e [nRec:" + it->second.nRec + "]");
  const std::string numero = numeroDaChave(chave);
  if (inutilizados_.count(numero))
    return protNFe(tpAmb, chave, dh, {}, digVal, "206", "Rejeicao: NF-e ja esta inutilizada na Base de dados da SEFAZ");
  if (const auto it = numeros_.find(numero); it != numeros_.end())
    return protNFe(tpAmb, chave, dh, {}, digVal, "539",
                   "Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso [chNFe:" + it->second + "][nRec:" +
                       autorizadas_.at(it->second).nRec + "]");
  // autorizadas_, ordem_ and numeros_ change together; the lookups with at() elsewhere rely on
  // that. The rejections above return before any of them is touched.
  Authorisation a{chave, numeroSemTrava(), digVal, dh, nRec};
  autorizadas_[chave] = a;
  ordem_.push_back(chave);
  numeros_[numero] = chave;
  return protNFe(tpAmb, chave, dh, a.nProt, digVal, "100", "Autorizado o uso da NF-e");
}

// Chooses the answer by the root element of the message, changes the authority's state, and only
// then applies an injected fault to the finished reply. A client can therefore lose the answer to
// a batch whose notes were authorised and has to find that out by asking.
FakeSefaz::Reply FakeSefaz::answerAsAuthority(const Request& request) {
  const RequestChecks& c = request.checks;
  auto campo = [&](const char* tag) { return primeiroConteudo(c.message, tag); };
  const std::string dh = agoraComFuso();
  std::string tpAmb = campo("tpAmb");
  if (tpAmb.empty()) tpAmb = "2";
  std::string cUF = campo("cUF");
  // A message for which no schema was named is not held to be invalid.
  bool invalido = !c.schema.empty() && !c.schemaValid;
  bool assinaturaFalsa = false;
  for (const auto& sg : c.signatures) assinaturaFalsa = assinaturaFalsa || !sg.valid;
  const std::string ns = " xmlns=\"" + kNsNFe + "\" versao=\"4.00\"";

  Reply reply;
  Service servico = Service::batch;
  Fault falha{};
  bool comFalha = false;
  // Held until the reply is ready, so the helpers called from here on are those that expect mutex_
  // to be locked.
  std::lock_guard<std::mutex> lock(mutex_);
  // A protocol of another key than `chave`: the last one authorised, or one made up with another cNF.
  auto protocoloDeOutraChave = [&](const std::string& chave) {
    for (auto it = ordem_.rbegin(); it != ordem_.rend(); ++it)
      if (*it != chave) {
        const Authorisation& a = autorizadas_.at(*it);
        return protNFe(tpAmb, a.key, a.dhRecbto, a.nProt, a.digVal, "100", "Autorizado o uso da NF-e");
      }
    // The first 35 digits are kept, eight others follow, and the check digit brings the key to 44
    // characters, so the key passes a digit check but belongs to a different note.
    std::string outra = chave.size() == 44 ? chave.substr(0, 35) + "87654321" : std::string(43, '1');
    outra += digitoDaChave(outra);
    return protNFe(tpAmb, outra, dh, numeroSemTrava(), "c3VhIG5vdGEgbmFvIGUgZXN0YT0=", "100",
                   "Autorizado o uso da NF-e");
  };
  auto retEnviNFe = [&](const std::string& cStat, const std::string& xMotivo, const std::string& resto) {
    return "<retEnviNFe" + ns + "><tpAmb>" + tpAmb + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cStat>" + cStat +
           "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>" + cUF + "</cUF><dhRecbto>" + dh + "</dhRecbto>" + resto +
           "</retEnviNFe>";
  };
  std::string corpo;
  if (c.root == "enviNFe") {
    // The state code is the first two digits of the access key.
    if (!c.items.empty() && c.items.front().count("chNFe")) cUF = c.items.front().at("chNFe").substr(0, 2);
    const bool sincrono = campo("indSinc") == "1";
    if (invalido) {
      corpo = retEnviNFe("225", "Rejeicao: Falha no Schema XML do lote de NFe", {});
    } else if (assinaturaFalsa) {
      corpo = retEnviNFe("297", "Rejeicao: Assinatura difere do calculado", {});
    } else if (sincrono && c.items.size() > 1) {
      corpo = retEnviNFe("452", "Rejeicao: Solicitada resposta sincrona para Lote com mais de uma NF-e (indSinc=1)",
                         {});
    } else {
      // One receipt number for the whole batch; it is also kept with each new authorisation, from
      // where the duplicate rejections quote it.
      const std::string nRec = numeroSemTrava();
      std::vector<std::string> protocolos;
      for (const auto& nota : c.items) {
        ++envios_[nota.at("chNFe")];
        protocolos.push_back(protocoloDoLote(nota, tpAmb, nRec, dh));
      }
      // Taken after the notes were decided, so the fault spoils only the answer. A batch refused
      // above uses up no fault.
      comFalha = takeFault(Service::batch, falha);
      // A lagging batch is answered as if it were asynchronous: the client gets a receipt (103)
      // although it asked for the result at once.
      if (sincrono && !(comFalha && falha == Fault::lagging)) {
        const std::string chave = c.items.empty() ? std::string() : c.items.front().at("chNFe");
        const std::string prot = comFalha && falha == Fault::otherKeysProtocol ? protocoloDeOutraChave(chave)
                                 : protocolos.empty()                          ? std::string()
                                                                               : protocolos.front();
        corpo = retEnviNFe("104", "Lote processado", prot);
      } else {
        // The protocols are settled now; a later receipt query only reads them back, so asking
        // again gives the same result.
        recibos_[nRec] = protocolos;
        corpo = retEnviNFe("103", "Lote recebido com sucesso", "<infRec><nRec>" + nRec + "</nRec><tMed>1</tMed></infRec>");
      }
    }
  } else if (c.root == "consReciNFe") {
    servico = Service::receipt;
    const std::string nRec = campo("nRec");
    comFalha = takeFault(servico, falha);
    std::string cStat = "104", xMotivo = "Lote processado", protocolos;
    const auto it = recibos_.find(nRec);
    // Lagging comes before the lookup and leaves recibos_ alone, so the next query can get the
    // finished result.
    if (comFalha && falha == Fault::lagging) {
      cStat = "105";
      xMotivo = "Lote em processamento";
    } else if (it == recibos_.end()) {
      cStat = "106";
      xMotivo = "Rejeicao: Lote nao localizado";
    } else {
      for (const auto& p : it->second) protocolos += p;
      if (comFalha && falha == Fault::otherKeysProtocol)
        protocolos = protocoloDeOutraChave(primeiroConteudo(protocolos, "chNFe"));
      // Taken from the stored protocol, not from the one a fault may have put in its place.
      if (!it->second.empty()) cUF = primeiroConteudo(it->second.front(), "chNFe").substr(0, 2);
    }
    corpo = "<retConsReciNFe" + ns + "><tpAmb>" + tpAmb + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><nRec>" + nRec +
            "</nRec><cStat>" + cStat + "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>" + (cUF.empty() ? "35" : cUF) +
            "</cUF><dhRecbto>" + dh + "</dhRecbto>" + protocolos + "</retConsReciNFe>";
  } else if (c.root == "consSitNFe") {
    servico = Service::query;
    const std::string chave = campo("chNFe");
    comFalha = takeFault(servico, falha, chave);
    const auto it = autorizadas_.find(chave);
    // A lagging fault hides the note from this one answer; the authorisation itself stays.
    const bool conhecida = it != autorizadas_.end() && !(comFalha && falha == Fault::lagging);
    // A note that is found carries its protocol; with queriesAtTheirTime_ set, the protocol bears
    // the time of the query in place of the time of authorisation.
    corpo = "<retConsSitNFe" + ns + "><tpAmb>" + tpAmb + "</tpAmb><verAplic>" + kVerAplic + "</verAplic>" +
            (conhecida ? "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                       : "<cStat>217</cStat><xMotivo>Rejeicao: NF-e nao consta na base de dados da SEFAZ</xMotivo>") +
            "<cUF>" + chave.substr(0, 2) + "</cUF><dhRecbto>" + dh + "</dhRecbto><chNFe>" + chave + "</chNFe>" +
            (conhecida ? protNFe(tpAmb, chave, queriesAtTheirTime_ ? horaDaConsulta() : it->second.dhRecbto,
                                 it->second.nProt, it->second.digVal, "100",
                                 "Autorizado o uso da NF-e")
                       : std::string()) +
            "</retConsSitNFe>";
  } else if (c.root == "inutNFe") {
    // As the real authority: a range holding a number it authorised (241) or voided already (256)
    // is refused whole; otherwise every number of it is voided (102) and never authorised after.
    const std::string cnpj = campo("CNPJ"), mod = campo("mod"), ano = campo("ano");
    std::string serie = campo("serie");
    const long long ini = std::atoll(campo("nNFIni").c_str()), fim = std::atoll(campo("nNFFin").c_str());
    // Pads series and number to the widths they have in an access key, so the text can be compared
    // with numeroDaChave: series "1" and number 7 end in "|001|000000007".
    const auto numeroDe = [&](long long n) {
      char nove[16];
      std::snprintf(nove, sizeof nove, "%09lld", n);
      char tres[8];
      std::snprintf(tres, sizeof tres, "%03d", std::atoi(serie.c_str()));
      return cnpj + "|" + mod + "|" + tres + "|" + nove;
    };
    std::string cStat = "102", xMotivo = "Inutilizacao de numero homologado";
    if (invalido) {
      cStat = "225";
      xMotivo = "Rejeicao: Falha no Schema XML";
    } else if (assinaturaFalsa) {
      cStat = "297";
      xMotivo = "Rejeicao: Assinatura difere do calculado";
    } else {
      // Checks the whole range before anything is voided, and the first clash decides the code. At
      // most 100000 numbers are walked, the same bound as in the loop that voids them.
      for (long long n = ini; n <= fim && n - ini < 100000; ++n) {
        if (numeros_.count(numeroDe(n))) {
          cStat = "241";
          xMotivo = "Rejeicao: Um numero da faixa ja foi utilizado";
          break;
        }
        if (inutilizados_.count(numeroDe(n))) {
          cStat = "256";
          xMotivo = "Rejeicao: Uma NF-e da faixa ja esta inutilizada na Base de dados da SEFAZ";
          break;
        }
      }
    }
    const bool homologada = cStat == "102";
    // From here on protocoloDoLote answers 206 for a note with one of these numbers.
    if (homologada)
      for (long long n = ini; n <= fim && n - ini < 100000; ++n) inutilizados_.insert(numeroDe(n));
    corpo = "<retInutNFe" + ns + "><infInut><tpAmb>" + tpAmb + "</tpAmb><verAplic>" + kVerAplic +
            "</verAplic><cStat>" + cStat + "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>" +
            (cUF.empty() ? std::string("35") : cUF) + "</cUF>" +
            (homologada ? "<ano>" + ano + "</ano><CNPJ>" + cnpj + "</CNPJ><mod>" + mod + "</mod><serie>" + serie +
                              "</serie><nNFIni>" + std::to_string(ini) + "</nNFIni><nNFFin>" + std::to_string(fim) +
                              "</nNFFin><dhRecbto>" + dh + "</dhRecbto><nProt>" + numeroSemTrava() + "</nProt>"
                        : std::string()) +
            "</infInut></retInutNFe>";
    // Refused requests are listed too, with the code they got.
    inutilizacoes_.push_back({cnpj, mod, serie, ini, fim, campo("xJust"), cStat});
  } else if (c.root == "consStatServ") {
    corpo = "<retConsStatServ" + ns + "><tpAmb>" + tpAmb + "</tpAmb><verAplic>" + kVerAplic +
            "</verAplic><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo><cUF>" + cUF + "</cUF><dhRecbto>" + dh +
            "</dhRecbto><tMed>1</tMed></retConsStatServ>";
  } else {
    return Reply{404, {}, "a autoridade ficticia nao atende " + c.root};
  }
  reply.body = envelopeDoResultado(corpo);
  // Reached without a fault by voidings and status requests, which take none from the queue.
  if (!comFalha) return reply;
  switch (falha) {
    case Fault::dropReply: reply.close = true; break;
    case Fault::holdReply: reply.holdUntilClientCloses = true; break;
    case Fault::http500:
      reply.status = 500;
      reply.body = kFalhaSoap;
      break;
    // Half of the envelope is sent with a matching length, so the HTTP exchange is complete and
    // only the XML breaks off.
    case Fault::cutSoap: reply.body.resize(reply.body.size() / 2); break;
    case Fault::unreadableBody:
      reply.body = kCorpoIlegivel;
      reply.headers.emplace_back("Content-Type", "text/plain");
      break;
    // Both were already worked into the body above.
    case Fault::otherKeysProtocol:
    case Fault::lagging: break;
  }
  return reply;
}

// Works on the block before its placeholders are filled, so the caller passes key, type and
// sequence separately. A block without a cStat comes back as it is and registers nothing.
std::string FakeSefaz::resultadoDoEvento(const std::string& bloco, const std::string& chave, const std::string& tipo,
                                         const std::string& sequencia) {
  // As the real authority: an event of a (key, type, sequence) it registered already is refused
  // with 573, whatever the script says; one it registers now is remembered.
  const size_t a = bloco.find("<cStat>"), b = bloco.find("</cStat>");
  if (a == std::string::npos || b == std::string::npos || b < a) return bloco;
  const std::string cStat = bloco.substr(a + 7, b - a - 7);
  const std::string id = chave + "|" + tipo + "|" + sequencia;
  std::lock_guard<std::mutex> lock(mutex_);
  if (eventosRegistrados_.count(id)) {
    // The xMotivo is replaced first because it lies behind the cStat: a and b stay valid for the
    // second replacement. The closing cStat tag is kept.
    std::string r = bloco;
    const size_t x = r.find("<xMotivo>", b), y = r.find("</xMotivo>", b);
    if (x != std::string::npos && y != std::string::npos && y > x)
      r.replace(x, y + 10 - x, "<xMotivo>Rejeicao: Duplicidade de Evento</xMotivo>");
    r.replace(a, b - a, "<cStat>573");
    return r;
  }
  // Any other scripted code counts as a refusal, so the same event can be sent again and then be
  // registered.
  if (cStat == "135" || cStat == "136" || cStat == "155") eventosRegistrados_.insert(id);
  return bloco;
}

void FakeSefaz::waitForClientToClose(int fd) {
  // The client sends nothing more while it waits for the answer: the socket turns readable only
  // when it gives up and closes the connection.
  pollfd p{fd, POLLIN, 0};
  while (!stopping_) {
    // The short timeout is there so that stopping_ is looked at again. Readable data, a closed
    // connection and an error all end the wait.
    const int n = ::poll(&p, 1, 50);
    if (n != 0) return;
  }
}

// True when the full time went by, false when the server is stopping. The wait gives up mutex_
// meanwhile, and notifications meant for other waiters do not shorten it.
bool FakeSefaz::sleepUnlessStopping(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void FakeSefaz::acceptLoop() {
  // The second entry is the pipe: poll has no timeout, so the byte written by the destructor is
  // what wakes an idle loop.
  pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
  while (!stopping_) {
    if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
    if (p[1].revents != 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    takeWaitingConnections();
  }
}

// Accepts until nothing is waiting. mutex_ must be held, since both the accepting thread and
// acceptedConnections() come here. Each descriptor is listed before its worker starts, so the
// destructor can reach it.
void FakeSefaz::takeWaitingConnections() {
  for (;;) {
    // The accepted socket blocks: it does not take the listening socket's O_NONBLOCK.
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    ++accepted_;
    if (stopping_) {
      ::close(fd);
      continue;
    }
    connections_.push_back(fd);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

int FakeSefaz::acceptedConnections() {
  // A connection the system completed but the accepting thread has not taken yet is taken here:
  // a client that connected and went away at once is counted whatever the threads' timing.
  std::lock_guard<std::mutex> lock(mutex_);
  takeWaitingConnections();
  return accepted_;
}

// Checks the request and works out its reply, one request at a time across all connections. work_
// is taken before mutex_, never the other way round.
FakeSefaz::Reply FakeSefaz::prepare(Request& req) {
  std::lock_guard<std::mutex> trabalho(work_);
  req.checks = checkRequest(req.body, config_.schemasDir, config_.signatureCaFile);
  // This uses up the script's next reply even when the invalid-request reply replaces it below.
  Reply reply = replyFor(req.path);
  if (reply.authority) return answerAsAuthority(req);
  bool invalid = !req.checks.schema.empty() && !req.checks.schemaValid;
  for (const auto& sg : req.checks.signatures) invalid = invalid || !sg.valid;
  // A reply with an invalidStatus gives way to it when the schema check or a signature fails. The
  // replacement body goes through fill() as well.
  if (reply.invalidStatus != 0 && invalid) {
    reply.status = reply.invalidStatus;
    reply.body = reply.invalidBody;
  }
  reply.body = fill(reply.body, req);
  return reply;
}

// Answers a request without a socket, with the same checks, state and record. Delays, chunks and
// hold() do not apply; a reply that would never reach the client gives an empty text and status 0.
std::string FakeSefaz::handle(const std::string& path, const std::string& body, const std::string& method) {
  Request req;
  req.method = method;
  req.path = path;
  req.body = body;
  Reply reply = prepare(req);
  req.status = reply.close || reply.holdUntilClientCloses || reply.neverAnswer ? 0 : reply.status;
  if (req.status) req.answer = reply.body;
  record(req);
  return req.status ? reply.body : std::string();
}

// Runs on the connection's own thread and keeps answering until the client leaves, asks to close,
// sends something malformed, or the reply calls for an end.
void FakeSefaz::serve(int fd) {
  SSL* ssl = SSL_new(ctx_);
  SSL_set_fd(ssl, fd);
  bool keep = SSL_accept(ssl) == 1;
  if (!keep) ++refused_;
  else ++handshakes_;
  std::string serial, subject;
  if (keep) {
    // This call hands over a reference of our own, hence the X509_free.
    if (X509* peer = SSL_get1_peer_certificate(ssl)) {
      serial = serialHex(peer);
      subject = subjectLine(peer);
      X509_free(peer);
    }
  }
  Leitor in(ssl);
  while (keep && !stopping_) {
    std::string head;
    if (!in.until("\r\n\r\n", kMaxHeaderBytes, head)) break;
    Request req;
    req.clientSerial = serial;
    req.clientSubject = subject;
    // The header block comes without its closing blank line, so a request with no headers has no
    // line end at all; eol is then npos and the whole text is the first line.
    const size_t eol = head.find("\r\n");
    const std::string first = head.substr(0, eol);
    // In "POST /nfe HTTP/1.1" the blanks are at 4 and 9, so the path is the 4 characters from
    // position 5.
    const size_t s1 = first.find(' '), s2 = first.find(' ', s1 + 1);
    if (s1 == std::string::npos || s2 == std::string::npos) break;
    req.method = first.substr(0, s1);
    req.path = first.substr(s1 + 1, s2 - s1 - 1);
    size_t pos = eol == std::string::npos ? head.size() : eol + 2;
    while (pos < head.size()) {
      size_t e = head.find("\r\n", pos);
      if (e == std::string::npos) e = head.size();
      const std::string line = head.substr(pos, e - pos);
      const size_t c = line.find(':');
      if (c != std::string::npos) req.headers.emplace_back(trim(line.substr(0, c)), trim(line.substr(c + 1)));
      pos = e + 2;
    }
    // Chunked encoding wins over a Content-Length; with neither the body is empty. A body must be
    // read to its end, or its rest would be taken for the next request.
    if (iequals(req.header("Transfer-Encoding"), "chunked")) {
      if (!readChunked(in, req.body)) break;
    } else if (const std::string len = req.header("Content-Length"); !len.empty()) {
      const size_t n = std::strtoul(len.c_str(), nullptr, 10);
      if (n > kMaxBodyBytes || !in.exactly(n, req.body)) break;
    }
    // The authority's state changes here, before any delay, hold or cut below.
    Reply reply = prepare(req);
    if (reply.neverAnswer) {
      record(req);
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_.load(); });
      break;
    }
    if (reply.holdUntilClientCloses) {
      record(req);
      waitForClientToClose(fd);
      break;
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The request counts as held only while it waits here, which is what waitHeld() looks for.
      // The wait gives up mutex_, so release() and other connections can go on.
      if (retidos_.count(req.path)) {
        ++esperando_[req.path];
        wake_.notify_all();
        wake_.wait(lock, [&] { return stopping_.load() || !retidos_.count(req.path); });
        --esperando_[req.path];
      }
      if (stopping_) break;
    }
    if (reply.delayMs > 0 && !sleepUnlessStopping(reply.delayMs)) break;
    if (reply.close) {
      record(req);
      break;
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
    bool hasType = false;
    for (const auto& [k, v] : reply.headers) {
      out += k + ": " + v + "\r\n";
      hasType = hasType || iequals(k, "Content-Type");
    }
    if (!hasType) out += "Content-Type: application/soap+xml; charset=utf-8\r\n";
    std::vector<std::string> pieces;
    if (reply.chunked) {
      out += "Transfer-Encoding: chunked\r\n\r\n";
      // Pieces of seven bytes split tags and even multi-byte characters, so the client has to join
      // them properly. A body of 20 bytes goes out as 7, 7 and 6, followed by the empty chunk.
      for (size_t off = 0; off < reply.body.size(); off += 7) {
        const std::string piece = reply.body.substr(off, 7);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        pieces.push_back(size + piece + "\r\n");
      }
      pieces.push_back("0\r\n\r\n");
    } else {
      out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
    }
    req.status = reply.status;
    req.answer = reply.body;
    // Read before the request is moved away on the next line.
    const bool close = iequals(req.header("Connection"), "close");
    // Recorded before the first byte goes out, so a test that has its answer will find the request
    // in requests().
    record(std::move(req));
    bool sent = writeAll(ssl, out);
    for (size_t i = 0; sent && i < pieces.size(); ++i) {
      // The delay falls between pieces, not before the first; when the server stops meanwhile, the
      // body is left unfinished.
      if (reply.chunkDelayMs > 0 && i > 0 && !sleepUnlessStopping(reply.chunkDelayMs)) sent = false;
      if (sent) sent = writeAll(ssl, pieces[i]);
    }
    if (!sent || close) break;
  }
  SSL_shutdown(ssl);
  // SSL_free leaves the descriptor open, because SSL_set_fd does not hand it over; it is closed
  // separately below.
  SSL_free(ssl);
  {
    // The descriptor leaves the list before it is closed. Otherwise the destructor could shut down
    // an unrelated socket that was given the same number.
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.erase(std::remove(connections_.begin(), connections_.end(), fd), connections_.end());
  }
  ::close(fd);
}

}  // namespace testsupport
