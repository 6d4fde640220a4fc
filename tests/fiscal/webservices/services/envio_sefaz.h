#pragma once
// The fixture of the sending, receipt and protocol-query tests: the component's
// notes signed with the test company's certificate, the fake authority
// answering authorisation, receipt and query on one address, waits that only
// move the fixed clock, and the authority's replies as text.

#include <string>
#include <vector>

#include "fiscal/nfe/proc_nfe.h"
#include "tests/fiscal/nfe/nfe_factory.h"
#include "tests/fiscal/webservices/services/servico_sefaz.h"

namespace fiscal::webservices::testes {

// Records each wait and moves the clock by it.
class EsperaFicticia : public Espera {
public:
  explicit EsperaFicticia(platform::FixedClock &relogio) : relogio_(relogio) {}
  void Aguardar(uint32_t ms) override {
    esperas.push_back(ms);
    resto_ += ms;
    relogio_.advanceSeconds(resto_ / 1000);
    resto_ %= 1000;
  }
  std::vector<uint32_t> esperas;

private:
  platform::FixedClock &relogio_;
  uint32_t resto_ = 0;
};

class EnvioContraSefaz : public ServicoContraSefaz {
protected:
  EsperaFicticia espera{relogio};

  void SetUp() override {
    ServicoContraSefaz::SetUp();
    nfetest::UsarFusoDoEstado();
    std::string tabela;
    for (const char *secao : {"NFe_SP_H", "NFCe_SP_H"})
      tabela += std::string("[") + secao +
                "]\nNfeAutorizacao_4.00={url}\nNfeRetAutorizacao_4.00={url}"
                "\nNfeConsultaProtocolo_4.00={url}\n";
    tabela +=
        "URL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode\n"
        "URL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/"
        "NFCeConsultaPublica\n";
    Enderecos(tabela);
    auto &c = nfe.Configuracoes();
    c.Arquivos().setPathNFe((raiz / "notas").string());
    c.Arquivos().setPathEvento((raiz / "eventos").string());
    c.Geral().setIdCSC("1");
    c.Geral().setCSC("123456789012345678901234567890123456");
    c.WebServices().setAguardarConsultaRet(0);
    ws().Enviar().SetRelogio(relogio);
    ws().Retorno().SetRelogio(relogio);
    ws().Recibo().SetRelogio(relogio);
    ws().Consulta().SetRelogio(relogio);
    ws().Retorno().SetEspera(espera);
    // The fake checks every signature of a batch with libxmlsec1; under the
    // sanitizers on a busy machine fifty of them take longer than the default
    // time-out.
    dynamic_cast<DFeSSLComponente &>(nfe.SSL()).SSL().TimeOut = 120000;
  }

  // A note of the test company in homologation, numbered nNF, not yet signed.
  NotaFiscal &Nota(int nNF, bool nfce = false) {
    NotaFiscal &n = nfe.NotasFiscais().Add();
    n.NFe() = nfce ? nfetest::NFCeValida() : nfetest::NotaValida();
    n.NFe().Ide.nNF = nNF;
    n.NFe().Ide.tpAmb = taHomologacao;
    n.NFe().signature = {};
    return n;
  }
  NotaFiscal &NFCe() {
    nfe.Configuracoes().Geral().setModeloDF(moNFCe);
    NotaFiscal &n = Nota(77, true);
    n.NFe().infNFeSupl = {};
    return n;
  }

  // The authority's reply inside the SOAP envelope (result element
  // nfeResultMsg).
  static testsupport::FakeSefaz::Reply Resposta(const std::string &conteudo) {
    return {200,
            {},
            "<soap:Envelope "
            "xmlns:soap=\"http://www.w3.org/2003/05/"
            "soap-envelope\"><soap:Body><nfeResultMsg "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/X\">" +
                conteudo + "</nfeResultMsg></soap:Body></soap:Envelope>"};
  }
  static std::string Ns() {
    return std::string(" xmlns=\"") + std::string(nfe::kNFeNamespace) +
           "\" versao=\"4.00\"";
  }
  // One protocol; {chNFe}, {digVal} and {nProt} are the fake's when not given.
  static std::string Protocolo(int cStat, const std::string &xMotivo,
                               const std::string &chave = "{chNFe}",
                               const std::string &digVal = "{digVal}") {
    return "<protNFe versao=\"4.00\"><infProt "
           "Id=\"ID{nProt}\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009</"
           "verAplic><chNFe>" +
           chave +
           "</chNFe><dhRecbto>{dhRecbto}</dhRecbto><nProt>{nProt}</"
           "nProt><digVal>" +
           digVal + "</digVal><cStat>" + std::to_string(cStat) +
           "</cStat><xMotivo>" + xMotivo + "</xMotivo></infProt></protNFe>";
  }
  // The batch reply: cStat with a receipt, or 104 with the protocols given.
  static std::string RetEnvi(int cStat, const std::string &xMotivo,
                             const std::string &resto = {}) {
    return "<retEnviNFe" + Ns() +
           "><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009</verAplic><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
           "</xMotivo><cUF>35</cUF><dhRecbto>{dhRecbto}</dhRecbto>" + resto +
           "</retEnviNFe>";
  }
  static std::string Recebido() {
    return RetEnvi(103, "Lote recebido com sucesso",
                   "<infRec><nRec>{nRec}</nRec><tMed>1</tMed></infRec>");
  }
  static std::string RetConsReci(int cStat, const std::string &xMotivo,
                                 const std::string &protocolos = {}) {
    return "<retConsReciNFe" + Ns() +
           "><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009</"
           "verAplic><nRec>351000000000001</nRec>"
           "<cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
           "</xMotivo><cUF>35</cUF>"
           "<dhRecbto>{dhRecbto}</dhRecbto>" +
           protocolos + "</retConsReciNFe>";
  }

  // xmlsec1's own check of the note's signature inside a saved file.
  static testing::AssertionResult
  AssinaturaConfere(const std::string &arquivo) {
    const auto r = pkitest::Executar(
        "xmlsec1 --verify --trusted-pem '" + pkitest::Arquivo("ca-rfb.pem") +
        "' --id-attr:Id " + std::string(nfe::kNFeNamespace) + ":infNFe '" +
        arquivo + "' 2>&1");
    if (r.status == 0)
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << r.texto;
  }
};

} // namespace fiscal::webservices::testes
