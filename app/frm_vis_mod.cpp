#include "app/frm_vis_mod.h"

#include <stdexcept>

#include "app/dm_db.h"
#include "app/ui.h"

void FrmVisMod::FormCreate() {
  locate.clear();
  locat = 0;
  // Deleting is for level 1 ("Total") users only.
  BtnExcluirEnabled = ctx.usuario.sPermiID == "1";
}

void FrmVisMod::BtnAlterarClick() {
  if (!temRegistro()) throw std::runtime_error("Não foi encontrado nenhum registro para ser alterado");
}

void FrmVisMod::BtnExcluirClick() {
  if (!temRegistro()) throw std::runtime_error("Não foi encontrado nenhum registro para ser excluído");
}

void FrmVisMod::abrirLista() {
  BusyCursor busy(ui);
  linhaAtual = -1;
  try {
    consulta_grade::abrir(DtsModelo, ctx.dmDb.SqlConnection(),
                          comandoCampos + " " + comandowhere + " " + comandoorder, valoresWhere);
  } catch (...) {
    changed();
    throw;
  }
  if (temRegistro()) linhaAtual = 0;
  if (locat > 0) {
    int linha = consulta_grade::localizar(DtsModelo, locate, QVariant(locat));
    if (linha >= 0) linhaAtual = linha;
  }
  changed();
}

QVariant FrmVisMod::campo(const std::string& nome) const {
  return consulta_grade::valor(DtsModelo, linhaAtual, nome);
}
