#pragma once
// The tree-building field writer of the fiscal messages written as an XML tree (the event batch):
// the twin of the text writer Gerador. AddNode formats a value by kind exactly as Gerador::wCampo
// does, checks occurrence and size, records alerts and returns an element for the caller to attach
// (or null when nothing is to be written). A derived writer supplies CreateOptions and GerarXml:
// clear the alerts and the document, make the root, attach the nodes AddNode, AddNodeCNPJCPF and
// GerarSignature return, and read Document.Xml().

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/nfe/fyxo_xml_base.h"
#include "fiscal/nfe/signature.h"
#include "fiscal/nfe/valor_campo.h"
#include "fiscal/nfe/xml_document.h"

namespace fiscal::xmlbase {

struct FyxoXmlWriterOptions {
  virtual ~FyxoXmlWriterOptions() = default;
  char DecimalChar = '.';
  bool SomenteValidar = false;
  bool RetirarEspacos = true;
  bool RetirarAcentos = true;
  bool IdentarXML = false;  // carried for the derived writers; the tree is never indented
  bool SuprimirDecimais = false;
  std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
  std::string QuebraLinha = ";";
};

class FyxoXmlWriter {
 public:
  FyxoXmlWriter() = default;
  virtual ~FyxoXmlWriter() = default;
  FyxoXmlWriter(const FyxoXmlWriter&) = delete;
  FyxoXmlWriter& operator=(const FyxoXmlWriter&) = delete;

  std::vector<std::string> ListaDeAlertas;
  nfe::XmlDocument Document;
  std::string PrefixoPadrao;  // when set, every element is named PrefixoPadrao + ":" + name

  // The options, made on first use by the derived writer's CreateOptions.
  FyxoXmlWriterOptions& Opcoes();

  virtual XmlNode CreateElement(std::string_view AName, std::string_view ANamespace = {},
                                std::string_view APrefixNamespace = {});
  virtual XmlNode AddNode(TFyxoTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                          int ocorrencias, const nfe::ValorCampo& valor, std::string_view Descricao = {},
                          bool ParseTextoXML = true, std::string_view Atributo = {});
  virtual std::unique_ptr<FyxoXmlWriterOptions> CreateOptions() = 0;
  virtual bool GerarXml() = 0;

  XmlNode AddNodeCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                         bool obrigatorio = true, bool PreencheZeros = true);
  // As Gerador::wAlerta; this writer keeps no tag path, so %TAGNIVEL% becomes "".
  void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao, std::string_view Alerta);
  // The Signature element of `signature` as an unattached element.
  XmlNode GerarSignature(const nfe::Signature& signature);
  virtual std::string ObterNomeArquivo() { return {}; }

 private:
  std::unique_ptr<FyxoXmlWriterOptions> opcoes_;
  std::string campo_;
};

}  // namespace fiscal::xmlbase
