// Offscreen checks of the people and products windows' key handling and wiring.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QTableView>
#include <QTest>

#include "app/records/people_views.h"
#include "app/consulta_grade.h"
#include "app/grade_view.h"
#include "app/janelas.h"
#include "app/records/product_views.h"
#include "app/records/records_windows.h"
#include "app/window_factory.h"
#include "tests/app/records/records_fixture.h"
#include "tests/support/window_harness.h"

namespace {

void mostrar(QWidget& w) {
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

class RecordsWindowTest : public RecordsFixture {
 protected:
  QtUi qtui{janelas};
};

TEST_F(RecordsWindowTest, EnterOnThePersonSearchsGridGivesOk) {
  FrmPesCadastro c(*ctx, qtui);
  c.FormCreate();
  FrmPesCadastroView v(c, qtui, nullptr);
  mostrar(v);
  auto* grade = v.findChild<QTableView*>("DBGrid1");
  ASSERT_GT(c.qryModelo.rowCount(), 0);  // CONSUMIDOR FINAL
  grade->setFocus();
  grade->selectRow(0);
  QTest::keyClick(grade, Qt::Key_Return);
  EXPECT_FALSE(v.isVisible());
  EXPECT_EQ(v.result(), QDialog::Accepted);
  EXPECT_EQ(c.linhaEscolhida().text("NOME"), "CONSUMIDOR FINAL");
}

TEST_F(RecordsWindowTest, TheDownArrowInTheProductSearchsBoxMovesToTheGrid) {
  FrmPesProduto c(*ctx, qtui);
  c.FormCreate();
  FrmPesProdutoView v(c, qtui, nullptr);
  mostrar(v);
  auto* texto = v.findChild<QLineEdit*>("EdtTexto");
  EXPECT_EQ(QApplication::focusWidget(), texto);
  QTest::keyClick(texto, Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), v.findChild<QTableView*>("DBGrid1"));
  // Typing searches at once.
  texto->setFocus();
  QTest::keyClicks(texto, "zz");
  EXPECT_EQ(c.EdtTexto, "zz");
  EXPECT_EQ(c.textoConsulta.find("LIKE UPPER(?)") != std::string::npos, true);
}

// The price column of the product list, the stock list and the product search shows money, and
// every column is as wide as the texts it shows (not cut to its title) but never wider than the
// grid.
TEST_F(RecordsWindowTest, ThePriceColumnsShowMoneyAndEveryColumnFitsItsTextsWithinTheGrid) {
  const std::string longo(110, 'X');
  db->executarSql("insert into produto (produto_id, nItem, cProd, cEAN, DESCRICAO, xProd, PRECO, ativo) values "
                  "(880, '0', '880', '7891000100028', 'AAA PRECO', 'AAA PRECO " + longo + "', 1234.5, 'S')");
  db->executarSql("insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID) values "
                  "(880, curdate(), 1, 'PRODUTO_NO', '0')");
  const auto precos = [](QTableView* grade, QAbstractItemModel& modelo) {
    QStringList textos;
    auto* d = dynamic_cast<GradeDelegate*>(grade->itemDelegate());
    for (int coluna = 0; d && coluna < modelo.columnCount(); ++coluna)
      if (modelo.headerData(coluna, Qt::Horizontal).toString() == "Preço")
        for (int r = 0; r < modelo.rowCount(); ++r) textos << d->textoDaCelula(modelo.index(r, coluna));
    return textos;
  };
  const auto conferirLarguras = [](QTableView* grade, QAbstractItemModel& modelo) {
    auto* d = dynamic_cast<GradeDelegate*>(grade->itemDelegate());
    ASSERT_NE(d, nullptr);
    const int visivel = grade->viewport()->width();
    QFont negrito = grade->font();
    negrito.setBold(true);
    const QFontMetrics medida(negrito);
    for (int coluna = 0; coluna < modelo.columnCount(); ++coluna) {
      if (grade->isColumnHidden(coluna)) continue;
      const QString titulo = modelo.headerData(coluna, Qt::Horizontal).toString();
      SCOPED_TRACE(titulo.toStdString());
      const int largura = grade->columnWidth(coluna);
      EXPECT_LE(largura, visivel);
      for (int r = 0; r < modelo.rowCount(); ++r) {
        const QString texto = d->textoDaCelula(modelo.index(r, coluna));
        if (medida.horizontalAdvance(texto) + 4 > visivel) continue;  // cut by the grid's width
        EXPECT_GE(largura, medida.horizontalAdvance(texto)) << texto.toStdString();
      }
    }
  };
  {
    FrmVisProduto c(*ctx, qtui);
    c.FormCreate();
    FrmVisProdutoView v(c, qtui, nullptr);
    mostrar(v);
    EXPECT_TRUE(precos(v.findChild<QTableView*>("RxDBGrid1"), c.DtsModelo).contains("1.234,50"));
    conferirLarguras(v.findChild<QTableView*>("RxDBGrid1"), c.DtsModelo);
  }
  {
    FrmVisEstoque c(*ctx, qtui);
    c.FormCreate();
    FrmVisEstoqueView v(c, qtui, nullptr);
    mostrar(v);
    EXPECT_TRUE(precos(v.findChild<QTableView*>("RxDBGrid1"), c.DtsModelo).contains("1.234,50"));
    conferirLarguras(v.findChild<QTableView*>("RxDBGrid1"), c.DtsModelo);
  }
  {
    FrmPesProduto c(*ctx, qtui);
    c.FormCreate();
    FrmPesProdutoView v(c, qtui, nullptr);
    mostrar(v);
    QTest::keyClicks(v.findChild<QLineEdit*>("EdtTexto"), "AAA PRECO");
    EXPECT_EQ(precos(v.findChild<QTableView*>("DBGrid1"), c.qryModelo), QStringList{"1.234,50"});
    conferirLarguras(v.findChild<QTableView*>("DBGrid1"), c.qryModelo);
  }
}

// The typed "%" and "_" are the operator's wildcards; the apostrophe key does nothing in a search
// box, and the rest of what is typed is only a value.
TEST_F(RecordsWindowTest, TheProductSearchTakesTheTypedWildcardsAsTheyStand) {
  db->executarSql("insert into produto (produto_id, nItem, cProd, DESCRICAO, xProd, PRECO, ativo) values "
                  "(881, '0', '881', 'CAFE TORRADO 500G', 'CAFE TORRADO 500G', 18.9, 'S'), "
                  "(882, '0', '882', 'CAFE 250G', 'CAFE 250G', 9.9, 'S')");
  db->executarSql("insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID) values "
                  "(881, curdate(), 1, 'PRODUTO_NO', '0'), (882, curdate(), 1, 'PRODUTO_NO', '0')");
  struct Caso {
    const char* digitado;
    const char* naCaixa;
    QStringList achados;
  };
  const Caso casos[] = {
      {"caf%500", "caf%500", {"CAFE TORRADO 500G"}},
      {"caf_ 2", "caf_ 2", {"CAFE 250G"}},
      {"caf'%", "caf%", {"CAFE TORRADO 500G", "CAFE 250G"}},
      {"x'; drop table produto; --", "x; drop table produto; --", {}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.digitado);
    FrmPesProduto c(*ctx, qtui);
    c.FormCreate();
    FrmPesProdutoView v(c, qtui, nullptr);
    mostrar(v);
    ASSERT_EQ(QApplication::focusWidget(), v.findChild<QLineEdit*>("EdtTexto"));
    EXPECT_EQ(testsupport::typeKeys(k.digitado).text, k.naCaixa);
    QStringList nomes;
    for (int r = 0; r < c.qryModelo.rowCount(); ++r)
      nomes << consulta_grade::valor(c.qryModelo, r, "DESCRICAO").toString();
    EXPECT_EQ(nomes, k.achados);
    v.close();
  }
  EXPECT_EQ(scalar("select count(*) from produto where produto_id >= 881"), "2");
}

TEST_F(RecordsWindowTest, TheIssuersCrtShowsTheCsosnOrTheCstList) {
  for (int crt : {1, 3}) {
    SCOPED_TRACE(crt);
    db->session().exec("update emitente set CRT = " + std::to_string(crt) + " where nfe_emitente_id = 1");
    FrmCadProduto c(*ctx, qtui);
    c.FormCreate();
    FrmCadProdutoView v(c, qtui, nullptr);
    mostrar(v);
    EXPECT_EQ(v.findChild<QComboBox*>("edtCSON")->isVisibleTo(&v), crt == 1);
    EXPECT_EQ(v.findChild<QComboBox*>("edtCST")->isVisibleTo(&v), crt == 3);
    EXPECT_EQ(v.findChild<QLineEdit*>("edtAliquota")->isEnabled(), crt == 3);
    EXPECT_EQ(v.findChild<QPushButton*>("btnsaveGo")->isVisibleTo(&v), true);  // a new product
    v.findChild<QLineEdit*>("xProd")->setFocus();
    QTest::keyClicks(v.findChild<QLineEdit*>("xProd"), "Digitado");
    EXPECT_EQ(c.qryEditProduto.texto("xProd"), "Digitado");
    v.close();
  }
}

TEST_F(RecordsWindowTest, AtivarIsOfferedOnlyOnAnInactivePerson) {
  db->session().exec("insert into cadastro (CADASTRO_ID, NOME, CPF_CNPJ, CIDADE_ID, ATIVO) values "
                     "(20, 'Inativo', '', 1, 'N')");
  FrmPesCadastro c(*ctx, qtui);
  c.FormCreate();
  FrmPesCadastroView v(c, qtui, nullptr);
  mostrar(v);
  auto acoes = [&] {
    QMenu m;
    v.menuGrade(m);
    std::vector<std::string> out;
    for (QAction* a : m.actions()) out.push_back(a->text().toStdString());
    return out;
  };
  c.linhaAtual = 0;  // CONSUMIDOR FINAL, active
  EXPECT_TRUE(acoes().empty());
  c.estado = FrmPesCadastro::kDesativados;
  c.SpeedButton1Click();
  ASSERT_EQ(c.linhaEscolhida().text("NOME"), "Inativo");
  EXPECT_EQ(acoes(), std::vector<std::string>{"Ativar"});
}

}  // namespace

namespace {

// Opens each window through the factory, as its openers do, and closes it once shown; any message
// box that opens on the way is recorded and closed.
TEST_F(RecordsWindowTest, EveryWindowOpensThroughTheFactoryWithoutAnError) {
  registrarJanelasCadastros(janelas, *ctx);
  long long produto = 0;
  {
    FrmCadProduto e(*ctx, qtui);
    e.FormCreate();
    e.FormActivate();
    e.qryEditProduto.set("xProd", "Produto da janela");
    e.BtnGravarClick();
    produto = e.idproduto;
  }
  std::vector<std::string> mensagens;
  QTimer fechar;
  QObject::connect(&fechar, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (auto* m = qobject_cast<QMessageBox*>(w)) {
      mensagens.push_back(m->text().toStdString());
      m->done(0);
    } else if (w && w->isVisible()) {
      w->close();
    }
  });
  fechar.start(50);
  const std::pair<const char*, WindowArgs> janelasAbertas[] = {
      {janela::FrmVisCadastro, {}},
      {janela::FrmCadCadastro, {{"idcadastro", "0"}, {"tipoCadastro", "1"}}},
      {janela::FrmCadCadastro, {{"idcadastro", "1"}, {"tipoCadastro", "0"}}},
      {janela::FrmPesCadastro, {}},
      {janela::FrmVisCidade, {}},
      {janela::FrmVisCompraCadastro, {{"idcadastro", "1"}, {"lblCaptionForm", "Compras de : X"}}},
      {janela::FrmVisProduto, {}},
      {janela::FrmCadProduto, {{"idproduto", "0"}}},
      {janela::FrmCadProduto, {{"idproduto", std::to_string(produto)}}},
      {janela::FrmPesProduto, {}},
      {janela::FrmCadModifProduto, {{"idProdutoSai", std::to_string(produto)}}},
      {janela::FrmVisEstoque, {}},
      {janela::FrmVisHistoricoProduto, {{"produto_id", std::to_string(produto)}, {"DESCRICAO", "X"}}},
  };
  for (const auto& [nome, args] : janelasAbertas) {
    SCOPED_TRACE(nome);
    WindowResult r = janelas.abrir(nome, nullptr, args);
    // The city picker always ends with OK; the others were closed, which is Cancel.
    EXPECT_EQ(r.accepted, std::string(nome) == janela::FrmVisCidade);
  }
  EXPECT_TRUE(mensagens.empty()) << mensagens.front();
  // Closing an editor saves nothing.
  EXPECT_EQ(scalar("select count(*) from cadastro where CADASTRO_ID > 4"), "0");
}

}  // namespace
