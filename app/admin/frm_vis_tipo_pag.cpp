/*
 * Lists the payment types and edits them through one shared dataset, qryEditTipopag. Both novo and
 * abrir open it, put it in insert or edit state and hand it to the dialog; only a confirmed result
 * sets locat to the row's id and reads the list again.
 */
#include "app/admin/frm_vis_tipo_pag.h"

#include "app/admin/edicao.h"
#include "app/dm_db.h"
#include "app/dm_financeiro.h"
#include "app/janelas.h"

void FrmVisTipoPag::FormCreate() {
  FrmVisMod::FormCreate();
  lblCaptionForm = "Tipos de Pagamentos";
  comandoCampos = DmFinanceiro::kQryPesTipopag;
  comandowhere.clear();
  comandoorder.clear();
  locate = "TIPOPAG_ID";
  colunas = {{"Descrição do Pagamento", "DESCRICAO"}, {"Max. Parcelas", "PARCELAS"}};
  abrirLista();
}

void FrmVisTipoPag::FormDestroy() { DtsModelo.clear(); }

void FrmVisTipoPag::novo() {
  FrmVisMod::novo();
  EditDataset& q = ctx.dmFinanceiro->qryEditTipopag;
  q.open();
  q.insert();
  // The key is the database's at the insert: another station may add a type meanwhile.
  auto id = edicao::editarNoDialogo(ui, q, janela::FrmCadTipopag, {}, [&] {
    q.setField("TIPO", 1);
    q.setField("IDENTIFICA_CREDIARIO", 0);
  });
  // Without an id there is no new row to show, so the list and locat stay as they were.
  if (!id) return;
  locat = *id;
  abrirLista();
}

void FrmVisTipoPag::abrir() {
  FrmVisMod::abrir();
  const QVariant id = campo("TIPOPAG_ID");
  EditDataset& q = ctx.dmFinanceiro->qryEditTipopag;
  // Reads the chosen row again by its key, so the dialog starts from the stored values and not the
  // list's older ones.
  q.sql = "SELECT * FROM TIPOPAG where tipopag_id= " + id.toString().toStdString();
  q.open();
  if (!q.locate("TIPOPAG_ID", id)) return;
  q.edit();
  if (!edicao::editarNoDialogo(ui, q, janela::FrmCadTipopag)) return;
  locat = id.toLongLong();
  abrirLista();
}
