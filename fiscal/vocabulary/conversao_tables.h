#pragma once
// Code tables of the enumerations shared by the fiscal document families, as the national layout
// writes each code. Row order matters: a code without a row reads as the FIRST row's member, and
// when a code or a member stands in several rows the LAST of them wins (code_table.h).

#include "fiscal/vocabulary/code_table.h"
#include "fiscal/vocabulary/conversao.h"

namespace fiscal::tabelas {

inline constexpr CodeRow<TpcnTipoImpressao> TpImp[] = {
    {"0", tiSemGeracao}, {"1", tiRetrato}, {"2", tiPaisagem},
    {"3", tiSimplificado}, {"4", tiNFCe}, {"5", tiMsgEletronica}};

inline constexpr CodeRow<TpcnTipoEmissao> TpEmis[] = {
    {"1", teNormal}, {"2", teContingencia}, {"3", teSCAN}, {"4", teDPEC}, {"5", teFSDA},
    {"6", teSVCAN}, {"7", teSVCRS}, {"8", teSVCSP}, {"9", teOffLine}};

inline constexpr CodeRow<TpcnTipoAmbiente> TpAmb[] = {{"1", taProducao}, {"2", taHomologacao}};

inline constexpr CodeRow<TpcnProcessoEmissao> ProcEmi[] = {
    {"0", peAplicativoContribuinte}, {"1", peAvulsaFisco}, {"2", peAvulsaContribuinte},
    {"3", peContribuinteAplicativoFisco}};

inline constexpr CodeRow<TpcnTipoNFe> TpNF[] = {{"0", tnEntrada}, {"1", tnSaida}};

inline constexpr CodeRow<TpcnindIEDest> IndIEDest[] = {
    {"1", inContribuinte}, {"2", inIsento}, {"9", inNaoContribuinte}};

inline constexpr CodeRow<TpcnindIncentivo> IndIncentivo[] = {{"1", iiSim}, {"2", iiNao}};

// "0" (no special regime) comes first.
inline constexpr CodeRow<TpcnRegTribISSQN> RegTribISSQN[] = {
    {"0", RTISSNenhum}, {"1", RTISSMicroempresaMunicipal}, {"2", RTISSEstimativa},
    {"3", RTISSSociedadeProfissionais}, {"4", RTISSCooperativa}, {"5", RTISSMEI},
    {"6", RTISSMEEPP}};

inline constexpr CodeRow<TtpIntegra> TpIntegra[] = {
    {"", tiNaoInformado}, {"1", tiPagIntegrado}, {"2", tiPagNaoIntegrado}};

inline constexpr CodeRow<TIndicadorEx> IndicadorEx[] = {
    {"", tieNenhum}, {"1", tieSim}, {"0", tieNao}};

// The empty code (origin not informed) comes last.
inline constexpr CodeRow<TpcnOrigemMercadoria> Orig[] = {
    {"0", oeNacional}, {"1", oeEstrangeiraImportacaoDireta}, {"2", oeEstrangeiraAdquiridaBrasil},
    {"3", oeNacionalConteudoImportacaoSuperior40}, {"4", oeNacionalProcessosBasicos},
    {"5", oeNacionalConteudoImportacaoInferiorIgual40},
    {"6", oeEstrangeiraImportacaoDiretaSemSimilar}, {"7", oeEstrangeiraAdquiridaBrasilSemSimilar},
    {"8", oeNacionalConteudoImportacaoSuperior70}, {"9", oeReservadoParaUsoFuturo}, {"", oeVazio}};

inline constexpr CodeRow<TpcnCstPis> CSTPIS[] = {
    {"01", pis01}, {"02", pis02}, {"03", pis03}, {"04", pis04}, {"05", pis05}, {"06", pis06},
    {"07", pis07}, {"08", pis08}, {"09", pis09}, {"49", pis49}, {"50", pis50}, {"51", pis51},
    {"52", pis52}, {"53", pis53}, {"54", pis54}, {"55", pis55}, {"56", pis56}, {"60", pis60},
    {"61", pis61}, {"62", pis62}, {"63", pis63}, {"64", pis64}, {"65", pis65}, {"66", pis66},
    {"67", pis67}, {"70", pis70}, {"71", pis71}, {"72", pis72}, {"73", pis73}, {"74", pis74},
    {"75", pis75}, {"98", pis98}, {"99", pis99}};

inline constexpr CodeRow<TpcnCstCofins> CSTCOFINS[] = {
    {"01", cof01}, {"02", cof02}, {"03", cof03}, {"04", cof04}, {"05", cof05}, {"06", cof06},
    {"07", cof07}, {"08", cof08}, {"09", cof09}, {"49", cof49}, {"50", cof50}, {"51", cof51},
    {"52", cof52}, {"53", cof53}, {"54", cof54}, {"55", cof55}, {"56", cof56}, {"60", cof60},
    {"61", cof61}, {"62", cof62}, {"63", cof63}, {"64", cof64}, {"65", cof65}, {"66", cof66},
    {"67", cof67}, {"70", cof70}, {"71", cof71}, {"72", cof72}, {"73", cof73}, {"74", cof74},
    {"75", cof75}, {"98", cof98}, {"99", cof99}};

inline constexpr CodeRow<TpcnCSOSNIcms> CSOSNIcms[] = {
    {"", csosnVazio}, {"101", csosn101}, {"102", csosn102}, {"103", csosn103},
    {"201", csosn201}, {"202", csosn202}, {"203", csosn203}, {"300", csosn300},
    {"400", csosn400}, {"500", csosn500}, {"900", csosn900}};

// Suffix of the ICMSSN group element the writer puts each CSOSN in, and that group's field ID.
inline constexpr CodeRow<TpcnCSOSNIcms> CSOSNTagPos[] = {
    {"101", csosn101}, {"102", csosn102}, {"102", csosn103}, {"201", csosn201},
    {"202", csosn202}, {"202", csosn203}, {"102", csosn300}, {"102", csosn400},
    {"500", csosn500}, {"900", csosn900}};

inline constexpr CodeRow<TpcnCSOSNIcms> CSOSNID[] = {
    {"10c", csosn101}, {"10d", csosn102}, {"10d", csosn103}, {"10e", csosn201},
    {"10f", csosn202}, {"10f", csosn203}, {"10d", csosn300}, {"10d", csosn400},
    {"10g", csosn500}, {"10h", csosn900}};

// ICMS CST as written. Members cst01, cst12, cst13, cst14, cst21, cst72, cst73 and cst74 have no
// row in any of the three ICMS tables.
inline constexpr CodeRow<TpcnCSTIcms> CSTICMSEscrita[] = {
    {"", cstVazio}, {"00", cst00}, {"10", cst10}, {"20", cst20}, {"30", cst30}, {"40", cst40},
    {"41", cst41}, {"45", cst45}, {"50", cst50}, {"51", cst51}, {"60", cst60}, {"70", cst70},
    {"80", cst80}, {"81", cst81}, {"90", cst90}, {"90", cstICMSOutraUF}, {"SN", cstICMSSN},
    {"10", cstPart10}, {"90", cstPart90}, {"41", cstRep41}, {"60", cstRep60}, {"02", cst02},
    {"15", cst15}, {"53", cst53}, {"61", cst61}};

// ICMS CST as read: the partition, repasse and other-state members have codes of their own.
inline constexpr CodeRow<TpcnCSTIcms> CSTICMSLeitura[] = {
    {"", cstVazio}, {"00", cst00}, {"10", cst10}, {"20", cst20}, {"30", cst30}, {"40", cst40},
    {"41", cst41}, {"45", cst45}, {"50", cst50}, {"51", cst51}, {"60", cst60}, {"70", cst70},
    {"80", cst80}, {"81", cst81}, {"90", cst90}, {"91", cstICMSOutraUF}, {"SN", cstICMSSN},
    {"10part", cstPart10}, {"90part", cstPart90}, {"41rep", cstRep41}, {"60rep", cstRep60},
    {"02", cst02}, {"15", cst15}, {"53", cst53}, {"61", cst61}};

// Field-ID suffix of the ICMS group the writer puts each CST in (the writer prefixes "N").
inline constexpr CodeRow<TpcnCSTIcms> CSTICMSTagPos[] = {
    {"02", cst00}, {"03", cst10}, {"04", cst20}, {"05", cst30}, {"06", cst40}, {"06", cst41},
    {"06", cst50}, {"07", cst51}, {"08", cst60}, {"09", cst70}, {"10", cst80}, {"11", cst81},
    {"12", cst90}, {"10a", cstPart10}, {"10a", cstPart90}, {"10b", cstRep41}, {"10b", cstRep60},
    {"13", cst02}, {"14", cst15}, {"15", cst53}, {"16", cst61}};

inline constexpr CodeRow<TSituacaoDFe> SituacaoDFe[] = {
    {"1", snAutorizado}, {"2", snDenegado}, {"3", snCancelado}, {"4", snEncerrado}};

inline constexpr CodeRow<TpcteModal> TpModal[] = {
    {"01", mdRodoviario}, {"02", mdAereo}, {"03", mdAquaviario},
    {"04", mdFerroviario}, {"05", mdDutoviario}, {"06", mdMultimodal}};

// Member names of TSchemaDFe, matched without regard to case.
inline constexpr CodeRow<TSchemaDFe> SchemaDFeNomes[] = {
    {"schresNFe", schresNFe}, {"schresEvento", schresEvento}, {"schprocNFe", schprocNFe},
    {"schprocEventoNFe", schprocEventoNFe}, {"schresCTe", schresCTe},
    {"schprocCTe", schprocCTe}, {"schprocCTeOS", schprocCTeOS},
    {"schprocEventoCTe", schprocEventoCTe}, {"schresMDFe", schresMDFe},
    {"schprocMDFe", schprocMDFe}, {"schprocEventoMDFe", schprocEventoMDFe},
    {"schresBPe", schresBPe}, {"schprocBPe", schprocBPe},
    {"schprocEventoBPe", schprocEventoBPe}, {"schprocGTVe", schprocGTVe}};

}  // namespace fiscal::tabelas
