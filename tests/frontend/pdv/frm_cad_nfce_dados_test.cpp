// The point of sale on the test database: the new sale, item entry and change,
// totals, the customer, and the recording of a sale with its items, movements,
// receivable and payments.

#include <gtest/gtest.h>

#include "app/finance/dm_financeiro.h"
#include "tests/support/linhas_financeiro.h"
#include "app/regras_item.h"

#include <QSqlQuery>

#include <fstream>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/notas_fiscais.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/dados/dm_nfe.h"
#include "tests/frontend/config/estacoes_sem_certificado.h"
#include "tests/frontend/pdv/pdv_fixture.h"

namespace {

using platform::Currency;

class FrmCadNFCeDadosTest : public PdvFixture {};

const ItemNota& item(FrmCadNFCeDados& pdv, size_t i) { return pdv.dmNFE().memProdutos.linhas().at(i); }

TEST_F(FrmCadNFCeDadosTest, ANewSaleTakesTheIssuersDefaultsButNoIdOrNumberBeforeF9) {
  db->executarSql("update nfe_info set TIPOPAG = 4 where TIPOIMPRESSAO = 4");
  // The till reads the issuer's defaults as it opens and keeps them for every sale it opens after:
  // a change made meanwhile is seen by the till opened next.
  abrirPdv();
  db->executarSql("update nfe_info set TIPOPAG = 1 where TIPOIMPRESSAO = 4");
  pdv->novaNFCe();
  EXPECT_EQ(pdv->idnfe, 0);
  EXPECT_EQ(pdv->num_nfe, 0);
  EXPECT_EQ(pdv->lblNumNota, "");
  EXPECT_LT(pdv->chavePagamentos, 0);
  EXPECT_EQ(pdv->lblData, "12/01/2026");
  EXPECT_EQ(pdv->lblAgente, "caixa1");
  EXPECT_EQ(pdv->tipoPagSelecionado(), 4);
  EXPECT_TRUE(pdv->campoNota("NUMERO").isNull());
  EXPECT_TRUE(pdv->campoNota("NFE_DADOS_ID").isNull());
  EXPECT_EQ(pdv->campoNota("CADASTRO_ID").toInt(), 1);
  EXPECT_EQ(pdv->campoNota("MODELO").toInt(), 65);
  EXPECT_EQ(pdv->campoNota("TIPOIMPRESSAO").toInt(), 4);
  EXPECT_EQ(pdv->campoNota("UF").toInt(), 35);
  EXPECT_EQ(pdv->campoNota("CODIBGE").toInt(), 3550308);
  // The NFC-e keeps no invoice row: the pending one takes no id.
  ASSERT_GE(pdv->fatura.size(), 3u);
  EXPECT_TRUE(pdv->fatura[0].second.isNull());
  EXPECT_EQ(pdv->edtTotal, Currency());
  EXPECT_EQ(pdv->foco, "edtPesEan");
}

// A sale gives its items the issuer's CFOP (5102; 1102 for an entry), except goods whose ICMS was
// already charged by substitution (CST 60, CSOSN 500), which leave under 5405; the row keeps it.
TEST_F(FrmCadNFCeDadosTest, TheIssuersKindOfNoteAndGoodsAlreadyUnderSubstitutionGiveTheItemsTheirCfop) {
  // The ink: CSOSN 500 under the Simples Nacional, CST 60 under the normal regime.
  const long long tinta = testsupport::produtoPeloEditor(
      *ctx, ui,
      {{"DESCRICAO", "TINTA"}, {"NCM", "32151900"}, {"PRECO", "5"}, {"CEST", "2400100"}, {"PIS_pPIS", "1,65"},
       {"COFINS_pCOFINS", "7,6"}},
      {{"ICMS_CSON", "500"}, {"PIS_CST", "01"}, {"COFINSNT_CST", "01"}});
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  testsupport::produtoPeloEditor(*ctx, ui, {{"ICMS_pICMS", "18"}},
                                 {{"ICMS_CST", "60"}, {"ICMS_modBC", "Valor da operação"}}, tinta);
  struct Caso {
    int tiponf, crt, produto;
    const char* cfop;
  } casos[] = {{1, 1, 7, "5102"}, {1, 3, 7, "5102"}, {1, 1, static_cast<int>(tinta), "5405"},
               {1, 3, static_cast<int>(tinta), "5405"}, {0, 1, 7, "1102"}, {0, 3, static_cast<int>(tinta), "1102"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.tiponf) + " " + std::to_string(c.crt) + " " + std::to_string(c.produto));
    db->executarSql("update nfe_info set TIPONF = " + std::to_string(c.tiponf));
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {c.crt});
    // The till reads the issuer's kind of note and regime as it opens.
    abrirPdv();
    adicionar(c.produto, "1");
    EXPECT_EQ(pdv->edtcfop, c.tiponf == 1 ? "5102" : "1102");
    ASSERT_EQ(pdv->dmNFE().memProdutos.linhas().size(), 1u);
    EXPECT_EQ(item(*pdv, 0).cfop, c.cfop);
    if (c.tiponf == 1) {
      ASSERT_TRUE(pdv->concluirVenda());
      EXPECT_EQ(scalar("select PROD_CFOP from nfe_produto_nota where NFE_DADOS_ID = " + std::to_string(pdv->idGravado)),
                c.cfop);
    }
  }
}

TEST_F(FrmCadNFCeDadosTest, TheReaderFlagShowsEitherTheBarCodeBoxOrTheCodeLookup) {
  for (bool leitor : {true, false}) {
    SCOPED_TRACE(leitor);
    db->LeitorCB = leitor;
    FrmCadNFCeDados janela(*fctx, ui);
    janela.FormCreate();
    EXPECT_EQ(janela.edtPesEanVisible, leitor);
    EXPECT_EQ(janela.edtCodigoVisible, !leitor);
  }
}

TEST_F(FrmCadNFCeDadosTest, CreationReadsTheSettingsIntoTheReceiptPrinterAndWarnsOfTheCertificatesExpiry) {
  // The test company's certificate runs until 31/12/2034; the clock says 12/01/2026.
  struct Caso {
    int dias;
    std::vector<std::string> mensagens;
  } casos[] = {{30, {}}, {4000, {"O Certificado digital vence em: 31/12/2034"}}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.dias);
    db->executarSql("update parametros set certificadodia = " + std::to_string(c.dias));
    db->largbobina = 280;
    ui.shown.clear();
    FrmCadNFCeDados janela(*fctx, ui);
    janela.FormCreate();
    EXPECT_EQ(ui.messages(), c.mensagens);
    auto* recibo = janela.componente().reciboDaJanela();
    ASSERT_NE(recibo, nullptr);
    EXPECT_EQ(recibo->Impressora, "Caixa");
    EXPECT_EQ(recibo->LarguraBobina, 280);
    EXPECT_FALSE(recibo->MostraPreview);
    EXPECT_TRUE(janela.componente().Configuracoes().WebServices().Salvar());
  }
  db->executarSql("update parametros set certificadodia = 30");
}

TEST_F(FrmCadNFCeDadosTest, AStationThatCannotSignSaysWhatToSetUpAndTheTillDoesNotOpen) {
  const auto ini = componentes->arquivoIni();
  for (const auto& c : estacoes::semCertificado(ini, pki("empresa.pfx"))) {
    SCOPED_TRACE(c.nome);
    estacoes::preparar(ini, c);
    ui.shown.clear();
    FrmCadNFCeDados janela(*fctx, ui);
    janela.modoNovo = true;
    EXPECT_FALSE(janela.FormCreate());
    // The station's words alone, never the component's text about its certificate fields.
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.mensagem});
  }
  // The certificate chosen at this station: the till opens without a word.
  std::filesystem::remove_all(ini);
  testsupport::writeFile(ini, "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" +
                                  pki("empresa.pfx") + "\nSenha=senha123\n");
  ui.shown.clear();
  FrmCadNFCeDados janela(*fctx, ui);
  EXPECT_TRUE(janela.FormCreate());
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(FrmCadNFCeDadosTest, AnUnknownBarCodeAddsNothingAndKeepsTheCodeSelected) {
  escanear("999");
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Produto não Cadastrado"});
  EXPECT_TRUE(pdv->dmNFE().memProdutos.vazio());
  EXPECT_EQ(pdv->edtPesEan, "999");
  EXPECT_TRUE(pdv->selecionarTexto);
  EXPECT_EQ(pdv->foco, "edtPesEan");
}

// A scan goes in at once whether or not the quantity is asked: the next scan would otherwise be
// read as a quantity. A quantity typed before the scan is the item's; the box goes back to 1.
TEST_F(FrmCadNFCeDadosTest, AScannedCodeAddsTheItemAtOnceWithTheQuantityBoxAndKeepsTheFocusInTheCodeBox) {
  for (bool insereQuantidade : {false, true}) {
    SCOPED_TRACE(insereQuantidade);
    db->insereQuantidade = insereQuantidade;
    pdv->novaNFCe();
    escanear("7891000000014");
    escanear("7891000000014");
    pdv->edtQuantidade = "2";
    escanear("7891000000021");
    ASSERT_EQ(pdv->dmNFE().memProdutos.linhas().size(), 3u);
    EXPECT_EQ(item(*pdv, 0).produto_id, 6);
    EXPECT_EQ(item(*pdv, 1).produto_id, 6);
    EXPECT_DOUBLE_EQ(item(*pdv, 1).quant_com, 1);
    EXPECT_EQ(item(*pdv, 2).produto_id, 8);
    EXPECT_DOUBLE_EQ(item(*pdv, 2).quant_com, 2);
    EXPECT_DOUBLE_EQ(item(*pdv, 2).valor_total_com, 8.0);
    EXPECT_EQ(pdv->edtTotal, Currency::fromInt(28));
    EXPECT_EQ(pdv->edtPesEan, "");
    EXPECT_EQ(pdv->edtQuantidade, "1");
    EXPECT_EQ(pdv->foco, "edtPesEan");
    EXPECT_TRUE(ui.messages().empty());
  }
}

// A scan the item's rules refuse adds nothing and leaves the focus where the message points.
TEST_F(FrmCadNFCeDadosTest, AScanWhoseItemIsRefusedAddsNothingAndPointsAtTheRefusedBox) {
  db->insereQuantidade = true;
  pdv->edtQuantidade = "abc";
  escanear("7891000000021");
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Quantidade: valor inválido: 'abc'"});
  EXPECT_TRUE(pdv->dmNFE().memProdutos.vazio());
  EXPECT_EQ(pdv->foco, "edtQuantidade");
  EXPECT_EQ(pdv->edtPesEan, "7891000000021");
}

TEST_F(FrmCadNFCeDadosTest, TheAddButtonWithThePriceBoxClearedAddsNothing) {
  adicionar(6, "1");  // leaves the price box empty
  ui.shown.clear();
  pdv->adicionarItem();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Vr. Unit: valor inválido: ''"});
  EXPECT_EQ(pdv->dmNFE().memProdutos.linhas().size(), 1u);
}

// The item boxes read as every number box does, then the limits of an item on every sale road,
// with the note entry's texts.
TEST_F(FrmCadNFCeDadosTest, AQuantityOrPriceThatIsNoNumberOrOutOfRangeAddsNothingAndSaysSo) {
  struct Caso {
    const char *quantidade, *preco;
    std::string mensagem;
  } casos[] = {{"abc", "10,00", "Quantidade: valor inválido: 'abc'"},
               {"2.5", "10,00", "Quantidade: valor inválido: '2.5'"},
               {"0", "10,00", regras_item::kMsgQtdZero},
               {"-3", "10,00", regras_item::kMsgQtdZero},
               {"1", "1x", "Vr. Unit: valor inválido: '1x'"},
               {"1", "0,00", regras_item::kMsgValorZero},
               // Beyond what the item columns carry: refused now, not by the authority after
               // the sale is recorded.
               {"100.000.000.000", "1,00", regras_item::kMsgQtdLimite},
               {"1", "100.000.000.000,00", regras_item::kMsgValorLimite},
               {"10.000", "1.000.000.000,00", regras_item::kMsgValorLimite}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.quantidade + std::string(" ") + c.preco);
    ui.shown.clear();
    adicionar(6, c.quantidade, c.preco);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.mensagem});
    EXPECT_TRUE(pdv->dmNFE().memProdutos.vazio());
  }
}

TEST_F(FrmCadNFCeDadosTest, AChangedItemTakesTheDiscountOffEachUnitWhateverItsSignAndKeepsTheLinesDiscount) {
  for (const char* desconto : {"1,00", "-1,00"}) {
    SCOPED_TRACE(desconto);
    pdv->novaNFCe();
    adicionar(6, "1");
    ui.windowResults.push_back({true, {{"edtQtd", "3"}, {"edtDesconto", desconto}, {"edtValorUnit", "10,00"}}});
    pdv->alterarItem();
    EXPECT_EQ(ui.windows.back().window, "FrmCadVendaTemp");
    EXPECT_EQ(ui.windows.back().args.text("lblCaptionForm"), "CANETA");
    EXPECT_EQ(ui.windows.back().args.text("edtQtd"), "1,0000");
    const ItemNota& it = item(*pdv, 0);
    // The line's gross value; the total is net of the discount.
    EXPECT_DOUBLE_EQ(it.valor_total_com, 30.0);
    // The item keeps the line's discount; the sale the unit's, as typed, for the dialog.
    EXPECT_DOUBLE_EQ(it.valor_desconto, 3.0);
    EXPECT_DOUBLE_EQ(pdv->venda().descontoUnitario(it.nfe_produto_nota_id), desconto[0] == '-' ? -1.0 : 1.0);
    EXPECT_DOUBLE_EQ(it.quant_tribut, 3.0);
    EXPECT_EQ(pdv->edtTotal, Currency::fromInt(27));
  }
}

TEST_F(FrmCadNFCeDadosTest, AChangeThatIsNoNumberOrADiscountAboveThePriceLeavesTheItemAsItWas) {
  struct Caso {
    const char *quantidade, *desconto, *preco;
    std::string mensagem;
  } casos[] = {{"x", "0", "10,00", "Quantidade: valor inválido: 'x'"},
               {"3", "0", "dez", "Valor unitário: valor inválido: 'dez'"},
               {"3", "um", "10,00", "Desconto: valor inválido: 'um'"},
               {"3", "10,01", "10,00", regras_item::kMsgDescontoItem},
               {"3", "-12,00", "10,00", regras_item::kMsgDescontoItem},
               {"100.000.000.000", "0", "10,00", regras_item::kMsgQtdLimite},
               // The quantity keeps 4 decimals, as the document's qCom.
               {"1,23456", "0", "10,00", "Quantidade: valor inválido: '1,23456'"},
               {"3", "0", "100.000.000.000,00", regras_item::kMsgValorLimite}};
  adicionar(6, "2");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.desconto + std::string(" ") + c.preco);
    ui.shown.clear();
    ui.windowResults.push_back(
        {true, {{"edtQtd", c.quantidade}, {"edtDesconto", c.desconto}, {"edtValorUnit", c.preco}}});
    pdv->alterarItem();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.mensagem});
    const ItemNota& it = item(*pdv, 0);
    EXPECT_DOUBLE_EQ(it.quant_com, 2.0);
    EXPECT_DOUBLE_EQ(it.valor_desconto, 0.0);
    EXPECT_DOUBLE_EQ(it.valor_total_com, 20.0);
    EXPECT_EQ(pdv->edtTotal, Currency::fromInt(20));
  }
}

// PIS and COFINS of each item by the product's own situation, over the line's net value (vProd less
// the per-unit discount times the quantity), every amount in cents: values that land on half a
// cent, the situations without values (06, 08) and 99, which carries nothing for a Simples
// Nacional item. The rows keep exactly what the note F9 built and checked carries, the note row
// its totals.
TEST_F(FrmCadNFCeDadosTest, PisAndCofinsRowsAreTheProductsOwnSituationInCentsAsTheNoteCarriesThem) {
  struct Caso {
    const char *quantidade, *preco, *desconto;  // the discount per unit, through "Alterar"
    const char *situacao, *pis, *cofins;        // PIS and COFINS situation (both), their rates
    // The rows expected: vProd, vDesc, PIS base and value, COFINS base and value.
    std::string vProd, vDesc, basePis, valorPis, baseCofins, valorCofins;
  };
  const std::vector<Caso> comuns = {
      // 2 × 25,90 with 10 %: the base is the net 46,62, not 51,80.
      {"2", "25,90", "2,59", "01", "1,65", "7,6", "51.8", "5.18", "46.62", "0.77", "46.62", "3.54"},
      // 10,00 × 1,65 % = 0,165 and 1,25 × 7,6 % = 0,095: half a cent, away from zero.
      {"4", "2,50", "", "01", "1,65", "7,6", "10", "0", "10", "0.17", "10", "0.76"},
      {"1", "1,25", "", "01", "1,65", "7,6", "1.25", "0", "1.25", "0.02", "1.25", "0.1"},
      {"0,3456", "39,90", "", "01", "1,65", "7,6", "13.79", "0", "13.79", "0.23", "13.79", "1.05"},
      // 0,335 × 3,00 = 1,005: vProd 1,01; no values under 06 and 08.
      {"0,335", "3,00", "", "06", "1,65", "7,6", "1.01", "0", "0", "0", "0", "0"},
      {"1", "3,00", "", "08", "1,65", "7,6", "3", "0", "0", "0", "0", "0"},
  };
  struct Regime {
    int crt;
    Caso outras;  // 99: 3 × 10,00 less 3 × 0,335 (1,005, so 1,01) = 28,99
  } regimes[] = {
      {3, {"3", "10,00", "0,335", "99", "1,65", "7,6", "30", "1.01", "28.99", "0.48", "28.99", "2.2"}},
      {1, {"3", "10,00", "0,335", "99", "1,65", "7,6", "30", "1.01", "0", "0", "0", "0"}},
  };
  int n = 0;
  for (const Regime& r : regimes) {
    SCOPED_TRACE(r.crt);
    std::vector<Caso> casos = comuns;
    casos.push_back(r.outras);
    std::vector<long long> produtos;
    for (const Caso& c : casos) {
      db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {r.crt});
      testsupport::Caixas listas = {{"ICMS_orig", "Nacional"}, {"PIS_CST", c.situacao}, {"COFINSNT_CST", c.situacao}};
      testsupport::Caixas caixas = {{"DESCRICAO", "PIS " + std::to_string(++n)},
                                    {"NCM", "96081000"},
                                    {"PRECO", c.preco},
                                    {"PIS_pPIS", c.pis},
                                    {"COFINS_pCOFINS", c.cofins}};
      if (r.crt == 1) {
        listas.push_back({"ICMS_CSON", "102"});
      } else {
        caixas.push_back({"ICMS_pICMS", "18"});
        listas.push_back({"ICMS_CST", "00 - Tributada Integralmente"});
        listas.push_back({"ICMS_modBC", "Valor da operação"});
      }
      produtos.push_back(testsupport::produtoPeloEditor(*ctx, ui, caixas, listas));
    }
    abrirPdv();
    for (size_t i = 0; i < casos.size(); ++i) {
      const Caso& c = casos[i];
      adicionar(static_cast<int>(produtos[i]), c.quantidade, c.preco);
      if (*c.desconto) {
        ui.windowResults.push_back(
            {true, {{"edtQtd", c.quantidade}, {"edtDesconto", c.desconto}, {"edtValorUnit", c.preco}}});
        pdv->alterarItem();
      }
    }
    ASSERT_EQ(pdv->dmNFE().memProdutos.linhas().size(), casos.size()) << (ui.shown.empty() ? "" : ui.shown.back().text);
    fiscal::nfe::NFe nota;
    pdv->substituirEnvio = [&](FrmCadNFCeDados& j) {
      nota = j.componente().NFe().NotasFiscais().Items(0).NFe();
      envioAcertado(j);
    };
    ASSERT_TRUE(pdv->concluirVenda()) << (ui.shown.empty() ? "" : ui.shown.back().text);
    const std::string id = std::to_string(pdv->idGravado);
    ASSERT_EQ(nota.Det.Count(), static_cast<int>(casos.size()));
    QSqlQuery linhasItens = db->session().execBound(
        "select VALOR_TOTAL_COM, PIS_CST, PIS_VALOR_BC, PIS_ALIQUOTA, PIS_VALOR, COFINS_CST, COFINS_VALOR_BC, "
        "COFINS_ALIQUOTA, COFINS_VALOR from nfe_produto_nota where NFE_DADOS_ID = ? order by NFE_PRODUTO_NOTA_ID",
        {pdv->idGravado});
    const auto numero = [](Currency v) { return platform::formatFixed(v.toDouble(), 4); };
    for (size_t i = 0; i < casos.size(); ++i) {
      const Caso& c = casos[i];
      SCOPED_TRACE(std::string(c.quantidade) + " x " + c.preco + " - " + c.desconto + " " + c.situacao);
      ASSERT_TRUE(linhasItens.next());
      const auto col = [&](int k) { return linhasItens.value(k).toString().toStdString(); };
      const auto& d = nota.Det[static_cast<int>(i)];
      // The figures expected, the row as its doubles print (no binary tail), the note the same.
      EXPECT_EQ(col(0), c.vProd);
      EXPECT_EQ(d.Prod.vProd, Currency::fromDouble(std::stod(c.vProd)));
      EXPECT_EQ(d.Prod.vDesc, Currency::fromDouble(std::stod(c.vDesc)));
      EXPECT_EQ(col(1), c.situacao);
      EXPECT_EQ(col(2), c.basePis);
      EXPECT_EQ(col(4), c.valorPis);
      EXPECT_EQ(col(5), c.situacao);
      EXPECT_EQ(col(6), c.baseCofins);
      EXPECT_EQ(col(8), c.valorCofins);
      EXPECT_EQ(fiscal::CSTPISToStr(d.Imposto.PIS.CST), c.situacao);
      EXPECT_EQ(numero(d.Imposto.PIS.vBC), numero(Currency::fromDouble(linhasItens.value(2).toDouble())));
      EXPECT_EQ(numero(d.Imposto.PIS.pPIS), numero(Currency::fromDouble(linhasItens.value(3).toDouble())));
      EXPECT_EQ(numero(d.Imposto.PIS.vPIS), numero(Currency::fromDouble(linhasItens.value(4).toDouble())));
      EXPECT_EQ(fiscal::CSTCOFINSToStr(d.Imposto.COFINS.CST), c.situacao);
      EXPECT_EQ(numero(d.Imposto.COFINS.vBC), numero(Currency::fromDouble(linhasItens.value(6).toDouble())));
      EXPECT_EQ(numero(d.Imposto.COFINS.pCOFINS), numero(Currency::fromDouble(linhasItens.value(7).toDouble())));
      EXPECT_EQ(numero(d.Imposto.COFINS.vCOFINS), numero(Currency::fromDouble(linhasItens.value(8).toDouble())));
    }
    // The note row: the document's totals, as the server prints a double without a tail.
    const auto curto = [](Currency v) {
      std::string t = platform::formatFixed(v.toDouble(), 2);
      while (t.back() == '0') t.pop_back();
      if (t.back() == '.') t.pop_back();
      return t;
    };
    const auto& t = nota.Total.ICMSTot;
    EXPECT_EQ(scalar("select concat_ws('|', VALOR_PRODUTOS, VALOR_DESCONTO, VALOR_NF, VALOR_PIS, VALOR_COFINS) from "
                     "nfe_dados where NFE_DADOS_ID = " + id),
              curto(t.vProd) + "|" + curto(t.vDesc) + "|" + curto(t.vNF) + "|" + curto(t.vPIS) + "|" + curto(t.vCOFINS));
  }
}

TEST_F(FrmCadNFCeDadosTest, RemovingTheLastItemLeavesEveryTotalAtZero) {
  adicionar(6, "2");
  EXPECT_EQ(pdv->edtTotal, Currency::fromInt(20));
  pdv->excluirItem();
  EXPECT_TRUE(pdv->dmNFE().memProdutos.vazio());
  EXPECT_EQ(pdv->edtTotal, Currency());
  EXPECT_EQ(pdv->qtdItens, 0);
  for (const char* c : {"VALOR_PRODUTOS", "VALOR_ICMS", "VALOR_PIS", "VALOR_COFINS", "ICMS_BC", "VALOR_NF"})
    EXPECT_EQ(pdv->campoNota(c).toDouble(), 0.0) << c;
}

TEST_F(FrmCadNFCeDadosTest, ItemTaxesFollowTheIssuersRegime) {
  // Simples Nacional: no ICMS values and the product's own CSOSN (102, the editor's ordinal 2);
  // PIS and COFINS by the product's own situation (01) and rates in both regimes.
  adicionar(6, "2");
  const ItemNota& sn = item(*pdv, 0);
  EXPECT_EQ(sn.icms_cson, "2");
  EXPECT_EQ(sn.pis_cst, "01");
  EXPECT_EQ(sn.cofinsnt_cst, "01");
  for (double v : {sn.icms_valor, sn.icms_valor_bc, sn.icms_aliquota}) EXPECT_EQ(v, 0.0);
  EXPECT_NEAR(sn.pis_valor, 0.33, 1e-9);
  EXPECT_NEAR(sn.cofins_valor, 1.52, 1e-9);
  // Normal regime: the product's rates on quantity × price, and no CSOSN, as the document has none.
  // Normal regime, at a till opened under it (a till reads the regime as it opens).
  db->executarSql("update emitente set CRT = 3");
  abrirPdv();
  adicionar(6, "2");
  const ItemNota& rn = item(*pdv, 0);
  EXPECT_EQ(rn.icms_cson, "0");  // no CSOSN is declared under the normal regime
  EXPECT_EQ(rn.icms_modbc, 3);
  EXPECT_NEAR(rn.icms_valor_bc, 20.0, 1e-9);
  EXPECT_NEAR(rn.icms_valor, 3.6, 1e-9);
  EXPECT_NEAR(rn.pis_valor, 0.33, 1e-9);
  EXPECT_NEAR(rn.cofins_valor, 1.52, 1e-9);
  EXPECT_NEAR(pdv->campoNota("VALOR_ICMS").toDouble(), 3.6, 1e-9);
}

TEST_F(FrmCadNFCeDadosTest, TheCpfBoxTakesOnlyDigitsAndBackspace) {
  struct Caso {
    char32_t tecla;
    bool passa;
  } casos[] = {{U'0', true}, {U'9', true}, {U'\b', true}, {U'a', false}, {U'.', false}, {U'-', false}, {U'é', false}};
  for (const auto& c : casos) EXPECT_EQ(FrmCadNFCeDados::teclaAceitaNoCpf(c.tecla), c.passa) << int(c.tecla);
}

TEST_F(FrmCadNFCeDadosTest, AnUnknownValidCpfCreatesTheInactiveIdentifiedPersonOnce) {
  pdv->edtCpf = "52998224725";
  pdv->identificarCliente();
  const std::string id = scalar("select CADASTRO_ID from cadastro where CPF_CNPJ = '52998224725'");
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(scalar("select concat(NOME, '|', ATIVO, '|', TIPO_PESSOA, '|', "
                   "CIDADE_ID) from cadastro where CADASTRO_ID = " +
                   id),
            "IDENTIFICADO CPF|N|0|0");
  EXPECT_EQ(pdv->campoNota("CADASTRO_ID").toString().toStdString(), id);
  EXPECT_EQ(pdv->lblNomeCadastro, "");
  pdv->identificarCliente();
  EXPECT_EQ(linhas("cadastro", "CPF_CNPJ = '52998224725'"), 1);
  EXPECT_EQ(pdv->lblNomeCadastro, "IDENTIFICADO CPF");
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(FrmCadNFCeDadosTest, AnInvalidDocumentClearsTheNameAndKeepsTheCustomer) {
  struct Caso {
    const char *documento, *mensagem;
  } casos[] = {{"52998224724", "CPF inválido"}, {"123", "CPF inválido"}, {"11222333000180", "CNPJ inválido"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.documento);
    ui.shown.clear();
    pdv->lblNomeCadastro = "ALGUEM";
    pdv->edtCpf = c.documento;
    pdv->identificarCliente();
    ASSERT_FALSE(ui.messages().empty());
    EXPECT_EQ(ui.messages().back(), c.mensagem);
    EXPECT_EQ(pdv->lblNomeCadastro, "");
    EXPECT_TRUE(pdv->selecionarTexto);
    EXPECT_EQ(pdv->campoNota("CADASTRO_ID").toInt(), 1);
  }
  EXPECT_EQ(linhas("cadastro", "NOME = 'IDENTIFICADO CPF'"), 0);
}

TEST_F(FrmCadNFCeDadosTest, TheCustomerAndProductSearchesSetTheSaleWithoutAddingAnItem) {
  ui.windowResults.push_back({true, {{"CADASTRO_ID", "1"}, {"NOME", "CONSUMIDOR FINAL"}, {"CPF_CNPJ", "00000000000"}}});
  pdv->pesquisarCliente();
  EXPECT_EQ(ui.windows.back().window, "FrmPesCadastro");
  EXPECT_EQ(pdv->lblNomeCadastro, "CONSUMIDOR FINAL");
  EXPECT_EQ(pdv->edtCpf, "00000000000");

  ui.windowResults.push_back({true, {{"PRODUTO_ID", "8"}}});
  pdv->pesquisarProduto();
  EXPECT_EQ(ui.windows.back().window, "FrmPesProduto");
  EXPECT_EQ(pdv->edtProduto, "LAPIS");
  EXPECT_EQ(pdv->edtvalorunit, "4,00");
  EXPECT_EQ(pdv->foco, "edtProduto");
  EXPECT_TRUE(pdv->dmNFE().memProdutos.vazio());
}

TEST_F(FrmCadNFCeDadosTest, TheProductPhotoIsFoundInAnyLetterCaseElseTheFailureImageElseNone) {
  testsupport::TempDir imagens;
  db->sImagens = imagens.path().string();
  adicionar(6, "1");
  pdv->escolherPorDescricao(7);
  EXPECT_EQ(pdv->imagemProduto, "");  // neither the photo nor failure.jpg: no picture, no message
  EXPECT_TRUE(ui.messages().empty());
  std::ofstream(imagens.path() / "failure.jpg") << "x";
  pdv->escolherPorDescricao(7);
  EXPECT_EQ(pdv->imagemProduto, (imagens.path() / "failure.jpg").string());
  std::ofstream(imagens.path() / "PRO7.JPG") << "x";
  pdv->escolherPorDescricao(7);
  EXPECT_EQ(pdv->imagemProduto, (imagens.path() / "PRO7.JPG").string());
}

TEST_F(FrmCadNFCeDadosTest, ReturningFromTheWindowsDialogsStartsNoNewSale) {
  adicionar(6, "1");
  const int id = pdv->idnfe;
  pdv->FormActivate();
  EXPECT_EQ(pdv->idnfe, id);
  EXPECT_EQ(pdv->dmNFE().memProdutos.linhas().size(), 1u);
}

TEST_F(FrmCadNFCeDadosTest, TheNumberLabelsDialogChangesOnlyTheLabel) {
  ui.answers = {std::string("77"), std::nullopt};
  pdv->informarNumeroNota();
  EXPECT_EQ(ui.shown.back().text, "NOVO: NUMERO");
  EXPECT_EQ(pdv->lblNumNota, "77");
  pdv->informarNumeroNota();
  EXPECT_EQ(pdv->lblNumNota, "");
  EXPECT_EQ(pdv->num_nfe, 0);
}

// --- Recording
// ----------------------------------------------------------------------------------

TEST_F(FrmCadNFCeDadosTest, RecordingWritesTheNoteItemsMovementReceivableAndDefaultPayment) {
  adicionar(6, "3");
  int enviadas = 0;
  pdv->substituirEnvio = [&](FrmCadNFCeDados& j) {
    ++enviadas;
    EXPECT_EQ(j.idnfe, 1);
  };
  ASSERT_TRUE(pdv->concluirVenda());
  EXPECT_EQ(enviadas, 1);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Falha de conexao com a sefaz"});
  EXPECT_EQ(scalar("select concat_ws('|', NUMERO, IND_PAG, VALOR_NF, "
                   "VALOR_PRODUTOS, MODELO, coalesce(EMITIDA, '-')) "
                   "from nfe_dados where NFE_DADOS_ID = 1"),
            "120|1|30|30|65|N");
  const std::string idItem = scalar(
      "select NFE_PRODUTO_NOTA_ID from "
      "nfe_produto_nota where NFE_DADOS_ID = 1");
  EXPECT_EQ(scalar("select concat_ws('|', NFE_PRODUTO_ID, QUANT_COM, "
                   "VALOR_UNIT_COM, VALOR_TOTAL_COM, PROD_CFOP, "
                   "ICMS_CSOSN, ICMS_SN) from nfe_produto_nota"),
            "6|3|10|30|5102|2|0");
  EXPECT_EQ(scalar("select concat_ws('|', PRODUTO_ID, QUANTIDADE, ORIGEM, "
                   "ORIGEM_ID, VALORCUSTO, VALORVENDA, DATA) "
                   "from movimento_estoque"),
            "6|-3|NFE_PRODUT|" + idItem + "|10|10|2026-01-12");
  EXPECT_EQ(scalar("select concat_ws('|', DESCRICAO, TIPO, ORIGEM, ORIGEM_ID, "
                   "NOTA_ID, USUARIO_ID, DE, DE_ID, VALOR, "
                   "VALORPAGO, VALORDESCONTO, DATA_PAGAMENTO, TIPOPAG_ID) from "
                   "financeiro"),
            "NFC-e 120|1|NFSE|1|1|3|CADASTRO|1|30|30|0|2026-01-12|1");
  EXPECT_EQ(scalar("select concat_ws('|', NFE_TIPOPAG_ID, VALOR) from "
                   "nfe_pagamento where NFE_DADOS_ID = 1"),
            "1|30");
  EXPECT_EQ(linhas("nfe_frete"), 0);
  EXPECT_EQ(linhas("nfe_fatura"), 0);
  // The next sale is ready; it has no number yet, and the label shows none.
  EXPECT_EQ(pdv->idnfe, 0);
  EXPECT_EQ(pdv->lblNumNota, "");
  EXPECT_TRUE(pdv->dmNFE().memProdutos.vazio());
  EXPECT_TRUE(pdv->vendaAberta);
}

TEST_F(FrmCadNFCeDadosTest, ASaleWithoutItemsIsNotRecorded) {
  adicionar(6, "1");
  pdv->excluirItem();
  EXPECT_FALSE(pdv->concluirVenda());
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Ainda não existe nenhum produto na nota"});
  EXPECT_EQ(linhas("nfe_dados"), 0);
  EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "119");
  EXPECT_TRUE(pdv->vendaAberta);
}

TEST_F(FrmCadNFCeDadosTest, AnUntickedStockBoxWritesTheItemsWithoutMovements) {
  adicionar(6, "3");
  adicionar(7, "1");
  pdv->cbIncrementoEstoque = false;
  ASSERT_TRUE(pdv->concluirVenda());
  EXPECT_EQ(linhas("nfe_produto_nota"), 2);
  EXPECT_EQ(linhas("movimento_estoque"), 0);
}

TEST_F(FrmCadNFCeDadosTest, AMissingReceiptPrinterRecordsNothingAndKeepsTheSale) {
  pdv->impressoraInstalada = [](const std::string& nome) { return nome == "Outra"; };
  adicionar(6, "3");
  EXPECT_FALSE(pdv->concluirVenda());
  EXPECT_EQ(ui.messages().back(), "Caixa não esta conectada");
  for (const char* t : {"nfe_dados", "nfe_produto_nota", "financeiro", "movimento_estoque", "nfe_pagamento"})
    EXPECT_EQ(linhas(t), 0) << t;
  EXPECT_EQ(pdv->dmNFE().memProdutos.linhas().size(), 1u);
  EXPECT_TRUE(pdv->vendaAberta);
}

TEST_F(FrmCadNFCeDadosTest, APrinterMappedByTheEnvironmentCountsAsInstalled) {
  testsupport::TempDir saida;
  testsupport::ScopedEnv mapa{"CORVANEX_PRINTERS", ("Caixa=" + (saida.path() / "c.pdf").string()).c_str()};
  FrmCadNFCeDados janela(*fctx, ui);
  EXPECT_TRUE(janela.impressoraInstalada("Caixa"));
  EXPECT_FALSE(janela.impressoraInstalada("Nenhuma Impressora Com Este Nome"));
}

TEST_F(FrmCadNFCeDadosTest, ARecordingThatFailsAtTheReceivableLeavesNoRowAndKeepsTheSale) {
  adicionar(6, "3");
  // A receivable without its person is refused by the data layer, after the
  // note and items.
  pdv->setCampoNota("CADASTRO_ID", QVariant());
  EXPECT_THROW(pdv->concluirVenda(), std::exception);
  for (const char* t : {"nfe_dados", "nfe_produto_nota", "financeiro", "movimento_estoque", "nfe_pagamento"})
    EXPECT_EQ(linhas(t), 0) << t;
  EXPECT_TRUE(pdv->vendaAberta);
  EXPECT_EQ(pdv->dmNFE().memProdutos.linhas().size(), 1u);
  // Put right, the same sale records whole.
  pdv->setCampoNota("CADASTRO_ID", 1);
  EXPECT_TRUE(pdv->concluirVenda());
  EXPECT_EQ(linhas("nfe_dados"), 1);
  EXPECT_EQ(linhas("financeiro"), 1);
}

// Cash and card: one receivable per payment under its own type, adding up to the sale; the cash
// box of the day counts the cash part only.
TEST_F(FrmCadNFCeDadosTest, ASplitSaleGetsNoDefaultPaymentAndOneReceivablePerPaymentType) {
  adicionar(6, "10");
  db->executarSql(
      "insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) values (?, 1, 82.1), (?, 3, 17.9)",
      {pdv->chavePagamentos, pdv->chavePagamentos});
  pdv->mostrarPagamentos();
  EXPECT_TRUE(pdv->edtTipopag_variosVisible);
  EXPECT_FALSE(pdv->edtTipoPagVisible);
  EXPECT_EQ(pdv->edtTipopag_varios, "Pagamento dividido: Dinheiro (NFC-e) 82,10 + Cartão de Crédito 17,90");
  EXPECT_EQ(pdv->textoPagamento(), pdv->edtTipopag_varios);
  ASSERT_TRUE(pdv->concluirVenda());
  EXPECT_EQ(linhas("nfe_pagamento", "NFE_DADOS_ID = 1"), 2);
  EXPECT_EQ(scalar("select group_concat(concat_ws('|', VALOR, VALORDADO, VALORTOTAL, VALORPAGO, TIPOPAG_ID, DESCRICAO, "
                   "ORIGEM, ORIGEM_ID, DATA_PAGAMENTO) order by FINANCEIRO_ID separator '; ') from financeiro"),
            "82.1|82.1|82.1|82.1|1|NFC-e 120|NFSE|1|2026-01-12; 17.9|17.9|17.9|17.9|3|NFC-e 120|NFSE|1|2026-01-12");
  EXPECT_EQ(scalar("select sum(round(VALOR * 100)) from financeiro"), "10000");
  // The receivables whole, as the till has always written them, under the note's issuer.
  const std::string pago = "|1|CADASTRO|NFSE|1|2026-01-12|2026-01-12|2026-01-12|2026-01-12|";
  EXPECT_EQ(scalar(testsupport::sqlLinhasFinanceiro("ORIGEM = 'NFSE'")),
            "1|1|" + usuario.sUserID + "|1|NFC-e 120" + pago + "82.1|82.1|0|0|0|0|82.1|82.1||1|1|1|-|-\n" +
                "1|1|" + usuario.sUserID + "|1|NFC-e 120" + pago + "17.9|17.9|0|0|0|0|17.9|17.9||1|3|1|-|-");
  DmFinanceiro financas(*db);
  EXPECT_EQ(financas.qryCaixa({2026, 1, 12}), (std::vector<DmFinanceiro::Caixa>{{"NFSE", 82.1}}));
}

TEST_F(FrmCadNFCeDadosTest, OutrasOpensTheSplitWithTheSaleAndThenShowsWhichPaymentBoxApplies) {
  adicionar(6, "10");
  pdv->escolherTipoPagamento(4);
  ui.windowResults.push_back({true, {}});
  pdv->abrirFormasDePagamento();
  ASSERT_EQ(ui.windows.size(), 1u);
  EXPECT_EQ(ui.windows[0].window, "FrmCadNfePagamento");
  EXPECT_EQ(ui.windows[0].args,
            (WindowArgs{{"edtNumNota", ""},
                        {"EdtTotal", "100,00"},
                        {"iddanota", std::to_string(pdv->chavePagamentos)},
                        {"Lookidtipopag", "4"}}));
  EXPECT_TRUE(pdv->edtTipoPagVisible);
  db->executarSql("insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) values (?, 3, 100)",
                  {pdv->chavePagamentos});
  pdv->abrirFormasDePagamento();
  EXPECT_TRUE(pdv->edtTipopag_variosVisible);
  EXPECT_FALSE(pdv->edtTipoPagVisible);
  EXPECT_EQ(pdv->textoPagamento(), "Pagamento dividido: Cartão de Crédito 100,00");
  // The split emptied: the single type's box again, with the type chosen before.
  db->executarSql("delete from nfe_pagamento where NFE_DADOS_ID = ?", {pdv->chavePagamentos});
  pdv->abrirFormasDePagamento();
  EXPECT_TRUE(pdv->edtTipoPagVisible);
  EXPECT_FALSE(pdv->edtTipopag_variosVisible);
  EXPECT_EQ(pdv->edtTipopag_varios, "");
  EXPECT_EQ(pdv->textoPagamento(), "Cartão de Débito");
}

TEST_F(FrmCadNFCeDadosTest, ASplitThatNoLongerCoversTheItemsKeepsTheSaleUnrecorded) {
  adicionar(6, "10");
  // The split as its dialog leaves it: written under the window's key, shown as the dialog closes.
  db->executarSql("insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) values (?, 3, 100)",
                  {pdv->chavePagamentos});
  pdv->abrirFormasDePagamento();
  adicionar(7, "1");
  EXPECT_FALSE(pdv->concluirVenda());
  EXPECT_EQ(ui.messages().back(), "A soma dos pagamentos (100,00) difere do total da nota (102,50)");
  EXPECT_EQ(linhas("nfe_dados"), 0);
  pdv->excluirItem();
  EXPECT_TRUE(pdv->concluirVenda());
  EXPECT_EQ(linhas("nfe_dados"), 1);
}

TEST_F(FrmCadNFCeDadosTest, AbandoningASaleRemovesItsSplitAndTheNextSaleStartsWithoutPayments) {
  adicionar(6, "10");
  db->executarSql("insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) values (?, 3, 100)",
                  {pdv->chavePagamentos});
  pdv->descartarVenda();
  EXPECT_EQ(linhas("nfe_pagamento"), 0);
  // A split an older version left under the next id (written ahead of its
  // sale) is not adopted by the sale that takes that id.
  db->executarSql(
      "insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, "
      "VALOR) values (1, 3, 5)");
  FrmCadNFCeDados janela(*fctx, ui);
  janela.impressoraInstalada = [](const std::string&) { return true; };
  janela.substituirEnvio = [](FrmCadNFCeDados&) {};
  janela.modoNovo = true;
  janela.FormCreate();
  janela.FormActivate();
  EXPECT_EQ(janela.idnfe, 0);
  EXPECT_EQ(linhas("nfe_pagamento", "NFE_DADOS_ID = " + std::to_string(janela.chavePagamentos)), 0);
  janela.campopesq = 1;
  janela.escolherPorDescricao(6);
  janela.edtQuantidade = "1";
  janela.adicionarItem();
  ASSERT_TRUE(janela.concluirVenda());
  EXPECT_EQ(scalar("select group_concat(concat(NFE_DADOS_ID, ':', NFE_TIPOPAG_ID, ':', VALOR)) from nfe_pagamento"),
            "1:1:10");
  janela.descartarVenda();
}

TEST_F(FrmCadNFCeDadosTest, AReopenedSaleShowsTheRecordedItemsReadOnly) {
  adicionar(6, "3");
  ASSERT_TRUE(pdv->concluirVenda());
  FrmCadNFCeDados janela(*fctx, ui);
  janela.modoNovo = false;
  janela.idnfe = 1;
  janela.FormCreate();
  janela.FormActivate();
  EXPECT_TRUE(janela.somenteLeitura);
  ASSERT_EQ(janela.dmNFE().memProdutos.linhas().size(), 1u);
  EXPECT_EQ(janela.edtTotal, Currency::fromInt(30));
  EXPECT_EQ(janela.lblNumNota, "120");
  EXPECT_FALSE(janela.concluirVenda());
  janela.excluirItem();
  EXPECT_EQ(janela.dmNFE().memProdutos.linhas().size(), 1u);
}

}  // namespace

namespace {

// A product whose record went wrong after it was rung up (another station's editor, a hand-edited
// row): F9 tells it as "Inserir" would, and nothing is recorded or numbered.
TEST_F(FrmCadNFCeDadosTest, F9RefusesAnItemWhoseProductCanNoLongerBeSoldAndRecordsNothing) {
  adicionar(6, "3");
  adicionar(7, "1");
  ASSERT_EQ(pdv->dmNFE().memProdutos.linhas().size(), 2u);
  const std::string descricao = scalar("select DESCRICAO from produto where produto_id = 7");
  db->executarSql("update produto set ICMS_CSON = '99', ICMS_CST = '99' where produto_id = 7");
  ui.shown.clear();
  EXPECT_FALSE(pdv->concluirVenda());
  // The till is offline here, and F9 warns of it first, as on every sale.
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{FrmCadNFCeDados::kMsgFalhaConexao,
                                                     "A situação tributária do produto " + descricao +
                                                         " não é válida: '99'"}));
  for (const char* t : {"nfe_dados", "nfe_produto_nota", "financeiro", "movimento_estoque"}) EXPECT_EQ(linhas(t), 0) << t;
  EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "119");
  EXPECT_TRUE(pdv->vendaAberta);
  EXPECT_EQ(pdv->dmNFE().memProdutos.linhas().size(), 2u);
}

}  // namespace
