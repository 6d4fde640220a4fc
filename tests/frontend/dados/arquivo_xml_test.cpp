// The archive of documents in the database: a document stored once per slot whoever stores it, and a
// stored row read back only when its bytes are whole and its own.

#include "frontend/dados/arquivo_xml.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <algorithm>
#include <latch>
#include <thread>

#include "platform/db/db_session.h"
#include "platform/gzip_sha.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace frontend::arquivo;

// The key has the 44 digits of an NF-e access key, and its number field, 000000042, agrees with
// the nNF of 42 that notaAssinada writes. The rows and SQL counts below all hang on this one key,
// so a slot is told apart by its kind, digest or sequence and not by the key.
const std::string kChave = "35260112345678000199650010000000421000000421";

// Nothing is computed here: `digest` is written as given, so a test can change the bytes through
// `extra` while the digest stays the same, or change the digest alone. The key goes into both the
// Id of infNFe and the Reference URI, which keeps the two in agreement.
std::string notaAssinada(const std::string& digest, const std::string& extra = {}) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe "
         "versao=\"4.00\" Id=\"NFe" +
         kChave + "\"><ide><nNF>42</nNF></ide>" + extra +
         "</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#NFe" +
         kChave + "\"><DigestValue>" + digest + "</DigestValue></Reference></SignedInfo></Signature></NFe>";
}

// The note authorised: its NFe with the authority's protocol, answered at `dhRecbto`.
std::string notaAutorizada(const std::string& nProt = "135260000000042",
                           const std::string& dhRecbto = "2026-01-12T10:20:35-03:00",
                           const std::string& digest = "ZGlnZXN0ZGlnZXN0ZGlnZXN0ZGk=") {
  // The signed note begins with its own XML declaration, which XML allows only at the very start
  // of a document. Cutting from the first `<NFe` drops it before the note is nested in nfeProc.
  std::string nfe = notaAssinada(digest);
  nfe = nfe.substr(nfe.find("<NFe"));
  // The same `digest` ends up in the DigestValue of the note and in the digVal of the protocol, so
  // a caller that passes another one gets a document still consistent with itself.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
         "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
         nfe + "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE</verAplic><chNFe>" + kChave +
         "</chNFe><dhRecbto>" + dhRecbto + "</dhRecbto><nProt>" + nProt + "</nProt><digVal>" + digest +
         "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
}

class ArquivoXmlTest : public AppFixture {
 protected:
  // The tests count rows of the whole table ("0", "2"), so each one has to start with it empty.
  void SetUp() override {
    AppFixture::SetUp();
    db->executarSql("delete from nfe_xml");
  }
  // Overwrites a stored row's columns, as a damaged disk or a hand edit would.
  void estragar(long long id, const std::string& sets, const std::vector<QVariant>& valores) {
    // Placeholders are bound by position and the one of the where clause comes last, so the id
    // must follow the values of `sets`. `sets` itself is pasted into the statement and needs one
    // `?` for each value.
    std::vector<QVariant> v = valores;
    v.push_back(QVariant(id));
    db->session().execBound("update nfe_xml set " + sets + " where NFE_XML_ID = ?", v);
  }
};

// Covers the three answers of guardar: Nova for a free slot, Existente for the same document
// again, Diferente for a taken slot with other content. The last two leave the stored row as it
// was.
TEST_F(ArquivoXmlTest, ADocumentIsStoredOncePerSlotAndReadBackByteForByte) {
  const std::string x = notaAssinada("abcDEF+/0123456789abcdefghij=");
  // Only the note row (7) and the text are given; the key and the digest are read out of the XML.
  const Documento d = documentoAssinado(7, x);
  EXPECT_EQ(d.chave, kChave);
  EXPECT_EQ(d.digestValue, "abcDEF+/0123456789abcdefghij=");

  const ResultadoGuarda primeira = guardar(*db, d);
  EXPECT_EQ(primeira.guarda, Guarda::Nova);
  EXPECT_EQ(primeira.registro.sha256, platform::sha256Hex(x));
  EXPECT_EQ(primeira.registro.tamanho, static_cast<long long>(x.size()));
  EXPECT_EQ(guardar(*db, d).guarda, Guarda::Existente);

  // Another signed version of the key (another digest) has its own slot; the same digest with other
  // bytes does not replace the first.
  const Documento outra = documentoAssinado(7, notaAssinada("outroDigest="));
  EXPECT_EQ(guardar(*db, outra).guarda, Guarda::Nova);
  // The copy keeps the digest, which picks the slot, and changes only the bytes. guardar answers
  // Diferente and hands back the row already there, hence the same id as `primeira`.
  Documento adulterada = d;
  adulterada.xml = notaAssinada("abcDEF+/0123456789abcdefghij=", "<obs>x</obs>");
  const ResultadoGuarda dif = guardar(*db, adulterada);
  EXPECT_EQ(dif.guarda, Guarda::Diferente);
  EXPECT_EQ(dif.registro.id, primeira.registro.id);

  EXPECT_EQ(lerAssinada(*db, kChave, "abcDEF+/0123456789abcdefghij="), x);
  EXPECT_EQ(lerAssinada(*db, kChave, "nenhum="), std::nullopt);
  // The version stored second comes first in the list, and the refused bytes of `adulterada` are
  // not in it.
  EXPECT_EQ(lerAssinadas(*db, kChave), (std::vector<std::string>{outra.xml, x}));
  // Three different texts were offered but two digests, so there are two rows, whether they are
  // looked up by key or by note.
  EXPECT_EQ(registros(*db, kChave, Tipo::Assinada).size(), 2u);
  EXPECT_EQ(registrosDaNota(*db, 7).size(), 2u);
  EXPECT_EQ(lerAutorizada(*db, kChave), std::nullopt);

  // The column holds one gzip stream of the bytes, as an outside checker reads it.
  QSqlQuery r = db->session().execBound("select XML from nfe_xml where NFE_XML_ID = ?", {QVariant(primeira.registro.id)});
  // Reads the column directly, past the archive's own readers, so the check on the storage format
  // does not depend on them.
  ASSERT_TRUE(r.next());
  const QByteArray gz = r.value(0).toByteArray();
  EXPECT_EQ(platform::gzipDescomprimir(std::string(gz.constData(), gz.size()), 1 << 20), x);

  // The other kinds, each in its slot.
  Documento evento{7, kChave, Tipo::Evento, 110111, 1, "135260000000001", "ev=", "<procEventoNFe/>"};
  EXPECT_EQ(guardar(*db, evento).guarda, Guarda::Nova);
  // The sequence number is part of an event's slot: with 2 in place of 1, the same key and event
  // type are stored as a new row, and lerEvento needs all three to find it.
  evento.nSeqEvento = 2;
  evento.xml = "<procEventoNFe><n>2</n></procEventoNFe>";
  EXPECT_EQ(guardar(*db, evento).guarda, Guarda::Nova);
  EXPECT_EQ(lerEvento(*db, kChave, 110111, 2), evento.xml);
  // This document belongs to no note: its row number 0 is stored as NULL, which the count below
  // relies on. Its key has 41 digits instead of 44 and is accepted, so the length required depends
  // on the kind.
  const Documento inut{0, "35261234567800019965001000000010000000020", Tipo::Inutilizacao, 0, 0, "135", "", "<procInutNFe/>"};
  EXPECT_EQ(guardar(*db, inut).guarda, Guarda::Nova);
  EXPECT_EQ(scalar("select count(*) from nfe_xml where NFE_DADOS_ID is null and TIPO = 'inutilizacao'"), "1");
}

// Each case breaks one rule only. The key with a letter still has 44 characters (43 ones and an
// X), and the text past the cap is a single byte too long, so neither can be refused for another
// reason.
TEST_F(ArquivoXmlTest, WhatCannotBeADocumentIsRefusedBeforeAnythingIsStored) {
  const struct {
    const char* caso;
    Documento d;
  } casos[] = {
      {"short key", {1, "3526", Tipo::Autorizada, 0, 0, "1", "", "<nfeProc/>"}},
      {"letters in the key", {1, std::string(43, '1') + "X", Tipo::Autorizada, 0, 0, "1", "", "<nfeProc/>"}},
      {"empty", {1, kChave, Tipo::Autorizada, 0, 0, "1", "", ""}},
      {"past the cap", {1, kChave, Tipo::Autorizada, 0, 0, "1", "", std::string(kTamanhoMaximo + 1, 'x')}},
      {"signed without digest", {1, kChave, Tipo::Assinada, 0, 0, "", "", "<NFe/>"}},
  };
  for (const auto& c : casos) EXPECT_THROW(guardar(*db, c.d), std::invalid_argument) << c.caso;
  EXPECT_THROW(documentoAssinado(1, "<NFe><infNFe Id=\"NFe123\"/></NFe>"), std::invalid_argument);
  // The key is the Id of the note's own infNFe: one in a comment is no key, and a note that is not
  // a well-formed document has none.
  const std::string comentada = notaAssinada("abc=");
  // The full key stands only in the comment while the real infNFe has `NFe1`. A plain text search
  // would find the comment first and accept the note.
  EXPECT_THROW(documentoAssinado(1, "<!-- <infNFe Id=\"NFe" + kChave + "\"> --><NFe><infNFe Id='NFe1'/></NFe>"),
               std::invalid_argument);
  // The last 6 characters are the closing `</NFe>`, so the root stays open although the key and
  // the digest are still readable in the text.
  EXPECT_THROW(documentoAssinado(1, comentada.substr(0, comentada.size() - 6)), std::invalid_argument);
  // The reverse of the case above: the short Id is in the comment and the real one is in the
  // element. The declaration is cut off because it could not follow a comment.
  EXPECT_EQ(documentoAssinado(1, "<!-- <infNFe Id=\"NFe1\"> -->" + comentada.substr(comentada.find("<NFe"))).chave,
            kChave);
  EXPECT_EQ(scalar("select count(*) from nfe_xml"), "0");
}

TEST_F(ArquivoXmlTest, AStoredRowWhoseBytesCannotBeTrustedIsNeverReturned) {
  const std::string bom = "<nfeProc><NFe/><protNFe><infProt><nProt>1</nProt></infProt></protNFe></nfeProc>";
  const std::string gzBom = platform::gzipComprimir(bom);
  // Inflates to 10 bytes past the cap. Its case writes the same count into TAMANHO, so count and
  // content agree and the cap alone is left to refuse it.
  const std::string bomba = platform::gzipComprimir(std::string(kTamanhoMaximo + 10, ' '));
  // Its case also rewrites the count, the SHA-256 and the gzip stream to match this text, so the
  // earlier checks pass and the refusal comes from reading the XML.
  const std::string comDtd = "<!DOCTYPE x [<!ENTITY e \"y\">]><nfeProc>&e;</nfeProc>";
  // The length is passed explicitly because compressed bytes may hold zeros, where a C string
  // would end.
  auto bytes = [](const std::string& s) { return QVariant(QByteArray(s.data(), static_cast<qsizetype>(s.size()))); };
  // `sets` and `valores` damage a good row, and `motivo` is a fragment of the reason expected. The
  // reason matters as much as the refusal: it shows that the intended check fired and not an
  // earlier one. With TAMANHO set to 10, for instance, the stored count itself becomes the limit
  // for inflating, as the message says.
  const struct {
    const char* caso;
    std::string sets;
    std::vector<QVariant> valores;
    const char* motivo;
  } casos[] = {
      {"cut gzip", "XML = ?", {bytes(gzBom.substr(0, gzBom.size() / 2))}, "fluxo gzip cortado"},
      {"not gzip", "XML = ?", {bytes(bom)}, "não é um fluxo gzip"},
      {"another document's bytes", "SHA256 = ?", {QVariant(QString(64, '0'))}, "SHA-256 não confere"},
      {"inflates past its count", "TAMANHO = ?", {QVariant(10)}, "maior que o limite de 10 bytes"},
      {"inflates short of its count", "TAMANHO = ?", {QVariant(static_cast<int>(bom.size() + 5))}, "bytes em vez de"},
      {"a count past the cap", "TAMANHO = ?, XML = ?", {QVariant(static_cast<qlonglong>(kTamanhoMaximo + 10)), bytes(bomba)},
       "fora do limite"},
      {"a DTD", "TAMANHO = ?, SHA256 = ?, XML = ?",
       {QVariant(static_cast<int>(comDtd.size())), QVariant(QString::fromStdString(platform::sha256Hex(comDtd))),
        bytes(platform::gzipComprimir(comDtd))},
       "não é um XML válido"},
      {"trailing bytes", "XML = ?", {bytes(gzBom + "lixo")}, "bytes depois do fim"},
  };
  for (const auto& c : casos) {
    // The cases share one slot. Without this the next guardar would find the damaged row of the
    // case before and store nothing.
    db->executarSql("delete from nfe_xml");
    const ResultadoGuarda g = guardar(*db, {3, kChave, Tipo::Autorizada, 0, 0, "135", "", bom});
    // The row must read back well before it is damaged; otherwise a throw further down would prove
    // nothing about the damage.
    ASSERT_EQ(lerAutorizada(*db, kChave), bom);
    estragar(g.registro.id, c.sets, c.valores);
    try {
      lerAutorizada(*db, kChave);
      ADD_FAILURE() << c.caso << ": read back";
    } catch (const ArquivoCorrompido& e) {
      // rfind from position 0 matches only at the start of the text, so this is a test of the
      // message's beginning, with the key of the note in it.
      EXPECT_EQ(std::string(e.what()).rfind("O XML guardado da nota " + kChave + " está corrompido (", 0), 0u) << e.what();
      EXPECT_NE(e.motivo().find(c.motivo), std::string::npos) << c.caso << ": " << e.motivo();
    }
  }
}

TEST_F(ArquivoXmlTest, TwoStationsStoringOneSlotAtOnceLeaveOneRowAndNeitherFails) {
  const std::string nfeProc = notaAutorizada();
  // Holds each thread until both have arrived, so that both transactions are open before either
  // stores.
  std::latch juntos(2);
  std::vector<Guarda> guardas(2);
  // One element per thread: each writes only its own index and the main thread reads after the
  // joins, so no lock is needed.
  std::vector<std::string> erros(2);
  auto estacao = [&](int i) {
    try {
      // Each station has its own DmDb; with a shared one there would be no two sessions competing
      // for the slot.
      DmDb outra;
      outra.gravarEmTransacao([&] {
        juntos.arrive_and_wait();
        guardas[i] = guardar(outra, {9, kChave, Tipo::Autorizada, 0, 0, "135260000000042", "", nfeProc}).guarda;
      });
    } catch (const std::exception& e) {
      // An exception leaving a thread's function would end the whole program, so its text is kept
      // and compared after the joins.
      erros[i] = e.what();
    }
  };
  std::thread a(estacao, 0), b(estacao, 1);
  a.join();
  b.join();
  EXPECT_EQ(erros, (std::vector<std::string>{"", ""}));
  // Which station wins is not fixed, so the answers are compared in sorted order: one Nova and one
  // Existente, in either thread.
  std::vector<Guarda> ordenadas = guardas;
  std::sort(ordenadas.begin(), ordenadas.end());
  EXPECT_EQ(ordenadas, (std::vector<Guarda>{Guarda::Nova, Guarda::Existente}));
  EXPECT_EQ(scalar("select count(*) from nfe_xml where CHAVE = '" + kChave + "' and TIPO = 'autorizada'"), "1");
}

// The archive only adds rows: an account that may read the database and add archive rows (through
// the server's routine, the one way in), and change none, stores each kind of its note and hears of
// a slot already taken (the same bytes or others) as any other, inside a transaction too; what it
// may not do, insert or change a row by itself, it cannot.
TEST_F(ArquivoXmlTest, AnAccountThatMayOnlyAddArchiveRowsStoresAndFindsTakenSlotsAsAnyOther) {
  const std::string banco = testsupport::TestDatabase::programDatabase();
  // The server treats the same user name at two hosts as two accounts, so both are created, and
  // the test works whether the connection is seen as local or not.
  for (const char* host : {"localhost", "%"}) {
    const std::string conta = std::string("'vt_arquivo_insere'@'") + host + "'";
    // An account left by an interrupted run would make CREATE USER fail.
    db->executarSql("DROP USER IF EXISTS " + conta);
    db->executarSql("CREATE USER " + conta + " IDENTIFIED BY 'Insere-1'");
    db->executarSql("GRANT SELECT ON `" + banco + "`.* TO " + conta);
    db->executarSql("GRANT EXECUTE ON FUNCTION `" + banco + "`.vondrel_guardar_documento TO " + conta);
  }
  // The note the documents belong to, authorised with the protocol its authorised document carries.
  db->executarSql(
      "INSERT INTO nfe_dados (NFE_EMITENTE_ID, CADASTRO_ID, NUMERO, MODELO, SERIE, DATA_EMI, TIPOIMPRESSAO, VALOR_NF, "
      "EMITIDA, CHAVENFE, PROTOCOLO) VALUES (1, 1, 42, 65, 1, '2026-01-12', 4, 1, 'S', '" +
      kChave + "', '135260000000042')");
  // LAST_INSERT_ID belongs to the connection, so it is read right after the insert, before another
  // insert can replace it.
  const int nota = std::stoi(scalar("select LAST_INSERT_ID()"));
  // The cleanup sits in a destructor so that it also runs when the test leaves early by an
  // exception. `so` is declared later and therefore destroyed first, which closes the restricted
  // connection before its account is dropped.
  struct Desfaz {
    DmDb& db;
    int nota;
    ~Desfaz() {
      for (const char* host : {"localhost", "%"})
        db.executarSql(std::string("DROP USER IF EXISTS 'vt_arquivo_insere'@'") + host + "'");
      db.executarSql("delete from nfe_xml");
      db.executarSql("delete from nfe_dados where NFE_DADOS_ID = " + std::to_string(nota));
    }
  } desfaz{*db, nota};
  auto s = testsupport::TestDatabase::settingsFor(banco);
  s.user = "vt_arquivo_insere";
  s.password = "Insere-1";
  // From here `so` writes with the restricted account, while `*db` keeps the full rights used for
  // checking and cleaning up.
  DmDb so(s);

  const Documento d = documentoAssinado(nota, notaAssinada("abcDEF+/0123456789abcdefghij="));
  const ResultadoGuarda primeira = guardar(so, d);
  EXPECT_EQ(primeira.guarda, Guarda::Nova);
  EXPECT_EQ(guardar(so, d).guarda, Guarda::Existente);
  Documento adulterada = d;
  adulterada.xml = notaAssinada("abcDEF+/0123456789abcdefghij=", "<obs>x</obs>");
  const ResultadoGuarda dif = guardar(so, adulterada);
  EXPECT_EQ(dif.guarda, Guarda::Diferente);
  EXPECT_EQ(dif.registro.id, primeira.registro.id);
  // As the settling of a note stores them: in its transaction, beside the row it records.
  const Documento autorizada{nota, kChave, Tipo::Autorizada, 0, 0, "135260000000042", "", notaAutorizada()};
  // The authorised note is the same document by the matching rule, never by its bytes: another
  // reply time of the authority is the same note; another protocol number is another document.
  Documento outraHora = autorizada;
  outraHora.xml = notaAutorizada("135260000000042", "2026-12-17T09:31:02-03:00");
  Documento outroProtocolo = autorizada;
  outroProtocolo.xml = notaAutorizada("135260000000043");
  Documento outroResumo = autorizada;
  outroResumo.xml = notaAutorizada("135260000000042", "2026-01-12T10:20:35-03:00", "b3V0cm8tcmVzdW1vLWRhLW5vdGE=");
  // The order counts: the first `autorizada` takes the slot as Nova, and the other answers are
  // judged against that row. The new reply time is still Existente, while another protocol number
  // or another digest gives Diferente.
  so.gravarEmTransacao([&] {
    EXPECT_EQ(guardar(so, d).guarda, Guarda::Existente);
    EXPECT_EQ(guardar(so, autorizada).guarda, Guarda::Nova);
    EXPECT_EQ(guardar(so, autorizada).guarda, Guarda::Existente);
    EXPECT_EQ(guardar(so, outraHora).guarda, Guarda::Existente);
    EXPECT_EQ(guardar(so, outroProtocolo).guarda, Guarda::Diferente);
    EXPECT_EQ(guardar(so, outroResumo).guarda, Guarda::Diferente);
  });
  EXPECT_EQ(lerAssinada(*db, kChave, "abcDEF+/0123456789abcdefghij="), d.xml);
  // The first text stays: `outraHora` was accepted as the same note without replacing the bytes.
  EXPECT_EQ(lerAutorizada(*db, kChave), autorizada.xml);
  EXPECT_EQ(scalar("select count(*) from nfe_xml"), "2");
  EXPECT_ANY_THROW(so.executarSql("update nfe_xml set PROTOCOLO = '1'"));
  EXPECT_ANY_THROW(so.session().execBound(
      "insert into nfe_xml (CHAVE, TIPO, PROTOCOLO, SHA256, TAMANHO, XML, CHAVE_UNICA) values (?, 'autorizada', '1', ?, 0, '', ?)",
      {QVariant(QString::fromStdString(kChave)), QVariant(QString(64, '0')), QVariant(QString::fromStdString("X|" + kChave))}));
  // Both forbidden statements use protocol '1', which no stored document here has, so a count of 0
  // shows that neither left a trace.
  EXPECT_EQ(scalar("select count(*) from nfe_xml where PROTOCOLO = '1'"), "0");
}

TEST_F(ArquivoXmlTest, ANoteRowNumberNoRowCanHoldIsRefusedBeforeAnythingIsStored) {
  // 1 << 31 is 2147483648, one more than a signed 32-bit integer can hold. Everything else in the
  // document is acceptable, so the row number alone causes the refusal.
  const Documento d{1LL << 31, kChave, Tipo::Autorizada, 0, 0, "1", "", "<nfeProc/>"};
  EXPECT_THROW(guardar(*db, d), std::invalid_argument);
  EXPECT_EQ(scalar("select count(*) from nfe_xml"), "0");
}

TEST(GzipDoArquivo, ASmallStreamThatWouldGrowWithoutEndCostsNoMoreThanItsLimit) {
  // 50 MiB of one letter compress to less than 1 MiB, which the ASSERT below confirms: a small
  // input with a huge output.
  const std::string grande(50u << 20, 'a');
  const std::string gz = platform::gzipComprimir(grande, 1);
  ASSERT_LT(gz.size(), 1u << 20);
  EXPECT_THROW(platform::gzipDescomprimir(gz, 1u << 20), platform::GzipInvalido);
  // The limit is inclusive: content of exactly that size is still returned whole.
  EXPECT_EQ(platform::gzipDescomprimir(gz, grande.size()).size(), grande.size());
  EXPECT_EQ(platform::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
