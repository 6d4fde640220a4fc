// F9 while the till's database connection drops: the sale is marked sent, the authority holds its
// answer, and meanwhile the server ends the till's connection (as a restart or a network cut
// does). The till records the authority's answer on a new connection: the sale authorised with its
// protocol, the mark gone, and the next sale goes on without a question.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/db/db_session.h"
#include "tests/frontend/pdv/pdv_fixture.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/test_database.h"

namespace {

using testsupport::FakeSefaz;

const std::string kNs = " xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"";

// The synchronous answer, authorised.
FakeSefaz::Reply autorizado() {
  return {200,
                     {},
                     "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
                     "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/X\"><retEnviNFe" +
                         kNs +
                         "><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL009</verAplic><cStat>104</cStat><xMotivo>Lote "
                         "processado</xMotivo><cUF>35</cUF><dhRecbto>{dhRecbto}</dhRecbto><protNFe versao=\"4.00\">"
                         "<infProt Id=\"ID{nProt}\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL009</verAplic><chNFe>{chNFe}"
                         "</chNFe><dhRecbto>{dhRecbto}</dhRecbto><nProt>{nProt}</nProt><digVal>{digVal}</digVal>"
                         "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>"
                         "</retEnviNFe></nfeResultMsg></soap:Body></soap:Envelope>"};
}

class ReconexaoPdvTest : public PdvFixture {
 protected:
  FakeSefaz sefaz{sefazteste::configuracao()};

  void SetUp() override {
    PdvFixture::SetUp();
    testsupport::writeFile(raiz / "FyxoNFeServicos.ini", sefazteste::servicosNFCe(sefaz));
    configurarEnvio();
    pdv = std::make_unique<FrmCadNFCeDados>(*fctx, ui);
    pdv->impressoraInstalada = [](const std::string&) { return true; };
    pdv->modoNovo = true;
    pdv->emit_nfce_id = 1;
    pdv->FormCreate();
    pdv->FormActivate();
  }
};

}  // namespace

TEST_F(ReconexaoPdvTest, ATillWhoseConnectionDroppedWhileTheAuthorityAnsweredRecordsTheAnswerOnANewConnection) {
  sefaz.script("/ws/nfce", {autorizado()});
  sefaz.hold("/ws/nfce");
  const std::string conexaoDoCaixa = scalar("select connection_id()");

  // Another connection ends the till's once the authority holds F9's request: the sale is recorded
  // and marked, and the till waits for the answer (its last statement long since answered).
  std::atomic<bool> derrubada{false};
  std::thread servidor([&] {
    struct Soltar {
      FakeSefaz& s;
      ~Soltar() { s.release("/ws/nfce"); }
    } soltar{sefaz};
    if (!sefaz.waitHeld("/ws/nfce")) return;
    platform::db::DbSession outra(testsupport::TestDatabase::settingsFor(testsupport::TestDatabase::programDatabase()),
                                  "reconexao-pdv-outra");
    std::string erro;
    if (!outra.open(&erro)) return;
    if (outra.scalar("select count(*) from arquivolog where ACAO = 'NFC-e envio incerto'").toInt() == 0) return;
    outra.exec("KILL " + conexaoDoCaixa);
    derrubada = true;
  });
  try {
    adicionar(6, "3");
    adicionar(7, "2");
    pdv->concluirVenda();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "F9 failed: " << e.what();
  }
  servidor.join();
  ASSERT_TRUE(derrubada) << "the sale was never marked sent";

  const std::string id = scalar("select max(NFE_DADOS_ID) from nfe_dados");
  EXPECT_NE(scalar("select connection_id()"), conexaoDoCaixa);
  EXPECT_EQ(scalar("select concat(EMITIDA, ' ', length(PROTOCOLO) > 0) from nfe_dados where NFE_DADOS_ID = " + id),
            "S 1");
  EXPECT_EQ(scalar("select count(*) from arquivolog where ACAO = 'NFC-e envio incerto'"), "0");
  EXPECT_EQ(pdv->modalResult, ModalResult::None);
  for (const auto& m : ui.messages()) EXPECT_EQ(m.find("conexão"), std::string::npos) << m;

  // The next sale goes on at once, without asking about the last one.
  sefaz.script("/ws/nfce", {autorizado()});
  ui.shown.clear();
  adicionar(8, "1");
  pdv->concluirVenda();
  for (const auto& s : ui.shown) EXPECT_NE(s.kind, "confirm") << s.text;
  EXPECT_EQ(scalar("select count(*) from nfe_dados where EMITIDA = 'S'"), "2");
}
