#pragma once
// The notes browse: the notes of one type (sales -1, quotes 0, purchases 1) of the current month,
// newest first; a search by number or through the notes filter dialog; a note opened, deleted
// with its instalments and stock movements, a quote turned into a sale, a note reprinted on the
// receipt printer, and the footer of the day's sales per payment type. The grid holds a page of
// notes at a time and reads on as it scrolls; the footer counts the day's notes on the server.

#include <string>

#include "app/frm_vis_mod.h"
#include "app/notes/relatorio_vendas.h"
#include "platform/datetime.h"

class FrmVisNotaCompra : public FrmVisMod {
 public:
  // `impressos` prints the reprint and the footer; none: those print nothing.
  FrmVisNotaCompra(AppContext& ctx, Ui& ui, int notatipo, ImpressosVendas* impressos = nullptr);

  static constexpr int kPagina = 100;

  const int notatipo;
  std::string edtNumNota;  // "Nº Nota"
  platform::Date dataRodape;
  std::string lblRodape;
  bool Devolucao1Enabled = false;

  void FormCreate() override;
  void FormShow();
  void novo() override;
  void abrir() override;
  void excluir() override;
  void pesquisar() override;

  // The number box takes digits, backspace, tab, line feed and Enter only.
  static bool edtNumNotaAceita(char tecla);
  void btnPesquisaNumeroClick();

  // "Gerar Nota de Saida" is offered on quotes only.
  bool podeGerarNotaDeSaida() const;
  void gerarNotaDeSaida();
  void imprimirNota();

  void TotalizaRodape();
  void dataRodapeChange(const platform::Date& d);
  void btnPrintRodapeClick();

  // The filter dialog's values applied to the list, as "Pesquisar em tela" does.
  void aplicarFiltro(const FiltroNotas& filtro);

 private:
  int tipoNota() const;
  void abrirNota(const WindowArgs& args, long long notaId);
  ImpressosVendas* impressos_;
};
