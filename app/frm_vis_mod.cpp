#include "app/frm_vis_mod.h"

#include <algorithm>
#include <stdexcept>

#include "app/dm_db.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"

void FrmVisMod::FormCreate() {
  locate.clear();
  locat = 0;
  // Deleting is for level 1 ("Total") users only.
  BtnExcluirEnabled = !niveis_acesso::recusa(niveis_acesso::acao::Excluir, ctx.usuario.sPermiID);
}

void FrmVisMod::abrir() {
  if (!temRegistro()) throw std::runtime_error("Não foi encontrado nenhum registro para ser alterado");
}

void FrmVisMod::excluir() {
  // Every list's deletion starts here, also where the button is reached other than by a click.
  niveis_acesso::exigir(ctx.usuario, niveis_acesso::acao::Excluir);
  if (!temRegistro()) throw std::runtime_error("Não foi encontrado nenhum registro para ser excluído");
}

void FrmVisMod::abrirLista() {
  BusyCursor busy(ui);
  linhaAtual = -1;
  maisLinhas = false;
  int limite = limiteLinhas;
  try {
    for (;;) {
      consulta_grade::abrir(DtsModelo, ctx.dmDb.SqlConnection(), comandoPagina(limite), valoresWhere);
      maisLinhas = limite > 0 && DtsModelo.rowCount() >= limite;
      if (temRegistro()) linhaAtual = 0;
      if (locat <= 0) break;
      int linha = consulta_grade::localizar(DtsModelo, locate, QVariant(locat));
      if (linha >= 0) {
        linhaAtual = linha;
        break;
      }
      // Not among the rows held: page on (doubling, so a far row costs a few queries) until the
      // row is found or the list ends.
      if (!maisLinhas) break;
      limite *= 2;
    }
  } catch (...) {
    changed();
    throw;
  }
  paginaAtual_ = limite;
  changed();
}

void FrmVisMod::carregarMais() {
  if (!maisLinhas) return;
  BusyCursor busy(ui);
  const int linha = linhaAtual;
  const int limite = std::max(limiteLinhas, paginaAtual_ * 2);
  consulta_grade::abrir(DtsModelo, ctx.dmDb.SqlConnection(), comandoPagina(limite), valoresWhere);
  paginaAtual_ = limite;
  maisLinhas = DtsModelo.rowCount() >= limite;
  linhaAtual = linha < DtsModelo.rowCount() ? linha : (temRegistro() ? 0 : -1);
  changed();
}

std::string FrmVisMod::comandoPagina(int limite) const {
  const std::string sql = comandoCampos + " " + comandowhere + " " + comandoorder;
  return limite > 0 ? sql + " LIMIT " + std::to_string(limite) : sql;
}

QVariant FrmVisMod::campo(const std::string& nome) const {
  return consulta_grade::valor(DtsModelo, linhaAtual, nome);
}
