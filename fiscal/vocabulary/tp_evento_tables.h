#pragma once
// Codes and descriptions of the event types. Both tables follow the declaration order of
// TpcnTpEvento.

#include <string_view>

#include "fiscal/vocabulary/code_table.h"
#include "fiscal/vocabulary/tp_evento.h"

namespace fiscal::tabelas {

// One code per member, read at the member's ordinal.
inline constexpr std::string_view TpcnTpEventoString[] = {
    "-99999",  // teNaoMapeado
    "110110",  // teCCe
    "110111",  // teCancelamento
    "210200",  // teManifDestConfirmacao
    "210210",  // teManifDestCiencia
    "210220",  // teManifDestDesconhecimento
    "210240",  // teManifDestOperNaoRealizada
    "110112",  // teEncerramento
    "110113",  // teEPEC
    "110114",  // teInclusaoCondutor
    "110160",  // teMultiModal
    "310620",  // teRegistroPassagem
    "510620",  // teRegistroPassagemBRId
    "110140",  // teEPECNFe
    "610600",  // teRegistroCTe
    "610501",  // teRegistroPassagemNFeCancelado
    "610550",  // teRegistroPassagemNFeRFID
    "610601",  // teCTeCancelado
    "610611",  // teMDFeCancelado
    "990900",  // teVistoriaSuframa
    "111500",  // tePedProrrog1
    "111501",  // tePedProrrog2
    "111502",  // teCanPedProrrog1
    "111503",  // teCanPedProrrog2
    "411500",  // teEventoFiscoPP1
    "411501",  // teEventoFiscoPP2
    "411502",  // teEventoFiscoCPP1
    "411503",  // teEventoFiscoCPP2
    "610500",  // teRegistroPassagemNFe
    "990910",  // teConfInternalizacao
    "000000",  // teCTeAutorizado
    "610610",  // teMDFeAutorizado
    "610110",  // tePrestDesacordo
    "110170",  // teGTV
    "310610",  // teMDFeAutorizado2
    "110115",  // teNaoEmbarque
    "310611",  // teMDFeCancelado2
    "610614",  // teMDFeAutorizadoComCTe
    "610510",  // teRegPasNfeProMDFe
    "610514",  // teRegPasNfeProMDFeCte
    "610554",  // teRegPasAutMDFeComCte
    "610615",  // teCancelamentoMDFeAutComCTe
    "790700",  // teAverbacaoExportacao
    "240130",  // teAutCteComplementar
    "240131",  // teCancCteComplementar
    "240140",  // teCTeSubstituicao
    "240150",  // teCTeAnulacao
    "240160",  // teLiberacaoEPEC
    "240170",  // teLiberacaoPrazoCanc
    "440130",  // teAutorizadoRedespacho
    "440140",  // teautorizadoRedespIntermed
    "440150",  // teAutorizadoSubcontratacao
    "440160",  // teautorizadoServMultimodal
    "110112",  // teCancSubst
    "110116",  // teAlteracaoPoltrona
    "110180",  // teComprEntrega
    "110181",  // teCancComprEntrega
    "110115",  // teInclusaoDFe
    "240140",  // teAutorizadoSubstituicao
    "240150",  // teAutorizadoAjuste
    "240170",  // teLiberacaoPrazoCancelado
    "110116",  // tePagamentoOperacao
    "110117",  // teExcessoBagagem
    "310112",  // teEncerramentoFisco
    "110130",  // teComprEntregaNFe
    "110131",  // teCancComprEntregaNFe
    "110150",  // teAtorInteressadoNFe
    "610130",  // teComprEntregaCTe
    "610131",  // teCancComprEntregaCTe
    "110117",  // teConfirmaServMDFe
    "110118",  // teAlteracaoPagtoServMDFe
    "610111",  // teCancPrestDesacordo
    "110190",  // teInsucessoEntregaCTe
    "110191",  // teCancInsucessoEntregaCTe
    "110192",  // teInsucessoEntregaNFe
    "110193",  // teCancInsucessoEntregaNFe
    "110750",  // teConcFinanceira
    "110751",  // teCancConcFinanceira
    "510630",  // teRegistroPassagemMDFe
};

// The name of a member without its prefix, first letter upper case; teCancSubst has a longer name
// and eleven members (not listed) have none, so their events are kept in the events folder itself.
inline constexpr CodeRow<TpcnTpEvento> TpEventoDescricao[] = {
    {"NaoMapeado", teNaoMapeado},
    {"CCe", teCCe},
    {"Cancelamento", teCancelamento},
    {"ManifDestConfirmacao", teManifDestConfirmacao},
    {"ManifDestCiencia", teManifDestCiencia},
    {"ManifDestDesconhecimento", teManifDestDesconhecimento},
    {"ManifDestOperNaoRealizada", teManifDestOperNaoRealizada},
    {"Encerramento", teEncerramento},
    {"EPEC", teEPEC},
    {"InclusaoCondutor", teInclusaoCondutor},
    {"MultiModal", teMultiModal},
    {"RegistroPassagem", teRegistroPassagem},
    {"RegistroPassagemBRId", teRegistroPassagemBRId},
    {"EPECNFe", teEPECNFe},
    {"RegistroCTe", teRegistroCTe},
    {"RegistroPassagemNFeCancelado", teRegistroPassagemNFeCancelado},
    {"RegistroPassagemNFeRFID", teRegistroPassagemNFeRFID},
    {"CTeCancelado", teCTeCancelado},
    {"MDFeCancelado", teMDFeCancelado},
    {"VistoriaSuframa", teVistoriaSuframa},
    {"PedProrrog1", tePedProrrog1},
    {"PedProrrog2", tePedProrrog2},
    {"CanPedProrrog1", teCanPedProrrog1},
    {"CanPedProrrog2", teCanPedProrrog2},
    {"EventoFiscoPP1", teEventoFiscoPP1},
    {"EventoFiscoPP2", teEventoFiscoPP2},
    {"EventoFiscoCPP1", teEventoFiscoCPP1},
    {"EventoFiscoCPP2", teEventoFiscoCPP2},
    {"RegistroPassagemNFe", teRegistroPassagemNFe},
    {"ConfInternalizacao", teConfInternalizacao},
    {"CTeAutorizado", teCTeAutorizado},
    {"MDFeAutorizado", teMDFeAutorizado},
    {"PrestDesacordo", tePrestDesacordo},
    {"GTV", teGTV},
    {"MDFeAutorizado2", teMDFeAutorizado2},
    {"NaoEmbarque", teNaoEmbarque},
    {"MDFeCancelado2", teMDFeCancelado2},
    {"MDFeAutorizadoComCTe", teMDFeAutorizadoComCTe},
    {"RegPasNfeProMDFe", teRegPasNfeProMDFe},
    {"RegPasNfeProMDFeCte", teRegPasNfeProMDFeCte},
    {"RegPasAutMDFeComCte", teRegPasAutMDFeComCte},
    {"CancelamentoMDFeAutComCTe", teCancelamentoMDFeAutComCTe},
    {"AverbacaoExportacao", teAverbacaoExportacao},
    {"AutCteComplementar", teAutCteComplementar},
    {"CancCteComplementar", teCancCteComplementar},
    {"CTeSubstituicao", teCTeSubstituicao},
    {"CTeAnulacao", teCTeAnulacao},
    {"LiberacaoEPEC", teLiberacaoEPEC},
    {"LiberacaoPrazoCanc", teLiberacaoPrazoCanc},
    {"AutorizadoRedespacho", teAutorizadoRedespacho},
    {"AutorizadoRedespIntermed", teautorizadoRedespIntermed},
    {"AutorizadoSubcontratacao", teAutorizadoSubcontratacao},
    {"AutorizadoServMultimodal", teautorizadoServMultimodal},
    {"CancelamentoPorSubstituicao", teCancSubst},
    {"AlteracaoPoltrona", teAlteracaoPoltrona},
    {"ExcessoBagagem", teExcessoBagagem},
    {"EncerramentoFisco", teEncerramentoFisco},
    {"ComprEntregaNFe", teComprEntregaNFe},
    {"CancComprEntregaNFe", teCancComprEntregaNFe},
    {"AtorInteressadoNFe", teAtorInteressadoNFe},
    {"ComprEntregaCTe", teComprEntregaCTe},
    {"CancComprEntregaCTe", teCancComprEntregaCTe},
    {"CancPrestDesacordo", teCancPrestDesacordo},
    {"InsucessoEntregaCTe", teInsucessoEntregaCTe},
    {"CancInsucessoEntregaCTe", teCancInsucessoEntregaCTe},
    {"ConcFinanceira", teConcFinanceira},
    {"CancConcFinanceira", teCancConcFinanceira},
    {"RegistroPassagemMDFe", teRegistroPassagemMDFe},
};

}  // namespace fiscal::tabelas
