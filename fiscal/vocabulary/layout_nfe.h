#pragma once
// How the NF-e family names its own machinery: tax-authority services (TLayOut) and their names in
// the address table, request and event schemas with their file-name stems, the document model,
// the layout and QR-code versions, the note's purpose, the component's status, and the NF-e
// reading of event-type codes.

#include <string>
#include <string_view>

#include "fiscal/vocabulary/tp_evento.h"

namespace fiscal {

enum TLayOut : int {
  LayNfeRecepcao, LayNfeRetRecepcao, LayNfeCancelamento, LayNfeInutilizacao, LayNfeConsulta,
  LayNfeStatusServico, LayNfeCadastro, LayNFeCCe, LayNFeEvento, LayNFeEventoAN,
  LayNFeConsNFeDest, LayNFeDownloadNFe, LayNfeAutorizacao, LayNfeRetAutorizacao,
  LayAdministrarCSCNFCe, LayDistDFeInt, LayNFCeEPEC, LayNFeURLQRCode, LayURLConsultaNFe,
  LayURLConsultaNFCe
};

enum TSchemaNFe : int {
  schErro, schNfe, schcancNFe, schInutNFe, schEnvCCe, schEnvEventoCancNFe, schEnvConfRecebto,
  schEnvEPEC, schconsReciNFe, schconsSitNFe, schconsStatServ, schconsCad, schenvEvento,
  schconsNFeDest, schdownloadNFe, schretEnviNFe, schadmCscNFCe, schdistDFeInt, scheventoEPEC,
  schCancSubst, schPedProrrog1, schPedProrrog2, schCanPedProrrog1, schCanPedProrrog2,
  schManifDestConfirmacao, schManifDestCiencia, schManifDestDesconhecimento,
  schManifDestOperNaoRealizada, schCompEntrega, schCancCompEntrega, schAtorInteressadoNFe,
  schInsucessoEntregaNFe, schCancInsucessoEntregaNFe, schConcFinanceira, schCancConcFinanceira
};

enum TpcnModeloDF : int { moNFe, moNFCe };
enum TpcnVersaoDF : int { ve200, ve300, ve310, ve400 };
enum TpcnVersaoQrCode : int { veqr000, veqr100, veqr200 };
enum TpcnFinalidadeNFe : int { fnNormal, fnComplementar, fnAjuste, fnDevolucao };  // finNFe

// Status of the fiscal-document component while an operation runs.
enum TStatusFyxoNFe : int {
  stIdle, stNFeStatusServico, stNFeRecepcao, stNFeRetRecepcao, stNFeConsulta, stNFeCancelamento,
  stNFeInutilizacao, stNFeRecibo, stNFeCadastro, stNFeEmail, stNFeCCe, stNFeEvento,
  stConsNFeDest, stDownloadNFe, stAdmCSCNFCe, stDistDFeInt, stEnvioWebService
};

// Service name in the address table; "" for the three URL members. "RecepcaoEvento" reads back as
// LayNFeEventoAN, the last of its three rows.
std::string LayOutToServico(TLayOut t);
TLayOut ServicoToLayOut(bool& ok, std::string_view s);
// Schema of a service's request; schErro for the URL members.
TSchemaNFe LayOutToSchema(TLayOut t);
// Schema file-name stem: the member name without "sch" ("Nfe", "consReciNFe").
std::string SchemaNFeToStr(TSchemaNFe t);
// Event schema stem ("e110111"); "" for the members that are not event schemas.
std::string SchemaEventoToStr(TSchemaNFe t);

std::string ModeloDFToStr(TpcnModeloDF t);
TpcnModeloDF StrToModeloDF(bool& ok, std::string_view s);
// "NFCe" for moNFCe, "NFe" for any other value.
std::string ModeloDFToPrefixo(TpcnModeloDF t);

std::string VersaoDFToStr(TpcnVersaoDF t);
double VersaoDFToDbl(TpcnVersaoDF t);  // 0 outside the members
// Below 3.0: ve200; below 3.1: ve300; below 4.0: ve310; else ve400. Not a number: ve310, ok false.
TpcnVersaoDF DblToVersaoDF(bool& ok, double d);

std::string VersaoQrCodeToStr(TpcnVersaoQrCode t);
double VersaoQrCodeToDbl(TpcnVersaoQrCode t);  // 0 outside the members

std::string FinNFeToStr(TpcnFinalidadeNFe t);
TpcnFinalidadeNFe StrToFinNFe(bool& ok, std::string_view s);

// The NF-e reading of an event code; registered under "NFe" in the event-type registry. "110112"
// reads as teCancSubst; a code without a row gives teNaoMapeado with ok false.
TpcnTpEvento StrToTpEventoNFe(bool& ok, std::string_view s);

}  // namespace fiscal
