// The day's sales are the shop's sales: the notes browse's footer, its printout and the daily and
// monthly sales reports count the sales notes as before and add the authorised NFC-e the point of
// sale recorded and sent to the fake tax authority (one line per payment type of their payments, a
// split sale under each of its types) and the authorised output NF-e, over a table of days: notes
// only, NFC-e only, a split sale, a cancelled, a refused and a pending NFC-e, an authorised NF-e,
// an entry NF-e, a sale of another day, a payment type since removed.

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/notes/frm_fil_nota.h"
#include "app/notes/frm_vis_nota_compra.h"
#include "app/notes/recibo_impresso.h"
#include "app/notes/relatorio_mensal.h"
#include "app/notes/relatorio_vendas.h"
#include "frontend/pdv/frm_cad_nfe_pagamento.h"
#include "frontend/vis/frm_vis_nfce.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"
#include "platform/report/report_preparer.h"
#include "platform/text.h"
#include "tests/frontend/pdv/pdv_fixture.h"
#include "tests/frontend/vis/vis_sefaz.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/recording_preview.h"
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
const Reply kAutorizada = processado(100, "Autorizado o uso da NF-e");

// Runs of blanks as one: the printed texts are read back from the PDF's text layer.
std::string espacos(const std::string& s) { return std::regex_replace(s, std::regex(" +"), " "); }

class VendasDoDiaTest : public PdvFixture {
 protected:
  FakeSefaz sefaz{sefazteste::configuracao()};
  testsupport::TempDir saida;
  std::filesystem::path recibo = saida.path() / "recibo.pdf";
  platform::printers::Printers impressoras{"Recibo=" + recibo.string()};
  platform::report::FontTable fontes;

  void SetUp() override {
    PdvFixture::SetUp();
    testsupport::writeFile(raiz / "FyxoNFeServicos.ini",
                           "[NFCe_SP_H]\nNfeAutorizacao_4.00=" + sefaz.url("/ws/nfce") +
                               "\nRecepcaoEvento_1.00=" + sefaz.url("/ws/evento") +
                               "\nURL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"
                               "\nURL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta\n");
    configurarEnvio();
    novaVenda();
    db->executarSql("delete from nota where NOTA_ID > 1");
    db->nomeimpressora = "Recibo";
    db->largbobina = 180;
    db->imprimecnpj = false;
  }
  void TearDown() override {
    // The payment type a case removed, back as the seed has it.
    db->executarSql(
        "insert ignore into tipopag (TIPOPAG_ID, DESCRICAO, TIPO, IDENTIFICA_CREDIARIO, PARCELAS) values (12, 'Vale "
        "Presente', 1, 0, 1)");
    db->executarSql("delete from nota where NOTA_ID > 1");
    PdvFixture::TearDown();
  }

  void novaVenda() {
    pdv = std::make_unique<FrmCadNFCeDados>(*fctx, ui);
    pdv->impressoraInstalada = [](const std::string&) { return true; };
    pdv->modoNovo = true;
    pdv->emit_nfce_id = 1;
    pdv->FormCreate();
    pdv->FormActivate();
  }
  // 3 pens at 10,00 and 2 erasers at 2,50 (35,00), paid in the type `tipo` or split as `partes`
  // (type and amount, through the split window as "Outras" opens it), F9 and the authority's
  // `resposta`; the sale's id. A refusal closes the window: the next sale opens a new one.
  int venda(const Reply& resposta, int tipo = 1, const std::vector<std::pair<int, std::string>>& partes = {}) {
    sefaz.script("/ws/nfce", {resposta});
    ui.confirms = {false};  // no receipt of a note the authority did not authorise
    adicionar(6, "3");
    adicionar(7, "2");
    pdv->escolherTipoPagamento(tipo);
    if (!partes.empty()) {
      FrmCadNfePagamento split(*ctx, *dmNFE, ui);
      split.FormCreate();
      split.iddanota = pdv->chavePagamentos;
      split.EdtTotal = platform::Currency::fromInt(35);
      split.FormActivate();
      for (const auto& [t, valor] : partes) {
        ui.windowResults.push_back({true, {{"edtTipopag", std::to_string(t)}, {"edtValor", valor}}});
        split.adicionarPagamento();
      }
      split.BtnGravarClick();
      pdv->mostrarPagamentos();
    }
    try {
      pdv->concluirVenda();
    } catch (const std::exception&) {
    }
    novaVenda();
    return std::stoi(scalar("select max(NFE_DADOS_ID) from nfe_dados"));
  }
  std::string situacao(int id) {
    return scalar("select EMITIDA from nfe_dados where NFE_DADOS_ID = " + std::to_string(id));
  }
  // The sale cancelled at the authority through the NFC-e list, as its row menu does.
  void cancelar(int id) {
    sefaz.script("/ws/evento", {vissefaz::eventos()});
    FrmVisNFCe lista(*fctx, ui);
    lista.FormCreate();
    lista.FormActivate();
    for (int r = 0; r < lista.DtsModelo.rowCount(); ++r) {
      lista.linhaAtual = r;
      if (lista.campo("NFE_DADOS_ID").toInt() == id) break;
    }
    ASSERT_EQ(lista.campo("NFE_DADOS_ID").toInt(), id);
    ui.confirms = {true};
    ui.answers = {std::string("Venda cancelada a pedido do cliente")};
    lista.cancelarNFCe();
  }
  // A commercial note of the note window's kind (-1 sale, 1 purchase, 0 quote), paid in cash.
  void nota(int tipo, const std::string& data, double valor) {
    db->executarSql(
        "insert into nota (CADASTRO_ID, AGENTE_ID, VALOR, DATA, TIPONOTA, NUM_NOTA, TIPOPAG_ID) values (1, 1, ?, ?, ?, "
        "'7', 0)",
        {valor, QString::fromStdString(data), tipo});
  }
  // An NF-e as the NF-e window records it once the authority answered: the kind of the NF-e list
  // (TIPOIMPRESSAO 1), its direction (TIPONF 1 output, 0 entry), its purpose as stored (0 normal,
  // 3 a return) and its situation.
  void nfe(const std::string& data, double valor, int tiponf, int finnfe, const std::string& emitida) {
    const int numero = std::stoi(scalar("select coalesce(max(NUMERO), 0) + 1 from nfe_dados where MODELO = 55"));
    db->executarSql(
        "insert into nfe_dados (NFE_EMITENTE_ID, CADASTRO_ID, NUMERO, MODELO, SERIE, DATA_EMI, TIPONF, TIPOIMPRESSAO, "
        "FINNFE, VALOR_NF, EMITIDA, CANCELADA) values (1, 1, ?, 55, 1, ?, ?, 1, ?, ?, ?, ?)",
        {numero, QString::fromStdString(data), tiponf, finnfe, valor, QString::fromStdString(emitida),
         QString(emitida == "C" ? "S" : "N")});
  }
  std::string rodape(const platform::Date& dia) {
    FrmVisNotaCompra vendas(*ctx, ui, -1);
    vendas.FormCreate();
    vendas.dataRodapeChange(dia);
    return vendas.lblRodape;
  }
  std::string pdf() {
    auto r = testsupport::runCommand("pdftotext -layout '" + recibo.string() + "' -");
    EXPECT_EQ(r.status, 0);
    return espacos(r.output);
  }

  // The shop's days: the 12th holds a sales note, a purchase and a quote; a cash NFC-e, a split
  // one, a cancelled, a refused and a pending one, one paid in a type removed afterwards; an
  // authorised output NF-e, a cancelled one, a return and an entry NF-e. The 11th one NFC-e, the
  // 10th one NF-e, the 9th nothing.
  void umaSemanaDaLoja() {
    nota(-1, "2026-01-12", 10);
    nota(1, "2026-01-12", 99);
    nota(0, "2026-01-12", 7);
    ASSERT_EQ(situacao(venda(kAutorizada)), "S");
    ASSERT_EQ(situacao(venda(kAutorizada, 4, {{1, "20,00"}, {3, "15,00"}})), "S");
    const int cancelada = venda(kAutorizada, 4);
    ASSERT_EQ(situacao(venda(processado(778, "Rejeicao: NCM inexistente"))), "E");
    ASSERT_EQ(situacao(venda(kAutorizada, 12)), "S");
    cancelar(cancelada);
    ASSERT_EQ(situacao(cancelada), "C");
    db->executarSql("delete from tipopag where TIPOPAG_ID = 12");
    nfe("2026-01-12", 416.25, 1, 0, "S");
    nfe("2026-01-12", 80, 1, 0, "C");
    nfe("2026-01-12", 30, 1, 3, "S");
    nfe("2026-01-12", 50, 0, 0, "S");
    // The till opened on the 11th.
    clock.set(platform::DateTime(2026, 1, 11, 10, 0, 0));
    novaVenda();
    ASSERT_EQ(situacao(venda(kAutorizada)), "S");
    clock.set(platform::DateTime(2026, 1, 12, 15, 30, 45));
    novaVenda();
    nfe("2026-01-10", 100, 1, 0, "S");
    // Last: the till asks about a sale whose answer was lost before its next sale.
    ASSERT_EQ(situacao(venda(Reply{500, {}, "erro"})), "N");
  }
};

TEST_F(VendasDoDiaTest, TheFooterItsPrintoutAndBothReportsCountEveryAuthorisedSaleOfTheDay) {
  umaSemanaDaLoja();
  const struct {
    platform::Date dia;
    std::string rodape;
    std::string total;  // the printout's "Total das vendas : "
  } dias[] = {
      {{2026, 1, 12},
       "Dinheiro(1) = 10,00   NFC-e Cartão de Crédito(1) = 15,00   NFC-e Dinheiro (NFC-e)(2) = 55,00   "
       "NFC-e Tipo 12(1) = 35,00   NF-e(1) = 416,25   ",
       "531,25"},
      {{2026, 1, 11}, "NFC-e Dinheiro (NFC-e)(1) = 35,00   ", "35,00"},
      {{2026, 1, 10}, "NF-e(1) = 100,00   ", "100,00"},
      {{2026, 1, 9}, "", "0,00"},
  };
  ImpressoraRecibo impressora(impressoras, fontes, ui);
  ImpressosVendas impressos(*db, impressora, ui);
  for (const auto& d : dias) {
    SCOPED_TRACE(platform::formatDate(d.dia));
    EXPECT_EQ(rodape(d.dia), d.rodape);
    // The footer's print button, for the same day.
    FrmVisNotaCompra vendas(*ctx, ui, -1, &impressos);
    vendas.FormCreate();
    vendas.dataRodapeChange(d.dia);
    vendas.btnPrintRodapeClick();
    const std::string t = pdf();
    EXPECT_NE(t.find("Relatório vendas : " + platform::formatDate(d.dia)), std::string::npos) << t;
    EXPECT_NE(t.find("Total das vendas : " + d.total), std::string::npos) << t;
  }
  // The printout's lines, each as the footer has it with two blanks after "=".
  const std::string t = [&] {
    FrmVisNotaCompra vendas(*ctx, ui, -1, &impressos);
    vendas.FormCreate();
    vendas.dataRodapeChange({2026, 1, 12});
    vendas.btnPrintRodapeClick();
    return pdf();
  }();
  for (const char* linha : {"Dinheiro(1) = 10,00", "NFC-e Cartão de Crédito(1) = 15,00",
                            "NFC-e Dinheiro (NFC-e)(2) = 55,00", "NFC-e Tipo 12(1) = 35,00", "NF-e(1) = 416,25"})
    EXPECT_NE(t.find(linha), std::string::npos) << linha << "\n" << t;
}

TEST_F(VendasDoDiaTest, TheDailyReportAddsTheFiscalSalesToEachDayAndThePeriod) {
  umaSemanaDaLoja();
  const auto linhas = relatorioDiario(*db, {"Saida", "09/01/2026", "12/01/2026", ""});
  std::vector<std::string> lidas;
  for (const auto& l : linhas)
    lidas.push_back(platform::formatDate(l.DATA) + " " + l.TIPOPAG + "(" + std::to_string(l.qtdnota) + ") " +
                    platform::formatFloat("#,##0.00", l.total));
  EXPECT_EQ(lidas, (std::vector<std::string>{"10/01/2026 NF-e(1) 100,00", "11/01/2026 NFC-e Dinheiro (NFC-e)(1) 35,00",
                                             "12/01/2026 Dinheiro(1) 10,00",
                                             "12/01/2026 NFC-e Cartão de Crédito(1) 15,00",
                                             "12/01/2026 NFC-e Dinheiro (NFC-e)(2) 55,00",
                                             "12/01/2026 NFC-e Tipo 12(1) 35,00", "12/01/2026 NF-e(1) 416,25"}));

  // "Todas" also counts the purchase and the quote, as its notes' lines always did; purchases and
  // quotes alone count no fiscal sale; a payment type chosen keeps only its NFC-e payments.
  const auto total = [&](const FiltroNotas& f) {
    double s = 0;
    for (const auto& l : relatorioDiario(*db, f)) s += l.total;
    return platform::formatFloat("#,##0.00", s);
  };
  EXPECT_EQ(total({"Todas", "09/01/2026", "12/01/2026", ""}), "772,25");
  EXPECT_EQ(total({"Entrada", "09/01/2026", "12/01/2026", ""}), "99,00");
  EXPECT_EQ(total({"Orçamento", "09/01/2026", "12/01/2026", ""}), "7,00");
  EXPECT_EQ(total({"Saida", "12/01/2026", "", "Cartão de Crédito"}), "15,00");
  EXPECT_EQ(total({"Saida", "11/01/2026", "", ""}), "35,00");

  // Printed on the receipt printer: each day's total adds every line, then the period's.
  ImpressoraRecibo impressora(impressoras, fontes, ui);
  ImpressosVendas impressos(*db, impressora, ui);
  ASSERT_TRUE(impressos.imprimeRelatorioDiario({"Saida", "09/01/2026", "12/01/2026", ""}));
  const std::string t = pdf();
  for (const char* esperado :
       {"Relatório vendas : 09/01/2026", "10/01/2026 NF-e(1) = 100,00", "TOTAL DO DIA 10/01/2026 = 100,00",
        "TOTAL DO DIA 11/01/2026 = 35,00", "12/01/2026 NFC-e Cartão de Crédito(1) = 15,00",
        "TOTAL DO DIA 12/01/2026 = 531,25", "TOTAL DO PERIODO : 666,25"})
    EXPECT_NE(t.find(esperado), std::string::npos) << esperado << "\n" << t;

  // A day without any sale: the message, nothing printed.
  std::filesystem::remove(recibo);
  EXPECT_FALSE(impressos.imprimeRelatorioDiario({"Saida", "09/01/2026", "", ""}));
  EXPECT_EQ(ui.messages().back(), "Não existem dados suficientes para gerar relatório");
  EXPECT_FALSE(std::filesystem::exists(recibo));
}

TEST_F(VendasDoDiaTest, TheMonthlyReportsMonthTotalAddsEveryLine) {
  umaSemanaDaLoja();
  for (const auto& [tipo, total] : std::vector<std::pair<std::string, std::string>>{
           {"Saida", "666,25"}, {"Todas", "772,25"}, {"Entrada", "99,00"}}) {
    SCOPED_TRACE(tipo);
    RelatorioMensal rel(relatorioMensal(*db, {tipo, "01/01/2026", "31/01/2026", ""}));
    platform::report::ReportPreparer preparer(fontes, clock);
    const std::string dump = preparer.prepare(rel.report).textDump();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(dump, m, std::regex("    text QRExpr1 [^\"]*\"([^\"]*)\""))) << dump;
    EXPECT_EQ(m[1].str(), total);
    if (tipo == "Saida") {
      for (const char* linha : {"\"Dinheiro\"", "\"NFC-e Cartão de Crédito\"", "\"NFC-e Dinheiro (NFC-e)\"",
                                "\"NFC-e Tipo 12\"", "\"NF-e\""})
        EXPECT_NE(dump.find(linha), std::string::npos) << linha << "\n" << dump;
    }
  }
  // A month without any sale gives the dialog's message.
  testsupport::RecordingPreview preview;
  FrmFilNota filtro(*ctx, ui, fontes, &preview, nullptr);
  filtro.FormCreate();
  filtro.edtTipoNota = "Saida";
  filtro.edtIni = "01/12/2025";
  filtro.edtFim = "31/12/2025";
  filtro.RadioGroup1 = FrmFilNota::RelatorioMesAno;
  filtro.BtnGravarClick();
  EXPECT_EQ(ui.messages().back(), "Não existem dados suficientes para gerar relatório");
  EXPECT_TRUE(preview.shown.empty());
}

}  // namespace
