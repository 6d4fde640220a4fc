#pragma once
// The day movement and cash box, opened from the finance list's "Opções". "Movimento do Dia ":
// a day's totals per payment type and direction, narrowed by the direction choice on the rows
// already read. "Caixa": a day's cash (payment type 0) per origin and its balance, with the quick
// entries that add money to the cash or take it out. The window opens on "Vencimentos".

#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/finance/dm_financeiro.h"
#include "app/form_controller.h"
#include "app/origem_lancamento.h"
#include "platform/datetime.h"

class Ui;

class FrmCadMovimentoFinanceiro : public FormController {
 public:
  FrmCadMovimentoFinanceiro(AppContext& contexto, Ui& operador, DmFinanceiro& modulo)
      : ctx(contexto), ui(operador), dm(modulo) {}

  AppContext& ctx;
  Ui& ui;
  DmFinanceiro& dm;

  static constexpr const char* kAbas[] = {"Movimento do Dia ", "Caixa", "Vencimentos", ""};
  static constexpr const char* kDirecoes[] = {"Saida", "Todas", "Entrada"};
  static constexpr const char* kOrigemCaixa = textoDaOrigem(OrigemLancamento::MovimentoCaixa);

  int abaAtiva = 2;  // "Vencimentos"
  platform::Date dataMovimento, dataCaixa;
  int direcao = 0;  // -1 "Saida", 0 "Todas", 1 "Entrada"
  std::string lblTotalCaixa;  // "R$ " + the balance, "#,##0.00"

  // Today on both dates, then both grids.
  void FormCreate();

  void movimentoDoDia();
  void movimentoCaixa();

  void btnAtualizarClick() { movimentoDoDia(); }
  void dataMovimentoChange(const platform::Date& d);
  // The direction choice by its entry: -1, 0 or 1.
  void direcaoChange(int d);
  void dataCaixaChange(const platform::Date& d);
  // "Adicionar Entrada ao Caixa" and "Retirada do Caixa": the quick entry with TIPO 1 or -1.
  void btnEntradaCaixaClick() { lancarCaixa(1); }
  void btnRetiradaCaixaClick() { lancarCaixa(-1); }

  // The day movement's rows the direction choice lets through.
  std::vector<DmFinanceiro::MovimentoDia> movimentoVisivel() const;
  const std::vector<DmFinanceiro::MovimentoDia>& movimentoLido() const { return movimento_; }
  const std::vector<DmFinanceiro::Caixa>& caixa() const { return caixa_; }
  double totalCaixa() const { return totalCaixa_; }

 private:
  void lancarCaixa(int tipo);
  std::vector<DmFinanceiro::MovimentoDia> movimento_;
  std::vector<DmFinanceiro::Caixa> caixa_;
  double totalCaixa_ = 0;
};
