/*
 * Lists the states' rates and opens the editor for the current one, handing it only the UF. The
 * access check comes first, and the query parts and columns must be set before abrirLista runs.
 */
#include "frontend/info/frm_vis_aliquota_uf.h"

#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"

void FrmVisAliquotaUF::FormCreate() {
  // As the window factory checks the opening, for an opener that makes the window itself.
  niveis_acesso::exigir(ctx.usuario, janela::FrmVisAliquotaUF);
  FrmVisMod::FormCreate();
  lblCaptionForm = "Alíquotas por UF";
  comandoCampos = kQryAliquotas;
  comandowhere.clear();
  comandoorder = "order by UF";
  BtnExcluirEnabled = false;
  colunas = {{"UF", "UF"},
             {"Alíquota interna %", "ALIQ_INTERNA", false, "#,##0.00"},
             {"FCP %", "ALIQ_FCP", false, "#,##0.00"}};
  abrirLista();
}

void FrmVisAliquotaUF::abrir() {
  FrmVisMod::abrir();
  WindowArgs args;
  args.set("uf", campo("UF").toString().toStdString());
  // Taken before the reload and restored only if the new list reaches it: row 26 needs at least 27
  // rows.
  const int linha = linhaAtual;
  if (!ui.openWindow(janela::FrmCadAliquotaUF, args).accepted) return;
  abrirLista();
  if (linha < DtsModelo.rowCount()) linhaAtual = linha;
  changed();
}

void FrmVisAliquotaUF::FormClose(ModalResult& result) {
  FrmVisMod::FormClose(result);
  DtsModelo.clear();
}
