#include "fiscal/vocabulary/conversao_nfe.h"

#include <gtest/gtest.h>

#include "fiscal/vocabulary/conversao_nfe_tables.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "table_walk.h"

namespace fiscal {
namespace {

using testing::caminharTabela;

TEST(ConversaoNFe, EveryPairReadsItsWholeTableBothWays) {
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

TEST(ConversaoNFe, RegimeNormalIsReadFromTwoCodesAndWrittenAsThree) {
  bool ok = false;
  EXPECT_EQ(StrToCRT(ok, "3"), crtRegimeNormal);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToCRT(ok, ""), crtRegimeNormal);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToCRT(ok, "5"), crtRegimeNormal);
  EXPECT_FALSE(ok);
  EXPECT_EQ(CRTToStr(crtRegimeNormal), "3");
  EXPECT_EQ(CRTToStr(crtSimplesNacional), "1");
  EXPECT_EQ(static_cast<int>(crtRegimeNormal), 2);  // stored as an ordinal
}

TEST(ConversaoNFe, NotInformedFieldsUse255BothWays) {
  const auto semBandeira = static_cast<TpcnBandeiraCartao>(ValorNaoInformado);
  const auto semMotivo = static_cast<TpcnMotivoDesoneracaoICMS>(ValorNaoInformado);
  const auto semModBCST = static_cast<TpcnDeterminacaoBaseIcmsST>(ValorNaoInformado);
  bool ok = false;
  EXPECT_EQ(StrTomodBCST(ok, ""), semModBCST);
  EXPECT_TRUE(ok);
  EXPECT_EQ(modBCSTToStr(semModBCST), "");
  EXPECT_EQ(StrTomotDesICMS(ok, ""), semMotivo);
  EXPECT_TRUE(ok);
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
  bool ok = true;
  EXPECT_EQ(StrToindTot(ok, "2"), itNaoSomaTotalNFe);
  EXPECT_FALSE(ok);
  EXPECT_EQ(indTotToStr(itSomaTotalNFe), "1");
  EXPECT_EQ(StrToIndEscala(ok, "s"), ieRelevante);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToIndIntermed(ok, "0"), iiOperacaoSemIntermediador);
  EXPECT_EQ(IndIntermedToStr(iiSemOperacao), "");
  EXPECT_EQ(StrToTipoAutor(ok, "4"), taEmpresaEmitente);
  EXPECT_FALSE(ok);
  EXPECT_EQ(static_cast<int>(ipi53), 11);
  EXPECT_EQ(static_cast<int>(fpBoletoBancario), 10);
  EXPECT_EQ(static_cast<int>(fpSemPagamento), 15);
  EXPECT_EQ(static_cast<int>(fpOutro), 17);
  EXPECT_EQ(FormaPagamentoToStr(fpPagamentoInstantaneoEstatico), "20");
}

TEST(ConversaoNFe, GuideTypeIsAnIndexTableReadExactly) {
  for (int i = tpgNenhum; i <= tpgGuiaFlorestal; ++i) {
    const auto guia = static_cast<TtpGuia>(i);
    EXPECT_EQ(TtpGuiaToStr(guia), i == 0 ? "" : std::to_string(i));
    EXPECT_EQ(StrToTtpGuia(TtpGuiaToStr(guia)), guia);
  }
  try {
    StrToTtpGuia("8");
    FAIL() << "no exception";
  } catch (const EFyxoDFeException&) {
    FAIL() << "raises the family's base error, not the document error";
  } catch (const EFyxoException& e) {
    EXPECT_STREQ(e.what(), "Valor string inválido para TtpGuia: 8");
  }
  EXPECT_THROW(StrToTtpGuia(" 1"), EFyxoException);
}

}  // namespace
}  // namespace fiscal
