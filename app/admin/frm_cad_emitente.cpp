/*
 * Edits the issuer through a copy: FormCreate puts row 1 in edit mode and copies its columns into
 * texts, the view changes only those texts, and FormCloseQuery checks them when the user saves.
 * The edit set is not touched until FormDestroy, which converts the changed texts, writes the row
 * in one transaction and closes the queries. The caller must therefore run FormDestroy even when
 * FormCreate fails halfway.
 */
#include "app/admin/frm_cad_emitente.h"

#include <optional>
#include <stdexcept>

#include "app/admin/edicao.h"
#include "app/consulta_grade.h"
#include "app/dm_emitente.h"
#include "app/ui.h"
#include "platform/text.h"
#include "platform/typed_field.h"

// Loading, checking, storing and the view's boxes all loop over this table, so a new entry is
// enough to add a text or whole-number column. CRT and CIDADE are left out because they are picked
// from lists.
const std::vector<FrmCadEmitente::Campo>& FrmCadEmitente::campos() {
  static const std::vector<Campo> lista = {
      {"NFE_EMITENTE_ID", "Código", true}, {"CPF_CNPJ", "CNPJ", false},
      {"INSC_EST", "INSC. ESTADUAL", false}, {"RAZAO_SOCIAL", "Razão Social", false},
      {"FANTASIA", "Fantasia", false},       {"TELEFONE", "Telefone", false},
      {"CEP", "CEP", false},                 {"LOGRADOURO", "Logradouro", false},
      {"NUMERO", "Número", false},           {"COMPLEMENTO", "Complemento", false},
      {"BAIRRO", "Bairro", false},           {"COD_CIDADE", "Cód. Cidade (IBGE)", true},
      {"UF", "UF", false},                   {"COD_PAIS", "Cód. País", true},
      {"PAIS", "País", false},               {"IEST", "IE Subst. Tributário", false},
      {"IM", "Inscrição Municipal", false},  {"CNAE", "CNAE", true},
      {"EMAIL", "e-mail:", false},
  };
  return lista;
}

// Kept apart from campos(), where a numeric column means a whole number: "12,5" is valid here but
// would be refused there.
const std::vector<FrmCadEmitente::Campo>& FrmCadEmitente::aliquotasAproximadas() {
  static const std::vector<Campo> lista = {
      {"TRIB_FED", "Tributos aprox. federais %", true},
      {"TRIB_EST", "Tributos aprox. estaduais %", true},
  };
  return lista;
}

namespace {

// A rate as its box shows it: pt-BR, no trailing zeros; empty for none.
std::string textoDaAliquota(const QVariant& v) { return v.isNull() ? std::string() : platform::floatToStr(v.toDouble()); }

// The rate a box holds: nothing when empty; throws platform::FieldError naming the box otherwise
// when it is no number from 0 to 100.
std::optional<double> aliquotaDaCaixa(const FrmCadEmitente::Campo& c, const std::string& texto) {
  return platform::readOptionalNumberField(c.rotulo, texto, platform::kPercent);
}

}  // namespace

const std::vector<FrmCadEmitente::ItemCrt>& FrmCadEmitente::listaCrt() {
  static const std::vector<ItemCrt> lista = {
      {"Simples Nacional", 1}, {"Simples Nacional - SUB", 2}, {"Regime Normal ", 3}};
  return lista;
}

void FrmCadEmitente::FormCreate() {
  FrmCadMod::FormCreate();
  lblCaptionForm = "Emitente";
  DmEmitente& dm = *ctx.dmEmitente;
  dm.abrirLookCidade();
  EditDataset& q = dm.qryEditEmitente;
  q.open();
  // Both queries are already open at this point; the FormDestroy call that follows the failure
  // closes them.
  if (!q.locate("NFE_EMITENTE_ID", 1)) throw std::runtime_error("Emitente 1 não encontrado na tabela emitente.");
  q.edit();
  for (const Campo& c : campos()) valores[c.coluna] = q.text(c.coluna);
  for (const Campo& c : aliquotasAproximadas()) valores[c.coluna] = textoDaAliquota(q.fieldByName(c.coluna));
  // A NULL column reads as 0, the value that stands for no choice.
  CRT = q.fieldByName("CRT").toInt();
  CIDADE = q.text("CIDADE");
}

bool FrmCadEmitente::FormCloseQuery() {
  if (!bSaveOnClose) return true;
  // Stops at the first bad box, so the user gets one message at a time. `foco` is set before
  // changed() so that a refresh of the view finds the box to focus.
  for (const Campo& c : campos())
    if (c.numerico && !edicao::inteiroOuVazio(valores[c.coluna])) {
      foco = c.coluna;
      changed();
      ui.error(edicao::msgNaoInteiro(c.rotulo, valores[c.coluna]));
      return false;
    }
  for (const Campo& c : aliquotasAproximadas()) {
    try {
      // Called only for the exception it may throw; the number is read again in FormDestroy.
      aliquotaDaCaixa(c, valores[c.coluna]);
    } catch (const platform::FieldError& e) {
      foco = c.coluna;
      changed();
      ui.error(e.what());
      return false;
    }
  }
  return true;
}

void FrmCadEmitente::FormDestroy() {
  DmEmitente& dm = *ctx.dmEmitente;
  EditDataset& q = dm.qryEditEmitente;
  // A local guard, so the queries close on every way out: the early return, a normal save and a
  // write that throws.
  struct Fecha {
    DmEmitente& dm;
    ~Fecha() {
      dm.qryEditEmitente.close();
      dm.fecharLookCidade();
    }
  } fecha{dm};
  // The state is checked too, because FormCreate may have failed before edit(). Leaving here drops
  // the typed texts, which live only in this controller.
  if (!bSaveOnClose || q.state() != EditDataset::Estado::Editando) return;
  for (const Campo& c : campos()) edicao::gravarCampo(q, c.coluna, valores[c.coluna], c.numerico, c.rotulo);
  // A rate box left as it was shown leaves its column as stored.
  for (const Campo& c : aliquotasAproximadas()) {
    const std::string& texto = valores[c.coluna];
    if (texto == textoDaAliquota(q.fieldByName(c.coluna))) continue;
    // FormCloseQuery has already accepted this text. "12,5" is set as 12.5, and an emptied box as
    // a NULL that still has the type double.
    const std::optional<double> v = aliquotaDaCaixa(c, texto);
    q.setField(c.coluna, v ? QVariant(*v) : QVariant(QMetaType::fromType<double>()));
  }
  // A stored NULL equals a CRT of 0, so an untouched empty choice sets nothing. With 1 stored and
  // 3 picked, 3 is set.
  if (CRT != q.fieldByName("CRT").toInt()) q.setField("CRT", CRT == 0 ? QVariant() : QVariant(CRT));
  edicao::gravarCampo(q, "CIDADE", CIDADE);
  edicao::gravarEmTransacao(q);
}

std::vector<std::string> FrmCadEmitente::nomesCidades() const {
  std::vector<std::string> out;
  const QSqlQueryModel& m = ctx.dmEmitente->qryLookCidade;
  // Without that column the result is an empty list, not an error.
  int col = consulta_grade::coluna(m, "NOME_CIDADE");
  if (col < 0) return out;
  out.reserve(m.rowCount());
  for (int i = 0; i < m.rowCount(); ++i) out.push_back(m.data(m.index(i, col)).toString().toStdString());
  return out;
}
