#pragma once
// The protocol-query reply (retConsSitNFe): the situation of one note with its
// authorisation protocol, the cancellation record of old layouts and every
// event registered for the note. The batch service reads a synchronous
// authorisation reply (retEnviNFe, or retConsReciNFe) with it too, by that
// root's name. Its fields are the root's children, the protocol's those of the
// root's protNFe/infProt. Lenient: missing or unreadable values read as empty
// or 0; a text that is not XML, or whose root is not the one named, gives
// false.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fiscal/nfe/fyxo_object_list.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/webservices/events/ret_evento_nfe.h"
#include "fiscal/webservices/services/proc_dfe.h"
#include "platform/datetime.h"

namespace fiscal::webservices {

class RetCancNFe {
public:
  std::string versao;
  TpcnTipoAmbiente tpAmb = taProducao;
  platform::DateTime dhRecbto;
  int32_t cStat = 0;
  int32_t cUF = 0;
  std::string chNFE;
  std::string verAplic;
  std::string nProt;
  std::string xMotivo;
};

class RetEventoNFeCollectionItem {
public:
  webservices::RetEventoNFe RetEventoNFe;
};

class RetEventoNFeCollection
    : public nfe::FyxoObjectList<RetEventoNFeCollectionItem> {
public:
  RetEventoNFeCollectionItem &Items(int Index) { return GetItem(Index); }
  const RetEventoNFeCollectionItem &Items(int Index) const {
    return GetItem(Index);
  }
};

class RetConsSitNFe {
public:
  // Far past any real reply; a longer text is refused before it is parsed.
  static constexpr size_t kTamanhoMaximo = 16u << 20;

  explicit RetConsSitNFe(const std::string &AVersao);

  std::string versao;
  TpcnTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  int32_t cStat = 0;
  std::string xMotivo;
  int32_t cUF = 0;
  platform::DateTime dhRecbto;
  std::string chNfe;
  ProcDFe protNFe;
  webservices::RetCancNFe retCancNFe;
  std::string nRec;
  std::string XMLprotNFe;
  // Null until the first read; a new list at every read.
  std::unique_ptr<RetEventoNFeCollection> procEventoNFe;
  std::string XmlRetorno;

  // The reply whose root is retConsSitNFe.
  bool LerXml();
  // The same reply under the root `raiz` (local name).
  bool LerXml(std::string_view raiz);
};

} // namespace fiscal::webservices
