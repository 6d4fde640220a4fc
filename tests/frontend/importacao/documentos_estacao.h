#pragma once
// A station's document files as the fiscal component files them: signed notes, processed notes,
// processed events and voidings, each signed with a certificate of the test PKI.

#include <regex>
#include <stdexcept>
#include <string>

#include "fiscal/webservices/security/dfe_ssl.h"
#include "tests/frontend/importacao/nota_assinada.h"
#include "tests/frontend/importacao/nota_xml.h"
#include "tests/frontend/sefaz_teste.h"

namespace testnota {

// `texto` with its element `elemento` (unprefixed) signed over `inf` by the PKI's `pfx`.
inline std::string assinarElemento(const std::string& texto, const std::string& elemento, const std::string& inf,
                                   const std::string& pfx = "empresa.pfx") {
  const size_t p = texto.find("<" + elemento + " ");
  const std::string fimTag = "</" + elemento + ">";
  const size_t f = texto.find(fimTag);
  if (p == std::string::npos || f == std::string::npos) throw std::runtime_error("no " + elemento + " to sign");
  const size_t fim = f + fimTag.size();
  fiscal::webservices::DFeSSL ssl;
  ssl.SetSSLCryptLib(fiscal::cryOpenSSL);
  ssl.SetSSLXmlSignLib(fiscal::xsLibXml2);
  ssl.SetArquivoPFX(sefazteste::pki(pfx));
  ssl.SetSenha("senha123");
  return texto.substr(0, p) + ssl.Assinar(texto.substr(p, fim - p), elemento, inf) + texto.substr(fim);
}

// The signed version of note `n` alone (an NFe, as sent), signed by `pfx`.
inline std::string notaAssinada(NotaXml n, const std::string& pfx = "empresa.pfx") {
  n.protocolo = false;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + assinarElemento(n.xml(), "NFe", "infNFe", pfx);
}

// The processed cancellation of `chave` by `cnpj`, registered by the authority with `cStat`.
inline std::string eventoCancelamento(const std::string& chave, const std::string& cnpj = "11222333000181",
                                      int cStat = 135, const std::string& pfx = "empresa.pfx") {
  const std::string evento =
      "<evento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infEvento Id=\"ID110111" + chave +
      "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>" + cnpj + "</CNPJ><chNFe>" + chave +
      "</chNFe><dhEvento>2024-05-10T11:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
      "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
      "<nProt>135240000012345</nProt><xJust>Venda cancelada a pedido do cliente</xJust></detEvento></infEvento>"
      "</evento>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe versao=\"1.00\" "
         "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
         assinarElemento(evento, "evento", "infEvento", pfx) +
         "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP</verAplic><cOrgao>35</cOrgao><cStat>" +
         std::to_string(cStat) + "</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" + chave +
         "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
         "<dhRegEvento>2024-05-10T11:00:05-03:00</dhRegEvento><nProt>135240000099999</nProt></infEvento>"
         "</retEvento></procEventoNFe>";
}

// The processed voiding of numbers `ini` to `fim` of NFC-e series 1 of `cnpj`.
inline std::string inutilizacao(int ini, int fim, const std::string& cnpj = "11222333000181") {
  char faixa[32];
  std::snprintf(faixa, sizeof faixa, "%09d%09d", ini, fim);
  const std::string id = "ID3524" + cnpj + "65001" + faixa;
  const std::string campos = "<cUF>35</cUF><ano>24</ano><CNPJ>" + cnpj + "</CNPJ><mod>65</mod><serie>1</serie><nNFIni>" +
                             std::to_string(ini) + "</nNFIni><nNFFin>" + std::to_string(fim) + "</nNFFin>";
  const std::string pedido = "<inutNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut Id=\"" +
                             id + "\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>" + campos +
                             "<xJust>Falha no sistema de emissao</xJust></infInut></inutNFe>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procInutNFe versao=\"4.00\" "
         "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
         assinarElemento(pedido, "inutNFe", "infInut") +
         "<retInutNFe versao=\"4.00\"><infInut><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>102</cStat>"
         "<xMotivo>Inutilizacao de numero homologado</xMotivo>" +
         campos + "<dhRecbto>2024-05-10T12:00:00-03:00</dhRecbto><nProt>135240000077777</nProt></infInut>"
                  "</retInutNFe></procInutNFe>";
}

// The 41 digits of that voiding's Id.
inline std::string chaveInutilizacao(int ini, int fim, const std::string& cnpj = "11222333000181") {
  char faixa[32];
  std::snprintf(faixa, sizeof faixa, "%09d%09d", ini, fim);
  return "3524" + cnpj + "65001" + faixa;
}

}  // namespace testnota
