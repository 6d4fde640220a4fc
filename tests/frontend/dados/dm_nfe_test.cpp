// The fiscal data module on the test database: next numbers, the rows every document is built
// from, and the lists it holds open.

#include <gtest/gtest.h>

#include "app/admin/frm_cad_forma_pagamento.h"
#include "frontend/fiscal_windows.h"
#include "tests/frontend/fiscal_fixture.h"

namespace {

// Gives each test an empty set of notes and only the low-numbered products, people and numbering
// rows, so that tests can insert fixed ids without a clash.
class DmNFETest : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota"});
    db->executarSql("delete from produto where produto_id >= 6");
    db->executarSql("delete from cadastro where CADASTRO_ID >= 10");
    // The column holds the last number used, so 0 makes the next number 1.
    db->executarSql("update nfe_info set NUMERO = 0");
    db->executarSql("delete from nfe_info where NFE_INFO_ID > 2");
  }

  // A NULL and an empty text both come back as "". Where the difference matters, the tests ask
  // isNull of the value itself.
  std::string campo(const QSqlRecord& r, const char* nome) { return r.value(nome).toString().toStdString(); }
};

// The cases build on each other, as the table is not reset between them. The third changes only
// the row of TIPOIMPRESSAO 4, so the note number is still 58 from the second, while the consumer
// number goes from 12 to 13.
TEST_F(DmNFETest, NextNumbersFollowTheIssuersRowOfEachKindAndStartAtOneWithoutIt) {
  struct Caso {
    const char* sql;
    int emitente, nota, consumidor;
  } casos[] = {
      {"update nfe_info set NUMERO = 0", 1, 1, 1},
      {"update nfe_info set NUMERO = 57 where TIPOIMPRESSAO = 1", 1, 58, 1},
      {"update nfe_info set NUMERO = 12 where TIPOIMPRESSAO = 4", 1, 58, 13},
      {"update nfe_info set NUMERO = 57", 2, 1, 1},  // an issuer without rows
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.sql);
    db->executarSql(c.sql);
    EXPECT_EQ(dmNFE->numeracao().GetNumNota(c.emitente), c.nota);
    EXPECT_EQ(dmNFE->numeracao().GetNumNotaCon(c.emitente), c.consumidor);
  }
  // Reading a number does not use it up.
  EXPECT_EQ(scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1"), "57");
}

// The three notes cover a full one with a NULL insurance, one with only the products' value and a
// recipient without a city, and one without items.
TEST_F(DmNFETest, NfeEnviaGivesOneRowPerItemInEntryOrderWithHeaderAndTotalsOnEach) {
  db->executarSql(
      "insert into produto (produto_id, cProd, DESCRICAO, NCM, uCom, uTrib, cEAN, cEANTrib, infAdProd, ativo) values "
      "(9, 'C9', 'PARAFUSO', '73181500', 'UN', 'UN', '', '', 'aço', 'S'),"
      "(8, 'C8', 'PORCA', '73181600', 'CX', 'CX', '789', '789', '', 'S'),"
      "(7, 'C7', 'ARRUELA', '73182200', 'KG', 'KG', '', '', '', 'S')");
  // CIDADE_ID 0 stands for no city here: note 2 must still give its row, with the city columns
  // NULL.
  db->executarSql(
      "insert into cadastro (CADASTRO_ID, NOME, CPF_CNPJ, CIDADE_ID, ATIVO, TIPO_PESSOA, RG) values "
      "(10, 'SEM CIDADE', '12345678909', 0, 'S', 0, 'ISENTO')");
  db->executarSql(
      "insert into nfe_dados (NFE_DADOS_ID, NFE_EMITENTE_ID, CADASTRO_ID, NUMERO, NATOP, MODELO, SERIE, "
      "VALOR_PRODUTOS, VALOR_DESCONTO, VALOR_ICMS, VALOR_FRETE, VALOR_SEGURO, VALOR_OUTRO, VALOR_II, VALOR_IPI) values "
      "(1, 1, 1, 101, 'VENDA', 55, 1, 100, 10, 5, 3, NULL, 2, 1, 4),"
      "(2, 1, 10, 102, 'VENDA', 55, 1, 50, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
      "(3, 1, 1, 103, 'VENDA', 55, 1, 0, 0, 0, 0, 0, 0, 0, 0)");
  // Entered in the order 8, 7, 9: neither product id nor description order.
  db->executarSql(
      "insert into nfe_produto_nota (NFE_PRODUTO_NOTA_ID, NFE_DADOS_ID, NFE_PRODUTO_ID, QUANT_COM, VALOR_UNIT_COM, "
      "VALOR_TOTAL_COM, PROD_CFOP) values "
      "(21, 1, 8, 1, 10, 10, 5102), (22, 1, 7, 2, 20, 40, 5102), (23, 1, 9, 5, 10, 50, 5405),"
      "(24, 2, 9, 5, 10, 50, 5102)");

  const auto linhas = dmNFE->qryNfeEnvia(1);
  ASSERT_EQ(linhas.size(), 3u);
  // The items' own ids 21, 22 and 23 give this order. By product id ARRUELA (7) would come first,
  // and by description ARRUELA, PARAFUSO, PORCA.
  const char* esperados[] = {"PORCA", "ARRUELA", "PARAFUSO"};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(campo(linhas[i], "prod_desc"), esperados[i]);
    EXPECT_EQ(campo(linhas[i], "numero"), "101");
    EXPECT_EQ(campo(linhas[i], "emi_cnpj"), "11222333000181");
    EXPECT_EQ(campo(linhas[i], "dest_razao"), "CONSUMIDOR FINAL");
    EXPECT_EQ(campo(linhas[i], "dest_cidade"), "São Paulo");
    EXPECT_EQ(campo(linhas[i], "dest_codcidade"), "3550308");
    EXPECT_EQ(campo(linhas[i], "prod_extipi"), "");
    EXPECT_EQ(campo(linhas[i], "icms"), "");
    // 100 - 10 + 5 + 3 + 0 (NULL insurance) + 2 + 1 + 4
    EXPECT_DOUBLE_EQ(linhas[i].value("tot_vnf").toDouble(), 105.0);
    EXPECT_DOUBLE_EQ(linhas[i].value("tot_trib").toDouble(), 1.0);
  }
  // The CFOP comes from the item's row, so one note can mix them: 5405 here beside the 5102 of the
  // other two.
  EXPECT_EQ(campo(linhas[2], "prod_cfop"), "5405");
  EXPECT_EQ(campo(linhas[2], "prod_info"), "aço");

  const auto semCidade = dmNFE->qryNfeEnvia(2);
  ASSERT_EQ(semCidade.size(), 1u);
  // campo would turn a NULL into "", so the values are asked directly.
  for (const char* coluna : {"dest_cidade", "dest_uf", "dest_pais", "dest_codcidade", "dest_codpais"})
    EXPECT_TRUE(semCidade[0].value(coluna).isNull()) << coluna;
  // The text comes from the RG column of the recipient's row.
  EXPECT_EQ(campo(semCidade[0], "dest_ie"), "ISENTO");
  // Only the products are known: an absent discount and taxes count as zero.
  EXPECT_DOUBLE_EQ(semCidade[0].value("tot_vnf").toDouble(), 50.0);

  // Note 3 exists but has no items, and 99 does not exist: with one row per item, both give an
  // empty list and no error.
  EXPECT_TRUE(dmNFE->qryNfeEnvia(3).empty());
  EXPECT_TRUE(dmNFE->qryNfeEnvia(99).empty());
}

TEST_F(DmNFETest, EveryLookUpAndListOpensOnTheSchema) {
  ListasNfe& listas = dmNFE->listas();
  // Pairs each open list with its SQL, so that a renamed column or table shows up here as a failed
  // opening. A new query has to be added by hand.
  const std::pair<QSqlQueryModel*, const char*> consultas[] = {
      {&listas.qryPesNfeDados, ListasNfe::kQryPesNfeDados},
      {&listas.qryLookProdutoNota, ListasNfe::kQryLookProdutoNota},
      {&listas.qryLookdestinatarioCliente, ListasNfe::kQryLookdestinatarioCliente},
      {&listas.qryLookDestinatario, ListasNfe::kQryLookDestinatario},
      {&listas.qryLookProduto, ListasNfe::kQryLookProduto},
      {&listas.qryLookProdutoCon, ListasNfe::kQryLookProdutoCon},
      {&listas.qryLookTipoPag, ListasNfe::kQryLookTipoPag},
      {&listas.qryLookCidadeTransICms, ListasNfe::kQryLookCidadeTransICms},
      {&listas.qryPesTransportadora, ListasNfe::kQryPesTransportadora},
      {&listas.qryLookFrete, ListasNfe::kQryLookFrete},
      {&listas.qryPesPagamento, ListasNfe::kQryPagamentosDaNota},
  };
  for (const auto& [consulta, sql] : consultas) {
    SCOPED_TRACE(sql);
    const std::string texto = sql;
    // A statement with a `?` gets the single value 1. A query with two parameters would need its
    // own values.
    EXPECT_NO_THROW(listas.abrir(*consulta, texto,
                                 texto.find('?') == std::string::npos ? std::vector<QVariant>{} : std::vector<QVariant>{1}));
  }
  EXPECT_NO_THROW(listas.abrirPesNfe());
  EXPECT_NO_THROW(listas.abrirLookFormaPag());
  EXPECT_EQ(listas.qryLookDestinatario.rowCount(), 1);  // the seeded final consumer
  const platform::Date de(2026, 1, 1), ate(2026, 1, 31);
  EXPECT_NO_THROW(dmNFE->qryNfeZip(de, ate));
  EXPECT_NO_THROW(dmNFE->qryRelNfce_total_tipopag(de, ate));
}

// Covers the in-memory item list without a database: texts are cut when a row is appended, while
// amounts are only formatted for display.
TEST(MemProdutosTest, HoldsTheItemsWithACurrentRowAndShowsAmountsWithThousandsAndTwoPlaces) {
  MemProdutos m;
  ItemNota a;
  a.descricao = "Parafuso sextavado de aço inox";
  a.quant_com = 1234.5;
  a.valor_unit_com = 0.125;
  a.valor_total_com = 154.3125;
  a.cfop = "51020";
  m.append(a);
  ItemNota b;
  b.descricao = "Porca";
  m.append(b);
  EXPECT_EQ(m.rowCount(), 2);
  // Rows count from 0, and appending makes the new row the current one.
  EXPECT_EQ(m.atual(), 1);
  // The cut counts characters and not bytes: the ç takes two bytes in UTF-8, so cutting at 25
  // bytes would lose the final o.
  EXPECT_EQ(m.linhas()[0].descricao, "Parafuso sextavado de aço");  // 25 characters
  EXPECT_EQ(m.linhas()[0].cfop, "5102");
  EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString().toStdString(), "Quant");
  EXPECT_EQ(m.data(m.index(0, 1)).toString().toStdString(), "1.234,50");
  // A half rounds up: 0.125 is shown as 0,13, where rounding to the even digit would give 0,12.
  EXPECT_EQ(m.data(m.index(0, 2)).toString().toStdString(), "0,13");
  EXPECT_EQ(m.data(m.index(0, 3)).toString().toStdString(), "154,31");
  m.setAtual(0);
  m.remover();
  // With the first row removed, the row that followed it becomes the current one.
  EXPECT_EQ(m.corrente().descricao, "Porca");
  m.Clear();
  EXPECT_TRUE(m.vazio());
  // corrente has no row to return from an empty list and throws, so callers should ask vazio
  // first.
  EXPECT_THROW(m.corrente(), std::out_of_range);
}

}  // namespace

namespace {

class ListaFormaPagTest : public FiscalFixture {};

// Before the registration the dialog uses a list of its own; afterwards it shares the one of the
// fiscal module. The addresses are compared, since two lists with equal contents would not prove
// the sharing.
TEST_F(ListaFormaPagTest, ThePaymentDialogShowsTheFiscalModulesListOnceTheFiscalWindowsAreRegistered) {
  {
    // The inner block destroys this dialog before the fiscal windows are registered, so the second
    // one is built entirely after that.
    FrmCadFormaPagamento propria(*ctx, ui);
    propria.FormCreate();
    EXPECT_NE(&propria.qryLookFormaPag(), &dmNFE->listas().qryLookFormaPag);
  }
  registrarJanelasFiscais(janelas, *fctx);
  // Clears a row 90 that an interrupted run may have left, which could clash with the insert.
  db->executarSql("delete from tipopag where TIPOPAG_ID = 90");
  db->executarSql("insert into tipopag (TIPOPAG_ID, DESCRICAO, TIPO, IDENTIFICA_CREDIARIO) values (90, 'Vale Teste', 1, 0)");
  FrmCadFormaPagamento dlg(*ctx, ui);
  dlg.FormCreate();
  EXPECT_EQ(&dlg.qryLookFormaPag(), &dmNFE->listas().qryLookFormaPag);
  // Opened afresh for the dialog: a type added since is listed.
  EXPECT_EQ(dlg.descricaoTipopag("90"), "Vale Teste");
  // Compared with a count taken now, so the test does not depend on how many payment types are
  // seeded.
  EXPECT_EQ(dlg.qryLookFormaPag().rowCount(), std::stoi(scalar("select count(*) from tipopag")));
  // This fixture adds no reset of its own, so the test takes its row out again.
  db->executarSql("delete from tipopag where TIPOPAG_ID = 90");
}

}  // namespace
