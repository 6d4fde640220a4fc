/*
 * Turns the dialog's text boxes into a series of monthly cheques and shows it as a report. The
 * boxes are parsed together, the rows go into RxMemoryData1, and the report built from them is
 * prepared and passed to the preview. Unreadable input ends in a message, with the series left
 * empty.
 */
#include "app/labels/frm_cad_cheque.h"

#include <cmath>

#include "app/app_context.h"
#include "app/ui.h"
#include "platform/clock.h"
#include "platform/report/preview/preview_port.h"
#include "platform/report/report_preparer.h"
#include "platform/text.h"
#include "platform/typed_field.h"

#include <cstdint>

FrmCadCheque::FrmCadCheque(AppContext& contexto, Ui& operador, const platform::report::FontTable& fontes,
                           platform::report::PreviewPort* preview)
    : FrmCadMod(contexto), ui_(operador), fontes_(fontes), preview_(preview) {}

void FrmCadCheque::FormCreate() {
  FrmCadMod::FormCreate();
  lblCaptionForm = " Cheque   ";
  edtValor = "0,00";
  edtData = platform::formatDate(ctx.clock.today());
}

void FrmCadCheque::gerarSerie() {
  RxMemoryData1.clear();
  // The boxes by their captions on screen.
  std::optional<int64_t> n;
  std::optional<double> valor;
  std::optional<platform::Date> data;
  try {
    // The first box that fails throws, so one message is shown at a time.
    n = platform::readIntegerField("Quant.", edtQuantidade, INT32_MIN, INT32_MAX);
    valor = platform::readNumberField("valor", edtValor, platform::kPositiveAmount);
    data = platform::readDateField("Vencimento 1", edtData);
  } catch (const platform::FieldError& e) {
    ui_.message(e.what());
    return;
  }
  // This is checked before any row is built. With 10/01 in the box, a quantity of 3 gives 10/02,
  // 10/03 and 10/04.
  if (*n > kMaxCheques) {
    ui_.message("A quantidade de cheques deve ser de no máximo " + std::to_string(kMaxCheques) + ".");
    return;
  }
  // Ascending: one month after "Vencimento 1" first; no cheque carries that date itself.
  for (int k = 1; k <= *n; ++k) RxMemoryData1.push_back({data->addMonths(k), *valor, edtNominal, edtLocal});

  RelatorioCheque relatorio(RxMemoryData1, fontes_);
  const auto pronto = platform::report::ReportPreparer(fontes_, ctx.clock).prepare(relatorio.report);
  // Without a preview the report has still been prepared, and RxMemoryData1 keeps the series.
  if (!preview_) return;
  platform::report::PreviewOptions opcoes;
  opcoes.caption = "Cheque";
  opcoes.pdfInfo.title = "Cheque";
  opcoes.printJob.title = "Cheque";
  preview_->preview(pronto, opcoes);
}
