// The consumer note built from a sale recorded at the point of sale: identification, issuer,
// recipient, items, totals and payments, read off the object tree.

#include "frontend/nfe/documento_do_banco.h"

#include <gtest/gtest.h>

#include "frontend/dados/dm_nfe.h"
#include "tests/frontend/pdv/pdv_fixture.h"

namespace {

using platform::Currency;

class GerarNFCeTest : public PdvFixture {
 protected:
  // Records the sale on the screen and builds its note from the recorded rows.
  fiscal::nfe::NFe gravarEGerar(std::vector<frontend::PagamentoNota> pagamentos = {}) {
    EXPECT_TRUE(pdv->concluirVenda());
    // The id the database gave the sale at F9.
    return gerar(std::stoi(scalar("select max(NFE_DADOS_ID) from nfe_dados")), pagamentos);
  }
  // The consumer note's options at the sale's moment, with a fixed numeric code.
  static frontend::OpcoesMontagem opcoes(std::vector<frontend::PagamentoNota> pagamentos = {}) {
    frontend::OpcoesMontagem o;
    o.agora = platform::DateTime(2026, 1, 12, 15, 30, 45);
    o.sorteio = [](int limite) { return 31415926 % limite; };
    o.modelo = frontend::kModeloNFCe;
    o.pagamentos = std::move(pagamentos);
    return o;
  }
  // Builds the note of recorded sale `id` from the database (with its recorded payments when none
  // are given).
  fiscal::nfe::NFe gerar(int id, std::vector<frontend::PagamentoNota> pagamentos) {
    fiscal::nfe::NFe nfe;
    frontend::montarDaNota(*dmNFE, id, nfe, opcoes(std::move(pagamentos)));
    return nfe;
  }
};

TEST_F(GerarNFCeTest, ASaleOfTwoItemsGivesNumberedItemsWithTheirRowsCfopAndTheTotalAsOnePayment) {
  adicionar(7, "2");  // no EAN
  adicionar(8, "1");  // EAN without a taxable EAN
  const auto nfe = gravarEGerar();
  EXPECT_EQ(nfe.Ide.modelo, 65);
  EXPECT_EQ(nfe.Ide.serie, 1);
  EXPECT_EQ(nfe.Ide.nNF, 120);
  EXPECT_EQ(nfe.Ide.cUF, 35);
  EXPECT_EQ(nfe.Ide.cMunFG, 3550308);
  EXPECT_EQ(nfe.Ide.indFinal, fiscal::cfConsumidorFinal);
  EXPECT_EQ(nfe.Ide.indPres, fiscal::pcPresencial);
  EXPECT_EQ(nfe.Emit.EnderEmit.CEP, 1001000);
  EXPECT_EQ(nfe.Dest.indIEDest, fiscal::inNaoContribuinte);
  EXPECT_EQ(nfe.Dest.xNome, "CONSUMIDOR FINAL");
  ASSERT_EQ(nfe.Det.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(nfe.Det[i].Prod.nItem, i + 1);
    EXPECT_EQ(nfe.Det[i].Prod.CFOP, "5102");
    EXPECT_EQ(nfe.Det[i].Prod.IndTot, fiscal::itSomaTotalNFe);
  }
  EXPECT_EQ(nfe.Det[0].Prod.cEAN, "SEM GTIN");
  EXPECT_EQ(nfe.Det[0].Prod.cEANTrib, "SEM GTIN");
  EXPECT_EQ(nfe.Det[1].Prod.cEAN, "7891000000021");
  // The editor saves the taxable bar code as the bar code.
  EXPECT_EQ(nfe.Det[1].Prod.cEANTrib, "7891000000021");
  EXPECT_EQ(nfe.Total.ICMSTot.vProd, Currency::fromInt(9));
  EXPECT_EQ(nfe.Total.ICMSTot.vNF, Currency::fromInt(9));
  EXPECT_EQ(nfe.Transp.modFrete, fiscal::mfSemFrete);
  ASSERT_EQ(nfe.pag.Count(), 1);
  EXPECT_EQ(nfe.pag[0].tPag, fiscal::fpDinheiro);
  EXPECT_EQ(nfe.pag[0].vPag, Currency::fromInt(9));
  // Built again, the sale keeps the numeric code of the key F9 stored, never a new draw.
  const std::string chave = scalar("select CHAVENFE from nfe_dados where NFE_DADOS_ID = (select max(NFE_DADOS_ID) from nfe_dados)");
  ASSERT_EQ(chave.size(), 44u);
  EXPECT_EQ(nfe.Ide.cNF, std::stoi(chave.substr(35, 8)));
  EXPECT_NE(nfe.Ide.cNF, 31415926);
}

TEST_F(GerarNFCeTest, ASaleWithoutAStoredKeyOrWhoseKeyNoLongerFitsTakesTheDrawnCode) {
  pdv->novaNFCe();
  adicionar(7, "2");
  ASSERT_TRUE(pdv->concluirVenda());
  const int id = std::stoi(scalar("select max(NFE_DADOS_ID) from nfe_dados"));
  // No key; a key of another number (the parts differ).
  for (const char* chave : {"", "35260111222333000181650010000009991000000017"}) {
    SCOPED_TRACE(chave);
    db->executarSql("update nfe_dados set CHAVENFE = ? where NFE_DADOS_ID = ?", {QString(chave), id});
    const fiscal::nfe::NFe nfe = gerar(id, {});
    EXPECT_EQ(nfe.Ide.cNF, 31415926);
  }
}

TEST_F(GerarNFCeTest, PaymentTypesGiveTheirCodesOtherFormTextAndNonIntegratedCards) {
  adicionar(6, "1");
  const auto nfe = gravarEGerar({{99, 1}, {3, 2}, {17, 3}, {1, 4}});
  struct Caso {
    fiscal::TpcnFormaPagamento tPag;
    const char* xPag;
    fiscal::TtpIntegra tpIntegra;
  } casos[] = {{fiscal::fpOutro, "Pagamento outra forma", fiscal::tiNaoInformado},
               {fiscal::fpCartaoCredito, "", fiscal::tiPagNaoIntegrado},
               {fiscal::fpPagamentoInstantaneo, "", fiscal::tiPagNaoIntegrado},
               {fiscal::fpDinheiro, "", fiscal::tiNaoInformado}};
  ASSERT_EQ(nfe.pag.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(nfe.pag[i].tPag, casos[i].tPag);
    EXPECT_EQ(nfe.pag[i].xPag, casos[i].xPag);
    EXPECT_EQ(nfe.pag[i].tpIntegra, casos[i].tpIntegra);
    EXPECT_EQ(nfe.pag[i].indPag, fiscal::ipVista);
    EXPECT_EQ(nfe.pag[i].vPag, Currency::fromInt(i + 1));
  }
}

TEST_F(GerarNFCeTest, TheStoredRegimeIsSentAsTheNFeBuilderReadsIt) {
  struct Caso {
    int crt;
    fiscal::TpcnCRT enviado;
    fiscal::TpcnCSOSNIcms csosn;
  } casos[] = {{1, fiscal::crtSimplesNacional, fiscal::csosn102}, {3, fiscal::crtRegimeNormal, fiscal::csosn102}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.crt);
    db->executarSql("update emitente set CRT = " + std::to_string(c.crt));
    pdv->novaNFCe();
    adicionar(6, "1");
    const auto nfe = gravarEGerar();
    EXPECT_EQ(nfe.Emit.CRT, c.enviado);
    ASSERT_EQ(nfe.Det.Count(), 1);
    // The pen's own CSOSN under the Simples Nacional, its CST under the normal regime.
    if (c.crt == 1) EXPECT_EQ(nfe.Det[0].Imposto.ICMS.CSOSN, c.csosn);
    else EXPECT_EQ(nfe.Det[0].Imposto.ICMS.CST, fiscal::cst00);
    // The totals are the items' sums, or the authority refuses the note.
    EXPECT_EQ(nfe.Total.ICMSTot.vPIS, nfe.Det[0].Imposto.PIS.vPIS);
    EXPECT_EQ(nfe.Total.ICMSTot.vCOFINS, nfe.Det[0].Imposto.COFINS.vCOFINS);
  }
}

TEST_F(GerarNFCeTest, ADiscountedItemCarriesItsGrossValueAndItsLineDiscountAndTheNoteTheNet) {
  adicionar(6, "3");
  adicionar(7, "1");
  ASSERT_TRUE(pdv->concluirVenda());
  const int id = std::stoi(scalar("select max(NFE_DADOS_ID) from nfe_dados"));
  // The line's discount as the row keeps it: 3,00 off the three pens (a sign typed with it is not
  // the discount's).
  db->executarSql("update nfe_produto_nota set VALOR_DESCONTO = -3 where NFE_DADOS_ID = ? and NFE_PRODUTO_ID = 6",
                  {id});
  db->executarSql("update nfe_pagamento set VALOR = 29.5 where NFE_DADOS_ID = ?", {id});
  const auto nfe = gerar(id, {});
  const auto& p = nfe.Det[0].Prod;
  EXPECT_EQ(p.qCom, Currency::fromInt(3));
  EXPECT_DOUBLE_EQ(p.vUnCom, 10.0);
  EXPECT_EQ(p.vProd, Currency::fromInt(30));
  EXPECT_EQ(p.vDesc, Currency::fromInt(3));
  const auto& t = nfe.Total.ICMSTot;
  EXPECT_EQ(t.vProd, Currency::fromDouble(32.5));
  EXPECT_EQ(t.vDesc, Currency::fromInt(3));
  EXPECT_EQ(t.vNF, Currency::fromDouble(29.5));
  ASSERT_EQ(nfe.pag.Count(), 1);
  EXPECT_EQ(nfe.pag[0].vPag, t.vNF);
}

TEST_F(GerarNFCeTest, NoRecordedRowsOrAnIssuerPostalCodeWithoutDigitsStopTheBuild) {
  // A sale with no rows: the build says so as an error of its own, for the window to show.
  try {
    gerar(999, {});
    FAIL();
  } catch (const frontend::EdicaoNaoIniciada& e) {
    EXPECT_STREQ(e.what(), frontend::kMsgEdicaoNaoIniciada);
  }
  // F9 builds the note before it commits the sale: the build's error names the data and leaves
  // nothing recorded.
  db->executarSql("update emitente set CEP = 'sem cep'");
  adicionar(6, "1");
  try {
    pdv->concluirVenda();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Não foi possível gerar a NFC-e: CEP do emitente inválido: 'sem cep'");
  }
  EXPECT_EQ(linhas("nfe_dados"), 0);
}

}  // namespace
