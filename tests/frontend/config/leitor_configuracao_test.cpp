// The fiscal settings file read into each window's component, and written by the settings window.

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include <string>

#include "frontend/config/configuracao_fiscal.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfce_fortes.h"
#include "frontend/config/leitor_configuracao.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

using namespace frontend;
using fiscal::ConfiguracoesNFe;

namespace {

// Follows one settings file into the component of each window and back out through the writer used
// by the settings window. The helpers write or remove the file and then call
// abrirComponenteDaJanela, whose result carries the values as the boxes show them (controles), the
// component they were applied to, and in erro the text about numbers that were refused. The two
// sides can differ on purpose, and several tests check that difference. The later tests exercise
// the file alone: the round trip, its permissions and key order, older encodings, extreme values
// and the hexadecimal form of the e-mail message.
const JanelaFiscal kJanelas[] = {JanelaFiscal::CadNfe, JanelaFiscal::CadNFSe, JanelaFiscal::VisNFe,
                                 JanelaFiscal::VisNFCe, JanelaFiscal::ConfigNfe};

class LeitorConfiguracao : public ::testing::Test {
 protected:
  // Members are built in the order they are declared. The folder must come before env and arquivo,
  // which both take their value from its path.
  testsupport::TempDir raiz;
  // Default folders are derived from this root, so they land in the temporary folder: the
  // documents folder expected below is the root plus "Docs".
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  std::filesystem::path arquivo = raiz / "vondrel.ini";
  // The receipt printer handed in by the caller, separate from the settings file: its name and a
  // paper width of 290.
  ImpressoraBanco impressoraBanco{"Balcao", 290};

  ComponenteDaJanela ler(JanelaFiscal janela, const std::string& conteudo) {
    testsupport::writeFile(arquivo, conteudo);
    return abrirComponenteDaJanela(janela, arquivo, impressoraBanco);
  }
  // remove reports a missing file by returning false, so this also works when no file was written
  // before.
  ComponenteDaJanela lerSemArquivo(JanelaFiscal janela) {
    std::filesystem::remove(arquivo);
    return abrirComponenteDaJanela(janela, arquivo, impressoraBanco);
  }
};

}  // namespace

TEST_F(LeitorConfiguracao, NoFileGivesEachWindowItsDefaults) {
  const std::string r = raiz.path().string() + "/";
  // What differs between windows when nothing is configured: the point of sale tries 10 times and
  // waits 20000 ms, and the settings window names its log and schema folders in the boxes.
  struct Caso {
    JanelaFiscal janela;
    int tentativas, timeOut;
    fiscal::TpcnVersaoDF versao;
    std::string pathSalvar, pathSchemas;
  } casos[] = {
      {JanelaFiscal::CadNfe, 5, 5000, fiscal::ve400, "", ""},
      {JanelaFiscal::CadNFSe, 10, 20000, fiscal::ve400, "", ""},
      {JanelaFiscal::VisNFe, 5, 5000, fiscal::ve400, "", ""},
      {JanelaFiscal::VisNFCe, 5, 5000, fiscal::ve400, "", ""},
      {JanelaFiscal::ConfigNfe, 5, 5000, fiscal::ve400, r + "Logs", pastaSchemasDoPrograma().string()},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.janela));
    auto j = lerSemArquivo(c.janela);
    ConfiguracoesNFe& cfg = j.componente->Configuracoes();
    EXPECT_EQ(j.erro, "");
    EXPECT_EQ(cfg.Certificados().ArquivoPFX(), "");
    EXPECT_EQ(cfg.Geral().SSLLib(), fiscal::libNone);
    EXPECT_EQ(cfg.Geral().SSLCryptLib(), fiscal::cryNone);
    EXPECT_EQ(cfg.Geral().SSLHttpLib(), fiscal::httpNone);
    EXPECT_EQ(cfg.Geral().SSLXmlSignLib(), fiscal::xsNone);
    EXPECT_EQ(cfg.Geral().FormaEmissao(), fiscal::teNormal);
    EXPECT_EQ(cfg.Geral().ModeloDF(), fiscal::moNFe);
    EXPECT_EQ(cfg.Geral().VersaoDF(), c.versao);
    EXPECT_EQ(cfg.Geral().FormatoAlerta(), kFormatoAlertaPadrao);
    EXPECT_EQ(cfg.WebServices().UF(), "SP");
    // No settings yet: homologation, until the shop chooses "Produção".
    EXPECT_EQ(cfg.WebServices().Ambiente(), fiscal::taHomologacao);
    // The box holds a position, where 0 is production and 1 is homologation.
    EXPECT_EQ(j.controles.Ambiente, 1);
    EXPECT_EQ(cfg.WebServices().Tentativas(), c.tentativas);
    EXPECT_EQ(cfg.WebServices().TimeOut(), c.timeOut);
    EXPECT_TRUE(cfg.WebServices().Salvar());
    // The component keeps a folder with its final delimiter; none named is its documents folder.
    EXPECT_EQ(cfg.Arquivos().PathSalvar(), (c.pathSalvar.empty() ? r + "Docs" : c.pathSalvar) + "/");
    // No folder named: the schemas shipped with the program.
    EXPECT_EQ(cfg.Arquivos().PathSchemas(),
              (c.pathSchemas.empty() ? pastaSchemasDoPrograma().string() : c.pathSchemas) + "/");
    // The box keeps what was read, here mostly empty, even though the component has already put a
    // real folder in its place.
    EXPECT_EQ(j.controles.PathSalvar, c.pathSalvar);
    // Opening unloads the component's certificate exactly once.
    EXPECT_EQ(j.componente->descarregamentos(), 1);
  }
  // The folder the defaults point to must really hold the NF-e schema, otherwise the path checks
  // above would pass on an empty place.
  EXPECT_TRUE(std::filesystem::exists(pastaSchemasDoPrograma() / "nfe_v4.00.xsd"));
}

TEST_F(LeitorConfiguracao, AguardarAbove999IsMillisecondsAndSecondsOtherwise) {
  struct Caso {
    const char* aguardar;
    // The limit lies between 999 and 1000: "999" counts as seconds and gives 999000 ms, while
    // "1000" is taken as it stands. Blanks around the number are dropped, so " 7 " gives 7000.
    uint32_t ms;
  } casos[] = {{"15", 15000}, {"15000", 15000}, {"999", 999000}, {"1000", 1000}, {" 7 ", 7000}};
  for (const auto& c : casos)
    for (JanelaFiscal janela : kJanelas) {
      SCOPED_TRACE(std::string(c.aguardar) + " " + std::to_string(static_cast<int>(janela)));
      auto j = ler(janela, std::string("[WebService]\nAguardar=") + c.aguardar + "\n");
      EXPECT_EQ(j.erro, "");
      EXPECT_EQ(j.componente->Configuracoes().WebServices().AguardarConsultaRet(), c.ms);
    }
}

TEST_F(LeitorConfiguracao, IntervaloZeroGivesTheComponentsMinimumAndEmptyEditsShowTheComponentsValues) {
  // A zero wait between attempts is raised to 1000 ms and does not count as an error.
  auto j = ler(JanelaFiscal::VisNFe, "[WebService]\nIntervalo=0\n");
  EXPECT_EQ(j.componente->Configuracoes().WebServices().IntervaloTentativas(), 1000u);

  // The keys are present but blank. That is not a refused number: erro stays empty and the boxes
  // are filled from the component instead.
  auto vazios = ler(JanelaFiscal::CadNFSe, "[WebService]\nAguardar=\nTentativas=\nIntervalo=\n");
  EXPECT_EQ(vazios.erro, "");
  // The point of sale's design values show through.
  EXPECT_EQ(vazios.controles.Aguardar, "15000");
  EXPECT_EQ(vazios.controles.Tentativas, "10");
  EXPECT_EQ(vazios.controles.Intervalo, "1000");
  EXPECT_EQ(vazios.componente->Configuracoes().WebServices().AguardarConsultaRet(), 15000u);
}

TEST_F(LeitorConfiguracao, ModelAndVersionInTheFileAreIgnoredOnlyByTheNFeWindow) {
  // Both values are positions: ModeloDF=1 is NFC-e and VersaoDF=2 is version 3.10. The NF-e window
  // must stay on NF-e 4.00 in spite of them.
  const std::string ini = "[Geral]\nModeloDF=1\nVersaoDF=2\n";
  auto nfe = ler(JanelaFiscal::CadNfe, ini);
  EXPECT_EQ(nfe.componente->Configuracoes().Geral().ModeloDF(), fiscal::moNFe);
  EXPECT_EQ(nfe.componente->Configuracoes().Geral().VersaoDF(), fiscal::ve400);
  for (JanelaFiscal janela : {JanelaFiscal::CadNFSe, JanelaFiscal::VisNFe, JanelaFiscal::VisNFCe,
                              JanelaFiscal::ConfigNfe}) {
    auto j = ler(janela, ini);
    EXPECT_EQ(j.componente->Configuracoes().Geral().ModeloDF(), fiscal::moNFCe);
    EXPECT_EQ(j.componente->Configuracoes().Geral().VersaoDF(), fiscal::ve310);
  }
}

TEST_F(LeitorConfiguracao, AStateOutsideTheTwentySevenLeavesTheWindowsDesignState) {
  struct Caso {
    JanelaFiscal janela;
    const char* uf;
  } casos[] = {{JanelaFiscal::CadNfe, "RS"}, {JanelaFiscal::ConfigNfe, "RS"}, {JanelaFiscal::CadNFSe, "BA"}};
  // An unknown state is not the same as a missing file: without a file the windows take SP, but
  // with XX they keep the state they were designed with, RS or BA. PE then shows that a valid
  // state does replace it.
  for (const auto& c : casos) {
    EXPECT_EQ(ler(c.janela, "[WebService]\nUF=XX\n").componente->Configuracoes().WebServices().UF(), c.uf);
    EXPECT_EQ(ler(c.janela, "[WebService]\nUF=PE\n").componente->Configuracoes().WebServices().UF(), "PE");
  }
}

TEST_F(LeitorConfiguracao, SSLLibChoosesATrioWhichTheExplicitBackEndsOverride) {
  // SSLLib=4 would bring its own three back ends, but the keys 1, 3 and 4 after it win and name
  // the OpenSSL ones.
  auto j = ler(JanelaFiscal::ConfigNfe,
               "[Certificado]\nSSLLib=4\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\n[WebService]\nSSLType=5\n");
  const auto& g = j.componente->Configuracoes().Geral();
  EXPECT_EQ(g.SSLCryptLib(), fiscal::cryOpenSSL);
  EXPECT_EQ(g.SSLHttpLib(), fiscal::httpOpenSSL);
  EXPECT_EQ(g.SSLXmlSignLib(), fiscal::xsLibXml2);
  // The boxes show the component's choice, which the trio now names.
  EXPECT_EQ(j.controles.SSLLib, fiscal::libOpenSSL);
  EXPECT_EQ(j.componente->Configuracoes().WebServices().SSLType(), fiscal::LT_TLSv1_2);

  // These three back ends match no ready-made trio, so both the component and the box report
  // libCustom. The TLS version stays enabled because HttpLib=3 is the OpenSSL one.
  auto mista = ler(JanelaFiscal::VisNFe, "[Certificado]\nSSLLib=4\nCryptLib=3\nHttpLib=3\nXmlSignLib=4\n");
  EXPECT_EQ(mista.componente->Configuracoes().Geral().SSLLib(), fiscal::libCustom);
  EXPECT_EQ(mista.controles.SSLLib, fiscal::libCustom);
  EXPECT_TRUE(AtualizaSSLLibsCombo(*mista.componente).SSLTypeHabilitado);
}

TEST_F(LeitorConfiguracao, DANFETypeAndLogoGoToTheLinkedPrinterAndTheReceiptPrinterOnlyWhereTheWindowCopiesIt) {
  // The default width is read from a fresh printer, so the check for windows that copy nothing
  // does not repeat its number.
  const int larguraDoRecibo = fiscal::printing::FyxoNFeDANFCeFortes().LarguraBobina;
  struct Caso {
    JanelaFiscal janela;
    const char* classe;
    // True where the window passes the receipt printer's name and width on to its report. The
    // settings window links the same receipt class but leaves it as designed.
    bool copia;
  } casos[] = {
      {JanelaFiscal::CadNfe, "TFyxoNFeDANFeRL", false},
      {JanelaFiscal::CadNFSe, "TFyxoNFeDANFCeFortes", true},
      {JanelaFiscal::VisNFe, "TFyxoNFeDANFeRL", false},
      {JanelaFiscal::VisNFCe, "TFyxoNFeDANFCeFortes", true},
      {JanelaFiscal::ConfigNfe, "TFyxoNFeDANFCeFortes", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.janela));
    auto j = ler(c.janela, "[DANFE]\nTipo=1\nLogoMarca=/srv/logo.bmp\n");
    const fiscal::printing::FyxoDFeDANFeReport* p = j.componente->DANFE();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ClassName(), c.classe);
    // Linked both ways: the component prints through this printer and the printer reads its notes.
    EXPECT_EQ(j.componente->NFe().DANFE(), static_cast<const fiscal::FyxoDFeDANFeReport*>(p));
    // The printer must point back to this very component, or it would read the notes of another
    // one.
    EXPECT_EQ(p->FyxoNFE(), &j.componente->NFe());
    EXPECT_EQ(p->TipoDANFE(), fiscal::tiPaisagem);
    EXPECT_EQ(p->Logo, "/srv/logo.bmp");
    EXPECT_EQ(p->Impressora, c.copia ? "Balcao" : "");
    // Null in a window without a receipt report, which then has no width to check.
    if (const auto* recibo = j.componente->reciboDaJanela()) {
      // 290 comes from impressoraBanco; the settings window's receipt keeps its default width.
      EXPECT_EQ(recibo->LarguraBobina, c.copia ? 290 : larguraDoRecibo);
    }
  }
}

TEST_F(LeitorConfiguracao, TheReceiptReportFindsTheReceiptPrinterByTheRuleOfEveryReceipt) {
  // Maps the name Caixa to a PDF file in the temporary folder. The second variable then makes
  // Caixa the default printer.
  testsupport::ScopedEnv mapa{"CORVANEX_PRINTERS", ("Caixa=" + (raiz / "caixa.pdf").string()).c_str()};
  testsupport::ScopedEnv padrao{"CORVANEX_DEFAULT_PRINTER", "Caixa"};
  struct Caso {
    const char* parametro;
    const char* impressora;
  } casos[] = {
      {"", "Caixa"},           // a fresh installation: the default printer
      {"Caixa", "Caixa"},      // named and mapped
      {"Sumida", "Sumida"},    // leads nowhere: kept, so printing names it
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.parametro);
    // ler passes this member on at each call, so changing the name here is enough for the windows
    // opened below.
    impressoraBanco.nome = c.parametro;
    for (JanelaFiscal janela : {JanelaFiscal::CadNFSe, JanelaFiscal::VisNFCe}) {
      auto j = ler(janela, "[DANFE]\nTipo=1\n");
      ASSERT_NE(j.componente->reciboDaJanela(), nullptr);
      EXPECT_EQ(j.componente->reciboDaJanela()->Impressora, c.impressora);
    }
  }
}

TEST_F(LeitorConfiguracao, AFileWithoutAmbienteMeansHomologationAndAWrittenValueIsKept) {
  // Four ways the key can appear: absent, 0, 1 and present but empty. The last one counts as
  // absent, so production needs an explicit 0.
  struct Caso {
    const char* webService;
    int indice;
    fiscal::TpcnTipoAmbiente ambiente;
  } casos[] = {
      {"[WebService]\nUF=SP\n", 1, fiscal::taHomologacao},
      {"[WebService]\nUF=SP\nAmbiente=0\n", 0, fiscal::taProducao},
      {"[WebService]\nUF=SP\nAmbiente=1\n", 1, fiscal::taHomologacao},
      {"[WebService]\nUF=SP\nAmbiente=\n", 1, fiscal::taHomologacao},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.webService);
    for (JanelaFiscal janela : kJanelas) {
      auto j = ler(janela, c.webService);
      EXPECT_EQ(j.controles.Ambiente, c.indice);
      EXPECT_EQ(j.componente->Configuracoes().WebServices().Ambiente(), c.ambiente);
    }
    // Written back by the settings window as it read it, the key then present.
    gravarArquivoConfiguracao(arquivo, lerArquivoConfiguracao(arquivo, JanelaFiscal::ConfigNfe));
    // In the first case the key was missing and now reads Ambiente=1: saving turns the assumed
    // value into a written one.
    EXPECT_NE(testsupport::readFile(arquivo).find("Ambiente=" + std::to_string(c.indice)), std::string::npos);
    EXPECT_EQ(lerArquivoConfiguracao(arquivo, JanelaFiscal::CadNFSe).Ambiente, c.indice);
  }
}

TEST_F(LeitorConfiguracao, TheLinkedPrinterGivesNewNotesOfTheComponentItsLayout) {
  struct Caso {
    JanelaFiscal janela;
    const char* arquivo;
    fiscal::TpcnTipoImpressao tipo;
  } casos[] = {
      {JanelaFiscal::CadNfe, "[DANFE]\nTipo=0\n", fiscal::tiRetrato},
      {JanelaFiscal::VisNFe, "[DANFE]\nTipo=1\n", fiscal::tiPaisagem},
      // No type in the file is its first choice, portrait, on the receipt too.
      {JanelaFiscal::VisNFCe, "", fiscal::tiRetrato},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.arquivo);
    auto j = ler(c.janela, c.arquivo);
    // ASSERT stops the test here, because the next line dereferences this pointer.
    ASSERT_NE(j.componente->NFe().DANFE(), nullptr);
    EXPECT_EQ(j.componente->NFe().DANFE()->TipoDANFE(), c.tipo);
  }
}

TEST_F(LeitorConfiguracao, TheSettingsReachTheComponentsSecurityFacadeWithTheTrustedCAFile) {
  // The caller's file wins over the one in the settings when both are given; with neither, no CA
  // file is set.
  const struct {
    const char* chave;  // the file's ArquivoCAServidor
    const char* dado;   // the CA file given by the caller (a checker's --ca)
    const char* confiado;
  } casos[] = {
      {"", "", ""},
      {"/pki/da-loja.pem", "", "/pki/da-loja.pem"},
      {"", "/pki/autoridade.pem", "/pki/autoridade.pem"},
      {"/pki/da-loja.pem", "/pki/autoridade.pem", "/pki/autoridade.pem"},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(std::string(k.chave) + " | " + k.dado);
    testsupport::writeFile(arquivo, std::string("[Certificado]\nCaminho=/certs/loja.pfx\nArquivoCAServidor=") + k.chave +
                                        "\n[Geral]\nModeloDF=1\n[WebService]\nTimeOut=12000\n[Proxy]\nHost=proxy.local\n");
    // Called directly, because ler has no parameter for the caller's CA file.
    auto j = abrirComponenteDaJanela(JanelaFiscal::VisNFCe, arquivo, impressoraBanco, k.dado);
    fiscal::webservices::DFeSSL& ssl = j.componente->SSL_();
    EXPECT_EQ(ssl.ArquivoPFX(), "/certs/loja.pfx");
    EXPECT_EQ(ssl.TimeOut, 12000);
    EXPECT_EQ(ssl.ProxyHost, "proxy.local");
    EXPECT_EQ(ssl.ArquivoCAServidor, k.confiado);
    // The box keeps the file's own value even when the caller's CA file is the one in use.
    EXPECT_EQ(j.controles.ArquivoCAServidor, k.chave);
    EXPECT_EQ(j.componente->NFe().GetNomeModeloDFe(), "NFCe");
  }
}

TEST_F(LeitorConfiguracao, QRCodeVersionIsSetExceptInTheSettingsWindow) {
  // The settings window is the exception: it stays at the value of a newly made configuration.
  for (JanelaFiscal janela : kJanelas) {
    auto j = ler(janela, "");
    const auto esperado = janela == JanelaFiscal::CadNFSe || janela != JanelaFiscal::ConfigNfe
                              ? fiscal::veqr200
                              : ConfiguracoesNFe().Geral().VersaoQRCode();
    EXPECT_EQ(j.componente->Configuracoes().Geral().VersaoQRCode(), esperado);
  }
  // The point of sale's design value 0 is replaced.
  auto pdv = criarComponenteFiscal(JanelaFiscal::CadNFSe);
  // criarComponenteFiscal gives the component as designed, before a settings file is applied, so
  // the original value can still be seen.
  EXPECT_EQ(pdv->Configuracoes().Geral().VersaoQRCode(), fiscal::veqr000);
}

TEST_F(LeitorConfiguracao, ANonNumericValueKeepsTheDefaultForItsKeyAndEverythingElseIsApplied) {
  // Trailing letters, values beyond 32 bits in both directions and a decimal point are all refused
  // whole: "12a" is not read as 12.
  struct Caso {
    const char* chave;
    const char* valor;
  } casos[] = {{"Aguardar", "12a"}, {"Tentativas", "12a"}, {"Intervalo", "12a"}, {"Aguardar", "99999999999"},
               {"Tentativas", "-99999999999"}, {"Intervalo", "1.5"}};
  // A component that has seen no file supplies the expected defaults, so they are not repeated
  // here as numbers.
  const auto padrao = criarComponenteFiscal(JanelaFiscal::CadNfe);
  const auto& ws0 = padrao->Configuracoes().WebServices();
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.chave) + "=" + c.valor);
    // The bad key sits between good ones. The keys before it and the section after it must still
    // be applied, which shows that reading goes on past the refusal.
    auto j = ler(JanelaFiscal::CadNfe, std::string("[WebService]\nUF=PR\nAmbiente=1\nTimeOut=9000\n") + c.chave +
                                           "=" + c.valor + "\n[Arquivos]\nPathNFe=/notas\n");
    auto& cfg = j.componente->Configuracoes();
    const std::string chave = c.chave;
    // The message states the default as the component holds it, so for Aguardar it is the value in
    // milliseconds.
    const std::string usado = chave == "Aguardar"     ? std::to_string(ws0.AguardarConsultaRet())
                              : chave == "Tentativas" ? std::to_string(ws0.Tentativas())
                                                      : std::to_string(ws0.IntervaloTentativas());
    EXPECT_EQ(j.erro, chave + ": valor inválido: '" + c.valor + "' no arquivo de configurações; usado o padrão " + usado);
    // One of these keys is bad and the other two are absent from the file, so the three must equal
    // the defaults.
    EXPECT_EQ(cfg.WebServices().AguardarConsultaRet(), ws0.AguardarConsultaRet());
    EXPECT_EQ(cfg.WebServices().Tentativas(), ws0.Tentativas());
    EXPECT_EQ(cfg.WebServices().IntervaloTentativas(), ws0.IntervaloTentativas());
    EXPECT_EQ(cfg.WebServices().UF(), "PR");
    EXPECT_EQ(cfg.WebServices().Ambiente(), fiscal::taHomologacao);
    EXPECT_EQ(cfg.WebServices().TimeOut(), 9000);
    EXPECT_EQ(cfg.Arquivos().PathNFe(), "/notas");
    EXPECT_TRUE(cfg.WebServices().Salvar());
  }
  // Two bad keys: one message, a line for each.
  auto j = ler(JanelaFiscal::CadNfe, "[WebService]\nAguardar=x\nIntervalo=y\n");
  // Two lines are separated by a single line break, so one break means two complaints and none at
  // the end.
  EXPECT_EQ(std::count(j.erro.begin(), j.erro.end(), '\n'), 1) << j.erro;
  EXPECT_EQ(j.erro.rfind("Intervalo: valor inválido: 'y'", std::string::npos) != std::string::npos, true) << j.erro;
}

namespace {

// Fills the settings with values away from the defaults seen above, so that a key the writer or
// the reader forgets comes back different and the comparison fails.
ConfiguracaoFiscal configuracaoCheia() {
  ConfiguracaoFiscal c;
  c.SSLLib = 1;
  c.CryptLib = 1;
  c.HttpLib = 3;
  c.XmlSignLib = 4;
  // Quotation marks and a blank inside the path must come back unchanged, not be taken as quoting
  // around the value.
  c.Caminho = "/certs/empresa \"A\".pfx";
  // A backslash, a semicolon and an equals sign could pass for an escape, a comment and a
  // separator in a settings file, so the password carries them together.
  c.Senha = "s\\e;n=h a";
  c.NumSerie = "0A1B";
  c.AtualizarXML = false;
  c.ExibirErroSchema = false;
  c.FormatoAlerta = "%MSG% ção";
  c.FormaEmissao = 8;
  c.ModeloDF = 1;
  c.VersaoDF = 3;
  c.IdToken = "000001";
  c.Token = "ABC-123";
  c.Salvar = false;
  c.RetirarAcentos = false;
  c.PathSalvar = "/logs";
  c.PathSchemas = "/schemas";
  c.UF = "MG";
  c.Ambiente = 1;
  c.Visualizar = c.SalvarSOAP = c.AjustarAut = true;
  // The waits and attempts are kept as the text typed; the conversion to milliseconds happens on
  // the way to the component.
  c.Aguardar = "15";
  c.Tentativas = "7";
  c.Intervalo = "2000";
  c.TimeOut = 12345;
  c.SSLType = 6;
  c.ProxyHost = "proxy";
  c.ProxyPorta = "3128";
  c.ProxyUser = "josé";
  c.ProxyPass = "p'q\"r";
  c.ArqSalvar = c.PastaMensal = c.AddLiteral = c.EmissaoPathNFe = c.SalvarPathEvento = c.SepararPorCNPJ =
      c.SepararPorModelo = true;
  c.PathNFe = "/nfe";
  c.PathCan = "/can";
  c.PathInu = "/inu";
  c.PathDPEC = "/dpec";
  c.PathCCe = "/cce";
  c.PathEvento = "/evento";
  c.EmitCNPJ = "12345678000195";
  c.EmitRazao = "Padaria São João";
  c.EmitUF = "MG";
  c.SmtpHost = "smtp.exemplo";
  c.SmtpPort = "587";
  c.SmtpUser = "nfe";
  c.SmtpPass = "x\\y";
  c.EmailAssunto = "Nota fiscal eletrônica";
  c.EmailSSL = true;
  // An empty line in the middle must survive, so the message has to come back as three lines and
  // not two.
  c.EmailMsg = {"Prezado cliente,", "", "segue a nota: ação \"ok\""};
  c.TipoDanfe = 1;
  c.LogoMarca = "/img/logo.bmp";
  return c;
}

}  // namespace

TEST_F(LeitorConfiguracao, AFileWrittenByTheSettingsWindowReadsBackTheSameInEveryWindow) {
  const ConfiguracaoFiscal escrita = configuracaoCheia();
  gravarArquivoConfiguracao(arquivo, escrita);
  for (JanelaFiscal janela : kJanelas) {
    SCOPED_TRACE(static_cast<int>(janela));
    // The structure matches for the NF-e window as well: it reads the file's model and version
    // like the others and ignores them when setting up its component.
    EXPECT_EQ(lerArquivoConfiguracao(arquivo, janela), escrita);
    auto j = abrirComponenteDaJanela(janela, arquivo, impressoraBanco);
    EXPECT_EQ(j.erro, "");
    // Checked on the component too, because a password could survive in the box and still be
    // altered on its way to the part that uses it.
    EXPECT_EQ(j.componente->Configuracoes().Certificados().Senha(), "s\\e;n=h a");
    EXPECT_EQ(j.componente->Configuracoes().WebServices().ProxyPass(), "p'q\"r");
  }
}

TEST_F(LeitorConfiguracao, TheSettingsFileIsWrittenForItsOwnerOnlyWithEveryKeyInOrder) {
  // The file starts with a section the program does not know and an outdated key inside one that
  // it does.
  testsupport::writeFile(arquivo, "[Outro]\nChave=1\n[Geral]\nObsoleta=x\n");
  ::chmod(arquivo.c_str(), 0644);
  ConfiguracaoFiscal vazia;
  vazia.Senha.clear();
  gravarArquivoConfiguracao(arquivo, vazia);
  struct stat st {};
  ASSERT_EQ(::stat(arquivo.c_str(), &st), 0);
  // The file holds passwords. It existed with mode 0644, so the writer has to narrow the
  // permissions of an existing file and not just create new ones narrowly.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string texto = testsupport::readFile(arquivo);
  // The unknown section is kept, while a known section is written afresh and so loses Obsoleta.
  EXPECT_NE(texto.find("[Outro]"), std::string::npos);
  EXPECT_EQ(texto.find("Obsoleta"), std::string::npos);
  EXPECT_NE(texto.find("Senha="), std::string::npos);
  // Sections and keys in the file's order, passwords included even when empty.
  size_t anterior = 0;
  for (const char* marca : {"[Certificado]", "SSLLib=0", "NumSerie=", "ArquivoCAServidor=", "[Geral]", "AtualizarXML=1", "PathSchemas=",
                            "[WebService]", "UF=SP", "SSLType=0", "[Proxy]", "Pass=", "[Arquivos]", "PathEvento=",
                            "[Emitente]", "[Email]", "SSL=0", "Mensagem=", "[DANFE]", "Tipo=0", "LogoMarca="}) {
    // The search starts where the previous mark was found, so a mark that stands earlier in the
    // file is not found and the order is proved along with the presence.
    const size_t pos = texto.find(marca, anterior);
    ASSERT_NE(pos, std::string::npos) << marca;
    anterior = pos;
  }
}

TEST_F(LeitorConfiguracao, AFileAsTheOriginalProgramWritesItReadsRight) {
  // Windows-1252 accents, CR LF line ends, the message in upper-case hexadecimal digits.
  const std::string bytes =
      "[Certificado]\r\nSSLLib=4\r\nCaminho=C:\\Certs\\Jo\xe3o.pfx\r\n"
      "[Emitente]\r\nRazaoSocial=Cal\xe7\x61\x64os Ant\xf4nio\r\n"
      "[Email]\r\nAssunto=Emiss\xe3o\r\nMensagem=4F6CE10D0A4D756E646F0D0A\r\n";
  // In the text above, the a and d of "Calçados" are escaped as well: a \x escape takes in the
  // hexadecimal digits that follow, so a plain "ad" after \xe7 would become part of it.
  testsupport::writeFile(arquivo, bytes);
  const auto c = lerArquivoConfiguracao(arquivo, JanelaFiscal::ConfigNfe);
  EXPECT_EQ(c.SSLLib, 4);
  // The single byte E3 of Windows-1252 comes back as a UTF-8 letter, and the backslashes of the
  // path are kept.
  EXPECT_EQ(c.Caminho, "C:\\Certs\\João.pfx");
  EXPECT_EQ(c.EmitRazao, "Calçados Antônio");
  EXPECT_EQ(c.EmailAssunto, "Emissão");
  // Each 0D0A ends a line, so the final one does not add an empty third line.
  EXPECT_EQ(c.EmailMsg, (std::vector<std::string>{"Olá", "Mundo"}));
}

TEST_F(LeitorConfiguracao, HostileValuesReadAsDefaultsOrWholeWithoutHarm) {
  // Numbers past any range, an index outside its list, a message far past any real one.
  std::string mensagem;
  // Fourteen digits per line, 200000 times, make a value of 2.8 million characters.
  for (int i = 0; i < 200000; ++i) mensagem += "4C696E68610D0A";  // "Linha" CR LF
  testsupport::writeFile(arquivo, "[Certificado]\nSSLLib=99999999999\nCryptLib=-7\n[WebService]\nTimeOut=4294967296\n"
                                  "SSLType=42\n[Geral]\nFormaEmissao=9\n[Email]\nMensagem=" + mensagem + "\n");
  const auto c = lerArquivoConfiguracao(arquivo, JanelaFiscal::VisNFe);
  EXPECT_EQ(c.SSLLib, 0);
  // 4294967296 is 2 to the 32nd power and would become 0 if cut to 32 bits. The default of 5000
  // shows that it is refused instead.
  EXPECT_EQ(c.TimeOut, 5000);
  EXPECT_EQ(c.EmailMsg.size(), 200000u);
  EXPECT_EQ(c.EmailMsg.back(), "Linha");
  auto j = abrirComponenteDaJanela(JanelaFiscal::VisNFe, arquivo, impressoraBanco);
  // Unlike a bad Aguardar, these values fall back to their defaults without a message.
  EXPECT_EQ(j.erro, "");
  const auto& g = j.componente->Configuracoes().Geral();
  // CryptLib=-7, FormaEmissao=9 and SSLType=42 lie outside their lists. Each must end as a valid
  // member and not be cast to the enumeration as it is.
  EXPECT_EQ(g.SSLCryptLib(), fiscal::cryNone);
  EXPECT_EQ(g.FormaEmissao(), fiscal::teNormal);
  EXPECT_EQ(j.componente->Configuracoes().WebServices().SSLType(), fiscal::LT_TLSv1_2);
}

TEST(MensagemEmHex, EncodesWindows1252BytesAndDecodesEitherCase) {
  // The á becomes the single byte E1, and 0D0A follows each line, the last one included.
  EXPECT_EQ(mensagemParaHex({"Olá", "Mundo"}), "4F6CE10D0A4D756E646F0D0A");
  EXPECT_EQ(mensagemDeHex("4f6ce10d0a4d756e646f0d0a"), (std::vector<std::string>{"Olá", "Mundo"}));
  // No lines give no digits at all, not even a line end.
  EXPECT_EQ(mensagemParaHex({}), "");
  // Not a run of hexadecimal pairs: no message rather than half of one.
  for (const char* ruim : {"4F6", "4G", "ZZZZ"}) EXPECT_TRUE(mensagemDeHex(ruim).empty()) << ruim;
}
