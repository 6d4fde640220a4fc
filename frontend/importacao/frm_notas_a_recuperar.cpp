/*
 * Lists the notes the books lack and recovers the chosen one. FormCreate and each success go
 * through listar, which refills notas and keeps itemIndex within it. Both buttons end in recuperar
 * and differ only in whether a picked file is passed to nr::recuperar. A refusal shows its reason
 * and leaves the list and the counter as they were.
 */
#include "frontend/importacao/frm_notas_a_recuperar.h"

#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"
#include "frontend/dados/pastas_fiscais.h"

namespace nr = frontend::notas_a_recuperar;

void FrmNotasARecuperar::FormCreate() {
  FrmCadMod::FormCreate();
  lblCaptionForm = kTitulo;
  listar();
  if (notas.empty()) ui_.message(kNenhuma);
}

void FrmNotasARecuperar::listar() {
  notas = nr::listar(ctx.dmDb);
  // Recovering the last line moves the choice up: index 2 with two notes left becomes 1. An
  // emptied list gives -1, which recuperar refuses.
  if (itemIndex >= static_cast<int>(notas.size())) itemIndex = static_cast<int>(notas.size()) - 1;
  if (itemIndex < 0 && !notas.empty()) itemIndex = 0;
}

const std::vector<std::string>& FrmNotasARecuperar::colunas() {
  static const std::vector<std::string> c = {"Número", "Série", "Modelo", "Chave", "Origem", "XML no banco"};
  return c;
}

std::vector<std::string> FrmNotasARecuperar::linha(size_t i) const {
  const nr::NotaARecuperar& n = notas.at(i);
  // Without a key the number is only where the search starts: 120 shows as "a partir de 120".
  const std::string numero = n.chave.empty() ? "a partir de " + std::to_string(n.numero) : std::to_string(n.numero);
  return {numero,           std::to_string(n.serie), std::to_string(n.modelo), n.chave.empty() ? "?" : n.chave,
          nr::textoOrigem(n.origem), n.documento ? "Sim" : "Não"};
}

void FrmNotasARecuperar::BtnGravarClick() { recuperar(false); }

void FrmNotasARecuperar::abrirArquivoClick() { recuperar(true); }

void FrmNotasARecuperar::recuperar(bool doArquivo) {
  // Recording a note as authorised is the level-1 user's, checked at each act as at the opening.
  if (!niveis_acesso::permitir(ui_, ctx.usuario, janela::FrmNotasARecuperar)) return;
  if (itemIndex < 0 || itemIndex >= static_cast<int>(notas.size())) {
    ui_.message(kEscolha, Ui::Icon::Warning);
    return;
  }
  // A copy, not a reference: listar replaces notas below, and the closing message still reads
  // escolhida.serie.
  const nr::NotaARecuperar escolhida = notas[static_cast<size_t>(itemIndex)];
  std::optional<std::filesystem::path> arquivo;
  if (doArquivo) {
    // The dialog opens on the station's documents folder, where its notes are filed.
    const auto escolhido = ui_.pickOpenFile(kTituloDialogo, kFiltro, frontend::pastas::Docs().string());
    if (!escolhido) return;
    arquivo = *escolhido;
  }
  nr::Recuperacao r;
  {
    BusyCursor ampulheta(ui_);
    r = nr::recuperar(fctx_, escolhida, arquivo);
  }
  if (!r.recuperada) {
    ui_.message(r.motivo, Ui::Icon::Warning);
    return;
  }
  ++recuperadas;
  listar();
  ui_.message("NFC-e nº " + std::to_string(r.numero) + ", série " + std::to_string(escolhida.serie) + " recuperada.");
}
