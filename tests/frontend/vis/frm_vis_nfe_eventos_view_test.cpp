// The NF-e browser opened as the main window opens it (the window factory, real dialogs), a real
// right-click on a grid row choosing "Cancelar Nota " and "Carta de Correção", the answers typed
// into the real boxes, against the fake authority.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "app/janelas.h"
#include "app/qt_ui.h"
#include "frontend/fiscal_windows.h"
#include "frontend/vis/frm_vis_nfe_view.h"
#include "tests/frontend/vis/vis_nfe_fixture.h"
#include "tests/support/qt_app_environment.h"

namespace {

// The recipient's name an NF-e of the homologation environment carries.
constexpr const char* kNomeHomologacao = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

class VisNfeEventosJanelaTest : public VisNfeFixture {
 protected:
  // One step per dialog the operator meets, in order: each gets the modal widget on top and says
  // whether it was its dialog.
  using Passo = std::function<bool(QWidget*)>;

  // Opens the browser through the factory and plays `passos`; returns the texts of the message
  // boxes seen, in order.
  std::vector<std::string> jogar(std::vector<Passo> passos) {
    // The program's report preview, which the fiscal windows' printing shares.
    fctx->app.previewRelatorio = &preview;
    registrarJanelasFiscais(janelas, *fctx);
    QtUi qtui(janelas);
    std::vector<std::string> mensagens;
    size_t proximo = 0;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible()) return;
      if (auto* m = qobject_cast<QMessageBox*>(w); m && m->icon() != QMessageBox::Question) {
        // A message: its text kept, then OK.
        const std::string t = m->text().toStdString();
        if (m->property("lida").toBool()) return;
        mensagens.push_back(t);
        m->setProperty("lida", true);
        QTimer::singleShot(0, m, [m] { m->done(0); });
        return;
      }
      if (proximo < passos.size() && passos[proximo](w)) ++proximo;
    });
    vigia.start(25);
    qtui.openWindow(janela::FrmVisNFe, {});
    vigia.stop();
    EXPECT_EQ(proximo, passos.size()) << "steps not reached";
    return mensagens;
  }

  // The browser on top: row `linha` selected by a click, then a real right-click on it and the
  // menu's item `item` chosen.
  static Passo menu(int linha, const char* item) {
    return [linha, item](QWidget* w) {
      auto* v = dynamic_cast<FrmVisNFeView*>(w);
      if (!v) return false;
      auto* grade = v->findChild<QTableView*>("RxDBGrid1");
      const QRect r = grade->visualRect(grade->model()->index(linha, 1));
      QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, r.center());
      QTest::mousePress(grade->viewport(), Qt::RightButton, {}, r.center());
      QTest::mouseRelease(grade->viewport(), Qt::RightButton, {}, r.center());
      QContextMenuEvent e(QContextMenuEvent::Mouse, r.center(), grade->viewport()->mapToGlobal(r.center()));
      QApplication::sendEvent(grade->viewport(), &e);
      auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      EXPECT_NE(popup, nullptr);
      if (!popup) return true;
      QAction* escolhida = nullptr;
      for (QAction* a : popup->actions())
        if (a->text() == QString::fromUtf8(item)) escolhida = a;
      EXPECT_NE(escolhida, nullptr) << item;
      // Clicked in the menu after this tick, as the operator does, so the dialogs it opens run in
      // their own loops; the menu is deleted once it closes, and its items with it.
      if (!escolhida) {
        popup->close();
      } else {
        QTimer::singleShot(0, popup, [popup, escolhida] {
          const QPoint centro = popup->actionGeometry(escolhida).center();
          QTest::mouseMove(popup, centro);
          QTest::mouseClick(popup, Qt::LeftButton, {}, centro);
        });
      }
      return true;
    };
  }
  // The browser on top again: closed with "Sair".
  static Passo sair() {
    return [](QWidget* w) {
      auto* v = dynamic_cast<FrmVisNFeView*>(w);
      if (!v) return false;
      QTimer::singleShot(0, v->findChild<QToolButton*>("btnSair"), &QToolButton::click);
      return true;
    };
  }
  // A Yes/No question: its text and default button checked, then `sim` answered.
  static Passo pergunta(std::string texto, bool sim) {
    return [texto, sim](QWidget* w) {
      auto* m = qobject_cast<QMessageBox*>(w);
      if (!m || m->icon() != QMessageBox::Question) return false;
      EXPECT_EQ(m->text().toStdString(), texto);
      EXPECT_EQ(m->defaultButton()->text().toStdString(), "&Não");
      QPushButton* alvo = nullptr;
      for (QAbstractButton* b : m->buttons())
        if (b->text() == (sim ? "&Sim" : "&Não")) alvo = qobject_cast<QPushButton*>(b);
      QTimer::singleShot(0, alvo, &QPushButton::click);
      return true;
    };
  }
  // An input box: its prompt and proposal checked, `valor` typed over it, OK.
  static Passo caixa(std::string prompt, std::string proposta, std::string valor) {
    return [prompt, proposta, valor](QWidget* w) {
      auto* d = qobject_cast<QInputDialog*>(w);
      if (!d) return false;
      EXPECT_EQ(d->labelText().toStdString(), prompt);
      EXPECT_EQ(d->textValue().toStdString(), proposta) << prompt;
      if (auto* linha = d->findChild<QLineEdit*>(); linha && linha->isVisible()) {
        linha->selectAll();
        QTest::keyClick(linha, Qt::Key_Delete);
        QTest::keyClicks(linha, QString::fromStdString(valor));
      } else if (auto* texto = d->findChild<QPlainTextEdit*>()) {
        texto->selectAll();
        QTest::keyClick(texto, Qt::Key_Delete);
        QTest::keyClicks(texto, QString::fromStdString(valor));
      }
      QTimer::singleShot(0, d, &QInputDialog::accept);
      return true;
    };
  }
};

TEST_F(VisNfeEventosJanelaTest, ARightClickCancelsTheRowsOwnNoteAfterTheConfirmationAndAJustificationTypedAgain) {
  const Arquivo a = notaEmArquivo(101);
  linha(1, 101, "2026-01-05", "S", a.chave, 1, 250);
  emDocs(a);
  autorizadaNaConsulta("135260000000777");
  respostaEventos();
  const auto mensagens = jogar({
      menu(0, "Cancelar Nota "),
      pergunta("Cancelar na SEFAZ a NF-e nº 101 de " + std::string(kNomeHomologacao) + ", valor R$ 250,00? O cancelamento não pode ser "
               "desfeito.",
               true),
      caixa("Justificativa", "", "curta"),
      caixa("Justificativa", "curta", "Venda desfeita a pedido do cliente"),
      sair(),
  });
  ASSERT_EQ(mensagens.size(), 2u);
  EXPECT_EQ(mensagens[0], "A justificativa deve ter de 15 a 255 caracteres (digitados: 5).");
  EXPECT_EQ(mensagens[1].rfind("Cancelamento homologado, protocolo 3", 0), 0u) << mensagens[1];
  EXPECT_EQ(coluna(1, "EMITIDA"), "C");
  const auto eventos = pedidos("/ws/evento");
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_NE(eventos[0].checks.message.find("<xJust>Venda desfeita a pedido do cliente</xJust>"), std::string::npos);
  EXPECT_NE(eventos[0].checks.message.find("<idLote>1</idLote>"), std::string::npos);
}

TEST_F(VisNfeEventosJanelaTest, ARightClickSendsACorrectionLetterTypedIntoTheBoxOfSeveralLines) {
  const Arquivo a = notaEmArquivo(101);
  linha(1, 101, "2026-01-05", "S", a.chave);
  respostaEventos();
  const std::string correcao = "Endereco do destinatario corrigido para Rua Nova, 10";
  const auto mensagens = jogar({
      menu(0, "Carta de Correção"),
      caixa("Chave da NF-e", a.chave, a.chave),
      caixa("Identificador de controle do Lote de envio do Evento", "1", "1"),
      caixa("CNPJ ou o CPF do autor do Evento", "11222333000181", "11222333000181"),
      caixa("Sequencial do evento para o mesmo tipo de evento", "1", "1"),
      caixa("Correção a ser considerada", "", correcao),
      sair(),
  });
  ASSERT_EQ(mensagens.size(), 1u) << testing::PrintToString(mensagens);
  EXPECT_EQ(mensagens.back().rfind("Carta de correção registrada, sequência 1, protocolo 3", 0), 0u)
      << testing::PrintToString(mensagens);
  const auto eventos = pedidos("/ws/evento");
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_NE(eventos[0].checks.message.find("<xCorrecao>" + correcao + "</xCorrecao>"), std::string::npos);
  EXPECT_EQ(preview.shown.size(), 1u);
}

}  // namespace
