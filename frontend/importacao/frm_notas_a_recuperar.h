#pragma once
// "Notas a recuperar" (the NFC-e list's popup, level 1): the NFC-e the authority holds authorised
// that the books lack, one a line (number, series, model, key, where it is known from, whether the
// archive holds its document), over "Recuperar" (the archive's document), "Abrir arquivo" (the
// operator's file, which must carry the chosen note's key) and "Fechar". A recovered note leaves the
// list; the window stays open for the next.

#include <string>
#include <vector>

#include "app/frm_cad_mod.h"
#include "frontend/fiscal_context.h"
#include "frontend/importacao/notas_a_recuperar.h"

class Ui;

class FrmNotasARecuperar : public FrmCadMod {
 public:
  FrmNotasARecuperar(FiscalContext& fctx, Ui& operador) : FrmCadMod(fctx.app), fctx_(fctx), ui_(operador) {}

  static constexpr const char* kTitulo = frontend::notas_a_recuperar::kTitulo;
  static constexpr const char* kTituloDialogo = "Abrir arquivo";
  static constexpr const char* kFiltro = "xml nfe (*.xml)";
  static constexpr const char* kEscolha = "Escolha na lista a nota a recuperar.";
  static constexpr const char* kNenhuma = "Não há notas a recuperar.";

  std::vector<frontend::notas_a_recuperar::NotaARecuperar> notas;
  int itemIndex = -1;  // the line chosen; -1 none
  int recuperadas = 0;

  // Reads the list; an empty list is told at once.
  void FormCreate() override;
  // "Recuperar": the chosen note from the archive's document.
  void BtnGravarClick() override;
  // "Abrir arquivo": the chosen note from a file the operator picks.
  void abrirArquivoClick();

  // The list's columns, in order.
  static const std::vector<std::string>& colunas();
  std::vector<std::string> linha(size_t i) const;

 private:
  void listar();
  void recuperar(bool doArquivo);
  FiscalContext& fctx_;
  Ui& ui_;
};
