/*
 * Edits one NFE_INFO row through a text copy: FormShow loads each column into `valores`, setValor
 * changes that copy, and BtnGravarClick moves it into the dataset and applies it. The issuer
 * chosen decides whether the CST or the CSOSN box shows, so FormCreate has to open the issuer
 * lookup before FormShow searches it. The dataset and the lookup belong to the shared data module,
 * and FormClose empties both.
 */
#include "frontend/info/frm_cad_nfe_info.h"

#include <stdexcept>

#include "app/codigos_fiscais.h"
#include "app/consulta_grade.h"
#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "frontend/dados/dm_nfe.h"
#include "platform/text.h"

namespace {

using Opcao = FrmCadNfeInfo::Opcao;

// Keeps the table's order and skips codes no longer offered; textoDoValor looks those up
// separately, so a row that still holds one shows its caption.
template <std::size_t N>
std::vector<Opcao> doTabela(const std::array<codigos_fiscais::Codigo, N>& tabela) {
  std::vector<Opcao> r;
  for (const codigos_fiscais::Codigo& c : tabela)
    if (c.oferecido) r.push_back({std::string(c.legenda), c.ordinal});
  return r;
}

const std::map<std::string, std::vector<Opcao>>& listas() {
  // Built once, at the first call, and kept for the whole run, so the references opcoes returns
  // into it stay valid.
  static const std::map<std::string, std::vector<Opcao>> tabela = {
      // The tax situations: the entries of the one table of tax codes layout 4.00 carries, each
      // stored as the table stores it (the ordinal of the CST and CSOSN, the PIS/COFINS code's
      // number).
      {"INFO_ICMS_CST", doTabela(codigos_fiscais::kCST)},
      {"INFO_ICMS_CSOSN", doTabela(codigos_fiscais::kCSOSN)},
      {"INFO_COFINS_CST", doTabela(codigos_fiscais::kContribuicao)},
      {"INFO_PIS_CST", doTabela(codigos_fiscais::kContribuicao)},
      {"TIPONF", {{"Entrada", 0}, {"Saida", 1}}},
      {"TIPOEMISSAO", {{"Normal", 0}, {"Contigência", 1}, {"SCAN", 2}, {"DPEC", 3}, {"FSDA", 4}}},
      {"FINNFE", {{"Normal", 0}, {"Complementar", 1}, {"Ajuste", 2}}},
      {"IND_PAG", {{"A Vista", 0}, {"A Prazo", 1}, {"Outras", 2}}},
      {"TIPOPAG",
       {{"Dinheiro", 1},
        {"Cheque", 2},
        {"Cartão Credito", 3},
        {"Cartão Débito", 4},
        {"Credito Loja", 5},
        {"Vale Alimentação", 10},
        {"Vale Refeição", 11},
        {"Vale Presente", 12},
        {"Vale Combustível", 13},
        {"Duplicata Mercantil", 14},
        {"Boleto Bancário", 15},
        {"Depósito Bancário", 16},
        {"Pagamento Instantâneo (PIX)", 17},
        {"Transferência bancária, Carteira Digital", 18},
        {"Prog. fidelidade, Cashback, Créd Virtual", 19},
        {"Sem Pagamento", 90},
        {"Outros", 99}}},
      {"TIPOAMB", {{"Produção", 0}, {"Homologação", 1}}},
      {"TIPOIMPRESSAO",
       {{"Sem Geração", 0}, {"Retrato", 1}, {"Paisagem", 2}, {"Simplificado", 3}, {"NFC-e", 4}, {"Msg Eletrônica", 5}}},
      // The situation boxes without a mapping store the chosen text in the integer column.
      {"INFO_IPI_CST",
       {{"00", 0},
        {"01", 1},
        {"02", 2},
        {"03", 3},
        {"04", 4},
        {"05", 5},
        {"49", 49},
        {"50", 50},
        {"51", 51},
        {"52", 52},
        {"53", 53},
        {"54", 54},
        {"55", 55},
        {"99", 99}}},
  };
  return tabela;
}

// Columns holding whole numbers (the rest are text).
bool inteira(const std::string& coluna) { return coluna != "NATOP"; }

}  // namespace

// The load, the save and setValor's check all go by this list: a column left out is neither read
// nor written, and setting it throws.
const std::vector<std::string>& FrmCadNfeInfo::colunas() {
  static const std::vector<std::string> kColunas = {
      "NUMERO",       "NATOP",         "MODELO",          "SERIE",           "NFE_EMITENTE_ID",
      "TIPONF",       "TIPOEMISSAO",   "FINNFE",          "IND_PAG",         "TIPOPAG",
      "TIPOAMB",      "TIPOIMPRESSAO", "INFO_ICMS_CST",   "INFO_ICMS_CSOSN", "INFO_ICMS_ALIQ",
      "INFO_IPI_ALIQ", "INFO_IPI_CST", "INFO_COFINS_ALIQ", "INFO_COFINS_CST", "INFO_PIS_ALIQ",
      "INFO_PIS_CST",
  };
  return kColunas;
}

const std::vector<FrmCadNfeInfo::Opcao>& FrmCadNfeInfo::opcoes(const std::string& coluna) {
  // A column without a list gets this shared empty one, so callers can loop over the result
  // without a check.
  static const std::vector<Opcao> kNenhuma;
  auto it = listas().find(coluna);
  return it == listas().end() ? kNenhuma : it->second;
}

// The offered options come first, compared as decimal text: for TIPOPAG, " 17 " is trimmed and
// matches 17, giving "Pagamento Instantâneo (PIX)", while "017" matches nothing. A value found
// nowhere comes back trimmed, as it is.
std::string FrmCadNfeInfo::textoDoValor(const std::string& coluna, const std::string& valor) {
  for (const Opcao& o : opcoes(coluna))
    if (std::to_string(o.valor) == platform::trim(valor)) return o.texto;
  // A code the lists no longer offer (CST 45, 80, 81) still shows as what it is.
  const codigos_fiscais::Codigo* c = nullptr;
  if (coluna == "INFO_ICMS_CST") c = codigos_fiscais::porGravado(codigos_fiscais::kCST, valor);
  if (coluna == "INFO_ICMS_CSOSN") c = codigos_fiscais::porGravado(codigos_fiscais::kCSOSN, valor);
  if (coluna == "INFO_PIS_CST" || coluna == "INFO_COFINS_CST")
    c = codigos_fiscais::porGravado(codigos_fiscais::kContribuicao, valor);
  return c ? std::string(c->legenda) : platform::trim(valor);
}

void FrmCadNfeInfo::FormCreate() {
  niveis_acesso::exigir(ctx.usuario, janela::FrmCadNfeInfo);
  FrmCadMod::FormCreate();
  lblCaptionForm = "  Informações da NF-e";
  fctx.dmNFE.listas().abrirLookEmitente();
}

void FrmCadNfeInfo::FormShow() {
  // CSOSN is the starting choice; it stands until a loaded row's issuer says otherwise.
  edtCSTVisivel = false;
  edtCSONVisivel = true;
  Label11 = "CSOSN";
  if (idnfeinfo <= 0) return;
  EditDataset& q = fctx.dmNFE.qryEditNfeInfo;
  q.sql = "select * from NFE_INFO where NFE_INFO_ID = " + std::to_string(idnfeinfo);
  q.open();
  // Without the row the dataset never enters editing, and the save writes only in that state.
  if (!q.locate("NFE_INFO_ID", idnfeinfo)) return;
  q.edit();
  // The copy must be filled before aoMudarEmitente runs, since that reads the issuer from it.
  for (const std::string& coluna : colunas()) valores[coluna] = q.text(coluna);
  aoMudarEmitente();
  changed();
}

// Changes only the copy; the dataset is untouched until the save. A new issuer also switches the
// tax box at once.
void FrmCadNfeInfo::setValor(const std::string& coluna, const std::string& valor) {
  if (std::find(colunas().begin(), colunas().end(), coluna) == colunas().end())
    throw std::invalid_argument("Campo desconhecido: " + coluna);
  valores[coluna] = valor;
  if (coluna == "NFE_EMITENTE_ID") aoMudarEmitente();
}

// Only visibility and the label change here: the hidden box's code stays in `valores` and is still
// written at the save.
void FrmCadNfeInfo::aoMudarEmitente() {
  const QSqlQueryModel& emitentes = fctx.dmNFE.listas().qryLookEmitente;
  const int linha = consulta_grade::localizar(emitentes, "NFE_EMITENTE_ID",
                                              QString::fromStdString(valores["NFE_EMITENTE_ID"]));
  // CRT 3 is the normal regime, which uses CST. An issuer with CRT 1, or one not found (linha
  // below 0), gets CSOSN.
  const bool regimeNormal = linha >= 0 && consulta_grade::valor(emitentes, linha, "CRT").toInt() == 3;
  edtCSTVisivel = regimeNormal;
  edtCSONVisivel = !regimeNormal;
  Label11 = regimeNormal ? "CST" : "CSOSN";
  changed();
}

void FrmCadNfeInfo::BtnGravarClick() {
  // Checked again at the save: nothing is written for a user who may not change the numbering.
  if (!niveis_acesso::permitir(ui, ctx.usuario, janela::FrmCadNfeInfo)) return;
  EditDataset& q = fctx.dmNFE.qryEditNfeInfo;
  if (q.state() == EditDataset::Estado::Editando) {
    // The row is written before the window closes, so a value the database refuses keeps the
    // editor open with its message instead of closing as if saved.
    for (const std::string& coluna : colunas()) {
      const std::string texto = platform::trim(valores[coluna]);
      // A blank box is stored as NULL, not as zero or an empty text.
      if (texto.empty()) {
        q.setField(coluna, QVariant());
      } else if (inteira(coluna)) {
        q.setField(coluna, platform::parseIntStrict(texto));
      } else {
        // The text goes in as typed, outer blanks included; the trimmed form only decided whether
        // it was empty.
        q.setField(coluna, QString::fromStdString(valores[coluna]));
      }
    }
    // Applied once, after every column is set, so a value that throws in the loop stops the save
    // before anything is sent.
    DmNFE::ApplyUpdates(q);
  }
  FrmCadMod::BtnGravarClick();
}

void FrmCadNfeInfo::FormClose(ModalResult& result) {
  FrmCadMod::FormClose(result);
  // Closing without "Salvar" drops the changes.
  DmNFE::CancelUpdates(fctx.dmNFE.qryEditNfeInfo);
  // The next opening has to go through FormCreate and FormShow again to refill what is emptied
  // here.
  fctx.dmNFE.qryEditNfeInfo.close();
  fctx.dmNFE.listas().qryLookEmitente.clear();
}
