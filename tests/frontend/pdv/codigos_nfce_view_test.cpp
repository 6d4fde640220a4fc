// The ICMS codes and the business rules at the point of sale, on the shop's road: products saved
// through their editor under the issuer's regime, scanned into the window with real keys (a
// quantity typed before the scan), F9 pressed, the note sent to the fake authority that keeps
// state. A code the NFC-e cannot carry is refused at the scan, naming the product and the code; the
// others go out authorised, each with its own group and CFOP, and the filed note passes the
// authority's business rules; a note the rules refuse leaves nothing recorded.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QSqlQuery>
#include <QTest>

#include <filesystem>
#include <map>

#include "app/records/frm_cad_produto.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/component/rules/codigos_nfce.h"
#include "fiscal/component/rules/validador_regras.h"
#include "frontend/dados/regras_envio.h"
#include "frontend/pdv/frm_cad_nfce_dados_view.h"
#include "tests/frontend/pdv/pdv_fixture.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/window_harness.h"
#include "tests/support/waits.h"

namespace {

using platform::Currency;

// A valid GTIN-13 of the shop's own range, one per number.
std::string gtin(int numero) {
  std::string c = "7894321" + std::string(5 - std::to_string(numero).size(), '0') + std::to_string(numero);
  int soma = 0;
  for (size_t i = 0; i < c.size(); ++i) soma += (c[i] - '0') * (i % 2 ? 3 : 1);
  return c + std::to_string((10 - soma % 10) % 10);
}

// The code a list item shows: its first characters up to a space ("00 - Tributada Integralmente").
std::string codigoMostrado(const std::string& mostrado) { return mostrado.substr(0, mostrado.find(' ')); }

class CodigosNFCeViewTest : public PdvFixture {
 protected:
  testsupport::FakeSefaz sefaz{sefazteste::configuracao()};
  testsupport::TempDir saida;
  testsupport::ScopedEnv impressoras{"CORVANEX_PRINTERS", ("Caixa=" + (saida.path() / "caixa.pdf").string()).c_str()};

  void SetUp() override {
    PdvFixture::SetUp();
    enviarAoFalso(sefaz);
  }
  void TearDown() override {
    view.reset();
    db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
    PdvFixture::TearDown();
  }

  // A product saved through the editor under the issuer's regime `crt`, with the ICMS code shown as
  // `situacao` in its list, the bar code `ean`, the price 39,90 and PIS/COFINS 01. Returns its id.
  long long produto(int crt, const std::string& situacao, const std::string& descricao, const std::string& ean,
                    const std::string& ncm = "96081000") {
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {crt});
    testsupport::Caixas caixas = {{"DESCRICAO", descricao}, {"NCM", ncm},           {"cEAN", ean},
                                  {"PRECO", "39,90"},       {"PIS_pPIS", "1,65"}, {"COFINS_pCOFINS", "7,6"}};
    testsupport::Caixas listas = {{"ICMS_orig", "Nacional"}, {"PIS_CST", "01"}, {"COFINSNT_CST", "01"}};
    if (crt == 1) {
      listas.push_back({"ICMS_CSON", situacao});
    } else {
      caixas.push_back({"ICMS_pICMS", "18"});
      caixas.push_back({"ICMS_pRedBC", "10"});
      listas.push_back({"ICMS_CST", situacao});
      listas.push_back({"ICMS_modBC", "Valor da operação"});
    }
    // Goods under tax substitution carry their CEST (806).
    if (situacao == "60" || situacao == "500") caixas.push_back({"CEST", "1902000"});
    return testsupport::produtoPeloEditor(*ctx, ui, caixas, listas);
  }

  // The point of sale opened afresh (it lists the products saved so far) and shown.
  void abrir() {
    view.reset();
    pdv = std::make_unique<FrmCadNFCeDados>(*fctx, ui);
    pdv->impressoraInstalada = [](const std::string&) { return true; };
    pdv->modoNovo = true;
    pdv->emit_nfce_id = 1;
    pdv->FormCreate();
    view = std::make_unique<FrmCadNFCeDadosView>(*pdv, qtui, nullptr);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
  }
  QLineEdit* caixa(const char* nome) { return view->findChild<QLineEdit*>(nome); }
  int itens() { return view->findChild<QTableView*>("DbgVendaTemp")->model()->rowCount(); }
  // Types over the box's text, as the operator selects it and types.
  void digitar(const char* nome, const QString& texto) {
    caixa(nome)->setFocus();
    QTest::keyClick(caixa(nome), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(caixa(nome), Qt::Key_Backspace);
    testsupport::typeKeys(texto);
  }
  void escanear(const std::string& ean) { digitar("edtPesEan", QString::fromStdString(ean + "\n")); }
  void f9() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9); }

  std::string numeroDoEmissor() { return scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"); }
  // The note the last sale filed, as the authority authorised it.
  fiscal::nfe::NFe notaArquivada(const std::string& chave) {
    fiscal::FyxoNFe nfe;
    nfe.Configuracoes().Geral().setModeloDF(fiscal::moNFCe);
    nfe.NotasFiscais().LoadFromFile((raiz / "Docs" / (chave + "-nfe.xml")).string());
    return nfe.NotasFiscais().Items(0).NFe();
  }
  // The authority's business rules on a note, received five minutes after the sale.
  std::string regras(const fiscal::nfe::NFe& nota) {
    fiscal::regras::ParametrosRegras p;
    p.UFCodigo = 35;
    p.Ambiente = fiscal::taHomologacao;
    // Received five minutes after the till's clock, read on the note's own clock (the shop's zone).
    p.R = frontend::parametrosDasRegras(nota, clock.now()).R;
    return fiscal::regras::ValidarRegrasdeNegocios(nota, p);
  }

  QtUi qtui{janelas};
  std::unique_ptr<FrmCadNFCeDadosView> view;
};

// Every CST (normal regime) and CSOSN (Simples Nacional) the product editor offers: the codes an
// NFC-e cannot carry refused at the scan with their text and nothing numbered; the others sold
// together in one sale, authorised, each item with its own code and CFOP (5405 for goods already
// under substitution), and the filed note passes the business rules.
TEST_F(CodigosNFCeViewTest, EveryCodeTheEditorOffersIsRefusedAtTheScanOrAuthorisedWithItsCfop) {
  struct Regime {
    int crt;
    const FrmCadProduto::Itens* lista;
    const char* prefixo;  // "CST" or "CSOSN"
  } regimes[] = {{3, &FrmCadProduto::kCST, "CST"}, {1, &FrmCadProduto::kCSOSN, "CSOSN"}};
  int numero = 0;
  for (const Regime& r : regimes) {
    SCOPED_TRACE(r.prefixo);
    struct Produto {
      std::string codigo, descricao, ean;
    };
    std::vector<Produto> permitidos, recusados;
    for (const auto& [mostrado, gravado] : *r.lista) {
      const std::string codigo = codigoMostrado(mostrado);
      // Records older versions kept with CST 45 or 80 are told apart below; "Vazio" is no code,
      // and the editor's "Salvar" refuses it.
      if (codigo == "45" || codigo == "80" || std::string(mostrado) == "Vazio") continue;
      const Produto p{codigo, "ITEM " + std::string(r.prefixo) + " " + codigo, gtin(++numero)};
      produto(r.crt, mostrado, p.descricao, p.ean);
      bool ok = false;
      const bool recusado = r.crt == 1 ? fiscal::regras::csosnRecusadoNaNFCe(fiscal::StrToCSOSNIcms(ok, codigo))
                                       : fiscal::regras::cstRecusadoNaNFCe(fiscal::StrToCSTICMS(ok, codigo));
      (recusado ? recusados : permitidos).push_back(p);
    }
    // CSOSN 101 is no longer offered (the record has no credit rate), so three CSOSN are refused.
    ASSERT_EQ(recusados.size(), r.crt == 1 ? 3u : 5u);
    std::vector<std::pair<std::string, std::string>> antigos;  // description, text
    if (r.crt == 3) {
      // A record an older version saved with CST 45 or 80 (ordinals 6 and 11 of the old list).
      for (const auto& [ordinal, codigo] : {std::pair{"6", "45"}, std::pair{"11", "80"}}) {
        const std::string descricao = std::string("ANTIGO CST ") + codigo;
        const std::string ean = gtin(++numero);
        const long long id = produto(3, "00 - Tributada Integralmente", descricao, ean);
        db->executarSql("update produto set ICMS_CST = ? where PRODUTO_ID = ?", {QString(ordinal), id});
        recusados.push_back({codigo, descricao, ean});
        antigos.emplace_back(descricao, "O produto " + descricao + " tem CST " + codigo +
                                            ", que não existe no leiaute 4.00: corrija o cadastro do produto.");
      }
    }
    abrir();
    const std::string numeroAntes = numeroDoEmissor();
    const int vendasAntes = linhas("nfe_dados");

    for (const Produto& p : recusados) {
      SCOPED_TRACE(p.descricao);
      ui.shown.clear();
      escanear(p.ean);
      std::string texto = std::string(r.prefixo) + " " + p.codigo + " não é permitido na NFC-e (produto " +
                          p.descricao + "). Venda-o por NF-e ou corrija o cadastro do produto.";
      for (const auto& [descricao, antigo] : antigos)
        if (descricao == p.descricao) texto = antigo;
      EXPECT_EQ(ui.messages(), std::vector<std::string>{texto});
      EXPECT_EQ(itens(), 0);
      // The code stays selected in the bar-code box: the next scan replaces it.
      EXPECT_EQ(QApplication::focusWidget(), caixa("edtPesEan"));
      EXPECT_EQ(caixa("edtPesEan")->selectedText().toStdString(), p.ean);
    }
    EXPECT_EQ(numeroDoEmissor(), numeroAntes);
    EXPECT_EQ(linhas("nfe_dados"), vendasAntes);

    // The first item weighed: four decimals typed before its scan.
    ui.shown.clear();
    digitar("edtQuantidade", "0,3456");
    for (const Produto& p : permitidos) escanear(p.ean);
    ASSERT_EQ(itens(), static_cast<int>(permitidos.size())) << (ui.shown.empty() ? "" : ui.shown.back().text);
    f9();
    ASSERT_EQ(pdv->modalResult, ModalResult::None) << (ui.shown.empty() ? "" : ui.shown.back().text);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Falha de conexao com a sefaz"});
    const int id = pdv->idGravado;
    ASSERT_NE(id, 0);
    EXPECT_EQ(scalar("select EMITIDA from nfe_dados where NFE_DADOS_ID = " + std::to_string(id)), "S");
    const std::string chave = scalar("select CHAVENFE from nfe_dados where NFE_DADOS_ID = " + std::to_string(id));
    const fiscal::nfe::NFe nota = notaArquivada(chave);
    EXPECT_EQ(regras(nota), "");
    ASSERT_EQ(nota.Det.Count(), static_cast<int>(permitidos.size()));
    QSqlQuery itensGravados = db->session().execBound(
        "select PROD_CFOP, QUANT_COM from nfe_produto_nota where NFE_DADOS_ID = ? order by NFE_PRODUTO_NOTA_ID", {id});
    for (int i = 0; i < nota.Det.Count(); ++i) {
      const Produto& p = permitidos[static_cast<size_t>(i)];
      SCOPED_TRACE(p.descricao);
      const auto& d = nota.Det[i];
      const std::string codigo = r.crt == 1 ? fiscal::CSOSNIcmsToStr(d.Imposto.ICMS.CSOSN)
                                            : fiscal::CSTICMSToStr(d.Imposto.ICMS.CST);
      // "Vazio" goes out as 103.
      EXPECT_EQ(codigo, p.codigo == "Vazio" ? "103" : p.codigo);
      const bool substituido = p.codigo == "60" || p.codigo == "500";
      EXPECT_EQ(d.Prod.CFOP, substituido ? "5405" : "5102");
      ASSERT_TRUE(itensGravados.next());
      EXPECT_EQ(itensGravados.value(0).toString().toStdString(), d.Prod.CFOP);
      if (i == 0) {
        EXPECT_EQ(d.Prod.qCom, Currency::fromDouble(0.3456));
        EXPECT_EQ(d.Prod.vProd, Currency::fromDouble(13.79));
        EXPECT_DOUBLE_EQ(itensGravados.value(1).toDouble(), 0.3456);
      }
    }
    EXPECT_EQ(numeroDoEmissor(), std::to_string(std::stoi(numeroAntes) + 1));
  }
}

// A note no sale may send (a product whose NCM was cut to two digits after its item was rung up):
// F9 shows the refusal in the clerk's words and records nothing, no number either; the sale stays
// on the screen, and once corrected it is recorded under the number the refused one did not take.
TEST_F(CodigosNFCeViewTest, ANoteTheRulesRefuseAtF9LeavesNoRowNoNumberAndTheSaleOpen) {
  const std::string curto = gtin(900), bom = gtin(901);
  const long long x = produto(1, "102", "PRODUTO X", curto);
  produto(1, "102", "PRODUTO BOM", bom);
  abrir();
  escanear(bom);
  escanear(curto);
  ASSERT_EQ(itens(), 2);
  // The record changed after the item was rung up (the editor no longer saves an NCM of two digits).
  db->executarSql("update produto set NCM = '96' where produto_id = ?", {x});
  ui.shown.clear();
  f9();
  EXPECT_EQ(ui.messages(),
            (std::vector<std::string>{"Falha de conexao com a sefaz",
                                      "O produto PRODUTO X não pode ser vendido como está cadastrado: NCM inválido: "
                                      "'96' (são 8 dígitos). Corrija o cadastro do produto."}));
  for (const char* t : {"nfe_dados", "nfe_produto_nota", "financeiro", "nfe_pagamento"}) EXPECT_EQ(linhas(t), 0) << t;
  EXPECT_EQ(linhas("movimento_estoque", "ORIGEM = 'NFE_PRODUT'"), 0);
  EXPECT_EQ(numeroDoEmissor(), "119");
  EXPECT_TRUE(sefaz.requests().empty());
  EXPECT_EQ(itens(), 2);
  EXPECT_EQ(view->findChild<QLabel*>("lblNumNota")->text(), "");
  EXPECT_TRUE(view->isVisible());

  // The product put right in its editor is another sale's business: this one drops the item.
  auto* grade = view->findChild<QTableView*>("DbgVendaTemp");
  grade->setFocus();
  grade->setCurrentIndex(grade->model()->index(1, 0));
  for (QAction* a : grade->actions())
    if (a->text() == "Excluir") a->trigger();
  ASSERT_EQ(itens(), 1);
  f9();
  EXPECT_EQ(scalar("select concat_ws('|', NUMERO, EMITIDA) from nfe_dados"), "120|S");
  EXPECT_EQ(numeroDoEmissor(), "120");
}

}  // namespace
