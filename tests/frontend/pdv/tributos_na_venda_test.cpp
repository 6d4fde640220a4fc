// F9 inserts the sale's item rows and its note row already carrying the taxes the sale's document
// declares: after F9 the rows hold what the note built from them declares (ICMS, PIS, COFINS, the
// approximate taxes, the note's totals), and no item row was updated after its insert. Each case
// rings its products up through the till as the cashier does, under the issuer's regime, with the
// issuer's approximate rates.

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include <string>
#include <vector>

#include "frontend/dados/gravacao_item.h"
#include "frontend/nfe/documento_do_banco.h"
#include "tests/frontend/pdv/pdv_fixture.h"

namespace {

struct ItemCaso {
  const char* situacao;  // the shown text chosen in the editor's CST or CSOSN list
  const char* aliquota;  // "ICMS pICMS" (normal regime only)
  const char* reducao;   // "ICMS perc BC"
  const char* pis;       // the PIS and COFINS situation
  const char* quantidade;
  const char* preco;
  const char* descontoUnitario;  // typed in the item dialog ("" for none)
};

struct Caso {
  const char* nome;
  int crt;
  double tributosFederais;  // the issuer's approximate rates (0: none kept)
  double tributosEstaduais;
  std::vector<ItemCaso> itens;
};

const Caso kCasos[] = {
    {"normal regime: taxed, reduced base, exempt, charged before; PIS taxed and not",
     3,
     13.45,
     18,
     {{"00 - Tributada Integralmente", "18", "", "01", "2,5", "12,40", "1,24"},
      {"20", "12", "33,33", "01", "1,25", "8,00", "0,40"},
      {"40", "", "", "04", "3", "0,99", ""},
      {"60", "", "", "01", "1", "7,35", "0,35"}}},
    {"Simples Nacional: 102 and 500, a fraction of a unit, no approximate rates",
     1,
     0,
     0,
     {{"102", "", "", "01", "0,333", "29,90", ""}, {"500", "", "", "04", "7", "1,15", "0,05"}}},
};

class TributosNaVendaTest : public PdvFixture {
 protected:
  void TearDown() override {
    db->executarSql("update emitente set CRT = 1, TRIB_FED = NULL, TRIB_EST = NULL where NFE_EMITENTE_ID = 1");
    PdvFixture::TearDown();
  }

  int produto(int crt, const ItemCaso& c, int n) {
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {crt});
    testsupport::Caixas caixas = {{"DESCRICAO", "ITEM " + std::to_string(n)},
                                  {"NCM", "73181500"},
                                  {"PRECO", c.preco},
                                  {"PIS_pPIS", std::string(c.pis) == "01" ? "1,65" : ""},
                                  {"COFINS_pCOFINS", std::string(c.pis) == "01" ? "7,6" : ""}};
    testsupport::Caixas listas = {{"ICMS_orig", "Nacional"}, {"PIS_CST", c.pis}, {"COFINSNT_CST", c.pis}};
    if (crt == 1) {
      listas.push_back({"ICMS_CSON", c.situacao});
    } else {
      if (*c.aliquota) caixas.push_back({"ICMS_pICMS", c.aliquota});
      if (*c.reducao) caixas.push_back({"ICMS_pRedBC", c.reducao});
      listas.push_back({"ICMS_CST", c.situacao});
      listas.push_back({"ICMS_modBC", "Valor da operação"});
    }
    return static_cast<int>(testsupport::produtoPeloEditor(*ctx, ui, caixas, listas));
  }

  // The server's count of one kind of statement on the till's connection.
  long long contador(const char* nome) {
    return std::stoll(db->getCampoTabela(
        std::string("select variable_value from information_schema.session_status where variable_name = '") + nome +
        "'"));
  }
};

std::string mostrar(const QVariant& v) { return v.isNull() ? "NULL" : v.toString().toStdString(); }

void mesmoValor(const QVariant& declarado, const QVariant& gravado) {
  EXPECT_EQ(declarado.isNull(), gravado.isNull()) << mostrar(declarado) << " / " << mostrar(gravado);
  if (declarado.isNull() || gravado.isNull()) return;
  if (declarado.typeId() == QMetaType::Double)
    EXPECT_NEAR(declarado.toDouble(), gravado.toDouble(), 1e-9) << mostrar(declarado) << " / " << mostrar(gravado);
  else
    EXPECT_EQ(mostrar(declarado), mostrar(gravado));
}

TEST_F(TributosNaVendaTest, FNineInsertsTheRowsWithTheTaxesTheirDocumentDeclaresAndUpdatesNoItemRow) {
  int n = 0;
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    std::vector<int> produtos;
    for (const ItemCaso& it : c.itens) produtos.push_back(produto(c.crt, it, ++n));
    db->executarSql("update emitente set CRT = ?, TRIB_FED = ?, TRIB_EST = ? where NFE_EMITENTE_ID = 1",
                    {c.crt, c.tributosFederais > 0 ? QVariant(c.tributosFederais) : QVariant(QMetaType::fromType<double>()),
                     c.tributosEstaduais > 0 ? QVariant(c.tributosEstaduais) : QVariant(QMetaType::fromType<double>())});
    ui.shown.clear();
    // The till reads the issuer (regime and rates) as it opens its first sale.
    abrirPdv();
    long long idnfe = 0;
    pdv->substituirEnvio = [&](FrmCadNFCeDados& j) {
      idnfe = j.idnfe;
      envioAcertado(j);
    };
    for (size_t i = 0; i < c.itens.size(); ++i) {
      const ItemCaso& it = c.itens[i];
      adicionar(produtos[i], it.quantidade, it.preco);
      if (*it.descontoUnitario) {
        ui.windowResults.push_back(
            {true, {{"edtQtd", it.quantidade}, {"edtDesconto", it.descontoUnitario}, {"edtValorUnit", it.preco}}});
        pdv->alterarItem();
      }
    }
    const long long multiAntes = contador("Com_update_multi"), simplesAntes = contador("Com_update");
    ASSERT_TRUE(pdv->concluirVenda()) << (ui.shown.empty() ? "" : ui.shown.back().text);
    ASSERT_NE(idnfe, 0);
    // No item row was updated (their one update joined the note row), and the counters do count
    // this connection's statements: the key and 'N' are an update of the note row.
    EXPECT_EQ(contador("Com_update_multi"), multiAntes);
    EXPECT_GT(contador("Com_update"), simplesAntes);

    // What the note built again from the rows declares is what the rows hold.
    fiscal::nfe::NFe nota;
    frontend::OpcoesMontagem opcoes;
    opcoes.agora = clock.now();
    opcoes.modelo = frontend::kModeloNFCe;
    frontend::montarDaNota(*dmNFE, static_cast<int>(idnfe), nota, opcoes);
    const frontend::TributosDeclarados declarados = frontend::tributosDeclarados(nota);
    ASSERT_EQ(declarados.itens.size(), c.itens.size());
    QSqlQuery itens = db->session().execBound(
        "select ICMS_VALOR_BC, ICMS_ALIQUOTA, ICMS_VALOR, ICMS_PREDBC, PIS_CST, PIS_VALOR_BC, PIS_ALIQUOTA, PIS_VALOR, "
        "COFINS_CST, COFINS_VALOR_BC, COFINS_ALIQUOTA, COFINS_VALOR, UFDEST_VALOR_BC, UFDEST_ALIQ_FCP, "
        "UFDEST_ALIQ_INTERNA, UFDEST_ALIQ_INTER, UFDEST_PERC_PARTILHA, UFDEST_VALOR_FCP, UFDEST_VALOR_ICMS, "
        "UFDEST_VALOR_ICMS_REMET, TOT_TRIB from nfe_produto_nota where NFE_DADOS_ID = ? order by NFE_PRODUTO_NOTA_ID",
        {idnfe});
    bool algumTributo = false;
    for (size_t i = 0; i < declarados.itens.size(); ++i) {
      SCOPED_TRACE("item " + std::to_string(i + 1));
      ASSERT_TRUE(itens.next());
      for (int col = 0; col < itens.record().count(); ++col) {
        SCOPED_TRACE(itens.record().fieldName(col).toStdString());
        mesmoValor(declarados.itens[i][static_cast<size_t>(col)], itens.value(col));
      }
      algumTributo = algumTributo || itens.value("PIS_VALOR").toDouble() > 0;
    }
    EXPECT_TRUE(algumTributo);
    QSqlQuery linha = db->session().execBound(
        "select ICMS_BC, VALOR_ICMS, VALOR_PIS, VALOR_COFINS, VALOR_FCP_UF_DEST, VALOR_ICMS_UF_DEST, "
        "VALOR_ICMS_UF_REMET from nfe_dados where NFE_DADOS_ID = ?",
        {idnfe});
    ASSERT_TRUE(linha.next());
    for (int col = 0; col < linha.record().count(); ++col) {
      SCOPED_TRACE(linha.record().fieldName(col).toStdString());
      mesmoValor(declarados.nota[static_cast<size_t>(col)], linha.value(col));
    }
  }
}

}  // namespace
