/*
 * Holds the constant rows through which the NF-e conversions pair enumeration members with codes,
 * schemas and version numbers. CodeRow tables link a text to a member, and MapRow tables link a
 * member to another value. Row order matters where a text repeats, since "RecepcaoEvento" has to
 * read back as the last of its three members. SchemaNFeNomes carries no members and follows the
 * declaration order of TSchemaNFe, so a member inserted there needs its name at the same place
 * here. Members left out of a table get the fallback of the function that looks them up.
 */
#pragma once
// Tables of the NF-e family's services, schemas, models, versions and event codes.

#include <string_view>

#include "fiscal/vocabulary/code_table.h"
#include "fiscal/vocabulary/layout_nfe.h"

namespace fiscal::tabelas {

// Service names of the address table, the first 17 members; three members share "RecepcaoEvento".
inline constexpr CodeRow<TLayOut> LayOutServico[] = {
    {"NfeRecepcao", LayNfeRecepcao},
    {"NfeRetRecepcao", LayNfeRetRecepcao},
    {"NfeCancelamento", LayNfeCancelamento},
    {"NfeInutilizacao", LayNfeInutilizacao},
    {"NfeConsultaProtocolo", LayNfeConsulta},
    {"NfeStatusServico", LayNfeStatusServico},
    {"NfeConsultaCadastro", LayNfeCadastro},
    {"RecepcaoEvento", LayNFeCCe},
    {"RecepcaoEvento", LayNFeEvento},
    {"RecepcaoEvento", LayNFeEventoAN},
    {"NfeConsultaDest", LayNFeConsNFeDest},
    {"NfeDownloadNF", LayNFeDownloadNFe},
    {"NfeAutorizacao", LayNfeAutorizacao},
    {"NfeRetAutorizacao", LayNfeRetAutorizacao},
    {"AdministrarCSCNFCe", LayAdministrarCSCNFCe},
    {"NFeDistribuicaoDFe", LayDistDFeInt},
    {"EventoEPEC", LayNFCeEPEC}};

// Schema of each service's request; the URL members have none (schErro).
inline constexpr MapRow<TLayOut, TSchemaNFe> LayOutSchema[] = {
    {LayNfeRecepcao, schNfe},
    {LayNfeRetRecepcao, schconsReciNFe},
    {LayNfeCancelamento, schcancNFe},
    {LayNfeInutilizacao, schInutNFe},
    {LayNfeConsulta, schconsSitNFe},
    {LayNfeStatusServico, schconsStatServ},
    {LayNfeCadastro, schconsCad},
    {LayNFeCCe, schenvEvento},
    {LayNFeEvento, schenvEvento},
    {LayNFeEventoAN, schenvEvento},
    {LayNFeConsNFeDest, schconsNFeDest},
    {LayNFeDownloadNFe, schdownloadNFe},
    {LayNfeAutorizacao, schNfe},
    {LayNfeRetAutorizacao, schretEnviNFe},
    {LayAdministrarCSCNFCe, schadmCscNFCe},
    {LayDistDFeInt, schdistDFeInt},
    {LayNFCeEPEC, scheventoEPEC}};

// Member names of TSchemaNFe in declaration order; the file-name stem drops the leading "sch".
inline constexpr std::string_view SchemaNFeNomes[] = {
    "schErro", "schNfe", "schcancNFe", "schInutNFe", "schEnvCCe", "schEnvEventoCancNFe",
    "schEnvConfRecebto", "schEnvEPEC", "schconsReciNFe", "schconsSitNFe", "schconsStatServ",
    "schconsCad", "schenvEvento", "schconsNFeDest", "schdownloadNFe", "schretEnviNFe",
    "schadmCscNFCe", "schdistDFeInt", "scheventoEPEC", "schCancSubst", "schPedProrrog1",
    "schPedProrrog2", "schCanPedProrrog1", "schCanPedProrrog2", "schManifDestConfirmacao",
    "schManifDestCiencia", "schManifDestDesconhecimento", "schManifDestOperNaoRealizada",
    "schCompEntrega", "schCancCompEntrega", "schAtorInteressadoNFe", "schInsucessoEntregaNFe",
    "schCancInsucessoEntregaNFe", "schConcFinanceira", "schCancConcFinanceira"};

// Event schema stems: "e" and the event code.
inline constexpr CodeRow<TSchemaNFe> SchemaEvento[] = {
    {"e110110", schEnvCCe},
    {"e110111", schcancNFe},
    {"e110112", schCancSubst},
    {"e110140", schEnvEPEC},
    {"e111500", schPedProrrog1},
    {"e111501", schPedProrrog2},
    {"e111502", schCanPedProrrog1},
    {"e111503", schCanPedProrrog2},
    {"e210200", schManifDestConfirmacao},
    {"e210210", schManifDestCiencia},
    {"e210220", schManifDestDesconhecimento},
    {"e210240", schManifDestOperNaoRealizada},
    {"e110130", schCompEntrega},
    {"e110131", schCancCompEntrega},
    {"e110150", schAtorInteressadoNFe},
    {"e110192", schInsucessoEntregaNFe},
    {"e110193", schCancInsucessoEntregaNFe},
    {"e110750", schConcFinanceira},
    {"e110751", schCancConcFinanceira}};

// Codes and members are both unique, so ModeloDFToStr and StrToModeloDF can share the table. The
// "NFe" and "NFCe" prefixes are not taken from here: ModeloDFToPrefixo would give a further model
// "NFe".
inline constexpr CodeRow<TpcnModeloDF> ModeloDF[] = {{"55", moNFe}, {"65", moNFCe}};

// The texts keep two decimals, so ve310 is "3.10" and not "3.1". A version added here also needs
// its row in VersaoDFNumero, or VersaoDFToDbl returns 0 for it.
inline constexpr CodeRow<TpcnVersaoDF> VersaoDF[] = {
    {"2.00", ve200}, {"3.00", ve300}, {"3.10", ve310}, {"4.00", ve400}};

// 3.0, 3.1 and 4.0 are also the lower bounds in DblToVersaoDF, written as the same literals, so a
// number taken from this table reads back as its own member. Changing one side alone would break
// that: with 3.05 here, ve310 would read back as ve300.
inline constexpr MapRow<TpcnVersaoDF, double> VersaoDFNumero[] = {
    {ve200, 2.0}, {ve300, 3.0}, {ve310, 3.1}, {ve400, 4.0}};

// The text is a bare digit, unlike the two decimals of VersaoDF: veqr200 is written "2", not
// "2.00".
inline constexpr CodeRow<TpcnVersaoQrCode> VersaoQrCode[] = {
    {"0", veqr000}, {"1", veqr100}, {"2", veqr200}};

// The 0.0 of veqr000 equals the fallback of VersaoQrCodeToDbl, so a result of 0 does not tell that
// member from a value without a row.
inline constexpr MapRow<TpcnVersaoQrCode, double> VersaoQrCodeNumero[] = {
    {veqr000, 0.0}, {veqr100, 1.0}, {veqr200, 2.0}};

// The codes start at 1 while the enumeration starts at 0: fnDevolucao has the value 3 and the code
// "4". Convert through FinNFeToStr and StrToFinNFe, since a cast would be off by one.
inline constexpr CodeRow<TpcnFinalidadeNFe> FinNFe[] = {
    {"1", fnNormal}, {"2", fnComplementar}, {"3", fnAjuste}, {"4", fnDevolucao}};

// How the NF-e family reads event codes back. Every code is the one TpEventoToStr writes for the
// same member, so these members read back as written; "110112" is teCancSubst here, never
// teEncerramento.
inline constexpr CodeRow<TpcnTpEvento> TpEventoNFe[] = {
    {"-99999", teNaoMapeado},
    {"110110", teCCe},
    {"110111", teCancelamento},
    {"110112", teCancSubst},
    {"110140", teEPECNFe},
    {"111500", tePedProrrog1},
    {"111501", tePedProrrog2},
    {"111502", teCanPedProrrog1},
    {"111503", teCanPedProrrog2},
    {"210200", teManifDestConfirmacao},
    {"210210", teManifDestCiencia},
    {"210220", teManifDestDesconhecimento},
    {"210240", teManifDestOperNaoRealizada},
    {"610600", teRegistroCTe},
    {"610614", teMDFeAutorizadoComCTe},
    {"790700", teAverbacaoExportacao},
    {"990900", teVistoriaSuframa},
    {"990910", teConfInternalizacao},
    {"110180", teComprEntrega},
    {"610554", teRegPasAutMDFeComCte},
    {"610510", teRegPasNfeProMDFe},
    {"610615", teCancelamentoMDFeAutComCTe},
    {"610610", teMDFeAutorizado},
    {"110130", teComprEntregaNFe},
    {"110131", teCancComprEntregaNFe},
    {"110150", teAtorInteressadoNFe},
    {"610130", teComprEntregaCTe},
    {"610131", teCancComprEntregaCTe},
    {"610601", teCTeCancelado},
    {"110192", teInsucessoEntregaNFe},
    {"110193", teCancInsucessoEntregaNFe},
    {"610514", teRegPasNfeProMDFeCte},
    {"610500", teRegistroPassagemNFe},
    {"110750", teConcFinanceira},
    {"110751", teCancConcFinanceira},
    {"510630", teRegistroPassagemMDFe},
};

}  // namespace fiscal::tabelas
