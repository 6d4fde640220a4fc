// A server that takes only reads (read_only on: a standby that follows the shop's primary) opens
// nothing for work, in the program's own process: a person's login at a station over TLS (its
// temporary password included), the program's own socket at its start and at a login, and the login
// window typed into. Each tells the standby's text, names the primary when the standby says which it
// is, and writes nothing there, not even on the socket, whose administrator the server would still
// let write.
#include <QLineEdit>
#include <QTest>

#include "app/frm_login.h"
#include "app/frm_login_view.h"
#include "app/qt_ui.h"
#include "app/window_factory.h"
#include "tests/app/servidor_reserva.h"
#include "tests/support/waits.h"
#include "tests/support/window_harness.h"

using namespace reserva_teste;
using testsupport::ScopedEnv;

namespace {

class ServidorReservaTest : public ServidorReservaFixture {
 protected:
  void SetUp() override {
    ServidorReservaFixture::SetUp();
    if (valor(*root, "select count(*) from usuario where LOGIN_USER = 'novato'") == "0") {
      testsupport::recriarUsuario(*root, "Novato", "novato", "x", 3);
      testsupport::tornarProvisoria(*root, "novato", "Prov-1 senha");
    }
  }
};

}  // namespace

TEST_F(ServidorReservaTest, EveryLoginAndStartRefusesAStandbyWithItsTextAndWritesNothing) {
  percorrerComoReserva({
      {"a person's login at a station over TLS", true,
       [&](DmDb&) {
         ScopedEnv raiz("CORVANEX_ROOT", estacao.c_str());
         DmDb db;  // a station: nothing opens before the login
         EXPECT_FALSE(db.session().isOpen());
         const DmDb::ResultadoEntrada r = db.entrar("caixa", "Caixa-1 senha");
         EXPECT_EQ(r.situacao, DmDb::Entrada::Reserva);
         EXPECT_FALSE(db.session().isOpen());
         EXPECT_FALSE(db.entrouComConta());
         return Visto{0, r.texto};
       },
       comoOPrograma},
      {"a temporary password changed at a station", true,
       [&](DmDb&) {
         ScopedEnv raiz("CORVANEX_ROOT", estacao.c_str());
         DmDb db;
         // The server lets such an account run nothing but the change: the standby is found there.
         EXPECT_EQ(db.entrar("novato", "Prov-1 senha").situacao, DmDb::Entrada::SenhaProvisoria);
         return Visto{0, db.trocarSenhaProvisoria("novato", "Prov-1 senha", "Nova-1 senha")};
       },
       [](const std::string&) { return Visto{0, DmDb::msgServidorReserva(DmDb::kPrimarioDesconhecido)}; }},
      {"the program's own socket at its start", false,
       [&](DmDb&) {
         try {
           DmDb db(doSocket());
           return Visto{0, "(opened)"};
         } catch (const DmDb::DbError& e) {
           return Visto{0, e.what()};
         }
       },
       comoOPrograma},
      {"a login on the socket of a module made before", false,
       [&](DmDb& antes) {
         const DmDb::ResultadoEntrada r = antes.entrar("caixa", "Caixa-1 senha");
         EXPECT_EQ(r.situacao, DmDb::Entrada::Reserva);
         std::string erro;
         EXPECT_FALSE(antes.Conectar(erro));
         EXPECT_EQ(erro, r.texto);
         EXPECT_FALSE(antes.session().isOpen());
         return Visto{0, r.texto};
       },
       comoOPrograma},
      {"the login window typed into at a station", true,
       [&](DmDb&) {
         ScopedEnv raiz("CORVANEX_ROOT", estacao.c_str());
         DmDb db;
         WindowFactory janelas;
         QtUi qtui(janelas);
         FrmLogin c(db, qtui);
         c.FormCreate();
         FrmLoginView v(c, qtui, nullptr);
         v.show();
         QApplication::setActiveWindow(&v);
         EXPECT_TRUE(QTest::qWaitForWindowActive(&v, testsupport::kWaitMs));
         v.findChild<QLineEdit*>("EdtLogin")->setFocus();
         FechaMensagens mensagens;
         testsupport::typeKeys("caixa\nCaixa-1 senha\n");
         // The operator stays at the login, to try again or to cancel.
         EXPECT_TRUE(v.isVisible());
         EXPECT_FALSE(c.bValidLogin);
         EXPECT_FALSE(c.terminarAplicacao);
         return Visto{0, mensagens.juntas()};
       },
       [](const std::string& msg) { return Visto{0, kErroAoConectarNaJanela + msg}; }},
  });
}

// The text names where the shop works and the one step that makes this server the primary.
TEST(ServidorReservaTexto, TheStandbysTextNamesThePrimaryAndThePromotion) {
  EXPECT_EQ(DmDb::msgServidorReserva("10.0.0.5:3306"),
            "Este servidor é a reserva de 10.0.0.5:3306 e só aceita leitura. Use o servidor principal ou, se ele "
            "parou de vez, promova esta reserva (scripts/dbserver.sh promote).");
}
