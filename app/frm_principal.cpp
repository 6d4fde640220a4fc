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

#include <QSqlQuery>

#include "app/backup_saida.h"
#include "app/database_dump.h"
#include "app/dm_db.h"
#include "app/internet_check.h"
#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/db/db_session.h"
#include "platform/gzip_sha.h"
#include "platform/paths.h"
#include "platform/station_id.h"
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
// A user's account bounds each statement of its sessions (60 s at the till); the dump, which reads
// a whole table in one statement, sets its own session free of that bound.
const char* const kDumpSemLimiteDeTempo = "--max-statement-time=0";

}  // namespace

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
    dump.start({kDumpConsistente, kDumpSemLimiteDeTempo, kDumpBinarioEmHexa, "-c", "-e", "--databases", dmDb.databaseName()},
               arquivo, false);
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
  return "Aguarde, efetuando o Backup… " + std::to_string(mb) + " MB de cerca de " + std::to_string(deCerca) + " MB";
}

namespace {

// The date of an exit backup's daily file name ("backup" + ddmmyyyy + ".sql.gz", or ".sql" as
// earlier versions wrote them), as yyyymmdd so that names sort by date; 0 for any other name.
long dataDoBackupSaida(const std::string& nome) {
  const bool simples = nome.size() == 18 && nome.compare(14, 4, ".sql") == 0;
  const bool comprimido = nome.size() == 21 && nome.compare(14, 7, ".sql.gz") == 0;
  if (!(simples || comprimido) || nome.compare(0, 6, "backup") != 0) return 0;
  for (size_t i = 6; i < 14; ++i)
    if (nome[i] < '0' || nome[i] > '9') return 0;
  const int dia = std::stoi(nome.substr(6, 2)), mes = std::stoi(nome.substr(8, 2)), ano = std::stoi(nome.substr(10, 4));
  if (!platform::Date(ano, mes, dia).isValid()) return 0;
  return ano * 10000L + mes * 100L + dia;
}

// The size of the newest daily file of `pasta` other than `excluido`; 0 when there is none.
std::uintmax_t ultimoDiario(const fs::path& pasta, const fs::path& excluido) {
  long melhor = 0;
  std::uintmax_t tamanho = 0;
  std::error_code ec;
  for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
    const std::string nome = it->path().filename().string();
    const long d = dataDoBackupSaida(nome);
    std::error_code ecTipo;
    if (d <= melhor || nome == excluido.filename().string() || !it->is_regular_file(ecTipo)) continue;
    melhor = d;
    tamanho = it->file_size(ecTipo);
  }
  return tamanho;
}

// Room kept free besides the backup's expected size.
std::uintmax_t margem(std::uintmax_t estimativa) { return (std::uintmax_t(32) << 20) + estimativa / 10; }

}  // namespace

void FrmPrincipal::backupAutomatico() {
  motivoBackupSaida_.clear();
  backupsSaidaRemovidos = 0;
  backupSaidaDispensado = false;
  backupSaidaEstacao.clear();
  backupSaidaAssumido.clear();
  arquivosXmlSaida.clear();
  cadeiaSaida_.clear();
  dataReservada_ = false;
  dumpArquivoXml_ = false;
  xmlAte_ = 0;
  estimativaSaida_ = bytesAnteriores_ = 0;
  dataSaida_ = clock.today();
  try {
    fs::path pasta = platform::paths::fromWindows("C:\\Corvanex\\Aplicativo\\Backup");
    arquivoBackupSaida = pasta / nomeBackupAutomatico();
    backup_saida::Estacao estacao{estacaoId.empty() ? platform::station::id() : estacaoId,
                                  estacaoNome.empty() ? backup_saida::nomeDaEstacao() : estacaoNome};
    // One station backs the shop up: the one the parameters name, this one when none is yet, or
    // this one when the named one has stopped making them (the server decides).
    const backup_saida::Nomeacao nomeacao = backup_saida::nomear(dmDb, estacao, dataSaida_);
    const backup_saida::Estacao& nomeada = nomeacao.nomeada;
    backupSaidaAssumido = backup_saida::fraseAssumiu(nomeacao);
    if (!backupSaidaAssumido.empty()) std::cerr << "vondrel: " << backupSaidaAssumido << "\n";
    if (nomeada.id != estacao.id) {
      backupSaidaDispensado = true;
      backupSaidaEstacao = nomeada.nome;
      return;
    }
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
    // What a dump that never ended left (the computer switched off): its partial files go, and
    // its date counts as failed.
    std::error_code ec;
    if (fs::is_directory(pasta, ec)) backup_saida::removerParciais(pasta);
    if (!backup_saida::reservarData(dmDb, dataSaida_, estacao)) {
      // Another run of this station is making the date's backup right now.
      backupSaidaDispensado = true;
      backupSaidaEstacao = estacao.nome;
      return;
    }
    dataReservada_ = true;
    estacaoSaida_ = estacao;

    {
      std::error_code ecPasta;
      fs::create_directories(pasta, ecPasta);
      if (!fs::is_directory(pasta, ec)) {
        std::error_code ecTipo;
        const bool arquivo = fs::exists(fs::symlink_status(pasta, ecTipo));
        const std::string frase = ecPasta ? DatabaseDump::fraseDaPasta(pasta, ecPasta.value(), dmDb.databaseName()) : std::string();
        throw std::runtime_error(
            arquivo ? "A pasta " + pasta.string() + " não pôde ser criada: já existe um arquivo com esse nome."
            : !frase.empty() ? frase
                             : "A pasta " + pasta.string() + " não pôde ser criada: " + ecPasta.message() + ".");
      }
    }
    // M first: every archive row up to it has its note in the daily file dumped afterwards.
    xmlAte_ = dmDb.session().scalar("select coalesce(max(NFE_XML_ID), 0) from nfe_xml").toLongLong();
    backup_saida::Cadeia cadeia = backup_saida::lerCadeia(pasta);
    // The files must be of this database: one restored from an older backup (a new identity)
    // gives its new documents ids the files already hold for others.
    const std::string identidade = dmDb.getCampoTabela("select IDENTIDADE from identidade_banco where ID = 1");
    if (cadeia.valida && !cadeia.arquivos.empty() &&
        (cadeia.ate > xmlAte_ || backup_saida::identidadeDaCadeia(pasta) != identidade)) {
      cadeia = backup_saida::Cadeia();
      cadeia.valida = false;
      cadeia.porque = "os arquivos de documentos da pasta são de outro banco";
    }
    if (!cadeia.valida) std::cerr << "vondrel: backup de saída: nova base dos documentos: " << cadeia.porque << "\n";
    cadeiaSaida_ = cadeia.arquivos;
    long long documentos = 0;
    std::uintmax_t bytesXml = 0;
    if (xmlAte_ > cadeia.ate) {
      QSqlQuery q = dmDb.session().execBound(
          "select count(*), coalesce(sum(length(XML)), 0) from nfe_xml where NFE_XML_ID > ? and NFE_XML_ID <= ?",
          {QVariant(cadeia.ate), QVariant(xmlAte_)});
      if (q.next()) {
        documentos = q.value(0).toLongLong();
        bytesXml = q.value(1).toULongLong();
      }
    }
    const std::uintmax_t diario = ultimoDiario(pasta, arquivoBackupSaida);
    estimativaSaida_ = diario + bytesXml;
    const std::uintmax_t livre = espacoLivre ? espacoLivre(pasta) : backup_saida::espacoLivre(pasta);
    if (livre < estimativaSaida_ + margem(estimativaSaida_))
      throw std::runtime_error(backup_saida::fraseEspacoInsuficiente(pasta, livre, estimativaSaida_));

    if (xmlAte_ > cadeia.ate) {
      backup_saida::ArquivoXml novo;
      novo.primeiro = cadeia.ate + 1;
      novo.ultimo = xmlAte_;
      novo.nome = backup_saida::nomeArquivoXml(dataSaida_, novo.primeiro, novo.ultimo);
      // A name an older file holds (a new base the same day as a failed one): the next free suffix.
      const std::string semSufixo = novo.nome.substr(0, novo.nome.size() - 7);  // without ".sql.gz"
      for (int n = 2; fs::exists(fs::symlink_status(pasta / novo.nome, ec)); ++n)
        novo.nome = semSufixo + "-" + std::to_string(n) + ".sql.gz";
      identidadeSaida_ = identidade;
      cadeiaSaida_.push_back(novo);
      arquivosXmlSaida.push_back({pasta / novo.nome, documentos});
      backupSaida_ = std::make_unique<DatabaseDump>(dmDb.conexaoDoUsuario(), programaDump);
      dumpArquivoXml_ = true;
      // The blobs as their bytes, the client reading and writing them in the binary character
      // set: no hexadecimal doubling them before the compression.
      backupSaida_->start({kDumpConsistente, kDumpSemLimiteDeTempo, "--default-character-set=binary", "--no-create-info", "-c",
                           "--where=NFE_XML_ID > " + std::to_string(novo.primeiro - 1) + " AND NFE_XML_ID <= " +
                               std::to_string(novo.ultimo),
                           dmDb.databaseName(), "nfe_xml"},
                          pasta / novo.nome, false, programaGzip);
    } else {
      iniciarDiario();
    }
  } catch (const std::exception& e) {
    backupSaida_.reset();
    motivoBackupSaida_ = e.what();
    std::cerr << "vondrel: backup automático não iniciado: " << e.what() << "\n";
  }
}

void FrmPrincipal::iniciarDiario() {
  backupSaida_ = std::make_unique<DatabaseDump>(dmDb.conexaoDoUsuario(), programaDump);
  dumpArquivoXml_ = false;
  backupSaida_->cabecalho(backup_saida::cabecalho(xmlAte_, cadeiaSaida_));
  backupSaida_->start({kDumpConsistente, kDumpSemLimiteDeTempo, kDumpBinarioEmHexa,
                       "--ignore-table-data=" + dmDb.databaseName() + ".nfe_xml",
                       // The outcome rows tell of this folder's backups, this one still running:
                       // a database restored from it starts without them.
                       "--ignore-table-data=" + dmDb.databaseName() + ".backup_saida", dmDb.databaseName(), "-v"},
                      arquivoBackupSaida, false, programaGzip);
}

void FrmPrincipal::registrarSaida(const std::string& motivo) {
  if (!dataReservada_) return;
  dataReservada_ = false;
  std::string arquivos;
  std::uintmax_t bytes = 0;
  if (motivo.empty()) {
    std::vector<fs::path> todos;
    for (const auto& a : arquivosXmlSaida) todos.push_back(a.arquivo);
    todos.push_back(arquivoBackupSaida);
    for (const auto& a : todos) {
      arquivos += (arquivos.empty() ? "" : " ") + a.filename().string();
      std::error_code ec;
      const auto n = fs::file_size(a, ec);
      if (!ec) bytes += n;
    }
  }
  try {
    backup_saida::registrarFim(dmDb, dataSaida_, estacaoSaida_, motivo, arquivos, bytes, xmlAte_);
  } catch (const std::exception& e) {
    std::cerr << "vondrel: o resultado do backup de saída não foi registrado: " << e.what() << "\n";
  }
}

std::string FrmPrincipal::aguardarBackupAutomatico() {
  if (!backupSaida_) {
    registrarSaida(motivoBackupSaida_);
    if (!motivoBackupSaida_.empty()) arquivosXmlSaida.clear();
    return motivoBackupSaida_;
  }
  // The window is gone by now: without a sign the program would seem to hang at the exit.
  const long long deCerca = backup_saida::megabytes(estimativaSaida_);
  auto mostrar = [&] {
    const std::uintmax_t feitos = bytesAnteriores_ + (backupSaida_ ? backupSaida_->bytesGravados() : 0);
    const long long mb = backup_saida::megabytes(feitos);
    ui.progress(textoProgressoSaida(mb, std::max(deCerca, mb)), static_cast<int>(mb),
                static_cast<int>(std::max(deCerca, mb)));
  };
  mostrar();
  std::string motivo = backupSaida_->finish(mostrar);
  if (motivo.empty() && dumpArquivoXml_) {
    // The archive file is whole: its line in the manifest, then the daily file naming it.
    const fs::path arquivoXml = backupSaida_->destino();
    backupSaida_.reset();
    try {
      backup_saida::ArquivoXml& novo = cadeiaSaida_.back();
      novo.sha256 = platform::sha256HexDoArquivo(arquivoXml.string());
      backup_saida::acrescentarAoManifesto(arquivoXml.parent_path(), novo);
      // A new base, whole, begins a chain of this database.
      if (novo.primeiro == 1) backup_saida::gravarIdentidadeDaCadeia(arquivoXml.parent_path(), identidadeSaida_);
      std::error_code ec;
      bytesAnteriores_ = fs::file_size(arquivoXml, ec);
      iniciarDiario();
      motivo = backupSaida_->finish(mostrar);
    } catch (const std::exception& e) {
      motivo = e.what();
    }
  }
  backupSaida_.reset();
  if (motivo.empty()) {
    // Only a dump that ended whole makes room: a failing one leaves every earlier file.
    backupsSaidaRemovidos = podarBackupsSaida(arquivoBackupSaida.parent_path(), kDatasBackupSaida, arquivoBackupSaida);
  } else {
    std::cerr << "vondrel: backup automático falhou: " << motivo << "\n";
  }
  registrarSaida(motivo);
  ui.progressEnd();
  return motivo;
}

int FrmPrincipal::podarBackupsSaida(const fs::path& pasta, int manter, const fs::path& recente) {
  const auto data = dataDoBackupSaida;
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
