/*
 * Runs the list of active people and opens the windows that work on the current row. Creating,
 * editing and searching wait for a window's result and, if it was accepted, reload the list
 * through reabrirEm with that person's id in locat. Editing and excluding first pass the row
 * through idPermitido, where 0 means stop. The movement windows need a current row and receive its
 * id and a caption.
 */
#include "app/records/frm_vis_cadastro.h"

#include "app/dm_db.h"
#include "app/janelas.h"
#include "app/ui.h"
#include "platform/db/db_session.h"

void FrmVisCadastro::FormCreate() {
  FrmVisMod::FormCreate();
  lblCaptionForm = "Cadastro de Clientes / Fornecedores";
  locate = "CADASTRO_ID";
  locat = 0;
  // The left join keeps a person whose CIDADE_ID matches no city; nomecidade is then null.
  comandoCampos =
      "select c.*, cd.`CT_NOME` nomecidade from cadastro c left join cidade cd on (c.`CIDADE_ID` = cd.`CT_ID`) ";
  comandowhere = "where ativo = 'S'";
  comandoorder = "order by NOME";
  limiteLinhas = 100;  // a page at a time: the table may hold many thousands of rows
  colunas = {{"Código", "CADASTRO_ID"}, {"Nome", "NOME"},         {"CPF/CNPJ", "CPF_CNPJ"},
             {"Telefone", "TELEFONE"},  {"Cidade", "nomecidade"}, {"Fantasia", "FANTASIA"}};
}

void FrmVisCadastro::reabrirEm(long long id) {
  locat = id;
  abrirLista();
}

// Id 4 shows the message and gives 0, while 5 is returned as it is, so callers test only for 0.
long long FrmVisCadastro::idPermitido() {
  long long id = campo("CADASTRO_ID").toLongLong();
  if (id < 5) {
    ui.message(kReservado);
    return 0;
  }
  return id;
}

void FrmVisCadastro::novo() {
  FrmVisMod::novo();
  // A new person goes out with idcadastro 0; the real id is known only from the returned fields.
  WindowResult r = ui.openWindow(janela::FrmCadCadastro, {{"idcadastro", "0"}, {"tipoCadastro", "0"}});
  if (r.accepted) reabrirEm(r.fields.integer("idcadastro"));
}

void FrmVisCadastro::abrir() {
  FrmVisMod::abrir();
  long long id = idPermitido();
  if (id == 0) return;
  WindowResult r = ui.openWindow(janela::FrmCadCadastro, {{"idcadastro", std::to_string(id)},
                                                           {"tipoCadastro", campo("TIPO_PESSOA").toString().toStdString()}});
  if (r.accepted) reabrirEm(id);
}

void FrmVisCadastro::excluir() {
  FrmVisMod::excluir();
  long long id = idPermitido();
  if (id == 0) return;
  if (!ui.confirm("Deseja realmente excluir o cadastro selecionado ?")) return;
  {
    // The inner block ends the busy cursor's life before the list is read again.
    BusyCursor busy(ui);
    ctx.dmDb.executarSql("update cadastro set ativo = 'N' where cadastro_id = " + std::to_string(id));
  }
  // The row now has ativo 'N', so the reload under comandowhere leaves it out.
  abrirLista();
}

void FrmVisCadastro::pesquisar() {
  FrmVisMod::pesquisar();
  WindowResult r = ui.openWindow(janela::FrmPesCadastro);
  if (r.accepted) reabrirEm(r.fields.integer("CADASTRO_ID"));
}

void FrmVisCadastro::VisualizarEmitenteClick() { ui.openWindow(janela::FrmCadEmitente); }

void FrmVisCadastro::InformacoesEmissorClick() { ui.openWindow(janela::FrmVisNfeInfo); }

void FrmVisCadastro::FinanceiroClick() {
  if (!temRegistro()) return;
  ui.openWindow(janela::FrmVisFinCadastro,
                {{"idcadastro", campo("CADASTRO_ID").toString().toStdString()},
                 {"lblCaptionForm", "Financeiro de : " + campo("NOME").toString().toStdString()}});
}

void FrmVisCadastro::MercadoriasClick() {
  if (!temRegistro()) return;
  ui.openWindow(janela::FrmVisCompraCadastro,
                {{"idcadastro", campo("CADASTRO_ID").toString().toStdString()},
                 {"lblCaptionForm", "Compras de : " + campo("NOME").toString().toStdString()}});
}
