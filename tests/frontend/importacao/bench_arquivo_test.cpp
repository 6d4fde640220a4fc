// bench_frontend's arquivo mode as an outside checker drives it: the station's files imported, the
// rows missing their authorised document, their repair and the archive's reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "frontend/dados/arquivo_xml.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/importacao/documentos_estacao.h"
#include "tests/frontend/importacao/nota_assinada.h"
#include "tests/frontend/importacao/nota_xml.h"
#include "tests/support/run_command.h"

namespace fs = std::filesystem;
using testnota::NotaXml;

namespace {

std::string rodar(const std::string& args, int* status) {
  const testsupport::CommandResult r = testsupport::runCommand(std::string(BENCH_FRONTEND) + " " + args + " 2>/dev/null");
  *status = r.status;
  return r.output;
}

NotaXml nota(int nNF) {
  NotaXml n;
  n.nNF = nNF;
  return n;
}

}  // namespace

class BenchArquivoTest : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_xml"});
    docs = raiz.path() / "Docs";
    fs::create_directories(docs);
  }
  // A row of note `n`; `comoEnviada`: as the till leaves a note it sent (its protocol on the row, its
  // signed version in the archive), so the shop's records vouch for its authorised file.
  std::string id(const NotaXml& n, bool comoEnviada = false) {
    db->executarSql(
        "insert into nfe_dados (NFE_EMITENTE_ID, NUMERO, MODELO, SERIE, TIPOIMPRESSAO, DATA_EMI, CHAVENFE, EMITIDA, "
        "PROTOCOLO) values (1, ?, 65, 1, 4, '2024-05-10', ?, 'S', ?)",
        {n.nNF, QString::fromStdString(n.chave()),
         comoEnviada ? QVariant(QString::fromStdString(testnota::nProtDe(testnota::xmlAutorizado(n)))) : QVariant()});
    const std::string id = scalar("select max(NFE_DADOS_ID) from nfe_dados");
    if (comoEnviada)
      frontend::arquivo::guardar(*db, frontend::arquivo::documentoAssinado(std::stoll(id), testnota::notaAssinada(n)));
    return id;
  }
  std::string arquivo(const std::string& args, int* status) {
    return rodar("arquivo --ca " + sefazteste::pki("ca-rfb.pem") + " " + args, status);
  }
  fs::path docs;
  testsupport::TempDir pasta;
};

TEST_F(BenchArquivoTest, ImportarPrintsOneLineForEachFileThenTheCounts) {
  const NotaXml a = nota(77), b = nota(78), semLinha = nota(90);
  id(a, true);
  id(b);
  const std::string fa = testnota::gravarArquivo(pasta.path(), a.chave() + "-nfe.xml", testnota::xmlAutorizado(a));
  const std::string fb = testnota::gravarArquivo(pasta.path(), "b-nfe.xml", testnota::notaAssinada(b));
  const std::string fs_ = testnota::gravarArquivo(pasta.path(), semLinha.chave() + "-nfe.xml",
                                                  testnota::xmlAutorizado(semLinha));
  const std::string fr = testnota::gravarArquivo(pasta.path(), "ruim-procInutNFe.xml", "nada");
  int status = -1;
  // The note no row holds: nobody vouches for it and no authority is set up, so it waits.
  const std::string saida = arquivo("importar " + pasta.path().string(), &status);
  const std::string aConferir = "a-conferir ARQUIVO=" + fs_ + " CHAVE=" + semLinha.chave() +
                                " MOTIVO=Não foi possível consultar a SEFAZ: ";
  const size_t inicio = saida.find(aConferir);
  ASSERT_NE(inicio, std::string::npos) << saida;
  const size_t fim = saida.find('\n', inicio);
  EXPECT_EQ(saida.substr(0, inicio) + saida.substr(fim + 1),
            "importado ARQUIVO=" + fa + " CHAVE=" + a.chave() + " TIPO=autorizada\n" +
            "importado ARQUIVO=" + fb + " CHAVE=" + b.chave() + " TIPO=assinada\n" +
            "recusado ARQUIVO=" + fr + " MOTIVO=não é um XML bem formado (ilegível ou incompleto)\n" +
            "importacao: 2 importados, 0 existentes, 0 sem registro, 1 recusados, 1 a conferir\n");
  EXPECT_EQ(status, 0);
  // Without a folder: the station's own, where nothing lies yet.
  EXPECT_EQ(arquivo("importar", &status), "importacao: 0 importados, 0 existentes, 0 sem registro, 0 recusados\n");
  EXPECT_EQ(status, 0);
}

TEST_F(BenchArquivoTest, ImportarLoginTakesOnlyWhatIsNewUntilTheDatabaseIsAnotherOne) {
  const NotaXml a = nota(77), b = nota(78), semLinha = nota(90);
  id(a, true);
  id(b);
  const std::string fa = testnota::gravarArquivo(docs, a.chave() + "-nfe.xml", testnota::xmlAutorizado(a));
  const std::string fs_ =
      testnota::gravarArquivo(docs, semLinha.chave() + "-nfe.xml", testnota::xmlAutorizado(semLinha));
  const std::string fb = testnota::gravarArquivo(docs, "b-nfe.xml", testnota::notaAssinada(b));
  // A folder the station's settings do not name is not the login's.
  testnota::gravarArquivo(pasta.path(), nota(91).chave() + "-nfe.xml", testnota::xmlAutorizado(nota(91)));
  const std::string progresso = "progresso: Guardando no banco de dados os documentos fiscais desta estação…\n";
  const std::string aConferir =
      "a-conferir ARQUIVO=" + fs_ + " CHAVE=" + semLinha.chave() + " MOTIVO=Não foi possível consultar a SEFAZ: ";
  // The file nobody vouches for waits for the authority, and the login's message names the list.
  const std::string mensagem =
      "mensagem: Documentos fiscais desta estação guardados no banco: 2 novos, 0 já guardados. 0 arquivos sem "
      "nota no banco, 0 recusados e 1 a conferir com a SEFAZ no próximo acesso: veja " +
      (raiz.path() / "Logs" / "arquivo-xml-").string();
  // Each run's output without its a-conferir line and the login's message, both checked apart.
  const auto semAConferir = [&](std::string saida) {
    for (const std::string& inicio : {aConferir, mensagem.substr(0, mensagem.find(": 2 novos"))}) {
      const size_t p = saida.find(inicio);
      EXPECT_NE(p, std::string::npos) << inicio << "\n" << saida;
      if (p != std::string::npos) saida.erase(p, saida.find('\n', p) + 1 - p);
    }
    return saida;
  };
  int status = -1;
  std::string saida = arquivo("importar --login", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(saida.find(mensagem), std::string::npos) << saida;
  EXPECT_EQ(semAConferir(saida), progresso + "importado ARQUIVO=" + fa + " CHAVE=" + a.chave() +
                                     " TIPO=autorizada\nimportado ARQUIVO=" + fb + " CHAVE=" + b.chave() +
                                     " TIPO=assinada\nimportacao: 2 importados, 0 existentes, 0 sem registro, "
                                     "0 recusados, 1 a conferir\n");
  EXPECT_EQ(testsupport::readFile((raiz.path() / "arquivo-xml.conferir").string()), fs_ + "\n");

  // The next login takes nothing it took already: only the file left to check, again.
  saida = arquivo("importar --login", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(semAConferir(saida),
            progresso + "importacao: 0 importados, 0 existentes, 0 sem registro, 0 recusados, 1 a conferir\n");
  // The plain import leaves the login's marker alone: the login after it still takes nothing new.
  EXPECT_NE(arquivo("importar", &status).find("importacao: 0 importados, 2 existentes"), std::string::npos);
  EXPECT_EQ(semAConferir(arquivo("importar --login", &status)),
            progresso + "importacao: 0 importados, 0 existentes, 0 sem registro, 0 recusados, 1 a conferir\n");

  // Another database under the same name (a restore draws a new identity): every file again.
  db->executarSql("update identidade_banco set IDENTIDADE = uuid() where ID = 1");
  saida = arquivo("importar --login", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(semAConferir(saida), progresso + "existente ARQUIVO=" + fa + " CHAVE=" + a.chave() +
                                     "\nexistente ARQUIVO=" + fb + " CHAVE=" + b.chave() +
                                     "\nimportacao: 0 importados, 2 existentes, 0 sem registro, 0 recusados, "
                                     "1 a conferir\n");
  // a's signed version (the till's), its authorised file and b's signed file: nothing stored twice.
  EXPECT_EQ(scalar("select count(*) from nfe_xml"), "3");
}

TEST_F(BenchArquivoTest, FaltandoAndRepararListAndRepairTheRowsWithoutTheirAuthorisedDocument) {
  const NotaXml comArquivo = nota(77), semNada = nota(78);
  const std::string idA = id(comArquivo, true), idB = id(semNada);
  testnota::gravarArquivo(docs, comArquivo.chave() + "-nfe.xml", testnota::xmlAutorizado(comArquivo));
  int status = -1;
  EXPECT_EQ(arquivo("faltando", &status),
            "faltando NFE_DADOS_ID=" + idA + " MODELO=65 NUMERO=77 EMITIDA=S CHAVENFE=" + comArquivo.chave() + "\n" +
            "faltando NFE_DADOS_ID=" + idB + " MODELO=65 NUMERO=78 EMITIDA=S CHAVENFE=" + semNada.chave() + "\n" +
            "faltando: 2\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(arquivo("reparar", &status),
            "reparado NFE_DADOS_ID=" + idA + " CHAVENFE=" + comArquivo.chave() + " ORIGEM=arquivo\n" +
            "nao-reparado NFE_DADOS_ID=" + idB + " CHAVENFE=" + semNada.chave() +
            " MOTIVO=nenhuma versão assinada da nota guardada no banco\n" +
            "reparo: 1 reparados, 1 não reparados\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(arquivo("faltando", &status),
            "faltando NFE_DADOS_ID=" + idB + " MODELO=65 NUMERO=78 EMITIDA=S CHAVENFE=" + semNada.chave() + "\n" +
            "faltando: 1\n");
}

TEST_F(BenchArquivoTest, LerReadsTheStoredBytesAndFailsForAKeyTheArchiveLacks) {
  const NotaXml n = nota(77);
  const std::string xml = testnota::xmlAutorizado(n);
  // The authorised document alone in the archive, as a sale sent before the signed versions were kept.
  frontend::arquivo::Documento d;
  d.nfeDadosId = std::stoll(id(n));
  d.chave = n.chave();
  d.tipo = frontend::arquivo::Tipo::Autorizada;
  d.protocolo = testnota::nProtDe(xml);
  d.digestValue = testnota::digestDe(xml);
  d.xml = xml;
  frontend::arquivo::guardar(*db, d);
  int status = -1;
  const fs::path saida = pasta.path() / "lida.xml";
  const std::string linha = arquivo("ler --chave " + n.chave() + " --vezes 5 --out " + saida.string(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(std::regex_match(linha, std::regex("leitura: 5 vezes, mediana [0-9]+\\.[0-9]+ ms, p95 [0-9]+\\.[0-9]+ ms, " +
                                                 std::to_string(xml.size()) + " bytes\n")))
      << linha;
  std::ifstream in(saida, std::ios::binary);
  std::ostringstream lido;
  lido << in.rdbuf();
  EXPECT_EQ(lido.str(), xml);

  EXPECT_EQ(arquivo("ler --chave " + n.chave() + " --tipo assinada", &status),
            "erro: nenhum documento guardado para a chave " + n.chave() + "\n");
  EXPECT_EQ(status, 1);
  const std::string outra = nota(78).chave();
  EXPECT_EQ(arquivo("ler --chave " + outra, &status), "erro: nenhum documento guardado para a chave " + outra + "\n");
  EXPECT_EQ(status, 1);

  for (const char* errado : {"ler", "ler --chave", "ler --chave 1 --tipo evento", "ler --chave 1 --vezes 0", "apagar",
                             "faltando demais", "importar --pasta x", "importar --login x", ""}) {
    SCOPED_TRACE(errado);
    EXPECT_EQ(arquivo(errado, &status), "");
    EXPECT_EQ(status, 2);
  }
}
