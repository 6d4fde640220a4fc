/*
 * Opens the dialog on the current month and, on confirm, either hands the filter back to its
 * opener or runs a report itself. A search ends with OK, and both reports end with Cancel, so the
 * browse reapplies the filter only after a search.
 */
#include "app/notes/frm_fil_nota.h"

#include <QSqlQuery>

#include "app/dm_db.h"
#include "app/notes/relatorio_mensal.h"
#include "app/ui.h"
#include "platform/clock.h"
#include "platform/report/preview/preview_port.h"
#include "platform/report/report_preparer.h"
#include "platform/text.h"

void FrmFilNota::FormCreate() {
  const platform::Date hoje = ctx.clock.today();
  const platform::Date primeiro(hoje.year, hoje.month, 1);
  edtIni = platform::formatDate(primeiro);
  // The month's last day is the first of the next month less one day, whatever the month's length:
  // from 1 April, 1 May less one gives 30 April.
  edtFim = platform::formatDate(primeiro.addMonths(1).addDays(-1));
  QSqlQuery q = ctx.dmDb.session().query("select DESCRICAO from tipopag order by DESCRICAO");
  while (q.next()) tiposPag.push_back(q.value(0).toString().toStdString());
}

void FrmFilNota::BtnGravarClick() {
  // A typed date that is not a date stops here with its message, the dialog still open.
  if (RadioGroup1 >= PesquisarEmTela && RadioGroup1 <= RelatorioMesAno) condicaoFiltro(filtro());
  // Cancel is the default for the reports, for no choice and for an option without a case below;
  // only the on-screen search replaces it.
  modalResult = ModalResult::Cancel;
  switch (RadioGroup1) {
    case PesquisarEmTela:
      modalResult = ModalResult::Ok;
      break;
    case RelatorioDiaMes:
      if (impressos_) impressos_->imprimeRelatorioDiario(filtro());
      break;
    case RelatorioMesAno: {
      auto linhas = relatorioMensal(ctx.dmDb, filtro());
      if (linhas.empty()) {
        ui.message(kSemDadosRelatorio);
        break;
      }
      RelatorioMensal rel(std::move(linhas));
      platform::report::ReportPreparer preparer(fontes_, ctx.clock);
      const auto pronto = preparer.prepare(rel.report);
      if (preview_) {
        platform::report::PreviewOptions opcoes;
        opcoes.caption = "Relatório Anual ";
        opcoes.pdfInfo.title = "Relatório Anual";
        opcoes.printJob.printer = ctx.dmDb.nomeimpressora;
        preview_->preview(pronto, opcoes);
      }
      break;
    }
    default:
      break;
  }
}

WindowArgs FrmFilNota::resultado() const {
  return {{"edtTipoNota", edtTipoNota}, {"edtIni", edtIni}, {"edtFim", edtFim}, {"edtTipoPag", edtTipoPag}};
}
