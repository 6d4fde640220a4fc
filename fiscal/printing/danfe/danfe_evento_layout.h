#pragma once
// The event report on A4 portrait: the header with the event's name, the note's identification
// taken from the access key, the event and its result, the justification, the issuer and the
// recipient when the note is at hand, the conditions (or the event's description) and the
// correction text.

#include "fiscal/nfe/nfe.h"
#include "fiscal/printing/danfe/campos_relatorio.h"
#include "fiscal/printing/danfe/evento_impressao.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfe_rl.h"
#include "platform/report/band_report.h"
#include "platform/report/font_table.h"

#include <string>

namespace fiscal::printing {

// The name printed for an event type; "NOME DO EVENTO" for a type the report does not know.
std::string nomeDoEvento(TpcnTpEvento tipo);

// Which blocks of the report print for an event type (with or without a note at hand).
struct BlocosEvento {
  bool justificativa = true;
  bool condicoes = true;
  bool correcao = true;          // the correction band with its box
  bool legendaCorrecao = true;   // the "CORREÇÃO" caption under the conditions
  bool marcaAteDestinatario = false;  // the watermark centres down to the recipient's band
};
BlocosEvento blocosEvento(TpcnTpEvento tipo);

// Identification of the note read from its access key: model, series, "000.000.123", "MM/AA".
struct IdentificacaoChave {
  std::string modelo, serie, numero, mesAno;
};
IdentificacaoChave identificacaoDaChave(const std::string& chNFe);

class DanfeEventoLayout {
 public:
  // `nfe` may be null: the issuer and recipient blocks are then left out.
  DanfeEventoLayout(const FyxoNFeDANFeRL& printer, const EventoImpressao& evento, const nfe::NFe* nfe,
                    const platform::report::FontTable& fonts);
  void montar(platform::report::BandReport& report);

 private:
  void criarBandas(platform::report::BandReport& r);
  void preencher(platform::report::BandReport& r);
  void condicoes(platform::report::BandReport& r);
  void ajustarAlturas(platform::report::BandReport& r);
  void marcaDagua(platform::report::BandReport& r);
  platform::report::Element& rotulo(platform::report::Band& band, std::string nome, double x, double y, double largura,
                                    double altura, std::string texto, int tag,
                                    platform::report::Align alinhamento = platform::report::Align::Left);
  void celula(platform::report::Band& band, double y, double x, double largura, const std::string& legenda,
              const std::string& valor);
  void pessoa(platform::report::Band& band, const std::string& prefixo);

  const FyxoNFeDANFeRL& p_;
  const EventoImpressao& e_;
  const nfe::NFe* n_;
  const platform::report::FontTable& fonts_;
  platform::report::Units units_;
  CamposRelatorio campos_;
};

}  // namespace fiscal::printing
