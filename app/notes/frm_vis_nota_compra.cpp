#include "app/notes/frm_vis_nota_compra.h"

#include <QDate>

#include <stdexcept>

#include "app/dm_db.h"
#include "app/janelas.h"
#include "app/notes/dm_nota.h"
#include "app/ui.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace {
QVariant data(const platform::Date& d) { return QDate(d.year, d.month, d.day); }
const char* titulo(int tipo) { return tipo == -1 ? "Saida" : tipo == 1 ? "Entrada" : "Orçamento"; }
}  // namespace

FrmVisNotaCompra::FrmVisNotaCompra(AppContext& contexto, Ui& operador, int tipoDaNota, ImpressosVendas* impressos)
    : FrmVisMod(contexto, operador), notatipo(tipoDaNota), impressos_(impressos) {}

void FrmVisNotaCompra::FormCreate() {
  FrmVisMod::FormCreate();
  // The notes are read first (straight_join: an inner join that keeps this order), so a page is
  // the first rows of the notes' own index in the list's order, each then joined to its user and
  // payment type. Left to itself the server starts from the few users and joins and sorts every
  // note of the period before cutting the page.
  comandoCampos =
      "select n.`NOTA_ID`, n.`NUM_NOTA`, n.`DATA`, n.`VALOR`, case n.`TIPONOTA` when -1 then 'SAIDA' when 1 then "
      "'ENTRADA' ELSE 'ORCAMENTO' END TIPONOTA,n.`TIPONOTA`, C.`NOME` NOMECADASTRO, C.`CPF_CNPJ` CPFCADASTRO, "
      "U.`LOGIN_USER`, T.`DESCRICAO` TIPOPAG from nota n  left join CADASTRO c on (n.`CADASTRO_ID` = "
      "c.`CADASTRO_ID`)  straight_join `usuario` u on (n.`AGENTE_ID` = u.`USUARIO_ID`) straight_join `tipopag` t on "
      "(n.`TIPOPAG_ID` = t.`TIPOPAG_ID`)";
  const platform::Date hoje = ctx.clock.today();
  const platform::Date primeiro(hoje.year, hoje.month, 1);
  comandowhere = "where n.`TIPONOTA` = " + std::to_string(notatipo) + " and  n.`DATA` between ? and ?";
  valoresWhere = {data(primeiro), data(primeiro.addMonths(1).addDays(-1))};
  // Notes of one day and number (a supplier's numbers may repeat) newest first, so each page read
  // continues the one before.
  comandoorder = "order by n.`DATA` desc, n.`NUM_NOTA` desc, n.`NOTA_ID` desc";
  // A page at a time: a year holds well over a hundred thousand sales.
  limiteLinhas = kPagina;
  locate = "NOTA_ID";
  locat = 0;
  dataRodape = hoje;
  lblCaptionForm = std::string(" Notas cadastradas : ") + titulo(notatipo) + " ";
  colunas = {{"Data ", "DATA"},
             {"Nº da Nota", "NUM_NOTA"},
             {"Valor Total", "VALOR", false, "#,##0.00"},
             {"Tipo Nota", "TIPONOTA"},
             {"Nome Cadastro", "NOMECADASTRO"},
             {"CPF", "CPFCADASTRO"},
             {"Usuário", "LOGIN_USER"},
             {"Pagamento", "TIPOPAG"}};
}

void FrmVisNotaCompra::FormShow() {
  abrirLista();
  TotalizaRodape();
}

void FrmVisNotaCompra::novo() {
  FrmVisMod::novo();
  ui.openWindow(janela::FrmCadNotaSaida, {{"novo", "True"}, {"gera", "False"}});
}

void FrmVisNotaCompra::abrirNota(const WindowArgs& args, long long notaId) {
  if (ui.openWindow(janela::FrmCadNotaSaida, args).accepted) {
    locat = notaId;
    abrirLista();
  }
}

void FrmVisNotaCompra::abrir() {
  FrmVisMod::abrir();
  const long long id = campo("NOTA_ID").toLongLong();
  abrirNota({{"novo", "False"}, {"tiponota", std::to_string(tipoNota())},
             {"idNota", std::to_string(id)}},
            id);
}

// The numeric TIPONOTA: the list's second column of that name, after its text.
int FrmVisNotaCompra::tipoNota() const {
  return linhaAtual < 0 ? 0 : DtsModelo.data(DtsModelo.index(linhaAtual, 5)).toInt();
}

bool FrmVisNotaCompra::podeGerarNotaDeSaida() const {
  return temRegistro() && tipoNota() == 0;
}

void FrmVisNotaCompra::gerarNotaDeSaida() {
  if (!podeGerarNotaDeSaida()) return;
  const long long id = campo("NOTA_ID").toLongLong();
  abrirNota({{"novo", "False"}, {"tiponota", "0"}, {"gera", "True"}, {"btnGravar.Visible", "True"},
             {"idNota", std::to_string(id)}},
            id);
}

bool FrmVisNotaCompra::edtNumNotaAceita(char tecla) {
  return (tecla >= '0' && tecla <= '9') || tecla == '\b' || tecla == '\t' || tecla == '\n' || tecla == '\r';
}

void FrmVisNotaCompra::btnPesquisaNumeroClick() {
  // An empty box would make the statement invalid: nothing to search for.
  if (edtNumNota.empty()) return;
  for (char c : edtNumNota)
    if (c < '0' || c > '9') return;
  comandowhere = "where n.NUM_NOTA = ?";
  valoresWhere = {QString::fromStdString(edtNumNota)};
  abrirLista();
}

void FrmVisNotaCompra::aplicarFiltro(const FiltroNotas& filtro) {
  const auto c = condicaoFiltro(filtro);
  comandowhere = std::string("where ") + kSemNotaReservada + " " + c.sql;
  valoresWhere = c.valores;
  abrirLista();
}

void FrmVisNotaCompra::pesquisar() {
  FrmVisMod::pesquisar();
  const auto r = ui.openWindow(janela::FrmFilNota);
  if (!r.accepted) return;
  aplicarFiltro({r.fields.text("edtTipoNota", "Entrada"), r.fields.text("edtIni"), r.fields.text("edtFim"),
                 r.fields.text("edtTipoPag")});
}

void FrmVisNotaCompra::excluir() {
  FrmVisMod::excluir();
  const long long n = campo("NOTA_ID").toLongLong();
  // The row may be gone already (deleted from this list before): nothing to delete, nothing to log.
  if (ctx.dmDb.getCampoTabela("select count(*) from nota where NOTA_ID = " + std::to_string(n)) == "0")
    throw std::runtime_error("Não foi encontrado nenhum registro para ser excluído");
  if (!ui.confirm("Ao Excluir uma nota, haverá alterações em financeiro e estoque\nDeseja realmente excluir a nota ?"))
    return;
  BusyCursor busy(ui);
  std::string itens;
  for (const auto& m : ctx.dmNota->qryPesMovimento(n))
    itens += m.DESCRICAO + " = " + platform::floatToStr(m.QUANTIDADE) + " ID=" + std::to_string(m.produto_id) +
             " R$=" + platform::formatFloat("#.##0,00", m.VALOR) + " \\r\\n";
  auto t = ctx.dmDb.transacao();
  ctx.dmNota->excluirNota(n, tipoNota(), campo("NUM_NOTA").toString().toStdString());
  const auto dataNota = campo("DATA").toDate();
  ctx.dmDb.InsArquivoLog("Excluir Nota", itens, "Num=" + campo("NUM_NOTA").toString().toStdString(),
                         std::stoi(ctx.usuario.sUserID.empty() ? "0" : ctx.usuario.sUserID), static_cast<int>(n),
                         campo("VALOR").toDouble(), 0, ctx.clock.now(),
                         platform::DateTime(dataNota.year(), dataNota.month(), dataNota.day()));
  t.commit();
}

void FrmVisNotaCompra::imprimirNota() {
  if (!temRegistro() || !impressos_) return;
  impressos_->imprimeNota(campo("NOTA_ID").toLongLong());
}

void FrmVisNotaCompra::TotalizaRodape() { lblRodape = textoRodape(vendasDoDia(ctx.dmDb, dataRodape)); }

void FrmVisNotaCompra::dataRodapeChange(const platform::Date& d) {
  dataRodape = d;
  TotalizaRodape();
}

void FrmVisNotaCompra::btnPrintRodapeClick() {
  if (impressos_) impressos_->imprimeVendasDia(dataRodape);
}
