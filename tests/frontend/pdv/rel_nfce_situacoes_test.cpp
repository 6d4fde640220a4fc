// The NFC-e sales report against sales the point of sale recorded and sent to the fake tax
// authority, then cancelled or voided through the NFC-e list: only the authorised, uncancelled
// sales are counted and summed, whatever receivables and reversing rows the others left.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/finance/dm_financeiro.h"
#include "frontend/relatorios/frm_rel_nfce.h"
#include "frontend/vis/frm_vis_nfce.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"
#include "platform/text.h"
#include "tests/frontend/pdv/pdv_fixture.h"
#include "tests/frontend/vis/vis_sefaz.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/run_command.h"

namespace {

using testsupport::FakeSefaz;
using Reply = FakeSefaz::Reply;

// The synchronous answer: the batch processed with the note's own result.
Reply processado(int cStat, const std::string& xMotivo) {
  return vissefaz::envelope("nfeResultMsg", "<retEnviNFe versao=\"4.00\" xmlns=\"" + vissefaz::kNs +
                                                "\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL009</verAplic><cStat>104"
                                                "</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF><dhRecbto>"
                                                "{dhRecbto}</dhRecbto>" +
                                                vissefaz::protNFe(cStat, xMotivo) + "</retEnviNFe>");
}

// The voiding of one number of series 1 of model 65, homologated.
Reply inutilizado(const std::string& numero) {
  return vissefaz::envelope(
      "nfeResultMsg", "<retInutNFe versao=\"4.00\" xmlns=\"" + vissefaz::kNs +
                          "\"><infInut><tpAmb>2</tpAmb><verAplic>FAKE-1</verAplic><cStat>102</cStat><xMotivo>"
                          "Inutilizacao de numero homologado</xMotivo><cUF>35</cUF><ano>26</ano><CNPJ>11222333000181"
                          "</CNPJ><mod>65</mod><serie>1</serie><nNFIni>" +
                          numero + "</nNFIni><nNFFin>" + numero +
                          "</nNFFin><dhRecbto>2026-01-12T15:31:00-03:00</dhRecbto><nProt>135260000000003</nProt>"
                          "</infInut></retInutNFe>");
}

class RelNfceSituacoesTest : public PdvFixture {
 protected:
  FakeSefaz sefaz{sefazteste::configuracao()};
  testsupport::TempDir saida;
  std::filesystem::path recibo = saida.path() / "caixa.pdf";
  std::filesystem::path relatorio = saida.path() / "relatorio.pdf";
  testsupport::ScopedEnv impressoras{"CORVANEX_PRINTERS", ("Caixa=" + recibo.string()).c_str()};
  platform::report::FontTable fontes;
  std::unique_ptr<FrmVisNFCe> lista;

  void SetUp() override {
    PdvFixture::SetUp();
    testsupport::writeFile(raiz / "FyxoNFeServicos.ini",
                           "[NFCe_SP_H]\nNfeAutorizacao_4.00=" + sefaz.url("/ws/nfce") +
                               "\nRecepcaoEvento_1.00=" + sefaz.url("/ws/evento") +
                               "\nNfeInutilizacao_4.00=" + sefaz.url("/ws/inutilizacao") +
                               "\nURL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"
                               "\nURL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta\n");
    configurarEnvio();
    novaVenda();
  }
  void TearDown() override {
    lista.reset();
    PdvFixture::TearDown();
  }

  // A point of sale opened afresh, which sends what F9 records.
  void novaVenda() {
    pdv = std::make_unique<FrmCadNFCeDados>(*fctx, ui);
    pdv->impressoraInstalada = [](const std::string&) { return true; };
    pdv->modoNovo = true;
    pdv->emit_nfce_id = 1;
    pdv->FormCreate();
    pdv->FormActivate();
  }
  // 3 pens at 10,00 and 2 erasers at 2,50 (35,00 in cash), F9 and the authority's `resposta`; the
  // sale's id. A refusal closes the window: the next sale opens a new one.
  int venda(const Reply& resposta) {
    sefaz.script("/ws/nfce", {resposta});
    ui.confirms = {false};  // no receipt of a note the authority did not authorise
    adicionar(6, "3");
    adicionar(7, "2");
    try {
      pdv->concluirVenda();
    } catch (const std::exception&) {
      novaVenda();
    }
    return std::stoi(scalar("select max(NFE_DADOS_ID) from nfe_dados"));
  }
  std::string coluna(int id, const std::string& c) {
    return scalar("select coalesce(" + c + ", '') from nfe_dados where NFE_DADOS_ID = " + std::to_string(id));
  }
  // The NFC-e list opened as the main window opens it, on the row of `id`.
  FrmVisNFCe& listaEm(int id) {
    lista = std::make_unique<FrmVisNFCe>(*fctx, ui);
    lista->FormCreate();
    lista->FormActivate();
    for (int r = 0; r < lista->DtsModelo.rowCount(); ++r) {
      lista->linhaAtual = r;
      if (lista->campo("NFE_DADOS_ID").toInt() == id) return *lista;
    }
    ADD_FAILURE() << "no row " << id;
    return *lista;
  }
  // Today's report lines "count type value", and the sum the report prints.
  std::string relatorioDeHoje(double* soma = nullptr) {
    platform::printers::Printers nenhuma("");
    FrmRelNfce rel(*dmNFE, clock, nenhuma, fontes);
    std::string r;
    double s = 0;
    for (const auto& l : rel.linhas(clock.today(), clock.today())) {
      r += std::to_string(l.contnota) + " " + l.tippag + " " + platform::formatFloat("#,##0.00", l.valor) + ";";
      s += l.valor;
    }
    if (soma) *soma = s;
    return r;
  }
  std::string caixaDeHoje() {
    DmFinanceiro f(*db);
    std::string out;
    for (const auto& l : f.qryCaixa(clock.today()))
      out += l.ORIGEM + "=" + platform::formatFloat("#,##0.00", l.valor) + ";";
    return out;
  }
};

TEST_F(RelNfceSituacoesTest, OnlyTheAuthorisedUncancelledSalesAreCountedAndTheirSumIsTheirValorNF) {
  const int autorizada = venda(processado(100, "Autorizado o uso da NF-e"));
  const int cancelada = venda(processado(100, "Autorizado o uso da NF-e"));
  const int recusada = venda(processado(778, "Rejeicao: NCM inexistente"));
  ASSERT_EQ(coluna(autorizada, "EMITIDA"), "S");
  ASSERT_EQ(coluna(cancelada, "EMITIDA"), "S");
  ASSERT_EQ(coluna(recusada, "EMITIDA"), "E");
  EXPECT_EQ(relatorioDeHoje(), "2 Dinheiro (NFC-e) 70,00;");

  // The second sale cancelled at the authority through the list.
  sefaz.script("/ws/evento", {vissefaz::eventos()});
  ui.confirms = {true};
  ui.answers = {std::string("Venda cancelada a pedido do cliente")};
  listaEm(cancelada).cancelarNFCe();
  ASSERT_EQ(coluna(cancelada, "EMITIDA"), "C");
  // The refused sale's number voided.
  sefaz.script("/ws/inutilizacao", {inutilizado(coluna(recusada, "NUMERO"))});
  ui.windowResults.push_back({true, {{"edtSerie", "1"}, {"edtNumeroInicial", coluna(recusada, "NUMERO")},
                                     {"edtNumeroFinal", coluna(recusada, "NUMERO")},
                                     {"edtJustificativa", "Venda recusada pela SEFAZ"}}});
  ui.confirms = {true};
  listaEm(recusada).inutilizarNumeracao();
  ASSERT_EQ(coluna(recusada, "EMITIDA"), "I");

  double soma = 0;
  EXPECT_EQ(relatorioDeHoje(&soma), "1 Dinheiro (NFC-e) 35,00;");
  EXPECT_EQ(platform::formatFloat("#,##0.00", soma),
            platform::formatFloat("#,##0.00", std::stod(scalar("select sum(VALOR_NF) from nfe_dados where EMITIDA = "
                                                               "'S' and coalesce(CANCELADA, 'N') <> 'S'"))));
  // The day's cash box, net of the cancelled and voided sales' reversing rows, says the same.
  EXPECT_EQ(caixaDeHoje(), "NFSE=105,00;NFSE_CANC=-70,00;");

  // A sale whose answer is lost stays pending ('N') with its receivable: no sale of the report.
  const int pendente = venda(Reply{500, {}, "erro"});
  ASSERT_EQ(coluna(pendente, "EMITIDA"), "N");
  EXPECT_EQ(relatorioDeHoje(), "1 Dinheiro (NFC-e) 35,00;");
  EXPECT_EQ(scalar("select count(*) from financeiro where ORIGEM = 'NFSE'"), "4");

  // The printed report, for the month, as "Mês" prints it at once on the receipt printer.
  db->largbobina = 180;
  platform::printers::Printers caixa("Caixa=" + relatorio.string());
  FrmRelNfce rel(*dmNFE, clock, caixa, fontes);
  rel.escolherPeriodo(1);
  const auto texto = testsupport::runCommand("pdftotext -layout '" + relatorio.string() + "' - 2>&1");
  ASSERT_EQ(texto.status, 0) << texto.output;
  EXPECT_NE(texto.output.find("Soma Total: R$"), std::string::npos) << texto.output;
  EXPECT_NE(texto.output.find("35,00"), std::string::npos) << texto.output;
  for (const char* ausente : {"70,00", "105,00", "140,00"})
    EXPECT_EQ(texto.output.find(ausente), std::string::npos) << ausente << "\n" << texto.output;
}

}  // namespace
