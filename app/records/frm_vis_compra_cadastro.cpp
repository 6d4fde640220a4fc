#include "app/records/frm_vis_compra_cadastro.h"

#include "app/records/dm_cadastro.h"

void FrmVisCompraCadastro::FormCreate() {
  FrmVisMod::FormCreate();
  colunas = {{"Data", "DATA"},         {"Tipo Nota", "TIPO"}, {"Num. Nota", "NUMERO"},
             {"Mercadoria", "DESCRICAO"}, {"Quant.", "QTD"},  {"Valor", "VALORVENDA"}};
}

void FrmVisCompraCadastro::FormShow() {
  comandoCampos = std::string("select * from (") + DmCadastro::qryMercadoriaCadastro + ") mercadorias";
  comandowhere.clear();
  comandoorder = "order by DATA, NUMERO";
  const QVariant id(static_cast<qlonglong>(idcadastro));
  valoresWhere = {id, id};
  abrirLista();
}
