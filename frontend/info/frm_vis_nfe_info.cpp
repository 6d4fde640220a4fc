#include "frontend/info/frm_vis_nfe_info.h"

#include <utility>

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
  // The grid's titles in words; the columns stay the table's.
  static const std::pair<const char*, const char*> kColunas[] = {
      {"Número", "NUMERO"},
      {"Natureza da Operação", "NATOP"},
      {"Modelo", "MODELO"},
      {"Série", "SERIE"},
      {"Tipo da NF", "TIPONF"},
      {"Tipo de Emissão", "TIPOEMISSAO"},
      {"Pagamento", "IND_PAG"},
      {"Finalidade", "FINNFE"},
      {"Emitente", "NFE_EMITENTE_ID"},
      {"Alíquota ICMS", "ICMS_ALIQUOTA"},
      {"Alíquota IPI", "IPI_ALIQUOTA"},
      {"Impressão", "TIPOIMPRESSAO"},
      {"Ambiente", "TIPOAMB"}};
  for (const auto& [titulo, campo] : kColunas) colunas.push_back({titulo, campo});
  abrirLista();
}

void FrmVisNfeInfo::abrir() {
  FrmVisMod::abrir();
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
