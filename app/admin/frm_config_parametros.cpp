#include "app/admin/frm_config_parametros.h"

#include "app/admin/edicao.h"
#include "app/backup_saida.h"
#include "app/dm_db.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"
#include "platform/station_id.h"
#include "platform/text.h"

namespace {

std::string textoEstacao(const backup_saida::Estacao& e) {
  return "Backup de saída: estação " + (e.id.empty() ? std::string("(nenhuma: a primeira que sair)") : e.nome) +
         ", pasta " + backup_saida::pastaDeSaida().string();
}

}  // namespace

FrmConfigParametros::FrmConfigParametros(AppContext& contexto, Ui& operador)
    : ctx(contexto), ui(operador), qryConfigParams(contexto.dmDb, "parametros", "", "") {
  // Only the dialog's own columns: the row is found again by them alone, so the exit backup's
  // routine writing the station's columns meanwhile does not make the save look overtaken.
  std::string colunas;
  for (const Ligacao& l : ligacoes()) colunas += (colunas.empty() ? "" : ", ") + std::string(l.coluna);
  qryConfigParams.sql = "select " + colunas + " from parametros limit 1";
}

const std::vector<FrmConfigParametros::Item>& FrmConfigParametros::listaPesquisaPreferencia() {
  static const std::vector<Item> l = {{"Código de Barras", "0"}, {"Descrição", "1"}};
  return l;
}

const std::vector<FrmConfigParametros::Item>& FrmConfigParametros::listaTipoImpressora() {
  static const std::vector<Item> l = {{"Texto 80mm", "0"}, {"Texto 58mm", "1"}};
  return l;
}

const std::vector<FrmConfigParametros::Ligacao>& FrmConfigParametros::ligacoes() {
  using F = FrmConfigParametros;
  static const std::vector<Ligacao> l = {
      {"impressora", &F::impressora, false},
      {"idemitente", &F::idemitente, true},
      {"leitorcodigobarra", &F::leitorcodigobarra, false},
      {"umnota", &F::umnota, true},
      {"pesquisapreferencia", &F::pesquisapreferencia, true},
      {"imprimilogo", &F::imprimilogo, false},
      {"imprimiCnpj", &F::imprimiCnpj, false},
      {"confirmapagamento", &F::confirmapagamento, false},
      {"confirmacpfnota", &F::confirmacpfnota, false},
      {"tipoimpressora", &F::tipoimpressora, true},
  };
  return l;
}

std::vector<std::string> FrmConfigParametros::colunas() {
  std::vector<std::string> c;
  for (const Ligacao& l : ligacoes()) c.emplace_back(l.coluna);
  return c;
}

bool FrmConfigParametros::definir(const std::string& coluna, const std::string& texto) {
  for (const Ligacao& l : ligacoes())
    if (platform::equalsIgnoreCase(coluna, l.coluna)) {
      this->*l.controle = texto;
      changed();
      return true;
    }
  return false;
}

void FrmConfigParametros::FormActivate() {
  if (qryConfigParams.active()) return;
  qryConfigParams.open();
  // The row must exist; a database without it gets it when the dialog closes.
  novaLinha_ = qryConfigParams.isEmpty();
  if (novaLinha_)
    qryConfigParams.insert();
  else
    qryConfigParams.edit();
  lidos_.clear();
  for (const Ligacao& l : ligacoes()) {
    this->*l.controle = qryConfigParams.text(l.coluna);
    lidos_.push_back(this->*l.controle);
  }
  estacaoNomeada_.reset();
  lblBackupSaida = textoEstacao(backup_saida::estacaoDoBackup(ctx.dmDb));
  btnBackupSaidaEnabled = !niveis_acesso::recusa(niveis_acesso::acao::EstacaoBackupSaida, ctx.usuario.sPermiID);
  changed();
}

void FrmConfigParametros::backupSaidaNestaEstacao() {
  if (!niveis_acesso::permitir(ui, ctx.usuario, niveis_acesso::acao::EstacaoBackupSaida)) return;
  // The station's name is asked, its given name (or the computer's) proposed: cloned PCs share the
  // computer's name. Only the dialog's values change: "Salvar" names the station with the other
  // controls.
  const std::optional<std::string> resposta =
      ui.inputBox(caption, kPerguntaNomeEstacao, estacaoNome.empty() ? backup_saida::nomeDaEstacao() : estacaoNome);
  const std::string nome = resposta ? platform::trim(*resposta) : std::string();
  if (nome.empty() || nome.find_first_of("\r\n") != std::string::npos) return;
  estacaoNomeada_ = backup_saida::Estacao{estacaoId.empty() ? platform::station::id() : estacaoId, nome};
  lblBackupSaida = textoEstacao(*estacaoNomeada_);
  changed();
}

bool FrmConfigParametros::alterado() const {
  const auto& l = ligacoes();
  for (size_t i = 0; i < l.size() && i < lidos_.size(); ++i)
    if (this->*l[i].controle != lidos_[i]) return true;
  return estacaoNomeada_.has_value();
}

void FrmConfigParametros::salvar() { modalResult = ModalResult::Ok; }

void FrmConfigParametros::cancelar() { modalResult = ModalResult::Cancel; }

bool FrmConfigParametros::FormCloseQuery() {
  if (!qryConfigParams.active()) return true;
  if (modalResult == ModalResult::Ok)
    gravar_ = true;
  else
    gravar_ = novaLinha_ || (alterado() && ui.confirm(kPerguntaGravar, caption));
  if (!gravar_) return true;
  if (!edicao::inteiroOuVazio(idemitente)) {
    foco = "idemitente";
    changed();
    ui.error(edicao::msgNaoInteiro("Emitente", idemitente));
    return false;
  }
  // The controls and the station named with "esta estação" are stored together or not at all; a
  // save refused (the row changed at another terminal, the server's refusal) keeps the dialog open
  // with what was typed.
  try {
    for (const Ligacao& l : ligacoes()) edicao::gravarCampo(qryConfigParams, l.coluna, this->*l.controle, l.numerico);
    edicao::gravarEmTransacao(qryConfigParams, {}, [this](long long) {
      if (estacaoNomeada_) backup_saida::nomearEstacao(ctx.dmDb, *estacaoNomeada_, true);
    });
  } catch (const std::exception& e) {
    // The set is still being edited (gravarEmTransacao put it back): a second "Salvar" tries again.
    if (qryConfigParams.state() == EditDataset::Estado::Navegando) qryConfigParams.edit();
    gravar_ = false;
    ui.error(e.what());
    return false;
  }
  // This station's name is kept in its root folder too, for its next exit backups.
  if (estacaoNomeada_ && estacaoId.empty()) platform::station::gravarNome(estacaoNomeada_->nome);
  estacaoNomeada_.reset();
  return true;
}

void FrmConfigParametros::FormClose(ModalResult&) {
  // What was to be stored was stored by the closing's question; the dialog closes and the database
  // module reads the flags again.
  try {
    qryConfigParams.close();
  } catch (const std::exception& e) {
    ui.error(e.what());
  }
  try {
    atualizaDm();
  } catch (const std::exception& e) {
    ui.error(e.what());
  }
}

void FrmConfigParametros::atualizaDm() { ctx.dmDb.LerParametros(true); }
