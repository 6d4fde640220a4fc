/*
 * Gives the group writers one shared way to send fields to the XML writer. The constructor derives
 * the number formats from the note's layout version once, and the field routines then pass each
 * value on to G, after adjusting text or choosing a percentage format. Date-times and forcing
 * options are instead resolved from the note's state and environment and returned to the caller.
 */
#include "fiscal/nfe/nfe_w_contexto.h"

#include "fiscal/nfe/nfe_w_texto.h"
#include "fiscal/vocabulary/state_table.h"
#include "fiscal/vocabulary/time_zone_conf.h"
#include "platform/text.h"

namespace fiscal::nfe {

// Members initialise in declaration order, so Versao and Usar_tcDe4 must stay declared before the
// formats that read them.
ContextoNFeW::ContextoNFeW(Gerador& gerador, NFe& nfe_, const NFeWOpcoes& opcoes)
    : G(gerador),
      nfe(nfe_),
      Opcoes(opcoes),
      Versao(nfe_.infNFe.Versao),
      Usar_tcDe4(Versao >= 3.1),
      FormatoValor4ou2(Usar_tcDe4 ? tcDe4 : tcDe2),
      FormatoValor10ou4(Versao >= 2.0 ? tcDe10 : tcDe4) {}

void ContextoNFeW::Str(std::string_view ID, std::string_view TAG, int min, int max, int ocorrencias,
                       std::string_view valor, std::string_view descricao) {
  G.wCampo(tcStr, ID, TAG, min, max, ocorrencias, AjustarTextoLayout(valor, texto_), descricao);
}

void ContextoNFeW::Campo(TpcnTipoCampo tipo, std::string_view ID, std::string_view TAG, int min, int max,
                         int ocorrencias, const ValorCampo& valor, std::string_view descricao) {
  G.wCampo(tipo, ID, TAG, min, max, ocorrencias, valor, descricao);
}

void ContextoNFeW::Pct(std::string_view ID, std::string_view TAG, int ocorrencias, const ValorCampo& valor,
                       std::string_view descricao) {
  G.wCampo(FormatoValor4ou2, ID, TAG, 1, Usar_tcDe4 ? 7 : 5, ocorrencias, valor, descricao);
}

void ContextoNFeW::Ocorrencias(std::string_view ID, std::string_view TAG, std::string_view descricao,
                               int quantidade, int limite) {
  // The limit itself is allowed: with a limit of 120, 120 entries pass and 121 raise the alert.
  if (quantidade > limite) G.wAlerta(ID, TAG, descricao, std::string(kMsgOcorrencias) + std::to_string(limite));
}

std::string ContextoNFeW::DataHoraZonada(const DataHoraFuso& dataHora) const {
  return platform::formatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", dataHora) +
         FusoParaEscrever(dataHora, CUFtoUF(nfe.Ide.cUF));
}

bool ContextoNFeW::Forcar(TForcarGeracaoTag opcao) const {
  switch (opcao) {
    case fgtSempre: return true;
    case fgtSomenteProducao: return nfe.Ide.tpAmb == taProducao;
    case fgtSomenteHomologacao: return nfe.Ide.tpAmb == taHomologacao;
    case fgtNunca: break;
  }
  return false;
}

}  // namespace fiscal::nfe
