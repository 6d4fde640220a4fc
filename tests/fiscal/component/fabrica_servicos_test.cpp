/*
 * Checks how a FyxoNFe obtains its service parts from a factory, given to its constructor or
 * registered for the whole process, and what it does with neither. One factory returns parts that
 * log their construction and destruction, which makes the order visible. Another test registers
 * the real security factory and follows settings and the signing event from the component into the
 * facade.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/webservices/security/fabrica_dfe_ssl.h"

namespace fiscal {
namespace {

// Parts that write their making and freeing into one shared journal.
std::vector<std::string>* diario = nullptr;

// Base needs a virtual destructor, and the journal pointer must be set for as long as such a part
// lives, since both ends of its life write through it.
template <class Base>
struct Parte : Base {
  std::string nome;
  explicit Parte(std::string n) : nome(std::move(n)) { diario->push_back("cria " + nome); }
  ~Parte() override { diario->push_back("libera " + nome); }
};

class FabricaDiario : public FabricaServicosDFe {
 public:
  // Only the making is logged: a plain DFeSSLValores is returned, so the expected journal has no
  // line for freeing the facade.
  std::unique_ptr<DFeSSLFacade> CriarSSL() override {
    diario->push_back("cria SSL");
    return std::make_unique<DFeSSLValores>();
  }
  std::unique_ptr<CartaCorrecaoNFe> CriarCartaCorrecao(FyxoNFe&) override {
    return std::make_unique<Parte<CartaCorrecaoNFe>>("CartaCorrecao");
  }
  std::unique_ptr<EventoNFeLote> CriarEventoNFe(FyxoNFe&) override {
    return std::make_unique<Parte<EventoNFeLote>>("EventoNFe");
  }
  std::unique_ptr<InutNFeRequisicao> CriarInutNFe(FyxoNFe&) override {
    return std::make_unique<Parte<InutNFeRequisicao>>("InutNFe");
  }
  std::unique_ptr<WebServicesNFe> CriarWebServices(FyxoNFe&) override {
    return std::make_unique<Parte<WebServicesNFe>>("WebServices");
  }
};

TEST(FabricaServicos, TheNFeComponentMakesTheWebServicePartsInTheirOrderAndFreesTheContainerFirst) {
  std::vector<std::string> d;
  diario = &d;
  FabricaDiario fabrica;
  {
    FyxoNFe nfe(&fabrica);
    EXPECT_NE(nfe.WebServices(), nullptr);
    EXPECT_NE(nfe.EventoNFe(), nullptr);
  }
  // Cleared only after the inner block has destroyed the component, because its parts still write
  // while they are freed.
  diario = nullptr;
  EXPECT_EQ(d, (std::vector<std::string>{"cria SSL", "cria CartaCorrecao", "cria EventoNFe", "cria InutNFe",
                                         "cria WebServices", "libera WebServices", "libera InutNFe",
                                         "libera EventoNFe", "libera CartaCorrecao"}));
}

TEST(FabricaServicos, WithoutTheWebServiceSideTheComponentHasNoServiceParts) {
  FyxoNFe nfe;
  EXPECT_EQ(nfe.WebServices(), nullptr);
  EXPECT_EQ(nfe.CartaCorrecao(), nullptr);
}

TEST(FabricaServicos, TheRegisteredSecurityFacadeReceivesTheSettingsAndTheSigningEvent) {
  webservices::FabricaDFeSSL fabrica;
  FabricaServicosDFe::Registrar(&fabrica);
  {
    FyxoNFe nfe;
    auto& facade = dynamic_cast<webservices::DFeSSLDoComponente&>(nfe.SSL());
    EXPECT_EQ(facade.SSL().NameSpaceURI, "http://www.portalfiscal.inf.br/nfe");
    nfe.Configuracoes().WebServices().setProxyHost("proxy.local");
    nfe.Configuracoes().WebServices().setTimeOut(12000);
    EXPECT_EQ(facade.SSL().ProxyHost, "proxy.local");
    EXPECT_EQ(facade.SSL().TimeOut, 12000);

    std::string visto;
    nfe.SetOnAntesDeAssinar([&](std::string& xml, const std::string&, const std::string&, const std::string&,
                                const std::string&, const std::string&) { visto = xml; });
    // Asserted before the call below, since calling an empty std::function throws.
    ASSERT_TRUE(facade.SSL().AntesDeAssinar);
    std::string xml = "<a/>";
    facade.SSL().AntesDeAssinar(xml, "", "", "", "", "");
    EXPECT_EQ(visto, "<a/>");
    EXPECT_TRUE(static_cast<bool>(nfe.OnAntesDeAssinar()));
  }
  // The registration outlives the component and the factory is a local, so it is withdrawn here.
  // The component built next must fall back to the facade that merely keeps values.
  FabricaServicosDFe::Registrar(nullptr);
  FyxoNFe semRegistro;
  EXPECT_NE(dynamic_cast<DFeSSLValores*>(&semRegistro.SSL()), nullptr);
}

}  // namespace
}  // namespace fiscal
