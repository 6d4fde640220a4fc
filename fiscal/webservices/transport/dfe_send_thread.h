#pragma once
// One send run on a worker thread with an HTTP transport of its own, so the caller can give up at
// a deadline. The worker takes the facade's lock for the length of its request. A worker given up
// on is aborted and left to end by itself; its reply is discarded.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "fiscal/webservices/transport/dfe_ssl_http_class.h"

namespace fiscal::webservices {

class DFeSendThread {
 public:
  struct Pedido {
    std::string ConteudoXML, URL, SoapAction, MimeType, AuthorizationHeader;
    bool ValidateReturnCode = true;
  };

  // Raises "TDFeSendThread, parâmetros inválidos" when the XML or the address is empty.
  DFeSendThread(std::unique_ptr<DFeSSLHttpClass> http, std::shared_ptr<std::mutex> lock, Pedido pedido);
  // A finished worker is joined; one still running is aborted and left to end by itself.
  ~DFeSendThread();
  DFeSendThread(const DFeSendThread&) = delete;
  DFeSendThread& operator=(const DFeSendThread&) = delete;

  // The worker has a reply or an error.
  bool Done() const;
  // Waits at most `ms` for the worker to finish; true when it has.
  bool Esperar(int ms) const;
  // Valid once Done.
  std::string Resposta() const;
  std::string ExceptMessage() const;
  // The worker's transport codes; valid once Done.
  int HTTPResultCode() const;
  int InternalErrorCode() const;

  // Workers still running in the process (abandoned ones included).
  static int EmAndamento();

 private:
  struct Estado;
  std::shared_ptr<Estado> estado_;
  std::thread thread_;
};

}  // namespace fiscal::webservices
