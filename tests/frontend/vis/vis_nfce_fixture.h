#pragma once
// The NFC-e list against the fake tax authority with the test company's certificate: each service
// on an address of its own, the issuer's NFC-e numbering, the receipt printer mapped to a PDF
// file, and notes of the test company filed in the documents folder as the point of sale files
// them (authorised with their protocol, or signed and never authorised).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "frontend/vis/frm_vis_nfce.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/vis/vis_sefaz.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/recording_preview.h"

namespace visnfce {

using vissefaz::consulta;
using vissefaz::envelope;
using vissefaz::eventos;
using vissefaz::kNs;
using vissefaz::pki;
using vissefaz::protNFe;

// The synchronous answer to one note: the batch processed (104) with the note's own result.
// The protocol query of a note the authority holds authorised under `nProt`, its protocol naming
// the signed version whose digest is `digVal`.
inline testsupport::FakeSefaz::Reply consultaComDigest(const std::string& nProt, const std::string& digVal) {
  return envelope("nfeResultMsg",
                  "<retConsSitNFe versao=\"4.00\" xmlns=\"" + kNs + "\"><tpAmb>2</tpAmb><verAplic>FAKE-1.0</verAplic>"
                      "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo><cUF>35</cUF><dhRecbto>{dhRecbto}"
                      "</dhRecbto><chNFe>{chNFe}</chNFe>" +
                      protNFe(100, "Autorizado o uso da NF-e", nProt, digVal) + "</retConsSitNFe>");
}

inline testsupport::FakeSefaz::Reply envioSincrono(int cStat, const std::string& xMotivo) {
  return envelope("nfeResultMsg", "<retEnviNFe versao=\"4.00\" xmlns=\"" + kNs +
                                      "\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL009</verAplic><cStat>104</cStat>"
                                      "<xMotivo>Lote processado</xMotivo><cUF>35</cUF><dhRecbto>{dhRecbto}"
                                      "</dhRecbto>" +
                                          protNFe(cStat, xMotivo) + "</retEnviNFe>");
}

class VisNfceFixture : public FiscalFixture {
 protected:
  static constexpr const char* kAutorizacao = "/ws/autorizacao";
  static constexpr const char* kConsulta = "/ws/consulta";
  static constexpr const char* kEvento = "/ws/evento";
  static constexpr const char* kInutilizacao = "/ws/inutilizacao";
  static constexpr const char* kStatus = "/ws/status";
  static constexpr const char* kDistribuicao = "/ws/distribuicao";

  static constexpr int kCodigoNumerico = 20481632;
  testsupport::FakeSefaz sefaz{vissefaz::configuracao()};
  std::unique_ptr<FrmVisNFCe> janela;
  std::unique_ptr<testsupport::ScopedEnv> impressoras;
  testsupport::RecordingPreview preview;

  void SetUp() override {
    FiscalFixture::SetUp();
    // The shipped table, its São Paulo NFC-e services and the national distribution on the fake.
    testsupport::writeFile(raiz / "FyxoNFeServicos.ini",
                           vissefaz::tabelaDeEnderecos(
                               {{"NFCe_SP_H",
                                 {{"NfeAutorizacao_4.00", sefaz.url(kAutorizacao)},
                                  {"NfeRetAutorizacao_4.00", sefaz.url(kAutorizacao)},
                                  {"NfeConsultaProtocolo_4.00", sefaz.url(kConsulta)},
                                  {"RecepcaoEvento_1.00", sefaz.url(kEvento)},
                                  {"NfeInutilizacao_4.00", sefaz.url(kInutilizacao)},
                                  {"NfeStatusServico_4.00", sefaz.url(kStatus)}}},
                                {"NFe_AN_H", {{"NFeDistribuicaoDFe_1.01", sefaz.url(kDistribuicao)}}}}));
    testsupport::writeFile(componentes->arquivoIni(),
                           "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" + pki("empresa.pfx") +
                               "\nSenha=senha123\n[Geral]\nModeloDF=1\nVersaoDF=3\nIdToken=000001\n"
                               "Token=A1B2C3D4E5F6A1B2C3D4E5F6A1B2C3D4E5F6\nPathSchemas=\n"
                               "[WebService]\nUF=SP\nAmbiente=1\nAguardar=0\nIntervalo=0\nTentativas=5\n"
                               "TimeOut=120000\n");
    componentes->setArquivoCA(pki("ca-rfb.pem"));
    // The receipt shows in the preview, as the settings' default asks.
    componentes->setPreview(&preview);
    impressoras = std::make_unique<testsupport::ScopedEnv>("CORVANEX_PRINTERS",
                                                           ("Caixa=" + (raiz / "caixa.pdf").string()).c_str());
    db->nomeimpressora = "Caixa";
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "arquivolog"});
    testsupport::TestDatabase::truncate({"nfe_xml"});
    db->executarSql("update emitente set CPF_CNPJ = '11222333000181', UF = 'SP' where NFE_EMITENTE_ID = 1");
    db->executarSql("update nfe_info set NUMERO = 119, MODELO = 65 where TIPOIMPRESSAO = 4");
    usuario.sUserID = "3";
  }
  void TearDown() override {
    janela.reset();
    FiscalFixture::TearDown();
  }

  // A note of the test company numbered `nNF` filed in `pasta` (the documents folder by default)
  // under its key: authorised by the fake with its protocol, or only signed. Returns the key.
  std::string notaArquivada(int nNF, bool autorizada, std::filesystem::path pasta = {}) {
    auto j = componentes->criar(frontend::JanelaFiscal::VisNFCe);
    fiscal::FyxoNFe& nfe = j.componente->NFe();
    nfe.NotasFiscais().LoadFromFile(std::string(VONDREL_SOURCE_ROOT) + "/tests/fixtures/nfe/nfe_w_nfce.xml");
    fiscal::NotaFiscal& nf = nfe.NotasFiscais().Items(0);
    nf.NFe().Ide.nNF = nNF;
    // The file's numeric code is one the authority refuses (a sequence): the sale's own is drawn.
    nf.NFe().Ide.cNF = kCodigoNumerico;
    nf.NFe().Ide.dEmi = clock.now();
    if (autorizada) {
      sefaz.script(kAutorizacao, {envioSincrono(100, "Autorizado o uso da NF-e")});
      nfe.Enviar("1", false, true, false);
    } else {
      nfe.NotasFiscais().Assinar();
    }
    const std::string chave = nf.NumID();
    if (pasta.empty()) pasta = raiz / "Docs";
    testsupport::writeFile(pasta / (chave + "-nfe.xml"), nf.XMLOriginal());
    return chave;
  }

  void linha(int id, int numero, const std::string& emitida, const std::string& chave,
             const std::string& data = "2026-01-10") {
    db->executarSql("insert into nfe_dados (NFE_DADOS_ID, NUMERO, MODELO, SERIE, DATA_EMI, EMITIDA, CANCELADA, "
                    "CHAVENFE, TIPOIMPRESSAO, NFE_EMITENTE_ID, CADASTRO_ID, VALOR_NF, VALOR_PRODUTOS) values (?, ?, "
                    "65, 1, ?, ?, 'N', ?, 4, 1, 1, 3, 3)",
                    {id, numero, QString::fromStdString(data), QString::fromStdString(emitida),
                     QString::fromStdString(chave)});
  }

  // The list opened as the main window opens it, on the row of `id`.
  FrmVisNFCe& lista(int id = 0) {
    janela = std::make_unique<FrmVisNFCe>(*fctx, ui);
    janela->FormCreate();
    janela->FormActivate();
    selecionar(id);
    return *janela;
  }
  void selecionar(int id) {
    if (!id) return;
    for (int r = 0; r < janela->DtsModelo.rowCount(); ++r) {
      janela->linhaAtual = r;
      if (janela->campo("NFE_DADOS_ID").toInt() == id) return;
    }
    ADD_FAILURE() << "no row " << id;
  }

  std::string coluna(int id, const std::string& c) {
    return scalar("select " + c + " from nfe_dados where NFE_DADOS_ID = " + std::to_string(id));
  }
  std::vector<testsupport::FakeSefaz::Request> pedidos(const std::string& rota, size_t desde = 0) const {
    std::vector<testsupport::FakeSefaz::Request> r;
    const auto todos = sefaz.requests();
    for (size_t i = desde; i < todos.size(); ++i)
      if (todos[i].path == rota) r.push_back(todos[i]);
    return r;
  }
  static void valido(const testsupport::FakeSefaz::Request& p) { vissefaz::valido(p); }
};

// The list against the fake's authority that keeps state: sending, the receipt and the protocol
// query all answered from one memory.
class VisNfceAutoridadeFixture : public VisNfceFixture {
 protected:
  void SetUp() override {
    VisNfceFixture::SetUp();
    testsupport::FakeSefaz::Reply a;
    a.authority = true;
    sefaz.script(kAutorizacao, {a});
    sefaz.script(kConsulta, {a});
  }
  // The client's time-out in the settings file, for the windows made afterwards: an answer held
  // past it costs all of it, so a case that holds one sends with a shorter one (`curto`), which
  // still covers a new connection's TLS handshake on a loaded machine; the others keep the
  // fixture's, which no load reaches.
  void tempoLimite(bool curto) {
    const std::string ini = testsupport::readFile(componentes->arquivoIni());
    const auto i = ini.find("TimeOut=");
    ASSERT_NE(i, std::string::npos);
    const auto fim = ini.find('\n', i);
    testsupport::writeFile(componentes->arquivoIni(), ini.substr(0, i) + (curto ? "TimeOut=20000" : "TimeOut=120000") +
                                                          ini.substr(fim));
  }
  std::vector<testsupport::FakeSefaz::Authorisation> autorizacoes(const std::string& chave) const {
    std::vector<testsupport::FakeSefaz::Authorisation> r;
    for (const auto& a : sefaz.authorisations())
      if (a.key == chave) r.push_back(a);
    return r;
  }
};

// The DigestValue of a signed note's text.
inline std::string digest(const std::string& xml) {
  const auto i = xml.find("<DigestValue>");
  const auto f = xml.find("</DigestValue>");
  return i == std::string::npos || f == std::string::npos ? std::string() : xml.substr(i + 13, f - i - 13);
}

// An access key of 43 digits completed with its check digit.
inline std::string comDigito(const std::string& k) {
  int soma = 0, peso = 2;
  for (size_t i = k.size(); i-- > 0;) {
    soma += (k[i] - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  return k + std::to_string(resto < 2 ? 0 : 11 - resto);
}

}  // namespace visnfce
