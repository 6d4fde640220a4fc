// One sale, four roads to its item rows: rung up at the point of sale and recorded by F9, inserted
// in the NF-e window and saved, recorded again from its authorised document, and recorded from its
// authorised XML ("Resgatar xml", and the duplicity repair's recording) into a shop's second
// database. Every road gives the same item rows, column by column (the line's discount beside the
// gross total, PIS and COFINS, the base reduction, the codes as the product editor's lists keep
// them), and note rows with the same totals and codes. Beside the rows, each road writes what a sale
// of its kind writes to the books: F9 one stock movement per item and one receivable of the note's
// total; the NF-e window one movement per item and no receivable, and its re-record exactly one
// movement per item row; the rescue, into a shop that has none of the products, no movement and
// the till's receivable of the sale.

#include <gtest/gtest.h>

#include <QDate>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "app/origem_lancamento.h"
#include "frontend/dados/gravacao_estoque.h"
#include "frontend/dados/gravacao_nota.h"
#include "frontend/importacao/frm_cad_import_xml_db.h"
#include "frontend/importacao/registro_nota_emitida.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "frontend/nfe/nfe_autorizada.h"
#include "frontend/nfe/nfe_do_banco.h"
#include "frontend/nfe/documento_do_banco.h"
#include "tests/frontend/importacao/nota_assinada.h"
#include "tests/frontend/pdv/pdv_fixture.h"

namespace {

struct ItemCaso {
  const char* situacao;  // the shown text chosen in the editor's CST or CSOSN list
  const char* aliquota;  // "ICMS pICMS" (disabled under CRT 1)
  const char* reducao;   // "ICMS perc BC"
  const char* quantidade;
  double quant;
  const char* preco;
  double unitario;
  const char* descontoUnitario;  // typed in the point of sale's item dialog
  double descontoPct;            // typed in the NF-e window: the same line's discount
};

struct Caso {
  int crt;
  std::vector<ItemCaso> itens;
};

// 2,5 × 12,40 = 31,00 less 3,10 (1,24 a unit; 10 %); 1,25 × 8,00 = 10,00 less 0,50 (0,40 a unit; 5 %).
const Caso kCasos[] = {
    {3,
     {{"00 - Tributada Integralmente", "18", "", "2,5", 2.5, "12,40", 12.40, "1,24", 10},
      {"20", "12", "33,33", "1,25", 1.25, "8,00", 8.0, "0,40", 5}}},
    {1,
     {{"102", "", "", "2,5", 2.5, "12,40", 12.40, "1,24", 10},
      {"102", "", "", "1,25", 1.25, "8,00", 8.0, "0,40", 5}}},
};

using Linha = std::map<std::string, QVariant>;

// The rows of one table of a database, in key order, without the columns that name rows.
std::vector<Linha> linhas(DmDb& banco, const std::string& sql, long long id) {
  QSqlQuery q = banco.session().execBound(sql, {QVariant(id)});
  std::vector<Linha> out;
  while (q.next()) {
    Linha l;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i) {
      const std::string nome = r.fieldName(i).toUpper().toStdString();
      if (nome == "NFE_PRODUTO_NOTA_ID" || nome == "NFE_DADOS_ID" || nome == "NITEMPED" || nome == "XPED") continue;
      l[nome] = r.value(i);
    }
    out.push_back(std::move(l));
  }
  return out;
}

std::vector<Linha> itens(DmDb& banco, long long idnfe) {
  return linhas(banco, "select * from nfe_produto_nota where NFE_DADOS_ID = ? order by NFE_PRODUTO_NOTA_ID", idnfe);
}

// The note row's totals and codes.
Linha nota(DmDb& banco, long long idnfe) {
  const auto l = linhas(banco,
                        "select VALOR_PRODUTOS, VALOR_DESCONTO, VALOR_NF, ICMS_BC, VALOR_ICMS, VALOR_PIS, VALOR_COFINS, "
                        "TIPOAMB, TIPOEMISSAO, FINNFE, TIPONF, MODELO, SERIE, NUMERO from nfe_dados "
                        "where NFE_DADOS_ID = ?",
                        idnfe);
  return l.empty() ? Linha{} : l.front();
}

std::string mostrar(const QVariant& v) { return v.isNull() ? "NULL" : v.toString().toStdString(); }

// Every column of `esperada` in `obtida` (amounts to a millionth), except those in `menos`.
void mesmaLinha(const Linha& esperada, const Linha& obtida, const std::vector<std::string>& menos = {}) {
  for (const auto& [coluna, valor] : esperada) {
    if (std::find(menos.begin(), menos.end(), coluna) != menos.end()) continue;
    SCOPED_TRACE(coluna);
    const auto o = obtida.find(coluna);
    ASSERT_NE(o, obtida.end());
    const QVariant& outro = o->second;
    EXPECT_EQ(valor.isNull(), outro.isNull()) << mostrar(valor) << " / " << mostrar(outro);
    if (valor.isNull() || outro.isNull()) continue;
    if (valor.typeId() == QMetaType::Double || outro.typeId() == QMetaType::Double)
      EXPECT_NEAR(valor.toDouble(), outro.toDouble(), 1e-6) << mostrar(valor) << " / " << mostrar(outro);
    else
      EXPECT_EQ(mostrar(valor), mostrar(outro));
  }
}

void mesmosItens(const std::vector<Linha>& esperados, const std::vector<Linha>& obtidos,
                 const std::vector<std::string>& menos = {}) {
  ASSERT_EQ(esperados.size(), obtidos.size());
  for (size_t i = 0; i < esperados.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i + 1));
    mesmaLinha(esperados[i], obtidos[i], menos);
  }
}

// The stock movements that name the note's item rows (its own and any reversal), in item order:
// product, quantity, cost and sale value, origin and day.
std::vector<Linha> movimentos(DmDb& banco, long long idnfe) {
  QSqlQuery q = banco.session().execBound(
      "select me.PRODUTO_ID, me.QUANTIDADE, me.VALORCUSTO, me.VALORVENDA, "
      "me.ORIGEM, me.DATA from nfe_produto_nota i join movimento_estoque me on (me.ORIGEM_ID = "
      "concat(i.NFE_PRODUTO_NOTA_ID, '') and me.ORIGEM in (?, ?)) where i.NFE_DADOS_ID = ? "
      "order by i.NFE_PRODUTO_NOTA_ID, me.MOVIMENTO_ESTOQUE_ID",
      {QString(textoDaOrigem(OrigemLancamento::ItemNota)), QString(textoDaOrigem(OrigemLancamento::CancelamentoNfe)),
       QVariant(idnfe)});
  std::vector<Linha> out;
  while (q.next()) {
    out.push_back({{"PRODUTO_ID", q.value(0)},
                   {"QUANTIDADE", q.value(1)},
                   {"VALORCUSTO", q.value(2)},
                   {"VALORVENDA", q.value(3)},
                   {"ORIGEM", q.value(4)},
                   {"DATA", q.value(5)}});
  }
  return out;
}

// The movements a sale of these items makes on `dia`: each item's quantity leaving the stock at
// its unit price.
std::vector<Linha> movimentosDaVenda(const std::vector<Linha>& itensDaNota, const QDate& dia) {
  std::vector<Linha> out;
  for (const Linha& i : itensDaNota)
    out.push_back({{"PRODUTO_ID", i.at("NFE_PRODUTO_ID")},
                   {"QUANTIDADE", -i.at("QUANT_COM").toDouble()},
                   {"VALORCUSTO", i.at("VALOR_UNIT_COM")},
                   {"VALORVENDA", i.at("VALOR_UNIT_COM")},
                   {"ORIGEM", QString(textoDaOrigem(OrigemLancamento::ItemNota))},
                   {"DATA", dia}});
  return out;
}

// The finance rows that name the note: count and sum of the till's receivables, and every other row.
struct Financeiro {
  int recebiveis = 0;
  double soma = 0;
  int outros = 0;
};
Financeiro financeiro(DmDb& banco, long long idnfe) {
  QSqlQuery q = banco.session().execBound(
      "select ORIGEM, count(*), coalesce(sum(VALOR), 0) from financeiro where ORIGEM_ID = ? or NOTA_ID = ? "
      "group by ORIGEM",
      {QVariant(idnfe), QVariant(idnfe)});
  Financeiro f;
  while (q.next()) {
    if (q.value(0).toString() == textoDaOrigem(OrigemLancamento::VendaNfce)) {
      f.recebiveis = q.value(1).toInt();
      f.soma = q.value(2).toDouble();
    } else {
      f.outros += q.value(1).toInt();
    }
  }
  return f;
}

double valorDaNota(DmDb& banco, long long idnfe) {
  QSqlQuery q = banco.session().execBound("select VALOR_NF from nfe_dados where NFE_DADOS_ID = ?", {QVariant(idnfe)});
  return q.next() ? q.value(0).toDouble() : -1;
}

class GravacaoItemTest : public PdvFixture {
 protected:
  void SetUp() override {
    PdvFixture::SetUp();
    // The shop's CSC, which the consumer note's QR code needs when it is signed.
    configurarEnvio();
    numeroNFe = scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 1");
    testsupport::TestDatabase::create(kSegundo());
    segundo = std::make_unique<DmDb>(testsupport::TestDatabase::settingsFor(kSegundo()));
    ctxSegundo = std::make_unique<AppContext>(AppContext{*segundo, usuario, clock, janelas});
  }
  void TearDown() override {
    if (janela) janela->FormDestroy();
    janela.reset();
    ctxSegundo.reset();
    segundo.reset();
    testsupport::TestDatabase::drop(kSegundo());
    // The NF-e numbers the window took are the next tests' to take again.
    db->executarSql("update nfe_info set NUMERO = ? where TIPOIMPRESSAO = 1", {QString::fromStdString(numeroNFe)});
    db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
    PdvFixture::TearDown();
  }

  // The item's product, saved through the editor under the case's regime, PIS and COFINS 01.
  int produto(int crt, const ItemCaso& c, int n) {
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {crt});
    testsupport::Caixas caixas = {{"DESCRICAO", "PRODUTO " + std::to_string(n)},
                                  {"NCM", "73181500"},
                                  {"PRECO", c.preco},
                                  {"PIS_pPIS", "1,65"},
                                  {"COFINS_pCOFINS", "7,6"}};
    testsupport::Caixas listas = {{"ICMS_orig", "Nacional"}, {"PIS_CST", "01"}, {"COFINSNT_CST", "01"}};
    if (crt == 1) {
      listas.push_back({"ICMS_CSON", c.situacao});
    } else {
      caixas.push_back({"ICMS_pICMS", c.aliquota});
      caixas.push_back({"ICMS_pRedBC", c.reducao});
      listas.push_back({"ICMS_CST", c.situacao});
      listas.push_back({"ICMS_modBC", "Valor da operação"});
    }
    return static_cast<int>(testsupport::produtoPeloEditor(*ctx, ui, caixas, listas));
  }

  // F9 of the case's sale, each item's discount typed per unit through "Alterar"; the sale's id and
  // its document signed with the shop's certificate, as F9 sends it.
  std::pair<long long, std::string> peloPdv(const Caso& c, const std::vector<int>& produtos) {
    pdv = std::make_unique<FrmCadNFCeDados>(*fctx, ui);
    pdv->impressoraInstalada = [](const std::string&) { return true; };
    long long idnfe = 0;
    std::string assinada;
    pdv->substituirEnvio = [&](FrmCadNFCeDados& j) {
      idnfe = j.idnfe;
      j.GerarNFCe();
      fiscal::NotaFiscal& nf = j.componente().NFe().NotasFiscais().Items(0);
      nf.Assinar();
      assinada = nf.XMLAssinado();
      envioAcertado(j);
    };
    pdv->modoNovo = true;
    pdv->emit_nfce_id = 1;
    pdv->FormCreate();
    pdv->FormActivate();
    for (size_t i = 0; i < c.itens.size(); ++i) {
      const ItemCaso& it = c.itens[i];
      adicionar(produtos[i], it.quantidade, it.preco);
      ui.windowResults.push_back(
          {true, {{"edtQtd", it.quantidade}, {"edtDesconto", it.descontoUnitario}, {"edtValorUnit", it.preco}}});
      pdv->alterarItem();
    }
    EXPECT_TRUE(pdv->concluirVenda()) << (ui.shown.empty() ? "" : ui.shown.back().text);
    return {idnfe, assinada};
  }

  // The case's note inserted in the NF-e window, each discount as a percentage, saved and built;
  // the note's id and its document.
  std::pair<long long, fiscal::nfe::NFe> pelaJanela(const Caso& c, const std::vector<int>& produtos) {
    if (janela) janela->FormDestroy();
    janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
    janela->FormActivate();
    janela->setCampo(janela->nota(), "CADASTRO_ID", static_cast<int>(cliente));
    janela->aoMudarDestinatario();
    for (size_t i = 0; i < c.itens.size(); ++i) {
      janela->produtoSelecionado = produtos[i];
      janela->edtQuant = c.itens[i].quant;
      janela->edtValorUnit = c.itens[i].unitario;
      janela->edtDesconti = c.itens[i].descontoPct;
      janela->inserirItem();
    }
    EXPECT_TRUE(janela->gravarNota()) << (ui.shown.empty() ? "" : ui.shown.back().text);
    fiscal::FyxoNFe& componente = janela->componente().NFe();
    componente.NotasFiscais().Clear();
    frontend::gerarDocumento(*dmNFE, componente, janela->idnfe, {clock.now(), {}});
    return {janela->idnfe, componente.NotasFiscais().Items(0).NFe()};
  }

  // The signed note as the authority's processed file holds it: with its protocol, whose digVal is
  // the signature's digest.
  static std::string processada(const std::string& assinada, const std::string& chave) {
    std::smatch digest;
    std::regex_search(assinada, digest, std::regex("<DigestValue>([^<]*)</DigestValue>"));
    std::string nfe = std::regex_replace(assinada, std::regex("^<\\?xml[^>]*\\?>"), "");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
           nfe +
           "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><chNFe>" +
           chave +
           "</chNFe><dhRecbto>2026-01-12T15:31:00-03:00</dhRecbto><nProt>135260000012345</nProt><digVal>" +
           digest[1].str() + "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt>"
           "</protNFe></nfeProc>";
  }

  static std::string kSegundo() { return testsupport::TestDatabase::programDatabase() + "_segunda_loja"; }
  std::unique_ptr<DmDb> segundo;
  std::unique_ptr<AppContext> ctxSegundo;
  std::unique_ptr<FrmCadNfeDados> janela;
  long long cliente = 0;
  std::string numeroNFe;
  testsupport::TempDir pasta;
};

TEST_F(GravacaoItemTest, EveryRoadRecordsTheSameItemRowsAndNoteTotals) {
  cliente = testsupport::pessoaPeloEditor(*ctx, ui, 1,
                                          {{"NOME", "MERCADO CENTRAL LTDA"},
                                           {"CPF_CNPJ", "11.444.777/0001-61"},
                                           {"CEP", "01001-000"},
                                           {"LOGRADOURO", "PRACA DA SE"},
                                           {"NUMERO", "10"},
                                           {"BAIRRO", "SE"}});
  int n = 0;
  for (const Caso& c : kCasos) {
    SCOPED_TRACE("CRT " + std::to_string(c.crt));
    std::vector<int> produtos;
    for (const ItemCaso& it : c.itens) produtos.push_back(produto(c.crt, it, ++n));

    // F9.
    const auto [venda, assinada] = peloPdv(c, produtos);
    ASSERT_NE(venda, 0);
    ASSERT_FALSE(assinada.empty());
    const std::vector<Linha> doPdv = itens(*db, venda);
    ASSERT_EQ(doPdv.size(), c.itens.size());
    // The line's discount beside the gross total, in money.
    EXPECT_DOUBLE_EQ(doPdv[0].at("VALOR_TOTAL_COM").toDouble(), 31.0);
    EXPECT_DOUBLE_EQ(doPdv[0].at("VALOR_DESCONTO").toDouble(), 3.10);
    EXPECT_DOUBLE_EQ(doPdv[1].at("VALOR_DESCONTO").toDouble(), 0.50);
    EXPECT_DOUBLE_EQ(doPdv[0].at("PIS_ALIQUOTA").toDouble(), 1.65);
    EXPECT_DOUBLE_EQ(doPdv[0].at("PIS_VALOR_BC").toDouble(), 27.90);
    EXPECT_EQ(doPdv[0].at("PIS_CST").toString(), "01");
    if (c.crt == 1) {
      EXPECT_EQ(doPdv[0].at("ICMS_CSOSN").toString(), "2");  // CSOSN 102, the list's ordinal
    } else {
      EXPECT_EQ(doPdv[0].at("ICMS_CST").toInt(), 0);
      EXPECT_EQ(doPdv[1].at("ICMS_CST").toInt(), 2);  // CST 20
      EXPECT_DOUBLE_EQ(doPdv[1].at("ICMS_PREDBC").toDouble(), 33.33);
      // 9,50 less a third: 6,33 at 12 %.
      EXPECT_DOUBLE_EQ(doPdv[1].at("ICMS_VALOR_BC").toDouble(), 6.33);
      EXPECT_DOUBLE_EQ(doPdv[1].at("ICMS_VALOR").toDouble(), 0.76);
    }

    const QDate hoje(2026, 1, 12);
    const std::vector<Linha> movimentosEsperados = movimentosDaVenda(doPdv, hoje);
    {
      SCOPED_TRACE("F9's books");
      mesmosItens(movimentosEsperados, movimentos(*db, venda));
      const Financeiro f = financeiro(*db, venda);
      EXPECT_EQ(f.recebiveis, 1);
      EXPECT_NEAR(f.soma, valorDaNota(*db, venda), 1e-6);
      EXPECT_EQ(f.outros, 0);
    }

    // The NF-e window.
    const auto [idNfe, documento] = pelaJanela(c, produtos);
    const std::vector<Linha> daJanela = itens(*db, idNfe);
    {
      SCOPED_TRACE("the NF-e window against F9");
      mesmosItens(doPdv, daJanela);
      // The same goods leave the stock as F9's, and the window writes no receivable.
      mesmosItens(movimentosEsperados, movimentos(*db, idNfe));
      const Financeiro f = financeiro(*db, idNfe);
      EXPECT_EQ(f.recebiveis + f.outros, 0);
    }

    // The authorised NF-e recorded again from its document, over rows that no longer match it:
    // the old rows' movements go with them, and each new row has exactly one.
    std::vector<long long> idsAntigos;
    for (QSqlQuery q = db->session().execBound("select NFE_PRODUTO_NOTA_ID from nfe_produto_nota where NFE_DADOS_ID = ?",
                                               {QVariant(idNfe)});
         q.next();)
      idsAntigos.push_back(q.value(0).toLongLong());
    db->executarSql("update nfe_produto_nota set QUANT_COM = QUANT_COM + 1 where NFE_DADOS_ID = ?", {QVariant(idNfe)});
    frontend::gravarNFeDoAutorizado(*db, idNfe, documento, clock.now().date);
    {
      SCOPED_TRACE("the authorised document's re-record against the NF-e window");
      mesmosItens(daJanela, itens(*db, idNfe));
      mesmosItens(movimentosEsperados, movimentos(*db, idNfe));
      for (const long long antigo : idsAntigos)
        EXPECT_EQ(scalar("select count(*) from movimento_estoque where ORIGEM = 'NFE_PRODUT' and ORIGEM_ID = '" +
                         std::to_string(antigo) + "'"),
                  "0");
      EXPECT_EQ(financeiro(*db, idNfe).recebiveis + financeiro(*db, idNfe).outros, 0);
    }
    // A document item of quantity 0 and one of a product the shop does not have: their rows are
    // written, neither moves the stock.
    {
      SCOPED_TRACE("the re-record of a quantity-0 item and a product-0 item");
      fiscal::nfe::NFe alterado = documento;
      alterado.Det[0].Prod.qCom = fiscal::nfe::Currency();
      alterado.Det[1].Prod.cProd = "SEM-PRODUTO";
      db->executarSql("delete from movimento_estoque where ORIGEM = ? and ORIGEM_ID in (select concat(NFE_PRODUTO_NOTA_ID, "
                      "'') from nfe_produto_nota where NFE_DADOS_ID = ?)",
                      {QString(textoDaOrigem(OrigemLancamento::ItemNota)), QVariant(idNfe)});
      db->executarSql("delete from nfe_produto_nota where NFE_DADOS_ID = ?", {QVariant(idNfe)});
      frontend::gravarNFeDoAutorizado(*db, idNfe, alterado, clock.now().date);
      const std::vector<Linha> gravados = itens(*db, idNfe);
      ASSERT_EQ(gravados.size(), 2u);
      EXPECT_EQ(gravados[0].at("QUANT_COM").toDouble(), 0);
      EXPECT_EQ(gravados[1].at("NFE_PRODUTO_ID").toInt(), 0);
      EXPECT_TRUE(movimentos(*db, idNfe).empty());
    }

    // "Resgatar xml" of the NFC-e's authorised file into a second shop, which has none of its
    // products: product 0, the rest of each row whole.
    const std::string chave = scalar("select CHAVENFE from nfe_dados where NFE_DADOS_ID = " + std::to_string(venda));
    // The rescue asks the authority, which authorised the sale as F9 signed it, under the protocol
    // the file carries.
    testsupport::FakeSefaz sefaz{sefazteste::configuracao()};
    testnota::consultarNaAutoridade(*componentes, raiz.path(), sefaz);
    const std::string nProt = sefaz.authorise(chave, testnota::digestDe(assinada));
    const std::string arquivo = testnota::gravarArquivo(
        pasta.path(), chave + "-nfe.xml",
        std::regex_replace(processada(assinada, chave), std::regex("<nProt>[0-9]*</nProt>"), "<nProt>" + nProt + "</nProt>"));
    const std::vector<std::pair<std::string, std::function<long long()>>> resgates = {
        {"Resgatar xml",
         [&] {
           DmNFE dmSegundo(*segundo);
           FiscalContext fctxSegundo{*ctxSegundo, dmSegundo, *componentes};
           FrmCadImportXmlDB j(fctxSegundo, ui);
           j.FormCreate();
           ui.answers.push_back(arquivo);
           j.butnAbrirXMLClick();
           return static_cast<long long>(j.idnfe);
         }},
        {"Duplicidade",
         [&] {
           fiscal::FyxoNFe& componente = pdv->componente().NFe();
           return static_cast<long long>(
               frontend::registrarNFCeAutorizada(*segundo, frontend::carregarNota(componente, arquivo), 3).value_or(0));
         }},
    };
    for (const auto& [caminho, resgatar] : resgates) {
      SCOPED_TRACE(caminho);
      segundo->executarSql("delete from nfe_produto_nota");
      segundo->executarSql("delete from nfe_pagamento");
      segundo->executarSql("delete from financeiro");
      segundo->executarSql("delete from nfe_dados");
      ui.shown.clear();
      const long long resgatada = resgatar();
      ASSERT_GT(resgatada, 0) << (ui.shown.empty() ? "" : ui.shown.back().text);
      const std::vector<Linha> resgatados = itens(*segundo, resgatada);
      mesmosItens(doPdv, resgatados, {"NFE_PRODUTO_ID"});
      for (const Linha& l : resgatados) EXPECT_EQ(l.at("NFE_PRODUTO_ID").toInt(), 0);
      const Linha daNota = nota(*segundo, resgatada);
      mesmaLinha(nota(*db, venda), daNota);
      // The rescued items add up to the note: the gross values less the lines' discounts.
      double bruto = 0, descontos = 0;
      for (const Linha& l : resgatados) {
        bruto += l.at("VALOR_TOTAL_COM").toDouble();
        descontos += l.at("VALOR_DESCONTO").toDouble();
      }
      EXPECT_NEAR(bruto, daNota.at("VALOR_PRODUTOS").toDouble(), 1e-6);
      EXPECT_NEAR(descontos, daNota.at("VALOR_DESCONTO").toDouble(), 1e-6);
      EXPECT_NEAR(bruto - descontos, daNota.at("VALOR_NF").toDouble(), 1e-6);
      // Its items are of no product of this shop: nothing moves. The sale's receivable is the
      // till's, as F9 wrote it.
      EXPECT_TRUE(movimentos(*segundo, resgatada).empty());
      EXPECT_EQ(segundo->getCampoTabela("select count(*) from movimento_estoque"), "0");
      const Financeiro f = financeiro(*segundo, resgatada);
      EXPECT_EQ(f.recebiveis, 1);
      EXPECT_NEAR(f.soma, daNota.at("VALOR_NF").toDouble(), 1e-6);
      EXPECT_EQ(f.outros, 0);
    }
  }
}

// The movements' one rule, on both directions: a quantity-0 item and an item of no product move
// nothing; the others move their quantity, signed by the note's direction, at the unit value,
// naming their item row.
TEST_F(GravacaoItemTest, TheItemMovementsFollowOneRuleOnEitherDirection) {
  const int produtoId = produto(1, kCasos[1].itens[0], 99);
  struct Sentido {
    const char* nome;
    int tiponf;
    double sinal;
  };
  for (const Sentido& c : {Sentido{"an entry", 0, 1}, Sentido{"an exit", 1, -1}}) {
    SCOPED_TRACE(c.nome);
    db->executarSql("delete from movimento_estoque");
    const std::vector<frontend::MovimentoItem> itens = {
        {701, produtoId, 2.5, 12.4}, {702, produtoId, 0, 8}, {703, 0, 3, 5}, {704, produtoId, 1.25, 8}};
    auto t = db->transacao();
    frontend::gravarMovimentos(*db, itens, frontend::sentidoDaNota(c.tiponf), {2026, 1, 12});
    t.commit();
    EXPECT_EQ(scalar("select group_concat(concat_ws(' ', ORIGEM_ID, PRODUTO_ID = " + std::to_string(produtoId) +
                     ", QUANTIDADE, VALORCUSTO, VALORVENDA, ORIGEM, DATA) order by ORIGEM_ID separator '; ') "
                     "from movimento_estoque"),
              c.sinal > 0 ? "701 1 2.5 12.4 12.4 NFE_PRODUT 2026-01-12; 704 1 1.25 8 8 NFE_PRODUT 2026-01-12"
                          : "701 1 -2.5 12.4 12.4 NFE_PRODUT 2026-01-12; 704 1 -1.25 8 8 NFE_PRODUT 2026-01-12");
  }
}

// The header holds every column of the note row, so a column added to the table and not to the
// header is seen here rather than dropped on some road's insert; a window's column the header does
// not know is refused by name.
TEST_F(GravacaoItemTest, TheHeaderHoldsEveryColumnOfTheNoteRow) {
  std::vector<std::string> daTabela;
  for (QSqlQuery q = db->session().execBound(
           "select upper(COLUMN_NAME) from information_schema.COLUMNS where TABLE_SCHEMA = database() and "
           "lower(TABLE_NAME) = 'nfe_dados' order by ORDINAL_POSITION",
           {});
       q.next();)
    daTabela.push_back(q.value(0).toString().toStdString());
  EXPECT_EQ(frontend::colunasDaNota(), daTabela);
  EXPECT_THROW(frontend::cabecalhoDaLinha({{"NUMERO", 1}, {"VALOR_TOTAL", 2.0}}), std::logic_error);
  // A value its column cannot hold is refused, naming the column, never written as 0.
  EXPECT_THROW(frontend::cabecalhoDaLinha({{"NUMERO", QString("doze")}}), std::runtime_error);
  const frontend::CabecalhoNota c = frontend::cabecalhoDaLinha({{"numero", 12}, {"DATA_EMI", QDate(2026, 1, 12)}});
  EXPECT_EQ(c.numero, 12);
  EXPECT_EQ(c.data_emi, platform::Date(2026, 1, 12));
  EXPECT_FALSE(c.valor_nf.has_value());
}

// An origin is read back by its stored text; a text no version of the program wrote is none of
// them, and stays what the row holds.
TEST(OrigemLancamentoTest, EveryOriginReadsBackFromItsTextAndAnUnknownOneIsNone) {
  for (const OrigemLancamento o : kOrigensLancamento) EXPECT_EQ(origemDoTexto(textoDaOrigem(o)), o);
  EXPECT_EQ(textoDaOrigem(OrigemLancamento::NotaEntrada), std::string("NOTA_ENTRA"));
  EXPECT_FALSE(origemDoTexto("NOTA_ENTRADA").has_value());
  EXPECT_FALSE(origemDoTexto("nfe_produt").has_value());
}

}  // namespace
