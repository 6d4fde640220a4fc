// Sending the notes as one batch, and the event batch written into a stream.

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"

namespace fiscal {

namespace {

// The most notes one batch carries, by the authority's rule.
constexpr int kMaximoNotasLote = 50;

}  // namespace

WebServicesNFe& FyxoNFe::servicos() {
  if (!webServices_) throw EFyxoNFeException("Serviços da NF-e não disponíveis neste componente");
  return *webServices_;
}

EventoNFeLote& FyxoNFe::lote() {
  if (!eventoNFe_) throw EFyxoNFeException("Lote de eventos da NF-e não disponível neste componente");
  return *eventoNFe_;
}

bool FyxoNFe::GravarStream(std::stringstream& AStream) {
  const std::string xml = lote().GerarXML();
  AStream.str({});
  AStream.clear();
  AStream.write(xml.data(), static_cast<std::streamsize>(xml.size()));
  return true;
}

bool FyxoNFe::Enviar(const std::string& ALote, bool Imprimir, bool Sincrono, bool Zipado) {
  WebServicesNFe& ws = servicos();
  ws.EnviarClear();
  ws.RetornoClear();

  fiscal::NotasFiscais& notas = NotasFiscais();
  if (notas.Count() <= 0) GerarException("ERRO: Nenhuma NF-e adicionada ao Lote");
  if (notas.Count() > kMaximoNotasLote)
    GerarException("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
                   std::to_string(notas.Count()));

  // A note signed before the send (its signed bytes kept as the version sent) goes byte for byte
  // as it was signed: signing it again here would send a version nobody kept.
  notas.AssinarPendentes();
  notas.Validar();

  const bool resultado = ws.Envia(ALote, Sincrono, Zipado);

  if (Imprimir && DANFE())
    for (int i = 0; i < notas.Count(); ++i)
      if (notas.Items(i).Confirmada()) notas.Items(i).Imprimir();
  return resultado;
}

bool FyxoNFe::Enviar(int64_t ALote, bool Imprimir, bool Sincrono, bool Zipado) {
  return Enviar(std::to_string(ALote), Imprimir, Sincrono, Zipado);
}

}  // namespace fiscal
