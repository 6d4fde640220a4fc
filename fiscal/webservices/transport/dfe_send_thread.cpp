/*
 * Runs one blocking HTTP exchange on a worker thread while the caller waits, polls or walks away.
 * Caller and worker share one state block through a shared_ptr, so a detached worker never touches
 * the destroyed DFeSendThread object. The worker takes the lock, sends, stores a reply or an error
 * text, then raises done; the accessors give empty text or 0 until they see that flag.
 */
#include "fiscal/webservices/transport/dfe_send_thread.h"

#include <chrono>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"

namespace fiscal::webservices {

namespace {
std::atomic<int> emAndamento{0};
}

struct DFeSendThread::Estado {
  std::unique_ptr<DFeSSLHttpClass> http;
  std::shared_ptr<std::mutex> lock;
  Pedido pedido;
  std::atomic<bool> done{false};
  std::atomic<bool> abortado{false};
  std::mutex espera;
  std::condition_variable terminou;
  // Written by the worker before done is set, read by the caller after it saw done.
  std::string resposta;
  std::string erro;
};

DFeSendThread::DFeSendThread(std::unique_ptr<DFeSSLHttpClass> http, std::shared_ptr<std::mutex> lock,
                             Pedido pedido) {
  if (!http || !lock || pedido.ConteudoXML.empty() || pedido.URL.empty())
    throw EFyxoDFeException("TDFeSendThread, parâmetros inválidos");
  estado_ = std::make_shared<Estado>();
  estado_->http = std::move(http);
  estado_->lock = std::move(lock);
  estado_->pedido = std::move(pedido);
  ++emAndamento;
  thread_ = std::thread([estado = estado_]() mutable {
    {
      std::lock_guard<std::mutex> guarda(*estado->lock);
      // Giving up may happen while the worker still queues for the lock; it then sends nothing,
      // yet still marks itself done below.
      if (!estado->abortado) {
        const Pedido& p = estado->pedido;
        try {
          estado->resposta = estado->http->Enviar(p.ConteudoXML, p.URL, p.SoapAction, p.MimeType,
                                                  p.AuthorizationHeader, p.ValidateReturnCode);
        } catch (const std::exception& e) {
          estado->erro = e.what();
          if (estado->erro.empty()) estado->erro = "Erro desconhecido";
        }
      }
      {
        // Setting done under the mutex Esperar waits on closes the gap between its test of done
        // and its sleep, where the notification would otherwise be lost.
        std::lock_guard<std::mutex> aviso(estado->espera);
        estado->done = true;
      }
      estado->terminou.notify_all();
    }
    // The inner block has already released the lock, so dropping the state here cannot destroy a
    // mutex still held. For an abandoned worker this is normally the last reference.
    estado.reset();  // the transport goes before the worker counts as ended
    --emAndamento;
  });
}

DFeSendThread::~DFeSendThread() {
  if (!thread_.joinable()) return;
  if (estado_->done) {
    thread_.join();
    return;
  }
  // The flag stops a worker that has not begun its request; Abortar is for one already inside it.
  estado_->abortado = true;
  estado_->http->Abortar();
  thread_.detach();
}

bool DFeSendThread::Done() const { return estado_->done; }

bool DFeSendThread::Esperar(int ms) const {
  std::unique_lock<std::mutex> lock(estado_->espera);
  // The predicate covers spurious wake-ups and a worker that finished before the call, which
  // returns at once.
  return estado_->terminou.wait_for(lock, std::chrono::milliseconds(ms), [this] { return estado_->done.load(); });
}
std::string DFeSendThread::Resposta() const { return estado_->done ? estado_->resposta : std::string(); }
std::string DFeSendThread::ExceptMessage() const { return estado_->done ? estado_->erro : std::string(); }

int DFeSendThread::HTTPResultCode() const { return estado_->done ? estado_->http->HTTPResultCode() : 0; }
int DFeSendThread::InternalErrorCode() const { return estado_->done ? estado_->http->InternalErrorCode() : 0; }

int DFeSendThread::EmAndamento() { return emAndamento; }

}  // namespace fiscal::webservices
