// "Notas a recuperar": the NFC-e the stateful fake authority holds authorised that the books lack,
// known from F9's "número ocupado" and from a station's file the authority confirmed, each
// recovered from the archive or from the operator's file through the one rule for documents.
#include <gtest/gtest.h>

#include "app/dm_db.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/importacao/arquivo_estacao.h"
#include "frontend/importacao/notas_a_recuperar.h"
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
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "nfe_xml", "arquivolog"});
    db->executarSql("update emitente set CPF_CNPJ = '11222333000181' where NFE_EMITENTE_ID = 1");
    db->executarSql("update nfe_info set NUMERO = 70 where MODELO = 65");
    testnota::consultarNaAutoridade(*componentes, raiz.path(), sefaz);
  }
  void TearDown() override {
    FiscalFixture::TearDown();
    testsupport::TestDatabase::truncate({"nfe_xml", "arquivolog"});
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

}  // namespace
