// The receipt printer of a fresh installation at the point of sale: the seeded parameter names no
// printer, so F9 prints the sale's receipt on the default printer, with no message; a printer name
// that leads nowhere, or no name and no default printer, refuses F9 with its message and records
// nothing. The window is driven with real keys; the default printer is one mapped to a PDF file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <filesystem>

#include "frontend/pdv/frm_cad_nfce_dados_view.h"
#include "platform/printers/printers.h"
#include "tests/frontend/pdv/pdv_fixture.h"
#include "tests/frontend/pdv/teclas_no_dialogo.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/run_command.h"
#include "tests/support/waits.h"
#include "tests/support/window_harness.h"

namespace {

class ImpressoraPadraoViewTest : public PdvFixture {
 protected:
  testsupport::FakeSefaz sefaz{sefazteste::configuracao()};
  testsupport::TempDir saida;
  std::filesystem::path padrao = saida.path() / "padrao.pdf";
  std::filesystem::path caixa = saida.path() / "caixa.pdf";
  testsupport::ScopedEnv impressoras{"CORVANEX_PRINTERS",
                                     ("Padrao=" + padrao.string() + ";Caixa=" + caixa.string()).c_str()};

  void SetUp() override {
    PdvFixture::SetUp();
    enviarAoFalso(sefaz);
    ctx->CheckConect = [] { return true; };
  }
  void TearDown() override {
    view.reset();
    PdvFixture::TearDown();
  }

  // The point of sale as the main window opens it: the program's own look-up of printers.
  // `porta`: where the till's own messages and questions go (the recording port, or the real
  // dialogs).
  void abrir(const std::string& impressora, Ui* porta = nullptr) {
    view.reset();
    db->nomeimpressora = impressora;
    pdv = std::make_unique<FrmCadNFCeDados>(*fctx, porta ? *porta : static_cast<Ui&>(ui));
    pdv->modoNovo = true;
    pdv->emit_nfce_id = 1;
    pdv->FormCreate();
    view = std::make_unique<FrmCadNFCeDadosView>(*pdv, qtui, nullptr);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
  }
  int itens() { return view->findChild<QTableView*>("DbgVendaTemp")->model()->rowCount(); }
  // The pen (7891000000014) scanned into "Código", then F9.
  void venderCaneta() {
    auto* codigo = view->findChild<QLineEdit*>("edtPesEan");
    codigo->setFocus();
    testsupport::typeKeys("7891000000014\n");
    ASSERT_EQ(itens(), 1);
    ui.shown.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
  }
  std::string texto(const std::filesystem::path& pdf) {
    return testsupport::runCommand("pdftotext -layout '" + pdf.string() + "' - 2>&1").output;
  }

  QtUi qtui{janelas};
  std::unique_ptr<FrmCadNFCeDadosView> view;
};

TEST_F(ImpressoraPadraoViewTest, TheSeededEmptyPrinterNamePrintsTheReceiptOnTheDefaultPrinterWithoutAMessage) {
  testsupport::ScopedEnv padraoDaExecucao{"CORVANEX_DEFAULT_PRINTER", "Padrao"};
  abrir("");  // the parameter as a fresh installation seeds it
  venderCaneta();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{});
  EXPECT_EQ(scalar("select concat_ws('|', NUMERO, EMITIDA) from nfe_dados"), "120|S");
  ASSERT_TRUE(std::filesystem::exists(padrao));
  EXPECT_NE(texto(padrao).find("CANETA"), std::string::npos) << texto(padrao);
  EXPECT_FALSE(std::filesystem::exists(caixa));
  EXPECT_EQ(itens(), 0);
}

TEST_F(ImpressoraPadraoViewTest, APrinterThatLeadsNowhereRefusesF9WithItsMessageAndRecordsNothing) {
  struct Caso {
    const char* descricao;
    const char* parametro;
    const char* padraoDaExecucao;  // null: none set for the run
    const char* mensagem;
  } casos[] = {
      {"a name neither mapped nor installed", "Sumida", "Padrao", "Sumida não esta conectada"},
      {"an empty name whose default leads nowhere", "", "Outra", "Outra não esta conectada"},
      {"no name and no default printer", "", nullptr,
       "Impressora de cupom não configurada: Parâmetros → Nome da Impressora."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.descricao);
    testsupport::ScopedEnv padraoDaExecucao{"CORVANEX_DEFAULT_PRINTER", c.padraoDaExecucao};
    // Only where this machine has no default printer of its own.
    if (!c.padraoDaExecucao && !platform::printers::Printers::fromEnvironment().defaultPrinter().empty()) continue;
    abrir(c.parametro);
    venderCaneta();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.mensagem});
    for (const char* t : {"nfe_dados", "nfe_produto_nota", "financeiro", "movimento_estoque", "nfe_pagamento"})
      EXPECT_EQ(linhas(t), 0) << t;
    EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "119");
    EXPECT_TRUE(sefaz.requests().empty());
    EXPECT_EQ(itens(), 1);
    EXPECT_FALSE(std::filesystem::exists(padrao));
    EXPECT_FALSE(std::filesystem::exists(caixa));
  }
}

// A sale whose answer never came: the real question "Deseja imprimir a nota mesmo assim?" has
// "Não" as its default button, so Enter by habit prints no receipt of a document that may not
// exist; only "Sim" prints it.
TEST_F(ImpressoraPadraoViewTest, EnterOnTheReceiptQuestionAfterALostAnswerPrintsNothingAndSimPrints) {
  for (const QString& resposta : {QString(), QString("&Sim")}) {
    SCOPED_TRACE(resposta.isEmpty() ? "Enter" : "Sim");
    std::filesystem::remove(caixa);
    // No sale of the case before waits for its answer.
    db->executarSql("delete from arquivolog");
    testsupport::FakeSefaz::Reply perdida;
    perdida.status = 500;
    perdida.body = "erro";
    sefaz.script("/ws/nfce", {perdida});
    abrir("Caixa", &qtui);
    testsupport::CaixasDeMensagem caixas;
    caixas.resposta = resposta;
    venderCaneta();
    const auto pergunta = std::find(caixas.textos.begin(), caixas.textos.end(), FrmCadNFCeDados::kPerguntaImprimir);
    ASSERT_NE(pergunta, caixas.textos.end()) << ::testing::PrintToString(caixas.textos);
    EXPECT_NE(std::find(caixas.padroes.begin(), caixas.padroes.end(), "&Não"), caixas.padroes.end());
    EXPECT_EQ(std::filesystem::exists(caixa), !resposta.isEmpty());
  }
}

}  // namespace
