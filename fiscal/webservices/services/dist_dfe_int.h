#pragma once
// The document-distribution request (distDFeInt), written with the field writer: the party, and
// one query by specific NSU, by access key or from the last NSU received, in that precedence.

#include <string>

#include "fiscal/nfe/gerador.h"
#include "fiscal/vocabulary/conversao.h"

namespace fiscal::webservices {

class DistDFeInt {
 public:
  DistDFeInt(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg, std::string AtagconsChDFe,
             std::string AtagchDFe, bool AGerarcUFAutor)
      : Versao(std::move(AVersao)), NameSpace(std::move(ANameSpace)), tagGrupoMsg(std::move(AtagGrupoMsg)),
        tagconsChDFe(std::move(AtagconsChDFe)), tagchDFe(std::move(AtagchDFe)), GerarcUFAutor(AGerarcUFAutor) {}

  nfe::Gerador Gerador;
  TpcnTipoAmbiente tpAmb = taProducao;
  int cUFAutor = 0;
  std::string CNPJCPF;
  std::string ultNSU;
  std::string NSU;
  std::string Chave;
  std::string Versao;
  // The whole namespace declaration of the root: xmlns="...".
  std::string NameSpace;
  std::string tagGrupoMsg;
  std::string tagconsChDFe;
  std::string tagchDFe;
  bool GerarcUFAutor = true;

  // The text in Gerador.ArquivoFormatoXML; true when no alert was raised.
  bool GerarXML();
  // The time given as "yyyymmddhhnnss" followed by "-con-dist-dfe.xml".
  static std::string ObterNomeArquivo(const std::string& Agora);
};

}  // namespace fiscal::webservices
