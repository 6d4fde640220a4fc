/*
 * Checks the settings tree of an NFe component: the defaults of a new root, the corrections its
 * setters make, what reaches the owner's facade, copying between roots, and loading web-service
 * parameters from a file. The tests share one fixture, which builds a root on a temporary folder,
 * a fixed clock and an owner whose facade records calls as "Name=value" text. Wide sets of simple
 * cases live in tables run by parameterised tests; behaviour that depends on a sequence of calls
 * has tests of its own. Calls are compared as a complete list, so an extra, missing or reordered
 * notification fails.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fiscal/component/settings/configuracoes_nfe.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "tests/fiscal/component/configuracoes_teste.h"
#include "tests/support/case_name.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fiscal {
namespace {

using teste::DonoTeste;
using Chamadas = std::vector<std::string>;

// GoogleTest builds a new fixture object for each test and each table row, so settings and
// recorded calls do not carry over. The members depend on one another in declaration order, and
// reordering them would hand a later one something not yet built.
class ConfiguracoesTest : public testing::Test {
 protected:
  testsupport::TempDir raiz;
  // Set before cfg is built and kept for the whole test, so that the root's default folders fall
  // inside the temporary folder.
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  DonoTeste dono;
  // The time of day, 09:08:07.065, matters to the password tests: the key expected there is made
  // of these digits.
  platform::FixedClock relogio{platform::DateTime(2024, 5, 17, 9, 8, 7, 65)};
  // Holds the address of dono and is given relogio, so it stays below both: it is built after them
  // and destroyed before them.
  ConfiguracoesNFe cfg{&dono, relogio};
  // The generic form uses forward slashes on every platform, matching the "/" written in the
  // expected paths.
  std::string pastaRaiz() const { return raiz.path().generic_string(); }
};

// One row reads one setting as text, which lets strings, numbers, flags and enums share a table.
struct CasoPadrao {
  const char* nome;
  std::function<std::string(ConfiguracoesNFe&)> ler;
  std::string esperado;  // "<raiz>" stands for the root folder
};

// Enums and flags convert implicitly to the integer parameter, so a flag reads as "1" or "0" and
// an enum as its numeric value.
std::string n(long long v) { return std::to_string(v); }

// Rows ending in Codigo check the numeric code next to the setting it belongs to, such as moNFe
// with 55 and SP with 35. Three groups have a Salvar of their own, with different defaults, so
// those rows name the group to stay distinct. A changed default must be changed here too, and some
// other tests lean on these values, such as the 5000 of TimeOut.
const CasoPadrao casosPadrao[] = {
    {"SessaoIni", [](auto& c) { return c.SessaoIni(); }, "NFe"},
    {"ChaveCryptINI", [](auto& c) { return c.ChaveCryptINI(); }, ""},
    {"SSLLib", [](auto& c) { return n(c.Geral().SSLLib()); }, n(libNone)},
    {"SSLCryptLib", [](auto& c) { return n(c.Geral().SSLCryptLib()); }, n(cryNone)},
    {"SSLHttpLib", [](auto& c) { return n(c.Geral().SSLHttpLib()); }, n(httpNone)},
    {"SSLXmlSignLib", [](auto& c) { return n(c.Geral().SSLXmlSignLib()); }, n(xsNone)},
    {"FormaEmissao", [](auto& c) { return n(c.Geral().FormaEmissao()); }, n(teNormal)},
    {"FormaEmissaoCodigo", [](auto& c) { return n(c.Geral().FormaEmissaoCodigo()); }, "1"},
    {"Salvar do Geral", [](auto& c) { return n(c.Geral().Salvar()); }, "1"},
    {"ExibirErroSchema", [](auto& c) { return n(c.Geral().ExibirErroSchema()); }, "1"},
    {"FormatoAlerta", [](auto& c) { return c.Geral().FormatoAlerta(); },
     "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."},
    {"RetirarAcentos", [](auto& c) { return n(c.Geral().RetirarAcentos()); }, "1"},
    {"RetirarEspacos", [](auto& c) { return n(c.Geral().RetirarEspacos()); }, "1"},
    {"IdentarXML", [](auto& c) { return n(c.Geral().IdentarXML()); }, "0"},
    {"ValidarDigest", [](auto& c) { return n(c.Geral().ValidarDigest()); }, "1"},
    {"ModeloDF", [](auto& c) { return n(c.Geral().ModeloDF()); }, n(moNFe)},
    {"ModeloDFCodigo", [](auto& c) { return n(c.Geral().ModeloDFCodigo()); }, "55"},
    {"VersaoDF", [](auto& c) { return n(c.Geral().VersaoDF()); }, n(ve400)},
    {"AtualizarXMLCancelado", [](auto& c) { return n(c.Geral().AtualizarXMLCancelado()); }, "0"},
    {"IdCSC", [](auto& c) { return c.Geral().IdCSC(); }, ""},
    {"CSC", [](auto& c) { return c.Geral().CSC(); }, ""},
    {"VersaoQRCode", [](auto& c) { return n(c.Geral().VersaoQRCode()); }, n(veqr200)},
    {"CamposFatObrigatorios", [](auto& c) { return n(c.Geral().CamposFatObrigatorios()); }, "1"},
    {"ForcarGerarTagRejeicao938", [](auto& c) { return n(c.Geral().ForcarGerarTagRejeicao938()); }, n(fgtNunca)},
    {"ForcarGerarTagRejeicao906", [](auto& c) { return n(c.Geral().ForcarGerarTagRejeicao906()); }, n(fgtNunca)},
    {"UF", [](auto& c) { return c.WebServices().UF(); }, "SP"},
    {"UFCodigo", [](auto& c) { return n(c.WebServices().UFCodigo()); }, "35"},
    {"Ambiente", [](auto& c) { return n(c.WebServices().Ambiente()); }, n(taHomologacao)},
    {"AmbienteCodigo", [](auto& c) { return n(c.WebServices().AmbienteCodigo()); }, "2"},
    {"Visualizar", [](auto& c) { return n(c.WebServices().Visualizar()); }, "0"},
    {"ProxyHost", [](auto& c) { return c.WebServices().ProxyHost(); }, ""},
    {"ProxyPass", [](auto& c) { return c.WebServices().ProxyPass(); }, ""},
    {"AguardarConsultaRet", [](auto& c) { return n(c.WebServices().AguardarConsultaRet()); }, "0"},
    {"Tentativas", [](auto& c) { return n(c.WebServices().Tentativas()); }, "5"},
    {"IntervaloTentativas", [](auto& c) { return n(c.WebServices().IntervaloTentativas()); }, "1000"},
    {"AjustaAguardaConsultaRet", [](auto& c) { return n(c.WebServices().AjustaAguardaConsultaRet()); }, "0"},
    {"Salvar do WebServices", [](auto& c) { return n(c.WebServices().Salvar()); }, "0"},
    {"Params", [](auto& c) { return n(static_cast<long long>(c.WebServices().Params().size())); }, "0"},
    {"TimeOut", [](auto& c) { return n(c.WebServices().TimeOut()); }, "5000"},
    {"TimeOutPorThread", [](auto& c) { return n(c.WebServices().TimeOutPorThread()); }, "0"},
    {"QuebradeLinha", [](auto& c) { return c.WebServices().QuebradeLinha(); }, "|"},
    {"TimeZoneConf.ModoDeteccao", [](auto& c) { return n(c.WebServices().TimeZoneConf().ModoDeteccao()); }, n(tzSistema)},
    {"TimeZoneConf.TimeZoneStr", [](auto& c) { return c.WebServices().TimeZoneConf().TimeZoneStr(); }, ""},
    {"SSLType", [](auto& c) { return n(c.WebServices().SSLType()); }, n(LT_TLSv1_2)},
    {"ResourceName", [](auto& c) { return c.WebServices().ResourceName(); }, "FyxoNFeServicos"},
    {"URLPFX", [](auto& c) { return c.Certificados().URLPFX(); }, ""},
    {"ArquivoPFX", [](auto& c) { return c.Certificados().ArquivoPFX(); }, ""},
    {"DadosPFX", [](auto& c) { return c.Certificados().DadosPFX(); }, ""},
    {"NumeroSerie", [](auto& c) { return c.Certificados().NumeroSerie(); }, ""},
    {"Senha", [](auto& c) { return c.Certificados().Senha(); }, ""},
    {"VerificarValidade", [](auto& c) { return n(c.Certificados().VerificarValidade()); }, "1"},
    {"PathSalvar", [](auto& c) { return c.Arquivos().PathSalvar(); }, "<raiz>/Docs/"},
    {"PathSchemas", [](auto& c) { return c.Arquivos().PathSchemas(); }, "<raiz>/Schemas/"},
    {"IniServicos", [](auto& c) { return c.Arquivos().IniServicos(); }, "<raiz>/FyxoNFeServicos.ini"},
    {"Salvar do Arquivos", [](auto& c) { return n(c.Arquivos().Salvar()); }, "1"},
    {"AdicionarLiteral", [](auto& c) { return n(c.Arquivos().AdicionarLiteral()); }, "0"},
    {"SepararPorCNPJ", [](auto& c) { return n(c.Arquivos().SepararPorCNPJ()); }, "0"},
    {"SepararPorIE", [](auto& c) { return n(c.Arquivos().SepararPorIE()); }, "0"},
    {"SepararPorModelo", [](auto& c) { return n(c.Arquivos().SepararPorModelo()); }, "0"},
    {"SepararPorAno", [](auto& c) { return n(c.Arquivos().SepararPorAno()); }, "0"},
    {"SepararPorMes", [](auto& c) { return n(c.Arquivos().SepararPorMes()); }, "0"},
    {"SepararPorDia", [](auto& c) { return n(c.Arquivos().SepararPorDia()); }, "0"},
    {"OrdenacaoPath", [](auto& c) { return n(static_cast<long long>(c.Arquivos().OrdenacaoPath().Count())); }, "0"},
    {"DownloadDFe.PathDownload", [](auto& c) { return c.Arquivos().DownloadDFe().PathDownload; }, ""},
    {"DownloadDFe.SepararPorNome", [](auto& c) { return n(c.Arquivos().DownloadDFe().SepararPorNome); }, "0"},
    {"EmissaoPathNFe", [](auto& c) { return n(c.Arquivos().EmissaoPathNFe()); }, "0"},
    {"SalvarEvento", [](auto& c) { return n(c.Arquivos().SalvarEvento()); }, "0"},
    {"SalvarApenasNFeProcessadas", [](auto& c) { return n(c.Arquivos().SalvarApenasNFeProcessadas()); }, "0"},
    {"NormatizarMunicipios", [](auto& c) { return n(c.Arquivos().NormatizarMunicipios()); }, "0"},
    {"PathNFe", [](auto& c) { return c.Arquivos().PathNFe(); }, ""},
    {"PathInu", [](auto& c) { return c.Arquivos().PathInu(); }, ""},
    {"PathEvento", [](auto& c) { return c.Arquivos().PathEvento(); }, ""},
    {"PathArquivoMunicipios", [](auto& c) { return c.Arquivos().PathArquivoMunicipios(); }, ""},
    {"IdCSRT", [](auto& c) { return n(c.RespTec().IdCSRT()); }, "0"},
    {"CSRT", [](auto& c) { return c.RespTec().CSRT(); }, ""},
};

class PadraoTest : public ConfiguracoesTest, public testing::WithParamInterface<CasoPadrao> {};

TEST_P(PadraoTest, ANewNFeRootHoldsTheDefault) {
  std::string esperado = GetParam().esperado;
  // The root folder is known only at run time, so the marker is replaced here. Searching with
  // rfind from position 0 matches a prefix only, and 6 is the length of "<raiz>": "<raiz>/Docs/"
  // becomes the temporary folder followed by "/Docs/".
  if (esperado.rfind("<raiz>", 0) == 0) esperado = pastaRaiz() + esperado.substr(6);
  EXPECT_EQ(GetParam().ler(cfg), esperado);
}

// GoogleTest needs a unique name for each row, made of letters, digits and underscores. Row names
// here contain blanks and dots, so they go through nomeDoCaso; two rows must not end up with the
// same name.
INSTANTIATE_TEST_SUITE_P(Configuracoes, PadraoTest, testing::ValuesIn(casosPadrao),
                         [](const auto& caso) { return testsupport::nomeDoCaso(caso); });

// The other tests rely on this: they compare the complete call list without clearing what
// construction might have added.
TEST_F(ConfiguracoesTest, BuildingARootTellsTheFacadeNothing) {
  EXPECT_TRUE(dono.facade.chamadas.empty());
}

// With a null owner the setters still store, correct and derive values, as the serial number and
// the HTTP back end show. The environment variable is set here as well, so the empty folders come
// from the missing owner and not from a missing root folder.
TEST_F(ConfiguracoesTest, ARootWithoutOwnerStoresEverySettingAndGetsNoDefaultFolders) {
  ConfiguracoesNFe semDono(nullptr, relogio);
  semDono.Geral().setSSLLib(libOpenSSL);
  semDono.Certificados().setSenha("segredo");
  semDono.Certificados().setNumeroSerie(" ab 12 ");
  semDono.WebServices().setProxyHost("proxy");
  semDono.WebServices().setTimeOut(9000);
  EXPECT_EQ(semDono.Geral().SSLHttpLib(), httpOpenSSL);
  EXPECT_EQ(semDono.Certificados().Senha(), "segredo");
  EXPECT_EQ(semDono.Certificados().NumeroSerie(), "AB12");
  EXPECT_EQ(semDono.WebServices().ProxyHost(), "proxy");
  EXPECT_EQ(semDono.WebServices().TimeOut(), 9000);
  EXPECT_EQ(semDono.Arquivos().PathSalvar(), "");
  EXPECT_EQ(semDono.Arquivos().PathSchemas(), "");
  EXPECT_EQ(semDono.Arquivos().IniServicos(), "");
  EXPECT_EQ(semDono.Owner(), nullptr);
  EXPECT_TRUE(dono.facade.chamadas.empty());
}

// The section name comes from the constructor argument, while the resource name follows the class:
// the NFe root keeps its own under any section, and the base root has a different one.
TEST_F(ConfiguracoesTest, TheSecondConstructorNamesTheSectionAndKeepsTheNFeResource) {
  ConfiguracoesNFe vazia(&dono, "", relogio);
  EXPECT_EQ(vazia.SessaoIni(), "");
  EXPECT_EQ(vazia.WebServices().ResourceName(), "FyxoNFeServicos");
  Configuracoes base(nullptr, "Outra", relogio);
  EXPECT_EQ(base.SessaoIni(), "Outra");
  EXPECT_EQ(base.WebServices().ResourceName(), "FyxoServicos");
}

// ---- SSLLib

struct CasoSSLLib {
  const char* nome;
  TSSLLib lib;
  TSSLCryptLib crypt;
  TSSLHttpLib http;
  TSSLXmlSignLib xmlSign;
};

// No two rows share all three back ends, which is what lets a combination name one library.
// libCapicom and libCapicomSoapRuntime differ only in the HTTP back end.
const CasoSSLLib casosSSLLib[] = {
    {"libNone", libNone, cryNone, httpNone, xsNone},
    {"libOpenSSL", libOpenSSL, cryOpenSSL, httpOpenSSL, xsLibXml2},
    {"libCapicom", libCapicom, cryCapicom, httpWinINet, xsMsXmlCapicom},
    {"libCapicomSoapRuntime", libCapicomSoapRuntime, cryCapicom, httpIndy, xsMsXmlCapicom},
    {"libWinCrypt", libWinCrypt, cryWinCrypt, httpWinHttp, xsLibXml2},
};

class SSLLibTest : public ConfiguracoesTest, public testing::WithParamInterface<CasoSSLLib> {};

// The libNone row expects three calls too, although a new root already holds those values, so back
// ends are passed on without a check for change. The order is crypt, HTTP, XML signature.
TEST_P(SSLLibTest, SSLLibSetsTheThreeBackEndsAndTellsTheFacadeOnceEachInOrder) {
  const auto& c = GetParam();
  cfg.Geral().setSSLLib(c.lib);
  EXPECT_EQ(cfg.Geral().SSLLib(), c.lib);
  EXPECT_EQ(cfg.Geral().SSLCryptLib(), c.crypt);
  EXPECT_EQ(cfg.Geral().SSLHttpLib(), c.http);
  EXPECT_EQ(cfg.Geral().SSLXmlSignLib(), c.xmlSign);
  EXPECT_EQ(dono.facade.chamadas,
            (Chamadas{"SSLCryptLib=" + n(c.crypt), "SSLHttpLib=" + n(c.http), "SSLXmlSignLib=" + n(c.xmlSign)}));
}

// The setters run in the reverse of the order setSSLLib uses, and the library is read only after
// the last one, since a combination on the way may match no row. For libWinCrypt, the crypt back
// end is still cryCapicom until the final call.
TEST_P(SSLLibTest, TheThreeBackEndsSetOneByOneNameTheirSSLLib) {
  const auto& c = GetParam();
  cfg.Geral().setSSLLib(libCapicom);  // start from another row, so libNone is recognised too
  cfg.Geral().setSSLXmlSignLib(c.xmlSign);
  cfg.Geral().setSSLHttpLib(c.http);
  cfg.Geral().setSSLCryptLib(c.crypt);
  EXPECT_EQ(cfg.Geral().SSLLib(), c.lib);
}

INSTANTIATE_TEST_SUITE_P(Configuracoes, SSLLibTest, testing::ValuesIn(casosSSLLib),
                         [](const auto& caso) { return testsupport::nomeDoCaso(caso); });

TEST_F(ConfiguracoesTest, AManualBackEndChangeReadsAsLibCustomAndBack) {
  cfg.Geral().setSSLLib(libWinCrypt);
  // cryWinCrypt with httpIndy and xsLibXml2 matches no row, so the library reads as libCustom.
  // Putting httpWinHttp back completes the libWinCrypt row again.
  cfg.Geral().setSSLHttpLib(httpIndy);
  EXPECT_EQ(cfg.Geral().SSLLib(), libCustom);
  cfg.Geral().setSSLHttpLib(httpWinHttp);
  EXPECT_EQ(cfg.Geral().SSLLib(), libWinCrypt);
}

TEST_F(ConfiguracoesTest, SettingLibCustomChangesNoBackEndAndTellsTheFacadeNothing) {
  cfg.Geral().setSSLLib(libOpenSSL);
  // Drops the three calls made by setSSLLib(libOpenSSL), so that the final check sees only what
  // libCustom causes.
  dono.facade.chamadas.clear();
  cfg.Geral().setSSLLib(libCustom);
  // The back ends still form the libOpenSSL row, yet the library reads libCustom: the value set is
  // kept and not worked out again from the back ends on reading.
  EXPECT_EQ(cfg.Geral().SSLLib(), libCustom);
  EXPECT_EQ(cfg.Geral().SSLCryptLib(), cryOpenSSL);
  EXPECT_EQ(cfg.Geral().SSLHttpLib(), httpOpenSSL);
  EXPECT_TRUE(dono.facade.chamadas.empty());
}

// Back ends differ here from the text and transport settings, which stay silent when the value is
// unchanged. The 1 is the numeric value of cryOpenSSL.
TEST_F(ConfiguracoesTest, TheSameBackEndAgainStillReachesTheFacade) {
  cfg.Geral().setSSLCryptLib(cryOpenSSL);
  cfg.Geral().setSSLCryptLib(cryOpenSSL);
  EXPECT_EQ(dono.facade.chamadas, (Chamadas{"SSLCryptLib=1", "SSLCryptLib=1"}));
}

TEST_F(ConfiguracoesTest, AFacadeRefusingABackEndLeavesSSLLibAsItWasAndStillRecomputing) {
  // The crypt back end is passed on first and succeeds; the HTTP one then throws, and the
  // exception reaches the caller. There is no rollback, so cryWinCrypt stays while the library
  // still reads libNone.
  dono.facade.falharEm = "SSLHttpLib";
  EXPECT_THROW(cfg.Geral().setSSLLib(libWinCrypt), std::runtime_error);
  EXPECT_EQ(cfg.Geral().SSLLib(), libNone);
  EXPECT_EQ(cfg.Geral().SSLCryptLib(), cryWinCrypt);  // set before the failure
  dono.facade.falharEm.clear();
  cfg.Geral().setSSLCryptLib(cryNone);
  EXPECT_EQ(cfg.Geral().SSLLib(), libNone);  // recomputed again after the failure
}

// ---- Corrections of the setters

struct CasoCorrecao {
  const char* nome;
  std::function<std::string(ConfiguracoesNFe&)> aplicar;  // sets, then reads back
  std::string esperado;
};

// Rows that expect a value to be kept first set something other than the default: RS comes before
// "XX" because a new root holds SP, and falling back to the default would otherwise look the same.
// IdCSC is padded to six digits, so "12" gives "000012", while seven digits pass uncut and "abc"
// gives "000000". Tentativas turns 0 and -3 into 5 but keeps 12.
const CasoCorrecao casosCorrecao[] = {
    {"IdCSC 12", [](auto& c) { c.Geral().setIdCSC("12"); return c.Geral().IdCSC(); }, "000012"},
    {"IdCSC abc", [](auto& c) { c.Geral().setIdCSC("abc"); return c.Geral().IdCSC(); }, "000000"},
    {"IdCSC 1234567", [](auto& c) { c.Geral().setIdCSC("1234567"); return c.Geral().IdCSC(); }, "1234567"},
    {"IdCSC empty after 000012",
     [](auto& c) { c.Geral().setIdCSC("12"); c.Geral().setIdCSC(""); return c.Geral().IdCSC(); }, "000000"},
    {"IdCSC empty while empty", [](auto& c) { c.Geral().setIdCSC(""); return c.Geral().IdCSC(); }, ""},
    {"CSC trimmed", [](auto& c) { c.Geral().setCSC(" ABC "); return c.Geral().CSC(); }, "ABC"},
    {"FormatoAlerta empty", [](auto& c) { c.Geral().setFormatoAlerta(""); return c.Geral().FormatoAlerta(); },
     FormatoAlertaPadrao},
    {"FormatoAlerta without placeholder",
     [](auto& c) { c.Geral().setFormatoAlerta("erro"); return c.Geral().FormatoAlerta(); }, FormatoAlertaPadrao},
    {"FormatoAlerta MSG alone",
     [](auto& c) { c.Geral().setFormatoAlerta("%MSG%"); return c.Geral().FormatoAlerta(); }, "%MSG%"},
    {"ModeloDF moNFCe", [](auto& c) { c.Geral().setModeloDF(moNFCe); return n(c.Geral().ModeloDFCodigo()); }, "65"},
    {"FormaEmissao teOffLine",
     [](auto& c) { c.Geral().setFormaEmissao(teOffLine); return n(c.Geral().FormaEmissaoCodigo()); }, "9"},
    {"Ambiente taProducao",
     [](auto& c) { c.WebServices().setAmbiente(taProducao); return n(c.WebServices().AmbienteCodigo()); }, "1"},
    {"UF RS", [](auto& c) { c.WebServices().setUF("RS"); return c.WebServices().UF() + n(c.WebServices().UFCodigo()); },
     "RS43"},
    {"UF rs after RS",
     [](auto& c) { c.WebServices().setUF("RS"); c.WebServices().setUF("rs");
                   return c.WebServices().UF() + n(c.WebServices().UFCodigo()); }, "RS43"},
    {"UF XX after RS",
     [](auto& c) { c.WebServices().setUF("RS"); c.WebServices().setUF("XX");
                   // An unknown state is ignored without an error, and the code stays in step with
                   // the state: the text and code read together give "RS43".
                   return c.WebServices().UF() + n(c.WebServices().UFCodigo()); }, "RS43"},
    {"UF AC", [](auto& c) { c.WebServices().setUF("AC"); return c.WebServices().UF() + n(c.WebServices().UFCodigo()); },
     "AC12"},
    {"UF TO", [](auto& c) { c.WebServices().setUF("TO"); return c.WebServices().UF() + n(c.WebServices().UFCodigo()); },
     "TO17"},
    {"Tentativas 0", [](auto& c) { c.WebServices().setTentativas(0); return n(c.WebServices().Tentativas()); }, "5"},
    {"Tentativas -3", [](auto& c) { c.WebServices().setTentativas(-3); return n(c.WebServices().Tentativas()); }, "5"},
    {"Tentativas 12", [](auto& c) { c.WebServices().setTentativas(12); return n(c.WebServices().Tentativas()); }, "12"},
    {"IntervaloTentativas 500",
     [](auto& c) { c.WebServices().setIntervaloTentativas(500); return n(c.WebServices().IntervaloTentativas()); },
     "1000"},
    {"IntervaloTentativas 2500",
     [](auto& c) { c.WebServices().setIntervaloTentativas(2500); return n(c.WebServices().IntervaloTentativas()); },
     "2500"},
    {"NumeroSerie", [](auto& c) { c.Certificados().setNumeroSerie(" a1 b2 c3 "); return c.Certificados().NumeroSerie(); },
     "A1B2C3"},
    {"SepararPorDia on alone",
     [](auto& c) { c.Arquivos().setSepararPorDia(true);
                   // Month first, then day, as two digits. Separating by day turns on separating
                   // by month, hence "11".
                   return n(c.Arquivos().SepararPorMes()) + n(c.Arquivos().SepararPorDia()); }, "11"},
    {"SepararPorMes off after SepararPorDia",
     [](auto& c) { c.Arquivos().setSepararPorDia(true); c.Arquivos().setSepararPorMes(false);
                   // The same rule from the other side: days cannot stay separated without months,
                   // so turning the month off clears the day too and gives "00".
                   return n(c.Arquivos().SepararPorMes()) + n(c.Arquivos().SepararPorDia()); }, "00"},
};

class CorrecaoTest : public ConfiguracoesTest, public testing::WithParamInterface<CasoCorrecao> {};

TEST_P(CorrecaoTest, TheSetterCorrectsWithoutRaising) {
  std::string lido;
  // The result is assigned inside the macro but declared outside it, so it can be compared
  // afterwards. A throw is recorded without ending the test, and lido then stays empty.
  EXPECT_NO_THROW(lido = GetParam().aplicar(cfg));
  EXPECT_EQ(lido, GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(Configuracoes, CorrecaoTest, testing::ValuesIn(casosCorrecao),
                         [](const auto& caso) { return testsupport::nomeDoCaso(caso); });

// ---- Facade of the certificate and web-service groups

TEST_F(ConfiguracoesTest, TheSamePasswordTwiceReachesTheFacadeOnceAndChangesTheKeyOnce) {
  cfg.Certificados().setSenha("s3nh@");
  // The key is the time of day when the password was stored: hours, minutes and seconds with two
  // digits each, then milliseconds with three. 09:08:07.065 gives "090807065".
  EXPECT_EQ(cfg.Certificados().ChaveSenha(), "090807065");
  // Without this step a repeated store would produce the same key and go unnoticed. Because the
  // clock has moved, an unchanged key proves that the same password was not stored again.
  relogio.advanceSeconds(1);
  cfg.Certificados().setSenha("s3nh@");
  EXPECT_EQ(cfg.Certificados().ChaveSenha(), "090807065");
  EXPECT_EQ(dono.facade.chamadas, (Chamadas{"Senha=s3nh@"}));
  EXPECT_EQ(cfg.Certificados().Senha(), "s3nh@");

  cfg.Certificados().setSenha("outra");
  // A different password takes a new key from the advanced clock, 09:08:08.065, and still reads
  // back as plain text.
  EXPECT_EQ(cfg.Certificados().ChaveSenha(), "090808065");
  EXPECT_EQ(cfg.Certificados().Senha(), "outra");
  EXPECT_EQ(dono.facade.chamadas, (Chamadas{"Senha=s3nh@", "Senha=outra"}));
}

// The password mixes a control byte, 0xff, a two-byte UTF-8 sequence and digits, and its length of
// 10 is given explicitly. The blank after \xa9 also ends that escape; without it the digits that
// follow would be read as part of the hexadecimal number.
TEST_F(ConfiguracoesTest, ThePasswordReadsBackByteForByte) {
  // Bytes equal to the key's digits are the ones the scrambler leaves alone.
  const std::string senha = std::string("0\x01\xff\xc3\xa9 9087", 10);
  cfg.Certificados().setSenha(senha);
  EXPECT_EQ(cfg.Certificados().Senha(), senha);
}

// Blanks are removed, inner ones included, and letters are raised before the value is stored. The
// second text equals the stored form, so it causes no call.
TEST_F(ConfiguracoesTest, NumeroSerieReachesTheFacadeNormalisedAndOnlyWhenTheTextDiffers) {
  cfg.Certificados().setNumeroSerie(" a1 b2 c3 ");
  cfg.Certificados().setNumeroSerie("A1B2C3");
  EXPECT_EQ(dono.facade.chamadas, (Chamadas{"NumeroSerie=A1B2C3"}));
}

// Writing one certificate source does not clear another, and both are passed on in the order they
// were written.
TEST_F(ConfiguracoesTest, TheGroupKeepsEveryCertificateSourceWritten) {
  cfg.Certificados().setNumeroSerie("A1");
  cfg.Certificados().setArquivoPFX("/c/cert.pfx");
  EXPECT_EQ(cfg.Certificados().NumeroSerie(), "A1");
  EXPECT_EQ(cfg.Certificados().ArquivoPFX(), "/c/cert.pfx");
  EXPECT_EQ(dono.facade.chamadas, (Chamadas{"NumeroSerie=A1", "ArquivoPFX=/c/cert.pfx"}));
}

TEST_F(ConfiguracoesTest, TextAndTransportSettersTellTheFacadeOnlyOfAChange) {
  auto& ws = cfg.WebServices();
  ws.setProxyHost("proxy");
  ws.setProxyHost("proxy");
  ws.setProxyPort("8080");
  ws.setProxyUser("eu");
  ws.setProxyPass("pw");
  ws.setProxyPass("pw");
  // 5000 and, further down, LT_TLSv1_2 are the defaults, so these first calls change nothing and
  // are missing from the expected list; only 7000 and LT_TLSv1_3 appear.
  ws.setTimeOut(5000);
  ws.setTimeOut(7000);
  ws.setTimeOutPorThread(true);
  ws.setSSLType(LT_TLSv1_2);
  ws.setSSLType(LT_TLSv1_3);
  cfg.Certificados().setURLPFX("https://x/c.pfx");
  cfg.Certificados().setURLPFX("https://x/c.pfx");
  cfg.Certificados().setDadosPFX(std::string("\0\1", 2));
  // The certificate data holds a zero byte, so its entry needs an explicit length: 9 characters
  // for "DadosPFX=" plus 2 bytes of data make 11. Built from the literal alone, the text would
  // stop at the zero byte.
  EXPECT_EQ(dono.facade.chamadas,
            (Chamadas{"ProxyHost=proxy", "ProxyPort=8080", "ProxyUser=eu", "ProxyPass=pw", "TimeOut=7000",
                      "TimeOutPorThread=1", "SSLType=6", "URLPFX=https://x/c.pfx",
                      std::string("DadosPFX=\0\1", 11)}));
}

// ---- Assign

TEST_F(ConfiguracoesTest, AssignCopiesEveryNFeSettingTellingTheFacadeInTheGroupsOrder) {
  // This source has no owner, so preparing it adds nothing to the recorded calls. Its setters
  // already correct their input, so Assign copies "000007" and the default alert format, not the
  // texts written here.
  ConfiguracoesNFe de(nullptr, relogio);
  de.Geral().setSSLLib(libOpenSSL);
  de.Geral().setModeloDF(moNFCe);
  de.Geral().setIdCSC("7");
  de.Geral().setFormatoAlerta("sem marcador");
  de.WebServices().setUF("MG");
  de.WebServices().setProxyHost("h");
  de.WebServices().setTimeOut(1234);
  de.WebServices().setParams({"[a]", "b=1"});
  de.Certificados().setSenha("pw");
  de.Certificados().setArquivoPFX("/a.pfx");
  de.Arquivos().setSepararPorDia(true);
  de.Arquivos().setPathNFe("/n");
  de.Arquivos().OrdenacaoPath().Add(opIE);
  de.RespTec().setIdCSRT(3);

  cfg.Assign(de);

  // The SSL calls appear twice: copying SSLLib sets all three back ends, then each back end is
  // copied in its own right, and these setters do not filter repeats. The web-service and
  // certificate settings follow, and only those that differ from the target's are listed.
  // Reordering the copies inside Assign would break this list.
  EXPECT_EQ(dono.facade.chamadas,
            (Chamadas{"SSLCryptLib=1", "SSLHttpLib=3", "SSLXmlSignLib=4", "SSLCryptLib=1", "SSLHttpLib=3",
                      "SSLXmlSignLib=4", "ProxyHost=h", "TimeOut=1234", "Senha=pw", "ArquivoPFX=/a.pfx"}));
  EXPECT_EQ(cfg.Geral().SSLLib(), libOpenSSL);
  EXPECT_EQ(cfg.Geral().ModeloDFCodigo(), 65);
  EXPECT_EQ(cfg.Geral().IdCSC(), "000007");
  EXPECT_EQ(cfg.Geral().FormatoAlerta(), FormatoAlertaPadrao);
  EXPECT_EQ(cfg.WebServices().UFCodigo(), 31);
  EXPECT_EQ(cfg.WebServices().Params(), (std::vector<std::string>{"[a]", "b=1"}));
  EXPECT_EQ(cfg.Certificados().Senha(), "pw");
  EXPECT_TRUE(cfg.Arquivos().SepararPorMes());
  EXPECT_EQ(cfg.Arquivos().PathNFe(), "/n");
  // The other root has no owner, so it offers empty folders.
  EXPECT_EQ(cfg.Arquivos().PathSalvar(), pastaRaiz() + "/Docs/");
  ASSERT_EQ(cfg.Arquivos().OrdenacaoPath().Count(), 1u);
  EXPECT_EQ(cfg.Arquivos().OrdenacaoPath().Items(0).Item, opIE);
  EXPECT_EQ(cfg.RespTec().IdCSRT(), 3);
}

TEST_F(ConfiguracoesTest, TheBaseAssignCopiesOnlyTheBaseFieldsOfTheGeneralAndFileGroups) {
  ConfiguracoesNFe de(nullptr, relogio);
  de.Geral().setModeloDF(moNFCe);
  de.Geral().setIdentarXML(true);
  de.Arquivos().setPathNFe("/n");
  de.Arquivos().setAdicionarLiteral(true);
  // The casts select the base class's Assign and hand it a base reference. Settings added by the
  // NFe groups, here ModeloDF and PathNFe, therefore keep the target's values, while IdentarXML
  // and AdicionarLiteral are copied.
  static_cast<Configuracoes&>(cfg).Assign(static_cast<const Configuracoes&>(de));
  EXPECT_EQ(cfg.Geral().ModeloDF(), moNFe);
  EXPECT_TRUE(cfg.Geral().IdentarXML());
  EXPECT_EQ(cfg.Arquivos().PathNFe(), "");
  EXPECT_TRUE(cfg.Arquivos().AdicionarLiteral());
}

// ---- LerParams

TEST_F(ConfiguracoesTest, LerParamsOfAMissingFileRaisesAndKeepsTheTable) {
  // Gives the table known content, so the last check can tell a table left alone from one emptied
  // before the file was found missing.
  cfg.WebServices().setParams({"antes"});
  const std::string nome = (raiz / "nada.ini").string();
  try {
    cfg.LerParams(nome);
    // Reached only when LerParams returns normally; it ends the test as failed.
    FAIL() << "no exception";
  } catch (const EFyxoDFeException& e) {
    EXPECT_EQ(std::string(e.what()), "Arquivo de Parâmetro não encontrado: " + nome);
  }
  EXPECT_EQ(cfg.WebServices().Params(), (std::vector<std::string>{"antes"}));
}

// Both "\r\n" line ends are stripped, the blank line stays as an empty entry, and the last line
// counts although no line end follows it. The file's single byte 0xe9 comes back as the UTF-8 pair
// c3 a9, so the text is converted while it is read.
TEST_F(ConfiguracoesTest, LerParamsMakesTheFileLinesTheTable) {
  testsupport::writeFile(raiz / "p.ini", "[NFe_SP_H]\r\nStatus=https://x\r\n\r\nfim\xe9");
  cfg.LerParams((raiz / "p.ini").string());
  EXPECT_EQ(cfg.WebServices().Params(),
            (std::vector<std::string>{"[NFe_SP_H]", "Status=https://x", "", "fim\xc3\xa9"}));
}

}  // namespace
}  // namespace fiscal
