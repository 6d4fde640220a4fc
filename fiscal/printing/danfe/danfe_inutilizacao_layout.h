#pragma once
// The number-voiding report on A4 portrait: the title, the issuer (filled but kept hidden), the
// voided range with its protocol and justification, and the footer.

#include "fiscal/nfe/nfe.h"
#include "fiscal/printing/danfe/campos_relatorio.h"
#include "fiscal/printing/danfe/evento_impressao.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfe_rl.h"
#include "platform/report/band_report.h"
#include "platform/report/font_table.h"

#include <string>

namespace fiscal::printing {

// The footer's right text: the system, " - " and the user; the user alone without a system; a
// credit line when neither is set.
std::string textoSistemaUsuario(const std::string& sistema, const std::string& usuario);

class DanfeInutilizacaoLayout {
 public:
  DanfeInutilizacaoLayout(const FyxoNFeDANFeRL& printer, const InutilizacaoImpressao& inutilizacao,
                          const nfe::NFe* nfe, const platform::report::FontTable& fonts);
  void montar(platform::report::BandReport& report);

 private:
  platform::report::Element& rotulo(platform::report::Band& band, std::string nome, double x, double y, double largura,
                                    double altura, std::string texto, bool negrito = false,
                                    platform::report::Align alinhamento = platform::report::Align::Left);
  void celula(platform::report::Band& band, double y, double x, double largura, const std::string& legenda,
              const std::string& valor, const std::string& texto);

  const FyxoNFeDANFeRL& p_;
  const InutilizacaoImpressao& i_;
  const nfe::NFe* n_;
  platform::report::Units units_;
  CamposRelatorio campos_;
};

}  // namespace fiscal::printing
