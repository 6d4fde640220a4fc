#include "app/frm_principal.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/database_dump.h"
#include "app/dm_db.h"
#include "app/internet_check.h"
#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace fs = std::filesystem;

const char* const FrmPrincipal::kMsgBackupOk = "Backup Efetuado Com Sucesso!";
const char* const FrmPrincipal::kMsgBackupFalhou = "O Backup não foi Concluido corretamente!";
const char* const FrmPrincipal::kMsgAguardeBackup = "Aguarde, efetuando o Backup...";

namespace {

// The dump options both backups share. Every table is InnoDB: one consistent snapshot read
// inside a transaction stands in for the read locks the tool otherwise holds on every table for
// the whole dump, so tills and stations keep selling while it runs.
const char* const kDumpConsistente = "--single-transaction";
// The archive of fiscal documents holds gzip bytes in a blob column: written as hexadecimal, they
// reach the file and come back from it byte for byte, whatever the client's character set.
const char* const kDumpBinarioEmHexa = "--hex-blob";

}  // namespace

FrmPrincipal::FrmPrincipal(DmDb& dmDb, Ui& ui, const platform::Clock& clock)
    : dmDb(dmDb), ui(ui), clock(clock), urlConexao(internet_check::url()) {}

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
      {"btnCadNfce", FrmCadNFSeDados, {{"modoNovo", "True"}, {"emit_nfce_id", "1"}}},
      {"btnCadProduto", FrmCadProduto, {{"idproduto", "0"}}},
      {"btnCadnotaSaida", FrmCadNotaSaida, {{"novo", "1"}, {"gera", "0"}, {"tiponota", "-1"}}},
      {"btnCadNfe", FrmCadNfeDados, {{"novo", "0"}}},
      // Bottom panel.
      {"btnAjustes", FrmConfigParametros, {}},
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

std::string FrmPrincipal::nomeBackupAutomatico() const {
  return "backup" + platform::formatDateTime("ddmmyyyy", clock.now()) + ".sql.gz";
}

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
    DatabaseDump dump(dmDb.session().settings(), programaDump);
    arquivo = arquivoBackupManual(fs::path(*pasta));
    dump.start({kDumpConsistente, kDumpBinarioEmHexa, "-c", "-e", "--databases", dmDb.databaseName()},
               arquivo, false);
    int passos = 0;
    motivo = dump.finish([&] { ui.progress(kMsgAguardeBackup, ++passos, 0); });
  } catch (const std::exception& e) {
    motivo = e.what();
  }
  ui.progressEnd();
  if (motivo.empty()) arquivoBackup = arquivo.string();
  if (motivo.empty())
    ui.message(kMsgBackupOk);
  else
    ui.error(std::string(kMsgBackupFalhou) + "\r\n" + motivo);
}

void FrmPrincipal::backupAutomatico() {
  motivoBackupSaida_.clear();
  backupsSaidaRemovidos = 0;
  backupSaidaDispensado = false;
  try {
    fs::path pasta = platform::paths::fromWindows("C:\\Corvanex\\Aplicativo\\Backup");
    arquivoBackupSaida = pasta / nomeBackupAutomatico();
    // One exit backup a date: a whole dump costs seconds to minutes at a busy shop, and each
    // later exit of the day would only replace the morning's picture with a newer one. The plain
    // file of an earlier version counts as the day's backup too.
    const fs::path simples = pasta / arquivoBackupSaida.stem();
    for (const fs::path& feito : {arquivoBackupSaida, simples}) {
      std::error_code ec;
      if (fs::is_regular_file(feito, ec)) {
        arquivoBackupSaida = feito;
        backupSaidaDispensado = true;
        return;
      }
    }
    fs::create_directories(pasta);
    backupSaida_ = std::make_unique<DatabaseDump>(dmDb.session().settings(), programaDump);
    backupSaida_->start({kDumpConsistente, kDumpBinarioEmHexa, dmDb.databaseName(), "-v"}, arquivoBackupSaida,
                        false, programaGzip);
  } catch (const std::exception& e) {
    backupSaida_.reset();
    motivoBackupSaida_ = e.what();
    std::cerr << "vondrel: backup automático não iniciado: " << e.what() << "\n";
  }
}

std::string FrmPrincipal::aguardarBackupAutomatico() {
  if (!backupSaida_) return motivoBackupSaida_;
  // The window is gone by now: without a sign the program would seem to hang at the exit.
  int passos = 0;
  ui.progress(kMsgAguardeBackup, passos, 0);
  std::string motivo = backupSaida_->finish([&] { ui.progress(kMsgAguardeBackup, ++passos, 0); });
  backupSaida_.reset();
  if (motivo.empty()) {
    // Only a dump that ended whole makes room: a failing one leaves every earlier file.
    backupsSaidaRemovidos = podarBackupsSaida(arquivoBackupSaida.parent_path(), kDatasBackupSaida, arquivoBackupSaida);
  } else {
    std::cerr << "vondrel: backup automático falhou: " << motivo << "\n";
  }
  ui.progressEnd();
  return motivo;
}

int FrmPrincipal::podarBackupsSaida(const fs::path& pasta, int manter, const fs::path& recente) {
  // The date of an exit backup's name, as yyyymmdd so that names sort by date; 0 for any other name.
  auto data = [](const std::string& nome) -> long {
    const bool simples = nome.size() == 18 && nome.compare(14, 4, ".sql") == 0;
    const bool comprimido = nome.size() == 21 && nome.compare(14, 7, ".sql.gz") == 0;
    if (!(simples || comprimido) || nome.compare(0, 6, "backup") != 0) return 0;
    for (size_t i = 6; i < 14; ++i)
      if (nome[i] < '0' || nome[i] > '9') return 0;
    const int dia = std::stoi(nome.substr(6, 2)), mes = std::stoi(nome.substr(8, 2)), ano = std::stoi(nome.substr(10, 4));
    if (!platform::Date(ano, mes, dia).isValid()) return 0;
    return ano * 10000L + mes * 100L + dia;
  };
  std::vector<std::pair<long, fs::path>> backups;
  std::set<long, std::greater<>> datas;
  std::error_code ec;
  for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
    const long d = data(it->path().filename().string());
    std::error_code ecTipo;
    if (d != 0 && it->symlink_status(ecTipo).type() == fs::file_type::regular) {
      backups.emplace_back(d, it->path());
      datas.insert(d);
    }
  }
  if (ec) {
    std::cerr << "vondrel: backups antigos não removidos de " << pasta.string() << ": " << ec.message() << "\n";
    return 0;
  }
  // The dates are counted, not the files: a date held in both forms is one date.
  if (manter > 0 && datas.size() <= static_cast<size_t>(manter)) return 0;
  const long maisAntigaMantida = manter > 0 ? *std::next(datas.begin(), manter - 1) : LONG_MAX;
  int removidos = 0;
  for (const auto& [d, arquivo] : backups) {
    if (d >= maisAntigaMantida || arquivo.filename() == recente.filename()) continue;
    std::error_code ecRemover;
    if (fs::remove(arquivo, ecRemover)) {
      ++removidos;
    } else if (ecRemover) {
      std::cerr << "vondrel: backup antigo não removido: " << arquivo.string() << ": " << ecRemover.message() << "\n";
    }
  }
  return removidos;
}
