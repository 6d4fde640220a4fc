/*
 * Prepares the list of open, unpaid notes: after the base class's own setup come the three parts
 * of the SELECT and the columns, which must be in place before abreqry opens the list.
 */
#include "app/admin/frm_vis_comanda.h"

void FrmVisComanda::FormCreate() {
  FrmVisMod::FormCreate();
  // The inner join drops a note whose CADASTRO_ID matches no row of cadastro.
  comandoCampos =
      "select n.NUM_NOTA, n.DATA, c.NOME, n.NOTA_ID, n.VALOR from  nota n join cadastro c on (n.CADASTRO_ID = "
      "c.CADASTRO_ID)";
  comandowhere = "where n.ABERTO = 'S' and n.pago = 'N'";
  comandoorder = "order by n.data desc, n.num_nota desc";
  colunas = {{"DATA", "DATA"}, {"NUM_NOTA", "NUM_NOTA"}, {"VALOR", "VALOR", false, "#,##0.00"}, {"NOME", "NOME"}};
  abreqry();
}

void FrmVisComanda::abreqry() {
  locat = 0;
  abrirLista();
}

void FrmVisComanda::FormClose(ModalResult&) { DtsModelo.clear(); }

const std::vector<const char*>& FrmVisComanda::menuPesquisar() {
  static const std::vector<const char*> m = {"Abertas", "Concluidas", "Todas", "Dia", "Mes", "Ano"};
  return m;
}
