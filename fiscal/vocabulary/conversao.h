#pragma once
// Enumerations shared by the fiscal document families and their code converters. Each converter
// pair reads one code table (conversao_tables.h) in both directions; see code_table.h for the
// rules on codes and members without a row. Ordinals are the declaration order below (the
// database stores several of them).

#include <string>
#include <string_view>

namespace fiscal {

// DANFE format (tpImp).
enum TpcnTipoImpressao : int {
  tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica
};
// Emission type (tpEmis).
enum TpcnTipoEmissao : int {
  teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine
};
// Environment (tpAmb).
enum TpcnTipoAmbiente : int { taProducao, taHomologacao };
// Emission process (procEmi).
enum TpcnProcessoEmissao : int {
  peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte, peContribuinteAplicativoFisco
};
// Operation direction (tpNF).
enum TpcnTipoNFe : int { tnEntrada, tnSaida };
// Recipient's state-registration indicator (indIEDest).
enum TpcnindIEDest : int { inContribuinte, inIsento, inNaoContribuinte };
// ISSQN tax incentive (indIncentivo).
enum TpcnindIncentivo : int { iiSim, iiNao };
// Special ISSQN regime (cRegTrib).
enum TpcnRegTribISSQN : int {
  RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais, RTISSCooperativa,
  RTISSMEI, RTISSMEEPP, RTISSNenhum
};
// Card payment integration (tpIntegra).
enum TtpIntegra : int { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };
// Yes / no / absent indicator (indDeduzDeson of the ICMS groups).
enum TIndicadorEx : int { tieNenhum, tieSim, tieNao };
// Origin of goods (orig).
enum TpcnOrigemMercadoria : int {
  oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil,
  oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos,
  oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar,
  oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70,
  oeReservadoParaUsoFuturo, oeVazio
};
// PIS tax situation (CST of the PIS groups).
enum TpcnCstPis : int {
  pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09, pis49, pis50, pis51, pis52,
  pis53, pis54, pis55, pis56, pis60, pis61, pis62, pis63, pis64, pis65, pis66, pis67, pis70,
  pis71, pis72, pis73, pis74, pis75, pis98, pis99
};
// COFINS tax situation (CST of the COFINS groups).
enum TpcnCstCofins : int {
  cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09, cof49, cof50, cof51, cof52,
  cof53, cof54, cof55, cof56, cof60, cof61, cof62, cof63, cof64, cof65, cof66, cof67, cof70,
  cof71, cof72, cof73, cof74, cof75, cof98, cof99
};
// Simples Nacional operation code (CSOSN).
enum TpcnCSOSNIcms : int {
  csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300, csosn400,
  csosn500, csosn900
};
// ICMS tax situation (CST of the ICMS groups).
enum TpcnCSTIcms : int {
  cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70, cst80, cst81, cst90,
  cstPart10, cstPart90, cstRep41, cstVazio, cstICMSOutraUF, cstICMSSN, cstRep60, cst02, cst15,
  cst53, cst61, cst01, cst12, cst13, cst14, cst21, cst72, cst73, cst74
};
// Situation of a distributed document summary (cSitNFe; read only).
enum TSituacaoDFe : int { snAutorizado, snDenegado, snCancelado, snEncerrado };
// Transport mode of a distributed CT-e event (modal; read only).
enum TpcteModal : int {
  mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal
};
// Kind of a document in a distribution reply (schema attribute of docZip; read by name).
enum TSchemaDFe : int {
  schresNFe, schresEvento, schprocNFe, schprocEventoNFe, schresCTe, schprocCTe, schprocCTeOS,
  schprocEventoCTe, schresMDFe, schprocMDFe, schprocEventoMDFe, schresBPe, schprocBPe,
  schprocEventoBPe, schprocGTVe
};

// Kinds of a field value, formatted by the field writer and parsed by the field reader.
enum TpcnTipoCampo : int {
  tcStr, tcInt, tcDat, tcDatHor, tcEsp, tcDe2, tcDe3, tcDe4, tcDe5, tcDe6, tcDe7, tcDe8, tcDe10,
  tcHor, tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe, tcBoolStr, tcStrOrig, tcNumStr, tcInt64,
  tcDe1, tcDatBol
};
// When the NF-e writer writes the Signature element.
enum TpcnTagAssinatura : int { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };
// Settings of the DANFE printing classes.
enum TPosRecibo : int { prCabecalho, prRodape, prEsquerda };
enum TPosReciboLayout : int { prlPadrao, prlBarra };

std::string TpImpToStr(TpcnTipoImpressao t);
TpcnTipoImpressao StrToTpImp(bool& ok, std::string_view s);
std::string TpEmisToStr(TpcnTipoEmissao t);
TpcnTipoEmissao StrToTpEmis(bool& ok, std::string_view s);
std::string TpAmbToStr(TpcnTipoAmbiente t);
TpcnTipoAmbiente StrToTpAmb(bool& ok, std::string_view s);
std::string procEmiToStr(TpcnProcessoEmissao t);
TpcnProcessoEmissao StrToprocEmi(bool& ok, std::string_view s);
std::string tpNFToStr(TpcnTipoNFe t);
TpcnTipoNFe StrToTpNF(bool& ok, std::string_view s);
std::string indIEDestToStr(TpcnindIEDest t);
TpcnindIEDest StrToindIEDest(bool& ok, std::string_view s);
std::string indIncentivoToStr(TpcnindIncentivo t);
TpcnindIncentivo StrToindIncentivo(bool& ok, std::string_view s);
std::string RegTribISSQNToStr(TpcnRegTribISSQN t);
TpcnRegTribISSQN StrToRegTribISSQN(bool& ok, std::string_view s);
std::string tpIntegraToStr(TtpIntegra t);
TtpIntegra StrTotpIntegra(bool& ok, std::string_view s);
std::string TIndicadorExToStr(TIndicadorEx t);
TIndicadorEx StrToTIndicadorEx(bool& ok, std::string_view s);
std::string OrigToStr(TpcnOrigemMercadoria t);
TpcnOrigemMercadoria StrToOrig(bool& ok, std::string_view s);
std::string CSTPISToStr(TpcnCstPis t);
TpcnCstPis StrToCSTPIS(bool& ok, std::string_view s);
std::string CSTCOFINSToStr(TpcnCstCofins t);
TpcnCstCofins StrToCSTCOFINS(bool& ok, std::string_view s);
std::string CSOSNIcmsToStr(TpcnCSOSNIcms t);
TpcnCSOSNIcms StrToCSOSNIcms(bool& ok, std::string_view s);
// Written and read through two different tables (cstPart90 writes "90" and reads from "90part").
std::string CSTICMSToStr(TpcnCSTIcms t);
TpcnCSTIcms StrToCSTICMS(bool& ok, std::string_view s);
TSituacaoDFe StrToSituacaoDFe(bool& ok, std::string_view s);
TpcteModal StrToTpModal(bool& ok, std::string_view s);

// Group suffix of the ICMSSN element and that group's field ID ("" for csosnVazio).
std::string CSOSNToStrTagPos(TpcnCSOSNIcms t);
std::string CSOSNToStrID(TpcnCSOSNIcms t);
// Field-ID suffix of the ICMS group that holds a CST ("" for the members without a group).
std::string CSTICMSToStrTagPos(TpcnCSTIcms t);

// A distribution reply's schema attribute ("resEvento_v1.01.xsd", "procNFe") as a member: the text
// before the first "_", with "sch" put in front unless it already starts with exactly "sch",
// matched against the member names without regard to case. Raises std::runtime_error
// ("\"schX\" não é um valor TSchemaDFe válido.") when no member has that name.
TSchemaDFe StrToSchemaDFe(std::string_view SchemaStr);

}  // namespace fiscal
