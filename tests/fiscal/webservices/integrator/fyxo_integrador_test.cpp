// The folder exchange with the integrator program on a fixed clock: the command frame and its
// files, the waits, the re-created command, the back-ups and the replies the exchange accepts.

#include "fiscal/webservices/integrator/fyxo_integrador.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tests/fiscal/webservices/integrator/espera_integrador.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_integrador.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fiscal::webservices {
namespace {

namespace fs = std::filesystem;
using testes::EsperaDoIntegrador;
using testsupport::FakeIntegrador;

// Drives FyxoIntegrador through real folders under a temporary root while time stands still except
// when the exchange waits. Each wait adds its milliseconds to the fixed clock and then runs aCada,
// which in the fixture gives the fake integrator one pass over the input and output folders. A
// command is therefore written, answered, read and deleted inside a single Enviar call, on one
// thread. Tests pick the fake's mode, or replace aCada, before they call Enviar, and afterwards
// judge the commands the fake took, the log lines, the files left and the total waited.
std::vector<std::string> arquivos(const fs::path& pasta) {
  std::vector<std::string> nomes;
  std::error_code ec;
  // The error code makes a missing or unreadable folder end the loop instead of throwing, so such
  // a folder gives the same empty list as an empty one.
  for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec))
    nomes.push_back(it->path().filename().string());
  // Directory order is unspecified, and the tests compare whole lists, so the names are sorted
  // bytewise.
  std::sort(nomes.begin(), nomes.end());
  return nomes;
}

// Member order matters here. The root exists before the environment variable that names it, and
// the variable is set before FyxoIntegrador is constructed, since its default folders derive from
// it. The clock comes before the wait, which keeps a reference to it and reads its start time on
// construction.
class IntegradorTest : public testing::Test {
 protected:
  testsupport::TempDir raiz;
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  platform::FixedClock relogio{platform::DateTime(2026, 1, 2, 3, 4, 5)};
  EsperaDoIntegrador espera{relogio};
  FyxoIntegrador integrador;
  // The reply carries the envelope's size, so it depends on what was sent without needing a tax
  // authority behind it.
  FakeIntegrador fake{raiz / "in", raiz / "out", [](const std::string& envelope) {
                        return "<retorno-da-sefaz>" + std::to_string(envelope.size()) + "</retorno-da-sefaz>";
                      }};
  std::vector<std::string> log;

  void SetUp() override {
    integrador.SetPastaInput((raiz / "in").string());
    integrador.SetPastaOutput((raiz / "out").string());
    integrador.SetRelogio(relogio);
    integrador.SetEspera(espera);
    integrador.OnGravarLog = [this](const std::string& linha, bool& tratado) {
      log.push_back(linha);
      tratado = true;
    };
    // A fixed session number makes the file names and the frame predictable; 4321 appears in both.
    integrador.OnGetNumeroSessao = [](int32_t& n) { n = 4321; };
    // Without this pass nothing would answer the command, and the clock would run on to the
    // time-out.
    espera.aCada = [this] { fake.Processar(); };
  }

  // Loads a complete status command, ready for Enviar. The true passed with the method name yields
  // the H in front of it in the frame, and the parameters come out in the order they are defined
  // here.
  void Status() {
    integrador.NomeComponente = "NFCE";
    integrador.SetNomeMetodo("NfeStatusServico2Soap12", true);
    integrador.DefinirParametro("versaoDados", "4.00");
    integrador.DefinirParametro("cUF", "35");
    integrador.DefinirParametro("dados", "PGE+");
  }

  // Searching backwards from position 0 can match only at the start of the line, so this is a
  // prefix test that does not scan the rest.
  std::vector<std::string> linhasQueComecam(const std::string& inicio) const {
    std::vector<std::string> r;
    for (const auto& l : log)
      if (l.rfind(inicio, 0) == 0) r.push_back(l);
    return r;
  }
};

// Status defines no numeroSessao, so the exchange itself has to put it ahead of the other
// parameters, with the same number as the Identificador.
TEST_F(IntegradorTest, WritesTheCommandFrameAsOneLineWithTheSessionNumberFirst) {
  Status();
  integrador.Enviar(true);
  ASSERT_EQ(fake.comandos().size(), 1u);
  EXPECT_EQ(fake.comandos()[0],
            "<Integrador><Identificador><Valor>4321</Valor></Identificador>"
            "<Componente Nome=\"NFCE\"><Metodo Nome=\"HNfeStatusServico2Soap12\"><Parametros>"
            "<Parametro><Nome>numeroSessao</Nome><Valor>4321</Valor></Parametro>"
            "<Parametro><Nome>versaoDados</Nome><Valor>4.00</Valor></Parametro>"
            "<Parametro><Nome>cUF</Nome><Valor>35</Valor></Parametro>"
            "<Parametro><Nome>dados</Nome><Valor>PGE+</Valor></Parametro>"
            "</Parametros></Metodo></Componente></Integrador>");
  EXPECT_EQ(integrador.NumeroSessao(), 4321);
}

TEST_F(IntegradorTest, HandsTheCommandOverAsATmpFileRenamedToXml) {
  Status();
  fake.modo = FakeIntegrador::Modo::Silencio;
  std::vector<std::string> vistos;
  // Replaces the fixture's pass: the folder is listed until a file shows up, and the fake gets its
  // first pass once 1000 ms have gone by. That is well short of the 5 seconds after which the
  // command would be written again under another name.
  espera.aCada = [&] {
    if (vistos.empty()) vistos = arquivos(raiz / "in");
    if (espera.total >= 1000) {
      fake.modo = FakeIntegrador::Modo::Responde;
      fake.Processar();
    }
  };
  integrador.Enviar(true);
  // The name is the method in lower case, the clock's date and time, and the session number. The
  // clock still stands at its start when the command is made, hence 20260102030405.
  const std::string nome = (raiz / "in" / "hnfestatusservico2soap12-20260102030405-4321").string();
  // By the first wait the file already has its final name, so a reader that looks for .xml cannot
  // pick up a half-written command. The .tmp name shows only in the log.
  EXPECT_EQ(vistos, std::vector<std::string>{"hnfestatusservico2soap12-20260102030405-4321.xml"});
  EXPECT_EQ(linhasQueComecam("Criando arquivo: "), std::vector<std::string>{"Criando arquivo: " + nome + ".tmp"});
  EXPECT_EQ(linhasQueComecam("Renomeando arquivo: "),
            std::vector<std::string>{"Renomeando arquivo: " + nome + ".tmp para: " + nome + ".xml"});
  EXPECT_TRUE(arquivos(raiz / "in").empty());
  EXPECT_TRUE(arquivos(raiz / "out").empty()) << "the reply is deleted once read";
}

TEST_F(IntegradorTest, SplitsTheReplyContentAtEveryBar) {
  Status();
  std::string resposta = integrador.Enviar(true);
  ASSERT_EQ(integrador.Respostas().size(), 7u);
  EXPECT_EQ(integrador.Respostas()[0], "4321");
  // An empty field between two bars still counts, otherwise the later fields would move down and
  // the authority's reply would not be the seventh.
  EXPECT_EQ(integrador.Respostas()[4], "");
  EXPECT_EQ(resposta.substr(0, 24), "4321|06000|0000|Processa");
  EXPECT_EQ(integrador.Comando().IntegradorResposta().Codigo, "AP");
  EXPECT_EQ(integrador.Comando().IntegradorResposta().Identificador, 4321);
}

// The time-out set, against the seconds the exchange is expected to hold out.
struct CasoTimeout {
  const char* nome;
  int timeout;
  int64_t segundos;
};
class EsperaPelaResposta : public IntegradorTest, public testing::WithParamInterface<CasoTimeout> {};
// The upper bound leaves room for one look past the limit: with a time-out of 10 the total must
// fall from 25000 up to, but not including, 25200 ms, and with 40 from 40000 up to 40200.
TEST_P(EsperaPelaResposta, GivesUpAfterTheTimeOutOfAtLeast25Seconds) {
  const auto& c = GetParam();
  Status();
  integrador.SetTimeout(c.timeout);
  fake.modo = FakeIntegrador::Modo::Silencio;
  try {
    integrador.Enviar(true);
    FAIL() << "no reply must fail";
  } catch (const EComandoIntegradorException& e) {
    EXPECT_STREQ(e.what(), "Sem Resposta do Integrador");
  }
  EXPECT_TRUE(integrador.ErroTimeout());
  EXPECT_GE(espera.total, c.segundos * 1000);
  EXPECT_LT(espera.total, c.segundos * 1000 + 200);
  EXPECT_EQ(log.back(), "EComandoIntegradorException: Sem Resposta do Integrador");
}
INSTANTIATE_TEST_SUITE_P(Casos, EsperaPelaResposta,
                         testing::Values(CasoTimeout{"a short one waits 25 seconds", 10, 25},
                                         CasoTimeout{"25 itself", 25, 25},
                                         CasoTimeout{"a longer one waits its own", 40, 40}),
                         testsupport::nomeDoCaso<CasoTimeout>);

// With the default 30 seconds, commands are made at the start and after about 5, 10, 15, 20 and 25
// seconds. Each of the five later ones first deletes its predecessor, which makes six creations
// and five deletions.
TEST_F(IntegradorTest, WritesAnUntakenCommandAgainEveryFiveSecondsAndDeletesTheLastOne) {
  Status();
  fake.modo = FakeIntegrador::Modo::Silencio;
  EXPECT_THROW(integrador.Enviar(true), EComandoIntegradorException);
  auto criados = linhasQueComecam("Criando arquivo: ");
  auto apagados = linhasQueComecam("Apagando arquivo não processado: ");
  ASSERT_EQ(criados.size(), 6u) << "the first and one each 5 seconds of the default 30";
  ASSERT_EQ(apagados.size(), 5u);
  const std::string base = (raiz / "in" / "hnfestatusservico2soap12-20260102030405-4321").string();
  EXPECT_EQ(criados[0], "Criando arquivo: " + base + ".tmp");
  EXPECT_EQ(apagados[0], "Apagando arquivo não processado: " + base + ".xml");
  // Each new name carries the time it was made; the clock moves 150 ms a look.
  EXPECT_EQ(criados[1], "Criando arquivo: " + base + "-030410.tmp");
  EXPECT_EQ(apagados[1], "Apagando arquivo não processado: " + base + "-030410.xml");
  // The sixth command goes when the wait is given up, under a different log text. The colon right
  // after arquivo keeps the five "não processado" lines out of this count.
  EXPECT_EQ(linhasQueComecam("Apagando arquivo: ").size(), 1u);
  EXPECT_TRUE(arquivos(raiz / "in").empty());
}

// The folder under the back-up root is the clock's day as year, month and day, and the copy of the
// command must equal the frame the fake took.
TEST_F(IntegradorTest, BacksTheCommandAndTheReplyUpUnderTheDay) {
  integrador.SetPastaBackup((raiz / "bkp").string());
  Status();
  integrador.Enviar(true);
  // The reply's copy keeps the method's own case while the command's is lower case; capital H
  // sorts before small h, so the reply comes first.
  EXPECT_EQ(arquivos(raiz / "bkp" / "20260102"),
            (std::vector<std::string>{"HNfeStatusServico2Soap12-20260102030405-resposta-4321.xml",
                                      "hnfestatusservico2soap12-20260102030405-4321.xml"}));
  EXPECT_EQ(testsupport::readFile(raiz / "bkp" / "20260102" / "hnfestatusservico2soap12-20260102030405-4321.xml"),
            fake.comandos()[0]);
}

// Neither a reply of session 99 nor a file that is no reply at all may stop the exchange or be
// deleted, because another session may still be waiting for its own.
TEST_F(IntegradorTest, LeavesRepliesOfOtherSessionsInTheFolder) {
  testsupport::writeFile(raiz / "out" / "a-outra.xml",
                          "<Integrador><Identificador><Valor>99</Valor></Identificador></Integrador>");
  testsupport::writeFile(raiz / "out" / "b-lixo.xml", "nada aqui");
  Status();
  integrador.Enviar(true);
  EXPECT_EQ(arquivos(raiz / "out"), (std::vector<std::string>{"a-outra.xml", "b-lixo.xml"}));
}

TEST_F(IntegradorTest, SkipsRepliesTooBigOrCutShortAndTakesTheSessionsOwn) {
  // Sparse: the size is past any real reply without writing it.
  testsupport::writeFile(raiz / "out" / "a-enorme.xml", "<Integrador><Identificador><Valor>4321</Valor>");
  fs::resize_file(raiz / "out" / "a-enorme.xml", ComandoIntegrador::kTamanhoMaximoResposta + 1);
  // The number breaks off at 43, the beginning of 4321, and must not pass for the session.
  testsupport::writeFile(raiz / "out" / "b-cortada.xml", "<Integrador><Identificador><Valor>43");
  Status();
  EXPECT_NO_THROW(integrador.Enviar(true));
  EXPECT_EQ(integrador.Respostas().size(), 7u);
  EXPECT_EQ(arquivos(raiz / "out"), (std::vector<std::string>{"a-enorme.xml", "b-cortada.xml"}));
  EXPECT_LT(espera.total, 500) << "no retries of a file too big to read";
}

// The fake writes the session with zeros in front, so a plain text comparison with 4321 would miss
// the reply.
TEST_F(IntegradorTest, TakesAReplyWhoseSessionIsWrittenWithLeadingZeros) {
  fake.zerosAEsquerda = true;
  Status();
  EXPECT_NO_THROW(integrador.Enviar(true));
  EXPECT_EQ(integrador.Respostas().size(), 7u);
}

// The fake answers as session 4322. The call ends as if nobody had replied, and the file stays for
// whoever it belongs to.
TEST_F(IntegradorTest, AReplyOfAnotherSessionIsNoReply) {
  fake.modo = FakeIntegrador::Modo::OutraSessao;
  Status();
  EXPECT_THROW(integrador.Enviar(true), EComandoIntegradorException);
  EXPECT_EQ(arquivos(raiz / "out"), std::vector<std::string>{"resposta-4322.xml"});
}

TEST_F(IntegradorTest, ALateReplyWithinTheTimeOutIsTaken) {
  // 200 passes make 100 looks of 150 ms, that is 15000 ms, half the default time-out of 30
  // seconds.
  fake.atraso = 200;  // a pass each wait, two waits (150 ms) a look: 15 seconds
  Status();
  EXPECT_NO_THROW(integrador.Enviar(true));
  EXPECT_GE(espera.total, 15000);
}

// An EE reply is not reduced to its content: the caller gets the XML from its first tag, and
// UltimaResposta holds the same text.
TEST_F(IntegradorTest, ReturnsAReplyWithCodigoEEWhole) {
  fake.modo = FakeIntegrador::Modo::Erro;
  Status();
  std::string resposta = integrador.Enviar(true);
  EXPECT_EQ(resposta.rfind("<Integrador><Identificador><Valor>4321</Valor></Identificador>", 0), 0u);
  EXPECT_NE(resposta.find("<Codigo>EE</Codigo>"), std::string::npos);
  EXPECT_EQ(integrador.UltimaResposta(), resposta);
}

// A reply with nothing but an error raises EIntegradorException, not the
// EComandoIntegradorException of a missing reply, and the last log line gives the exception's type
// before its text.
TEST_F(IntegradorTest, RaisesTheTextOfAReplyThatHoldsOnlyAnErro) {
  fake.modo = FakeIntegrador::Modo::SoErro;
  Status();
  try {
    integrador.Enviar(true);
    FAIL();
  } catch (const EIntegradorException& e) {
    EXPECT_STREQ(e.what(), "Falha no validador");
  }
  EXPECT_EQ(log.back(), "EIntegradorException: Falha no validador");
}

// The missing name is found before anything is written, so no command is left in the input folder.
TEST_F(IntegradorTest, RefusesACommandWithoutMethodName) {
  integrador.NomeComponente = "NFCE";
  try {
    integrador.Enviar(true);
    FAIL();
  } catch (const EIntegradorException& e) {
    EXPECT_STREQ(e.what(), "NomeMetodo não definido");
  }
  EXPECT_TRUE(arquivos(raiz / "in").empty());
}

TEST_F(IntegradorTest, MissingFoldersAreMadeOnTheFirstCommand) {
  fs::remove_all(raiz / "in");
  fs::remove_all(raiz / "out");
  Status();
  // The call may end in some other failure; what counts is that creating the command file is not
  // the one that fails, and that both folders exist afterwards.
  try {
    integrador.Enviar(true);
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).find("Erro ao criar o arquivo"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::is_directory(raiz / "in"));
  EXPECT_TRUE(fs::is_directory(raiz / "out"));
}

TEST_F(IntegradorTest, ACommandThatCannotBeWrittenNamesItsFile) {
  // A folder that cannot be made: its parent is a file.
  testsupport::writeFile(raiz / "arquivo", "x");
  integrador.SetPastaInput((raiz / "arquivo" / "sem-pasta").string());
  Status();
  try {
    integrador.Enviar(true);
    FAIL();
  } catch (const EComandoIntegradorException& e) {
    // The .tmp name is reported because that file is created first; the rename to .xml is never
    // reached.
    EXPECT_EQ(std::string(e.what()), "Erro ao criar o arquivo: " +
                                         (raiz / "arquivo" / "sem-pasta" /
                                          "hnfestatusservico2soap12-20260102030405-4321.tmp")
                                             .string());
  }
}

// A CDATA section goes out as given, since escaping it would turn its markup into plain text.
// Other values are escaped, so "a < b & c" becomes "a &lt; b &amp; c".
TEST_F(IntegradorTest, WritesAParameterHoldingCdataUnescaped) {
  Status();
  integrador.DefinirParametro("dados", "<![CDATA[<a>&</a>]]>");
  integrador.DefinirParametro("obs", "a < b & c");
  integrador.Enviar(true);
  EXPECT_NE(fake.comandos()[0].find("<Valor><![CDATA[<a>&</a>]]></Valor>"), std::string::npos);
  EXPECT_NE(fake.comandos()[0].find("<Valor>a &lt; b &amp; c</Valor>"), std::string::npos);
}

TEST_F(IntegradorTest, WritesTheCommandInWindows1252) {
  Status();
  integrador.DefinirParametro("obs", "<![CDATA[ação]]>");
  fake.modo = FakeIntegrador::Modo::Silencio;
  std::string bytes;
  // Keeps the raw bytes of the first command seen in the folder. The fake gets no pass here, so
  // the file is still there to read and the call ends in the time-out.
  espera.aCada = [&] {
    if (bytes.empty())
      for (const auto& n : arquivos(raiz / "in")) bytes = testsupport::readFile(raiz / "in" / n);
  };
  EXPECT_THROW(integrador.Enviar(true), EComandoIntegradorException);
  // In Windows-1252 ç and ã take one byte each, E7 and E3, where UTF-8 would need two.
  EXPECT_NE(bytes.find("a\xE7\xE3o"), std::string::npos);
}

// Calls the command object directly with session 7, without sending anything first. The mark EF BB
// BF selects UTF-8 and FF FE selects UTF-16LE; without a mark the single byte E7 is read as ç. The
// text handed back is UTF-8 in each case.
TEST_F(IntegradorTest, ReadsAReplyByItsByteOrderMarkElseAsWindows1252) {
  for (const auto& [bytes, esperado] : std::vector<std::pair<std::string, std::string>>{
           {"\xEF\xBB\xBF<Integrador><Identificador><Valor>7</Valor></Identificador><retorno>a\xC3\xA7</retorno></Integrador>",
            "aç"},
           {"<Integrador><Identificador><Valor>7</Valor></Identificador><retorno>a\xE7</retorno></Integrador>", "aç"},
           {"\xFF\xFE" + platform::convertCodePage("<Integrador><Identificador><Valor>7</Valor></Identificador>"
                                                     "<retorno>\xC3\xA9</retorno></Integrador>",
                                                     "UTF-8", "UTF-16LE"),
            "\xC3\xA9"}}) {
    testsupport::writeFile(raiz / "out" / "r.xml", bytes);
    std::string resposta = integrador.Comando().AguardaArqResposta(7);
    EXPECT_EQ(integrador.Comando().PegaResposta(resposta), esperado);
  }
}

// Two numbers meet in this frame: 4321 identifies the asking command, while the numeroSessao
// parameter holds 1234, the session asked about. Adding the command's own number as usual would
// give the parameter twice.
TEST_F(IntegradorTest, AsksForASessionsStateWithoutAddingItsOwnNumber) {
  integrador.ConsultarNumeroSessaoIntegrador(1234);
  EXPECT_EQ(fake.comandos()[0],
            "<Integrador><Identificador><Valor>4321</Valor></Identificador>"
            "<Componente Nome=\"ConsultaNumeroSessao\"><Metodo Nome=\"numeroSessao\"><Parametros>"
            "<Parametro><Nome>numeroSessao</Nome><Valor>1234</Valor></Parametro>"
            "</Parametros></Metodo></Componente></Integrador>");
}

TEST_F(IntegradorTest, KeepsTheRandomSessionWhenTheHandlerGivesNone) {
  for (int dado : {0, -5}) {
    // The handler takes its number by copy, because it stays in the integrator after this round's
    // variable is gone.
    integrador.OnGetNumeroSessao = [dado](int32_t& n) { n = dado; };
    int32_t n = integrador.GerarNumeroSessao();
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 999998);
  }
}

// The input folder loses its surrounding blanks and gains a closing separator; the back-up folder
// gets no separator.
TEST_F(IntegradorTest, EndsFoldersWithTheSeparatorAndKeepsTheBackupFolderAsGiven) {
  integrador.SetPastaInput("  /tmp/x ");
  integrador.SetPastaBackup("/tmp/b");
  EXPECT_EQ(integrador.PastaInput(), "/tmp/x/");
  EXPECT_EQ(integrador.PastaBackup(), "/tmp/b");
  // A new object shows the defaults, as the fixture has already replaced the folders of its own.
  // They lie under the root named by the environment variable.
  FyxoIntegrador novo;
  EXPECT_EQ(novo.PastaInput(), (raiz.path() / "Integrador" / "Input").string() + "/");
  EXPECT_EQ(novo.PastaOutput(), (raiz.path() / "Integrador" / "Output").string() + "/");
  EXPECT_EQ(novo.Timeout(), 30);
}

TEST_F(IntegradorTest, WritesTheLogFileWithTheTimeBeforeEachLine) {
  // With no handler to take the line, it goes to the file named in ArqLOG.
  integrador.OnGravarLog = nullptr;
  integrador.ArqLOG = (raiz / "integrador.log").string();
  integrador.DoLog("Sessão: 1");
  // The clock's time is written as day, month, two-digit year and milliseconds. The text is
  // Windows-1252, so ã is the single byte E3, and the line ends in CR LF.
  EXPECT_EQ(testsupport::readFile(raiz / "integrador.log"), "02/01/26 03:04:05:000 - Sess\xE3o: 1\r\n");
}

}  // namespace
}  // namespace fiscal::webservices
