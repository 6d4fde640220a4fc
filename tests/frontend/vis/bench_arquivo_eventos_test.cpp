// bench_frontend vis-nfe and vis-nfce cancel at a station whose Docs lacks the note the shop's
// archive holds: no file dialog (no arquivo: line), the row cancelled and its event archived.

#include <gtest/gtest.h>

#include <QDate>

#include "frontend/dados/arquivo_xml.h"
#include "tests/frontend/vis/vis_nfce_fixture.h"
#include "tests/frontend/vis/vis_nfe_fixture.h"
#include "tests/support/run_command.h"

namespace {

namespace arquivo = frontend::arquivo;

// Computes the digest from the same XML it stores, so the archived record agrees with itself. The
// Nova check holds only while nfe_xml has no document for this key, which is why both fixtures
// empty the table. An ASSERT in a void helper leaves only the helper: the test goes on after a
// failure here.
void arquivarAutorizada(DmDb& db, long long id, const std::string& chave, const std::string& xml) {
  arquivo::Documento d;
  d.nfeDadosId = id;
  d.chave = chave;
  d.tipo = arquivo::Tipo::Autorizada;
  d.protocolo = "135260000000777";
  d.digestValue = arquivo::digestDoDocumento(xml);
  d.xml = xml;
  ASSERT_EQ(arquivo::guardar(db, d).guarda, arquivo::Guarda::Nova);
}

class BenchArquivoNfeTest : public VisNfeFixture {
 protected:
  // The keys repeat in every test of the program: none finds this test's documents.
  void TearDown() override {
    VisNfeFixture::TearDown();
    // The event query in the test filters on TIPO alone, so an event row left by another test
    // would be picked up as this one's.
    testsupport::TestDatabase::truncate({"nfe_xml"});
  }
};

TEST_F(BenchArquivoNfeTest, CancelOfANoteTheArchiveHoldsOpensNoDialogAndArchivesTheEvent) {
  const Arquivo a = notaEmArquivo(101);
  linha(1, 101, "2026-01-05", "S", a.chave);
  // The note goes from its file straight into the archive and is never copied to Docs, so the
  // archive is the only place the program can find it without asking.
  arquivarAutorizada(*db, 1, a.chave, testsupport::readFile(a.caminho));
  autorizadaNaConsulta("135260000000777");
  respostaEventos();
  // No --file is given: were the dialog opened, nothing on the command line would answer it.
  const auto r = testsupport::runCommand(std::string(BENCH_FRONTEND) + " vis-nfe --id 1 cancel --just 'Venda desfeita " +
                                         "a pedido do cliente' --ini '" + componentes->arquivoIni().string() +
                                         "' --ca '" + pki("ca-rfb.pem") + "' 2>/dev/null");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("arquivo:"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("mensagem: Cancelamento homologado, protocolo 3"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("linha NFE_DADOS_ID=1 EMITIDA=C CANCELADA=S"), std::string::npos) << r.output;
  // Row 1, event type 110111 (cancellation), first in its sequence.
  EXPECT_EQ(scalar("select concat(NFE_DADOS_ID, ' ', TP_EVENTO, ' ', N_SEQ_EVENTO) from nfe_xml where TIPO = 'evento'"),
            "1 110111 1");
}

class BenchArquivoNfceTest : public visnfce::VisNfceFixture {
 protected:
  void TearDown() override {
    VisNfceFixture::TearDown();
    testsupport::TestDatabase::truncate({"nfe_xml"});
  }
};

TEST_F(BenchArquivoNfceTest, CancelOfASaleTheArchiveHoldsOpensNoDialogAndArchivesTheEvent) {
  const std::string chave = notaArquivada(120, true);
  const auto arquivoDocs = raiz / "Docs" / (chave + "-nfe.xml");
  // Read before the removal below: the text is what the archive will hold once the station's copy
  // is gone.
  const std::string documento = testsupport::readFile(arquivoDocs);
  std::filesystem::remove(arquivoDocs);
  // The program runs on the system's clock: the list opens on this month.
  linha(1, 120, "S", chave, QDate::currentDate().toString("yyyy-MM-dd").toStdString());
  arquivarAutorizada(*db, 1, chave, documento);
  sefaz.script(kEvento, {visnfce::eventos()});
  const auto r = testsupport::runCommand(std::string(BENCH_FRONTEND) + " vis-nfce --ca '" + visnfce::pki("ca-rfb.pem") +
                                         "' --id 1 cancel --confirm yes --just 'Venda cancelada a pedido do cliente' "
                                         "2>/dev/null");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("arquivo:"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Cancelamento Confirmado nota: 120"), std::string::npos) << r.output;
  // The row is read from the database as well, so the printed confirmation alone does not pass the
  // test.
  EXPECT_EQ(coluna(1, "EMITIDA"), "C");
  EXPECT_EQ(scalar("select concat(NFE_DADOS_ID, ' ', TP_EVENTO, ' ', N_SEQ_EVENTO) from nfe_xml where TIPO = 'evento'"),
            "1 110111 1");
}

}  // namespace
