// The shipped address table against the authorities' published lists it was made from.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "fiscal/component/fyxo_nfe.h"
#include "platform/resources.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fiscal {
namespace {

using nlohmann::json;

// A file that cannot be opened makes json::parse throw, so the fixture fails to build instead of
// letting the tests run on empty data.
json ler(const char* nome) {
  std::ifstream in(std::string(VONDREL_SOURCE_ROOT "/tests/fixtures/sefaz/") + nome);
  return json::parse(in);
}

const std::string Ns = "http://www.portalfiscal.inf.br/nfe/wsdl/";

// Translates a service name of the fixture data into the one the lookup expects. RecepcaoEPEC
// depends on the model: it becomes EventoEPEC for 65 and stays as it is for 55.
std::string nomeServico(const std::string& modelo, const std::string& nome) {
  if (nome == "CscNFCe") return "AdministrarCSCNFCe";
  if (nome == "NfeDistribuicaoDFe") return "NFeDistribuicaoDFe";
  if (nome == "RecepcaoEPEC" && modelo == "65") return "EventoEPEC";
  return nome;
}

// The data writes the contingency authorities without a hyphen, the table's section names with
// one. Other names, such as SP, pass unchanged.
std::string autoridade(const std::string& dado) {
  if (dado == "SVCAN") return "SVC-AN";
  if (dado == "SVCRS") return "SVC-RS";
  return dado;
}

// The data is nested: endpoints by model, authority, environment and service; autorizadores by
// model and state; urlChave by environment and then state. The real schema folder is set because
// the lookup takes versions from its file names.
class TabelaServicosTest : public testing::Test {
 protected:
  testsupport::TempDir raiz;
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  json endpoints = ler("endpoints.json")["endpoints"];
  json autorizadores = ler("authorizers.json")["authorizers"];
  json urlChave = ler("nfce-urlchave.json")["urlChave"];
  FyxoNFe nfe;
  void SetUp() override { nfe.Configuracoes().Arquivos().setPathSchemas(VONDREL_SOURCE_ROOT "/schemas/nfe"); }
};

TEST_F(TabelaServicosTest, TheTableIsAsciiWithCrLfLineBreaks) {
  const std::string_view t = platform::resource("FyxoNFeServicos");
  ASSERT_FALSE(t.empty());
  for (size_t i = 0; i < t.size(); ++i) {
    // Where char is signed, a byte from 0x80 up is negative and would pass the comparison without
    // the cast.
    ASSERT_LT(static_cast<unsigned char>(t[i]), 0x80u) << "byte " << i;
    if (t[i] == '\n') {
      ASSERT_TRUE(i > 0 && t[i - 1] == '\r') << "line break at " << i;
    }
  }
}

TEST_F(TabelaServicosTest, EveryPublishedServiceIsFoundWithItsAddressNameAndSoapActionForEveryStateItServes) {
  int verificados = 0;
  for (const auto& [modelo, prefixo] : std::map<std::string, std::string>{{"55", "NFe"}, {"65", "NFCe"}}) {
    // Each state through its authorizer, and each authorizer by its own name.
    std::vector<std::pair<std::string, std::string>> pares;  // authority asked, data authority
    for (const auto& [uf, aut] : autorizadores[modelo].items()) pares.emplace_back(autoridade(uf), aut.get<std::string>());
    // The first element is the name given to the lookup, the second the raw key into endpoints:
    // SVCRS gives the pair SVC-RS and SVCRS.
    for (const auto& [aut, _] : endpoints[modelo].items()) pares.emplace_back(autoridade(aut), aut);

    for (const auto& [pedida, dado] : pares) {
      // The operator[] of a non-const json object inserts a null entry for a missing key, so
      // presence is tested first.
      if (!endpoints[modelo].contains(dado)) continue;
      for (const auto& [amb, servicos] : endpoints[modelo][dado].items()) {
        const auto tpAmb = amb == "1" ? taProducao : taHomologacao;
        for (const auto& [nome, fato] : servicos.items()) {
          // The QR code entry is looked up under other key names and has its own test below; an
          // entry without an address has nothing to compare.
          if (nome == "NfeConsultaQR" || fato["url"].get<std::string>().empty()) continue;
          // Declared inside the loop because the lookup overwrites it; a shared variable would
          // carry one service's version into the next.
          double versao = std::stod(fato["version"].get<std::string>());
          std::string url, servico, soap;
          SCOPED_TRACE(prefixo + " " + pedida + " " + amb + " " + nome);
          nfe.LerServicoDeParams(prefixo, pedida, tpAmb, nomeServico(modelo, nome), versao, url, servico, soap);
          EXPECT_EQ(url, fato["url"].get<std::string>());
          EXPECT_EQ(servico, Ns + fato["wsdl_operation"].get<std::string>());
          // The action is the service name, a slash and the method: NFeAutorizacao4 with
          // nfeAutorizacaoLote ends in NFeAutorizacao4/nfeAutorizacaoLote.
          EXPECT_EQ(soap, Ns + fato["wsdl_operation"].get<std::string>() + "/" + fato["method"].get<std::string>());
          ++verificados;
        }
      }
    }
  }
  // Empty data would skip the loops and pass without one comparison.
  EXPECT_GT(verificados, 0);
}

TEST_F(TabelaServicosTest, EveryNFCeStateCarriesItsQRCodeAndConsultationAddresses) {
  for (const auto& [uf, _] : autorizadores["65"].items()) {
    // States have two letters; longer keys are not states and are skipped.
    if (uf.size() != 2) continue;
    for (const auto& [amb, tpAmb] : {std::pair{std::string("1"), taProducao}, std::pair{std::string("2"), taHomologacao}}) {
      SCOPED_TRACE(uf + " " + amb);
      // Read under the state itself, not under its authorizer, since these addresses belong to the
      // state.
      const auto& fato = endpoints["65"][uf][amb]["NfeConsultaQR"];
      EXPECT_EQ(nfe.LerURLDeParams("NFCe", uf, tpAmb, "URL-QRCode", 2), fato["url"].get<std::string>());
      EXPECT_EQ(nfe.LerURLDeParams("NFCe", uf, tpAmb, "URL-ConsultaNFCe", 2), urlChave[amb][uf].get<std::string>());
    }
  }
}

TEST_F(TabelaServicosTest, AnEntryWithoutAddressIsLeftOutSoTheLookupFollowsNoEmptyKey) {
  // The national registry query of AM has no published address; AM's own section has no key for it.
  ASSERT_TRUE(endpoints["55"]["AM"]["1"]["NfeConsultaCadastro"]["url"].get<std::string>().empty());
  // The table is parsed on demand and no lookup has run in this test, so it must be parsed before
  // IniParams is read.
  nfe.LerParamsIni(true);
  EXPECT_EQ(nfe.IniParams().value("NFe_AM_P", "NfeConsultaCadastro_2.00"), nullptr);
}

}  // namespace
}  // namespace fiscal
