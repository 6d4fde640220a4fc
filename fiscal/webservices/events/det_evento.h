#pragma once
// The detail of one fiscal event (element detEvento): one class carries the fields of every event
// type, and each type uses its own subset (see InfEvento's table of types in inf_evento.h). Every
// field is a plain public member except xCondUso, which is written through setxCondUso.

#include <cstdint>
#include <string>

#include "fiscal/nfe/fyxo_object_list.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/conversao_nfe.h"
#include "platform/currency.h"
#include "platform/datetime.h"

namespace fiscal::webservices {

// The owning lists of the event model: New and Add append an empty item, Items reads one with the
// list's index check.
template <typename T>
class ListaEvento : public nfe::FyxoObjectList<T> {
 public:
  T& Items(int Index) { return this->GetItem(Index); }
  const T& Items(int Index) const { return this->GetItem(Index); }
};

// The recipient of an EPEC event.
class Destinatario {
 public:
  std::string UF;  // "EX" abroad
  std::string CNPJCPF;
  std::string idEstrangeiro;
  std::string IE;
};

class itemPedidoCollectionItem {
 public:
  platform::Currency qtdeItem;
  int numItem = 0;  // number of the item in the note
};
class itemPedidoCollection : public ListaEvento<itemPedidoCollectionItem> {};

// The event model's own interested parties; namesakes of the note model's list, sharing no code.
class autXMLCollectionItem {
 public:
  std::string CNPJCPF;
  void Assign(const autXMLCollectionItem& Source) { CNPJCPF = Source.CNPJCPF; }
};
class autXMLCollection : public ListaEvento<autXMLCollectionItem> {};

class detPagCollectionItem {
 public:
  TpcnIndicadorPagamento indPag = ipVista;
  TpcnFormaPagamento tPag = fpDinheiro;
  std::string xPag;
  platform::Currency vPag;
  platform::Date dPag;
  std::string CNPJPag;
  std::string UFPag;
  std::string CNPJIF;
  TpcnBandeiraCartao tBand = bcVisa;
  std::string cAut;
  std::string CNPJReceb;
  std::string UFReceb;
};
class detPagCollection : public ListaEvento<detPagCollectionItem> {};

class DetEvento {
 public:
  // The legal text of the correction letter, put in place of an empty conditions-of-use text.
  static const char* const kCondUsoCCe;

  std::string versao;
  std::string descEvento;  // as read from a message
  std::string xCorrecao;
  const std::string& xCondUso() const { return FCondUso; }
  // Stores the text; an empty one becomes the correction letter's legal text.
  void setxCondUso(const std::string& Value);
  std::string nProt;
  std::string xJust;
  int cOrgaoAutor = 0;
  TpcnTipoAutor tpAutor = taEmpresaEmitente;
  std::string verAplic;
  platform::DateTime dhEmi;
  TpcnTipoNFe tpNF = tnEntrada;
  // The issuer's registration (EPEC); also names the folder of saved events.
  std::string IE;
  Destinatario dest;
  platform::Currency vNF;
  platform::Currency vICMS;
  platform::Currency vST;
  itemPedidoCollection itemPedido;
  std::string idPedidoCancelado;
  std::string chNFeRef;
  platform::DateTime dhEntrega;
  std::string nDoc;
  std::string xNome;
  double latGPS = 0;
  double longGPS = 0;
  std::string hashComprovante;
  platform::DateTime dhHashComprovante;
  std::string nProtEvento;
  autXMLCollection autXML;
  TAutorizacao tpAutorizacao = taNaoPermite;
  platform::DateTime dhTentativaEntrega;
  int nTentativa = 0;
  TtpMotivo tpMotivo = tmNaoEncontrado;
  std::string xJustMotivo;
  std::string hashTentativaEntrega;
  platform::DateTime dhHashTentativaEntrega;
  // The state whose offset the failed-delivery times carry.
  std::string UF;
  detPagCollection detPag;

  // The detail takes the given list's items in place of its own.
  void SetitemPedido(const itemPedidoCollection& Value) { itemPedido = Value; }
  void SetautXML(const autXMLCollection& Value) { autXML = Value; }
  void SetdetPag(const detPagCollection& Value) { detPag = Value; }

 private:
  std::string FCondUso;
};

}  // namespace fiscal::webservices
