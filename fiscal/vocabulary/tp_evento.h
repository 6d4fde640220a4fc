#pragma once
// Event types (tpEvento) shared by every document family, their six-digit codes and descriptions,
// and the registry through which a reader of distributed documents converts the event code of a
// named document family (every family reads codes back through its own table).

#include <string>
#include <string_view>
#include <vector>

namespace fiscal {

// Event types of every document family, in declaration order (ordinals are stored).
enum TpcnTpEvento : int {
  teNaoMapeado, teCCe, teCancelamento, teManifDestConfirmacao, teManifDestCiencia,
  teManifDestDesconhecimento, teManifDestOperNaoRealizada, teEncerramento, teEPEC,
  teInclusaoCondutor, teMultiModal, teRegistroPassagem, teRegistroPassagemBRId, teEPECNFe,
  teRegistroCTe, teRegistroPassagemNFeCancelado, teRegistroPassagemNFeRFID, teCTeCancelado,
  teMDFeCancelado, teVistoriaSuframa, tePedProrrog1, tePedProrrog2, teCanPedProrrog1,
  teCanPedProrrog2, teEventoFiscoPP1, teEventoFiscoPP2, teEventoFiscoCPP1, teEventoFiscoCPP2,
  teRegistroPassagemNFe, teConfInternalizacao, teCTeAutorizado, teMDFeAutorizado, tePrestDesacordo,
  teGTV, teMDFeAutorizado2, teNaoEmbarque, teMDFeCancelado2, teMDFeAutorizadoComCTe,
  teRegPasNfeProMDFe, teRegPasNfeProMDFeCte, teRegPasAutMDFeComCte, teCancelamentoMDFeAutComCTe,
  teAverbacaoExportacao, teAutCteComplementar, teCancCteComplementar, teCTeSubstituicao,
  teCTeAnulacao, teLiberacaoEPEC, teLiberacaoPrazoCanc, teAutorizadoRedespacho,
  teautorizadoRedespIntermed, teAutorizadoSubcontratacao, teautorizadoServMultimodal, teCancSubst,
  teAlteracaoPoltrona, teComprEntrega, teCancComprEntrega, teInclusaoDFe, teAutorizadoSubstituicao,
  teAutorizadoAjuste, teLiberacaoPrazoCancelado, tePagamentoOperacao, teExcessoBagagem,
  teEncerramentoFisco, teComprEntregaNFe, teCancComprEntregaNFe, teAtorInteressadoNFe,
  teComprEntregaCTe, teCancComprEntregaCTe, teConfirmaServMDFe, teAlteracaoPagtoServMDFe,
  teCancPrestDesacordo, teInsucessoEntregaCTe, teCancInsucessoEntregaCTe, teInsucessoEntregaNFe,
  teCancInsucessoEntregaNFe, teConcFinanceira, teCancConcFinanceira, teRegistroPassagemMDFe
};

// The six-digit code of a member ("-99999" for teNaoMapeado). Seven codes stand for two members
// each; both members of such a pair write the same code.
std::string TpEventoToStr(TpcnTpEvento t);
// The member's short description, the name of its events folder ("CCe", "Cancelamento"); "" for
// the members without one.
std::string TpEventoToDescStr(TpcnTpEvento t);

// Event-type converter registry, filled when the program starts (the NF-e family registers
// StrToTpEventoNFe under "NFE") and only read afterwards.
using TStrToTpEvento = TpcnTpEvento (*)(bool& ok, std::string_view s);

struct TStrToTpEventoDFe {
  TStrToTpEvento StrToTpEventoMethod;
  std::string NomeDFe;  // upper-cased family name
};

// The registry itself. Its first use registers the NF-e converter.
std::vector<TStrToTpEventoDFe>& StrToTpEventoDFeList();
// Adds a converter under the upper-cased family name; a name already registered keeps its first
// converter.
void RegisterStrToTpEventoDFe(TStrToTpEvento AConvertProcedure, std::string_view ADFe);
// Converts through the converter registered under `aDFe` (any case). No such family: teNaoMapeado,
// and `ok` is left as it was.
TpcnTpEvento StrToTpEventoDFe(bool& ok, std::string_view s, std::string_view aDFe);

}  // namespace fiscal
