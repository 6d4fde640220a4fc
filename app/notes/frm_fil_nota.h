#pragma once
// The notes filter dialog ("Pesquisar Notas"): a note type, a period and a payment type, then by
// the chosen option the filter handed back to the browse, the daily sales report on the receipt
// printer, or the monthly sales report previewed.

#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/form_controller.h"
#include "app/notes/relatorio_vendas.h"
#include "app/window_args.h"

class Ui;
namespace platform::report {
class FontTable;
class PreviewPort;
}  // namespace platform::report

class FrmFilNota : public FormController {
 public:
  enum Opcao { Nenhuma = -1, PesquisarEmTela, RelatorioDiaMes, RelatorioMesAno, ImprimirRelatorioPesquisa };

  FrmFilNota(AppContext& contexto, Ui& operador, const platform::report::FontTable& fontes,
             platform::report::PreviewPort* preview, ImpressosVendas* impressos)
      : ctx(contexto), ui(operador), fontes_(fontes), preview_(preview), impressos_(impressos) {}

  AppContext& ctx;
  Ui& ui;
  std::string edtTipoNota = "Entrada";
  std::string edtIni, edtFim;  // "dd/mm/yyyy"
  std::string edtTipoPag;      // a payment type's DESCRICAO, empty for any
  int RadioGroup1 = Nenhuma;
  std::vector<std::string> tiposPag;  // the payment type list's descriptions

  void FormCreate();
  // "Confirmar  ".
  void BtnGravarClick();
  FiltroNotas filtro() const { return {edtTipoNota, edtIni, edtFim, edtTipoPag}; }
  // What the browse reads after an OK.
  WindowArgs resultado() const;

 private:
  const platform::report::FontTable& fontes_;
  platform::report::PreviewPort* preview_;
  ImpressosVendas* impressos_;
};
