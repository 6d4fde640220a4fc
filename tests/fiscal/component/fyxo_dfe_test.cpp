/*
 * Exercises what FyxoNFe inherits from or shares with FyxoDFe: saving copies of documents,
 * reporting errors, finding schema files, keeping the security facade in step with the settings,
 * and sending mail. Most tests use a fixture with a temporary folder and a component built under
 * it. Failures travel two roads, and the tests keep them apart: GerarException logs and then
 * raises unless the log handler marks the line handled, while a copy that cannot be written is
 * logged, told to the AvisoCopias listener and answered with false. The mail test talks to a local
 * SMTP sink and reads back what arrived.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>
#include <memory>
#include <sstream>

#include "fiscal/component/fyxo_dfe.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "tests/fiscal/component/configuracoes_teste.h"
#include "tests/fiscal/component/mail/mime_reader.h"
#include "tests/support/case_name.h"
#include "tests/support/scoped_env.h"
#include "tests/support/smtp_sink.h"
#include "tests/support/temp_dir.h"

namespace fiscal {
namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

const std::string Decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Member order matters. The folder exists before the variable that names it, and the component is
// built only once the variable is set; destruction runs the other way, so the component goes first
// and the folder last.
class FyxoDFeTest : public testing::Test {
 protected:
  testsupport::TempDir raiz;
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  FyxoNFe nfe;
  std::vector<std::string> log;

  // Marks each line as handled, which is what keeps GerarException from raising in the tests that
  // call this.
  void tratarLog() {
    nfe.OnGerarLog = [this](const std::string& linha, bool& tratado) {
      log.push_back(linha);
      tratado = true;
    };
  }
};

// Every decoded body of a message, one after the other.
std::string textoDecodificado(const testsupport::ReadPart& p) {
  // A part with children contributes only their text, so a multipart container's own body is
  // skipped and the leaves are joined in message order.
  std::string out = p.parts.empty() ? p.decoded() : "";
  for (const auto& filho : p.parts) out += textoDecodificado(filho);
  return out;
}

// ---- Gravar ----

struct CasoBytes {
  const char* nome;
  std::string texto;
  // Tells Gravar how to read texto: false means one byte per character, so the bytes E7 E3 6F
  // become "ção" in UTF-8.
  bool ehUTF8;
  std::string esperado;
};

class GravarBytes : public FyxoDFeTest, public testing::WithParamInterface<CasoBytes> {};

// The name carries its folder and the path argument is empty, so only the bytes are under test
// here.
TEST_P(GravarBytes, WritesTheBytesTheDeclarationRulesGive) {
  const auto& c = GetParam();
  ASSERT_TRUE(nfe.Gravar((raiz / "a.xml").string(), c.texto, {}, c.ehUTF8));
  EXPECT_EQ(readFile(raiz / "a.xml"), c.esperado);
}

// A declaration naming UTF-8 in either case is kept byte for byte. One with no encoding, or naming
// ISO-8859-1 for a text that was converted, is replaced by Decl, so the file never ends up with
// two. The marker is cut wherever it stands: "<-><->x<-><->" leaves "x".
INSTANTIATE_TEST_SUITE_P(
    Casos, GravarBytes,
    testing::Values(
        CasoBytes{"declared UTF-8 is written unchanged", Decl + "<NFe>ç</NFe>", true, Decl + "<NFe>ç</NFe>"},
        CasoBytes{"lower-case utf-8 declaration counts", "<?xml version='1.0' encoding='utf-8'?><a/>", true,
                  "<?xml version='1.0' encoding='utf-8'?><a/>"},
        CasoBytes{"bare element flagged UTF-8 gets the declaration", "<NFe>ç</NFe>", true, Decl + "<NFe>ç</NFe>"},
        CasoBytes{"single-byte text is converted", "<NFe>\xE7\xE3o</NFe>", false, Decl + "<NFe>ção</NFe>"},
        CasoBytes{"a declaration without encoding is replaced, not doubled", "<?xml version=\"1.0\"?><ret/>", true,
                  Decl + "<ret/>"},
        CasoBytes{"a Latin-1 declaration of a converted text is replaced",
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", false, Decl + "<a>é</a>"},
        CasoBytes{"the marker never reaches the file", Decl + "<a><-><->x<-><-></a>", true, Decl + "<a>x</a>"}),
    testsupport::nomeDoCaso<CasoBytes>);

TEST_F(FyxoDFeTest, GravarUsesTheFolderOfTheNameAndIgnoresAPath) {
  // The folder does not exist yet, so Gravar has to create it before writing.
  const fs::path pasta = raiz / "com pasta";
  ASSERT_TRUE(nfe.Gravar((pasta / "x.xml").string(), "<a/>", (raiz / "outra").string()));
  EXPECT_TRUE(fs::exists(pasta / "x.xml"));
  EXPECT_FALSE(fs::exists(raiz / "outra"));
}

// For a bare name the path argument comes first and PathSalvar is the fallback. Both folders are
// missing at the start, the second one two levels deep.
TEST_F(FyxoDFeTest, GravarWritesABareNameIntoAPathOrElseIntoPathSalvarCreatingIt) {
  ASSERT_TRUE(nfe.Gravar("y.xml", "<a/>", (raiz / "ap").string()));
  EXPECT_TRUE(fs::exists(raiz / "ap" / "y.xml"));

  nfe.Configuracoes().Arquivos().setPathSalvar((raiz / "salvar" / "fundo").string());
  ASSERT_TRUE(nfe.Gravar("z.xml", "<a/>"));
  EXPECT_EQ(readFile(raiz / "salvar" / "fundo" / "z.xml"), Decl + "<a/>");
}

TEST_F(FyxoDFeTest, GravarReplacesAnExistingFileWhole) {
  // Much longer than the new text, so writing over it without truncating would leave a tail of x.
  writeFile(raiz / "n.xml", std::string(5000, 'x'));
  ASSERT_TRUE(nfe.Gravar((raiz / "n.xml").string(), "<b/>"));
  EXPECT_EQ(readFile(raiz / "n.xml"), Decl + "<b/>");
  // A single entry in the folder shows that no temporary file stays beside the result.
  EXPECT_EQ(std::distance(fs::directory_iterator(raiz.path()), fs::directory_iterator()), 1);
}

// A missing name is the caller's mistake and raises, unlike the write failures of CopiaQueFalha,
// which only return false.
TEST_F(FyxoDFeTest, GravarWithoutANameRaisesTheSaveMessage) {
  try {
    nfe.Gravar("", "<a/>", raiz.path().string());
    FAIL() << "no exception";
  } catch (const EFyxoDFeException& e) {
    EXPECT_STREQ(e.what(), "Erro ao salvar.\r\nNome de arquivo não informado");
  }
}

// What the component tells of its copies.
struct AvisoGravado : AvisoCopias {
  std::vector<fs::path> gravadas;
  struct Falha {
    fs::path arquivo;
    std::error_code erro;
    std::string motivo;
  };
  std::vector<Falha> falhas;
  void CopiaGravada(const fs::path& arquivo) override { gravadas.push_back(arquivo); }
  void CopiaNaoGravada(const fs::path& arquivo, const std::error_code& erro, const std::string& motivo) override {
    falhas.push_back({arquivo, erro, motivo});
  }
};

// Every entry under `pasta`, recursively: no temporary file may be left behind.
std::vector<std::string> entradas(const fs::path& pasta) {
  // Directory order is unspecified, so the list is sorted before two snapshots are compared. The
  // error_code overloads make a missing folder give an empty list and not an exception.
  std::vector<std::string> r;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec))
    r.push_back(fs::relative(it->path(), pasta).string());
  std::sort(r.begin(), r.end());
  return r;
}

struct CasoCopia {
  const char* nome;
  // Breaks the save folder `pasta` (under the test's root) or the writer of the component.
  std::function<void(const fs::path& pasta, FyxoNFe& nfe)> estragar;
  // Compared with the value of the error_code alone, so a case states the plain errno number and
  // not a category.
  int erro;  // the system's error told
};

class CopiaQueFalha : public FyxoDFeTest, public testing::WithParamInterface<CasoCopia> {};

// Each case breaks the destination its own way and expects the same outcome: false, one notice
// with the path, the system error and its text, one log line, and a folder tree just as it was.
TEST_P(CopiaQueFalha, ReturnsFalseLogsAndTellsTheListenerWithoutRaisingOrLeavingAPart) {
  const auto& c = GetParam();
  std::vector<std::string> linhas;
  // A log handler that leaves the line unhandled: before, that raised "Erro ao salvar.".
  nfe.OnGerarLog = [&](const std::string& l, bool&) { linhas.push_back(l); };
  AvisoGravado aviso;
  nfe.SetAviso(&aviso);
  const fs::path pasta = raiz / "Docs";
  nfe.Configuracoes().Arquivos().setPathSalvar(pasta.string());
  // Runs after PathSalvar is set and before the snapshot, so what the case itself puts on disk is
  // not counted as left behind by Gravar.
  c.estragar(pasta, nfe);
  const auto antes = entradas(raiz.path());

  bool gravou = true;
  // Starts from true and is assigned inside the macro, so the next check fails if Gravar never
  // returns a value.
  EXPECT_NO_THROW(gravou = nfe.Gravar("a-nfe.xml", "<a/>"));
  EXPECT_FALSE(gravou);
  ASSERT_EQ(aviso.falhas.size(), 1u);
  EXPECT_EQ(aviso.falhas[0].arquivo, pasta / "a-nfe.xml");
  EXPECT_EQ(aviso.falhas[0].erro.value(), c.erro) << aviso.falhas[0].erro.message();
  // The failure's own text names where it failed: the file, or the folder that could not be made.
  EXPECT_NE(aviso.falhas[0].motivo.find(pasta.string()), std::string::npos) << aviso.falhas[0].motivo;
  EXPECT_TRUE(aviso.gravadas.empty());
  ASSERT_EQ(linhas.size(), 1u);
  // The log line is built like any GerarException one: prefix, sentence, line break, cause. The
  // cause is the very text the listener received.
  EXPECT_EQ(linhas[0], "ERRO: Erro ao salvar.\r\n" + aviso.falhas[0].motivo);
  EXPECT_EQ(entradas(raiz.path()), antes);

  // The other savers of the component take the same road: nothing raised, each told.
  EXPECT_NO_THROW(EXPECT_FALSE(nfe.GravarTexto("a.txt", "x")));
  EXPECT_NO_THROW(EXPECT_FALSE(nfe.GravarCopia(pasta / "b-nfe.xml", "<b/>")));
  // One notice from Gravar plus one each from GravarTexto and GravarCopia.
  EXPECT_EQ(aviso.falhas.size(), 3u);
  EXPECT_EQ(entradas(raiz.path()), antes);
}

// The full disk is played by a replacement writer, since a real one cannot be arranged; the other
// three cases make the file system itself fail. For the dangling link the name is taken although
// its target is missing, so making the folder ends in EEXIST.
INSTANTIATE_TEST_SUITE_P(
    Casos, CopiaQueFalha,
    testing::Values(
        CasoCopia{"a full disk",
                  [](const fs::path&, FyxoNFe& nfe) {
                    // A writer that answers as a full disk does.
                    nfe.SetEscritaDeCopia([](const fs::path& arquivo, const std::string&) {
                      // The code in this exception must reach the listener unchanged, and the
                      // quoted path lets the check on the reason's text find the save folder.
                      throw std::system_error(ENOSPC, std::generic_category(),
                                              "Erro ao gravar o arquivo \"" + arquivo.string() + "\"");
                    });
                  },
                  ENOSPC},
        CasoCopia{"a file where the folder should be", [](const fs::path& p, FyxoNFe&) { writeFile(p, "x"); },
                  ENOTDIR},
        CasoCopia{"a dangling link where the folder should be",
                  [](const fs::path& p, FyxoNFe&) { fs::create_symlink(p.parent_path() / "sumiu", p); }, EEXIST},
        CasoCopia{"a folder with the file's name",
                  [](const fs::path& p, FyxoNFe&) {
                    // One folder for each name the test saves, so all three savers meet the same
                    // obstacle.
                    fs::create_directories(p / "a-nfe.xml");
                    fs::create_directories(p / "b-nfe.xml");
                    fs::create_directories(p / "a.txt");
                  },
                  EISDIR}),
    testsupport::nomeDoCaso<CasoCopia>);

// Both the listener and the log handler throw here. What they throw must be swallowed, and the
// result must still tell the truth about the file: true when written, false when not.
TEST_F(FyxoDFeTest, AListenerThatRaisesNeitherStopsTheCopyNorTheCaller) {
  struct Ruidoso : AvisoCopias {
    void CopiaGravada(const fs::path&) override { throw std::runtime_error("ouvinte"); }
    void CopiaNaoGravada(const fs::path&, const std::error_code&, const std::string&) override {
      throw std::runtime_error("ouvinte");
    }
  } aviso;
  nfe.SetAviso(&aviso);
  nfe.OnGerarLog = [](const std::string&, bool&) { throw std::runtime_error("log"); };
  EXPECT_TRUE(nfe.Gravar((raiz / "ok.xml").string(), "<a/>"));
  EXPECT_EQ(readFile(raiz / "ok.xml"), Decl + "<a/>");
  // A file stands where the next save needs a folder, which makes that save fail.
  writeFile(raiz / "bloqueio", "x");
  bool gravou = true;
  EXPECT_NO_THROW(gravou = nfe.Gravar((raiz / "bloqueio" / "a.xml").string(), "<a/>"));
  EXPECT_FALSE(gravou);
}

// ---- error path ----

TEST_F(FyxoDFeTest, GerarExceptionRaisesTheMessageWithoutPrefixWhenNobodyHandlesIt) {
  std::string recebido;
  nfe.OnGerarLog = [&](const std::string& l, bool&) { recebido = l; };
  std::runtime_error interna("falha interna");
  try {
    nfe.GerarException("Falhou", &interna);
    FAIL() << "no exception";
  } catch (const EFyxoDFeException& e) {
    EXPECT_STREQ(e.what(), "Falhou\r\nfalha interna");
  }
  // The prefix belongs to the log line only; the exception carries the same text without it.
  EXPECT_EQ(recebido, "ERRO: Falhou\r\nfalha interna");

  // With no handler at all nobody can mark the error as handled, so it still raises.
  nfe.OnGerarLog = nullptr;
  EXPECT_THROW(nfe.GerarException("Só a mensagem"), EFyxoDFeException);
}

// With an empty sentence the line break that joins sentence and cause must go as well, otherwise
// both the exception and the log line would open with a blank line.
TEST_F(FyxoDFeTest, GerarExceptionWithoutASentenceOfItsOwnStartsWithTheCauseNotAnEmptyLine) {
  std::string recebido;
  nfe.OnGerarLog = [&](const std::string& l, bool&) { recebido = l; };
  std::runtime_error interna("Não foi possível comunicar com a SEFAZ (127.0.0.1): conexão recusada.");
  try {
    nfe.GerarException("", &interna);
    FAIL() << "no exception";
  } catch (const EFyxoDFeException& e) {
    EXPECT_STREQ(e.what(), "Não foi possível comunicar com a SEFAZ (127.0.0.1): conexão recusada.");
  }
  EXPECT_EQ(recebido, "ERRO: Não foi possível comunicar com a SEFAZ (127.0.0.1): conexão recusada.");
}

// The return is normal, so code after a GerarException call does run when a handler takes the
// error.
TEST_F(FyxoDFeTest, GerarExceptionReturnsWhenTheHandlerMarksItHandled) {
  tratarLog();
  EXPECT_NO_THROW(nfe.GerarException("Tratada"));
  EXPECT_EQ(log, std::vector<std::string>{"ERRO: Tratada"});
}

TEST_F(FyxoDFeTest, FazerLogOfAnEmptyMessageNeverCallsTheHandler) {
  tratarLog();
  // Starts as true to show that FazerLog resets it even when there is nothing to log.
  bool tratado = true;
  nfe.FazerLog("", tratado);
  EXPECT_FALSE(tratado);
  EXPECT_TRUE(log.empty());
}

// ---- schema search ----

struct CasoSchema {
  const char* nome;
  std::string schema;
  double versao;
  std::string arquivo;  // empty: none
  // The version argument goes both ways: it enters as the wanted version and comes back as the one
  // found, or 0 when none fits.
  double versaoAchada;
};

class AchaSchema : public FyxoDFeTest, public testing::WithParamInterface<CasoSchema> {
 protected:
  void SetUp() override {
    // The other two files are decoys: a schema with another prefix and a file that is no schema.
    for (const char* n : {"nfe_v3.10.xsd", "nfe_v4.00.xsd", "consStatServ_v4.00.xsd", "leiame.txt"})
      writeFile(raiz / "schemas" / n, "<xs:schema/>");
    nfe.Configuracoes().Arquivos().setPathSchemas((raiz / "schemas").string());
  }
};

TEST_P(AchaSchema, FindsTheExactOrBestLowerVersion) {
  const auto& c = GetParam();
  double versao = c.versao;
  // Starts with junk to prove that a search without a result clears the name.
  std::string arquivo = "lixo";
  nfe.AchaArquivoSchema(c.schema, versao, arquivo);
  EXPECT_EQ(arquivo, c.arquivo.empty() ? "" : (raiz / "schemas").string() + "/" + c.arquivo);
  EXPECT_DOUBLE_EQ(versao, c.versaoAchada);
}

// The last two cases differ in the version alone: "NFE" at 4.00 matches through the exact lookup,
// while at 4.50 it depends on the prefix scan, which compares case and finds nothing.
INSTANTIATE_TEST_SUITE_P(Casos, AchaSchema,
                         testing::Values(CasoSchema{"exact 4.00", "nfe", 4.0, "nfe_v4.00.xsd", 4.0},
                                         CasoSchema{"4.50 takes 4.00", "nfe", 4.5, "nfe_v4.00.xsd", 4.0},
                                         CasoSchema{"3.50 takes 3.10", "nfe", 3.5, "nfe_v3.10.xsd", 3.1},
                                         CasoSchema{"3.00 finds nothing", "nfe", 3.0, "", 0},
                                         CasoSchema{"exact lookup ignores case", "NFE", 4.0, "nfe_v4.00.xsd", 4.0},
                                         CasoSchema{"prefix scan respects case", "NFE", 4.5, "", 0}),
                         testsupport::nomeDoCaso<CasoSchema>);

TEST_F(FyxoDFeTest, AnEmptySchemaFolderGivesItsMessageAndAChangedFolderIsReadAgain) {
  fs::create_directories(raiz / "vazia");
  nfe.Configuracoes().Arquivos().setPathSchemas((raiz / "vazia").string());
  double v = 4;
  std::string arq;
  try {
    nfe.AchaArquivoSchema("nfe", v, arq);
    FAIL() << "no exception";
  } catch (const EFyxoDFeException& e) {
    EXPECT_EQ(std::string(e.what()), "Nenhum arquivo de Schema encontrado na pasta: \r\n" + (raiz / "vazia").string() + "/");
  }

  writeFile(raiz / "outra" / "nfe_v4.00.xsd", "x");
  nfe.Configuracoes().Arquivos().setPathSchemas((raiz / "outra").string());
  // The same v is passed again, so the failed search must not have reset it: with 0 no file would
  // fit. The file list of the first folder must not be reused either.
  nfe.AchaArquivoSchema("nfe", v, arq);
  EXPECT_EQ(arq, (raiz / "outra" / "nfe_v4.00.xsd").string());
}

// Zero and the empty text stand for "no version" in both directions. Unreadable text also reads as
// 0, and a decimal comma is accepted like a point.
TEST(FyxoDFeSchemaNames, VersionTextsAreReadAndWrittenAsTheFileNamesUseThem) {
  FyxoDFe dfe;
  EXPECT_EQ(dfe.ExtrairVersaoNomeArquivoSchema("nfe_v4.00.xsd"), "4.00");
  EXPECT_EQ(dfe.ExtrairVersaoNomeArquivoSchema("nfe_v4.00"), "4.00");
  EXPECT_EQ(dfe.ExtrairVersaoNomeArquivoSchema("nfe.xsd"), "");
  EXPECT_EQ(dfe.VersaoSchemaDoubleToString(4), "4.00");
  EXPECT_EQ(dfe.VersaoSchemaDoubleToString(0), "");
  EXPECT_DOUBLE_EQ(dfe.VersaoSchemaStringToDouble("3,10"), 3.1);
  EXPECT_DOUBLE_EQ(dfe.VersaoSchemaStringToDouble("2.0"), 2.0);
  EXPECT_DOUBLE_EQ(dfe.VersaoSchemaStringToDouble("x"), 0);
  EXPECT_DOUBLE_EQ(dfe.VersaoSchemaStringToDouble(""), 0);
}

// ---- facade and links ----

class FabricaGravadora : public FabricaServicosDFe {
 public:
  // Not owned: the component holds the facade, so this pointer is good only while that component
  // lives.
  teste::FacadeGravadora* ultima = nullptr;
  std::unique_ptr<DFeSSLFacade> CriarSSL() override {
    auto f = std::make_unique<teste::FacadeGravadora>();
    ultima = f.get();
    return f;
  }
};

// The exact list pins the order of the first copy. NameSpaceURI appears twice: empty within the
// general copy, then with the NF-e address as the last call, which is the value that stays.
TEST(FyxoDFeFacade, TheNewComponentCopiesItsSettingsIntoTheFacadeAndTheSettersKeepItInStep) {
  FabricaGravadora fabrica;
  FyxoNFe nfe(&fabrica);
  ASSERT_NE(fabrica.ultima, nullptr);
  EXPECT_EQ(&nfe.SSL(), fabrica.ultima);
  const std::vector<std::string> esperadas = {
      "URLPFX=", "ArquivoPFX=", "DadosPFX=", "NameSpaceURI=", "NumeroSerie=", "Senha=", "ProxyHost=",
      "ProxyPass=", "ProxyPort=", "ProxyUser=", "TimeOut=5000", "TimeOutPorThread=0", "SSLCryptLib=0",
      "SSLHttpLib=0", "SSLXmlSignLib=0", "NameSpaceURI=http://www.portalfiscal.inf.br/nfe"};
  EXPECT_EQ(fabrica.ultima->chamadas, esperadas);

  // Cleared so that the next check sees one call for one setter and would catch the whole set
  // being copied again.
  fabrica.ultima->chamadas.clear();
  nfe.Configuracoes().WebServices().setProxyHost("proxy.local");
  EXPECT_EQ(fabrica.ultima->chamadas, std::vector<std::string>{"ProxyHost=proxy.local"});
}

// The cast to a reference throws if the component chose another facade, so it is a check in
// itself.
TEST(FyxoDFeFacade, WithoutTheWebServiceSideTheFacadeKeepsValuesAndHasNoCertificate) {
  FyxoDFe dfe;
  dfe.Configuracoes().WebServices().setTimeOut(9000);
  auto& valores = dynamic_cast<DFeSSLValores&>(dfe.SSL());
  EXPECT_EQ(valores.TimeOut, 9000);
  EXPECT_THROW(valores.CertCNPJ(), EFyxoDFeException);
}

// The linked object dies first, at the end of each inner block, and the component must then report
// null and not keep a dangling pointer.
TEST(FyxoDFeLinks, DestroyingTheMailComponentOrTheIntegratorClearsTheLink) {
  FyxoDFe dfe;
  {
    fiscal::mail::FyxoMail mail;
    dfe.SetMAIL(&mail);
    EXPECT_EQ(dfe.MAIL(), &mail);
  }
  EXPECT_EQ(dfe.MAIL(), nullptr);
  {
    struct Integrador : IntegradorDFe {
      void Clear() override {}
      void SetNomeMetodo(const std::string&, bool) override {}
      void SetNomeComponente(const std::string&) override {}
      void DefinirParametro(const std::string&, const std::string&) override {}
      std::string Enviar(bool) override { return {}; }
      const std::vector<std::string>& Respostas() const override { return respostas; }
      std::vector<std::string> respostas;
    } integrador;
    dfe.SetIntegrador(&integrador);
    EXPECT_EQ(dfe.Integrador(), &integrador);
  }
  EXPECT_EQ(dfe.Integrador(), nullptr);
}

// The opposite order: the component dies first and must withdraw from the mail's notices, or the
// reset would call into freed memory.
TEST(FyxoDFeLinks, AComponentDestroyedBeforeItsMailLeavesTheMailUsable) {
  auto mail = std::make_unique<fiscal::mail::FyxoMail>();
  {
    FyxoDFe dfe;
    dfe.SetMAIL(mail.get());
  }
  mail.reset();  // runs the mail's removal notices: none may reach the destroyed component
  SUCCEED();
}

TEST(FyxoDFeMail, EnviarEmailWithoutMailComponentRaisesAndTheStatusReturnsToIdle) {
  FyxoNFe nfe;
  std::vector<TStatusFyxoNFe> estados;
  // Reads the status at each change, so the list records the path and not just the final state.
  nfe.OnStatusChange = [&](FyxoDFe&) { estados.push_back(nfe.Status()); };
  try {
    nfe.EnviarEmail("a@b.com", "Assunto");
    FAIL() << "no exception";
  } catch (const EFyxoDFeException& e) {
    EXPECT_STREQ(e.what(), "Componente FyxoMail não associado");
  }
  // The return to idle has to happen on the way out of the exception as well, otherwise the
  // component would stay marked as busy with mail.
  EXPECT_EQ(estados, (std::vector<TStatusFyxoNFe>{stNFeEmail, stIdle}));
}

TEST_F(FyxoDFeTest, EnviarEmailSendsTheDocumentWithItsAttachmentsAndRecipientsThroughTheLinkedMail) {
  testsupport::SmtpSink sink;
  fiscal::mail::FyxoMail mail;
  mail.setHost(sink.host());
  mail.setPort(std::to_string(sink.port()));
  mail.From = "loja@exemplo.com.br";
  // Left over from an earlier message on purpose: the subject and the recipient below must both be
  // gone from what is sent.
  mail.Subject = "assunto antigo";
  mail.AddAddress("antigo@exemplo.com.br");
  nfe.SetMAIL(&mail);
  writeFile(raiz / "danfe.pdf", "%PDF-1.4 x");

  std::istringstream xml("<nfeProc/>");
  const std::vector<std::string> mensagem = {"<p>Segue a <b>nota</b>.</p>"};
  const std::vector<std::string> anexos = {(raiz / "danfe.pdf").string()};
  const std::vector<std::string> cc = {"cc@exemplo.com.br"}, bcc = {"bcc@exemplo.com.br"},
                                 resp = {"resp@exemplo.com.br"};
  // The document travels as a stream with a name of its own, apart from the attachments, which are
  // given as file paths.
  nfe.EnviarEmail("cliente@exemplo.com.br", "NF-e 123", &mensagem, &cc, &anexos, &xml, "123-nfe.xml", &resp, &bcc);

  const auto conns = sink.connections();
  ASSERT_EQ(conns.size(), 1u);
  // The envelope lists the main recipient, then the copy, then the blind copy.
  EXPECT_EQ(conns[0].recipients, (std::vector<std::string>{"<cliente@exemplo.com.br>", "<cc@exemplo.com.br>",
                                                           "<bcc@exemplo.com.br>"}));
  const auto m = testsupport::readMime(conns[0].data);
  EXPECT_EQ(m.field("subject"), "NF-e 123");
  EXPECT_EQ(m.field("reply-to"), "resp@exemplo.com.br");
  // In the HTML body a tag stands between "a" and "nota", so this sentence can match only a
  // version with the tags removed.
  EXPECT_NE(textoDecodificado(m).find("Segue a nota."), std::string::npos);  // the plain alternative
  // Both names are looked for in the raw message, which is enough to show that the streamed
  // document and the file were attached.
  EXPECT_NE(conns[0].data.find("123-nfe.xml"), std::string::npos);
  EXPECT_NE(conns[0].data.find("danfe.pdf"), std::string::npos);
  EXPECT_EQ(conns[0].data.find("antigo@"), std::string::npos);  // the mail was cleared first
  EXPECT_EQ(nfe.Status(), stIdle);
}

}  // namespace
}  // namespace fiscal
