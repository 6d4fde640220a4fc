#include "app/frm_principal.h"

#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QSqlQuery>

#include "app/backup_saida.h"
#include "app/database_dump.h"
#include "app/dm_db.h"
#include "app/internet_check.h"
#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "app/opcoes_de_copia.h"
#include "app/ui.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/db/db_session.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace fs = std::filesystem;

const char* const FrmPrincipal::kMsgBackupOk = "Backup Efetuado Com Sucesso!";
const char* const FrmPrincipal::kMsgBackupFalhou = "O Backup não foi Concluido corretamente!";
const char* const FrmPrincipal::kMsgAguardeBackup = "Aguarde, efetuando o Backup...";

FrmPrincipal::FrmPrincipal(DmDb& banco, Ui& operador, const platform::Clock& relogio)
    : dmDb(banco), ui(operador), clock(relogio), urlConexao(internet_check::url()) {}

FrmPrincipal::~FrmPrincipal() = default;

void FrmPrincipal::FormCreate() {
  caption = "CORVANEX aplicativos comerciais : vondrel ";
  Label1 = platform::formatDate(clock.today());
}

int FrmPrincipal::tamanhoFonte(size_t caracteres) {
  static const int porTamanho[] = {60, 48, 36, 30, 26, 24, 22, 20, 18};  // 3 .. 11 characters
  if (caracteres < 3) return 60;
  if (caracteres > 11) return 18;
  return porTamanho[caracteres - 3];
}

void FrmPrincipal::FormShow() {
  sCaption = dmDb.StrCaption;
  caption = dmDb.StrCaption + " ::: " + dmDb.StrAuxCaption;
  LblVisModelo = dmDb.StrCaption;
  LblVisModeloFontSize = tamanhoFonte(platform::utf8Length(dmDb.StrCaption));
  changed();

  WindowResult login = ui.openWindow(janela::FrmLogin);
  const bool cancelado = login.fields.flag("loginCancelado");
  const bool valido = login.fields.flag("bValidLogin");
  if (!cancelado && valido) {
    sUserLogin = login.fields.text("sLogin");
    sUserID = login.fields.text("sID");
    sPermiID = login.fields.text("sPermi");
    PnlUsuario = sUserLogin;
    Label3 = sCaption;
  }
  if (!valido) {
    // The login closed without a valid user: the program ends, no rule applies.
    encerrar = true;
    changed();
    return;
  }
  menus();
  changed();
  if (depoisDoLogin) depoisDoLogin();
}

void FrmPrincipal::menus() {
  // The access levels' table decides; the window factory checks it again at the opening.
  btnUserEnabled = !niveis_acesso::recusa(janela::FrmVisUsuario, sPermiID);
  ConsultasVisible = !niveis_acesso::recusa(janela::FrmConsulta, sPermiID);
}

const std::vector<FrmPrincipal::Abertura>& FrmPrincipal::aberturas() {
  using namespace janela;
  static const std::vector<Abertura> tabela = {
      // Speed bar.
      {"btnUser", FrmVisUsuario, {}},
      {"btnCadastro", FrmVisCadastro, {}},
      {"btnProdutos", FrmVisProduto, {}},
      {"btnFinanceiro", FrmVisFinanceiro, {}},
      {"btnEstoque", FrmVisEstoque, {}},
      {"BtnNotas", FrmVisNotaCompra, {{"tiponota", "-1"}}},
      {"btnNfce", FrmVisNFCe, {}},
      {"SpeedItem2", FrmVisNFe, {}},
      {"btnXmlImport", FrmCadImportNota, {}},
      // Window surface.
      {"btnCadCadastro", FrmCadCadastro, {{"idcadastro", "0"}, {"tipoCadastro", "0"}}},
      {"btnCadNfce", FrmCadNFCeDados, {{"modoNovo", "True"}, {"emit_nfce_id", "1"}}},
      {"btnCadProduto", FrmCadProduto, {{"idproduto", "0"}}},
      {"btnCadnotaSaida", FrmCadNotaSaida, {{"novo", "1"}, {"gera", "0"}, {"tiponota", "-1"}}},
      {"btnCadNfe", FrmCadNfeDados, {{"novo", "0"}}},
      // Bottom panel.
      {"btnAjustes", FrmConfigParametros, {}},
      {"btnAlterarSenha", FrmAlterarSenha, {}},
      // Menu of the application label.
      {"T1", FrmVisTipoPag, {}},
      {"E1", FrmEtiqueta, {}},
      {"N3", FrmMegaSena, {}},
      {"C1", FrmCadCheque, {}},
      {"N6", FrmConsulta, {}},
      // Menu of the picture.
      {"N5", FrmCadNotaSaida, {{"novo", "1"}, {"gera", "0"}, {"tiponota", "1"}, {"RxSpeedButton1.Visible", "False"}}},
      {"V2", FrmVisNotaCompra, {{"tiponota", "1"}}},
      {"N4", FrmCadNotaSaida, {{"novo", "1"}, {"tiponota", "0"}, {"gera", "0"}, {"RxSpeedButton1.Visible", "False"}}},
      {"V1", FrmVisNotaCompra, {{"tiponota", "0"}}},
      {"T2", FrmVisTipoPag, {}},
      {"ComandasAbertas1", FrmVisComanda, {{"lblCaptionForm", "Comandas Abertas"}}},
      {"AlterarSenha1", FrmAlterarSenha, {}},
  };
  return tabela;
}

void FrmPrincipal::abrir(const std::string& controle) {
  for (const auto& a : aberturas()) {
    if (controle == a.controle) {
      ui.openWindow(a.janela, a.campos);
      return;
    }
  }
  throw std::out_of_range("no window opener for " + controle);
}

void FrmPrincipal::btnconexaoClick() { ui.message(CheckConect() ? "conectado" : "Desconectado"); }

bool FrmPrincipal::CheckConect() { return internet_check::httpGetOk(urlConexao, 1000); }

std::string FrmPrincipal::nomeBackupManual() const {
  return "Backup" + platform::formatDateTime("ddmmyyyyhhnn", clock.now()) + ".sql";
}

fs::path FrmPrincipal::arquivoBackupManual(const fs::path& pasta) const {
  // Two backups in one minute are two files: the second takes the next free suffix, so the first
  // is never replaced and the second is never refused.
  const std::string nome = nomeBackupManual();
  const std::string base = nome.substr(0, nome.size() - 4);  // without ".sql"
  fs::path arquivo = pasta / nome;
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(arquivo, ec)); ++n)
    arquivo = pasta / (base + "-" + std::to_string(n) + ".sql");
  return arquivo;
}

std::string FrmPrincipal::nomeBackupAutomatico() const { return backup_saida::Saida::nomeDoDiario(clock.today()); }

fs::path FrmPrincipal::pastaInicialBackup() {
  // On a fresh install nothing has made the program's folder yet, and a picker started in a folder
  // that does not exist offers nothing to choose.
  fs::path pasta = platform::paths::installSubfolder("Aplicativo");
  std::error_code ec;
  fs::create_directories(pasta, ec);
  while (!fs::is_directory(pasta, ec) && pasta.has_relative_path()) pasta = pasta.parent_path();
  return pasta;
}

void FrmPrincipal::fazerbackup() {
  arquivoBackup.clear();
  // The dump holds every password of the shop.
  if (!niveis_acesso::permitir(ui, *this, niveis_acesso::acao::Backup)) return;
  auto pasta = ui.pickFolder("Selecione o local para gravar o Backup", pastaInicialBackup().string());
  if (!pasta || platform::trim(*pasta).empty()) return;  // no folder chosen: no backup

  std::string motivo;
  fs::path arquivo;
  try {
    BusyCursor busy(ui);
    // The whole database is written: a disk without room for it is told before anything is.
    QSqlQuery tamanho = dmDb.session().execBound(
        "select coalesce(sum(data_length + index_length), 0) from information_schema.tables where table_schema = ?",
        {QVariant(QString::fromStdString(dmDb.databaseName()))});
    const std::uintmax_t banco = tamanho.next() ? tamanho.value(0).toULongLong() : 0;
    std::error_code ec;
    if (fs::is_directory(fs::path(*pasta), ec)) {
      const std::uintmax_t livre = espacoLivre ? espacoLivre(*pasta) : backup_saida::espacoLivre(*pasta);
      if (livre < banco)
        throw std::runtime_error("Espaço livre insuficiente em " + *pasta + ": " +
                                 std::to_string(backup_saida::megabytes(livre)) + " MB livres, o banco ocupa " +
                                 std::to_string(backup_saida::megabytes(banco)) + " MB.");
    }
    DatabaseDump dump(dmDb.conexaoDoUsuario(), programaDump);
    arquivo = arquivoBackupManual(fs::path(*pasta));
    dump.start(opcoes_de_copia::manual(dmDb.databaseName()), arquivo, false);
    int passos = 0;
    motivo = dump.finish([&] { ui.progress(kMsgAguardeBackup, ++passos, 0); });
  } catch (const std::exception& e) {
    motivo = e.what();
  }
  ui.progressEnd();
  if (motivo.empty()) arquivoBackup = arquivo.string();
  if (motivo.empty()) {
    std::error_code ec;
    const double mb = static_cast<double>(fs::file_size(arquivo, ec)) / (1 << 20);
    ui.message(std::string(kMsgBackupOk) + "\n" + arquivo.string() + " (" + platform::formatFloat("0.0", mb) + " MB)");
  } else
    ui.error(std::string(kMsgBackupFalhou) + "\r\n" + motivo);
}

std::string FrmPrincipal::textoProgressoSaida(long long mb, long long deCerca) {
  return backup_saida::Saida::textoProgresso(mb, deCerca);
}

int FrmPrincipal::podarBackupsSaida(const fs::path& pasta, int manter, const fs::path& recente) {
  return backup_saida::Saida::podar(pasta, manter, recente);
}

void FrmPrincipal::saidaFeita() {
  arquivoBackupSaida = saida_->arquivo;
  arquivosXmlSaida = saida_->arquivosXml;
  backupSaidaDispensado = saida_->dispensado;
  backupSaidaEstacao = saida_->estacaoQueFaz;
  backupSaidaAssumido = saida_->assumido;
  backupsSaidaRemovidos = saida_->removidos;
}

void FrmPrincipal::backupAutomatico() {
  saida_ = std::make_unique<backup_saida::Saida>(dmDb, ui, clock);
  saida_->programaDump = programaDump;
  saida_->programaGzip = programaGzip;
  saida_->estacaoId = estacaoId;
  saida_->estacaoNome = estacaoNome;
  saida_->espacoLivre = espacoLivre;
  saida_->iniciar();
  saidaFeita();
}

std::string FrmPrincipal::aguardarBackupAutomatico() {
  if (!saida_) return {};
  const std::string motivo = saida_->aguardar();
  saidaFeita();
  return motivo;
}
