// The archive of fiscal documents written by the server's routines only, run as the users' own
// accounts: the settling of a note (vondrel_autorizar_nota) and the store of the other documents
// (vondrel_guardar_documento); a direct INSERT into the archive, and a note inserted already
// authorised, refused whatever the level, the target left as it was. The server's administrator
// (root) passes, and a draft or pending note is inserted freely.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/conta_usuario.h"
#include "tests/db/banco_de_teste.h"
#include "tests/support/test_database.h"

using namespace dbtest;
using platform::db::ConnectionSettings;
using platform::db::DbSession;

namespace {

const std::string& banco() {
  static const std::string nome = [] {
    const std::string n = "vt_arquivo_rotinas";
    testsupport::TestDatabase::create(n);
    return n;
  }();
  return nome;
}

std::unique_ptr<DbSession> root() { return abrir(testsupport::TestDatabase::settingsFor(banco())); }

std::string aspas(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The users of these tests, one per level, made through the users' routine; their sessions.
std::unique_ptr<DbSession> como(int nivel) {
  if (nivel == 0) return root();
  static const std::map<int, std::string> logins = [] {
    std::map<int, std::string> m;
    auto r = root();
    for (int n : {1, 2, 3}) {
      const std::string login = "Arquivo " + std::to_string(n);
      r->exec("CALL vondrel_criar_usuario(" + aspas("Usuário " + login) + ", " + aspas(login) + ", " +
              aspas(platform::db::hashNativo("Senha-" + std::to_string(n))) + ", " + std::to_string(n) + ", 'S', @id)");
      m[n] = login;
    }
    return m;
  }();
  ConnectionSettings s = testsupport::TestDatabase::settingsFor(banco());
  s.user = platform::db::contaDoLogin(banco(), logins.at(nivel)).conta;
  s.password = "Senha-" + std::to_string(nivel);
  static int n = 0;
  auto sessao = std::make_unique<DbSession>(s, "arquivo-rotinas-" + std::to_string(n++));
  std::string erro;
  if (!sessao->open(&erro)) throw std::runtime_error("nivel " + std::to_string(nivel) + ": " + erro);
  return sessao;
}

// What the server says to `sql`: empty when it ran.
std::string recusaDe(DbSession& s, const std::string& sql) {
  try {
    s.exec(sql);
    return "";
  } catch (const platform::db::DbError& e) {
    return e.what();
  }
}

// Every column of every row `sql` reads, as text, read by root.
std::string linhas(const std::string& sql) {
  auto r = root();
  QSqlQuery q = r->query(sql);
  std::string out;
  while (q.next()) {
    for (int i = 0; i < q.record().count(); ++i)
      out += (q.value(i).isNull() ? std::string("NULL") : q.value(i).toString().toStdString()) + "|";
    out += "\n";
  }
  return out;
}

std::string valor(const std::string& sql) { return root()->scalar(sql).toString().toStdString(); }

// A 44-digit key of note `id`.
std::string chaveDe(int id) { return "3526031122233300018165001000000" + std::to_string(1000000000000LL + id).substr(0, 13); }

// Note `id` of state `emitida` holding key `chave`, made by root; the archive's rows of its key gone.
void nota(int id, const std::string& emitida, const std::string& chave) {
  auto r = root();
  r->exec("DELETE FROM nfe_xml WHERE CHAVE = " + aspas(chave));
  r->exec("DELETE FROM nfe_dados WHERE NFE_DADOS_ID = " + std::to_string(id));
  r->exec("INSERT INTO nfe_dados (NFE_DADOS_ID, NFE_EMITENTE_ID, CADASTRO_ID, NUMERO, MODELO, SERIE, DATA_EMI, "
          "TIPOIMPRESSAO, VALOR_NF, EMITIDA, CHAVENFE, PROTOCOLO) VALUES (" +
          std::to_string(id) + ", 1, 1, " + std::to_string(id) + ", 65, 1, '2026-03-02', 4, 65.5, " + aspas(emitida) +
          ", " + aspas(chave) + ", " + (emitida == "S" ? "'135260000000001'" : "NULL") + ")");
}

// An authorised document as the settling receives it (the bytes stand for its gzip stream).
struct Doc {
  std::string protocolo = "135260000000001";
  std::string digest = "ZGlnZXN0LWRhLW5vdGE=";
  std::string bytes = "<nfeProc>a nota</nfeProc>";
};

std::string autorizar(int id, const std::string& chave, const Doc& d) {
  return "SELECT vondrel_autorizar_nota(" + std::to_string(id) + ", " + aspas(chave) + ", " + aspas(d.protocolo) + ", " +
         aspas(d.digest) + ", SHA2(" + aspas(d.bytes) + ", 256), " + std::to_string(d.bytes.size()) + ", " +
         aspas(d.bytes) + ")";
}

std::string guardar(int id, const std::string& chave, const std::string& tipo, const std::string& digest,
                    const std::string& slot, const std::string& bytes = "<doc/>", const std::string& protocolo = "") {
  return "SELECT vondrel_guardar_documento(" + std::to_string(id) + ", " + aspas(chave) + ", " + aspas(tipo) + ", " +
         (tipo == "evento" ? "110111, 1" : "NULL, NULL") + ", " + (protocolo.empty() ? "NULL" : aspas(protocolo)) +
         ", " + (digest.empty() ? "NULL" : aspas(digest)) + ", SHA2(" + aspas(bytes) + ", 256), " +
         std::to_string(bytes.size()) + ", " + aspas(bytes) + ", " + aspas(slot) + ")";
}

std::string slot(const std::string& chave) {
  return linhas("SELECT coalesce(NFE_DADOS_ID, 'NULL'), PROTOCOLO, DIGEST_VALUE, SHA256 FROM nfe_xml WHERE CHAVE_UNICA = " +
                aspas("P|" + chave));
}

const char* const kOutro = "O banco guarda outro documento autorizado para a chave ";
const char* const kSoPelaAutorizacao = "O arquivo de documentos fiscais só recebe documentos pela autorização da nota.";
const char* const kInsercaoAutorizada = "Nota autorizada: só a autorização da SEFAZ grava uma nota autorizada.";

}  // namespace

// The settling as a cashier runs it at F9, over each thing the archive's slot may hold: a free
// slot takes the document and the note turns 'S' with its protocol; the same document already
// there (the same bytes, or the same protocol and digest in other bytes) is tied to the note when
// it names none or a note that no longer exists, and nothing new is stored; a document of another
// protocol or digest is refused with the note and the archive left as they were; so is a note
// already authorised, or one holding another key.
TEST(ArquivoPelasRotinas, TheSettlingStoresLinksOrRefusesByWhatTheSlotHolds) {
  auto caixa = como(3);
  const Doc doc;
  Doc outrosBytes = doc;
  outrosBytes.bytes = "<nfeProc>a nota, dhRecbto de outra consulta</nfeProc>";
  Doc outroProtocolo = outrosBytes;
  outroProtocolo.protocolo = "135200000000004";
  Doc outroDigest = outrosBytes;
  outroDigest.digest = "b3V0cm8tcmVzdW1v";
  enum class Slot { Livre, Orfao, DeNotaPerdida, DeOutraNota };
  const struct {
    const char* nome;
    Slot slot;
    const char* emitida;
    Doc doc;
    bool aceita;
    std::string recusa;  // the server's text, from its start
  } casos[] = {
      {"a free slot", Slot::Livre, "N", doc, true, ""},
      {"the same bytes, stored without a note", Slot::Orfao, "N", doc, true, ""},
      {"the same bytes, its note's row lost", Slot::DeNotaPerdida, "N", doc, true, ""},
      {"the same protocol and digest in other bytes", Slot::DeNotaPerdida, "N", outrosBytes, true, ""},
      {"the same document, tied to another note of the key", Slot::DeOutraNota, "N", doc, true, ""},
      {"another protocol", Slot::Orfao, "N", outroProtocolo, false, kOutro},
      {"another digest", Slot::DeNotaPerdida, "N", outroDigest, false, kOutro},
      {"a note already authorised", Slot::Livre, "S", doc, false, "A nota da chave "},
      {"a cancelled note", Slot::Livre, "C", doc, false, "A nota da chave "},
  };
  nota(699, "S", chaveDe(699));  // a note that holds the slot of another note's key
  int id = 700;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ++id;
    const std::string chave = chaveDe(id);
    nota(id, c.emitida, chave);
    auto r = root();
    if (c.slot != Slot::Livre) {
      const std::string dono = c.slot == Slot::Orfao ? "NULL" : c.slot == Slot::DeNotaPerdida ? "99999" : "699";
      r->exec("INSERT INTO nfe_xml (NFE_DADOS_ID, CHAVE, TIPO, PROTOCOLO, DIGEST_VALUE, SHA256, TAMANHO, XML, "
              "DATA_HORA, CHAVE_UNICA) VALUES (" + dono + ", " + aspas(chave) + ", 'autorizada', " +
              aspas(doc.protocolo) + ", " + aspas(doc.digest) + ", SHA2(" + aspas(doc.bytes) + ", 256), " +
              std::to_string(doc.bytes.size()) + ", " + aspas(doc.bytes) + ", NOW(), " + aspas("P|" + chave) + ")");
    }
    const std::string notaAntes = linhas("SELECT * FROM nfe_dados WHERE NFE_DADOS_ID = " + std::to_string(id));
    const std::string arquivoAntes = linhas("SELECT * FROM nfe_xml WHERE CHAVE = " + aspas(chave));
    const std::string recusa = recusaDe(*caixa, autorizar(id, chave, c.doc));
    if (!c.aceita) {
      EXPECT_EQ(recusa.rfind(c.recusa, 0), 0u) << recusa;
      if (c.recusa == kOutro)
        EXPECT_EQ(recusa, kOutro + chave + "; a nota não foi registrada como autorizada.");
      EXPECT_EQ(linhas("SELECT * FROM nfe_dados WHERE NFE_DADOS_ID = " + std::to_string(id)), notaAntes);
      EXPECT_EQ(linhas("SELECT * FROM nfe_xml WHERE CHAVE = " + aspas(chave)), arquivoAntes);
      continue;
    }
    EXPECT_EQ(recusa, "");
    EXPECT_EQ(valor("SELECT concat(EMITIDA, ' ', PROTOCOLO, ' ', CHAVENFE) FROM nfe_dados WHERE NFE_DADOS_ID = " +
                    std::to_string(id)),
              "S " + c.doc.protocolo + " " + chave);
    // One row in the slot, the one that was there when there was one (never replaced).
    EXPECT_EQ(valor("SELECT count(*) FROM nfe_xml WHERE CHAVE = " + aspas(chave)), "1");
    const std::string dono = c.slot == Slot::DeOutraNota ? "699" : std::to_string(id);
    EXPECT_EQ(slot(chave), dono + "|" + doc.protocolo + "|" + doc.digest + "|" + valor("SELECT SHA2(" + aspas(doc.bytes) + ", 256)") + "|\n");
  }
  // The same call again, once settled: refused, nothing new.
  const std::string chave = chaveDe(701);
  EXPECT_EQ(recusaDe(*caixa, autorizar(701, chave, doc)).rfind("A nota da chave " + chave + " já está autorizada", 0), 0u);
  EXPECT_EQ(valor("SELECT count(*) FROM nfe_xml WHERE CHAVE = " + aspas(chave)), "1");
  // A note holding another key.
  nota(720, "N", chaveDe(720));
  EXPECT_EQ(recusaDe(*caixa, autorizar(720, chaveDe(721), doc)),
            "A nota do banco não guarda a chave " + chaveDe(721) + "; a autorização não foi registrada.");
  EXPECT_EQ(valor("SELECT EMITIDA FROM nfe_dados WHERE NFE_DADOS_ID = 720"), "N");
}

// The archive's other documents through their routine: each only in the slot its parts name and
// only for a key the books hold; a slot already taken stays as it is (its row's id comes back
// negated); the authorised document of a pending note only by its settling.
TEST(ArquivoPelasRotinas, TheOtherDocumentsGoOnlyToTheirOwnSlotOfAKeyTheBooksHold) {
  auto caixa = como(3);
  const std::string chave = chaveDe(730);
  nota(730, "N", chave);
  const std::string semNota = chaveDe(731);
  nota(731, "N", chaveDe(732));
  root()->exec("DELETE FROM nfe_xml WHERE CHAVE = " + aspas(semNota));
  const struct {
    const char* nome;
    std::string sql;
    std::string recusa;  // empty: stored
  } casos[] = {
      {"a signed version of a pending note", guardar(730, chave, "assinada", "RElHRVNU", "A|" + chave + "|RElHRVNU"), ""},
      {"a signed version whose digest is not its slot's",
       guardar(730, chave, "assinada", "RElHRVNU", "A|" + chave + "|T1VUUk8="),
       "O documento da chave " + chave + " não corresponde ao seu lugar no arquivo; nada foi guardado."},
      {"a signed version without a digest", guardar(730, chave, "assinada", "", "A|" + chave + "|"),
       "O documento da chave " + chave + " não corresponde ao seu lugar no arquivo; nada foi guardado."},
      {"an event of a key a note holds", guardar(730, chave, "evento", "", "E|" + chave + "|110111|1"), ""},
      {"an event of a key no note holds", guardar(0, semNota, "evento", "", "E|" + semNota + "|110111|1"),
       kSoPelaAutorizacao},
      {"the authorised document of a pending note", guardar(730, chave, "autorizada", "RElHRVNU", "P|" + chave),
       kSoPelaAutorizacao},
      {"the authorised document of a key no note holds, kept for its recovery",
       guardar(0, semNota, "autorizada", "RElHRVNU", "P|" + semNota, "<nfeProc/>", "135260000000009"), ""},
      {"a voiding of an issuer of this database",
       guardar(0, "35261122233300018165001000000100000000110", "inutilizacao", "", "I|35261122233300018165001000000100000000110"),
       ""},
      {"a voiding of another issuer",
       guardar(0, "35269999999999999965001000000100000000110", "inutilizacao", "", "I|35269999999999999965001000000100000000110"),
       kSoPelaAutorizacao},
  };
  root()->exec("UPDATE emitente SET CPF_CNPJ = '11222333000181' WHERE NFE_EMITENTE_ID = 1");
  root()->exec("INSERT INTO nfe_info (NFE_EMITENTE_ID, TIPOIMPRESSAO, NUMERO) SELECT 1, 4, 0 FROM DUAL WHERE NOT EXISTS "
               "(SELECT 1 FROM nfe_info WHERE NFE_EMITENTE_ID = 1)");
  root()->exec("DELETE FROM nfe_xml WHERE TIPO = 'inutilizacao'");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string antes = linhas("SELECT NFE_XML_ID, CHAVE_UNICA, SHA256 FROM nfe_xml ORDER BY NFE_XML_ID");
    const std::string recusa = recusaDe(*caixa, c.sql);
    EXPECT_EQ(recusa, c.recusa);
    if (!c.recusa.empty()) {
      EXPECT_EQ(linhas("SELECT NFE_XML_ID, CHAVE_UNICA, SHA256 FROM nfe_xml ORDER BY NFE_XML_ID"), antes);
      continue;
    }
    // Stored once: the same call again answers the row already there.
    const long long id = caixa->scalar(c.sql).toLongLong();
    EXPECT_LT(id, 0);
    EXPECT_EQ(valor("SELECT count(*) FROM nfe_xml WHERE NFE_XML_ID = " + std::to_string(-id)), "1");
  }
  // Other bytes for a taken slot: nothing stored, the row there answered.
  const long long outro = caixa->scalar(guardar(730, chave, "assinada", "RElHRVNU", "A|" + chave + "|RElHRVNU", "<outro/>")).toLongLong();
  EXPECT_LT(outro, 0);
  EXPECT_EQ(valor("SELECT count(*) FROM nfe_xml WHERE CHAVE_UNICA = " + aspas("A|" + chave + "|RElHRVNU")), "1");
  EXPECT_EQ(valor("SELECT SHA256 = SHA2('<doc/>', 256) FROM nfe_xml WHERE NFE_XML_ID = " + std::to_string(-outro)), "1");
  // The server's administrator stores an event of any key.
  EXPECT_EQ(recusaDe(*root(), guardar(0, semNota, "evento", "", "E|" + semNota + "|110111|1")), "");
}

// A document put into the archive by a statement of its own, or a note inserted already authorised
// or cancelled, by a level-2 or level-3 account (and by an account holding every right on the
// database): refused, the table as it was. The same insert of a draft or pending note passes, and
// the server's administrator passes.
TEST(ArquivoPelasRotinas, NoAccountButTheAdministratorsInsertsADocumentOrAnAuthorisedNote) {
  auto r = root();
  const std::string conta = "vt_arquivo_sobra";
  r->exec("DROP USER IF EXISTS '" + conta + "'@'localhost'");
  r->exec("CREATE USER '" + conta + "'@'localhost' IDENTIFIED BY 'Sobra-1'");
  r->exec("GRANT ALL PRIVILEGES ON `" + banco() + "`.* TO '" + conta + "'@'localhost'");
  ConnectionSettings ss = testsupport::TestDatabase::settingsFor(banco());
  ss.user = conta;
  ss.password = "Sobra-1";
  DbSession sobra(ss, "arquivo-sobra");
  ASSERT_TRUE(sobra.open());
  const std::string chave = chaveDe(740);
  nota(740, "N", chave);
  const std::string documento =
      "INSERT INTO nfe_xml (NFE_DADOS_ID, CHAVE, TIPO, PROTOCOLO, SHA256, TAMANHO, XML, DATA_HORA, CHAVE_UNICA) VALUES "
      "(740, " + aspas(chave) + ", 'autorizada', '135200000000004', REPEAT('c', 64), 31, '<NFe><vNF>0.01</vNF></NFe>', "
      "NOW(), " + aspas("P|" + chave) + ")";
  const auto notaDe = [&](int id, const char* emitida) {
    return "INSERT INTO nfe_dados (NFE_DADOS_ID, NFE_EMITENTE_ID, CADASTRO_ID, NUMERO, MODELO, SERIE, EMITIDA, CHAVENFE, "
           "PROTOCOLO, VALOR_NF) VALUES (" + std::to_string(id) + ", 1, 1, " + std::to_string(id) + ", 65, 1, '" + emitida +
           "', " + aspas(chaveDe(id)) + ", '135000000000999', 1)";
  };
  r->exec("DELETE FROM nfe_dados WHERE NFE_DADOS_ID BETWEEN 741 AND 760");
  const std::string arquivo = linhas("SELECT * FROM nfe_xml");
  const std::string notas = linhas("SELECT * FROM nfe_dados");
  int id = 740;
  for (int nivel : {2, 3}) {
    SCOPED_TRACE("level " + std::to_string(nivel));
    auto s = como(nivel);
    EXPECT_NE(recusaDe(*s, documento).find("command denied"), std::string::npos);
    for (const char* emitida : {"S", "C"}) EXPECT_EQ(recusaDe(*s, notaDe(++id, emitida)), kInsercaoAutorizada) << emitida;
  }
  EXPECT_EQ(recusaDe(sobra, documento), kSoPelaAutorizacao);
  EXPECT_EQ(recusaDe(sobra, notaDe(++id, "S")), kInsercaoAutorizada);
  EXPECT_EQ(linhas("SELECT * FROM nfe_xml"), arquivo);
  EXPECT_EQ(linhas("SELECT * FROM nfe_dados"), notas);
  // A draft and a pending note go in at every level.
  for (int nivel : {2, 3})
    for (const char* emitida : {"G", "N"}) EXPECT_EQ(recusaDe(*como(nivel), notaDe(++id, emitida)), "") << emitida;
  // The administrator passes (a restore, a repair).
  EXPECT_EQ(recusaDe(*r, notaDe(++id, "S")), "");
  EXPECT_EQ(recusaDe(*r, documento), "");
  r->exec("DELETE FROM nfe_xml WHERE CHAVE_UNICA = " + aspas("P|" + chave));
  r->exec("DELETE FROM nfe_dados WHERE NFE_DADOS_ID BETWEEN 741 AND 760");
  sobra.close();
  r->exec("DROP USER '" + conta + "'@'localhost'");
}

// The link of an archive row to its note, asked of the routine by root (no program role may call
// it): a row without a note takes a note of its key and protocol; a row of another key or protocol,
// or one naming another note that exists, is refused and stays as it was.
TEST(ArquivoPelasRotinas, ARowIsLinkedOnlyFromNoNoteAndOnlyToANoteOfItsKeyAndProtocol) {
  const Doc doc;
  const struct {
    const char* nome;
    const char* dono;       // the row's NFE_DADOS_ID before
    const char* protocolo;  // the note's PROTOCOLO
    bool outraChave;        // the note holds another key
    bool aceita;
  } casos[] = {
      {"a row without a note, the note's key and protocol", "NULL", "135260000000001", false, true},
      {"a row whose note's row was lost", "99999", "135260000000001", false, true},
      {"a note of another protocol", "NULL", "135260000000002", false, false},
      {"a note of another key", "NULL", "135260000000001", true, false},
      {"a row already of another note", "699", "135260000000001", false, false},
  };
  nota(699, "S", chaveDe(699));
  int id = 760;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ++id;
    const std::string chave = chaveDe(id);
    nota(id, "S", c.outraChave ? chaveDe(id + 100) : chave);
    auto r = root();
    r->exec("DELETE FROM nfe_xml WHERE CHAVE = " + aspas(chave));
    r->exec("UPDATE nfe_dados SET PROTOCOLO = " + aspas(c.protocolo) + " WHERE NFE_DADOS_ID = " + std::to_string(id));
    r->exec("INSERT INTO nfe_xml (NFE_DADOS_ID, CHAVE, TIPO, PROTOCOLO, DIGEST_VALUE, SHA256, TAMANHO, XML, "
            "DATA_HORA, CHAVE_UNICA) VALUES (" + std::string(c.dono) + ", " + aspas(chave) + ", 'autorizada', " +
            aspas(doc.protocolo) + ", " + aspas(doc.digest) + ", SHA2(" + aspas(doc.bytes) + ", 256), " +
            std::to_string(doc.bytes.size()) + ", " + aspas(doc.bytes) + ", NOW(), " + aspas("P|" + chave) + ")");
    const std::string antes = slot(chave);
    const std::string linha = valor("SELECT NFE_XML_ID FROM nfe_xml WHERE CHAVE_UNICA = " + aspas("P|" + chave));
    const std::string recusa =
        recusaDe(*r, "SELECT vondrel_ligar_no_arquivo(" + linha + ", " + std::to_string(id) + ")");
    if (c.aceita) {
      EXPECT_EQ(recusa, "");
      EXPECT_EQ(valor("SELECT NFE_DADOS_ID FROM nfe_xml WHERE CHAVE_UNICA = " + aspas("P|" + chave)), std::to_string(id));
    } else {
      EXPECT_EQ(recusa.rfind("O documento autorizado da chave " + chave + " pertence a outra nota ou a outro protocolo", 0),
                0u)
          << recusa;
      EXPECT_EQ(slot(chave), antes);
    }
  }
  // A program role cannot call it.
  auto caixa = como(3);
  EXPECT_NE(recusaDe(*caixa, "SELECT vondrel_ligar_no_arquivo(1, 1)"), "");
}
