#pragma once
// The document-distribution reply (retDistDFeInt): its status and NSUs, and one entry per docZip
// with the document decoded (Base64, then gzip) and its data read by kind: note summary, event
// summary, processed note, processed event. The reply and each document are parsed; a field is the
// child of its group (the reply's, the summary's, the protocol's), named by its local name. Leitor
// only holds the reply's text. ultNSU and maxNSU are kept only when they are digits: otherwise they
// read as empty, and nothing moves the shop's place in the queue past them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fiscal/nfe/leitor.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/tp_evento.h"
#include "platform/currency.h"
#include "platform/datetime.h"

namespace fiscal::webservices {

struct ResDFe {
  std::string chDFe;
  std::string CNPJCPF;
  std::string xNome;
  std::string IE;
  platform::DateTime dhEmi;
  TpcnTipoNFe tpNF = tnEntrada;
  platform::Currency vNF;
  std::string digVal;
  platform::DateTime dhRecbto;
  std::string nProt;
  TSituacaoDFe cSitDFe = snAutorizado;
};

struct ResEvento {
  int cOrgao = 0;
  std::string CNPJCPF;
  std::string chDFe;
  platform::DateTime dhEvento;
  TpcnTpEvento tpEvento = teNaoMapeado;
  int8_t nSeqEvento = 0;
  std::string xEvento;
  platform::DateTime dhRecbto;
  std::string nProt;
};

struct DetEventoCTe {
  std::string chCTe;
  TpcteModal modal = mdRodoviario;
  platform::DateTime dhEmi;
  std::string nProt;
  platform::DateTime dhRecbto;
};

struct DetEventoEmit {
  std::string CNPJ;
  std::string IE;
  std::string xNome;
};

struct ItensAverbadosCollectionItem {
  platform::DateTime dhEmbarque;
  platform::DateTime dhAverbacao;
  std::string nDue;
  int nItem = 0;
  int nItemDue = 0;
  int qItem = 0;
  int motAlteracao = 0;
};

struct ProcEventoDetEvento {
  std::string versao;
  std::string descEvento;
  std::string nProt;
  std::string xJust;
  std::string xCorrecao;
  int tpAutor = 0;
  std::string verAplic;
  DetEventoCTe CTe;
  // emit of the event (named like the note's Emit: Qt code defines emit as a keyword).
  DetEventoEmit Emit;
  std::vector<ItensAverbadosCollectionItem> itensAverbados;
};

struct ProcEventoRetInfEvento {
  std::string Id;
  TpcnTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  std::string chDFe;
  TpcnTpEvento tpEvento = teNaoMapeado;
  std::string xEvento;
  int nSeqEvento = 0;
  std::string CNPJDest;
  std::string emailDest;
  int cOrgaoAutor = 0;
  platform::DateTime dhRegEvento;
  std::string nProt;
};

struct ProcEvento {
  std::string Id;
  int cOrgao = 0;
  TpcnTipoAmbiente tpAmb = taProducao;
  std::string CNPJ;
  std::string chDFe;
  platform::DateTime dhEvento;
  TpcnTpEvento tpEvento = teNaoMapeado;
  int nSeqEvento = 0;
  std::string verEvento;
  ProcEventoDetEvento detEvento;
  ProcEventoRetInfEvento RetinfEvento;
};

struct DocZipCollectionItem {
  std::string NSU;
  TSchemaDFe schema = schresNFe;
  std::string InfZip;
  ResDFe resDFe;
  ResEvento resEvento;
  ProcEvento procEvento;
  // The document's element preceded by the UTF-8 declaration; empty when none of the four kinds.
  std::string XML;
  // Folder, the separator and the file name, set by the service.
  std::string NomeArq;
  // Why the document was skipped (not Base64, not compressed, past the size of one document, an
  // unknown schema, unreadable); empty for a document read.
  std::string Erro;
};

class RetDistDFeInt {
 public:
  explicit RetDistDFeInt(std::string AtpDFe = "NFe") : tpDFe(std::move(AtpDFe)) {}

  // Largest decoded document: far past any real note, so a hostile docZip cannot take the memory.
  static constexpr size_t kTamanhoMaximoDocumento = 10u * 1024 * 1024;
  // The authority sends at most 50 documents a reply; these bound what a hostile one can make the
  // reader hold: the documents of one reply and their decoded bytes together.
  static constexpr size_t kMaximoDocumentos = 1000;
  static constexpr size_t kTamanhoMaximoDocumentos = 64u * 1024 * 1024;

  nfe::Leitor Leitor;
  std::string versao;
  TpcnTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  platform::DateTime dhResp;
  std::string ultNSU;
  std::string maxNSU;
  std::string XML;
  const std::vector<std::unique_ptr<DocZipCollectionItem>>& docZip() const { return docZip_; }
  std::string tpDFe;

  // False without a retDistDFeInt element. A document that fails on its own (a schema that names
  // no kind, a docZip that is not Base64, not compressed or larger than kTamanhoMaximoDocumento
  // decoded, a document that cannot be read) keeps its entry with the reason in Erro and no XML.
  // A docZip cut short and a reply past kMaximoDocumentos or kTamanhoMaximoDocumentos raise
  // EFyxoDFeException; the entries read before it stay.
  bool LerXml();
  // Loads the file's text, then LerXml.
  bool LerXMLFromFile(const std::string& CaminhoArquivo);

 private:
  void lerDocumento(DocZipCollectionItem& item, std::string documento);
  std::vector<std::unique_ptr<DocZipCollectionItem>> docZip_;
};

}  // namespace fiscal::webservices
