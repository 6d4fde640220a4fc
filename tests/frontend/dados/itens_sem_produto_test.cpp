// A note's items never vanish for want of a product row: a rescued note's item of a product the
// shop does not have (product 0) and an item whose product was deleted since are read by every read
// of the note's items, named as the authorised document named them when the archive holds it, and
// with their own columns and an empty description when it does not.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fiscal/component/fyxo_nfe.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/importacao/registro_nota_emitida.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/importacao/nota_xml.h"

using testnota::ItemXml;
using testnota::NotaXml;

namespace {

// How a read shows one item: description | code | NCM | unit | quantity.
using Leitura = std::vector<std::string>;

std::string quant(double q) { return std::to_string(static_cast<int>(q * 100)); }

class ItensSemProdutoTest : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    testsupport::TestDatabase::truncate(
        {"nfe_dados", "nfe_produto_nota", "nfe_pagamento", "financeiro", "movimento_estoque", "nfe_xml"});
    db->executarSql("delete from produto where produto_id >= 6");
    db->executarSql(
        "insert into produto (produto_id, cProd, DESCRICAO, NCM, uCom, ativo) values "
        "(6, '0001', 'CANETA', '96081000', 'UN', 'S'), (7, '0002', 'LAPIS', '96091000', 'UN', 'S')");
  }

  // A sale of three items recorded as the rescue records an issued NFC-e (its rows, payments,
  // receivables and stock), with or without its file kept in the archive: the shop's pen, a product
  // the shop does not have (recorded as product 0) and the shop's pencil.
  int registrar(bool guardarDocumento) {
    NotaXml n;
    n.itens = {ItemXml{}, ItemXml{}, ItemXml{}};
    n.itens[0].xProd = "CANETA AZUL";
    n.itens[1].cProd = "9999";
    n.itens[1].xProd = "BORRACHA BRANCA";
    n.itens[1].uCom = "CX";
    n.itens[2].cProd = "0002";
    n.itens[2].xProd = "LAPIS PRETO";
    n.itens[2].uCom = "PC";
    n.itens[2].qCom = "1.0000";
    n.itens[2].vUnCom = "3.0000000000";
    n.vProd = n.vNF = "9.00";
    const auto& nota = frontend::carregarNota(componente, n.gravar(pasta.path()));
    const auto id = frontend::registrarNFCeAutorizada(*db, nota, 1, guardarDocumento ? n.xml() : std::string());
    EXPECT_TRUE(id.has_value());
    return id.value_or(0);
  }

  static Leitura dosItens(const std::vector<ItemNota>& itens) {
    Leitura r;
    for (const ItemNota& i : itens)
      r.push_back(i.descricao + "|" + i.cprod + "|" + i.ncm + "|" + i.ucom + "|" + quant(i.quant_com));
    return r;
  }

  // Every read of a note's items.
  std::vector<std::pair<const char*, std::function<Leitura(int)>>> leituras() {
    return {
        {"the rows the documents are built from",
         [&](int id) {
           Leitura r;
           for (const QSqlRecord& l : dmNFE->linhasDaNota(id, true).linhas)
             r.push_back(l.value("prod_desc").toString().toStdString() + "|" +
                         l.value("prod_cod").toString().toStdString() + "|" +
                         l.value("prod_ncm").toString().toStdString() + "|" +
                         l.value("prod_ucom").toString().toStdString() + "|" + quant(l.value("prod_qcom").toDouble()));
           return r;
         }},
        {"the note opened in the NF-e window",
         [&](int id) {
           DmNFE::ConjuntosNota c = dmNFE->conjuntosNota();
           std::vector<ItemNota> itens;
           dmNFE->carregarNota(id, c, itens);
           return dosItens(itens);
         }},
        {"the sale reopened at the till",
         [&](int id) {
           const auto v = dmNFE->lerVendaGravada(id);
           return v ? dosItens(v->itens) : Leitura{};
         }},
        {"the note's items taken into a redirect", [&](int id) { return dosItens(dmNFE->carregarRedirecionada(id)); }},
    };
  }

  fiscal::FyxoNFe componente;
  testsupport::TempDir pasta;
};

TEST_F(ItensSemProdutoTest, AnAuthorisedNotesItemsReadAsItsDocumentNamedThemWhateverTheProductsBecame) {
  const int id = registrar(true);
  // Since the sale the pen was renamed and the pencil deleted.
  db->executarSql("update produto set DESCRICAO = 'CANETA ESFEROGRAFICA', NCM = '96082000' where produto_id = 6");
  db->executarSql("delete from produto where produto_id = 7");
  for (const auto& [leitura, ler] : leituras()) {
    SCOPED_TRACE(leitura);
    const Leitura itens = ler(id);
    EXPECT_EQ(itens, (Leitura{"CANETA AZUL|0001|96081000|UN|200", "BORRACHA BRANCA|9999|96081000|CX|200",
                              "LAPIS PRETO|0002|96081000|PC|100"}));
  }
}

TEST_F(ItensSemProdutoTest, WithoutItsDocumentAnItemWithoutProductReadsWithItsOwnColumnsAndAnEmptyDescription) {
  const int id = registrar(false);
  db->executarSql("delete from produto where produto_id = 7");
  for (const auto& [leitura, ler] : leituras()) {
    SCOPED_TRACE(leitura);
    EXPECT_EQ(ler(id), (Leitura{"CANETA|0001|96081000|UN|200", "||||200", "||||100"}));
  }
}

}  // namespace
