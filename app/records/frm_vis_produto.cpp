/*
 * Feeds the product list. FormCreate sets the query parts and columns, pesquisar rebuilds the
 * where part, reabrir picks the order part, and abrirLista of the base class reads the list again.
 * The editor and the split window are opened by name with text fields, and only an accepted result
 * leads to a reopening, with locat set first to the product concerned. Excluding a product only
 * clears its active flag, which takes the row out of the list's own filter.
 */
#include "app/records/frm_vis_produto.h"

#include "app/dm_db.h"
#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "app/records/frm_vis_cadastro.h"
#include "app/ui.h"

namespace {
// Used by the first opening and by each search. pesquisar appends conditions starting with " and
// ", so this must stay a complete where clause with no order part.
const char* const kOndeAtivos = "where produto_id > 5 and ativo = 'S'";
}

// "Referência" is the product's xPed and "Cod. Produto" its cProd on every caption of the
// program, so the two orders follow the captions.
const std::vector<FrmVisProduto::Ordem> FrmVisProduto::kOrdens = {
    {"Descrição", "order by xProd"},   {"Resumido", "order by DESCRICAO"},
    {"Referência", "order by xped"},   {"Código", "order by cProd"},
    {"Código de Barras", "order by cEAN"}, {"NCM", "order by NCM"},
};

void FrmVisProduto::FormCreate() {
  FrmVisMod::FormCreate();
  lblCaptionForm = "Cadastro Geral de Produtos ";
  locate = "produto_id";
  comandoCampos = "select * from produto";
  comandowhere = kOndeAtivos;
  comandoorder = "order by xprod";
  limiteLinhas = 100;  // a page at a time: the table may hold many thousands of rows
  colunas = {{"Resumido", "DESCRICAO"},      {"Descrição", "xProd"},   {"Referência", "xPed"},
             {"Cod. Produto", "cProd"},      {"Código de Barras", "cEAN"}, {"Preço", "PRECO", false, "#,##0.00"},
             {"NCM", "NCM"},                 {"Grupo", "grupo"},       {"Tributado", "tributado", true}};
}

void FrmVisProduto::reabrir() {
  // An Ordenar that matches no caption leaves comandoorder as it was, so the list stays ordered by
  // xprod until a choice is made.
  for (const auto& o : kOrdens)
    if (Ordenar == o.titulo) comandoorder = o.comando;
  abrirLista();
}

void FrmVisProduto::FormActivate() {
  reabrir();
  // The rows are read again at each activation, but the search fields are offered only the first
  // time.
  if (ativado_) return;
  ativado_ = true;
  camposTitulos.clear();
  camposNomes.clear();
  // Both lists are filled in step, so one index serves the caption shown and the column searched:
  // index 4 is "Código de Barras" and cEAN. The price and the columns after it are not offered.
  for (size_t i = 0; i < 5 && i < colunas.size(); ++i) {
    camposTitulos.push_back(colunas[i].titulo);
    camposNomes.push_back(colunas[i].campo);
  }
  changed();
}

// Starts again from the base filter so that searches do not pile up. With text in the first box on
// field 0 and the second box empty, the filter gains " and Upper(DESCRICAO) LIKE UPPER(?)" and
// valoresWhere holds one value.
void FrmVisProduto::pesquisar() {
  FrmVisMod::pesquisar();
  comandowhere = kOndeAtivos;
  valoresWhere.clear();
  const std::pair<const std::string*, int> caixas[] = {{&edtPesquisa1, cmbCampo1}, {&edtPesquisa2, cmbCampo2}};
  for (const auto& [texto, campo] : caixas) {
    // A box that is skipped adds neither a placeholder nor a value, which keeps the question marks
    // and valoresWhere equal in number and order.
    if (texto->empty() || campo < 0 || campo >= static_cast<int>(camposNomes.size())) continue;
    // The field comes from the window's own list; the typed text only travels as a value.
    comandowhere += " and Upper(" + camposNomes[campo] + ") " + "LIKE UPPER(?)";
    valoresWhere.push_back(QString::fromStdString(consulta_grade::padraoContem(*texto)));
  }
  // Drops the id kept from an earlier edit, since the new result need not hold that product.
  locat = 0;
  reabrir();
}

void FrmVisProduto::novo() {
  FrmVisMod::novo();
  // Id 0 stands for a product not yet stored; the real id is read from the accepted result.
  WindowResult r = ui.openWindow(janela::FrmCadProduto, {{"idproduto", "0"}});
  if (!r.accepted) return;
  locat = r.fields.integer("idproduto");
  abrirLista();
}

void FrmVisProduto::abrir() {
  FrmVisMod::abrir();
  long long id = campo("produto_id").toLongLong();
  WindowResult r = ui.openWindow(janela::FrmCadProduto, {{"idproduto", std::to_string(id)}});
  if (!r.accepted) return;
  locat = id;
  abrirLista();
}

void FrmVisProduto::excluir() {
  FrmVisMod::excluir();
  long long id = campo("produto_id").toLongLong();
  if (id < 5) {
    ui.message(FrmVisCadastro::kReservado);
    return;
  }
  if (!ui.confirm("Deseja realmente excluir o cadastro selecionado ?")) return;
  {
    // The inner block ends the busy cursor's life before the list is reopened.
    BusyCursor busy(ui);
    // The id went through toLongLong, so it joins the statement as a plain number and not as the
    // field's text.
    ctx.dmDb.executarSql("update produto set ativo = 'N' where produto_id = " + std::to_string(id));
  }
  abrirLista();
}

void FrmVisProduto::AbrirEmbalagemClick() {
  if (!temRegistro()) return;
  WindowResult r =
      ui.openWindow(janela::FrmCadModifProduto, {{"idProdutoSai", campo("produto_id").toString().toStdString()}});
  if (!r.accepted) return;
  // The row to return to is the product that entered, not the one the split started from.
  locat = r.fields.integer("idProdutoEntra");
  abrirLista();
}

// With no product to correct, only the closing sentence is returned. With 2 faults in 40 products
// the text has the heading, two product lines, an empty line and "Conferidos 40 produtos, 2 a
// corrigir."
std::string FrmVisProduto::textoDaConferencia(const cadastro_fiscal::ConferenciaDosCadastros& c) {
  std::string t;
  if (!c.aCorrigir.empty()) t = "Cadastros fiscais a corrigir:\n";
  for (const auto& p : c.aCorrigir) t += std::to_string(p.produto_id) + " " + p.DESCRICAO + ": " + p.falha.texto + "\n";
  if (!t.empty()) t += "\n";
  return t + "Conferidos " + std::to_string(c.conferidos) + " produtos, " + std::to_string(c.aCorrigir.size()) +
         " a corrigir.";
}

void FrmVisProduto::ConferirCadastrosFiscaisClick() {
  if (!niveis_acesso::permitir(ui, ctx.usuario, niveis_acesso::acao::ConferirCadastrosFiscais)) return;
  cadastro_fiscal::ConferenciaDosCadastros c;
  {
    // The check may go through many products; the block drops the busy cursor before the message
    // waits for an answer.
    BusyCursor busy(ui);
    c = cadastro_fiscal::conferirCadastros(ctx.dmDb, ctx.conferirGTIN);
  }
  ui.message(textoDaConferencia(c), c.aCorrigir.empty() ? Ui::Icon::Information : Ui::Icon::Warning);
}
