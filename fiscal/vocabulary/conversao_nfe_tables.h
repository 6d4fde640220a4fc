/*
 * Holds the constant data that the NF-e and NFC-e converters search, each array pairing the texts
 * of one layout field with the members of its enumeration. A reader scans the codes and a writer
 * scans the members of the same array, so one row serves both directions. Codes are plain text
 * tied to members by the row alone, which is why gaps and odd orders need no filler. The guide
 * types are the exception: there the position itself is the ordinal.
 */
#pragma once
// Code tables of the NF-e and NFC-e layout. Row order matters: a code without a row reads as the
// FIRST row's member, and when a code or a member stands in several rows the LAST of them wins
// (code_table.h). Three tables pair the empty code with 255, a field that is not informed.

#include <string_view>

#include "fiscal/vocabulary/code_table.h"
#include "fiscal/vocabulary/conversao_nfe.h"

namespace fiscal::tabelas {

// The enumerations have a fixed `int` underlying type, so casting 255 is well defined and allowed
// in a constant table although no member has that value. The type must be given explicitly, since
// there is no argument to deduce it from.
template <typename E>
inline constexpr E naoInformado = static_cast<E>(ValorNaoInformado);

// The empty row is a real match: "" gives ipNenhum with `ok` true, while "7" gives ipVista with
// `ok` false. Moving the empty row to the front would change what unknown codes return.
inline constexpr CodeRow<TpcnIndicadorPagamento> Indpag[] = {
    {"0", ipVista}, {"1", ipPrazo}, {"2", ipOutras}, {"", ipNenhum}};

inline constexpr CodeRow<TpcnDeterminacaoBaseIcms> ModBC[] = {
    {"0", dbiMargemValorAgregado}, {"1", dbiPauta}, {"2", dbiPrecoTabelado},
    {"3", dbiValorOperacao}, {"", dbiNenhum}};

// The last row lets absence survive a round trip: "" reads as 255 and 255 is written as "".
// Without it an empty field would read as dbisPrecoTabelado with `ok` false.
inline constexpr CodeRow<TpcnDeterminacaoBaseIcmsST> ModBCST[] = {
    {"0", dbisPrecoTabelado}, {"1", dbisListaNegativa}, {"2", dbisListaPositiva},
    {"3", dbisListaNeutra}, {"4", dbisMargemValorAgregado}, {"5", dbisPauta},
    {"6", dbisValordaOperacao}, {"", naoInformado<TpcnDeterminacaoBaseIcmsST>}};

// Codes between the rows are unknown: "13" returns mdiTaxi with `ok` false.
inline constexpr CodeRow<TpcnMotivoDesoneracaoICMS> MotDesICMS[] = {
    {"1", mdiTaxi}, {"2", mdiDeficienteFisico}, {"3", mdiProdutorAgropecuario},
    {"4", mdiFrotistaLocadora}, {"5", mdiDiplomaticoConsular}, {"6", mdiAmazoniaLivreComercio},
    {"7", mdiSuframa}, {"8", mdiVendaOrgaosPublicos}, {"9", mdiOutros},
    {"10", mdiDeficienteCondutor}, {"11", mdiDeficienteNaoCondutor}, {"12", mdiOrgaoFomento},
    {"16", mdiOlimpiadaRio2016}, {"90", mdiSolicitadoFisco},
    {"", naoInformado<TpcnMotivoDesoneracaoICMS>}};

// The leading zero is part of the code: "1" does not match "01" and falls back to ipi00 with `ok`
// false.
inline constexpr CodeRow<TpcnCstIpi> CSTIPI[] = {
    {"00", ipi00}, {"49", ipi49}, {"50", ipi50}, {"99", ipi99}, {"01", ipi01},
    {"02", ipi02}, {"03", ipi03}, {"04", ipi04}, {"05", ipi05}, {"51", ipi51},
    {"52", ipi52}, {"53", ipi53}, {"54", ipi54}, {"55", ipi55}};

inline constexpr CodeRow<TpcnIndicadorProcesso> IndProc[] = {
    {"0", ipSEFAZ}, {"1", ipJusticaFederal}, {"2", ipJusticaEstadual},
    {"3", ipSecexRFB}, {"4", ipCONFAZ}, {"9", ipOutros}};

// crtRegimeNormal stands in two rows: read from either, written as the later "3".
inline constexpr CodeRow<TpcnCRT> CRT[] = {
    {"", crtRegimeNormal}, {"1", crtSimplesNacional}, {"2", crtSimplesExcessoReceita},
    {"3", crtRegimeNormal}, {"4", crtMEI}};

// There is no empty row, so an absent indicator reads as itNaoSomaTotalNFe with `ok` false.
inline constexpr CodeRow<TpcnIndicadorTotal> IndTot[] = {
    {"0", itNaoSomaTotalNFe}, {"1", itSomaTotalNFe}};

// Letter case is ignored when reading, so "2b" gives ECFModRef2B, which is written back as "2B".
// An unknown "2E" falls back to ECFModRefVazio and would be written as the empty code.
inline constexpr CodeRow<TpcnECFModRef> ECFModRef[] = {
    {"", ECFModRefVazio}, {"2B", ECFModRef2B}, {"2C", ECFModRef2C}, {"2D", ECFModRef2D}};

inline constexpr CodeRow<TpcnISSQNcSitTrib> ISSQNcSitTrib[] = {
    {"", ISSQNcSitTribVazio}, {"N", ISSQNcSitTribNORMAL}, {"R", ISSQNcSitTribRETIDA},
    {"S", ISSQNcSitTribSUBSTITUTA}, {"I", ISSQNcSitTribISENTA}};

inline constexpr CodeRow<TpcnDestinoOperacao> DestinoOperacao[] = {
    {"1", doInterna}, {"2", doInterestadual}, {"3", doExterior}};

inline constexpr CodeRow<TpcnConsumidorFinal> ConsumidorFinal[] = {
    {"0", cfNao}, {"1", cfConsumidorFinal}};

inline constexpr CodeRow<TpcnPresencaComprador> PresencaComprador[] = {
    {"0", pcNao}, {"1", pcPresencial}, {"2", pcInternet}, {"3", pcTeleatendimento},
    {"4", pcEntregaDomicilio}, {"5", pcPresencialForaEstabelecimento}, {"9", pcOutros}};

// The search runs through all rows, so "20" to "22" are found just as well after "99". Only the
// first place matters here, as it decides the fallback, fpDinheiro.
inline constexpr CodeRow<TpcnFormaPagamento> FormaPagamento[] = {
    {"01", fpDinheiro}, {"02", fpCheque}, {"03", fpCartaoCredito}, {"04", fpCartaoDebito},
    {"05", fpCreditoLoja}, {"10", fpValeAlimentacao}, {"11", fpValeRefeicao},
    {"12", fpValePresente}, {"13", fpValeCombustivel}, {"14", fpDuplicataMercantil},
    {"15", fpBoletoBancario}, {"16", fpDepositoBancario}, {"17", fpPagamentoInstantaneo},
    {"18", fpTransfBancario}, {"19", fpProgramaFidelidade}, {"90", fpSemPagamento},
    {"98", fpRegimeEspecial}, {"99", fpOutro}, {"20", fpPagamentoInstantaneoEstatico},
    {"21", fpCreditoEmLojaPorDevolucao}, {"22", fpFalhaHardware}};

// An unknown brand such as "28" returns bcVisa with `ok` false, neither bcOutros nor 255; a caller
// that wants one of those for unknown codes has to choose it itself.
inline constexpr CodeRow<TpcnBandeiraCartao> BandeiraCartao[] = {
    {"01", bcVisa}, {"02", bcMasterCard}, {"03", bcAmericanExpress}, {"04", bcSorocred},
    {"05", bcDinersClub}, {"06", bcElo}, {"07", bcHipercard}, {"08", bcAura},
    {"09", bcCabal}, {"10", bcAlelo}, {"11", bcBanesCard}, {"12", bcCalCard},
    {"13", bcCredz}, {"14", bcDiscover}, {"15", bcGoodCard}, {"16", bcGreenCard},
    {"17", bcHiper}, {"18", bcJcB}, {"19", bcMais}, {"20", bcMaxVan},
    {"21", bcPolicard}, {"22", bcRedeCompras}, {"23", bcSodexo}, {"24", bcValeCard},
    {"25", bcVerocheque}, {"26", bcVR}, {"27", bcTicket}, {"99", bcOutros},
    {"", naoInformado<TpcnBandeiraCartao>}};

// Codes carry no leading zero, unlike those of the payment tables: "01" matches nothing here.
inline constexpr CodeRow<TpcnTipoViaTransp> TipoViaTransp[] = {
    {"1", tvMaritima}, {"2", tvFluvial}, {"3", tvLacustre}, {"4", tvAerea},
    {"5", tvPostal}, {"6", tvFerroviaria}, {"7", tvRodoviaria}, {"8", tvConduto},
    {"9", tvMeiosProprios}, {"10", tvEntradaSaidaFicta}, {"11", tvCourier},
    {"12", tvEmMaos}, {"13", tvPorReboque}};

inline constexpr CodeRow<TpcnTipoIntermedio> TipoIntermedio[] = {
    {"1", tiContaPropria}, {"2", tiContaOrdem}, {"3", tiEncomenda}};

inline constexpr CodeRow<TpcnindISS> IndISS[] = {
    {"1", iiExigivel}, {"2", iiNaoIncidencia}, {"3", iiIsencao}, {"4", iiExportacao},
    {"5", iiImunidade}, {"6", iiExigSuspDecisaoJudicial}, {"7", iiExigSuspProcessoAdm}};

// "4" has no row and returns taEmpresaEmitente with `ok` false.
inline constexpr CodeRow<TpcnTipoAutor> TipoAutor[] = {
    {"1", taEmpresaEmitente}, {"2", taEmpresaDestinataria}, {"3", taEmpresa},
    {"5", taFisco}, {"6", taRFB}, {"9", taOutros}};

inline constexpr CodeRow<TpcnIndOperacao> IndOperacao[] = {
    {"1", ioConsultaCSC}, {"2", ioNovoCSC}, {"3", ioRevogaCSC}};

// With the empty row first, an unknown code such as "2" falls back to ispNenhum, and writing that
// back gives "" instead of the original text.
inline constexpr CodeRow<TIndSomaPISST> IndSomaPISST[] = {
    {"", ispNenhum}, {"0", ispPISSTNaoCompoe}, {"1", ispPISSTCompoe}};

inline constexpr CodeRow<TIndSomaCOFINSST> IndSomaCOFINSST[] = {
    {"", iscNenhum}, {"0", iscCOFINSSTNaoCompoe}, {"1", iscCOFINSSTCompoe}};

// The "0" row stands last, so an unknown code returns toVendaConcessionaria and not toOutros.
inline constexpr CodeRow<TpcnTipoOperacao> TpOP[] = {
    {"1", toVendaConcessionaria}, {"2", toFaturamentoDireto}, {"3", toVendaDireta},
    {"0", toOutros}};

inline constexpr CodeRow<TpcnCondicaoVeiculo> CondVeic[] = {
    {"1", cvAcabado}, {"2", cvInacabado}, {"3", cvSemiAcabado}};

inline constexpr CodeRow<TpcnTipoArma> TpArma[] = {{"0", taUsoPermitido}, {"1", taUsoRestrito}};

inline constexpr CodeRow<TpcnIndEscala> IndEscala[] = {
    {"S", ieRelevante}, {"N", ieNaoRelevante}, {"", ieNenhum}};

inline constexpr CodeRow<TpcnModalidadeFrete> ModFrete[] = {
    {"0", mfContaEmitente}, {"1", mfContaDestinatario}, {"2", mfContaTerceiros},
    {"3", mfProprioRemetente}, {"4", mfProprioDestinatario}, {"9", mfSemFrete}};

// The empty row is last here, so an unknown "2" returns taNaoPermite with `ok` false; IndIntermed
// below has it first and returns iiSemOperacao for the same text.
inline constexpr CodeRow<TAutorizacao> Autorizacao[] = {
    {"0", taNaoPermite}, {"1", taPermite}, {"", taNaoInformar}};

inline constexpr CodeRow<TindIntermed> IndIntermed[] = {
    {"", iiSemOperacao}, {"0", iiOperacaoSemIntermediador}, {"1", iiOperacaoComIntermediador}};

// These codes have two digits: "8" misses "08" and returns taNenhum, the same member as an empty
// field, but with `ok` false.
inline constexpr CodeRow<TtpAto> TpAto[] = {
    {"", taNenhum}, {"08", taTermoAcordo}, {"10", taRegimeEspecial},
    {"12", taAutorizacaoEspecifica}, {"14", taAjusteSNIEF}, {"15", taConvenioICMS}};

inline constexpr CodeRow<TindImport> IndImport[] = {{"0", iiNacional}, {"1", iiImportado}};

// Only "1" and "9" are known; "2" returns motTranspColetivo with `ok` false.
inline constexpr CodeRow<TmotRedAdRem> MotRedAdRem[] = {
    {"1", motTranspColetivo}, {"9", motOutros}};

inline constexpr CodeRow<TtpMotivo> TpMotivo[] = {
    {"1", tmNaoEncontrado}, {"2", tmRecusa}, {"3", tmInexistente}, {"4", tmOutro}};

// Index table of the guide types, one code per member in declaration order.
inline constexpr std::string_view TtpGuiaArrayStrings[] = {"", "1", "2", "3", "4", "5", "6", "7"};

}  // namespace fiscal::tabelas
