/*
 * Fixes the Portuguese display texts that payment, freight, vehicle and weapon values are turned
 * into. Each function maps one value to one text, with two taking a second argument that can
 * change the result: a free description for payments and a layout version for freight. The first
 * tests concentrate on those arguments and on values without a text, and the last one samples
 * further rows. Accented texts are compared byte by byte, so this source must keep the encoding of
 * the strings it checks.
 */
#include "fiscal/vocabulary/descricoes_nfe.h"

#include <gtest/gtest.h>

#include "fiscal/vocabulary/code_table.h"

namespace fiscal {
namespace {

TEST(DescricoesNFe, PaymentFormNames) {
  // The second argument is ignored for a form that has its own text, so "qualquer" does not show
  // up in the result.
  EXPECT_EQ(FormaPagamentoToDescricao(fpDinheiro, "qualquer"), "Dinheiro");
  EXPECT_EQ(FormaPagamentoToDescricao(fpCreditoLoja, ""), "Cartão da Loja (Private Label)");
  EXPECT_EQ(FormaPagamentoToDescricao(fpDepositoBancario, ""), "Deposito Bancário");
  EXPECT_EQ(FormaPagamentoToDescricao(fpPagamentoInstantaneo, ""), "PIX - Dinâmico");
  EXPECT_EQ(FormaPagamentoToDescricao(fpFalhaHardware, ""), "Falha de hardware do sistema emissor");
  EXPECT_EQ(FormaPagamentoToDescricao(fpOutro, ""), "Outro");
  // For fpOutro the caller's description replaces the generic "Outro" seen on the line above.
  EXPECT_EQ(FormaPagamentoToDescricao(fpOutro, "Permuta de mercadoria"), "Permuta de mercadoria");
  // Walks the numeric range and asks just for some text, which catches a member left without a
  // description. A member numbered after fpFalhaHardware would fall outside the loop.
  for (int i = fpDinheiro; i <= fpFalhaHardware; ++i)
    EXPECT_NE(FormaPagamentoToDescricao(static_cast<TpcnFormaPagamento>(i), ""), "") << i;
}

TEST(DescricoesNFe, CardBrandNames) {
  EXPECT_EQ(BandeiraCartaoToDescStr(bcDinersClub), "Diners Club");
  EXPECT_EQ(BandeiraCartaoToDescStr(bcVisa), "Visa");
  EXPECT_EQ(BandeiraCartaoToDescStr(bcJcB), "JcB");
  EXPECT_EQ(BandeiraCartaoToDescStr(bcOutros), "Outros");
  // ValorNaoInformado is not a brand name and has to be cast in. The result is empty text, not an
  // exception.
  EXPECT_EQ(BandeiraCartaoToDescStr(static_cast<TpcnBandeiraCartao>(ValorNaoInformado)), "");
}

TEST(DescricoesNFe, ProcessOriginAndFreight) {
  EXPECT_EQ(indProcToDescrStr(ipJusticaFederal), "JUSTIÇA FEDERAL");
  EXPECT_EQ(indProcToDescrStr(ipSecexRFB), "SECEX / RFB");
  EXPECT_EQ(indProcToDescrStr(ipOutros), "OUTROS");
  // The version picks the wording while the leading digit stays put. Member mfContaEmitente reads
  // EMITENTE under ve200 and ve310 but REMETENTE under ve400, and mfContaDestinatario changes from
  // DEST/REM to DESTINATARIO.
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
  // The fallback is the value as given followed directly by the text, with no dash. Its ending
  // differs by function: DEFINIDO here, DEFINIDA for colour and species.
  EXPECT_EQ(VeiculosRestricaoStr(5), "5NÃO DEFINIDO");
  // "2" and "02" reach the same row, and the text always shows the two-digit form. Input that is
  // not a number, such as "AZ" below, takes the fallback and does not throw.
  EXPECT_EQ(VeiculosCorDENATRANStr("2"), "02-AZUL");
  EXPECT_EQ(VeiculosCorDENATRANStr("02"), "02-AZUL");
  EXPECT_EQ(VeiculosCorDENATRANStr("AZ"), "AZNÃO DEFINIDA");
  EXPECT_EQ(VeiculosCorDENATRANStr("17"), "17NÃO DEFINIDA");
  EXPECT_EQ(VeiculosEspecieStr(7), "07-COLEÇÃO");
  // The fallback does not pad: 8 stays "8", while the known 7 is shown as "07".
  EXPECT_EQ(VeiculosEspecieStr(8), "8NÃO DEFINIDA");
  EXPECT_EQ(VeiculosTipoStr(26), "26-MOTOR-CASA");
  // Zero has no row for vehicle types, unlike restrictions, where 0 is a real entry with its own
  // text.
  EXPECT_EQ(VeiculosTipoStr(0), "0NÃO DEFINIDO");
  EXPECT_EQ(VeiculosCombustivelStr("16"), "16-ÁLCOOL/GASOLINA");
  EXPECT_EQ(VeiculosCombustivelStr("x"), "xNÃO DEFINIDO");
  EXPECT_EQ(VeiculosVinStr("R"), "R-REMARCADO");
  EXPECT_EQ(VeiculosVinStr("N"), "N-NORMAL");
  // The letter is matched by exact case, and this fallback leaves out the input, unlike the other
  // vehicle texts.
  EXPECT_EQ(VeiculosVinStr("r"), "NÃO DEFINIDA");
  EXPECT_EQ(VeiculosCondicaoStr(cvSemiAcabado), "3-SEMI-ACABADO");
  EXPECT_EQ(VeiculosTipoOperStr(toFaturamentoDireto), "2-FAT. DIRETO CONS. FINAL");
  // toOutros carries the digit 0 even though it is the catch-all.
  EXPECT_EQ(VeiculosTipoOperStr(toOutros), "0-OUTROS");
  EXPECT_EQ(ArmaTipoStr(taUsoRestrito), "1-USO RESTRITO");
}

TEST(DescricoesNFe, PublishedTextsOfEveryTable) {
  // First, last and rows in between of each table, as the DANFE prints them.
  const struct {
    TpcnFormaPagamento forma;
    const char* texto;
  } formas[] = {{fpDinheiro, "Dinheiro"},
                {fpCheque, "Cheque"},
                {fpCartaoCredito, "Cartão de Crédito"},
                {fpCartaoDebito, "Cartão de Débito"},
                {fpValeCombustivel, "Vale Combustível"},
                {fpBoletoBancario, "Boleto Bancário"},
                {fpTransfBancario, "Transferência Bancária"},
                {fpRegimeEspecial, "Regime Especial NFF"},
                {fpPagamentoInstantaneoEstatico, "PIX - Estático"},
                {fpCreditoEmLojaPorDevolucao, "Crédito em Loja"}};
  for (const auto& f : formas) EXPECT_EQ(FormaPagamentoToDescricao(f.forma, ""), f.texto);

  const struct {
    TpcnBandeiraCartao bandeira;
    const char* texto;
  } bandeiras[] = {{bcMasterCard, "MasterCard"}, {bcAmericanExpress, "AmericanExpress"},
                   {bcBanesCard, "BanesCard"},   {bcCalCard, "CalCard"},
                   {bcGreenCard, "GreenCard"},   {bcMaxVan, "MaxVan"},
                   {bcRedeCompras, "RedeCompras"}, {bcVR, "VR"},
                   {bcTicket, "Ticket"}};
  for (const auto& b : bandeiras) EXPECT_EQ(BandeiraCartaoToDescStr(b.bandeira), b.texto);

  EXPECT_EQ(indProcToDescrStr(ipSEFAZ), "SEFAZ");
  EXPECT_EQ(indProcToDescrStr(ipJusticaEstadual), "JUSTIÇA ESTADUAL");
  EXPECT_EQ(indProcToDescrStr(ipCONFAZ), "CONFAZ");

  // Two expected texts per row, one for each side of the wording change. These four read the same
  // in both versions; the two that differ are checked in the freight test above.
  const struct {
    TpcnModalidadeFrete modalidade;
    const char* ate310;
    const char* em400;
  } fretes[] = {{mfContaTerceiros, "2 - TERCEIROS", "2 - TERCEIROS"},
                {mfProprioRemetente, "3 - PROP/REMT", "3 - PROP/REMT"},
                {mfProprioDestinatario, "4 - PROP/DEST", "4 - PROP/DEST"},
                {mfSemFrete, "9 - SEM FRETE", "9 - SEM FRETE"}};
  for (const auto& f : fretes) {
    EXPECT_EQ(modFreteToDesStr(f.modalidade, ve200), f.ate310);
    EXPECT_EQ(modFreteToDesStr(f.modalidade, ve400), f.em400);
  }

  // Restriction texts keep a single digit, whereas colour, species, type and fuel texts pad theirs
  // to two, as in "01-AMARELO" for "1".
  EXPECT_EQ(VeiculosRestricaoStr(1), "1-ALIENAÇÃO FIDUCIÁRIA");
  EXPECT_EQ(VeiculosRestricaoStr(3), "3-RESERVA DE DOMÍNIO");
  EXPECT_EQ(VeiculosRestricaoStr(4), "4-PENHOR DE VEÍCULOS");
  EXPECT_EQ(VeiculosCorDENATRANStr("1"), "01-AMARELO");
  EXPECT_EQ(VeiculosCorDENATRANStr("7"), "07-GRENÁ");
  EXPECT_EQ(VeiculosCorDENATRANStr("10"), "10-PRATA");
  EXPECT_EQ(VeiculosCorDENATRANStr("16"), "16-FANTASIA");
  EXPECT_EQ(VeiculosEspecieStr(1), "01-PASSAGEIRO");
  EXPECT_EQ(VeiculosEspecieStr(5), "05-TRAÇÃO");
  EXPECT_EQ(VeiculosTipoStr(1), "01-BICICLETA");
  EXPECT_EQ(VeiculosTipoStr(7), "07-MICROONIBUS");
  EXPECT_EQ(VeiculosTipoStr(14), "14-CAMINHÃO");
  EXPECT_EQ(VeiculosTipoStr(16), "16-CARRO DE MÃO");
  EXPECT_EQ(VeiculosTipoStr(22), "22-CHASSI/PLATAFORMA");
  EXPECT_EQ(VeiculosCombustivelStr("1"), "01-ÁLCOOL");
  EXPECT_EQ(VeiculosCombustivelStr("6"), "06-ELETRICO/F INTERNA");
  EXPECT_EQ(VeiculosCombustivelStr("10"), "10-DIESEL / GNC");
  EXPECT_EQ(VeiculosCombustivelStr("11"), "11-VIDE CAMPO OBSERVAÇÃO");
  EXPECT_EQ(VeiculosCombustivelStr("18"), "18-GASOLINA/ELÉTRICO");
  EXPECT_EQ(VeiculosCondicaoStr(cvAcabado), "1-ACABADO");
  EXPECT_EQ(VeiculosCondicaoStr(cvInacabado), "2-INACABADO");
  EXPECT_EQ(VeiculosTipoOperStr(toVendaConcessionaria), "1-VENDA CONCESSIONÁRIA");
  EXPECT_EQ(VeiculosTipoOperStr(toVendaDireta), "3-VENDA DIRETA");
  EXPECT_EQ(ArmaTipoStr(taUsoPermitido), "0-USO PERMITIDO");
}

}  // namespace
}  // namespace fiscal
