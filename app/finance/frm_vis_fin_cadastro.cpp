#include "app/finance/frm_vis_fin_cadastro.h"

#include <QDate>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "app/consulta_grade.h"
#include "app/dm_db.h"
#include "app/notes/relatorio_vendas.h"
#include "app/ui.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/typed_field.h"

namespace {
// A typed date as a bound value; nothing for an empty box.
std::optional<QVariant> dataDigitada(const char* legenda, const std::string& texto) {
  const auto d = platform::readOptionalDateField(legenda, texto);
  if (!d) return std::nullopt;
  return QVariant(QDate(d->year, d->month, d->day));
}
}  // namespace

void FrmVisFinCadastro::preencher(const WindowArgs& args) {
  idcadastro = args.text("idcadastro");
  if (args.has("lblCaptionForm")) lblCaptionForm = args.text("lblCaptionForm");
}

void FrmVisFinCadastro::FormCreate() {
  FrmVisMod::FormCreate();
  comandoCampos = DmFinanceiro::kComandoCamposFinCadastro;
  locate = "FINANCEIRO_ID";
  limiteLinhas = kPagina;
  formasPagamento = dm.qryLookTipopag();
  colunas = {{"Vencimento", "DATA_VENCIMENTO"},
             {"Descrição", "DESCRICAO"},
             {"Parcela", "PARCELA"},
             {"Valor", "VALOR", false, "#,##0.00"},
             {"Juros", "VALORJUROS", false, "#,##0.00"},
             {"Multa", "VALORMULTA", false, "#,##0.00"},
             {"Desconto", "VALORDESCONTO", false, "#,##0.00"},
             {"Valor Total", "VALORTOTAL", false, "#,##0.00"},
             {"Valor Pago", "VALORPAGO", false, "#,##0.00"},
             {"Pagamento", "DATA_PAGAMENTO"},
             {"Lançamento", "DATA_LANCAMENTO"},
             {"Tipo", "tipo"},
             {"Forma Pagamento", "TIPOPAGAMENTO"},
             {"Destinatário", "CADASTRONOTA"},
             {"Código", "FINANCEIRO_ID"}};
}

QVariant FrmVisFinCadastro::idCadastro() const {
  const auto id = platform::parseInt(idcadastro);
  if (!id) throw std::invalid_argument("Cadastro inválido: " + idcadastro);
  return QVariant(static_cast<qlonglong>(*id));
}

void FrmVisFinCadastro::FormShow() {
  comandowhere = " where f.cadastro_id = ?";
  valoresWhere = {idCadastro()};
  // Rows of one due date come newest first, so the list reads the same page after page.
  comandoorder = " order by f.data_vencimento desc, f.FINANCEIRO_ID desc";
  // The instalments' totals are the database routine's sum, which the table's triggers store as
  // each row is written; the routine, run first, finds through its index any row that differs.
  ctx.dmDb.AtualizarValores();
  abrirLista();
}

void FrmVisFinCadastro::FormClose(ModalResult&) { formasPagamento.clear(); }

std::string FrmVisFinCadastro::getDataChave() const {
  if (cbData == "Lançamento") return "f.data_lancamento";
  if (cbData == "Pagamento") return "f.data_pagamento";
  return "f.data_vencimento";
}

std::string FrmVisFinCadastro::getPeriodo(std::vector<QVariant>& valores) const {
  const auto inicio = dataDigitada("Data Inicial", edtDataInicial);
  const auto fim = dataDigitada("Data Final", edtDataFinal);
  if (!inicio) return {};
  valores.push_back(*inicio);
  if (!fim) return " and " + getDataChave() + " = ?";
  valores.push_back(*fim);
  return " and " + getDataChave() + " between ? and ?";
}

std::string FrmVisFinCadastro::getSituacao() const {
  if (cbSituacao == "Aberto") return " and f.data_pagamento is null";
  if (cbSituacao == "Pago") return " and f.data_pagamento is not null";
  return {};
}

void FrmVisFinCadastro::montaWhereQry() {
  std::vector<QVariant> valores{idCadastro()};
  std::string w = " where f.cadastro_id = ?" + getPeriodo(valores) + getSituacao();
  if (!platform::trimmed(edtFormaPagamento).empty()) {
    const auto forma = std::find_if(formasPagamento.begin(), formasPagamento.end(),
                                    [&](const auto& f) { return f.DESCRICAO == edtFormaPagamento; });
    if (forma == formasPagamento.end())
      throw std::invalid_argument("Forma de pagamento não encontrada: " + edtFormaPagamento);
    w += " and f.tipopag_id = ?";
    valores.emplace_back(forma->TIPOPAG_ID);
  }
  if (cbContas == "Receber") w += " and f.tipo = 1";
  if (cbContas == "Pagar") w += " and f.tipo = -1";
  if (!edtDescricao.empty()) {
    w += " and upper(f.descricao) like upper(?) ";
    valores.emplace_back(QString::fromStdString("%" + consulta_grade::escaparLike(edtDescricao) + "%"));
  }
  comandowhere = w;
  valoresWhere = std::move(valores);
  comandoorder = " order by " + getDataChave() + " desc, f.FINANCEIRO_ID desc";
}

void FrmVisFinCadastro::pesquisar() {
  FrmVisMod::pesquisar();
  // The filters are read whole before the list changes: a bad date leaves the list as it was.
  const std::string where = comandowhere, order = comandoorder;
  const auto valores = valoresWhere;
  try {
    montaWhereQry();
  } catch (...) {
    comandowhere = where;
    comandoorder = order;
    valoresWhere = valores;
    throw;
  }
  locat = 0;
  ctx.dmDb.AtualizarValores();
  abrirLista();
}

void FrmVisFinCadastro::PagamentoClick() {
  if (!temRegistro() || linhaAtual < 0) return;
  const long long id = campo("FINANCEIRO_ID").toLongLong();
  // The receipt prints the row's total, which the database routine keeps.
  ctx.dmDb.AtualizarValores();
  const auto dataTexto = ui.inputBox(kConfirmar, kDataPagamento, platform::formatDate(ctx.clock.today()));
  if (!dataTexto) return;
  std::optional<platform::Date> data;
  try {
    data = platform::readDateField(kDataPagamento, *dataTexto);
  } catch (const platform::FieldError& e) {
    ui.message(e.what());
    return;
  }
  const auto valorTexto = ui.inputBox(kConfirmar, kValorPago, platform::formatFloat("#,##0.00", campo("VALOR").toDouble()));
  if (!valorTexto) return;
  std::optional<double> valor;
  try {
    valor = platform::readNumberField(kValorPago, *valorTexto, platform::kPositiveAmount);
  } catch (const platform::FieldError& e) {
    ui.message(e.what());
    return;
  }
  dm.pagarParcela(id, *valor, *data);
  locat = id;
  abrirLista();
  // A row deleted meanwhile is not paid, and another row's receipt must not print in its place.
  if (campo("FINANCEIRO_ID").toLongLong() != id)
    throw std::runtime_error("Não foi encontrado nenhum registro para ser alterado");
  imprimeRecibo(std::to_string(id));
}

void FrmVisFinCadastro::imprimeRecibo(const std::string&) {
  // The receipt is of the list's current row, whatever the argument says.
  if (!ctx.impressosVendas || linhaAtual < 0) return;
  ctx.impressosVendas->imprimeRecibo(campo("FINANCEIRO_ID").toLongLong(), ctx.clock.now());
}
