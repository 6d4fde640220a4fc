// The duplicity repair chosen on the NFC-e list as the operator chooses it (the list opened by the
// window factory, a real right-click on a row, "Duplicidade"), against the fake authority that
// keeps state: the signed note after the issuer's last number asked about by its key, sent only
// when the authority does not know it, and its outcome recorded once on one row.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <functional>

#include "app/janelas.h"
#include "app/qt_ui.h"
#include "frontend/fiscal_windows.h"
#include "frontend/vis/frm_vis_nfce_view.h"
#include "platform/text.h"
#include "tests/frontend/vis/vis_nfce_fixture.h"
#include "tests/support/sefaz_checks.h"
#include "tests/support/qt_app_environment.h"

namespace {

using testsupport::FakeSefaz;

using visnfce::digest;

// The key of another note of the same issuer, model, series and number (another numeric code).
std::string outraChaveDoNumero(const std::string& chave) {
  return visnfce::comDigito(chave.substr(0, 35) + (chave[35] == '9' ? "1" : "9") + chave.substr(36, 7));
}

class DuplicidadeJanelaTest : public visnfce::VisNfceAutoridadeFixture {
 protected:
  void SetUp() override {
    VisNfceAutoridadeFixture::SetUp();
    fctx->app.previewRelatorio = &preview;
    registrarJanelasFiscais(janelas, *fctx);
  }

  // Opens the list through the factory, right-clicks its first row and chooses "Duplicidade";
  // when the list stays open, closes it with "Sair". Returns the texts of the messages shown.
  std::vector<std::string> duplicidade() {
    QtUi qtui(janelas);
    std::vector<std::string> mensagens;
    bool escolhido = false;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible()) return;
      if (auto* m = qobject_cast<QMessageBox*>(w)) {
        if (m->property("lida").toBool()) return;
        mensagens.push_back(m->text().toStdString());
        m->setProperty("lida", true);
        QTimer::singleShot(0, m, [m] { m->done(0); });
        return;
      }
      auto* v = dynamic_cast<FrmVisNFCeView*>(w);
      if (!v) return;
      if (escolhido) {
        QTimer::singleShot(0, v->findChild<QToolButton*>("btnSair"), &QToolButton::click);
        return;
      }
      escolhido = true;
      auto* grade = v->findChild<QTableView*>("RxDBGrid1");
      const QRect r = grade->visualRect(grade->model()->index(0, 1));
      QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, r.center());
      QTest::mousePress(grade->viewport(), Qt::RightButton, {}, r.center());
      QTest::mouseRelease(grade->viewport(), Qt::RightButton, {}, r.center());
      QContextMenuEvent e(QContextMenuEvent::Mouse, r.center(), grade->viewport()->mapToGlobal(r.center()));
      QApplication::sendEvent(grade->viewport(), &e);
      auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      EXPECT_NE(popup, nullptr);
      if (!popup) return;
      QAction* item = nullptr;
      for (QAction* a : popup->actions())
        if (a->text() == "Duplicidade") item = a;
      EXPECT_NE(item, nullptr);
      // Clicked in the menu after this tick, as the operator does, so the dialogs it opens run in
      // their own loops; the menu is deleted once it closes, and its items with it.
      if (!item) {
        popup->close();
      } else {
        QTimer::singleShot(0, popup, [popup, item] {
          const QPoint centro = popup->actionGeometry(item).center();
          QTest::mouseMove(popup, centro);
          QTest::mouseClick(popup, Qt::LeftButton, {}, centro);
        });
      }
    });
    vigia.start(25);
    qtui.openWindow(janela::FrmVisNFCe, {});
    vigia.stop();
    EXPECT_TRUE(escolhido);
    return mensagens;
  }

  std::string linhaDaChave(const std::string& chave, const std::string& c) {
    return scalar("select coalesce(max(" + c + "), '') from nfe_dados where CHAVENFE = '" + chave + "'");
  }
};

TEST_F(DuplicidadeJanelaTest, TheSignedNoteAfterTheLastNumberIsSettledOnceWhateverTheAuthorityHeard) {
  enum class Fim {
    autorizada,
    recusada,
    incerta,         // asked about, nobody knows: nothing recorded, nothing sent
    enviadaIncerta,  // sent, nobody knows: its row 'N' with the key
  };
  const struct Caso {
    const char* nome;
    // What the authority knew or suffers before the repair; gets the note's key and digest.
    std::function<void(const std::string&, const std::string&)> antes;
    Fim fim;
    int envios;  // batches that carried the note's key
  } casos[] = {
      {"authorised earlier by another station", [this](const std::string& k, const std::string& d) { sefaz.authorise(k, d); },
       Fim::autorizada, 0},
      {"never received", [](const std::string&, const std::string&) {}, Fim::autorizada, 1},
      {"never received, the reply to the send lost",
       [this](const std::string&, const std::string&) { sefaz.inject(FakeSefaz::Fault::http500); }, Fim::autorizada,
       1},
      // The query answers 217 once for a note it holds: the re-dated version sent meets 204, and the
      // version the authority holds is the one recorded and filed.
      {"authorised earlier, the query lagging once",
       [this](const std::string& k, const std::string& d) {
         sefaz.authorise(k, d);
         sefaz.inject(FakeSefaz::Fault::lagging, FakeSefaz::Service::query);
       },
       Fim::autorizada, 1},
      {"its number authorised under another key",
       [this](const std::string& k, const std::string& d) { sefaz.authorise(outraChaveDoNumero(k), d); }, Fim::recusada,
       1},
      {"never received, then the reply and the query lost",
       [this](const std::string&, const std::string&) {
         sefaz.inject(FakeSefaz::Fault::http500);
         sefaz.inject(FakeSefaz::Fault::http500, FakeSefaz::Service::queryOfAuthorised);
         sefaz.inject(FakeSefaz::Fault::http500, FakeSefaz::Service::queryOfAuthorised);
       },
       Fim::enviadaIncerta, 1},
      {"the query down",
       [this](const std::string&, const std::string&) {
         sefaz.inject(FakeSefaz::Fault::http500, FakeSefaz::Service::query);
       },
       Fim::incerta, 0},
  };
  // Each case a number of its own: the authority remembers every note of the run.
  int numero = 120;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    numero += 10;
    const std::string n = std::to_string(numero);
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "arquivolog"});
    std::filesystem::remove_all(raiz / "Docs");
    db->executarSql("update nfe_info set NUMERO = ? where MODELO = 65", {numero - 1});
    clock.set(platform::DateTime(2026, 1, 12, 15, 30, 0));
    const std::string k = notaArquivada(numero, false);
    // The issuer's last recorded sale, the row the operator right-clicks.
    linha(50, numero - 1, "S", "");
    const auto arquivo = raiz / "Docs" / (k + "-nfe.xml");
    const std::string assinada = testsupport::readFile(arquivo);
    const std::string digestAssinada = digest(assinada);
    ASSERT_FALSE(digestAssinada.empty());
    c.antes(k, digestAssinada);
    // The repair runs a minute later: a version sent now is re-dated and signed again.
    clock.set(platform::DateTime(2026, 1, 12, 15, 31, 0));
    const size_t impressos = preview.shown.size();

    const auto mensagens = duplicidade();

    EXPECT_EQ(sefaz.sends(k), c.envios);
    EXPECT_EQ(sefaz.pendingFaults(), 0u);
    if (c.fim == Fim::incerta || c.fim == Fim::enviadaIncerta) {
      ASSERT_EQ(mensagens.size(), 1u);
      EXPECT_EQ(mensagens[0].rfind("A SEFAZ não respondeu; a venda nº " + n +
                                       " ficou pendente. O gerente confirma em NFC-e → Transmitir para SEFAZ.\nDetalhes: "
                                       "chave " +
                                       k + ": ",
                                   0),
                0u)
          << mensagens[0];
      const bool enviada = c.fim == Fim::enviadaIncerta;
      EXPECT_EQ(scalar("select count(*) from nfe_dados where CHAVENFE = '" + k + "'"), enviada ? "1" : "0");
      if (enviada) {
        EXPECT_EQ(linhaDaChave(k, "EMITIDA"), "N");
        EXPECT_EQ(linhaDaChave(k, "PROTOCOLO"), "");
      }
      EXPECT_EQ(scalar("select NUMERO from nfe_info where MODELO = 65"), enviada ? n : std::to_string(numero - 1));
      // The version found stays where it was; a re-dated one sent went under a name of its own.
      EXPECT_EQ(testsupport::readFile(arquivo), assinada);
      EXPECT_EQ(preview.shown.size(), impressos);
      continue;
    }
    // One row of the note, whatever happened.
    EXPECT_EQ(scalar("select count(*) from nfe_dados where CHAVENFE = '" + k + "'"), "1");
    EXPECT_EQ(scalar("select NUMERO from nfe_info where MODELO = 65"), n);
    if (c.fim == Fim::recusada) {
      ASSERT_EQ(mensagens.size(), 1u);
      EXPECT_EQ(mensagens[0].rfind("A SEFAZ recusou a nota " + n + ": 539 - ", 0), 0u) << mensagens[0];
      EXPECT_NE(mensagens[0].find(outraChaveDoNumero(k)), std::string::npos) << mensagens[0];
      EXPECT_EQ(linhaDaChave(k, "EMITIDA"), "E");
      EXPECT_EQ(linhaDaChave(k, "PROTOCOLO"), "");
      EXPECT_TRUE(autorizacoes(k).empty());
      // The version found stays where it was.
      EXPECT_EQ(testsupport::readFile(arquivo), assinada);
      EXPECT_EQ(preview.shown.size(), impressos);
      continue;
    }
    EXPECT_TRUE(mensagens.empty()) << testing::PrintToString(mensagens);
    const auto a = autorizacoes(k);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(linhaDaChave(k, "EMITIDA"), "S");
    EXPECT_EQ(linhaDaChave(k, "PROTOCOLO"), a[0].nProt);
    const std::string salvo = testsupport::readFile(arquivo);
    const auto erros =
        testsupport::validateAgainst(salvo, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/procNFe_v4.00.xsd");
    EXPECT_TRUE(erros.empty()) << erros.front();
    // The processed note is the version the authority authorised, its digest the protocol's.
    EXPECT_NE(salvo.find("<digVal>" + a[0].digVal + "</digVal>"), std::string::npos);
    EXPECT_EQ(digest(salvo), a[0].digVal);
    // A note the authority held before the repair is filed in the version found, never re-dated.
    if (c.envios == 0 || std::string(c.nome).find("lagging") != std::string::npos) {
      EXPECT_EQ(a[0].digVal, digestAssinada);
    }
    // The receipt printed, the list closed.
    EXPECT_EQ(preview.shown.size(), impressos + 1);
  }
}

TEST_F(DuplicidadeJanelaTest, ASaleLeftUnsettledWithTheKeyIsSettledOnItsOwnRow) {
  db->executarSql("update nfe_info set NUMERO = 122 where MODELO = 65");
  const std::string k = notaArquivada(123, false);
  // The point of sale recorded the sale and its key, and never learnt the outcome.
  linha(60, 123, "N", k);
  sefaz.authorise(k, digest(testsupport::readFile(raiz / "Docs" / (k + "-nfe.xml"))));
  EXPECT_TRUE(duplicidade().empty());
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "1");
  EXPECT_EQ(coluna(60, "EMITIDA"), "S");
  EXPECT_EQ(coluna(60, "PROTOCOLO"), autorizacoes(k).at(0).nProt);
  EXPECT_EQ(sefaz.sends(k), 0);
}

}  // namespace
