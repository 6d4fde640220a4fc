#pragma once
// The browsers' "Numeração não utilizada": the period's unused numbers, one range a line, over the
// record editor's buttons, "Inutilizar" (which hands the chosen range back to the browser, to be
// voided through "Inutilizar Numeração") and "Fechar".

#include <string>
#include <vector>

#include "app/frm_cad_mod.h"
#include "app/window_args.h"

class Ui;

class FrmNumeracaoLivre : public FrmCadMod {
 public:
  FrmNumeracaoLivre(AppContext& contexto, Ui& operador) : FrmCadMod(contexto), ui_(operador) {}

  static constexpr const char* kTitulo = "Numeração não utilizada";
  static constexpr const char* kEscolha = "Escolha na lista a faixa a inutilizar.";

  std::vector<std::string> lstFaixas;  // one range a line
  int itemIndex = -1;                  // the range chosen; -1 none

  void FormCreate() override;
  // "Inutilizar": without a range chosen, kEscolha and the window stays open.
  void BtnGravarClick() override;
  // The browser's lines ("linhas", one a line; "titulo" the period's caption).
  void preencher(const WindowArgs& args);
  // What the browser reads after "Inutilizar": "faixa", the chosen line's index.
  WindowArgs resultado() const;

 private:
  Ui& ui_;
};
