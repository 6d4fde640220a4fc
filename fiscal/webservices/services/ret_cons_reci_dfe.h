#pragma once
// The receipt-query reply (retConsReci + group suffix) with the protocols of
// the batch's notes, read once the caller has put the reply into
// Leitor.Arquivo (which only holds the text: the reply is parsed). A reply
// that is not a well-formed document, or whose root is not that element, gives
// false; the reply's fields are its root's children, and the protocols (the
// root's children, read only for a processed batch, cStat 104) each keep the
// bytes the authority sent, their fields the children of their infProt.

#include <cstdint>
#include <string>

#include "fiscal/nfe/fyxo_object_list.h"
#include "fiscal/nfe/leitor.h"
#include "fiscal/vocabulary/conversao.h"
#include "platform/datetime.h"

namespace fiscal::webservices {

class ProtDFeCollectionItem {
public:
  std::string Id;
  TpcnTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  std::string chDFe;
  platform::DateTime dhRecbto;
  std::string nProt;
  std::string digVal;
  int32_t cStat = 0;
  std::string xMotivo;
  std::string XMLprotDFe;
  int32_t cMSg = 0;
  std::string xMsg;
};

class ProtDFeCollection : public nfe::FyxoObjectList<ProtDFeCollectionItem> {
public:
  ProtDFeCollectionItem &Items(int Index) { return GetItem(Index); }
  const ProtDFeCollectionItem &Items(int Index) const { return GetItem(Index); }
};

class RetConsReciDFe {
public:
  // More protocols than any batch holds (50 notes) are not read: a hostile
  // reply stays bounded.
  static constexpr int kMaximoProtocolos = 1000;

  explicit RetConsReciDFe(std::string AtagGrupoMsg)
      : FtagGrupoMsg(std::move(AtagGrupoMsg)) {}

  nfe::Leitor Leitor;
  std::string versao;
  TpcnTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  std::string nRec;
  int32_t cStat = 0;
  std::string xMotivo;
  int32_t cUF = 0;
  int32_t cMsg = 0;
  std::string xMsg;
  ProtDFeCollection ProtDFe;

  bool LerXML();

private:
  std::string FtagGrupoMsg;
};

} // namespace fiscal::webservices
