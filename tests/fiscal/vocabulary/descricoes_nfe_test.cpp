#include "fiscal/vocabulary/descricoes_nfe.h"

#include <gtest/gtest.h>

#include "fiscal/vocabulary/code_table.h"

namespace fiscal {
namespace {

TEST(DescricoesNFe, PaymentFormNames) {
  EXPECT_EQ(FormaPagamentoToDescricao(fpDinheiro, "qualquer"), "Dinheiro");
  EXPECT_EQ(FormaPagamentoToDescricao(fpCreditoLoja, ""), "Cartão da Loja (Private Label)");
  EXPECT_EQ(FormaPagamentoToDescricao(fpDepositoBancario, ""), "Deposito Bancário");
  EXPECT_EQ(FormaPagamentoToDescricao(fpPagamentoInstantaneo, ""), "PIX - Dinâmico");
  EXPECT_EQ(FormaPagamentoToDescricao(fpFalhaHardware, ""), "Falha de hardware do sistema emissor");
  EXPECT_EQ(FormaPagamentoToDescricao(fpOutro, ""), "Outro");
  EXPECT_EQ(FormaPagamentoToDescricao(fpOutro, "Permuta de mercadoria"), "Permuta de mercadoria");
  for (int i = fpDinheiro; i <= fpFalhaHardware; ++i)
    EXPECT_NE(FormaPagamentoToDescricao(static_cast<TpcnFormaPagamento>(i), ""), "") << i;
}

TEST(DescricoesNFe, CardBrandNames) {
  EXPECT_EQ(BandeiraCartaoToDescStr(bcDinersClub), "Diners Club");
  EXPECT_EQ(BandeiraCartaoToDescStr(bcVisa), "Visa");
  EXPECT_EQ(BandeiraCartaoToDescStr(bcJcB), "JcB");
  EXPECT_EQ(BandeiraCartaoToDescStr(bcOutros), "Outros");
  EXPECT_EQ(BandeiraCartaoToDescStr(static_cast<TpcnBandeiraCartao>(ValorNaoInformado)), "");
}

TEST(DescricoesNFe, ProcessOriginAndFreight) {
  EXPECT_EQ(indProcToDescrStr(ipJusticaFederal), "JUSTIÇA FEDERAL");
  EXPECT_EQ(indProcToDescrStr(ipSecexRFB), "SECEX / RFB");
  EXPECT_EQ(indProcToDescrStr(ipOutros), "OUTROS");
  EXPECT_EQ(modFreteToDesStr(mfContaEmitente, ve310), "0 - EMITENTE");
  EXPECT_EQ(modFreteToDesStr(mfContaEmitente, ve200), "0 - EMITENTE");
  EXPECT_EQ(modFreteToDesStr(mfContaEmitente, ve400), "0 - REMETENTE");
  EXPECT_EQ(modFreteToDesStr(mfContaDestinatario, ve300), "1 - DEST/REM");
  EXPECT_EQ(modFreteToDesStr(mfContaDestinatario, ve400), "1 - DESTINATARIO");
  EXPECT_EQ(modFreteToDesStr(mfSemFrete, ve400), "9 - SEM FRETE");
}

TEST(DescricoesNFe, VehicleTextsAndFallbacks) {
  EXPECT_EQ(VeiculosRestricaoStr(0), "0-NÃO HÁ");
  EXPECT_EQ(VeiculosRestricaoStr(9), "9-OUTRAS");
  EXPECT_EQ(VeiculosRestricaoStr(5), "5NÃO DEFINIDO");
  EXPECT_EQ(VeiculosCorDENATRANStr("2"), "02-AZUL");
  EXPECT_EQ(VeiculosCorDENATRANStr("02"), "02-AZUL");
  EXPECT_EQ(VeiculosCorDENATRANStr("AZ"), "AZNÃO DEFINIDA");
  EXPECT_EQ(VeiculosCorDENATRANStr("17"), "17NÃO DEFINIDA");
  EXPECT_EQ(VeiculosEspecieStr(7), "07-COLEÇÃO");
  EXPECT_EQ(VeiculosEspecieStr(8), "8NÃO DEFINIDA");
  EXPECT_EQ(VeiculosTipoStr(26), "26-MOTOR-CASA");
  EXPECT_EQ(VeiculosTipoStr(0), "0NÃO DEFINIDO");
  EXPECT_EQ(VeiculosCombustivelStr("16"), "16-ÁLCOOL/GASOLINA");
  EXPECT_EQ(VeiculosCombustivelStr("x"), "xNÃO DEFINIDO");
  EXPECT_EQ(VeiculosVinStr("R"), "R-REMARCADO");
  EXPECT_EQ(VeiculosVinStr("N"), "N-NORMAL");
  EXPECT_EQ(VeiculosVinStr("r"), "NÃO DEFINIDA");
  EXPECT_EQ(VeiculosCondicaoStr(cvSemiAcabado), "3-SEMI-ACABADO");
  EXPECT_EQ(VeiculosTipoOperStr(toFaturamentoDireto), "2-FAT. DIRETO CONS. FINAL");
  EXPECT_EQ(VeiculosTipoOperStr(toOutros), "0-OUTROS");
  EXPECT_EQ(ArmaTipoStr(taUsoRestrito), "1-USO RESTRITO");
}

}  // namespace
}  // namespace fiscal
