#include "frontend/info/frm_vis_nfe_info.h"

#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"
#include "frontend/dados/dm_nfe.h"

void FrmVisNfeInfo::FormCreate() {
  // The window factory refuses the opening already; an opener that makes the window itself meets
  // the same rule here.
  niveis_acesso::exigir(ctx.usuario, janela::FrmVisNfeInfo);
  FrmVisMod::FormCreate();
  lblCaptionForm = "Informações da NF-e";
  fctx.dmNFE.qryPesNfeInfoSql = DmNFE::kQryPesNfeInfo;
  comandoCampos = fctx.dmNFE.qryPesNfeInfoSql;
  comandowhere.clear();
  comandoorder.clear();
  locate = "NFE_INFO_ID";
  for (const char* campo : {"NUMERO", "NATOP", "MODELO", "SERIE", "TIPONF", "TIPOEMISSAO", "IND_PAG", "FINNFE",
                            "NFE_EMITENTE_ID", "ICMS_ALIQUOTA", "IPI_ALIQUOTA", "TIPOIMPRESSAO", "TIPOAMB"})
    colunas.push_back({campo, campo});
  abrirLista();
}

void FrmVisNfeInfo::BtnAlterarClick() {
  FrmVisMod::BtnAlterarClick();
  WindowArgs args;
  args.set("idnfeinfo", campo("NFE_INFO_ID").toString().toStdString());
  ui.openWindow(janela::FrmCadNfeInfo, args);
  // The list is not refreshed: the row shows its old values until the list reopens.
}

void FrmVisNfeInfo::btnAliquotasUFClick() { ui.openWindow(janela::FrmVisAliquotaUF, {}); }

void FrmVisNfeInfo::FormClose(ModalResult& result) {
  FrmVisMod::FormClose(result);
  DtsModelo.clear();
}
