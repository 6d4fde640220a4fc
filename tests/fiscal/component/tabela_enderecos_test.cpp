/*
 * Exercises how FyxoNFe turns a model, state, environment, service and version into a web service
 * address. The first fixture hands the lines of a small table to setParams, so lookups run on
 * known sections: a lookup forms a name such as NFe_AC_P, looks for a key that fits the version
 * and otherwise follows Usar to another section. The parsed table stays in the component, so a
 * later change of Params shows after LerParamsIni. The second fixture starts without lines and
 * loads them from the embedded resource or an external file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "platform/resources.h"
#include "tests/support/case_name.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fiscal {
namespace {

using testsupport::writeFile;

// A small table in the shipped table's form, written for these cases.
const char* const Tabela = R"(; comentário
[NFe_AC_P]
Usar=NFe_SVRS_P

[NFe_SVRS_P]
NfeAutorizacao_4.00=https://svrs/aut4
NfeAutorizacao_3.10=https://svrs/aut3
WSDL=WSDL_V4
SoapAction=SOAP_V4

[WSDL_V4]
NfeAutorizacao_4.00=http://ns/NFeAutorizacao4

[SOAP_V4]
NFEAUTORIZACAO_4.00=http://ns/NFeAutorizacao4/nfeAutorizacaoLote

[NFe_PE_P]
NfeStatusServico_3.10=https://pe/sta3
NfeStatusServico_2.00=https://pe/sta2
EPECStatusServico_3.10=https://pe/epec3
EPECStatusServico_2.00=https://pe/epec2

[NFe_MA_H]
Usar=NFe_SVAN_H
NfeConsultaCadastro_2.0=https://ma/cad

[NFe_SVAN_H]
NfeStatusServico_4.00=https://svan/sta

[NFCe_SP_H]
URL-QRCode=https://sp/plano
URL-QRCode_1.00=https://sp/qr1

[NFCe_RJ_H]
Usar=NFCe_SVRS_H
URL-QRCode=https://rj/qr

[NFCe_MG_H]
URL-QRCode_2.00=https://mg/qr2

[NFCe_SVRS_H]
NfeAutorizacao_4.00=https://svrs-nfce/aut

[NFe_AA_P]
Usar=NFe_BB_P

[NFe_BB_P]
Usar=NFe_AA_P

[NFe_XX_P]
Usar=NFe_XX

[NFe_XX]
NfeStatusServico_4.00=https://xx/sta

[NFe_SEMURL_P]
NfeAutorizacao_4.00=https://semurl/aut

[NFe_RS_P]
NFeAutorizacao_4.00=https://rs/aut

[NFe_RED_P]
Usar=NFe_NADA_P
)";

// Blank lines stay as empty entries and a last line without a break is kept: "a\n\nb" gives "a",
// "", "b". Empty text gives no entry at all.
std::vector<std::string> linhas(const std::string& texto) {
  std::vector<std::string> out;
  std::string l;
  for (char c : texto) {
    if (c == '\n') {
      out.push_back(l);
      l.clear();
    } else {
      l += c;
    }
  }
  if (!l.empty()) out.push_back(l);
  return out;
}

// Members are built in declaration order, so the directory exists before env points at it, and env
// is set before nfe is constructed.
class TabelaEnderecosTest : public testing::Test {
 protected:
  testsupport::TempDir raiz;
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  FyxoNFe nfe;

  void SetUp() override {
    // The content "x" is no schema; the file names alone tell the lookup that versions 3.10 and
    // 4.00 exist.
    for (const char* n : {"nfe_v3.10.xsd", "nfe_v4.00.xsd"}) writeFile(raiz / "schemas" / n, "x");
    nfe.Configuracoes().Arquivos().setPathSchemas((raiz / "schemas").string());
    nfe.Configuracoes().WebServices().setParams(linhas(Tabela));
  }
};

// The field versao is what the caller asks for and versaoFinal what the lookup must leave in the
// same variable. GoogleTest allows just letters, digits and underscores in parameter names, so the
// sentences in nome need the name generator passed at instantiation.
struct CasoEndereco {
  const char* nome;
  const char* modelo;
  const char* uf;
  TpcnTipoAmbiente ambiente;
  const char* servico;
  double versao;
  std::string url;
  double versaoFinal;
};

class Busca : public TabelaEnderecosTest, public testing::WithParamInterface<CasoEndereco> {};

TEST_P(Busca, FindsTheAddressAndTheVersionServed) {
  const auto& c = GetParam();
  // A copy is needed because the parameter is const and the lookup writes the version it settled
  // on back into its argument.
  double versao = c.versao;
  std::string url;
  nfe.LerServicoDeParams(c.modelo, c.uf, c.ambiente, c.servico, versao, url);
  EXPECT_EQ(url, c.url);
  EXPECT_DOUBLE_EQ(versao, c.versaoFinal);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Busca,
    testing::Values(
        CasoEndereco{"AC goes through SVRS with the schema version", "NFe", "AC", taProducao, "NfeAutorizacao", 4.0,
                     "https://svrs/aut4", 4.0},
        CasoEndereco{"a schema below the address version is reported", "NFe", "AC", taProducao, "NfeAutorizacao",
                     3.5, "https://svrs/aut3", 3.1},
        CasoEndereco{"a service without schema falls back to 3.10", "NFe", "PE", taProducao, "EPECStatusServico",
                     4.0, "https://pe/epec3", 3.1},
        CasoEndereco{"a service without schema file falls back to 3.10", "NFe", "PE", taProducao, "NfeStatusServico",
                     4.0, "https://pe/sta3", 3.1},
        CasoEndereco{"SP QR code at 2.00 takes the 1.00 key", "NFCe", "SP", taHomologacao, "URL-QRCode", 2.0,
                     "https://sp/qr1", 1.0},
        CasoEndereco{"SP QR code at version 0 takes the plain key", "NFCe", "SP", taHomologacao, "URL-QRCode", 0,
                     "https://sp/plano", 0},
        CasoEndereco{"RJ plain key keeps the requested version", "NFCe", "RJ", taHomologacao, "URL-QRCode", 2.0,
                     "https://rj/qr", 2.0},
        CasoEndereco{"MG takes its 2.00 key", "NFCe", "MG", taHomologacao, "URL-QRCode", 2.0, "https://mg/qr2", 2.0},
        CasoEndereco{"MA reads a key written with one decimal", "NFe", "MA", taHomologacao, "NfeConsultaCadastro",
                     2.0, "https://ma/cad", 2.0},
        CasoEndereco{"MA redirects what it does not give", "NFe", "MA", taHomologacao, "NfeStatusServico", 4.0,
                     "https://svan/sta", 4.0},
        CasoEndereco{"a section named inside a longer visited name is no circle", "NFe", "XX", taProducao,
                     "NfeStatusServico", 4.0, "https://xx/sta", 4.0},
        CasoEndereco{"keys differing only in case are the same key", "nfe", "rs", taProducao, "NfeAutorizacao", 4.0,
                     "https://rs/aut", 4.0}),
    testsupport::nomeDoCaso<CasoEndereco>);

// There is no environment field because the test fixes taProducao, so the section names in the
// messages end in _P.
struct CasoErro {
  const char* nome;
  const char* modelo;
  const char* uf;
  const char* servico;
  std::string mensagem;
};

class BuscaComErro : public TabelaEnderecosTest, public testing::WithParamInterface<CasoErro> {};

TEST_P(BuscaComErro, RaisesTheMessage) {
  const auto& c = GetParam();
  double versao = 4;
  std::string url;
  try {
    nfe.LerServicoDeParams(c.modelo, c.uf, taProducao, c.servico, versao, url);
    // Without this a lookup that raises nothing would pass the test; the URL in the message shows
    // which section answered instead.
    FAIL() << "no exception, url " << url;
  } catch (const EFyxoDFeException& e) {
    EXPECT_EQ(std::string(e.what()), c.mensagem);
  }
}

// The message names the section where the search stopped, not the one asked for: RED leads to
// NFe_NADA_P, which does not exist. For the circle, NFe_AA_P leads to NFe_BB_P and back, and the
// error names NFe_AA_P, the first section met twice.
INSTANTIATE_TEST_SUITE_P(
    Casos, BuscaComErro,
    testing::Values(
        CasoErro{"empty model", "", "SP", "NfeAutorizacao", "ModeloDFe não pode ser vazio"},
        CasoErro{"empty authority", "NFe", "", "NfeAutorizacao", "UF não pode ser vazia"},
        CasoErro{"missing section", "NFe", "QQ", "NfeAutorizacao",
                 "Sessão \"NFe_QQ_P\", não encontrada no arquivo \"FyxoNFeServicos\""},
        CasoErro{"redirection to a missing section", "NFe", "RED", "NfeAutorizacao",
                 "Sessão \"NFe_NADA_P\", não encontrada no arquivo \"FyxoNFeServicos\""},
        CasoErro{"no URL and no Usar", "NFe", "SEMURL", "NfeStatusServico",
                 "URL para o serviço \"NfeStatusServico\" não encontrada na sessão \"NFe_SEMURL_P\" no arquivo "
                 "\"FyxoNFeServicos\""},
        CasoErro{"circular redirection", "NFe", "AA", "NfeAutorizacao",
                 "Redirecionamento circular detectado: Sessão \"NFe_AA_P\" no arquivo \"FyxoNFeServicos\""}),
    testsupport::nomeDoCaso<CasoErro>);

// AC has no WSDL or SoapAction key itself; both come from NFe_SVRS_P, reached through Usar. They
// name the sections WSDL_V4 and SOAP_V4, where the service is looked up again with its version.
// The key in SOAP_V4 is in capitals, so this step ignores case as well.
TEST_F(TabelaEnderecosTest, TheServiceNameAndSoapActionComeFromTheSectionsTheAuthorityNames) {
  double versao = 4;
  std::string url, servico, soap;
  nfe.LerServicoDeParams("NFe", "AC", taProducao, "NfeAutorizacao", versao, url, servico, soap);
  EXPECT_EQ(servico, "http://ns/NFeAutorizacao4");
  EXPECT_EQ(soap, "http://ns/NFeAutorizacao4/nfeAutorizacaoLote");

  // A state section of its own without WSDL key names no section: both stay empty.
  nfe.LerServicoDeParams("NFe", "RS", taProducao, "NfeAutorizacao", versao, url, servico, soap);
  // Both strings still held the AC values before the second call, so the empty results show that a
  // lookup clears what it does not find.
  EXPECT_EQ(servico, "");
  EXPECT_EQ(soap, "");
}

TEST_F(TabelaEnderecosTest, AServiceWithASchemaNeedsSchemaFiles) {
  std::filesystem::create_directories(raiz / "vazia");
  nfe.Configuracoes().Arquivos().setPathSchemas((raiz / "vazia").string());
  // The key for AC is in the table, yet the call must fail: for this service the version comes
  // from the schema files, and the folder is empty.
  EXPECT_THROW(nfe.LerURLDeParams("NFe", "AC", taProducao, "NfeAutorizacao", 4), EFyxoDFeException);
  // The QR code has no schema, so the same empty folder does not matter and version 1 leads
  // straight to the 1.00 key.
  EXPECT_EQ(nfe.LerURLDeParams("NFCe", "SP", taHomologacao, "URL-QRCode", 1), "https://sp/qr1");
}

TEST_F(TabelaEnderecosTest, TheComponentOverloadsUseTheContingencyAuthorityAndTheLayoutVersion) {
  auto& conf = nfe.Configuracoes();
  conf.WebServices().setUF("AC");
  conf.WebServices().setAmbiente(taProducao);
  // Here the version is purely a result: it goes in as 0 and comes back as 4.0, derived from the
  // configuration.
  double versao = 0;
  std::string url, servico, soap = "velho";
  nfe.LerServicoDeParams(LayNfeAutorizacao, versao, url, servico, soap);
  EXPECT_EQ(url, "https://svrs/aut4");
  EXPECT_DOUBLE_EQ(versao, 4.0);
  EXPECT_EQ(nfe.LerVersaoDeParams(LayNfeAutorizacao), "4.00");

  // This emission type replaces the state AC by SVC-RS. The test table has no such section, so the
  // error message reveals which name was asked for.
  conf.Geral().setFormaEmissao(teSVCRS);
  EXPECT_THROW(
      {
        try {
          nfe.LerServicoDeParams(LayNfeAutorizacao, versao, url, servico, soap);
        } catch (const EFyxoDFeException& e) {
          EXPECT_STREQ(e.what(), "Sessão \"NFe_SVC-RS_P\", não encontrada no arquivo \"FyxoNFeServicos\"");
          // EXPECT_THROW sees just the exception type, so the message is compared inside and the
          // exception raised again; swallowing it here would make the macro report that nothing
          // was thrown.
          throw;
        }
      },
      EFyxoDFeException);
}

TEST_F(TabelaEnderecosTest, TheTableIsParsedOnceSoLaterChangesOfParamsAreNotSeen) {
  EXPECT_EQ(nfe.LerURLDeParams("NFCe", "MG", taHomologacao, "URL-QRCode", 2), "https://mg/qr2");
  nfe.Configuracoes().WebServices().setParams({"[NFCe_MG_H]", "URL-QRCode_2.00=https://outra"});
  // The first lookup parsed the table, so this one still answers from the parsed copy although
  // Params now holds another address.
  EXPECT_EQ(nfe.LerURLDeParams("NFCe", "MG", taHomologacao, "URL-QRCode", 2), "https://mg/qr2");
  // Parses the current Params again, which makes the new address visible.
  nfe.LerParamsIni(false);
  EXPECT_EQ(nfe.LerURLDeParams("NFCe", "MG", taHomologacao, "URL-QRCode", 2), "https://outra");
}

// ---- loading the table ----

class CarregarTabela : public testing::Test {
 protected:
  testsupport::TempDir raiz;
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  FyxoNFe nfe;
  // Cuts at the first CR or LF, whichever comes first, so the result compares equal to a loaded
  // line, which carries no line break.
  std::string primeiraLinhaDoRecurso() {
    const std::string_view r = platform::resource("FyxoNFeServicos");
    return std::string(r.substr(0, r.find_first_of("\r\n")));
  }
};

TEST_F(CarregarTabela, WithoutAnExternalFileTheEmbeddedTableIsUsed) {
  nfe.Configuracoes().WebServices().LerParams();
  const auto& params = nfe.Configuracoes().WebServices().Params();
  ASSERT_FALSE(params.empty());
  EXPECT_EQ(params[0], primeiraLinhaDoRecurso());
}

TEST_F(CarregarTabela, AnExternalFileReplacesTheResourceAndAnEmptyOneLeavesItInForce) {
  const auto arquivo = raiz / "servicos.ini";
  nfe.Configuracoes().Arquivos().setIniServicos(arquivo.string());

  // An empty file counts as no table, so the resource's lines are loaded rather than an empty
  // list.
  writeFile(arquivo, "");
  nfe.Configuracoes().WebServices().LerParams();
  EXPECT_EQ(nfe.Configuracoes().WebServices().Params().at(0), primeiraLinhaDoRecurso());

  writeFile(arquivo, "[NFCe_SP_P]\r\nURL-QRCode=https://local/qr\r\n");
  // With Params empty, the lookup itself loads the external file; there is no call to LerParams
  // here. The lines it leaves behind have lost their CRLF, and the final break adds no empty
  // entry.
  nfe.Configuracoes().WebServices().setParams({});
  EXPECT_EQ(nfe.LerURLDeParams("NFCe", "SP", taProducao, "URL-QRCode", 0), "https://local/qr");
  EXPECT_EQ(nfe.Configuracoes().WebServices().Params(),
            (std::vector<std::string>{"[NFCe_SP_P]", "URL-QRCode=https://local/qr"}));
}

TEST_F(CarregarTabela, AnExternalFileFarPastAnyRealTableIsRefusedWithoutReadingIt) {
  const auto arquivo = raiz / "enorme.ini";
  writeFile(arquivo, "[A]\r\n");
  // One byte past 64 MiB: 64 * 1048576 + 1 = 67108865, the number the message must quote.
  std::filesystem::resize_file(arquivo, (64u << 20) + 1);  // sparse: nothing is written
  auto& ws = nfe.Configuracoes().WebServices();
  nfe.Configuracoes().Arquivos().setIniServicos(arquivo.string());
  ws.setParams({"[B]"});
  try {
    ws.LerParams();
    FAIL() << "no exception";
  } catch (const EFyxoDFeException& e) {
    EXPECT_EQ(std::string(e.what()), "Arquivo de serviços grande demais (67108865 bytes): " + arquivo.string());
  }
  // The refusal comes before Params is touched, so the earlier lines survive.
  EXPECT_EQ(ws.Params(), std::vector<std::string>{"[B]"});
}

// The new lines replace the old ones after a successful load, so a failed one must leave "[A]" in
// place.
TEST_F(CarregarTabela, AMissingResourceRaisesAndKeepsTheLines) {
  auto& ws = nfe.Configuracoes().WebServices();
  ws.setResourceName("NaoExiste");
  ws.setParams({"[A]"});
  EXPECT_THROW(ws.LerParams(), std::runtime_error);
  EXPECT_EQ(ws.Params(), std::vector<std::string>{"[A]"});
}

}  // namespace
}  // namespace fiscal
