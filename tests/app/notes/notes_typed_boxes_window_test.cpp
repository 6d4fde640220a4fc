// The note window's number and date boxes typed key by key as an operator types them: pt-BR texts
// accepted, everything else refused with one message naming the box's caption, the focus kept on
// that box, and nothing written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/notes/note_views.h"
#include "app/notes/notes_windows.h"
#include "app/qt_ui.h"
#include "tests/app/notes/notes_fixture.h"
#include "tests/support/message_boxes.h"
#include "tests/support/window_harness.h"
#include "tests/support/waits.h"

namespace {

class NotesTypedBoxesTest : public NotesFixture {
 protected:
  QtUi qtui{janelas};
  std::unique_ptr<FrmCadNotaSaida> c;
  std::unique_ptr<FrmCadNotaSaidaView> v;
  long long parafuso = 0;
  // The product chosen (its look-ups have tests of their own), the window showing it.
  void escolher() {
    v->rodar([this] { c->escolherProduto(*c->dmNota.produtoPorId(parafuso)); });
  }

  void SetUp() override {
    NotesFixture::SetUp();
    parafuso = produto("PARAFUSO", "7890000000011", 10, 4);
    c = std::make_unique<FrmCadNotaSaida>(*ctx, qtui);
    c->FormCreate();
    prepararNotaSaida(*c, {{"novo", "1"}, {"gera", "0"}, {"tiponota", "-1"}});
    v = std::make_unique<FrmCadNotaSaidaView>(*c, qtui, nullptr);
    v->show();
    QApplication::setActiveWindow(v.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get(), testsupport::kWaitMs));
  }
  void TearDown() override {
    c->cancelar();
    v->rodar([] {});
    v.reset();
    c.reset();
    NotesFixture::TearDown();
  }
  QLineEdit* caixa(const char* nome) { return v->findChild<QLineEdit*>(nome); }
  // The window active again, as it is once a message box it showed is closed.
  void ativar() {
    QApplication::setActiveWindow(v.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get(), testsupport::kWaitMs));
  }
  // Replaces the focused box's text by typing, as the operator selects it and types over it.
  static void digitar(const QString& texto) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    testsupport::typeKeys(texto);
  }
};

TEST_F(NotesTypedBoxesTest, TheItemBoxesTakePtBrNumbersAndRefuseTheRestNamingTheirCaption) {
  struct Caso {
    const char* qtd;
    const char* valor;
    std::string mensagem;      // empty: the item is added
    const char* foco;          // the box that keeps the focus after a refusal
    double quantidade, preco;  // of the item added
  } casos[] = {
      {"1,5", "1.234,50", "", nullptr, 1.5, 1234.5},
      {"2", "0,3456", "", nullptr, 2, 0.3456},
      {"abc", "10,00", "qtd: valor inválido: 'abc'", "edtqtd", 0, 0},
      {"2.5", "10,00", "qtd: valor inválido: '2.5'", "edtqtd", 0, 0},
      {"1.2.3", "10,00", "qtd: valor inválido: '1.2.3'", "edtqtd", 0, 0},
      {"", "10,00", "qtd: valor inválido: ''", "edtqtd", 0, 0},
      {"-3", "10,00", FrmCadNotaSaida::kMsgQtdZero, nullptr, 0, 0},
      // A bar code scanned into the quantity box is no quantity.
      {"17891000100028", "10,00", FrmCadNotaSaida::kMsgQtdLimite, nullptr, 0, 0},
      {"1.000.000", "10,00", FrmCadNotaSaida::kMsgQtdLimite, nullptr, 0, 0},
      {"1", "10,5,0", "Valor: valor inválido: '10,5,0'", "edtvalorunit", 0, 0},
      {"1", "10.000.000,00", FrmCadNotaSaida::kMsgValorLimite, nullptr, 0, 0},
      {"1", "1.000.000.000.000.000", "Valor: valor inválido: '1.000.000.000.000.000'", "edtvalorunit", 0, 0},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.qtd) + " x " + k.valor);
    const std::string chave = std::to_string(c->chaveItens());
    const std::string antes = venda_temp(chave);
    ativar();
    escolher();
    caixa("edtqtd")->setFocus();
    digitar(k.qtd);
    caixa("edtvalorunit")->setFocus();
    digitar(k.valor);
    testsupport::MessageBoxes caixas;
    QTest::mouseClick(v->findChild<QPushButton*>("btnInserirProd"), Qt::LeftButton);
    if (k.mensagem.empty()) {
      EXPECT_TRUE(caixas.texts.empty());
      ASSERT_EQ(venda_temp(chave), std::to_string(std::stoi(antes) + 1));
      const ItemVendaTemp& item = c->itens().back();
      EXPECT_DOUBLE_EQ(item.QUANTIDADE, k.quantidade);
      EXPECT_DOUBLE_EQ(item.VALORUNIT, k.preco);
      continue;
    }
    EXPECT_EQ(caixas.texts, std::vector<std::string>{k.mensagem});
    EXPECT_EQ(venda_temp(chave), antes);
    if (k.foco) {
      EXPECT_EQ(v->focusWidget(), caixa(k.foco));
    }
  }
}

TEST_F(NotesTypedBoxesTest, ADateThatDoesNotExistIsRefusedNamingItsBoxAndNothingIsSaved) {
  escolher();
  QTest::mouseClick(v->findChild<QPushButton*>("btnInserirProd"), Qt::LeftButton);
  ASSERT_EQ(c->itens().size(), 1u);
  const std::string notas = scalar("select count(*) from nota");
  ativar();
  for (const auto& [nome, texto, mensagem] : {
           std::tuple{"DBDateEdit1", "31/02/2027", "Data: data inválida: '31/02/2027'"},
           std::tuple{"DBDateEdit1", "2027-03-15", "Data: data inválida: '2027-03-15'"},
           std::tuple{"DBDateEdit2", "15/13/2027", "Data de Saída: data inválida: '15/13/2027'"},
       }) {
    SCOPED_TRACE(texto);
    caixa(nome)->setFocus();
    digitar(texto);
    testsupport::MessageBoxes caixas;
    QTest::mouseClick(v->findChild<QPushButton*>("btnGravar"), Qt::LeftButton);
    EXPECT_EQ(caixas.texts, std::vector<std::string>{mensagem});
    EXPECT_EQ(v->focusWidget(), caixa(nome));
    EXPECT_EQ(scalar("select count(*) from nota"), notas);
    ativar();
    digitar("15/12/2026");
  }
  // Both dates as typed, once they exist.
  testsupport::MessageBoxes caixas;
  QTest::mouseClick(v->findChild<QPushButton*>("btnGravar"), Qt::LeftButton);
  EXPECT_EQ(scalar("select DATA from nota order by NOTA_ID desc limit 1"), "2026-12-15");
  EXPECT_EQ(scalar("select DATA_SAIDA from nota order by NOTA_ID desc limit 1"), "2026-12-15");
}

}  // namespace
