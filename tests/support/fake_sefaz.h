#pragma once
// A fake tax authority for tests: HTTPS on 127.0.0.1 with an ephemeral port, its certificate from
// the test CA, a client certificate required and checked against the CA it is given, the TLS
// versions the test chooses, keep-alive, HTTP/1.1 request bodies with Content-Length or chunked.
// Requests are routed by path to scripted replies (used in order, the last one repeating) and
// logged in memory and, when asked, one JSON object a line in a file (the request, its checks, the
// status and the body answered).
//
// A reply marked `authority` is the stateful authority's own answer instead of a script's: it
// authorises each note of a batch (enviNFe) it has not seen, remembering its key and its number per
// issuer (CNPJ), model and series, answers 204 to a key it authorised already and 539 to a number it
// authorised under another key (naming that key, as the real authority does), keeps the protocols of
// an asynchronous batch for the receipt query (consReciNFe), and answers the protocol query
// (consSitNFe) with 100 and the stored protocol (digVal included) for a key it authorised, 217 for
// any other. It voids number ranges (inutNFe: 102), refusing a range that holds a number it
// authorised (241) or voided (256), and refuses a note of a voided number (206). One memory serves
// every route of the fake. Faults injected with inject() spoil an
// answer after the authority has done its work, as a weak line or a busy authority does.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/sefaz_checks.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace testsupport {

class FakeSefaz {
 public:
  enum class Tls { v12, v13, any };

  struct Config {
    std::string certFile, keyFile;  // the server's certificate (PEM) and key
    std::string clientCaFile;       // CA that client certificates must chain to
    Tls tls = Tls::any;
    int port = 0;                   // 0 = ephemeral
    std::string logFile;            // one JSON object a line per request; empty = none
    std::string schemasDir;         // official schemas; empty = the source tree's schemas/nfe
    std::string signatureCaFile;    // CA signatures must chain to; empty = clientCaFile
  };

  struct Reply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int delayMs = 0;        // wait before answering
    bool close = false;     // close the connection without answering
    bool neverAnswer = false;
    bool chunked = false;   // send the body with chunked transfer coding
    int chunkDelayMs = 0;   // with chunked: wait between pieces (a slow but live reply)
    // When set, a request whose message fails its schema or carries a signature that does not
    // verify gets this status and body instead.
    int invalidStatus = 0;
    std::string invalidBody = {};
    // The stateful authority answers (see above); status, body and the script's other fields
    // are then the authority's.
    bool authority = false;
    // Answer nothing until the client gives up and closes the connection (a reply held past the
    // client's time-out).
    bool holdUntilClientCloses = false;
  };

  // The services of the stateful authority a fault can spoil. queryOfAuthorised: the protocol
  // query, but the fault waits for a query of a key the authority has authorised (a query that
  // finds nothing to spoil, as the one before a first send, passes untouched).
  enum class Service { batch, receipt, query, queryOfAuthorised };
  enum class Fault {
    dropReply,          // the connection closed without an answer
    holdReply,          // no answer until the client gave up (its time-out passed)
    http500,            // HTTP 500 with a SOAP fault
    cutSoap,            // the answer cut in the middle of its SOAP envelope
    unreadableBody,     // HTTP 200 whose body is no XML at all
    otherKeysProtocol,  // batch or receipt: the protocol names another key than the batch's
    lagging,            // query: 217 once for a key it authorised; receipt: 105 once;
                        // batch: a synchronous batch answered 103 with a receipt
  };

  // A note the stateful authority authorised.
  struct Authorisation {
    std::string key, nProt, digVal, dhRecbto, nRec;
  };

  struct Request {
    std::string method, path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string clientSerial;   // upper-case hexadecimal, as the openssl command prints it
    std::string clientSubject;  // one-line distinguished name
    int status = 0;             // status answered; 0 when none was
    std::string answer;         // body answered; empty when none was
    RequestChecks checks;       // recorded, never failing the request by themselves
    std::string header(const std::string& name) const;
  };

  explicit FakeSefaz(Config config);
  ~FakeSefaz();
  FakeSefaz(const FakeSefaz&) = delete;
  FakeSefaz& operator=(const FakeSefaz&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path = "/") const;

  // The JSON scenario may also hold "authority": true and "holdUntilClientCloses": true in a
  // reply, and {"faults": [{"fault": "dropReply", "service": "batch"}]} (names as in the enums).
  // Body templates are filled from the request: {cUF}, {tpAmb}, {idLote}, {chNFe} and {digVal} (of
  // the first note), {nRec} and {nProt} (running 15-digit numbers), {dhRecbto} (the time now). The
  // text between {#each} and {/each} is repeated for each note or event of the request, with that
  // one's {chNFe}, {digVal}, {tpEvento}, {nSeqEvento} and a {nProt} of its own.
  // An event (envEvento) of a key, type and sequence the fake registered before on the same address
  // (each address an authority of its own: a state's, a contingency's, the national one's; a result
  // 135, 136 or 155 it answered) gets 573 "Rejeicao: Duplicidade de Evento" in its result, as the real
  // authority answers.
  // A batch (enviNFe) answered with a {nRec} is remembered under that number: a receipt query
  // (consReciNFe) of it fills {#each}, {chNFe} and {digVal} from that batch's notes.
  // Replies of a route, used in order, the last one repeating. A route without script answers 404.
  void script(const std::string& path, std::vector<Reply> replies);
  // Routes and replies from a JSON scenario: {"routes": {"/path": [{"status": 200, "headers":
  // {"Name": "value"}, "body": "...", "delayMs": 0, "close": false, "neverAnswer": false,
  // "chunked": false, "chunkDelayMs": 0, "invalidStatus": 0, "invalidBody": ""}, ...]}}.
  void loadScenario(const std::string& json);

  std::vector<Request> requests() const;
  // A request handed over without the network (by a fake integrator, say): checked, answered from
  // the route's script and logged as one that came over HTTPS; its method is `method`.
  std::string handle(const std::string& path, const std::string& body, const std::string& method = "POST");
  // One fault, used once by the next request of `service` answered by the authority (a lagging
  // query: by the next query of a key it authorised); faults of one service are used in the order
  // injected. The authority has done its work (authorised, stored) before the answer is spoilt.
  void inject(Fault fault, Service service = Service::batch);
  // The faults injected that no answer has used yet.
  size_t pendingFaults() const;
  // The notes authorised, in order.
  std::vector<Authorisation> authorisations() const;
  // A voiding request (inutNFe) the stateful authority answered, and its answer's cStat.
  struct Voiding {
    std::string cnpj, mod, serie;
    long long first = 0, last = 0;
    std::string xJust, cStat;
  };
  // The voidings answered, in order.
  std::vector<Voiding> voidings() const;
  // The number of batches (enviNFe) that carried the key, whatever the answer.
  int sends(const std::string& key) const;
  // Holds the answers of `path`: a request to it is answered (the authority's work done) but the
  // answer waits until release(path), as a slow line holds it; held(path) counts those waiting.
  // Tests use it to let another client act while one waits for its answer.
  void hold(const std::string& path);
  void release(const std::string& path);
  int held(const std::string& path) const;
  // Waits (at most testsupport::kWaitMs) until `n` requests of `path` are held; false if none came.
  bool waitHeld(const std::string& path, int n = 1);
  // Makes the authority know `key` as authorised (signed with digest `digVal`), as if another
  // station had sent it; returns its protocol number.
  std::string authorise(const std::string& key, const std::string& digVal);
  // The protocol query answers the authorisation with the time of the query as its dhRecbto (each
  // answer a second later than the one before at least), not the time it was authorised: a note
  // queried twice comes back in other bytes, as a real authority may answer it.
  void answerQueriesAtTheirTime(bool on) { queriesAtTheirTime_ = on; }

  // TCP connections accepted, whether or not a TLS handshake followed; a connection the system
  // completed that the fake had not yet taken is counted too.
  int acceptedConnections();
  // TLS handshakes that failed (a client without certificate, or with one of another CA).
  int refusedHandshakes() const { return refused_; }
  // TLS handshakes that succeeded: one per connection (kept-alive requests share one).
  int handshakes() const { return handshakes_; }

 private:
  void acceptLoop();
  // With mutex_ held: accepts every connection waiting on the listening socket, each served by a
  // worker of its own.
  void takeWaitingConnections();
  void serve(int fd);
  Reply replyFor(const std::string& path);
  Reply prepare(Request& req);
  std::string fill(const std::string& body, const Request& request);
  // The stateful authority's answer to `request`, the faults applied.
  Reply answerAsAuthority(const Request& request);
  // Running 15-digit numbers (receipts, protocols); the second with mutex_ held.
  std::string numero();
  std::string numeroSemTrava();
  // With mutex_ held: the time of a query now, a second past the last one at least.
  std::string horaDaConsulta();
  // With mutex_ held: the authority's answer for one note of a batch (its protNFe element); the
  // note authorised and remembered when it is new.
  std::string protocoloDoLote(const std::map<std::string, std::string>& nota, const std::string& tpAmb,
                              const std::string& nRec, const std::string& dh);
  // With mutex_ held: takes the first fault injected for `service` (a lagging query only for a
  // `key` authorised).
  bool takeFault(Service service, Fault& fault, const std::string& key = {});
  // One event's result block of an envEvento reply: 573 for a (key, type, sequence) registered
  // before (`chave` names the address as well); a registration (135, 136, 155) remembered.
  std::string resultadoDoEvento(const std::string& bloco, const std::string& chave, const std::string& tipo,
                                const std::string& sequencia);
  void record(Request request);
  bool sleepUnlessStopping(int ms);
  void waitForClientToClose(int fd);

  Config config_;
  SSL_CTX* ctx_ = nullptr;
  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};  // written when the fake stops: wakes the accepting thread
  int accepted_ = 0;           // with mutex_ held
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> refused_{0};
  std::atomic<int> handshakes_{0};
  std::atomic<bool> queriesAtTheirTime_{false};
  std::time_t lastQueryTime_ = 0;  // with mutex_ held
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, std::pair<std::vector<Reply>, size_t>> routes_;
  std::vector<Request> requests_;
  long long sequence_ = 0;
  std::map<std::string, std::vector<std::map<std::string, std::string>>> batches_;
  std::set<std::string> eventosRegistrados_;
  // The stateful authority's memory: authorisations by key; the key of each issuer, model, series
  // and number; the protocols of each asynchronous batch by receipt; the batches each key went in.
  std::map<std::string, Authorisation> autorizadas_;
  std::vector<std::string> ordem_;
  std::map<std::string, std::string> numeros_;
  // Numbers voided (issuer, model, series and number, as numeros_), and each voiding answered.
  std::set<std::string> inutilizados_;
  std::vector<Voiding> inutilizacoes_;
  std::map<std::string, std::vector<std::string>> recibos_;
  std::map<std::string, int> envios_;
  std::deque<std::pair<Service, Fault>> faults_;
  // Held while a request is checked and answered (prepare): the authority finishes one request's
  // work before it looks at the next, so a client that gave up on a batch and asks about its note
  // at once hears of the batch's outcome, however long the checks took on a loaded machine.
  std::mutex work_;
  // The paths whose answers are held (hold/release) and the requests waiting on each; with mutex_.
  std::set<std::string> retidos_;
  std::map<std::string, int> esperando_;
  std::vector<int> connections_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace testsupport
