// "RAW:queue": each send is one print job on the CUPS queue, its bytes passed to the printer
// unfiltered (application/vnd.cups-raw). The server is the one libcups is set up for (the
// CUPS_SERVER variable or client.conf, else the local scheduler).

#include <cups/cups.h>

#include "platform/ports/port_channels.h"
#include "platform/text.h"

namespace platform::ports {

namespace {

class CupsRawChannel : public PortChannel {
 public:
  CupsRawChannel(std::string port, std::string queue) : port_(std::move(port)), queue_(std::move(queue)) {}

  void send(std::string_view bytes, int timeoutMs) override {
    // Read the server settings afresh, as a new process would.
    cupsSetServer(nullptr);
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                std::max(timeoutMs, 5000), nullptr);
    if (!http) throw PortError(failure("Erro ao conectar com o servidor de impressão"));
    struct Closer {
      http_t* h;
      ~Closer() { httpClose(h); }
    } closer{http};

    // One Print-Job request carries the document: the queue prints it as it came.
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue_.c_str());
    const std::string resource = "/printers/" + queue_;
    ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "Vondrel");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_RAW);
    // The length covers the request and the document after it.
    http_status_t st = cupsSendRequest(http, request, resource.c_str(), ippLength(request) + bytes.size());
    if (st == HTTP_STATUS_CONTINUE && !bytes.empty()) st = cupsWriteRequestData(http, bytes.data(), bytes.size());
    ipp_t* reply = st == HTTP_STATUS_CONTINUE ? cupsGetResponse(http, resource.c_str()) : nullptr;
    ippDelete(request);
    ippDelete(reply);
    if (st != HTTP_STATUS_CONTINUE || !reply || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
      throw PortError(failure("Erro ao enviar o trabalho de impressão"));
  }

  std::string read(int, int, std::optional<uint8_t>) override {
    throw PortError("A porta " + port_ + " não permite leitura");
  }
  void discardInput() override {}

 private:
  std::string failure(const std::string& what) const {
    const char* why = cupsLastErrorString();
    return what + " na porta " + port_ + (why && *why ? std::string(": ") + why : std::string());
  }

  std::string port_;
  std::string queue_;
};

}  // namespace

std::unique_ptr<PortChannel> openCupsRawChannel(const std::string& port) {
  std::string queue = trim(std::string_view(port).substr(4));
  if (queue.empty()) throw PortError("Porta " + port + " sem o nome da fila de impressão");
  return std::make_unique<CupsRawChannel>(port, std::move(queue));
}

}  // namespace platform::ports
