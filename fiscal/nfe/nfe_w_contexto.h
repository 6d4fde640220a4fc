#pragma once
// What the group writers of one NF-e generation share: the field writer, the tree, the writer's
// options, the layout version with the field kinds it selects, the access key, and the few field
// routines every group uses (text made fit for the layout, percentages, zoned date-times, the
// occurrence alert).

#include <string>
#include <string_view>

#include "fiscal/nfe/gerador.h"
#include "fiscal/nfe/nfe.h"
#include "fiscal/nfe/nfe_w_opcoes.h"
#include "platform/text.h"

namespace fiscal::nfe {

// Occurrence of a field: always written (an empty element when empty) or left out when empty.
inline constexpr int kReq = 1;
inline constexpr int kOpt = 0;

// Alert messages of the NF-e writer (exact texts).
inline constexpr std::string_view kMsgOcorrencias = "Número de ocorrências maior que o máximo permitido - Máximo ";
inline constexpr std::string_view kMsgPeriodoInvalido = "Periodo inválido";
inline constexpr std::string_view kMsgModeloInvalido = "Modelo de documento inválido";
inline constexpr std::string_view kMsgValorInvalido = "Valor inválido.";

// Description of the occurrence alerts of the lists inside an item.
inline constexpr std::string_view kDescItem = "Numero do item";

// The small tests the group writers share: an amount above zero, a text of blanks only.
inline bool positivo(Currency v) { return v > Currency(); }
inline bool vazioAparado(std::string_view s) { return platform::trimmed(s).empty(); }

class ContextoNFeW {
 public:
  // Reads the layout version from nfe.infNFe.Versao.
  ContextoNFeW(Gerador& gerador, NFe& nfe, const NFeWOpcoes& opcoes);

  Gerador& G;
  NFe& nfe;
  const NFeWOpcoes& Opcoes;
  const double Versao;                     // infNFe.Versao: 2.00, 3.00, 3.10 or 4.00
  const bool Usar_tcDe4;                   // Versao >= 3.10
  const TpcnTipoCampo FormatoValor4ou2;    // kind of percentages: tcDe4 from 3.10 on, else tcDe2
  const TpcnTipoCampo FormatoValor10ou4;   // kind of unit values: tcDe10 from 2.00 on, else tcDe4
  std::string ChaveNFe;                    // the 44-digit key of this generation
  int IdCSRT = 0;                          // technical responsible's security code and its id
  std::string CSRT;

  // The layout version is at least `minimo` (3.1 for 3.10).
  bool v(double minimo) const { return Versao >= minimo; }

  // A tcStr field whose value is first made fit for the layout's character set.
  void Str(std::string_view ID, std::string_view TAG, int min, int max, int ocorrencias,
           std::string_view valor, std::string_view descricao);
  // Any other field, straight to the field writer.
  void Campo(TpcnTipoCampo tipo, std::string_view ID, std::string_view TAG, int min, int max,
             int ocorrencias, const ValorCampo& valor, std::string_view descricao);
  // A percentage: tcDe4 with size 1-7 from layout 3.10 on, tcDe2 with size 1-5 below.
  void Pct(std::string_view ID, std::string_view TAG, int ocorrencias, const ValorCampo& valor,
           std::string_view descricao);
  void Alerta(std::string_view ID, std::string_view TAG, std::string_view descricao, std::string_view msg) {
    G.wAlerta(ID, TAG, descricao, msg);
  }
  // The occurrence alert naming `limite` when `quantidade` passes it.
  void Ocorrencias(std::string_view ID, std::string_view TAG, std::string_view descricao, int quantidade,
                   int limite);

  // "yyyy-mm-ddThh:nn:ss" followed by the offset the date-time was read with, or, for one the
  // program set, the UTC offset of the issuer's state (Ide.cUF) as the fiscal component's
  // time-zone setting gives it (25 characters).
  std::string DataHoraZonada(const DataHoraFuso& dataHora) const;
  // The forcing option holds for the note's environment.
  bool Forcar(TForcarGeracaoTag opcao) const;

 private:
  std::string texto_;  // the adjusted text of the field being written
};

}  // namespace fiscal::nfe
