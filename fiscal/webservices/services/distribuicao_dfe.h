#pragma once
// The national document distribution: the documents in which the company is a party (notes
// issued to it, their summaries and events), asked for after the last NSU received, by one NSU
// or by access key; each document is decoded, read, named by its kind and filed under the
// download folders (cStat 137 none found, 138 found).

#include <string>
#include <vector>

#include "fiscal/webservices/services/nfe_web_service.h"
#include "fiscal/webservices/services/ret_dist_dfe_int.h"

namespace fiscal::webservices {

class DistribuicaoDFe : public NFeWebService {
 public:
  explicit DistribuicaoDFe(FyxoNFe& AOwner);

  std::string NomeClasse() const override { return "TDistribuicaoDFe"; }
  void Clear() override;

  int cUFAutor = 0;
  std::string CNPJCPF;
  std::string ultNSU;
  std::string NSU;
  std::string chNFe;

  const std::string& NomeArq() const { return FNomeArq; }
  // The full paths of the named documents of the last run, in the reply's order.
  const std::vector<std::string>& ListaArqs() const { return FListaArqs; }
  const RetDistDFeInt& retDistDFeInt() const { return FretDistDFeInt; }
  // The documents of the last run that were skipped, in the reply's order, each with its reason;
  // the service's Msg lists them as "Documento NSU <NSU> ignorado: <motivo>".
  struct DocumentoIgnorado {
    std::string NSU, motivo;
  };
  const std::vector<DocumentoIgnorado>& Ignorados() const { return FIgnorados; }

 protected:
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarMsgErro(const std::exception&) override;

 private:
  // The file name of a document by its kind; empty for other kinds and for an identifier that is
  // not the digits its kind has, which could otherwise put a folder into the name.
  std::string nomeArquivo(const DocZipCollectionItem& item) const;
  std::string GerarPathDistribuicao(const DocZipCollectionItem& item);

  std::string FNomeArq;
  std::vector<std::string> FListaArqs;
  std::vector<DocumentoIgnorado> FIgnorados;
  RetDistDFeInt FretDistDFeInt;
};

}  // namespace fiscal::webservices
