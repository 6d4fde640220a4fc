#include "fiscal/vocabulary/tp_evento.h"

#include <gtest/gtest.h>

#include <set>

#include "fiscal/vocabulary/layout_nfe.h"
#include "fiscal/vocabulary/layout_nfe_tables.h"
#include "fiscal/vocabulary/tp_evento_tables.h"

namespace fiscal {
namespace {

TEST(TpEvento, EveryMemberHasASixDigitCode) {
  ASSERT_EQ(std::size(tabelas::TpcnTpEventoString), size_t{teRegistroPassagemMDFe} + 1);
  EXPECT_EQ(std::size(tabelas::TpcnTpEventoString), 79u);
  for (int i = 1; i <= teRegistroPassagemMDFe; ++i)
    EXPECT_EQ(TpEventoToStr(static_cast<TpcnTpEvento>(i)).size(), 6u) << i;
  EXPECT_EQ(TpEventoToStr(teNaoMapeado), "-99999");
  EXPECT_EQ(TpEventoToStr(teCCe), "110110");
  EXPECT_EQ(TpEventoToStr(teCancelamento), "110111");
  EXPECT_EQ(TpEventoToStr(teRegistroPassagemMDFe), "510630");
}

TEST(TpEvento, SevenCodesStandForTwoMembersEach) {
  EXPECT_EQ(TpEventoToStr(teCancSubst), "110112");
  EXPECT_EQ(TpEventoToStr(teEncerramento), "110112");
  EXPECT_EQ(TpEventoToStr(teNaoEmbarque), TpEventoToStr(teInclusaoDFe));
  EXPECT_EQ(TpEventoToStr(teAlteracaoPoltrona), TpEventoToStr(tePagamentoOperacao));
  EXPECT_EQ(TpEventoToStr(teExcessoBagagem), TpEventoToStr(teConfirmaServMDFe));
  EXPECT_EQ(TpEventoToStr(teCTeSubstituicao), TpEventoToStr(teAutorizadoSubstituicao));
  EXPECT_EQ(TpEventoToStr(teCTeAnulacao), TpEventoToStr(teAutorizadoAjuste));
  EXPECT_EQ(TpEventoToStr(teLiberacaoPrazoCanc), TpEventoToStr(teLiberacaoPrazoCancelado));
  std::set<std::string> codigos;
  for (int i = 0; i <= teRegistroPassagemMDFe; ++i)
    codigos.insert(TpEventoToStr(static_cast<TpcnTpEvento>(i)));
  EXPECT_EQ(codigos.size(), 79u - 7u);
}

TEST(TpEvento, DescriptionIsTheNameWithoutPrefix) {
  EXPECT_EQ(std::size(tabelas::TpEventoDescricao), 68u);
  EXPECT_EQ(TpEventoToDescStr(teCCe), "CCe");
  EXPECT_EQ(TpEventoToDescStr(teCancelamento), "Cancelamento");
  EXPECT_EQ(TpEventoToDescStr(teManifDestCiencia), "ManifDestCiencia");
  EXPECT_EQ(TpEventoToDescStr(teautorizadoRedespIntermed), "AutorizadoRedespIntermed");
  EXPECT_EQ(TpEventoToDescStr(teautorizadoServMultimodal), "AutorizadoServMultimodal");
  EXPECT_EQ(TpEventoToDescStr(teCancSubst), "CancelamentoPorSubstituicao");
  EXPECT_EQ(TpEventoToDescStr(teNaoMapeado), "NaoMapeado");
  for (auto semNome :
       {teComprEntrega, teCancComprEntrega, teInclusaoDFe, teAutorizadoSubstituicao,
        teAutorizadoAjuste, teLiberacaoPrazoCancelado, tePagamentoOperacao, teConfirmaServMDFe,
        teAlteracaoPagtoServMDFe, teInsucessoEntregaNFe, teCancInsucessoEntregaNFe})
    EXPECT_EQ(TpEventoToDescStr(semNome), "") << semNome;
}

TEST(StrToTpEventoNFe, ReadsBackEveryCodeOfItsTableAsWritten) {
  EXPECT_EQ(std::size(tabelas::TpEventoNFe), 36u);
  for (const auto& row : tabelas::TpEventoNFe) {
    bool ok = false;
    EXPECT_EQ(StrToTpEventoNFe(ok, row.code), row.value) << row.code;
    EXPECT_TRUE(ok);
    EXPECT_EQ(TpEventoToStr(row.value), row.code);
  }
  bool ok = false;
  EXPECT_EQ(StrToTpEventoNFe(ok, "110112"), teCancSubst);
  EXPECT_EQ(StrToTpEventoNFe(ok, "110111"), teCancelamento);
  EXPECT_EQ(StrToTpEventoNFe(ok, "-99999"), teNaoMapeado);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToTpEventoNFe(ok, "110115"), teNaoMapeado);
  EXPECT_FALSE(ok);
}

TEST(TpEventoRegistry, AfterStartHoldsOnlyTheNFeConverter) {
  const auto& lista = StrToTpEventoDFeList();
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0].NomeDFe, "NFE");
  EXPECT_EQ(lista[0].StrToTpEventoMethod, &StrToTpEventoNFe);
}

TpcnTpEvento sempreCCe(bool& ok, std::string_view) {
  ok = true;
  return teCCe;
}

TEST(TpEventoRegistry, FirstRegistrationUnderANameStays) {
  RegisterStrToTpEventoDFe(sempreCCe, "nfe");
  ASSERT_EQ(StrToTpEventoDFeList().size(), 1u);
  EXPECT_EQ(StrToTpEventoDFeList()[0].StrToTpEventoMethod, &StrToTpEventoNFe);
}

TEST(TpEventoRegistry, DispatchesByFamilyName) {
  bool ok = false;
  EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "nfe"), teCancelamento);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToTpEventoDFe(ok, "210210", "NFe"), teManifDestCiencia);
  ok = true;
  EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "CTe"), teNaoMapeado);
  EXPECT_TRUE(ok);  // left as it was
  ok = false;
  EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "CTe"), teNaoMapeado);
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace fiscal
