#pragma once
// The cheque dialog: a series of pre-dated cheques with the same payee, amount and place, dated
// one, two, ... calendar months after "Vencimento 1", previewed as the cheque report (printing
// and PDF from the preview). Nothing is stored.

#include <string>
#include <vector>

#include "app/frm_cad_mod.h"
#include "app/labels/relatorio_cheque.h"

class Ui;
namespace platform::report {
class FontTable;
class PreviewPort;
}  // namespace platform::report

class FrmCadCheque : public FrmCadMod {
 public:
  // `preview` shows the report; none: nothing is shown.
  FrmCadCheque(AppContext& ctx, Ui& ui, const platform::report::FontTable& fontes,
               platform::report::PreviewPort* preview);

  // More cheques than this in one series is surely a mistyped quantity.
  static constexpr int kMaxCheques = 1000;

  std::string edtNominal;     // "Nominal : "
  std::string edtValor;       // "valor"
  std::string edtQuantidade;  // "Quant."
  std::string edtLocal;       // "Local: "
  std::string edtData;        // "Vencimento 1"

  std::vector<Cheque> RxMemoryData1;

  void FormCreate() override;
  // "ok": builds the series and previews it. A quantity that is not a whole number, an amount or
  // a date that cannot be read shows a message and builds nothing.
  void gerarSerie();

 private:
  Ui& ui_;
  const platform::report::FontTable& fontes_;
  platform::report::PreviewPort* preview_;
};
