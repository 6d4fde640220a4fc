#include "app/records/frm_vis_compra_cadastro.h"

#include <QDate>

#include "app/janelas.h"
#include "app/records/dm_cadastro.h"
#include "app/ui.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace {

QVariant qdata(const platform::Date& d) { return QDate(d.year, d.month, d.day); }

// The browsers' period dialog ("Período Notas Fiscais") on [inicio, fim]: the period confirmed, or
// nothing when it was cancelled or handed back without two dates.
std::optional<std::pair<platform::Date, platform::Date>> pedirPeriodo(Ui& ui, const platform::Date& inicio,
                                                                      const platform::Date& fim) {
  const WindowResult r = ui.openWindow(
      janela::FrmFilNfe, {{"DateEdit1", platform::formatDate(inicio)}, {"DateEdit2", platform::formatDate(fim)}});
  if (!r.accepted) return std::nullopt;
  const auto ini = platform::parseDateBr(r.fields.text("DateEdit1"));
  const auto fin = platform::parseDateBr(r.fields.text("DateEdit2"));
  if (!ini || !fin) return std::nullopt;
  return std::make_pair(*ini, *fin);
}

}  // namespace

void FrmVisCompraCadastro::FormCreate() {
  FrmVisMod::FormCreate();
  colunas = {{"Data", "DATA"},         {"Tipo Nota", "TIPO"}, {"Num. Nota", "NUMERO"},
             {"Mercadoria", "DESCRICAO"}, {"Quant.", "QTD"},  {"Valor", "VALORVENDA"}};
  limiteLinhas = kPagina;
}

void FrmVisCompraCadastro::FormShow() {
  tituloPessoa_ = lblCaptionForm;
  const platform::Date hoje = ctx.clock.today();
  abrirPeriodo(hoje.addDays(-(kDiasAbertura - 1)), hoje);
}

void FrmVisCompraCadastro::pesquisar() {
  FrmVisMod::pesquisar();
  const auto periodo = pedirPeriodo(ui, dataini, datafim);
  if (!periodo) return;
  // An upside-down period holds no day: the list and its period stay as they were.
  if (periodo->first > periodo->second) return;
  abrirPeriodo(periodo->first, periodo->second);
}

void FrmVisCompraCadastro::abrirPeriodo(const platform::Date& inicio, const platform::Date& fim) {
  dataini = inicio;
  datafim = fim;
  lblCaptionForm = tituloPessoa_ + " \u2014 " + platform::formatDate(dataini) + " a " + platform::formatDate(datafim);
  const QVariant id(static_cast<qlonglong>(idcadastro));
  valoresWhere = {};
  for (const OrigemLancamento o : DmCadastro::kOrigensMercadorias)
    for (const QVariant& v : {QVariant(QString(textoDaOrigem(o))), id, id, QVariant(qdata(dataini)), QVariant(qdata(datafim))})
      valoresWhere.push_back(v);
  abrirLista();
}

// Each read takes the person's rows of the period along its key (person, date, number) and stops at
// the page, so the union sorts two pages at most, whatever the person's history holds.
std::string FrmVisCompraCadastro::comandoPagina(int limite) const {
  const std::string corte = limite > 0 ? " limit " + std::to_string(limite) : "";
  return "select * from (" + DmCadastro::mercadoriasDoPeriodo(corte) + ") mercadorias " +
         DmCadastro::kOrdemMercadorias + corte;
}
