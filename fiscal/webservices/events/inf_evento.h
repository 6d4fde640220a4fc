#pragma once
// The in-memory model of fiscal events: the identification of one event (InfEvento) with its
// detail, the authority's result for it (RetInfEvento) and the entries of a batch. Filled by the
// component and the batch loaders, written by the batch writer, read back by the reply reader and
// the event printers.
//
// Event types handled, with their code and the detail fields they carry:
//   teCCe 110110 xCorrecao, xCondUso; teCancelamento 110111 nProt, xJust;
//   the manifestations 210200, 210210, 210220 (none) and 210240 (xJust);
//   teEPECNFe 110140 cOrgaoAutor, tpAutor, verAplic, dhEmi, tpNF, IE, dest, vNF, vICMS, vST;
//   tePedProrrog1/2 111500/111501 nProt, itemPedido; teCanPedProrrog1/2 111502/111503
//   idPedidoCancelado, nProt; teCancSubst 110112 cOrgaoAutor, tpAutor, verAplic, nProt, xJust,
//   chNFeRef; teComprEntregaNFe 110130 cOrgaoAutor, tpAutor, verAplic, dhEntrega, nDoc, xNome,
//   latGPS, longGPS, hashComprovante, dhHashComprovante; teCancComprEntregaNFe 110131
//   cOrgaoAutor, tpAutor, verAplic, nProtEvento; teAtorInteressadoNFe 110150 cOrgaoAutor, tpAutor,
//   verAplic, autXML, tpAutorizacao, xCondUso; teInsucessoEntregaNFe 110192 cOrgaoAutor, verAplic,
//   dhTentativaEntrega, nTentativa, tpMotivo, xJustMotivo, latGPS, longGPS, hashTentativaEntrega,
//   dhHashTentativaEntrega, UF; teCancInsucessoEntregaNFe 110193 cOrgaoAutor, verAplic,
//   nProtEvento; teConcFinanceira 110750 verAplic, detPag; teCancConcFinanceira 110751 verAplic,
//   nProtEvento.

#include <string>

#include "fiscal/nfe/signature.h"
#include "fiscal/vocabulary/fyxo_exception.h"
#include "fiscal/vocabulary/tp_evento.h"
#include "fiscal/webservices/events/det_evento.h"

namespace fiscal::webservices {

// Raised by the event features for a type they do not handle.
class EventoException : public EFyxoException {
 public:
  using EFyxoException::EFyxoException;
};

class InfEvento {
 public:
  std::string id;  // "ID" + code + key + sequence, filled by the batch writer
  TpcnTipoAmbiente tpAmb = taProducao;
  std::string CNPJ;  // CNPJ or CPF of the author (punctuation allowed)
  // The authority; 0 stands for the code held in the key's first two digits.
  int cOrgao() const { return getcOrgao(); }
  void setcOrgao(int Value) { FcOrgao = Value; }
  std::string chNFe;
  platform::DateTime dhEvento;
  TpcnTpEvento tpEvento = teNaoMapeado;
  int nSeqEvento = 0;
  std::string versaoEvento;
  DetEvento detEvento;

  int getcOrgao() const;
  // The six-digit code of tpEvento; empty when the type has none.
  std::string TipoEvento() const { return getTipoEvento(); }
  std::string getTipoEvento() const;
  // The short description the writer puts into descEvento; empty for a type without one.
  std::string DescEvento() const { return getDescEvento(); }
  std::string getDescEvento() const;
  // A longer description of a type; "Não Definido" for a type without one.
  static std::string DescricaoTipoEvento(TpcnTpEvento TipoEvento);

 private:
  int FcOrgao = 0;
};

class RetchNFePendCollectionItem {
 public:
  std::string ChavePend;  // key of a note still pending, returned with an EPEC result
};
class RetchNFePendCollection : public ListaEvento<RetchNFePendCollectionItem> {};

class RetInfEvento {
 public:
  std::string Id;
  std::string NomeArquivo;  // the processed-event file written for it, else empty
  TpcnTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  std::string chNFe;
  TpcnTpEvento tpEvento = teNaoMapeado;
  std::string xEvento;
  int nSeqEvento = 0;
  std::string CNPJDest;  // CNPJ, or CPF, of the note's recipient
  std::string emailDest;
  int cOrgaoAutor = 0;
  platform::DateTime dhRegEvento;
  std::string nProt;
  RetchNFePendCollection chNFePend;
  // The result element, or the processed event once the event service has built it (UTF-8).
  std::string XML;
};

// One event of a batch.
class InfEventoCollectionItem {
 public:
  webservices::InfEvento InfEvento;
  nfe::Signature signature;
  webservices::RetInfEvento RetInfEvento;
  std::string XML;  // the text the entry was loaded from
};

class InfEventoCollection : public ListaEvento<InfEventoCollectionItem> {};

}  // namespace fiscal::webservices
