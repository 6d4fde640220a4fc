/*
 * Keeps one day's movement and one day's cash, each with its own date and rows, for the view to
 * draw. Changing a date reloads only that half, and each load ends in changed().
 */
#include "app/finance/frm_cad_movimento_financeiro.h"

#include "app/janelas.h"
#include "app/ui.h"
#include "platform/clock.h"
#include "platform/text.h"

void FrmCadMovimentoFinanceiro::FormCreate() {
  dataMovimento = dataCaixa = ctx.clock.today();
  abaAtiva = 2;
  direcao = 0;
  movimentoDoDia();
  movimentoCaixa();
}

void FrmCadMovimentoFinanceiro::movimentoDoDia() {
  movimento_ = dm.qryPesMovimentoDia(dataMovimento);
  changed();
}

// Returns a filtered copy and leaves movimento_ whole: with direcao -1, only rows whose tipo is
// exactly "Saida" pass.
std::vector<DmFinanceiro::MovimentoDia> FrmCadMovimentoFinanceiro::movimentoVisivel() const {
  if (direcao == 0) return movimento_;
  const std::string tipo = direcao < 0 ? "Saida" : "Entrada";
  std::vector<DmFinanceiro::MovimentoDia> out;
  for (const auto& m : movimento_)
    if (m.tipo == tipo) out.push_back(m);
  return out;
}

void FrmCadMovimentoFinanceiro::movimentoCaixa() {
  caixa_ = dm.qryCaixa(dataCaixa);
  // Restarts from zero because the balance is summed again on each load: rows of 100 and -30 give
  // 70.
  totalCaixa_ = 0;
  for (const auto& c : caixa_) totalCaixa_ += c.valor;
  lblTotalCaixa = "R$ " + platform::formatFloat("#,##0.00", totalCaixa_);
  changed();
}

void FrmCadMovimentoFinanceiro::dataMovimentoChange(const platform::Date& d) {
  dataMovimento = d;
  movimentoDoDia();
}

void FrmCadMovimentoFinanceiro::direcaoChange(int d) {
  direcao = d < 0 ? -1 : d > 0 ? 1 : 0;
  // The day is read afresh; the choice itself only narrows the rows held.
  movimentoDoDia();
}

void FrmCadMovimentoFinanceiro::dataCaixaChange(const platform::Date& d) {
  dataCaixa = d;
  movimentoCaixa();
}

void FrmCadMovimentoFinanceiro::lancarCaixa(int tipo) {
  const auto r = ui.openWindow(janela::FrmCadFinanRapid, {{"tipo", std::to_string(tipo)}, {"origem", kOrigemCaixa}});
  // A cancelled entry wrote nothing, so the query is skipped. An accepted one is dated today,
  // whatever dataCaixa shows.
  if (r.accepted) movimentoCaixa();
}
