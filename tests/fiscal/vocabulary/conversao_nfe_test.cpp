/*
 * Checks the function pairs that turn enumerations of the NF-e layout into their text codes and
 * back. Two shared helpers do the bulk of the work: one is handed a whole conversion table, the
 * other a list of expected rows written out here, and both receive the writer and reader of the
 * pair. The remaining tests call single pairs directly for what the lists leave open, such as the
 * ok flag, ordinals and the value 255. Most readers report an unknown code by clearing ok and
 * returning a fallback value; the guide type reader throws instead.
 */
#include "fiscal/vocabulary/conversao_nfe.h"

#include <gtest/gtest.h>

#include "fiscal/vocabulary/conversao_nfe_tables.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "table_walk.h"

namespace fiscal {
namespace {

using testing::caminharTabela;
using testing::conferirLinhas;

// Stands for a field without a value in enumerations that have no enumerator for it. It is the
// literal 255, not ValorNaoInformado, so the expected rows do not follow a change of that
// constant.
template <typename E>
constexpr E naoInformado = static_cast<E>(255);

TEST(ConversaoNFe, EveryPairReadsItsWholeTableBothWays) {
  // The number closing each call is written by hand and not taken from the table beside it, so it
  // does not move when the table does.
  caminharTabela("Indpag", tabelas::Indpag, IndpagToStr, StrToIndpag, 4);
  caminharTabela("ModBC", tabelas::ModBC, modBCToStr, StrTomodBC, 5);
  caminharTabela("ModBCST", tabelas::ModBCST, modBCSTToStr, StrTomodBCST, 7);
  caminharTabela("MotDesICMS", tabelas::MotDesICMS, motDesICMSToStr, StrTomotDesICMS, 14);
  caminharTabela("CSTIPI", tabelas::CSTIPI, CSTIPIToStr, StrToCSTIPI, 14);
  caminharTabela("IndProc", tabelas::IndProc, indProcToStr, StrToindProc, 6);
  caminharTabela("CRT", tabelas::CRT, CRTToStr, StrToCRT, 4);
  caminharTabela("IndTot", tabelas::IndTot, indTotToStr, StrToindTot, 2);
  caminharTabela("ECFModRef", tabelas::ECFModRef, ECFModRefToStr, StrToECFModRef, 4);
  caminharTabela("ISSQNcSitTrib", tabelas::ISSQNcSitTrib, ISSQNcSitTribToStr, StrToISSQNcSitTrib,
                 5);
  caminharTabela("DestinoOperacao", tabelas::DestinoOperacao, DestinoOperacaoToStr,
                 StrToDestinoOperacao, 3);
  caminharTabela("ConsumidorFinal", tabelas::ConsumidorFinal, ConsumidorFinalToStr,
                 StrToConsumidorFinal, 2);
  caminharTabela("PresencaComprador", tabelas::PresencaComprador, PresencaCompradorToStr,
                 StrToPresencaComprador, 7);
  caminharTabela("FormaPagamento", tabelas::FormaPagamento, FormaPagamentoToStr,
                 StrToFormaPagamento, 21);
  caminharTabela("BandeiraCartao", tabelas::BandeiraCartao, BandeiraCartaoToStr,
                 StrToBandeiraCartao, 28);
  // Writer and reader must belong to the same enumeration as the table. The names are close to one
  // another, as in TipoViaTransp and TipoIntermedio, so check all three when copying a call.
  caminharTabela("TipoViaTransp", tabelas::TipoViaTransp, TipoViaTranspToStr, StrToTipoViaTransp,
                 13);
  caminharTabela("TipoIntermedio", tabelas::TipoIntermedio, TipoIntermedioToStr,
                 StrToTipoIntermedio, 3);
  caminharTabela("IndISS", tabelas::IndISS, indISSToStr, StrToindISS, 7);
  caminharTabela("TipoAutor", tabelas::TipoAutor, TipoAutorToStr, StrToTipoAutor, 6);
  caminharTabela("IndOperacao", tabelas::IndOperacao, IndOperacaoToStr, StrToIndOperacao, 3);
  caminharTabela("IndSomaPISST", tabelas::IndSomaPISST, indSomaPISSTToStr, StrToindSomaPISST, 3);
  caminharTabela("IndSomaCOFINSST", tabelas::IndSomaCOFINSST, indSomaCOFINSSTToStr,
                 StrToindSomaCOFINSST, 3);
  caminharTabela("TpOP", tabelas::TpOP, tpOPToStr, StrTotpOP, 4);
  caminharTabela("CondVeic", tabelas::CondVeic, condVeicToStr, StrTocondVeic, 3);
  caminharTabela("TpArma", tabelas::TpArma, tpArmaToStr, StrTotpArma, 2);
  caminharTabela("IndEscala", tabelas::IndEscala, IndEscalaToStr, StrToIndEscala, 3);
  caminharTabela("ModFrete", tabelas::ModFrete, modFreteToStr, StrTomodFrete, 6);
  caminharTabela("Autorizacao", tabelas::Autorizacao, AutorizacaoToStr, StrToAutorizacao, 3);
  caminharTabela("IndIntermed", tabelas::IndIntermed, IndIntermedToStr, StrToIndIntermed, 3);
  caminharTabela("TpAto", tabelas::TpAto, tpAtoToStr, StrTotpAto, 6);
  caminharTabela("IndImport", tabelas::IndImport, indImportToStr, StrToindImport, 2);
  caminharTabela("MotRedAdRem", tabelas::MotRedAdRem, motRedAdRemToStr, StrTomotRedAdRem, 2);
  caminharTabela("TpMotivo", tabelas::TpMotivo, tpMotivoToStr, StrTotpMotivo, 4);
}

// The second argument of each call is the fallback for an unknown code. It is stated apart from
// the rows because it is not always the lowest code.
TEST(ConversaoNFe, PublishedRowsOfEveryTable) {
  // The first row (what an unknown code reads as), the last, and rows in between, irregular ones
  // above all, as the layout publishes them.
  conferirLinhas("Indpag", ipVista,
                 {{"0", ipVista}, {"1", ipPrazo}, {"2", ipOutras}, {"", ipNenhum}}, IndpagToStr,
                 StrToIndpag);
  conferirLinhas("ModBC", dbiMargemValorAgregado,
                 {{"0", dbiMargemValorAgregado}, {"2", dbiPrecoTabelado}, {"3", dbiValorOperacao},
                  {"", dbiNenhum}},
                 modBCToStr, StrTomodBC);
  // The empty code has no enumerator of its own here and is read as 255. Indpag and ModBC above
  // have a named value for it, ipNenhum and dbiNenhum.
  conferirLinhas("ModBCST", dbisPrecoTabelado,
                 {{"0", dbisPrecoTabelado}, {"3", dbisListaNeutra}, {"4", dbisMargemValorAgregado},
                  {"6", dbisValordaOperacao}, {"", naoInformado<TpcnDeterminacaoBaseIcmsST>}},
                 modBCSTToStr, StrTomodBCST);
  // The codes have gaps after 12, continuing with 16 and 90. A code inside a gap, such as "13", is
  // unknown and falls back to mdiTaxi.
  conferirLinhas("MotDesICMS", mdiTaxi,
                 {{"1", mdiTaxi}, {"7", mdiSuframa}, {"9", mdiOutros},
                  {"10", mdiDeficienteCondutor}, {"12", mdiOrgaoFomento},
                  {"16", mdiOlimpiadaRio2016}, {"90", mdiSolicitadoFisco},
                  {"", naoInformado<TpcnMotivoDesoneracaoICMS>}},
                 motDesICMSToStr, StrTomotDesICMS);
  // The rows follow the enumeration and not the numeric order: 00, 49, 50 and 99 come before 01 to
  // 05 and 51 to 55. Sorting the enumerators by code would change their ordinals.
  conferirLinhas("CSTIPI", ipi00,
                 {{"00", ipi00}, {"49", ipi49}, {"50", ipi50}, {"99", ipi99}, {"01", ipi01},
                  {"05", ipi05}, {"51", ipi51}, {"53", ipi53}, {"55", ipi55}},
                 CSTIPIToStr, StrToCSTIPI);
  // The prefix ip is shared with Indpag, so ipOutros here and ipOutras there differ by one letter
  // and have different codes, "9" and "2".
  conferirLinhas("IndProc", ipSEFAZ,
                 {{"0", ipSEFAZ}, {"1", ipJusticaFederal}, {"4", ipCONFAZ}, {"9", ipOutros}},
                 indProcToStr, StrToindProc);
  // The fallback is crtRegimeNormal, code "3", and not the lowest code "1". An unreadable regime
  // therefore never turns into crtSimplesNacional.
  conferirLinhas("CRT", crtRegimeNormal,
                 {{"1", crtSimplesNacional}, {"2", crtSimplesExcessoReceita},
                  {"3", crtRegimeNormal}, {"4", crtMEI}},
                 CRTToStr, StrToCRT);
  conferirLinhas("IndTot", itNaoSomaTotalNFe, {{"0", itNaoSomaTotalNFe}, {"1", itSomaTotalNFe}},
                 indTotToStr, StrToindTot);
  // The empty code and an unknown one both give ECFModRefVazio. Only the reader's ok flag tells
  // them apart.
  conferirLinhas("ECFModRef", ECFModRefVazio,
                 {{"", ECFModRefVazio}, {"2B", ECFModRef2B}, {"2C", ECFModRef2C},
                  {"2D", ECFModRef2D}},
                 ECFModRefToStr, StrToECFModRef);
  conferirLinhas("ISSQNcSitTrib", ISSQNcSitTribVazio,
                 {{"", ISSQNcSitTribVazio}, {"N", ISSQNcSitTribNORMAL}, {"R", ISSQNcSitTribRETIDA},
                  {"S", ISSQNcSitTribSUBSTITUTA}, {"I", ISSQNcSitTribISENTA}},
                 ISSQNcSitTribToStr, StrToISSQNcSitTrib);
  conferirLinhas("DestinoOperacao", doInterna,
                 {{"1", doInterna}, {"2", doInterestadual}, {"3", doExterior}},
                 DestinoOperacaoToStr, StrToDestinoOperacao);
  conferirLinhas("ConsumidorFinal", cfNao, {{"0", cfNao}, {"1", cfConsumidorFinal}},
                 ConsumidorFinalToStr, StrToConsumidorFinal);
  // The codes jump from 5 to 9, so pcOutros cannot be found by counting enumerators.
  conferirLinhas("PresencaComprador", pcNao,
                 {{"0", pcNao}, {"1", pcPresencial}, {"4", pcEntregaDomicilio},
                  {"5", pcPresencialForaEstabelecimento}, {"9", pcOutros}},
                 PresencaCompradorToStr, StrToPresencaComprador);
  // Codes "20" to "22" are listed after "99", as the enumeration has them. The order of the codes
  // says nothing about the order of the enumerators.
  conferirLinhas("FormaPagamento", fpDinheiro,
                 {{"01", fpDinheiro}, {"05", fpCreditoLoja}, {"10", fpValeAlimentacao},
                  {"14", fpDuplicataMercantil}, {"17", fpPagamentoInstantaneo},
                  {"19", fpProgramaFidelidade}, {"90", fpSemPagamento}, {"98", fpRegimeEspecial},
                  {"99", fpOutro}, {"20", fpPagamentoInstantaneoEstatico},
                  {"21", fpCreditoEmLojaPorDevolucao}, {"22", fpFalhaHardware}},
                 FormaPagamentoToStr, StrToFormaPagamento);
  // The empty code gives 255 and not bcOutros: a card brand left out and the brand "99" are
  // different answers.
  conferirLinhas("BandeiraCartao", bcVisa,
                 {{"01", bcVisa}, {"05", bcDinersClub}, {"09", bcCabal}, {"10", bcAlelo},
                  {"18", bcJcB}, {"25", bcVerocheque}, {"27", bcTicket}, {"99", bcOutros},
                  {"", naoInformado<TpcnBandeiraCartao>}},
                 BandeiraCartaoToStr, StrToBandeiraCartao);
  conferirLinhas("TipoViaTransp", tvMaritima,
                 {{"1", tvMaritima}, {"5", tvPostal}, {"9", tvMeiosProprios},
                  {"10", tvEntradaSaidaFicta}, {"12", tvEmMaos}, {"13", tvPorReboque}},
                 TipoViaTranspToStr, StrToTipoViaTransp);
  conferirLinhas("TipoIntermedio", tiContaPropria,
                 {{"1", tiContaPropria}, {"2", tiContaOrdem}, {"3", tiEncomenda}},
                 TipoIntermedioToStr, StrToTipoIntermedio);
  // The prefix ii serves three enumerations in this test: IndISS, IndIntermed and IndImport. Code
  // "1" is iiExigivel, iiOperacaoComIntermediador or iiImportado depending on the pair.
  conferirLinhas("IndISS", iiExigivel,
                 {{"1", iiExigivel}, {"4", iiExportacao}, {"6", iiExigSuspDecisaoJudicial},
                  {"7", iiExigSuspProcessoAdm}},
                 indISSToStr, StrToindISS);
  // Code "4" is not in use. The prefix ta also occurs in TpArma, Autorizacao and TpAto, so the
  // prefix alone does not identify the type.
  conferirLinhas("TipoAutor", taEmpresaEmitente,
                 {{"1", taEmpresaEmitente}, {"3", taEmpresa}, {"5", taFisco}, {"6", taRFB},
                  {"9", taOutros}},
                 TipoAutorToStr, StrToTipoAutor);
  conferirLinhas("IndOperacao", ioConsultaCSC,
                 {{"1", ioConsultaCSC}, {"2", ioNovoCSC}, {"3", ioRevogaCSC}}, IndOperacaoToStr,
                 StrToIndOperacao);
  conferirLinhas("IndSomaPISST", ispNenhum,
                 {{"", ispNenhum}, {"0", ispPISSTNaoCompoe}, {"1", ispPISSTCompoe}},
                 indSomaPISSTToStr, StrToindSomaPISST);
  conferirLinhas("IndSomaCOFINSST", iscNenhum,
                 {{"", iscNenhum}, {"0", iscCOFINSSTNaoCompoe}, {"1", iscCOFINSSTCompoe}},
                 indSomaCOFINSSTToStr, StrToindSomaCOFINSST);
  // Code "0" is toOutros, yet the fallback is toVendaConcessionaria with code "1". The lowest code
  // is not the first row here.
  conferirLinhas("TpOP", toVendaConcessionaria,
                 {{"1", toVendaConcessionaria}, {"3", toVendaDireta}, {"0", toOutros}}, tpOPToStr,
                 StrTotpOP);
  conferirLinhas("CondVeic", cvAcabado,
                 {{"1", cvAcabado}, {"2", cvInacabado}, {"3", cvSemiAcabado}}, condVeicToStr,
                 StrTocondVeic);
  conferirLinhas("TpArma", taUsoPermitido, {{"0", taUsoPermitido}, {"1", taUsoRestrito}},
                 tpArmaToStr, StrTotpArma);
  // An empty code means ieNenhum, but an unknown one falls back to ieRelevante. A caller that
  // ignores ok would take a bad code for a real answer.
  conferirLinhas("IndEscala", ieRelevante,
                 {{"S", ieRelevante}, {"N", ieNaoRelevante}, {"", ieNenhum}}, IndEscalaToStr,
                 StrToIndEscala);
  conferirLinhas("ModFrete", mfContaEmitente,
                 {{"0", mfContaEmitente}, {"2", mfContaTerceiros}, {"4", mfProprioDestinatario},
                  {"9", mfSemFrete}},
                 modFreteToStr, StrTomodFrete);
  // Empty and unknown differ here too: "" gives taNaoInformar, while a code outside the table
  // gives taNaoPermite.
  conferirLinhas("Autorizacao", taNaoPermite,
                 {{"0", taNaoPermite}, {"1", taPermite}, {"", taNaoInformar}}, AutorizacaoToStr,
                 StrToAutorizacao);
  conferirLinhas("IndIntermed", iiSemOperacao,
                 {{"", iiSemOperacao}, {"0", iiOperacaoSemIntermediador},
                  {"1", iiOperacaoComIntermediador}},
                 IndIntermedToStr, StrToIndIntermed);
  // The codes have two places, so eight is written "08" with its leading zero.
  conferirLinhas("TpAto", taNenhum,
                 {{"", taNenhum}, {"08", taTermoAcordo}, {"10", taRegimeEspecial},
                  {"14", taAjusteSNIEF}, {"15", taConvenioICMS}},
                 tpAtoToStr, StrTotpAto);
  conferirLinhas("IndImport", iiNacional, {{"0", iiNacional}, {"1", iiImportado}},
                 indImportToStr, StrToindImport);
  conferirLinhas("MotRedAdRem", motTranspColetivo, {{"1", motTranspColetivo}, {"9", motOutros}},
                 motRedAdRemToStr, StrTomotRedAdRem);
  conferirLinhas("TpMotivo", tmNaoEncontrado,
                 {{"1", tmNaoEncontrado}, {"2", tmRecusa}, {"4", tmOutro}}, tpMotivoToStr,
                 StrTotpMotivo);
  // Index table: every entry, as published.
  const struct {
    // This enumeration is checked by its own loop because its reader takes only the text, without
    // the ok flag that the other readers share.
    TtpGuia guia;
    const char* codigo;
  } guias[] = {{tpgNenhum, ""}, {tpgGTA, "1"}, {tpgTTA, "2"}, {tpgDTA, "3"},
               {tpgATV, "4"},   {tpgPTV, "5"}, {tpgGTV, "6"}, {tpgGuiaFlorestal, "7"}};
  for (const auto& g : guias) {
    EXPECT_EQ(TtpGuiaToStr(g.guia), g.codigo);
    EXPECT_EQ(StrToTtpGuia(g.codigo), g.guia);
  }
}

TEST(ConversaoNFe, RegimeNormalIsReadFromTwoCodesAndWrittenAsThree) {
  bool ok = false;
  EXPECT_EQ(StrToCRT(ok, "3"), crtRegimeNormal);
  EXPECT_TRUE(ok);
  // An empty text counts as a valid code and sets ok, whereas "5" below returns the same value
  // with ok cleared. The value alone does not show whether the code was known.
  EXPECT_EQ(StrToCRT(ok, ""), crtRegimeNormal);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToCRT(ok, "5"), crtRegimeNormal);
  EXPECT_FALSE(ok);
  EXPECT_EQ(CRTToStr(crtRegimeNormal), "3");
  EXPECT_EQ(CRTToStr(crtSimplesNacional), "1");
  // The ordinal is one less than the code "3". Moving the enumerator would change the meaning of
  // values already stored.
  EXPECT_EQ(static_cast<int>(crtRegimeNormal), 2);  // stored as an ordinal
}

TEST(ConversaoNFe, NotInformedFieldsUse255BothWays) {
  // These casts use the library's constant, while the row lists above use the literal 255.
  // Together they tie the constant to that number.
  const auto semBandeira = static_cast<TpcnBandeiraCartao>(ValorNaoInformado);
  const auto semMotivo = static_cast<TpcnMotivoDesoneracaoICMS>(ValorNaoInformado);
  const auto semModBCST = static_cast<TpcnDeterminacaoBaseIcmsST>(ValorNaoInformado);
  bool ok = false;
  EXPECT_EQ(StrTomodBCST(ok, ""), semModBCST);
  EXPECT_TRUE(ok);
  EXPECT_EQ(modBCSTToStr(semModBCST), "");
  EXPECT_EQ(StrTomotDesICMS(ok, ""), semMotivo);
  EXPECT_TRUE(ok);
  // The fallback for a bad code is a real reason, mdiTaxi, and not the 255 that an empty text
  // gives. Only ok separates a wrong code from code "1".
  EXPECT_EQ(StrTomotDesICMS(ok, "13"), mdiTaxi);
  EXPECT_FALSE(ok);
  EXPECT_EQ(motDesICMSToStr(mdiSolicitadoFisco), "90");
  EXPECT_EQ(StrToBandeiraCartao(ok, ""), semBandeira);
  EXPECT_TRUE(ok);
  EXPECT_EQ(BandeiraCartaoToStr(semBandeira), "");
  // A table without a 255 row writes it as "".
  EXPECT_EQ(modBCToStr(static_cast<TpcnDeterminacaoBaseIcms>(ValorNaoInformado)), "");
}

TEST(ConversaoNFe, EdgeCodes) {
  // Starts as true so that the first read, of a code outside the table, has to clear it.
  bool ok = true;
  EXPECT_EQ(StrToindTot(ok, "2"), itNaoSomaTotalNFe);
  EXPECT_FALSE(ok);
  EXPECT_EQ(indTotToStr(itSomaTotalNFe), "1");
  // A lower-case "s" is accepted as "S".
  EXPECT_EQ(StrToIndEscala(ok, "s"), ieRelevante);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToIndIntermed(ok, "0"), iiOperacaoSemIntermediador);
  EXPECT_EQ(IndIntermedToStr(iiSemOperacao), "");
  EXPECT_EQ(StrToTipoAutor(ok, "4"), taEmpresaEmitente);
  EXPECT_FALSE(ok);
  // Ordinals are fixed here because they cannot be worked out from the codes: ipi53 has ordinal
  // 11, and fpSemPagamento, code "90", has 15. Inserting an enumerator in the middle would shift
  // those after it and fail these lines.
  EXPECT_EQ(static_cast<int>(ipi53), 11);
  EXPECT_EQ(static_cast<int>(fpBoletoBancario), 10);
  EXPECT_EQ(static_cast<int>(fpSemPagamento), 15);
  EXPECT_EQ(static_cast<int>(fpOutro), 17);
  EXPECT_EQ(FormaPagamentoToStr(fpPagamentoInstantaneoEstatico), "20");
}

TEST(ConversaoNFe, GuideTypeIsAnIndexTableReadExactly) {
  // The ordinal is the code itself: 3 is written "3". The exception is 0, which is written as an
  // empty text and must read back as tpgNenhum.
  for (int i = tpgNenhum; i <= tpgGuiaFlorestal; ++i) {
    const auto guia = static_cast<TtpGuia>(i);
    EXPECT_EQ(TtpGuiaToStr(guia), i == 0 ? "" : std::to_string(i));
    EXPECT_EQ(StrToTtpGuia(TtpGuiaToStr(guia)), guia);
  }
  // The order of the handlers matters. EFyxoDFeException belongs to the EFyxoException family, so
  // with the base class first its handler would also take the document error, and the difference
  // would go unnoticed.
  try {
    StrToTtpGuia("8");
    FAIL() << "no exception";
  } catch (const EFyxoDFeException&) {
    FAIL() << "raises the family's base error, not the document error";
  } catch (const EFyxoException& e) {
    // The text is compared byte for byte, accent included, and ends with the refused input so that
    // the bad code can be seen in the message.
    EXPECT_STREQ(e.what(), "Valor string inválido para TtpGuia: 8");
  }
  // The reader does not trim: " 1" is refused although "1" is tpgGTA.
  EXPECT_THROW(StrToTtpGuia(" 1"), EFyxoException);
}

}  // namespace
}  // namespace fiscal
