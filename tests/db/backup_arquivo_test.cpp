// The documents' archive through the backups: documents stored as the program stores them, then
// the manual backup (a plain dump) and the exit backup (through gzip, made without the main
// window), each restored by scripts/dbserver.sh restore into a new database, give back every row
// with the same bytes: the same SHA-256 set, every blob byte for byte, and every document through
// the program's reader. A manual backup of an earlier version, its blobs in hexadecimal, restores
// the same.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/backup_saida.h"
#include "app/database_dump.h"
#include "app/dm_db.h"
#include "app/frm_principal.h"
#include "frontend/dados/arquivo_xml.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/run_command.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_database.h"

namespace {

// The manual backup's success text without the file and size it names.
inline std::vector<std::string> semArquivo(std::vector<std::string> m) {
  for (auto& t : m)
    if (t.rfind("Backup Efetuado Com Sucesso!\n", 0) == 0) t.resize(t.find('\n'));
  return m;
}

namespace fs = std::filesystem;
namespace arquivo = frontend::arquivo;
using testsupport::TestDatabase;

// A well-formed document around `n` characters that compress poorly (seeded), so its gzip stream
// holds every byte value: NULs, quotes, backslashes and bytes that are no UTF-8 among them. The
// text carries quotes, a backslash and accents of its own too.
std::string documento(const std::string& raiz, unsigned semente, size_t n) {
  static const char kLetras[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'\"\\ ";
  std::mt19937 gerador(semente);
  std::uniform_int_distribution<size_t> letra(0, sizeof kLetras - 2);
  std::string corpo;
  for (size_t i = 0; i < n; ++i) corpo += kLetras[letra(gerador)];
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + raiz + " versao=\"4.00\"><obs>Observação: d'água \\ " +
         corpo + "</obs></" + raiz + ">";
}

// Each row's SHA256 column and its blob's own SHA-256 computed by the server, by row id.
std::map<long long, std::pair<std::string, std::string>> hashes(DmDb& db) {
  std::map<long long, std::pair<std::string, std::string>> out;
  QSqlQuery q = db.session().query("select NFE_XML_ID, SHA256, SHA2(XML, 256) from nfe_xml");
  while (q.next())
    out[q.value(0).toLongLong()] = {q.value(1).toString().toStdString(), q.value(2).toString().toStdString()};
  return out;
}

fs::path pastaDoServidor() {
  const char* socket = std::getenv("CORVANEX_DB_SOCKET");
  return socket ? fs::path(socket).parent_path() : fs::path();
}

}  // namespace

TEST(BackupDoArquivo, EveryBackupRestoresEveryStoredDocumentByteForByte) {
  ASSERT_FALSE(pastaDoServidor().empty());
  const std::string nome = TestDatabase::programDatabase() + "_arquivo";
  TestDatabase::drop(nome);
  TestDatabase::create(nome);
  DmDb origem(TestDatabase::settingsFor(nome));

  // One document of every kind, two signed versions of one note among them, stored as the
  // program stores them, in one transaction.
  const std::string chave = "35260112345678000195650010000000011000000011";
  const std::string chave2 = "35260112345678000195550010000000071000000077";
  std::vector<arquivo::Documento> docs;
  auto doc = [&](long long nota, const std::string& k, arquivo::Tipo tipo, int tp, int seq, const char* protocolo,
                 const char* digest, const std::string& raiz, unsigned semente, size_t n) {
    arquivo::Documento d;
    d.nfeDadosId = nota;
    d.chave = k;
    d.tipo = tipo;
    d.tpEvento = tp;
    d.nSeqEvento = seq;
    d.protocolo = protocolo;
    d.digestValue = digest;
    d.xml = documento(raiz, semente, n);
    docs.push_back(d);
  };
  doc(1, chave, arquivo::Tipo::Assinada, 0, 0, "", "aGFzaC1kYS1wcmltZWlyYS12ZXJzYW8=", "NFe", 1, 3000);
  doc(1, chave, arquivo::Tipo::Assinada, 0, 0, "", "aGFzaC1kYS1zZWd1bmRhLXZlcnNhbw==", "NFe", 2, 3000);
  doc(1, chave, arquivo::Tipo::Autorizada, 0, 0, "135260000000001", "aGFzaC1kYS1zZWd1bmRhLXZlcnNhbw==", "nfeProc",
      3, 4000);
  doc(1, chave, arquivo::Tipo::Evento, 110111, 1, "135260000000002", "ZXZlbnRv", "procEventoNFe", 4, 1500);
  doc(2, chave2, arquivo::Tipo::Autorizada, 0, 0, "135260000000003", "b3V0cmE=", "nfeProc", 5, 200000);
  doc(2, chave2, arquivo::Tipo::Evento, 110110, 1, "135260000000004", "Y2NlMQ==", "procEventoNFe", 6, 1200);
  doc(2, chave2, arquivo::Tipo::Evento, 110110, 2, "135260000000005", "Y2NlMg==", "procEventoNFe", 7, 1200);
  doc(0, "35261234567800019565001000000020000000030", arquivo::Tipo::Inutilizacao, 0, 0, "135260000000006",
      "aW51dGlsaXphY2Fv", "procInutNFe", 8, 900);
  origem.session().begin();
  for (const auto& d : docs) ASSERT_EQ(arquivo::guardar(origem, d).guarda, arquivo::Guarda::Nova);
  origem.session().commit();
  const auto antes = hashes(origem);
  ASSERT_EQ(antes.size(), docs.size());
  for (const auto& [id, h] : antes) EXPECT_NE(h.first, "") << id;

  testsupport::ScriptedUi ui;
  platform::FixedClock clock{platform::DateTime(2026, 1, 12, 15, 30, 45)};
  FrmPrincipal principal(origem, ui, clock);
  principal.sPermiID = "1";
  testsupport::TempDir pasta;
  ui.answers.push_back(pasta.path().string());
  principal.fazerbackup();
  ASSERT_EQ(semArquivo(ui.messages()), std::vector<std::string>{"Backup Efetuado Com Sucesso!"});
  std::error_code ec;
  fs::remove_all(platform::paths::root() / "Aplicativo" / "Backup", ec);
  // The exit backup as the program's end makes it, no main window built.
  backup_saida::Saida saida(origem, ui, clock);
  saida.iniciar();
  ASSERT_EQ(saida.aguardar(), "");
  ASSERT_FALSE(saida.dispensado);
  ASSERT_EQ(saida.arquivosXml.size(), 1u);
  EXPECT_EQ(saida.arquivosXml[0].documentos, static_cast<long long>(docs.size()));

  // The manual backup writes the archive's blobs as their bytes: the gzip streams' header bytes
  // are there as bytes, never as hexadecimal text.
  {
    const std::string manual = testsupport::readFile(fs::path(principal.arquivoBackup));
    const size_t linha = manual.find("INSERT INTO `nfe_xml`");
    ASSERT_NE(linha, std::string::npos);
    const std::string insercoes = manual.substr(linha, manual.find("\n", linha) - linha);
    EXPECT_EQ(insercoes.find(",0x"), std::string::npos);
    EXPECT_NE(insercoes.find(std::string("\x1f\x8b\x08", 3)), std::string::npos);
  }
  // A manual backup as earlier versions wrote it: the blobs in hexadecimal.
  const fs::path antigo = pasta.path() / "Backup120120261529.sql";
  {
    DatabaseDump dump(origem.conexaoDoUsuario());
    dump.start({"--single-transaction", "--max-statement-time=0", "--hex-blob", "-c", "-e", "--databases", nome}, antigo,
               false);
    ASSERT_EQ(dump.finish(), "");
    EXPECT_NE(testsupport::readFile(antigo).find(",0x1F8B08"), std::string::npos);
  }

  struct Caso {
    const char* nome;
    fs::path arquivo;
  } casos[] = {
      {"manual backup", principal.arquivoBackup},
      {"exit backup", saida.arquivo},
      {"manual backup of an earlier version", antigo},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string banco = nome + "_copia";
    TestDatabase::drop(banco);
    const auto r = testsupport::runCommand("'" VONDREL_SOURCE_ROOT "/scripts/dbserver.sh' restore '" +
                                           pastaDoServidor().string() + "' '" + c.arquivo.string() + "' '" + banco +
                                           "' 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\nnfe_xml: " + std::to_string(docs.size()) + "\n"), std::string::npos) << r.output;
    {
      DmDb copia(TestDatabase::settingsFor(banco));
      EXPECT_EQ(hashes(copia), antes);
      // Every document through the reader (inflated, its SHA-256 checked), as it was stored.
      for (const auto& d : docs) {
        const auto registros = arquivo::registros(copia, d.chave);
        bool achou = false;
        for (const auto& reg : registros) {
          const std::string xml = arquivo::ler(copia, reg.id);
          if (xml == d.xml) achou = true;
        }
        EXPECT_TRUE(achou) << d.chave << " " << arquivo::nomeDoTipo(d.tipo) << " " << d.nSeqEvento;
      }
      EXPECT_EQ(arquivo::lerAssinadas(copia, chave).size(), 2u);
      EXPECT_EQ(arquivo::lerAutorizada(copia, chave2), docs[4].xml);
    }
    TestDatabase::drop(banco);
    fs::remove(pastaDoServidor() / (".loaded-" + banco), ec);
  }
  TestDatabase::drop(nome);
}
