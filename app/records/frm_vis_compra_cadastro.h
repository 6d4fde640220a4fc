#pragma once
// The goods one person bought over a period: the items of the person's sales notes and of the
// fiscal documents issued to the person, oldest first (date, then number), a page at a time.

#include <optional>
#include <string>
#include <utility>

#include "app/frm_vis_mod.h"
#include "platform/datetime.h"

class FrmVisCompraCadastro : public FrmVisMod {
 public:
  using FrmVisMod::FrmVisMod;

  static constexpr int kPagina = 100;
  static constexpr int kDiasAbertura = 90;  // the opening period: today and the 89 days before

  long long idcadastro = 0;
  platform::Date dataini, datafim;  // the period the list shows

  void FormCreate() override;
  // Opens on the last 90 days.
  void FormShow();
  // BtnPesquisar "&Pesquisar": the period asked in the browsers' period dialog; a period that
  // starts after it ends is refused and nothing is read.
  void pesquisar() override;

  std::string comandoPagina(int limite) const override;

 private:
  void abrirPeriodo(const platform::Date& inicio, const platform::Date& fim);
  std::string tituloPessoa_;  // "Compras de : NOME", as the people list names the window
};
