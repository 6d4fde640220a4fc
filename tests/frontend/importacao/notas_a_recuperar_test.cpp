// "Notas a recuperar": the NFC-e the stateful fake authority holds authorised that the books lack,
// known from F9's "número ocupado" and from a station's file the authority confirmed, each
// recovered from the archive or from the operator's file through the one rule for documents.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <string>
#include <utility>
#include <vector>

#include "app/dm_db.h"
#include "platform/db/db_session.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/importacao/arquivo_estacao.h"
#include "frontend/importacao/frm_cad_import_xml_db.h"
#include "frontend/importacao/notas_a_recuperar.h"
#include "platform/gzip_sha.h"
#include "platform/text.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/importacao/nota_assinada.h"
#include "tests/frontend/importacao/nota_xml.h"
#include "tests/support/fake_sefaz.h"

namespace {

namespace nr = frontend::notas_a_recuperar;
namespace ae = frontend::arquivo_estacao;
using testnota::NotaXml;

class NotasARecuperarTest : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    testsupport::TestDatabase::truncate(
        {"nfe_dados", "nfe_produto_nota", "nfe_xml", "arquivolog", "restauracao_registro"});
    db->executarSql("update emitente set CPF_CNPJ = '11222333000181' where NFE_EMITENTE_ID = 1");
    db->executarSql("update nfe_info set NUMERO = 70 where MODELO = 65");
    testnota::consultarNaAutoridade(*componentes, raiz.path(), sefaz);
  }
  void TearDown() override {
    FiscalFixture::TearDown();
    testsupport::TestDatabase::truncate({"nfe_xml", "arquivolog", "restauracao_registro"});
  }
  testsupport::FakeSefaz sefaz{sefazteste::configuracao()};
  testsupport::TempDir pasta;
};

TEST_F(NotasARecuperarTest, TheNotesTheAuthorityHoldsAreListedToldAndRecoveredFromTheArchiveOrAFile) {
  // F9 met number 71 held by a note the authority authorised, which no row holds.
  NotaXml ocupada;
  ocupada.nNF = 71;
  const std::string xmlOcupada = testnota::autorizadaPor(sefaz, ocupada);
  db->InsArquivoLog(nr::kAcaoNumeroOcupado, "Número 71 da série 1 autorizado na SEFAZ com a chave " + ocupada.chave(),
                    ocupada.chave(), 1, 0, 71, 0, clock.now(), clock.now());
  // A station's file of number 72, confirmed by the authority at the login's import.
  NotaXml daEstacao;
  daEstacao.nNF = 72;
  const std::string arquivoEstacao =
      testnota::gravarArquivo(pasta.path(), daEstacao.chave() + "-nfe.xml", testnota::autorizadaPor(sefaz, daEstacao));
  const ae::ResultadoArquivo importado = ae::importarArquivo(*db, ae::conferenciaDaEstacao(*fctx), arquivoEstacao);
  EXPECT_EQ(static_cast<int>(importado.desfecho), static_cast<int>(ae::Desfecho::SemRegistro)) << importado.motivo;

  auto notas = nr::listar(*db);
  ASSERT_EQ(notas.size(), 2u);
  EXPECT_EQ(notas[0].chave, ocupada.chave());
  EXPECT_EQ(notas[0].origem, "sefaz");
  EXPECT_FALSE(notas[0].documento);
  EXPECT_EQ(notas[1].chave, daEstacao.chave());
  EXPECT_EQ(notas[1].origem, "arquivo");
  EXPECT_TRUE(notas[1].documento);
  EXPECT_EQ(notas[1].numero, 72);
  EXPECT_EQ(nr::aviso(notas), "A SEFAZ tem 2 notas que não estão no banco de dados (a primeira: NFC-e nº 71, série "
                              "1). Abra NFC-e → Notas a recuperar.");

  // From the archive.
  nr::Recuperacao r = nr::recuperar(*fctx, daEstacao.chave());
  ASSERT_TRUE(r.recuperada) << r.motivo;
  EXPECT_EQ(r.numero, 72);
  EXPECT_EQ(scalar("select concat(EMITIDA, ' ', NUMERO) from nfe_dados where NFE_DADOS_ID = " +
                   std::to_string(r.nfeDadosId)),
            "S 72");
  notas = nr::listar(*db);
  ASSERT_EQ(notas.size(), 1u);
  EXPECT_EQ(nr::aviso(notas),
            "A SEFAZ tem 1 nota que não está no banco de dados (NFC-e nº 71, série 1). Abra NFC-e → Notas a recuperar.");

  // Nothing in the archive, then a file of another note, then its own file.
  r = nr::recuperar(*fctx, ocupada.chave());
  EXPECT_FALSE(r.recuperada);
  EXPECT_EQ(r.motivo, "O banco de dados não guarda o XML da nota " + ocupada.chave() + ": escolha o arquivo da nota.");
  r = nr::recuperar(*fctx, ocupada.chave(), std::filesystem::path(arquivoEstacao));
  EXPECT_FALSE(r.recuperada);
  EXPECT_EQ(r.motivo, "O arquivo escolhido é da nota " + daEstacao.chave() + ", não da nota " + ocupada.chave() +
                          ". Nada foi registrado.");
  // A forgery of it (a value cut after signing) is refused by the rule.
  r = nr::recuperar(*fctx, ocupada.chave(),
                    std::filesystem::path(testnota::gravarArquivo(
                        pasta.path(), "cortada.xml",
                        platform::replaceAll(xmlOcupada, "<qCom>2.0000</qCom>", "<qCom>0.2000</qCom>"))));
  EXPECT_FALSE(r.recuperada);
  EXPECT_NE(r.motivo.find("A assinatura do XML não confere"), std::string::npos) << r.motivo;
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "1");
  r = nr::recuperar(*fctx, ocupada.chave(),
                    std::filesystem::path(testnota::gravarArquivo(pasta.path(), "ocupada.xml", xmlOcupada)));
  ASSERT_TRUE(r.recuperada) << r.motivo;
  EXPECT_EQ(r.numero, 71);
  EXPECT_TRUE(nr::listar(*db).empty());
  EXPECT_EQ(nr::aviso(nr::listar(*db)), "");
  EXPECT_EQ(scalar("select NUMERO from nfe_info where MODELO = 65"), "72");
}

// After a restore, the server script's record of the backup's last number (70) stands for the notes
// the authority may hold after it, which nobody has met yet: listed from 71, then from after the
// notes already known, recovered only by a file of that series from that number on, and gone once
// an authorised note of the series is past it.
TEST_F(NotasARecuperarTest, ARestoresLastNumberStandsForTheNotesAfterItUntilASaleGoesPastIt) {
  // As the server script records a restore (the station account only reads this table).
  db->executarSql("insert into restauracao_registro (DATA, ARQUIVO, MODELO, SERIE, ULTIMO_NUMERO) values "
                  "(now(), '/backups/backup12012026.sql.gz', 65, 1, 70), "
                  "(now(), '/backups/backup12012026.sql.gz', 55, 1, 300)");
  auto notas = nr::listar(*db);
  ASSERT_EQ(notas.size(), 1u);
  EXPECT_EQ(notas[0].origem, "restauracao");
  EXPECT_EQ(notas[0].chave, "");
  EXPECT_EQ(notas[0].numero, 71);
  EXPECT_EQ(nr::aviso(notas), "Depois da restauração do backup, a SEFAZ pode ter NFC-e a partir do nº 71, série 1, "
                              "que não estão no banco de dados. Abra NFC-e → Notas a recuperar.");

  // Number 71 met by F9: the entry moves after it, and the notice counts the note it knows.
  NotaXml ocupada;
  ocupada.nNF = 71;
  testnota::autorizadaPor(sefaz, ocupada);
  db->InsArquivoLog(nr::kAcaoNumeroOcupado, "Número 71 da série 1 autorizado na SEFAZ com a chave " + ocupada.chave(),
                    ocupada.chave(), 1, 0, 71, 0, clock.now(), clock.now());
  notas = nr::listar(*db);
  ASSERT_EQ(notas.size(), 2u);
  EXPECT_EQ(notas[0].chave, ocupada.chave());
  EXPECT_EQ(notas[1].origem, "restauracao");
  EXPECT_EQ(notas[1].numero, 72);
  EXPECT_EQ(nr::aviso(notas),
            "A SEFAZ tem 1 nota que não está no banco de dados (NFC-e nº 71, série 1). Abra NFC-e → Notas a recuperar.");

  // The restore's entry: no archive to take from; a file before its number or of another series is
  // refused; a file of the series from its number on is recorded.
  const nr::NotaARecuperar entrada = notas[1];
  nr::Recuperacao r = nr::recuperar(*fctx, entrada);
  EXPECT_FALSE(r.recuperada);
  EXPECT_EQ(r.motivo, "O banco de dados não sabe quais NFC-e a SEFAZ autorizou depois do backup restaurado: escolha o "
                      "arquivo da nota.");
  struct Caso {
    int serie, numero;
    bool aceita;
  } casos[] = {{1, 70, false}, {2, 73, false}, {1, 73, true}};
  std::string n73;
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.serie) + "/" + std::to_string(c.numero));
    NotaXml n;
    n.serie = c.serie;
    n.nNF = c.numero;
    if (c.aceita) n73 = n.chave();
    const std::string arquivo =
        testnota::gravarArquivo(pasta.path(), n.chave() + "-nfe.xml", testnota::autorizadaPor(sefaz, n));
    r = nr::recuperar(*fctx, entrada, std::filesystem::path(arquivo));
    EXPECT_EQ(r.recuperada, c.aceita) << r.motivo;
    if (!c.aceita) {
      EXPECT_EQ(r.motivo, "O arquivo escolhido é da nota " + n.chave() +
                              ", que não é uma NFC-e da série 1 a partir do nº 72. Nada foi registrado.");
    }
  }
  EXPECT_EQ(scalar("select group_concat(NUMERO) from nfe_dados"), "73");
  // A note recovered here is no sale of this database: the numbers after the known ones (72 among
  // them) are still unknown.
  notas = nr::listar(*db);
  ASSERT_EQ(notas.size(), 2u);
  EXPECT_EQ(notas[0].chave, ocupada.chave());
  EXPECT_EQ(notas[1].origem, "restauracao");
  EXPECT_EQ(notas[1].numero, 72);
  // A note recorded past the backup's last number by another road ("Resgatar xml" of a sale made
  // here after the restore): the authority's other notes of the series are met by F9 (and logged)
  // from then on, so the restore's entry is gone.
  NotaXml depois;
  depois.nNF = 75;
  const std::string arquivoDepois =
      testnota::gravarArquivo(pasta.path(), depois.chave() + "-nfe.xml", testnota::autorizadaPor(sefaz, depois));
  FrmCadImportXmlDB resgate(*fctx, ui);
  resgate.FormCreate();
  ui.answers.push_back(arquivoDepois);
  resgate.butnAbrirXMLClick();
  ASSERT_NE(resgate.idnfe, 0) << (ui.messages().empty() ? "" : ui.messages().back());
  notas = nr::listar(*db);
  ASSERT_EQ(notas.size(), 1u);
  EXPECT_EQ(notas[0].chave, ocupada.chave());
  // The log says who recovered which note, and from where.
  EXPECT_EQ(scalar("select group_concat(CAMPOSTRING) from arquivolog where ACAO = 'NFC-e recuperada'"),
            "NFC-e nº 73, série 1 recuperada do arquivo " + n73 + "-nfe.xml");
}

// The restore's entry of each series by the notes the database holds past the backup's last
// number, compared with the series computed from the column as the notes' numbering counts it (a
// note without series, or of series 0, is of series 1) over the whole table: the same entries.
TEST_F(NotasARecuperarTest, ARestoresEntryStaysUntilAnAuthorisedNoteOfItsSeriesIsPastItsNumber) {
  struct Nota {
    const char* emitente;  // NFE_EMITENTE_ID as SQL
    int modelo;
    const char* serie;     // SERIE as SQL
    int numero;
    const char* emitida;
    bool recuperada;  // logged as recovered after the restore
  };
  struct Caso {
    const char* nome;
    std::vector<Nota> notas;
    std::vector<std::pair<int, int>> restauracoes;  // (series, last number), in the order made
    std::vector<std::string> esperadas;             // "<series>/<first number>" of each entry
  } casos[] = {
      {"no note past the number", {{"1", 65, "1", 70, "S", false}}, {{1, 70}}, {"1/71"}},
      {"a note of series 1 past it", {{"1", 65, "1", 71, "S", false}}, {{1, 70}}, {}},
      {"a note without series past it", {{"1", 65, "NULL", 75, "S", false}}, {{1, 70}}, {}},
      {"a note of series 0 past it", {{"1", 65, "0", 71, "C", false}}, {{1, 70}}, {}},
      {"a note without issuer past it", {{"NULL", 65, "1", 71, "S", false}}, {{1, 70}}, {}},
      {"a note of another issuer past it", {{"1", 65, "1", 10, "S", false}, {"2", 65, "1", 90, "S", false}}, {{1, 70}}, {}},
      {"a note past it not authorised", {{"1", 65, "1", 71, "N", false}, {"1", 65, "1", 72, "", false}}, {{1, 70}}, {"1/71"}},
      {"a note past it recovered after the restore", {{"1", 65, "1", 71, "S", true}}, {{1, 70}}, {"1/71"}},
      {"an NF-e past it", {{"1", 55, "1", 71, "S", false}}, {{1, 70}}, {"1/71"}},
      {"a note of series 2 past series 1's number",
       {{"1", 65, "2", 71, "S", false}},
       {{1, 70}, {2, 70}},
       {"1/71"}},
      {"series 0 or no series is no series 2", {{"1", 65, "0", 71, "S", false}, {"1", 65, "NULL", 72, "S", false}}, {{2, 5}}, {"2/6"}},
      {"the series' last restore counts", {{"1", 65, "1", 71, "S", false}}, {{1, 100}, {1, 70}}, {}},
      {"the series' last restore counts, later", {{"1", 65, "1", 71, "S", false}}, {{1, 70}, {1, 100}}, {"1/101"}},
      {"an empty table", {}, {{1, 0}, {3, 9}}, {"1/1", "3/10"}},
  };
  // The series as the notes' numbering counts it, computed from the column over the whole table.
  const std::string referencia =
      "select r.SERIE, r.ULTIMO_NUMERO + 1 from restauracao_registro r where r.MODELO = 65 and r.RESTAURACAO_ID = "
      "(select max(u.RESTAURACAO_ID) from restauracao_registro u where u.MODELO = 65 and u.SERIE = r.SERIE) "
      "and not exists (select 1 from nfe_dados d where d.MODELO = 65 and "
      "if(coalesce(d.SERIE, 0) = 0, 1, d.SERIE) = r.SERIE and d.NUMERO > r.ULTIMO_NUMERO and "
      "d.EMITIDA in ('S', 'C') and not exists (select 1 from arquivolog l where l.CAMPOCHAR = d.CHAVENFE and "
      "l.ACAO in ('" + std::string(nr::kAcaoNumeroOcupado) + "', '" + nr::kAcaoRecuperada + "'))) order by 1";
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    testsupport::TestDatabase::truncate({"nfe_dados", "arquivolog", "restauracao_registro"});
    int n = 0;
    for (const Nota& nota : c.notas) {
      const std::string chave = "352601112223330001816500100000" + std::to_string(1000 + ++n) + "1000000010";
      db->executarSql(std::string("insert into nfe_dados (NFE_EMITENTE_ID, MODELO, SERIE, NUMERO, EMITIDA, CHAVENFE) "
                                  "values (") + nota.emitente + ", " + std::to_string(nota.modelo) + ", " + nota.serie +
                      ", " + std::to_string(nota.numero) + ", '" + nota.emitida + "', '" + chave + "')");
      if (nota.recuperada)
        db->InsArquivoLog(nr::kAcaoRecuperada, "recuperada", chave, 1, 0, nota.numero, 0, clock.now(), clock.now());
    }
    for (const auto& [serie, ultimo] : c.restauracoes)
      db->executarSql("insert into restauracao_registro (DATA, ARQUIVO, MODELO, SERIE, ULTIMO_NUMERO) values (now(), "
                      "'/backups/b.sql', 65, " + std::to_string(serie) + ", " + std::to_string(ultimo) + ")");
    std::vector<std::string> entradas;
    for (const nr::NotaARecuperar& e : nr::listar(*db)) {
      EXPECT_EQ(e.origem, "restauracao");
      entradas.push_back(std::to_string(e.serie) + "/" + std::to_string(e.numero));
    }
    EXPECT_EQ(entradas, c.esperadas);
    std::vector<std::string> pelaColuna;
    QSqlQuery q = db->session().query(referencia);
    while (q.next()) pelaColuna.push_back(q.value(0).toString().toStdString() + "/" + q.value(1).toString().toStdString());
    EXPECT_EQ(entradas, pelaColuna);
  }
}

// After a restore the stations' files of the notes sold since the backup come back through the
// login's import, and each query of the authority answers another reply time. The archive keeps
// each station's file as it is; "Recuperar" (the archive's document) and "Abrir arquivo" (the
// till's untouched file) each record their note and tie the archive's row to it, whatever time the
// authority answered then. A document of the key with another digest or protocol records nothing
// and ties nothing.
TEST_F(NotasARecuperarTest, EachButtonRecordsAHeldNoteAndTiesTheArchivesRowWhateverTimeTheAuthorityAnswers) {
  sefaz.answerQueriesAtTheirTime(true);
  NotaXml primeira, segunda;
  primeira.nNF = 81;
  segunda.nNF = 82;
  const std::string xmlPrimeira = testnota::autorizadaPor(sefaz, primeira);
  const std::string xmlSegunda = testnota::autorizadaPor(sefaz, segunda);
  const std::string arquivoPrimeira = testnota::gravarArquivo(pasta.path(), primeira.chave() + "-nfe.xml", xmlPrimeira);
  const std::string arquivoSegunda = testnota::gravarArquivo(pasta.path(), segunda.chave() + "-nfe.xml", xmlSegunda);
  for (const std::string& a : {arquivoPrimeira, arquivoSegunda}) {
    const ae::ResultadoArquivo r = ae::importarArquivo(*db, ae::conferenciaDaEstacao(*fctx), a);
    EXPECT_EQ(static_cast<int>(r.desfecho), static_cast<int>(ae::Desfecho::SemRegistro)) << r.motivo;
  }
  // The station's own files, byte for byte, without a note.
  const auto linha = [&](const NotaXml& n) {
    return scalar("select concat(SHA256, ' ', coalesce(NFE_DADOS_ID, 'NULL')) from nfe_xml where CHAVE_UNICA = 'P|" +
                  n.chave() + "'");
  };
  EXPECT_EQ(linha(primeira), platform::sha256Hex(xmlPrimeira) + " NULL");
  EXPECT_EQ(linha(segunda), platform::sha256Hex(xmlSegunda) + " NULL");
  ASSERT_EQ(nr::listar(*db).size(), 2u);

  // A file of the second note whose protocol number is not the authority's: refused, nothing
  // recorded or tied.
  const std::string outroProtocolo = testnota::gravarArquivo(
      pasta.path(), "outro-protocolo.xml",
      platform::replaceAll(xmlSegunda, testnota::nProtDe(xmlSegunda), "135999999999999"));
  nr::Recuperacao r = nr::recuperar(*fctx, segunda.chave(), std::filesystem::path(outroProtocolo));
  EXPECT_FALSE(r.recuperada);
  EXPECT_NE(r.motivo.find("nada foi registrado"), std::string::npos) << r.motivo;
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");

  // "Recuperar": the archive's document, the authority answering another time now.
  r = nr::recuperar(*fctx, primeira.chave());
  ASSERT_TRUE(r.recuperada) << r.motivo;
  EXPECT_EQ(linha(primeira), platform::sha256Hex(xmlPrimeira) + " " + std::to_string(r.nfeDadosId));
  // "Abrir arquivo": the till's own file.
  const nr::Recuperacao doArquivo = nr::recuperar(*fctx, segunda.chave(), std::filesystem::path(arquivoSegunda));
  ASSERT_TRUE(doArquivo.recuperada) << doArquivo.motivo;
  EXPECT_EQ(linha(segunda), platform::sha256Hex(xmlSegunda) + " " + std::to_string(doArquivo.nfeDadosId));
  EXPECT_EQ(scalar("select group_concat(concat(NUMERO, ' ', EMITIDA, ' ', PROTOCOLO) order by NUMERO) from nfe_dados"),
            "81 S " + testnota::nProtDe(xmlPrimeira) + ",82 S " + testnota::nProtDe(xmlSegunda));
  EXPECT_TRUE(nr::listar(*db).empty());

  // The link is the routine's: a row already tied to a note is never tied to another.
  const std::string linhaPrimeira =
      scalar("select NFE_XML_ID from nfe_xml where CHAVE_UNICA = 'P|" + primeira.chave() + "'");
  try {
    db->executarSql("select vondrel_ligar_no_arquivo(" + linhaPrimeira + ", " + std::to_string(doArquivo.nfeDadosId) + ")");
    ADD_FAILURE() << "linked to another note";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("pertence a outra nota ou a outro protocolo"), std::string::npos) << e.what();
  }
  EXPECT_EQ(linha(primeira), platform::sha256Hex(xmlPrimeira) + " " + std::to_string(r.nfeDadosId));
}

// The archive's row of the key holds another signed version (another digest): the note's genuine
// file, though the authority confirms it, is refused with the archive's text, and the row stays
// without a note.
TEST_F(NotasARecuperarTest, ANoteWhoseArchivedDocumentIsAnotherOneIsRefusedAndNothingIsTied) {
  NotaXml n;
  n.nNF = 90;
  const std::string genuina = testnota::autorizadaPor(sefaz, n);
  NotaXml outraVersao = n;
  outraVersao.infCpl = "outra versão";
  std::string outra = testnota::xmlAutorizado(outraVersao);
  outra = platform::replaceAll(outra, testnota::nProtDe(outra), testnota::nProtDe(genuina));
  frontend::arquivo::Documento d;
  d.chave = n.chave();
  d.tipo = frontend::arquivo::Tipo::Autorizada;
  d.protocolo = testnota::nProtDe(genuina);
  d.digestValue = testnota::digestDe(outra);
  d.xml = outra;
  db->gravarEmTransacao([&] { frontend::arquivo::guardar(*db, d); });
  const nr::Recuperacao r =
      nr::recuperar(*fctx, n.chave(), std::filesystem::path(testnota::gravarArquivo(pasta.path(), "genuina.xml", genuina)));
  EXPECT_FALSE(r.recuperada);
  EXPECT_EQ(r.motivo, "A NFC-e de chave " + n.chave() +
                          " já tem outro XML autorizado guardado no banco de dados; este arquivo não foi registrado.");
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
  EXPECT_EQ(scalar("select coalesce(NFE_DADOS_ID, 'NULL') from nfe_xml where CHAVE_UNICA = 'P|" + n.chave() + "'"),
            "NULL");
}

}  // namespace
