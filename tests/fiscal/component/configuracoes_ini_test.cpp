/*
 * Checks how ConfiguracoesNFe writes its settings to an INI file with GravarIni and takes them
 * back with LerIni. Most tests write through one IniFile, save it and open the same path again, so
 * what is compared has passed through the disk. Reading goes through the setters, which correct or
 * refuse values, and some settings are deliberately left out of the file. Passwords are stored
 * scrambled and encoded, and the expected texts are computed by helpers here. The scrambling key
 * is not in the file, so the reading root must be given it before LerIni.
 */
#include <gtest/gtest.h>

#include <utility>

#include "fiscal/component/settings/configuracoes_nfe.h"
#include "fiscal/vocabulary/fyxo_exception.h"
#include "tests/fiscal/component/configuracoes_teste.h"
#include "tests/support/case_name.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fiscal {
namespace {

using teste::DonoTeste;
using Chamadas = std::vector<std::string>;
using Chaves = std::vector<std::pair<std::string, std::string>>;

// The scrambling and the encoding worked out here on their own, so a fault shared by the settings
// and the routines they call does not go unnoticed.
std::string xorComChave(std::string bytes, const std::string& chave) {
  // The key repeats over the text. The test for an empty key stands in the loop condition, so the
  // modulo in the body never divides by zero and the bytes come back unchanged.
  for (size_t i = 0; i < bytes.size() && !chave.empty(); ++i) {
    const unsigned char k = static_cast<unsigned char>(chave[i % chave.size()]);
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    // A byte equal to its key byte would become zero, so it is kept as it is. With the key
    // "proxy.local" the password "próxi 1" meets this at p, r and x, while "i" (0x69) against "y"
    // (0x79) becomes 0x10. Applying the same key again restores the text as long as it holds no
    // zero byte.
    if ((b ^ k) != 0) bytes[i] = static_cast<char>(b ^ k);
  }
  return bytes;
}

// Encodes without line breaks. Each group of up to three bytes fills 24 bits from the top and is
// cut into four 6-bit indexes into the alphabet.
std::string base64(const std::string& bytes) {
  static const char* alfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string saida;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    saida += alfabeto[(v >> 18) & 63];
    saida += alfabeto[(v >> 12) & 63];
    // A symbol whose bits would come only from missing bytes becomes padding: one byte left over
    // gives two symbols and "==", two bytes give three symbols and "=".
    saida += i + 1 < bytes.size() ? alfabeto[(v >> 6) & 63] : '=';
    saida += i + 2 < bytes.size() ? alfabeto[v & 63] : '=';
  }
  return saida;
}

class ConfiguracoesIniTest : public testing::Test {
 protected:
  testsupport::TempDir raiz;
  // Must precede cfg, whose default folders are expected under this root.
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  DonoTeste dono;
  platform::FixedClock relogio{platform::DateTime(2024, 5, 17, 9, 8, 7, 65)};
  ConfiguracoesNFe cfg{&dono, relogio};
  std::filesystem::path arquivo = raiz / "conf.ini";

  Chaves chaves(platform::IniFile& ini, const std::string& secao) {
    Chaves saida;
    // Pairs are kept in the order the file lists them, so comparing two Chaves checks the key
    // order as well as the values.
    for (const auto& k : ini.keys(secao)) saida.emplace_back(k, ini.readString(secao, k));
    return saida;
  }
  // Writes the given keys to the file and reads them into the root.
  void lerDe(const std::vector<std::tuple<std::string, std::string, std::string>>& valores) {
    {
      platform::IniFile ini(arquivo, false);
      for (const auto& [s, k, v] : valores) ini.writeString(s, k, v);
      // Saved before the block closes, because the IniFile below opens the path anew and can only
      // see what is on disk.
      ini.updateFile();
    }
    platform::IniFile ini(arquivo);
    cfg.LerIni(ini);
  }
};

// Fixes the section names, the key names, their order and the default values. A renamed or moved
// key fails here even if writing and reading still agree with each other, which matters for files
// already saved by users.
TEST_F(ConfiguracoesIniTest, ANewNFeRootWritesTheGoldenKeys) {
  platform::IniFile ini(arquivo, false);
  cfg.GravarIni(ini);
  const std::string r = raiz.path().generic_string();
  EXPECT_EQ(ini.sections(), (std::vector<std::string>{"DFe", "NFe", "Proxy"}));
  EXPECT_EQ(chaves(ini, "DFe"),
            (Chaves{{"SSLCryptLib", "0"}, {"SSLHttpLib", "0"}, {"SSLXmlSignLib", "0"}, {"UF", "SP"},
                    {"TimeZone.Modo", "0"}, {"TimeZone.Str", ""}, {"URLPFX", ""}, {"ArquivoPFX", ""},
                    {"DadosPFX", ""}, {"Senha", ""}, {"NumeroSerie", ""}, {"VerificarValidade", "1"}}));
  EXPECT_EQ(chaves(ini, "Proxy"), (Chaves{{"Servidor", ""}, {"Porta", ""}, {"Usuario", ""}, {"Senha", ""}}));
  // Enumerations are stored by position, not by their fiscal code: a new root is in taHomologacao
  // and writes Ambiente 1, and ve400 is written as VersaoDF 3. Booleans are written as 0 and 1.
  EXPECT_EQ(chaves(ini, "NFe"),
            (Chaves{{"FormaEmissao", "0"},
                    {"SalvarGer", "1"},
                    {"ExibirErroSchema", "1"},
                    {"FormatoAlerta", "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."},
                    {"RetirarAcentos", "1"},
                    {"RetirarEspacos", "1"},
                    {"IdentarXML", "0"},
                    {"ValidarDigest", "1"},
                    {"IdCSC", ""},
                    {"CSC", ""},
                    {"ModeloDF", "0"},
                    {"VersaoDF", "3"},
                    {"AtualizarXMLCancelado", "0"},
                    {"VersaoQRCode", "2"},
                    {"CamposFatObrigatorios", "1"},
                    {"TagNT2018005", "0"},
                    {"ForcarGerarTagRejeicao906", "0"},
                    {"Ambiente", "1"},
                    {"SalvarWS", "0"},
                    {"Timeout", "5000"},
                    {"TimeoutPorThread", "0"},
                    {"Visualizar", "0"},
                    {"AjustaAguardaConsultaRet", "0"},
                    {"AguardarConsultaRet", "0"},
                    {"IntervaloTentativas", "1000"},
                    {"Tentativas", "5"},
                    {"SSLType", "5"},
                    {"QuebradeLinha", "|"},
                    {"PathSalvar", r + "/Docs/"},
                    {"PathSchemas", r + "/Schemas/"},
                    {"IniServicos", r + "/FyxoNFeServicos.ini"},
                    {"SalvarArq", "1"},
                    {"AdicionarLiteral", "0"},
                    {"SepararPorCNPJ", "0"},
                    {"SepararPorIE", "0"},
                    {"SepararPorModelo", "0"},
                    {"SepararPorAno", "0"},
                    {"SepararPorMes", "0"},
                    {"SepararPorDia", "0"},
                    {"Download.PathDownload", ""},
                    {"Download.SepararPorNome", "0"},
                    {"SalvarEvento", "0"},
                    {"SalvarApenasNFeProcessadas", "0"},
                    {"EmissaoPathNFe", "0"},
                    {"NormatizarMunicipios", "0"},
                    {"PathNFe", ""},
                    {"PathInu", ""},
                    {"PathEvento", ""},
                    {"PathArquivoMunicipios", ""},
                    {"IdCSRT", "0"},
                    {"CSRT", ""}}));
}

// One row gives the key and the proxy host that are set, and the keys that should result for each
// of the two passwords.
struct CasoSenha {
  const char* nome;
  std::string chaveCryptINI;
  std::string proxyHost;
  std::string chaveCertificado;  // the key the stored texts were made with
  std::string chaveProxy;
};

// The certificate password uses the key exactly as set, even if it is only blanks. The proxy
// password uses it only when it is not blank and otherwise falls back to the proxy host. With two
// spaces as the key, "s" (0x73) of the certificate password becomes "S" (0x53).
const CasoSenha casosSenha[] = {
    {"no key and no proxy host", "", "", "", ""},
    {"no key, the proxy host scrambles the proxy password", "", "proxy.local", "", "proxy.local"},
    {"a blank key scrambles only the certificate password", "  ", "proxy.local", "  ", "proxy.local"},
    {"a key scrambles both", "K3y!", "proxy.local", "K3y!", "K3y!"},
};

class SenhaIniTest : public ConfiguracoesIniTest, public testing::WithParamInterface<CasoSenha> {};

// Compares the stored texts with independently computed ones, then reads them into a second root.
// The settings hold UTF-8, but the scrambling runs on Windows-1252 bytes: "é" is two bytes in the
// setting and the single byte 0xE9 in the file's form.
TEST_P(SenhaIniTest, PasswordsAreStoredAsBase64OfTheirScrambledWindows1252Bytes) {
  const auto& c = GetParam();
  cfg.setChaveCryptINI(c.chaveCryptINI);
  cfg.WebServices().setProxyHost(c.proxyHost);
  cfg.WebServices().setProxyPass("pr\xc3\xb3xi 1");  // "próxi 1"
  cfg.Certificados().setSenha("s\xc3\xa9nha#9");       // "sénha#9"
  // The length is given because the data contains a zero byte, where a plain C string would end.
  cfg.Certificados().setDadosPFX(std::string("\x30\x82\0\xff", 4));
  {
    platform::IniFile ini(arquivo, false);
    cfg.GravarIni(ini);
    EXPECT_EQ(ini.readString("DFe", "Senha"), base64(xorComChave("s\xe9nha#9", c.chaveCertificado)));
    EXPECT_EQ(ini.readString("Proxy", "Senha"), base64(xorComChave("pr\xf3xi 1", c.chaveProxy)));
    // The certificate data is encoded but not scrambled, whatever the key. These four bytes give
    // "MIIA/w==".
    EXPECT_EQ(ini.readString("DFe", "DadosPFX"), base64(std::string("\x30\x82\0\xff", 4)));
    ini.updateFile();
  }
  ConfiguracoesNFe lida(&dono, relogio);
  lida.setChaveCryptINI(c.chaveCryptINI);
  platform::IniFile ini(arquivo);
  // lida was given the key but not the proxy host. In the rows where the host is the proxy key,
  // LerIni can restore the password only if it takes the host from the file first.
  lida.LerIni(ini);
  EXPECT_EQ(lida.Certificados().Senha(), "s\xc3\xa9nha#9");
  EXPECT_EQ(lida.WebServices().ProxyPass(), "pr\xc3\xb3xi 1");
  EXPECT_EQ(lida.Certificados().DadosPFX(), std::string("\x30\x82\0\xff", 4));
}

INSTANTIATE_TEST_SUITE_P(Ini, SenhaIniTest, testing::ValuesIn(casosSenha),
                         [](const auto& caso) { return testsupport::nomeDoCaso(caso); });

// The values set here differ from those a new root writes, so a setting that is not written, or
// not read, shows up as its default on the other side.
TEST_F(ConfiguracoesIniTest, ReadingBackWhatWasWrittenRestoresEverySetting) {
  auto& g = cfg.Geral();
  g.setSSLLib(libOpenSSL);
  g.setFormaEmissao(teSVCRS);
  g.setSalvar(false);
  g.setExibirErroSchema(false);
  g.setFormatoAlerta("%TAG% - %MSG%");
  g.setRetirarAcentos(false);
  g.setRetirarEspacos(false);
  g.setIdentarXML(true);
  g.setValidarDigest(false);
  g.setIdCSC("42");
  g.setCSC("CSC-SECRETO");
  g.setModeloDF(moNFCe);
  g.setVersaoDF(ve310);
  g.setAtualizarXMLCancelado(true);
  g.setVersaoQRCode(veqr100);
  g.setCamposFatObrigatorios(false);
  // Stored under the key TagNT2018005, not under a name with 938.
  g.setForcarGerarTagRejeicao938(fgtSomenteHomologacao);
  g.setForcarGerarTagRejeicao906(fgtSempre);
  auto& w = cfg.WebServices();
  w.setUF("PE");
  w.TimeZoneConf().setModoDeteccao(tzManual);
  w.TimeZoneConf().setTimeZoneStr("-02:00");
  w.setProxyHost("proxy.local");
  w.setProxyPort("3128");
  w.setProxyUser("joão");
  w.setProxyPass("pw");
  w.setAmbiente(taProducao);
  w.setSalvar(true);
  w.setTimeOut(15000);
  w.setTimeOutPorThread(true);
  w.setVisualizar(true);
  w.setAjustaAguardaConsultaRet(true);
  // Larger than a signed 32-bit number can hold (2147483647), so writing and reading both have to
  // treat the value as unsigned.
  w.setAguardarConsultaRet(4000000000u);
  w.setIntervaloTentativas(3000);
  w.setTentativas(9);
  w.setSSLType(LT_TLSv1_3);
  w.setQuebradeLinha(";");
  auto& ce = cfg.Certificados();
  ce.setURLPFX("https://certs/a.pfx");
  ce.setArquivoPFX("/certs/a.pfx");
  ce.setDadosPFX("PFX");
  ce.setSenha("1234");
  ce.setNumeroSerie("ff01");
  ce.setVerificarValidade(false);
  auto& a = cfg.Arquivos();
  a.setPathSalvar("/dados/Docs");
  a.setPathSchemas("/dados/Schemas");
  a.setIniServicos("/dados/servicos.ini");
  a.setSalvar(false);
  a.setAdicionarLiteral(true);
  a.setSepararPorCNPJ(true);
  a.setSepararPorIE(true);
  a.setSepararPorModelo(true);
  a.setSepararPorAno(true);
  // Also turns the month on. SepararPorMes is not set anywhere in this test, yet it is expected to
  // be true after reading.
  a.setSepararPorDia(true);
  a.DownloadDFe().PathDownload = "/dados/Down";
  a.DownloadDFe().SepararPorNome = true;
  a.setSalvarEvento(true);
  a.setSalvarApenasNFeProcessadas(true);
  a.setEmissaoPathNFe(true);
  a.setNormatizarMunicipios(true);
  a.setPathNFe("/dados/NFe");
  a.setPathInu("/dados/Inu");
  a.setPathEvento("/dados/Evento");
  a.setPathArquivoMunicipios("/dados/Mun");
  cfg.RespTec().setIdCSRT(-7);
  cfg.RespTec().setCSRT("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
  // The key is set after both passwords, and they must still come back when l reads with the same
  // key.
  cfg.setChaveCryptINI("chave");
  {
    platform::IniFile ini(arquivo, false);
    cfg.GravarIni(ini);
    ini.updateFile();
  }

  // A separate owner, so nothing can reach the second root through the first one's facade.
  DonoTeste outroDono;
  ConfiguracoesNFe l(&outroDono, relogio);
  l.setChaveCryptINI("chave");
  platform::IniFile ini(arquivo);
  l.LerIni(ini);

  EXPECT_EQ(l.Geral().SSLLib(), libOpenSSL);
  EXPECT_EQ(l.Geral().FormaEmissao(), teSVCRS);
  EXPECT_FALSE(l.Geral().Salvar());
  EXPECT_FALSE(l.Geral().ExibirErroSchema());
  EXPECT_EQ(l.Geral().FormatoAlerta(), "%TAG% - %MSG%");
  EXPECT_FALSE(l.Geral().RetirarAcentos());
  EXPECT_FALSE(l.Geral().RetirarEspacos());
  EXPECT_TRUE(l.Geral().IdentarXML());
  EXPECT_FALSE(l.Geral().ValidarDigest());
  // The identifier is padded with zeros to six digits: "42" becomes "000042".
  EXPECT_EQ(l.Geral().IdCSC(), "000042");
  EXPECT_EQ(l.Geral().CSC(), "CSC-SECRETO");
  EXPECT_EQ(l.Geral().ModeloDFCodigo(), 65);
  EXPECT_EQ(l.Geral().VersaoDF(), ve310);
  EXPECT_TRUE(l.Geral().AtualizarXMLCancelado());
  EXPECT_EQ(l.Geral().VersaoQRCode(), veqr100);
  EXPECT_FALSE(l.Geral().CamposFatObrigatorios());
  EXPECT_EQ(l.Geral().ForcarGerarTagRejeicao938(), fgtSomenteHomologacao);
  EXPECT_EQ(l.Geral().ForcarGerarTagRejeicao906(), fgtSempre);
  EXPECT_EQ(l.WebServices().UFCodigo(), 26);
  EXPECT_EQ(l.WebServices().TimeZoneConf().ModoDeteccao(), tzManual);
  EXPECT_EQ(l.WebServices().TimeZoneConf().TimeZoneStr(), "-02:00");
  EXPECT_EQ(l.WebServices().ProxyHost(), "proxy.local");
  EXPECT_EQ(l.WebServices().ProxyPort(), "3128");
  EXPECT_EQ(l.WebServices().ProxyUser(), "joão");
  EXPECT_EQ(l.WebServices().ProxyPass(), "pw");
  EXPECT_EQ(l.WebServices().Ambiente(), taProducao);
  EXPECT_TRUE(l.WebServices().Salvar());
  EXPECT_EQ(l.WebServices().TimeOut(), 15000);
  EXPECT_TRUE(l.WebServices().TimeOutPorThread());
  EXPECT_TRUE(l.WebServices().Visualizar());
  EXPECT_TRUE(l.WebServices().AjustaAguardaConsultaRet());
  EXPECT_EQ(l.WebServices().AguardarConsultaRet(), 4000000000u);
  EXPECT_EQ(l.WebServices().IntervaloTentativas(), 3000u);
  EXPECT_EQ(l.WebServices().Tentativas(), 9);
  EXPECT_EQ(l.WebServices().SSLType(), LT_TLSv1_3);
  EXPECT_EQ(l.WebServices().QuebradeLinha(), ";");
  EXPECT_EQ(l.Certificados().URLPFX(), "https://certs/a.pfx");
  EXPECT_EQ(l.Certificados().ArquivoPFX(), "/certs/a.pfx");
  EXPECT_EQ(l.Certificados().DadosPFX(), "PFX");
  EXPECT_EQ(l.Certificados().Senha(), "1234");
  EXPECT_EQ(l.Certificados().NumeroSerie(), "FF01");
  EXPECT_FALSE(l.Certificados().VerificarValidade());
  // PathSalvar and PathSchemas gain a final slash. PathDownload, PathNFe, PathInu and PathEvento
  // come back exactly as they were set.
  EXPECT_EQ(l.Arquivos().PathSalvar(), "/dados/Docs/");
  EXPECT_EQ(l.Arquivos().PathSchemas(), "/dados/Schemas/");
  EXPECT_EQ(l.Arquivos().IniServicos(), "/dados/servicos.ini");
  EXPECT_FALSE(l.Arquivos().Salvar());
  EXPECT_TRUE(l.Arquivos().AdicionarLiteral());
  EXPECT_TRUE(l.Arquivos().SepararPorCNPJ());
  EXPECT_TRUE(l.Arquivos().SepararPorIE());
  EXPECT_TRUE(l.Arquivos().SepararPorModelo());
  EXPECT_TRUE(l.Arquivos().SepararPorAno());
  EXPECT_TRUE(l.Arquivos().SepararPorMes());
  EXPECT_TRUE(l.Arquivos().SepararPorDia());
  EXPECT_EQ(l.Arquivos().DownloadDFe().PathDownload, "/dados/Down");
  EXPECT_TRUE(l.Arquivos().DownloadDFe().SepararPorNome);
  EXPECT_TRUE(l.Arquivos().SalvarEvento());
  EXPECT_TRUE(l.Arquivos().SalvarApenasNFeProcessadas());
  EXPECT_TRUE(l.Arquivos().EmissaoPathNFe());
  EXPECT_TRUE(l.Arquivos().NormatizarMunicipios());
  EXPECT_EQ(l.Arquivos().PathNFe(), "/dados/NFe");
  EXPECT_EQ(l.Arquivos().PathInu(), "/dados/Inu");
  EXPECT_EQ(l.Arquivos().PathEvento(), "/dados/Evento");
  EXPECT_EQ(l.Arquivos().PathArquivoMunicipios(), "/dados/Mun");
  EXPECT_EQ(l.RespTec().IdCSRT(), -7);
  EXPECT_EQ(l.RespTec().CSRT(), "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
}

// Three things stay outside the file: the address lines, the resource name and the folder order.
// Reading must not reset them, because the file has nothing to restore them from.
TEST_F(ConfiguracoesIniTest, ReadingLeavesTheAddressTableTheResourceAndTheFolderOrderAlone) {
  cfg.WebServices().setParams({"[NFe_SP_H]"});
  cfg.Arquivos().OrdenacaoPath().Add(opData);
  {
    platform::IniFile ini(arquivo, false);
    cfg.GravarIni(ini);
    EXPECT_FALSE(ini.valueExists("NFe", "ResourceName"));
    ini.updateFile();
  }
  // Changed after the file was written, so a read that touched the resource name would undo it.
  cfg.WebServices().setResourceName("Outro");
  platform::IniFile ini(arquivo);
  cfg.LerIni(ini);
  EXPECT_EQ(cfg.WebServices().Params(), (std::vector<std::string>{"[NFe_SP_H]"}));
  EXPECT_EQ(cfg.WebServices().ResourceName(), "Outro");
  ASSERT_EQ(cfg.Arquivos().OrdenacaoPath().Count(), 1u);
}

// The three back-end numbers are read separately, yet together they select the combined setting:
// 3, 2 and 4 give libWinCrypt.
TEST_F(ConfiguracoesIniTest, BackEndNumbersSetSSLLibAndTellTheFacadeEachBackEnd) {
  lerDe({{"DFe", "SSLCryptLib", "3"}, {"DFe", "SSLHttpLib", "2"}, {"DFe", "SSLXmlSignLib", "4"}});
  EXPECT_EQ(cfg.Geral().SSLLib(), libWinCrypt);
  const Chamadas& c = dono.facade.chamadas;
  // Stops the test here if there are fewer than three calls, since the line below takes iterators
  // up to the third. Later calls are allowed and not compared.
  ASSERT_GE(c.size(), 3u);
  EXPECT_EQ(Chamadas(c.begin(), c.begin() + 3), (Chamadas{"SSLCryptLib=3", "SSLHttpLib=2", "SSLXmlSignLib=4"}));
}

// The day level needs the month, so the day's value wins over an explicit 0 for the month.
TEST_F(ConfiguracoesIniTest, SepararPorDiaOnWithSepararPorMesOffReadsAsBothOn) {
  lerDe({{"NFe", "SepararPorMes", "0"}, {"NFe", "SepararPorDia", "1"}});
  EXPECT_TRUE(cfg.Arquivos().SepararPorMes());
  EXPECT_TRUE(cfg.Arquivos().SepararPorDia());
}

// The file holds only a foreign section, so every settings key is missing. Ordinary settings treat
// that as "leave alone", but the PFX data and the two passwords read as empty, and a caller who
// reads a partial file has to set them again.
TEST_F(ConfiguracoesIniTest, MissingKeysKeepTheSettingsButClearThePFXDataAndBothPasswords) {
  cfg.Geral().setModeloDF(moNFCe);
  cfg.WebServices().setUF("BA");
  cfg.WebServices().setProxyHost("h");
  cfg.WebServices().setProxyPass("pp");
  cfg.Certificados().setDadosPFX("PFX");
  cfg.Certificados().setSenha("cs");
  cfg.Certificados().setNumeroSerie("AB");
  cfg.Arquivos().setPathNFe("/n");
  lerDe({{"Outra", "x", "1"}});
  EXPECT_EQ(cfg.Geral().ModeloDF(), moNFCe);
  EXPECT_EQ(cfg.WebServices().UF(), "BA");
  EXPECT_EQ(cfg.WebServices().ProxyHost(), "h");
  EXPECT_EQ(cfg.Certificados().NumeroSerie(), "AB");
  EXPECT_EQ(cfg.Arquivos().PathNFe(), "/n");
  EXPECT_EQ(cfg.WebServices().ProxyPass(), "");
  EXPECT_EQ(cfg.Certificados().DadosPFX(), "");
  EXPECT_EQ(cfg.Certificados().Senha(), "");
}

// The library, the emission form and the SSL type are first moved away from their defaults, to
// tell a kept value from one reset to the default.
TEST_F(ConfiguracoesIniTest, NumbersOutsideAnEnumerationOrAFieldKeepTheCurrentValue) {
  cfg.Geral().setSSLLib(libOpenSSL);
  cfg.Geral().setFormaEmissao(teSVCAN);
  cfg.WebServices().setSSLType(LT_TLSv1_3);
  // The limits belong to each key: 4 is refused for SSLCryptLib but accepted for SSLXmlSignLib.
  // Ambiente has positions 0 and 1, so 2 is already outside. The last three numbers do not fit
  // their fields: 9999999999 and 3000000000 exceed a signed 32-bit number, and -5 is below zero
  // for an unsigned one.
  lerDe({{"DFe", "SSLCryptLib", "4"},
         {"DFe", "SSLHttpLib", "-1"},
         {"DFe", "SSLXmlSignLib", "99"},
         {"DFe", "TimeZone.Modo", "3"},
         {"NFe", "FormaEmissao", "9"},
         {"NFe", "ModeloDF", "2"},
         {"NFe", "VersaoDF", "4"},
         {"NFe", "VersaoQRCode", "3"},
         {"NFe", "TagNT2018005", "4"},
         {"NFe", "Ambiente", "2"},
         {"NFe", "SSLType", "8"},
         {"NFe", "Timeout", "9999999999"},
         {"NFe", "AguardarConsultaRet", "-5"},
         {"NFe", "IdCSRT", "3000000000"}});
  EXPECT_EQ(cfg.Geral().SSLLib(), libOpenSSL);
  EXPECT_EQ(cfg.Geral().SSLHttpLib(), httpOpenSSL);
  EXPECT_EQ(cfg.WebServices().TimeZoneConf().ModoDeteccao(), tzSistema);
  EXPECT_EQ(cfg.Geral().FormaEmissao(), teSVCAN);
  EXPECT_EQ(cfg.Geral().ModeloDF(), moNFe);
  EXPECT_EQ(cfg.Geral().VersaoDF(), ve400);
  EXPECT_EQ(cfg.Geral().VersaoQRCode(), veqr200);
  EXPECT_EQ(cfg.Geral().ForcarGerarTagRejeicao938(), fgtNunca);
  EXPECT_EQ(cfg.WebServices().Ambiente(), taHomologacao);
  EXPECT_EQ(cfg.WebServices().SSLType(), LT_TLSv1_3);
  EXPECT_EQ(cfg.WebServices().TimeOut(), 5000);
  EXPECT_EQ(cfg.WebServices().AguardarConsultaRet(), 0u);
  EXPECT_EQ(cfg.RespTec().IdCSRT(), 0);
}

// Unlike numbers outside an enumeration, these values are accepted and adjusted. Attempts of 0 and
// an interval of 10 end as 5 and 1000, "sp" is put in capitals, and "a b" loses its blank to
// become "AB".
TEST_F(ConfiguracoesIniTest, CorrectedValuesGoThroughTheSetters) {
  lerDe({{"NFe", "Tentativas", "0"}, {"NFe", "IntervaloTentativas", "10"}, {"NFe", "IdCSC", "5"},
         {"DFe", "UF", "sp"}, {"DFe", "NumeroSerie", "a b"}});
  EXPECT_EQ(cfg.WebServices().Tentativas(), 5);
  EXPECT_EQ(cfg.WebServices().IntervaloTentativas(), 1000u);
  EXPECT_EQ(cfg.Geral().IdCSC(), "000005");
  EXPECT_EQ(cfg.WebServices().UF(), "SP");
  EXPECT_EQ(cfg.Certificados().NumeroSerie(), "AB");
}

TEST_F(ConfiguracoesIniTest, APasswordThatIsNotBase64ReadsAsNoPassword) {
  // Set beforehand so the empty result shows that the unreadable text replaced the password
  // instead of being skipped.
  cfg.Certificados().setSenha("antes");
  // "QUJD" alone would be valid, but the extra "=" makes the length five, not a multiple of four.
  // The whole text is then refused, with no partial decoding.
  lerDe({{"DFe", "Senha", "não é base64!"}, {"Proxy", "Senha", "QUJD="}});
  EXPECT_EQ(cfg.Certificados().Senha(), "");
  EXPECT_EQ(cfg.WebServices().ProxyPass(), "");
}

// The time zone is read before the proxy keys, so the exception leaves the proxy host as it was,
// empty.
TEST_F(ConfiguracoesIniTest, AMalformedManualTimeZoneRaisesAndTheKeysAfterItAreNotRead) {
  EXPECT_THROW(lerDe({{"DFe", "TimeZone.Modo", "2"}, {"DFe", "TimeZone.Str", "3 horas"}, {"Proxy", "Servidor", "h"}}),
               EFyxoException);
  EXPECT_EQ(cfg.WebServices().ProxyHost(), "");
}

// An empty zone is treated more gently than a malformed one: reading goes on with the system's
// zone, the proxy host is still taken, and the reason is left in AvisoLeitura.
TEST_F(ConfiguracoesIniTest, AManualTimeZoneLeftEmptyReadsAsTheSystemsWithAWarning) {
  lerDe({{"DFe", "TimeZone.Modo", "2"}, {"DFe", "TimeZone.Str", ""}, {"Proxy", "Servidor", "h"}});
  EXPECT_EQ(cfg.WebServices().TimeZoneConf().ModoDeteccao(), tzSistema);
  EXPECT_EQ(cfg.WebServices().AvisoLeitura(), "TimeZone.Modo 2 sem TimeZone.Str: usado o fuso horário do sistema");
  EXPECT_EQ(cfg.WebServices().ProxyHost(), "h");
  lerDe({{"DFe", "TimeZone.Modo", "2"}, {"DFe", "TimeZone.Str", "-04:00"}});
  EXPECT_EQ(cfg.WebServices().TimeZoneConf().ModoDeteccao(), tzManual);
  EXPECT_EQ(cfg.WebServices().TimeZoneConf().TimeZoneStr(), "-04:00");
  // The warning belongs to the latest read, so a good read clears the earlier one.
  EXPECT_EQ(cfg.WebServices().AvisoLeitura(), "");
}

// An INI value ends at its line. If the first value were written as it stands, its later lines
// would read back as a DFe section with its own UF, changing an unrelated setting.
TEST_F(ConfiguracoesIniTest, AValueWithALineBreakIsRefusedAndTheFileKeepsItsContent) {
  {
    platform::IniFile ini(arquivo);
    cfg.GravarIni(ini);
  }
  // Kept as raw text, not as parsed keys, so any change to the file shows in the comparison.
  const std::string antes = testsupport::readFile(arquivo.string());
  // Covers a full CR LF, a lone LF and a CR at the very end, since each of these breaks must be
  // found wherever it stands.
  struct Caso {
    std::string valor;
    std::string chave;
  } casos[] = {
      {"CENTRAL\r\n[DFe]\r\nUF=RJ", "Proxy.Servidor"},
      {"linha\nnova", "Proxy.Servidor"},
      {"fim\r", "Proxy.Servidor"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.valor);
    cfg.WebServices().setProxyHost(c.valor);
    platform::IniFile ini(arquivo);
    try {
      cfg.GravarIni(ini);
      // Records the failure without leaving the loop, so the file is still compared and the
      // remaining values are tried.
      ADD_FAILURE() << "no exception";
    } catch (const EFyxoException& e) {
      // The message names the section and key as they appear in the file, not the setter that
      // received the value.
      EXPECT_EQ(std::string(e.what()), "Valor com quebra de linha não pode ser gravado: " + c.chave);
    }
    EXPECT_EQ(testsupport::readFile(arquivo.string()), antes);
  }
  // A value of megabytes without breaks is written and read back whole.
  cfg.WebServices().setProxyHost(std::string(5 * 1024 * 1024, 'x'));
  {
    platform::IniFile ini(arquivo, false);
    cfg.GravarIni(ini);
    ini.updateFile();
  }
  ConfiguracoesNFe lida{&dono, relogio};
  platform::IniFile ini(arquivo);
  lida.LerIni(ini);
  // The size is 5 MiB, 5242880 characters, so a limit on line length when writing or reading would
  // show up as a shorter value.
  EXPECT_EQ(lida.WebServices().ProxyHost().size(), 5u * 1024 * 1024);
}

// With no section name, the general settings such as FormaEmissao, Ambiente and PathSalvar are not
// written at all, while the DFe and Proxy sections keep their fixed names and all their keys.
TEST_F(ConfiguracoesIniTest, ARootWithAnEmptySectionWritesOnlyTheFixedAndNFeKeys) {
  ConfiguracoesNFe vazia(&dono, "", relogio);
  platform::IniFile ini(arquivo, false);
  vazia.GravarIni(ini);
  EXPECT_EQ(chaves(ini, "DFe").size(), 12u);
  EXPECT_EQ(chaves(ini, "Proxy").size(), 4u);
  std::vector<std::string> semSecao;
  // Collects only the names, since the values are covered by the test of a new root.
  for (const auto& [k, v] : chaves(ini, "")) semSecao.push_back(k);
  // These keys land in the nameless section, in the same relative order as in the NFe section of a
  // normal root.
  EXPECT_EQ(semSecao,
            (std::vector<std::string>{"IdCSC", "CSC", "ModeloDF", "VersaoDF", "AtualizarXMLCancelado",
                                      "VersaoQRCode", "CamposFatObrigatorios", "TagNT2018005",
                                      "ForcarGerarTagRejeicao906", "SalvarEvento",
                                      "SalvarApenasNFeProcessadas", "EmissaoPathNFe", "NormatizarMunicipios",
                                      "PathNFe", "PathInu", "PathEvento", "PathArquivoMunicipios"}));
}

}  // namespace
}  // namespace fiscal
