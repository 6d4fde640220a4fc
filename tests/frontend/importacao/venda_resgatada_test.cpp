// A sale rung up at the till and authorised by the stateful fake authority, its rows then lost (as a
// backup restored from before it leaves them, its archive rows too), and its authorised file
// rescued days later through "Resgatar xml": the rescued sale holds the rows F9 wrote (the payments
// per type, the receivables, the item rows, the stock movements), dated the day of the sale, and
// the notes list's footer and the NFC-e day report count it as they counted the sale.

#include <gtest/gtest.h>

#include <QSqlRecord>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/notes/frm_vis_nota_compra.h"
#include "frontend/importacao/frm_cad_import_xml_db.h"
#include "frontend/pdv/frm_cad_nfe_pagamento.h"
#include "platform/text.h"
#include "tests/frontend/pdv/pdv_fixture.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::FakeSefaz;

// The company of the test PKI's certificate, which signs the till's notes.
constexpr const char* kCnpj = "11222333000181";

struct ItemVendido {
  int produto;
  const char* quantidade;
  const char* desconto;  // per unit, through "Alterar"; empty: none
};

struct Caso {
  const char* nome;
  std::vector<ItemVendido> itens;
  int tipo;  // the till's payment type
  // The split, through "Outras" (type and amount); empty: the single type for the whole total.
  std::vector<std::pair<int, std::string>> partes;
};

class VendaResgatadaTest : public PdvFixture {
 protected:
  FakeSefaz sefaz{sefazteste::configuracao()};
  testsupport::TempDir saida;
  testsupport::ScopedEnv impressoras{"CORVANEX_PRINTERS", ("Caixa=" + (saida.path() / "caixa.pdf").string()).c_str()};
  const platform::Date dia{2026, 1, 12};

  void SetUp() override {
    PdvFixture::SetUp();
    db->executarSql("update emitente set CPF_CNPJ = ?, UF = 'SP' where NFE_EMITENTE_ID = 1", {QString(kCnpj)});
    enviarAoFalso(sefaz);
    // The till reads its settings as it opens: one that sends to the authority.
    novaVenda();
  }

  void novaVenda() {
    pdv = std::make_unique<FrmCadNFCeDados>(*fctx, ui);
    pdv->impressoraInstalada = [](const std::string&) { return true; };
    pdv->modoNovo = true;
    pdv->emit_nfce_id = 1;
    pdv->FormCreate();
    pdv->FormActivate();
  }

  // The case's sale rung up and F9 pressed; the sale's id.
  int vender(const Caso& c) {
    for (const ItemVendido& it : c.itens) {
      adicionar(it.produto, it.quantidade);
      if (*it.desconto) {
        const ItemNota& linha = pdv->dmNFE().memProdutos.corrente();
        ui.windowResults.push_back(
            {true,
             {{"edtQtd", it.quantidade}, {"edtDesconto", it.desconto}, {"edtValorUnit", preco(linha.valor_unit_com)}}});
        pdv->alterarItem();
      }
    }
    pdv->escolherTipoPagamento(c.tipo);
    if (!c.partes.empty()) {
      FrmCadNfePagamento split(*ctx, *dmNFE, ui);
      split.FormCreate();
      split.iddanota = pdv->chavePagamentos;
      split.EdtTotal = pdv->edtTotal;
      split.FormActivate();
      for (const auto& [t, valor] : c.partes) {
        ui.windowResults.push_back({true, {{"edtTipopag", std::to_string(t)}, {"edtValor", valor}}});
        split.adicionarPagamento();
      }
      split.BtnGravarClick();
      pdv->mostrarPagamentos();
    }
    EXPECT_TRUE(pdv->concluirVenda()) << (ui.shown.empty() ? "" : ui.shown.back().text);
    return std::stoi(scalar("select max(NFE_DADOS_ID) from nfe_dados"));
  }
  static std::string preco(double v) { return platform::formatFixed(v, 2, ','); }

  // "Resgatar xml" of `arquivo`, as the NFC-e list opens it; the recorded row's id (0: none).
  int resgatar(const std::string& arquivo) {
    FrmCadImportXmlDB j(*fctx, ui);
    j.FormCreate();
    ui.answers.push_back(arquivo);
    j.butnAbrirXMLClick();
    return j.idnfe;
  }

  // What the sale `id` left in the books, each row kind as one text; ids of the sale's own rows as
  // whether they point at the sale.
  struct Livros {
    std::string nota, pagamentos, recebiveis, itens, estoque, rodape, relatorio;
  };
  Livros livros(int id) {
    const std::string n = std::to_string(id);
    Livros l;
    l.nota = scalar(
        "select concat_ws('|', NUMERO, MODELO, SERIE, TIPOIMPRESSAO, EMITIDA, CHAVENFE, PROTOCOLO, DATA_EMI, VALOR_NF, "
        "VALOR_PRODUTOS, VALOR_DESCONTO, CADASTRO_ID) from nfe_dados where NFE_DADOS_ID = " +
        n);
    l.pagamentos = scalar(
        "select group_concat(concat(NFE_TIPOPAG_ID, ':', VALOR) order by NFE_PAGAMENTO_ID separator ', ') from "
        "nfe_pagamento where NFE_DADOS_ID = " +
        n);
    l.recebiveis = scalar(
        "select group_concat(concat_ws('|', NOTA_ID = " + n +
        ", CIAEMPRESA_ID, USUARIO_ID, TIPO, DESCRICAO, DE_ID, DE, DATA_LANCAMENTO, DATA_VENCIMENTO, "
        "DATA_VENCIMENTO_ORI, DATA_PAGAMENTO, VALOR, VALORDADO, VALORTOTAL, VALORPAGO, VALORJUROS, VALORMULTA, "
        "VALORACRESCIMO, VALORDESCONTO, JUROS_ID, TIPOPAG_ID, CONTA_ID) order by FINANCEIRO_ID separator '; ') from "
        "financeiro where ORIGEM = 'NFSE' and ORIGEM_ID = " +
        n);
    l.itens = scalar(
        "select group_concat(concat_ws('|', NFE_PRODUTO_ID, QUANT_COM, VALOR_UNIT_COM, VALOR_TOTAL_COM, "
        "VALOR_DESCONTO, QUANT_TRIBUT, VALOR_UND_TRIBUT, PROD_CFOP, ICMS_CST, ICMS_CSOSN, ICMS_ORIGEM, "
        "ICMS_VALOR_BC, ICMS_ALIQUOTA, ICMS_VALOR, PIS_CST, PIS_VALOR, COFINS_CST, COFINS_VALOR, TOT_TRIB) order "
        "by NFE_PRODUTO_NOTA_ID separator '; ') from nfe_produto_nota where NFE_DADOS_ID = " +
        n);
    // Each item's movement, through the item row it names; and no movement of the sale beside them.
    l.estoque = scalar(
        "select group_concat(concat_ws('|', m.PRODUTO_ID, m.DATA, m.QUANTIDADE, m.ORIGEM, m.VALORCUSTO, m.VALORVENDA) "
        "order by i.NFE_PRODUTO_NOTA_ID separator '; ') from nfe_produto_nota i join movimento_estoque m on "
        "(m.ORIGEM = 'NFE_PRODUT' and m.ORIGEM_ID = i.NFE_PRODUTO_NOTA_ID) where i.NFE_DADOS_ID = " +
        n) +
                " / " + scalar("select count(*) from movimento_estoque") + " / " +
                scalar("select group_concat(concat(PRODUTO_ID, ':', qtd_estoque) order by PRODUTO_ID) from estoque "
                       "where PRODUTO_ID >= 6");
    FrmVisNotaCompra vendas(*ctx, ui, -1);
    vendas.FormCreate();
    vendas.dataRodapeChange(dia);
    l.rodape = vendas.lblRodape;
    for (const QSqlRecord& r : dmNFE->qryRelNfce_total_tipopag(dia, dia))
      l.relatorio += r.value("tippag").toString().toStdString() + " " + r.value("contnota").toString().toStdString() +
                     " " + r.value("valor").toString().toStdString() + "; ";
    return l;
  }

  // Movements that do not say what their item row says: its product, its quantity out, its price.
  std::string movimentosDesencontrados() {
    return scalar(
        "select count(*) from movimento_estoque m left join nfe_produto_nota i on (m.ORIGEM_ID = "
        "i.NFE_PRODUTO_NOTA_ID) where i.NFE_PRODUTO_NOTA_ID is null or m.PRODUTO_ID <> i.NFE_PRODUTO_ID or "
        "m.QUANTIDADE <> -i.QUANT_COM or m.VALORCUSTO <> i.VALOR_UNIT_COM");
  }

  // Every row of the sale gone, its archive rows too: the books as a backup from before it left them.
  void perder(int id, const std::string& chave) {
    const std::string n = std::to_string(id);
    db->executarSql("delete from movimento_estoque where ORIGEM = 'NFE_PRODUT' and ORIGEM_ID in (select "
                    "NFE_PRODUTO_NOTA_ID from nfe_produto_nota where NFE_DADOS_ID = " +
                    n + ")");
    db->executarSql("delete from financeiro where ORIGEM = 'NFSE' and ORIGEM_ID = " + n);
    db->executarSql("delete from nfe_pagamento where NFE_DADOS_ID = " + n);
    db->executarSql("delete from nfe_produto_nota where NFE_DADOS_ID = " + n);
    db->executarSql("delete from nfe_dados where NFE_DADOS_ID = " + n);
    db->executarSql("delete from nfe_xml where CHAVE = ?", {QString::fromStdString(chave)});
  }
};

TEST_F(VendaResgatadaTest, ARescuedSaleHoldsTheRowsF9WroteAndCountsInTheFooterAndTheDayReport) {
  const Caso casos[] = {
      {"one item in cash", {{6, "3", ""}}, 1, {}},
      {"three items, one with a discount, by credit card", {{6, "2", "1,50"}, {7, "4", ""}, {8, "1", ""}}, 3, {}},
      {"a split in cash, credit card and PIX, a quantity with decimals",
       {{6, "1,5", ""}, {8, "2", "0,25"}},
       4,
       {{1, "5,00"}, {3, "10,00"}, {17, "7,50"}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    testsupport::TestDatabase::truncate(
        {"nfe_dados", "nfe_produto_nota", "nfe_pagamento", "financeiro", "movimento_estoque", "nfe_xml", "arquivolog"});
    // The balances start from nothing: the movements' truncation leaves them.
    db->executarSql("delete from estoque where PRODUTO_ID >= 6");
    clock.set(platform::DateTime(2026, 1, 12, 15, 30, 45));
    novaVenda();
    ui.shown.clear();

    const int venda = vender(c);
    ASSERT_EQ(scalar("select EMITIDA from nfe_dados where NFE_DADOS_ID = " + std::to_string(venda)), "S");
    const std::string chave = scalar("select CHAVENFE from nfe_dados where NFE_DADOS_ID = " + std::to_string(venda));
    const Livros doPdv = livros(venda);
    // The sale as F9 keeps it: a payment per part, a receivable per payment, a movement per item.
    ASSERT_FALSE(doPdv.pagamentos.empty());
    EXPECT_EQ(std::count(doPdv.recebiveis.begin(), doPdv.recebiveis.end(), ';'),
              std::count(doPdv.pagamentos.begin(), doPdv.pagamentos.end(), ','));
    EXPECT_EQ(scalar("select count(*) from movimento_estoque"), std::to_string(c.itens.size()));
    EXPECT_EQ(movimentosDesencontrados(), "0");
    EXPECT_NE(doPdv.rodape, "");
    EXPECT_NE(doPdv.relatorio, "");

    perder(venda, chave);
    EXPECT_EQ(livros(venda).rodape, "");

    // Three days later, the file the till kept of the authorised sale.
    clock.set(platform::DateTime(2026, 1, 15, 9, 0, 0));
    ui.shown.clear();
    const int resgatada = resgatar((raiz / "Docs" / (chave + "-nfe.xml")).string());
    ASSERT_GT(resgatada, 0) << (ui.shown.empty() ? "" : ui.shown.back().text);
    const Livros resgatados = livros(resgatada);
    EXPECT_EQ(resgatados.nota, doPdv.nota);
    EXPECT_EQ(resgatados.pagamentos, doPdv.pagamentos);
    EXPECT_EQ(resgatados.recebiveis, doPdv.recebiveis);
    EXPECT_EQ(resgatados.itens, doPdv.itens);
    EXPECT_EQ(resgatados.estoque, doPdv.estoque);
    EXPECT_EQ(movimentosDesencontrados(), "0");
    EXPECT_EQ(resgatados.rodape, doPdv.rodape);
    EXPECT_EQ(resgatados.relatorio, doPdv.relatorio);
  }
}

}  // namespace
