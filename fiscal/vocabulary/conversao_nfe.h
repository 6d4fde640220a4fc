/*
 * Declares the NF-e and NFC-e field types and the functions that carry them to and from layout
 * text. A reader takes the text of a field and returns a member, and the matching writer turns
 * that member back into text. The enumerations are unscoped, so their members share one namespace
 * with those of conversao.h and need names that are unique across both. Their underlying type is
 * `int`, which lets a variable hold 255 as well. Ordinals are positions and often differ from the
 * codes, so a cast cannot replace a converter.
 */
#pragma once
// Enumerations of the NF-e and NFC-e layout and their code converters (tables in
// conversao_nfe_tables.h; rules for codes and members without a row in code_table.h). The
// printable texts of the DANFE are in descricoes_nfe.h.

#include <string>
#include <string_view>

namespace fiscal {

// Absence is the last member, ipNenhum; a zero-initialised variable holds ipVista and is written
// "0".
enum TpcnIndicadorPagamento : int { ipVista, ipPrazo, ipOutras, ipNenhum };  // indPag
enum TpcnDeterminacaoBaseIcms : int {                                          // modBC
  dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao, dbiNenhum
};
// modBCST; 255 (ValorNaoInformado) stands for the empty code.
enum TpcnDeterminacaoBaseIcmsST : int {
  // No member stands for absence, so a switch over this type also has to expect 255.
  dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva, dbisListaNeutra,
  dbisMargemValorAgregado, dbisPauta, dbisValordaOperacao
};
// motDesICMS and motDesICMSST; 255 (ValorNaoInformado) stands for the empty code.
enum TpcnMotivoDesoneracaoICMS : int {
  // The code is the ordinal plus one up to mdiOrgaoFomento (11, "12"); after it the codes jump to
  // "16" and "90".
  mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario, mdiFrotistaLocadora,
  mdiDiplomaticoConsular, mdiAmazoniaLivreComercio, mdiSuframa, mdiVendaOrgaosPublicos, mdiOutros,
  mdiDeficienteCondutor, mdiDeficienteNaoCondutor, mdiOrgaoFomento, mdiOlimpiadaRio2016,
  mdiSolicitadoFisco
};
// The order is not numeric: ipi99 has ordinal 3 and ipi01 ordinal 4, so a range of CSTs cannot be
// tested by comparing members.
enum TpcnCstIpi : int {  // CST of the IPI groups
  ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54, ipi55
};
// ipOutros (ordinal 5, code "9") is one letter away from ipOutras of TpcnIndicadorPagamento
// (ordinal 2), and both names are visible throughout the namespace.
enum TpcnIndicadorProcesso : int {  // indProc
  ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipCONFAZ, ipOutros
};
// The code is the ordinal plus one. A zero-initialised variable therefore means
// crtSimplesNacional, whereas an empty code reads as crtRegimeNormal.
enum TpcnCRT : int { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal, crtMEI };
enum TpcnIndicadorTotal : int { itNaoSomaTotalNFe, itSomaTotalNFe };  // indTot
// The empty member comes first, so a zero-initialised value is written as the empty code.
enum TpcnECFModRef : int { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };
enum TpcnISSQNcSitTrib : int {  // cSitTrib
  ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA, ISSQNcSitTribSUBSTITUTA,
  ISSQNcSitTribISENTA
};
enum TpcnDestinoOperacao : int { doInterna, doInterestadual, doExterior };  // idDest
enum TpcnConsumidorFinal : int { cfNao, cfConsumidorFinal };               // indFinal
// Codes equal the ordinals up to 5; pcOutros has ordinal 6 but is written "9".
enum TpcnPresencaComprador : int {                                          // indPres
  pcNao, pcPresencial, pcInternet, pcTeleatendimento, pcEntregaDomicilio,
  pcPresencialForaEstabelecimento, pcOutros
};
// Ordinals do not follow the codes: fpOutro is 17 and written "99", while
// fpPagamentoInstantaneoEstatico is 18 and written "20".
enum TpcnFormaPagamento : int {  // tPag
  fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValeAlimentacao,
  fpValeRefeicao, fpValePresente, fpValeCombustivel, fpDuplicataMercantil, fpBoletoBancario,
  fpDepositoBancario, fpPagamentoInstantaneo, fpTransfBancario, fpProgramaFidelidade,
  fpSemPagamento, fpRegimeEspecial, fpOutro, fpPagamentoInstantaneoEstatico,
  fpCreditoEmLojaPorDevolucao, fpFalhaHardware
};
// tBand; a payment without a brand holds 255 (ValorNaoInformado), written as the empty code.
enum TpcnBandeiraCartao : int {
  // The code is the ordinal plus one, in two digits, up to bcTicket (26, "27"); bcOutros, ordinal
  // 27, is "99".
  bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub, bcElo, bcHipercard, bcAura,
  bcCabal, bcAlelo, bcBanesCard, bcCalCard, bcCredz, bcDiscover, bcGoodCard, bcGreenCard, bcHiper,
  bcJcB, bcMais, bcMaxVan, bcPolicard, bcRedeCompras, bcSodexo, bcValeCard, bcVerocheque, bcVR,
  bcTicket, bcOutros
};
enum TpcnTipoViaTransp : int {  // tpViaTransp
  tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria, tvRodoviaria, tvConduto,
  tvMeiosProprios, tvEntradaSaidaFicta, tvCourier, tvEmMaos, tvPorReboque
};
enum TpcnTipoIntermedio : int { tiContaPropria, tiContaOrdem, tiEncomenda };  // tpIntermedio
enum TpcnindISS : int {                                                     // indISS
  iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade, iiExigSuspDecisaoJudicial,
  iiExigSuspProcessoAdm
};
// No member has the code "4", so taFisco, ordinal 3, is "5" and taOutros, ordinal 5, is "9".
enum TpcnTipoAutor : int {  // tpAutor of events
  taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB, taOutros
};
enum TpcnIndOperacao : int { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };  // indOp (CSC administration)
// Three states are needed because an absent indicator is not the same as an explicit "0". Used as
// a boolean, ispPISSTNaoCompoe (ordinal 1) would count as true.
enum TIndSomaPISST : int { ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe };
enum TIndSomaCOFINSST : int { iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe };
// toOutros has the highest ordinal, 3, and the lowest code, "0".
enum TpcnTipoOperacao : int {  // tpOp of a new vehicle
  toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros
};
enum TpcnCondicaoVeiculo : int { cvAcabado, cvInacabado, cvSemiAcabado };  // condVeic
enum TpcnTipoArma : int { taUsoPermitido, taUsoRestrito };                // tpArma
enum TpcnIndEscala : int { ieRelevante, ieNaoRelevante, ieNenhum };       // indEscala
// Zero is mfContaEmitente, so the absence of freight has to be set explicitly as mfSemFrete
// (ordinal 5, code "9").
enum TpcnModalidadeFrete : int {                                           // modFrete
  mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfProprioRemetente,
  mfProprioDestinatario, mfSemFrete
};
enum TAutorizacao : int { taNaoPermite, taPermite, taNaoInformar };  // tpAutorizacao of events
// Ordinals run one ahead of the codes: iiSemOperacao (0) is empty, iiOperacaoSemIntermediador (1)
// is "0" and iiOperacaoComIntermediador (2) is "1".
enum TindIntermed : int {                                            // indIntermed
  iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador
};
enum TtpAto : int {  // tpAto
  taNenhum, taTermoAcordo, taRegimeEspecial, taAutorizacaoEspecifica, taAjusteSNIEF,
  taConvenioICMS
};
enum TindImport : int { iiNacional, iiImportado };            // indImport
enum TmotRedAdRem : int { motTranspColetivo, motOutros };     // motRedAdRem
enum TtpMotivo : int { tmNaoEncontrado, tmRecusa, tmInexistente, tmOutro };  // delivery failure
// These ordinals index TtpGuiaArrayStrings, so a member inserted or moved here needs the same
// change there, or the codes after it shift.
enum TtpGuia : int {                                                          // tpGuia
  tpgNenhum, tpgGTA, tpgTTA, tpgDTA, tpgATV, tpgPTV, tpgGTV, tpgGuiaFlorestal
};

// Settings without layout codes: DANFE classes, the ISSQN group and the NF-e writer options.
enum TpcnPercentualTributos : int { ptValorProdutos, ptValorNF, ptPersonalizado };
enum TpcnImprimeDescAcrescItem : int { idaiSempre, idaiNunca, idaiComValor };
enum TImprimirUnidQtdeValor : int { iuComercial, iuTributavel, iuComercialETributavel };
enum TpcnInformacoesDePagamento : int { eipNunca, eipAdicionais, eipQuadro };
enum TinfAdcProd : int { infNenhum, infDescricao, infSeparadamente };
enum TpcnTributos : int { trbNenhum, trbNormal, trbSeparadamente };
// iirSim is 0 and iirNao is 1, so the implicit conversion to bool gives false for yes; compare
// with the member instead.
enum TpcnindISSRet : int { iirSim, iirNao };
enum TForcarGeracaoTag : int { fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre };

std::string IndpagToStr(TpcnIndicadorPagamento t);
// `ok` is overwritten on each call, so one flag shared by several reads tells only about the last
// of them. When it is false the returned member looks like a real one, here ipVista.
TpcnIndicadorPagamento StrToIndpag(bool& ok, std::string_view s);
std::string modBCToStr(TpcnDeterminacaoBaseIcms t);
TpcnDeterminacaoBaseIcms StrTomodBC(bool& ok, std::string_view s);
std::string modBCSTToStr(TpcnDeterminacaoBaseIcmsST t);
TpcnDeterminacaoBaseIcmsST StrTomodBCST(bool& ok, std::string_view s);
std::string motDesICMSToStr(TpcnMotivoDesoneracaoICMS t);
TpcnMotivoDesoneracaoICMS StrTomotDesICMS(bool& ok, std::string_view s);
std::string CSTIPIToStr(TpcnCstIpi t);
TpcnCstIpi StrToCSTIPI(bool& ok, std::string_view s);
std::string indProcToStr(TpcnIndicadorProcesso t);
TpcnIndicadorProcesso StrToindProc(bool& ok, std::string_view s);
// crtRegimeNormal is written "3" and read from "3" or the empty code.
std::string CRTToStr(TpcnCRT t);
// "" and "3" give crtRegimeNormal with `ok` true; "7" gives the same member with `ok` false, so
// only the flag reveals an unknown code.
TpcnCRT StrToCRT(bool& ok, std::string_view s);
std::string indTotToStr(TpcnIndicadorTotal t);
TpcnIndicadorTotal StrToindTot(bool& ok, std::string_view s);
std::string ECFModRefToStr(TpcnECFModRef t);
TpcnECFModRef StrToECFModRef(bool& ok, std::string_view s);
std::string ISSQNcSitTribToStr(TpcnISSQNcSitTrib t);
TpcnISSQNcSitTrib StrToISSQNcSitTrib(bool& ok, std::string_view s);
std::string DestinoOperacaoToStr(TpcnDestinoOperacao t);
TpcnDestinoOperacao StrToDestinoOperacao(bool& ok, std::string_view s);
std::string ConsumidorFinalToStr(TpcnConsumidorFinal t);
TpcnConsumidorFinal StrToConsumidorFinal(bool& ok, std::string_view s);
std::string PresencaCompradorToStr(TpcnPresencaComprador t);
TpcnPresencaComprador StrToPresencaComprador(bool& ok, std::string_view s);
std::string FormaPagamentoToStr(TpcnFormaPagamento t);
// Codes are compared as text, not as numbers: "01" and "1" both return fpDinheiro, but "1" does so
// with `ok` false.
TpcnFormaPagamento StrToFormaPagamento(bool& ok, std::string_view s);
std::string BandeiraCartaoToStr(TpcnBandeiraCartao t);
TpcnBandeiraCartao StrToBandeiraCartao(bool& ok, std::string_view s);
std::string TipoViaTranspToStr(TpcnTipoViaTransp t);
TpcnTipoViaTransp StrToTipoViaTransp(bool& ok, std::string_view s);
std::string TipoIntermedioToStr(TpcnTipoIntermedio t);
TpcnTipoIntermedio StrToTipoIntermedio(bool& ok, std::string_view s);
std::string indISSToStr(TpcnindISS t);
TpcnindISS StrToindISS(bool& ok, std::string_view s);
std::string TipoAutorToStr(TpcnTipoAutor t);
TpcnTipoAutor StrToTipoAutor(bool& ok, std::string_view s);
std::string IndOperacaoToStr(TpcnIndOperacao t);
TpcnIndOperacao StrToIndOperacao(bool& ok, std::string_view s);
std::string indSomaPISSTToStr(TIndSomaPISST t);
TIndSomaPISST StrToindSomaPISST(bool& ok, std::string_view s);
std::string indSomaCOFINSSTToStr(TIndSomaCOFINSST t);
TIndSomaCOFINSST StrToindSomaCOFINSST(bool& ok, std::string_view s);
std::string tpOPToStr(TpcnTipoOperacao t);
TpcnTipoOperacao StrTotpOP(bool& ok, std::string_view s);
std::string condVeicToStr(TpcnCondicaoVeiculo t);
TpcnCondicaoVeiculo StrTocondVeic(bool& ok, std::string_view s);
std::string tpArmaToStr(TpcnTipoArma t);
TpcnTipoArma StrTotpArma(bool& ok, std::string_view s);
std::string IndEscalaToStr(TpcnIndEscala t);
TpcnIndEscala StrToIndEscala(bool& ok, std::string_view s);
std::string modFreteToStr(TpcnModalidadeFrete t);
// The empty text is not a code here: it returns mfContaEmitente with `ok` false, so an absent
// field must not be taken for that member.
TpcnModalidadeFrete StrTomodFrete(bool& ok, std::string_view s);
std::string AutorizacaoToStr(TAutorizacao t);
TAutorizacao StrToAutorizacao(bool& ok, std::string_view s);
std::string IndIntermedToStr(TindIntermed t);
TindIntermed StrToIndIntermed(bool& ok, std::string_view s);
std::string tpAtoToStr(TtpAto t);
TtpAto StrTotpAto(bool& ok, std::string_view s);
std::string indImportToStr(TindImport t);
TindImport StrToindImport(bool& ok, std::string_view s);
std::string motRedAdRemToStr(TmotRedAdRem t);
TmotRedAdRem StrTomotRedAdRem(bool& ok, std::string_view s);
std::string tpMotivoToStr(TtpMotivo t);
TtpMotivo StrTotpMotivo(bool& ok, std::string_view s);

// Guide type through its index table. StrToTtpGuia compares exactly (letter case matters) and
// raises EFyxoException ("Valor string inválido para TtpGuia: 8") for a code without an entry.
std::string TtpGuiaToStr(TtpGuia t);
// With no flag to test, a caller reading outside data must be ready for the exception; the empty
// text is valid and gives tpgNenhum.
TtpGuia StrToTtpGuia(std::string_view s);

}  // namespace fiscal
