/*
 * Tests how event types are written as codes and names, and how codes are read back. Writing works
 * over the whole enumeration, but some codes belong to two members, so reading goes through a
 * converter for one document family, which settles the choice. A registry maps family names to
 * such converters, and StrToTpEventoDFe looks the family up there before it reads the code. The
 * registry outlives each test, so the registry tests rely on it still holding just the NF-e entry.
 */
#include "fiscal/vocabulary/tp_evento.h"

#include <gtest/gtest.h>

#include <set>

#include "fiscal/vocabulary/layout_nfe.h"
#include "fiscal/vocabulary/layout_nfe_tables.h"
#include "fiscal/vocabulary/tp_evento_tables.h"

namespace fiscal {
namespace {

TEST(TpEvento, EveryMemberHasASixDigitCode) {
  // Ties the number of rows to the last enumerator, so a member added without a row, or a row
  // without a member, stops the test before the loop runs. The literal 79 below also catches both
  // growing together.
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
  // Counts the distinct codes over all members: 79 members less 7 shared codes leaves 72. An
  // eighth shared code, or a third member on one of the seven, would give 71, so this shows that
  // the pairs above are the complete list.
  std::set<std::string> codigos;
  for (int i = 0; i <= teRegistroPassagemMDFe; ++i)
    codigos.insert(TpEventoToStr(static_cast<TpcnTpEvento>(i)));
  EXPECT_EQ(codigos.size(), 79u - 7u);
}

TEST(TpEvento, DescriptionIsTheNameWithoutPrefix) {
  // The 68 names and the 11 members listed at the end of this test, which have none, make up the
  // 79 members.
  EXPECT_EQ(std::size(tabelas::TpEventoDescricao), 68u);
  EXPECT_EQ(TpEventoToDescStr(teCCe), "CCe");
  EXPECT_EQ(TpEventoToDescStr(teCancelamento), "Cancelamento");
  EXPECT_EQ(TpEventoToDescStr(teManifDestCiencia), "ManifDestCiencia");
  EXPECT_EQ(TpEventoToDescStr(teautorizadoRedespIntermed), "AutorizadoRedespIntermed");
  EXPECT_EQ(TpEventoToDescStr(teautorizadoServMultimodal), "AutorizadoServMultimodal");
  // This name cannot be derived from the member's own, so the descriptions have to come from a
  // table and not from cutting off the prefix.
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
    // Writing must give the same code back, which holds only if each row pairs its code with a
    // member that TpEventoToStr writes that way.
    EXPECT_EQ(TpEventoToStr(row.value), row.code);
  }
  bool ok = false;
  // 110112 is also the code of teEncerramento; within this family it reads as teCancSubst.
  EXPECT_EQ(StrToTpEventoNFe(ok, "110112"), teCancSubst);
  EXPECT_EQ(StrToTpEventoNFe(ok, "110111"), teCancelamento);
  // The code -99999 has a row, so it reads as teNaoMapeado with ok set. An unknown code gives the
  // same member with ok cleared, so only ok tells the two apart.
  EXPECT_EQ(StrToTpEventoNFe(ok, "-99999"), teNaoMapeado);
  EXPECT_TRUE(ok);
  // 110115 is the code of teNaoEmbarque and teInclusaoDFe, but neither is in this family's table,
  // so the reading fails. A code known to the enumeration is not thereby readable for every
  // family.
  EXPECT_EQ(StrToTpEventoNFe(ok, "110115"), teNaoMapeado);
  EXPECT_FALSE(ok);
}

TEST(TpEvento, PublishedCodesNamesAndNFeReadings) {
  // Members from the whole declaration, the irregular ones above all, with their published code
  // and folder name ("" where the member has none).
  const struct {
    TpcnTpEvento evento;
    const char* codigo;
    const char* nome;
  } casos[] = {
      {teManifDestConfirmacao, "210200", "ManifDestConfirmacao"},
      {teManifDestOperNaoRealizada, "210240", "ManifDestOperNaoRealizada"},
      {teEncerramento, "110112", "Encerramento"},
      {teEPEC, "110113", "EPEC"},
      {teRegistroPassagemBRId, "510620", "RegistroPassagemBRId"},
      {teRegistroPassagemNFeRFID, "610550", "RegistroPassagemNFeRFID"},
      {teVistoriaSuframa, "990900", "VistoriaSuframa"},
      {teEventoFiscoCPP2, "411503", "EventoFiscoCPP2"},
      {teCTeAutorizado, "000000", "CTeAutorizado"},
      {teGTV, "110170", "GTV"},
      {teMDFeAutorizado2, "310610", "MDFeAutorizado2"},
      {teNaoEmbarque, "110115", "NaoEmbarque"},
      {teRegPasNfeProMDFeCte, "610514", "RegPasNfeProMDFeCte"},
      {teAverbacaoExportacao, "790700", "AverbacaoExportacao"},
      {teLiberacaoPrazoCanc, "240170", "LiberacaoPrazoCanc"},
      {teautorizadoServMultimodal, "440160", "AutorizadoServMultimodal"},
      {teCancSubst, "110112", "CancelamentoPorSubstituicao"},
      {teComprEntrega, "110180", ""},
      {teCancComprEntrega, "110181", ""},
      {teAutorizadoAjuste, "240150", ""},
      {teExcessoBagagem, "110117", "ExcessoBagagem"},
      {teEncerramentoFisco, "310112", "EncerramentoFisco"},
      {teCancComprEntregaCTe, "610131", "CancComprEntregaCTe"},
      {teAlteracaoPagtoServMDFe, "110118", ""},
      {teCancPrestDesacordo, "610111", "CancPrestDesacordo"},
      {teCancInsucessoEntregaCTe, "110191", "CancInsucessoEntregaCTe"},
      {teCancInsucessoEntregaNFe, "110193", ""},
      {teConcFinanceira, "110750", "ConcFinanceira"},
      {teRegistroPassagemMDFe, "510630", "RegistroPassagemMDFe"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(TpEventoToStr(c.evento), c.codigo) << c.evento;
    EXPECT_EQ(TpEventoToDescStr(c.evento), c.nome) << c.evento;
  }

  // The NF-e family's reading: first row, last row and rows in between.
  const struct {
    const char* codigo;
    TpcnTpEvento evento;
  } leituras[] = {{"-99999", teNaoMapeado},          {"110140", teEPECNFe},
                  {"111503", teCanPedProrrog2},      {"610614", teMDFeAutorizadoComCTe},
                  {"990910", teConfInternalizacao},  {"110180", teComprEntrega},
                  {"610554", teRegPasAutMDFeComCte}, {"610610", teMDFeAutorizado},
                  {"610601", teCTeCancelado},        {"110192", teInsucessoEntregaNFe},
                  {"610500", teRegistroPassagemNFe}, {"510630", teRegistroPassagemMDFe}};
  for (const auto& l : leituras) {
    bool ok = false;
    EXPECT_EQ(StrToTpEventoNFe(ok, l.codigo), l.evento) << l.codigo;
    EXPECT_TRUE(ok) << l.codigo;
  }
}

TEST(TpEventoRegistry, AfterStartHoldsOnlyTheNFeConverter) {
  const auto& lista = StrToTpEventoDFeList();
  // Has to stop the test on a mismatch, because the next lines read element 0.
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0].NomeDFe, "NFE");
  EXPECT_EQ(lista[0].StrToTpEventoMethod, &StrToTpEventoNFe);
}

// Answers teCCe whatever the code is. If its registration ever replaced the NF-e converter, 110111
// would read as teCCe instead of teCancelamento in a dispatch that follows.
TpcnTpEvento sempreCCe(bool& ok, std::string_view) {
  ok = true;
  return teCCe;
}

TEST(TpEventoRegistry, FirstRegistrationUnderANameStays) {
  // The name differs from the stored NFE only in case and still counts as the same family. The new
  // converter is dropped without an error: the list neither grows nor changes its method.
  RegisterStrToTpEventoDFe(sempreCCe, "nfe");
  ASSERT_EQ(StrToTpEventoDFeList().size(), 1u);
  EXPECT_EQ(StrToTpEventoDFeList()[0].StrToTpEventoMethod, &StrToTpEventoNFe);
}

TEST(TpEventoRegistry, DispatchesByFamilyName) {
  bool ok = false;
  EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "nfe"), teCancelamento);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToTpEventoDFe(ok, "210210", "NFe"), teManifDestCiencia);
  // An unregistered family returns teNaoMapeado without touching ok, unlike an unknown code in a
  // known family, which clears it. Both starting values are tried to prove this. A caller that
  // checks only ok must therefore set it to false before the call.
  ok = true;
  EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "CTe"), teNaoMapeado);
  EXPECT_TRUE(ok);  // left as it was
  ok = false;
  EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "CTe"), teNaoMapeado);
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace fiscal
