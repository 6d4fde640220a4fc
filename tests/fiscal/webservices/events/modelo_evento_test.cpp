// The event model: defaults, the authority read from the key, the conditions of use, the codes
// and texts of each type, and the lists.

#include <gtest/gtest.h>

#include "fiscal/webservices/events/inf_evento.h"

namespace fiscal::webservices {
namespace {

// Walks through the order of precedence: an authority set explicitly wins, otherwise the first two
// characters of the key are used, otherwise 0.
TEST(InfEvento, ReadsTheAuthorityFromTheKeyOnlyWhenNoneIsSet) {
  InfEvento e;
  EXPECT_EQ(e.cOrgao(), 0);
  e.chNFe = "35240511222333000181550010000000011123456786";
  EXPECT_EQ(e.cOrgao(), 35);
  e.setcOrgao(91);
  EXPECT_EQ(e.cOrgao(), 91);
  // Setting 0 means "none set" and brings the key back into play; "NF35" does not begin with
  // digits, so the answer is 0 and not 35.
  e.setcOrgao(0);
  e.chNFe = "NF35";
  EXPECT_EQ(e.getcOrgao(), 0);
}

TEST(DetEvento, AnEmptyConditionsOfUseTextBecomesTheCorrectionLettersLegalText) {
  DetEvento d;
  EXPECT_EQ(d.xCondUso(), "");
  // Passing an empty text is how a caller asks for the legal one. The checks look at its beginning
  // and its end, and any other text is stored as given.
  d.setxCondUso("");
  EXPECT_EQ(d.xCondUso().rfind("A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N", 0),
            0u);
  EXPECT_NE(d.xCondUso().find("III - a data de emissao ou de saida."), std::string::npos);
  d.setxCondUso("Outro texto");
  EXPECT_EQ(d.xCondUso(), "Outro texto");
}

TEST(InfEvento, GivesEachTypeItsCodeAndBothDescriptions) {
  struct Caso {
    TpcnTpEvento tipo;
    const char* codigo;
    const char* curta;
    const char* longa;
  };
  // An empty codigo means the code is not checked for that type. The two descriptions are separate
  // texts: teCCe has a short one without accents and a long one in capitals, and teNaoMapeado has
  // an empty short one but a long "Não Definido".
  const Caso casos[] = {
      {teCCe, "110110", "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
      {teCancelamento, "110111", "Cancelamento", "CANCELAMENTO DE NF-e"},
      {teManifDestCiencia, "210210", "Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"},
      {teManifDestOperNaoRealizada, "210240", "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
      {teEPECNFe, "110140", "EPEC", "EPEC"},
      {teCancSubst, "110112", "Cancelamento por substituicao", "Cancelamento por substituicao"},
      {teAtorInteressadoNFe, "110150", "Ator interessado na NF-e", "Ator interessado na NF-e"},
      {teConcFinanceira, "110750", "ECONF", "ECONF"},
      {teCancConcFinanceira, "110751", "Cancelamento Conciliação Financeira", "Cancelamento Conciliação Financeira"},
      {teInsucessoEntregaNFe, "110192", "Insucesso na Entrega da NF-e", "Insucesso na Entrega da NF-e"},
      {teMDFeCancelado2, "", "MDF-e Cancelado", "MDF-e Cancelado"},
      {teRegistroPassagemNFe, "", "Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"},
      {teNaoMapeado, "-99999", "", "Não Definido"},
      {teGTV, "", "", "Não Definido"},
  };
  for (const auto& c : casos) {
    InfEvento e;
    e.tpEvento = c.tipo;
    if (*c.codigo) {
      EXPECT_EQ(e.TipoEvento(), c.codigo) << c.curta;
    }
    EXPECT_EQ(e.DescEvento(), c.curta) << c.codigo;
    EXPECT_EQ(InfEvento::DescricaoTipoEvento(c.tipo), c.longa) << c.codigo;
  }
}

TEST(InfEventoCollection, AddAndNewAppendEmptyEntriesWithTheirOwnedParts) {
  InfEventoCollection lista;
  InfEventoCollectionItem& a = lista.Add();
  InfEventoCollectionItem& b = lista.New();
  EXPECT_EQ(lista.Count(), 2);
  // The reference from Add must still point at the first entry after the list has grown, since
  // callers keep such references while adding more.
  EXPECT_EQ(&lista.Items(0), &a);
  EXPECT_EQ(&lista.Items(1), &b);
  EXPECT_TRUE(b.signature.URI.empty());
  EXPECT_EQ(b.RetInfEvento.cStat, 0);
  EXPECT_EQ(b.RetInfEvento.chNFePend.Count(), 0);
  // Positions start at 0, so with two entries 2 is already past the end, and reading it raises
  // instead of creating an entry.
  EXPECT_THROW(lista.Items(2), std::out_of_range);
}

TEST(InfEvento, StartsEmptyWithEveryEnumerationAtItsFirstMember) {
  InfEventoCollectionItem item;
  const InfEvento& e = item.InfEvento;
  // A new event is addressed to production, so a test has to choose taHomologacao itself, as
  // Preencher does.
  EXPECT_EQ(e.tpAmb, taProducao);
  EXPECT_EQ(e.tpEvento, teNaoMapeado);
  EXPECT_TRUE(e.dhEvento.isNull());
  const DetEvento& d = e.detEvento;
  EXPECT_EQ(d.tpAutor, taEmpresaEmitente);
  EXPECT_EQ(d.tpNF, tnEntrada);
  EXPECT_EQ(d.tpAutorizacao, taNaoPermite);
  EXPECT_EQ(d.tpMotivo, tmNaoEncontrado);
  EXPECT_EQ(d.vNF.raw(), 0);
  // Counts cannot be negative, so a sum of 0 means that the three lists are empty.
  EXPECT_EQ(d.itemPedido.Count() + d.autXML.Count() + d.detPag.Count(), 0);
}

}  // namespace
}  // namespace fiscal::webservices
