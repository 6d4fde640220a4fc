/*
 * Offers a list of lines to choose from and hands back the position of the chosen one.
 */
#include "frontend/vis/frm_numeracao_livre.h"

#include "app/ui.h"

void FrmNumeracaoLivre::FormCreate() {
  FrmCadMod::FormCreate();
  lblCaptionForm = kTitulo;
}

void FrmNumeracaoLivre::BtnGravarClick() {
  if (itemIndex < 0 || itemIndex >= static_cast<int>(lstFaixas.size())) {
    ui_.message(kEscolha, Ui::Icon::Warning);
    return;
  }
  FrmCadMod::BtnGravarClick();
}

void FrmNumeracaoLivre::preencher(const WindowArgs& args) {
  lstFaixas.clear();
  const std::string linhas = args.text("linhas");
  size_t inicio = 0;
  // "a\nb\n" gives two entries: a final line break adds none, but an empty line in between is
  // kept.
  while (inicio < linhas.size()) {
    size_t fim = linhas.find('\n', inicio);
    if (fim == std::string::npos) fim = linhas.size();
    lstFaixas.push_back(linhas.substr(inicio, fim - inicio));
    inicio = fim + 1;
  }
  if (args.has("titulo")) lblCaptionForm = args.text("titulo");
  itemIndex = lstFaixas.empty() ? -1 : 0;
}

// The index counts from zero in the order of `linhas`, which the opener needs to map it back.
WindowArgs FrmNumeracaoLivre::resultado() const { return {{"faixa", std::to_string(itemIndex)}}; }
