// The NFC-e list's resends run the authority's business rules on the note before it is sent,
// against the fake authority that keeps state: a note they refuse is told one fault a line,
// nothing is sent and the row stays as it was; a sale never numbered takes no number.

#include <gtest/gtest.h>

#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "tests/frontend/cadastro_pelo_editor.h"
#include "tests/frontend/vis/vis_nfce_fixture.h"

namespace {

class RegrasReenvioNfceTest : public visnfce::VisNfceAutoridadeFixture {
 protected:
  // A signed note numbered `nNF` whose first item carries a 2-digit NCM (the schema takes it, the
  // rules do not), filed as the point of sale files it. Returns its key; `descricao` takes the
  // item's description.
  std::string notaComNcmCurto(int nNF, std::string& descricao) {
    auto j = componentes->criar(frontend::JanelaFiscal::VisNFCe);
    fiscal::FyxoNFe& nfe = j.componente->NFe();
    nfe.NotasFiscais().LoadFromFile(std::string(VONDREL_SOURCE_ROOT) + "/tests/fixtures/nfe/nfe_w_nfce.xml");
    fiscal::NotaFiscal& nf = nfe.NotasFiscais().Items(0);
    nf.NFe().Ide.nNF = nNF;
    nf.NFe().Ide.cNF = kCodigoNumerico;
    nf.NFe().Ide.dEmi = clock.now();
    nf.NFe().Det[0].Prod.NCM = "96";
    descricao = nf.NFe().Det[0].Prod.xProd;
    nfe.NotasFiscais().Assinar();
    const std::string chave = nf.NumID();
    testsupport::writeFile(raiz / "Docs" / (chave + "-nfe.xml"), nf.XMLOriginal());
    return chave;
  }
  static std::string recusa(const std::string& descricao) {
    return "A nota não pode ser enviada: a SEFAZ a recusaria.\nItem 1 (" + descricao +
           "): 777 - Obrigatória a informação do NCM completo";
  }
};

TEST_F(RegrasReenvioNfceTest, BothResendsOfANoteTheRulesRefuseSendNothingAndLeaveTheRowAsItWas) {
  int numero = 400;
  for (const bool transmitir : {true, false}) {
    SCOPED_TRACE(transmitir ? "Transmitir para SEFAZ" : "tool bar");
    ++numero;
    clock.set(platform::DateTime(2026, 1, 12, 15, 30, 0));
    std::string descricao;
    const std::string chave = notaComNcmCurto(numero, descricao);
    linha(numero, numero, "N", chave);
    clock.set(platform::DateTime(2026, 1, 12, 15, 31, 0));
    ui.shown.clear();
    auto& j = lista(numero);
    transmitir ? j.transmitirParaSefaz() : j.reenviarNota();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{recusa(descricao)});
    // The key was asked about (the authority does not know it); nothing was sent.
    EXPECT_EQ(sefaz.sends(chave), 0);
    EXPECT_TRUE(autorizacoes(chave).empty());
    EXPECT_TRUE(pedidos(kAutorizacao).empty());
    EXPECT_EQ(coluna(numero, "concat(EMITIDA, ' ', CHAVENFE, ' [', coalesce(PROTOCOLO, ''), ']')"), "N " + chave + " []");
    EXPECT_EQ(scalar("select count(*) from arquivolog"), "0");
  }
}

TEST_F(RegrasReenvioNfceTest, ASaleNeverNumberedThatTheRulesRefuseTakesNoNumberAndNoKey) {
  testsupport::TestDatabase::truncate({"nfe_pagamento"});
  db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
  const long long produto = testsupport::produtoPeloEditor(
      *ctx, ui, {{"DESCRICAO", "BALA CURTA"}, {"NCM", "17049020"}, {"PRECO", "3"}},
      {{"ICMS_CSON", "102"}, {"ICMS_orig", "Nacional"}, {"PIS_CST", "99"}, {"COFINSNT_CST", "99"}});
  // An older record: the editor no longer saves an NCM of two digits.
  db->executarSql("update produto set NCM = '17' where produto_id = ?", {produto});
  // A sale an older version recorded without number or key.
  linha(1, 0, "E", "");
  db->executarSql("update nfe_dados set NUMERO = 0, CHAVENFE = null, MOD_FRETE = 9, IND_PAG = 0, TIPONF = 1, "
                  "FINNFE = 0, TIPOEMISSAO = 0, TIPOAMB = 1, UF = 35, CODIBGE = 3550308, NATOP = 'VENDA' "
                  "where NFE_DADOS_ID = 1");
  db->executarSql(
      "insert into nfe_produto_nota (NFE_DADOS_ID, NFE_PRODUTO_ID, QUANT_COM, VALOR_UNIT_COM, VALOR_TOTAL_COM, "
      "QUANT_TRIBUT, VALOR_UND_TRIBUT, VALOR_DESCONTO, VALOR_FRETE, VALOR_SEGURO, PROD_CFOP, ICMS_CST, ICMS_ORIGEM, "
      "ICMS_MODBC, ICMS_CSOSN, PIS_CST, COFINS_CST, PIS_ALIQUOTA, COFINS_ALIQUOTA, PIS_VALOR, COFINS_VALOR, "
      "PIS_VALOR_BC, COFINS_VALOR_BC) values (1, ?, 1, 3, 3, 1, 3, 0, 0, 0, 5102, 0, 0, 0, '2', '99', '99', 0, 0, 0, 0, "
      "0, 0)",
      {produto});
  db->executarSql("insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) values (1, 1, 3)");
  ui.shown.clear();
  lista(1).transmitirParaSefaz();
  // The item's fault among those of the note as the point of sale's builder makes it.
  ASSERT_EQ(ui.messages().size(), 1u);
  const std::string m = ui.messages()[0];
  EXPECT_EQ(m.rfind("A nota não pode ser enviada: a SEFAZ a recusaria.\n", 0), 0u) << m;
  EXPECT_NE(m.find("\nItem 1 (BALA CURTA): 777 - Obrigatória a informação do NCM completo"), std::string::npos) << m;
  EXPECT_EQ(coluna(1, "concat(NUMERO, ' ', EMITIDA, ' [', coalesce(CHAVENFE, ''), ']')"), "0 E []");
  EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "119");
  EXPECT_TRUE(sefaz.requests().empty());
  db->executarSql("delete from estoque where PRODUTO_ID = ?", {produto});
  db->executarSql("delete from produto where PRODUTO_ID = ?", {produto});
}

}  // namespace
