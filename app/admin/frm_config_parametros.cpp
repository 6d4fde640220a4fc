#include "app/admin/frm_config_parametros.h"

#include "app/admin/edicao.h"
#include "app/backup_saida.h"
#include "app/dm_db.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"
#include "platform/station_id.h"

namespace {

std::string textoEstacao(DmDb& db) {
  const backup_saida::Estacao e = backup_saida::estacaoDoBackup(db);
  return "Backup de saída: estação " + (e.id.empty() ? std::string("(nenhuma: a primeira que sair)") : e.nome);
}

}  // namespace

FrmConfigParametros::FrmConfigParametros(AppContext& contexto, Ui& operador)
    : ctx(contexto), ui(operador), qryConfigParams(contexto.dmDb, "parametros", "", "select * from parametros") {}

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
  lblBackupSaida = textoEstacao(ctx.dmDb);
  btnBackupSaidaEnabled = !niveis_acesso::recusa(niveis_acesso::acao::EstacaoBackupSaida, ctx.usuario.sPermiID);
  changed();
}

void FrmConfigParametros::backupSaidaNestaEstacao() {
  if (!niveis_acesso::permitir(ui, ctx.usuario, niveis_acesso::acao::EstacaoBackupSaida)) return;
  backup_saida::nomearEstacao(ctx.dmDb,
                              {estacaoId.empty() ? platform::station::id() : estacaoId,
                               estacaoNome.empty() ? backup_saida::nomeDoComputador() : estacaoNome},
                              true);
  lblBackupSaida = textoEstacao(ctx.dmDb);
  changed();
}

bool FrmConfigParametros::alterado() const {
  const auto& l = ligacoes();
  for (size_t i = 0; i < l.size() && i < lidos_.size(); ++i)
    if (this->*l[i].controle != lidos_[i]) return true;
  return false;
}

void FrmConfigParametros::salvar() { modalResult = ModalResult::Ok; }

void FrmConfigParametros::cancelar() { modalResult = ModalResult::Cancel; }

bool FrmConfigParametros::FormCloseQuery() {
  if (!qryConfigParams.active()) return true;
  if (modalResult == ModalResult::Ok)
    gravar_ = true;
  else
    gravar_ = novaLinha_ || (alterado() && ui.confirm(kPerguntaGravar, caption));
  if (!gravar_ || edicao::inteiroOuVazio(idemitente)) return true;
  foco = "idemitente";
  changed();
  ui.error(edicao::msgNaoInteiro("Emitente", idemitente));
  return false;
}

namespace {
// Runs one step of the closing; its failure is shown and the closing goes on.
template <class F>
void passo(Ui& ui, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    ui.error(e.what());
  }
}
}  // namespace

void FrmConfigParametros::FormClose(ModalResult&) {
  // The dialog closes in any case; a row that cannot be stored is reported, not kept open. A
  // closing that does not store leaves the row as it was.
  passo(ui, [this] {
    if (!qryConfigParams.active()) return;
    struct Fecha {
      EditDataset& q;
      ~Fecha() { q.close(); }
    } fecha{qryConfigParams};
    if (!gravar_) return;
    for (const Ligacao& l : ligacoes()) edicao::gravarCampo(qryConfigParams, l.coluna, this->*l.controle, l.numerico);
    edicao::gravarEmTransacao(qryConfigParams);
  });
  passo(ui, [this] { atualizaDm(); });
}

void FrmConfigParametros::atualizaDm() { ctx.dmDb.LerParametros(true); }
