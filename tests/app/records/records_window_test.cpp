// Offscreen checks of the people and products windows' key handling and wiring.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "app/records/people_views.h"
#include "app/consulta_grade.h"
#include "app/grade_view.h"
#include "app/janelas.h"
#include "app/records/consulta_cep.h"
#include "app/records/product_views.h"
#include "app/records/records_windows.h"
#include "app/window_factory.h"
#include "fiscal/vocabulary/fyxo_validador.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "tests/app/records/records_fixture.h"
#include "tests/support/message_boxes.h"
#include "tests/support/window_harness.h"
#include "tests/support/waits.h"

namespace {

void mostrar(QWidget& w) {
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testsupport::kWaitMs));
}

class RecordsWindowTest : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    ctx->validarIE = [](const std::string& ie, const std::string& uf) {
      return fiscal::FyxoValidador::ValidarIE(ie, uf);
    };
    ctx->conferirGTIN = [](const std::string& gtin) { return fiscal::FalhaGTIN(gtin); };
  }
  QtUi qtui{janelas};
};

// The texts of the message boxes `acao` opened, each closed as it appeared.
template <class F>
std::vector<std::string> mensagensDe(F&& acao) {
  std::vector<std::string> mensagens;
  QTimer fechar;
  QObject::connect(&fechar, &QTimer::timeout, [&] {
    if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      mensagens.push_back(m->text().toStdString());
      m->done(0);
    }
  });
  fechar.start(20);
  acao();
  fechar.stop();
  return mensagens;
}

void digitar(QWidget& janela, const char* caixa, const QString& texto) {
  auto* e = janela.findChild<QLineEdit*>(caixa);
  ASSERT_NE(e, nullptr) << caixa;
  e->setFocus();
  QTest::keyClicks(e, texto);
}

void clicar(QWidget& janela, const char* botao) {
  auto* b = janela.findChild<QAbstractButton*>(botao);
  ASSERT_NE(b, nullptr) << botao;
  QTest::mouseClick(b, Qt::LeftButton);
}

// Two stations open a new person at once: both editors show the same code, the one the table
// would hand out next. Each save takes the id the database gives at that moment, so both people
// are stored, under ids of their own, with no message; the second station's editor holds its id.
// A code that is not the suggestion (the operator's) is written as it stands and refused when it
// exists.
TEST_F(RecordsWindowTest, TwoStationsSavingANewPersonAtOnceBothStoreItUnderIdsOfTheirOwn) {
  DmDb db2;
  DmCadastro dmCadastro2(db2);
  AppContext ctx2{db2, usuario, clock, janelas};
  ctx2.dmCadastro = &dmCadastro2;
  FrmCadCadastro segunda(ctx2, qtui);
  segunda.FormCreate();
  FrmCadCadastroView v(segunda, qtui, nullptr);
  mostrar(v);
  FrmCadCadastro primeira(*ctx, qtui);
  primeira.FormCreate();
  FrmCadCadastroView v1(primeira, qtui, nullptr);
  mostrar(v1);
  const long long mostrado = segunda.idcadastro;
  ASSERT_EQ(primeira.idcadastro, mostrado);
  EXPECT_EQ(v.findChild<QLineEdit*>("CADASTRO_ID")->text().toLongLong(), mostrado);
  digitar(v1, "NOME", "Primeira Estacao");
  EXPECT_EQ(mensagensDe([&] { clicar(v1, "BtnGravar"); }), std::vector<std::string>{});

  mostrar(v);
  digitar(v, "NOME", "Segunda Estacao");
  EXPECT_EQ(mensagensDe([&] { clicar(v, "BtnGravar"); }), std::vector<std::string>{});
  EXPECT_FALSE(v.isVisible());
  EXPECT_EQ(segunda.modalResult, ModalResult::Ok);
  EXPECT_NE(segunda.idcadastro, primeira.idcadastro);
  EXPECT_EQ(scalar("select group_concat(concat(CADASTRO_ID, ':', NOME) order by CADASTRO_ID) from cadastro "
                   "where CADASTRO_ID > 4"),
            std::to_string(primeira.idcadastro) + ":Primeira Estacao," + std::to_string(segunda.idcadastro) +
                ":Segunda Estacao");

  FrmCadCadastro terceira(*ctx, qtui);
  terceira.FormCreate();
  FrmCadCadastroView v3(terceira, qtui, nullptr);
  mostrar(v3);
  terceira.qryEditCadastro.set("CADASTRO_ID", std::to_string(primeira.idcadastro));
  digitar(v3, "NOME", "Terceira");
  EXPECT_EQ(mensagensDe([&] { clicar(v3, "BtnGravar"); }),
            std::vector<std::string>{"Código: o número " + std::to_string(primeira.idcadastro) + " já existe"});
  EXPECT_TRUE(v3.isVisible());
  EXPECT_EQ(scalar("select count(*) from cadastro where NOME = 'Terceira'"), "0");
}

// The same with products, whose code and reference show the suggested id: each product is stored
// under the id the database gives it, and its code and reference follow that id unless the
// operator typed them.
TEST_F(RecordsWindowTest, TwoStationsSavingANewProductAtOnceBothStoreItAndItsCodeFollowsItsId) {
  DmDb db2;
  DmProduto dmProduto2(db2, clock);
  AppContext ctx2{db2, usuario, clock, janelas};
  ctx2.dmProduto = &dmProduto2;
  FrmCadProduto primeira(*ctx, qtui), segunda(ctx2, qtui);
  primeira.FormCreate();
  segunda.FormCreate();
  FrmCadProdutoView v1(primeira, qtui, nullptr), v2(segunda, qtui, nullptr);
  mostrar(v1);
  mostrar(v2);
  for (FrmCadProduto* e : {&primeira, &segunda}) {
    preencherFiscal(*e);
    ASSERT_TRUE(e->digitar("PRECO", "9,9"));
  }
  ASSERT_EQ(primeira.idproduto, segunda.idproduto);
  EXPECT_EQ(v2.findChild<QLineEdit*>("cProd")->text().toLongLong(), segunda.idproduto);

  mostrar(v1);
  v1.findChild<QLineEdit*>("cProd")->selectAll();  // the operator types over the code shown
  digitar(v1, "cProd", "A5");
  digitar(v1, "xProd", "ARROZ 5KG");
  EXPECT_EQ(mensagensDe([&] { clicar(v1, "BtnGravar"); }), std::vector<std::string>{});
  mostrar(v2);
  digitar(v2, "xProd", "FEIJAO 1KG");
  EXPECT_EQ(mensagensDe([&] { clicar(v2, "BtnGravar"); }), std::vector<std::string>{});
  EXPECT_FALSE(v2.isVisible());
  EXPECT_NE(segunda.idproduto, primeira.idproduto);
  const std::string p1 = std::to_string(primeira.idproduto), p2 = std::to_string(segunda.idproduto);
  EXPECT_EQ(scalar("select group_concat(concat_ws('|', produto_id, cProd, xPed, xProd) order by produto_id) "
                   "from produto where produto_id > 5"),
            p1 + "|A5|" + p1 + "|ARROZ 5KG," + p2 + "|" + p2 + "|" + p2 + "|FEIJAO 1KG");
  // Each save's stock movement names its own product.
  EXPECT_EQ(scalar("select group_concat(PRODUTO_ID order by PRODUTO_ID) from movimento_estoque"), p1 + "," + p2);
}

// The person editor's two ways to a city, the "Município" list and the "..." picker, set the same
// city: its id in the record and its name, state, IBGE code and country in the boxes. The picker
// chooses with Enter on its list and with a double-click.
TEST_F(RecordsWindowTest, TheMunicipioListAndTheCityPickerSetTheSameCity) {
  registrarJanelasCadastros(janelas, *ctx);
  const std::string campinas = scalar("select CIDADE_ID from cidades where COD_IBGE_CIDADE = 3509502");
  const auto caixas = [](QWidget& v) {
    QStringList t;
    for (const char* n : {"EdtCidade", "EdtUf", "edtCodCidade", "edtPais", "edtCodPais"})
      t << v.findChild<QLineEdit*>(n)->text();
    return t;
  };
  const QStringList esperado{"Campinas", "SP", "3509502", "BRASIL", "1058"};
  {
    FrmCadCadastro c(*ctx, qtui);
    c.FormCreate();
    FrmCadCadastroView v(c, qtui, nullptr);
    mostrar(v);
    auto* municipio = v.findChild<QComboBox*>("CIDADE_ID");
    const int linha = municipio->findData(QVariant(QString::fromStdString(campinas).toLongLong()));
    ASSERT_GE(linha, 1);
    municipio->setFocus();
    municipio->setCurrentIndex(linha - 1);
    QTest::keyClick(municipio, Qt::Key_Down);  // the operator moves onto Campinas
    EXPECT_EQ(c.qryEditCadastro.texto("CIDADE_ID"), campinas);
    EXPECT_EQ(caixas(v), esperado);
  }
  for (const bool duploClique : {false, true}) {
    SCOPED_TRACE(duploClique ? "double-click" : "Enter");
    FrmCadCadastro c(*ctx, qtui);
    c.FormCreate();
    FrmCadCadastroView v(c, qtui, nullptr);
    mostrar(v);
    bool escolheu = false;
    QTimer espera;
    QObject::connect(&espera, &QTimer::timeout, [&] {
      QWidget* picker = QApplication::activeModalWidget();
      if (!picker || !picker->isVisible() || !picker->findChild<QLineEdit*>("edtCidade")) return;
      espera.stop();
      QApplication::setActiveWindow(picker);
      auto* filtro = picker->findChild<QLineEdit*>("edtCidade");
      filtro->setFocus();
      QTest::keyClicks(filtro, "Campinas");
      QTest::keyClick(filtro, Qt::Key_Return);
      auto* grade = picker->findChild<QTableView*>("RxDBGrid1");
      grade->setFocus();
      if (duploClique) {
        // The operator stands on another city, then double-clicks Campinas, the first row: a press
        // and release, then the second press that the window system turns into a double-click.
        // The point is in the first column shown (the list hides its key column).
        grade->setCurrentIndex(grade->model()->index(1, 0));
        int coluna = 0;
        while (coluna < grade->model()->columnCount() && grade->isColumnHidden(coluna)) ++coluna;
        const QPoint p = grade->visualRect(grade->model()->index(0, coluna)).center();
        ASSERT_EQ(grade->indexAt(p).row(), 0);
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, p);
      } else {
        grade->setCurrentIndex(grade->model()->index(0, 0));
        QTest::keyClick(grade, Qt::Key_Return);
      }
      escolheu = !picker->isVisible();
      if (!escolheu) testsupport::requestClose(picker);
    });
    espera.start(20);
    QTest::mouseClick(v.findChild<QAbstractButton*>("btnCidade"), Qt::LeftButton);
    EXPECT_TRUE(escolheu);
    EXPECT_EQ(c.qryEditCadastro.texto("CIDADE_ID"), campinas);
    EXPECT_EQ(caixas(v), esperado);
    EXPECT_EQ(v.findChild<QComboBox*>("CIDADE_ID")->currentData().toString().toStdString(), campinas);
  }
}

// A postal-code service that does not answer.
struct CepForaDoAr : ConsultaCEP {
  int chamadas = 0;
  std::vector<EnderecoCEP> BuscarPorCEP(const std::string&) override {
    ++chamadas;
    throw std::runtime_error("O serviço de CEP não respondeu");
  }
};

// The look-up runs when the operator leaves the CEP box; its failure is said beside the box, naming
// the field, and takes no keyboard, so the address typed next lands where the focus is.
TEST_F(RecordsWindowTest, ACepLookUpFailureNamesTheFieldAndTheNextKeysReachTheFocusedBox) {
  CepForaDoAr cep;
  ctx->consultaCEP = &cep;
  FrmCadCadastro c(*ctx, qtui);
  c.FormCreate();
  FrmCadCadastroView v(c, qtui, nullptr);
  mostrar(v);
  v.findChild<QLineEdit*>("CEP")->setFocus();
  const auto digitado = testsupport::typeKeys("01310100\tRua Augusta", 0);
  EXPECT_EQ(digitado.startedIn, v.findChild<QLineEdit*>("CEP"));
  EXPECT_EQ(digitado.endedIn, v.findChild<QLineEdit*>("LOGRADOURO"));
  EXPECT_EQ(digitado.text, "01310100");
  EXPECT_EQ(cep.chamadas, 1);
  auto* aviso = v.findChild<QLabel*>("avisoCEP");
  ASSERT_NE(aviso, nullptr);
  EXPECT_TRUE(aviso->isVisible());
  EXPECT_EQ(aviso->text().toStdString(), "CEP: O serviço de CEP não respondeu");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(QApplication::activeWindow(), &v);
  EXPECT_EQ(v.findChild<QLineEdit*>("LOGRADOURO")->text(), "Rua Augusta");
  EXPECT_EQ(c.qryEditCadastro.texto("LOGRADOURO"), "Rua Augusta");
  EXPECT_EQ(c.qryEditCadastro.texto("CEP"), "01310100");
  ctx->consultaCEP = nullptr;
}

// The editors' boxes take no more than their columns hold, and the save's refusals name the box
// by its caption, not by its column.
TEST_F(RecordsWindowTest, TheEditorsBoxesStopAtTheColumnsLengthAndRefusalsNameTheCaption) {
  {
    FrmCadCadastro c(*ctx, qtui);
    c.FormCreate();
    FrmCadCadastroView v(c, qtui, nullptr);
    mostrar(v);
    EXPECT_EQ(mensagensDe([&] { clicar(v, "BtnGravar"); }),
              std::vector<std::string>{"O campo Nome deve ser preenchido."});
    digitar(v, "NOME", QString(120, QChar('n')));
    EXPECT_EQ(v.findChild<QLineEdit*>("NOME")->text().size(), 90);  // NOME VARCHAR(90)
    EXPECT_EQ(c.qryEditCadastro.texto("NOME"), std::string(90, 'n'));
  }
  FrmCadProduto c(*ctx, qtui);
  c.FormCreate();
  FrmCadProdutoView v(c, qtui, nullptr);
  mostrar(v);
  preencherFiscal(c);
  ASSERT_TRUE(c.digitar("PRECO", "9,9"));
  digitar(v, "xProd", "Produto de teste");
  digitar(v, "vOutro", "abc");
  v.findChild<QLineEdit*>("xProd")->setFocus();
  EXPECT_EQ(mensagensDe([&] { clicar(v, "BtnGravar"); }),
            std::vector<std::string>{"Valor Revenda: valor inválido: 'abc'"});
  EXPECT_EQ(v.focusWidget(), v.findChild<QLineEdit*>("vOutro"));
  EXPECT_EQ(scalar("select count(*) from produto where produto_id > 5"), "0");
}

// The product editor's refusals of a CEST, a bar code, an NCM and a rate typed into the window give
// the focus back to the box typed into, on its page; nothing is written until the box is corrected.
TEST_F(RecordsWindowTest, SalvarRefusesACestABarCodeAndAnNcmFocusingTheBoxTypedInto) {
  db->session().exec("update emitente set CRT = 3 where nfe_emitente_id = 1");
  const struct {
    const char* caixa;
    const char* errado;
    const char* mensagem;
    const char* certo;
  } casos[] = {
      {"CEST", "2803", "CEST inválido: '2803' (são 7 dígitos).", "28.038.00"},
      {"cEAN", "7891000315508", "Código de barras inválido: 7891000315508 (dígito verificador).", "7891000315507"},
      {"NCM", "3403", "NCM inválido: '3403' (são 8 dígitos).", "3403.19.00"},
      // "Percentual" is a caption of the PIS, COFINS and IPI pages: the page names the box.
      {"PIS_pPIS", "1.65", "Percentual (PIS): valor inválido: '1.65'.", "1,65"},
      {"COFINS_pCOFINS", "-3", "Percentual (COFINS): a alíquota vai de 0 a 100: '-3'.", "3"},
      {"ICMS_pRedBC", "x", "ICMS perc BC: valor inválido: 'x'.", "0"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caixa);
    FrmCadProduto e(*ctx, qtui);
    e.FormCreate();
    FrmCadProdutoView v(e, qtui, nullptr);
    mostrar(v);
    preencherFiscal(e);
    ASSERT_TRUE(e.digitar("PRECO", "9,9"));
    digitar(v, "xProd", "Graxa");
    auto* caixa = v.findChild<QLineEdit*>(c.caixa);
    ASSERT_NE(caixa, nullptr);
    caixa->setFocus();
    caixa->selectAll();  // over what the box shows
    QTest::keyClicks(caixa, c.errado);
    v.findChild<QLineEdit*>("xProd")->setFocus();
    EXPECT_EQ(mensagensDe([&] { clicar(v, "BtnGravar"); }), std::vector<std::string>{c.mensagem});
    EXPECT_EQ(v.focusWidget(), caixa) << (v.focusWidget() ? v.focusWidget()->objectName().toStdString() : "none");
    EXPECT_EQ(scalar("select count(*) from produto where produto_id > 5"), "0");
    caixa->selectAll();
    QTest::keyClicks(caixa, c.certo);
    EXPECT_TRUE(mensagensDe([&] { clicar(v, "BtnGravar"); }).empty());
    EXPECT_EQ(scalar("select concat_ws('|', ifnull(CEST, ''), ifnull(cEAN, ''), ifnull(NCM, '')) from produto "
                     "where produto_id > 5"),
              std::string(c.caixa) == "CEST"   ? "2803800||73181500"
              : std::string(c.caixa) == "cEAN" ? "|7891000315507|73181500"
              : std::string(c.caixa) == "NCM"  ? "||34031900"
                                               : "||73181500");
    db->session().exec("delete from produto where produto_id > 5");
  }
}

// An older product of CST 45 shows no CST in the list, and "Salvar" asks for one with the list
// focused on its page; a company's registration refused for its city's state names the state, and
// the "Insc. Estadual" box, on its page, gets the focus. Nothing is written either way.
TEST_F(RecordsWindowTest, SalvarAsksForACstAndRefusesARegistrationFocusingTheirBoxes) {
  db->session().exec("update emitente set CRT = 3 where nfe_emitente_id = 1");
  {
    FrmCadProduto e(*ctx, ui);
    e.FormCreate();
    e.FormActivate();
    e.qryEditProduto.set("xProd", "Graxa antiga");
    e.qryEditProduto.set("PRECO", "9,9");
    preencherFiscal(e);
    e.BtnGravarClick();
    db->session().exec("update produto set ICMS_CST = '6' where produto_id = " + std::to_string(e.idproduto));
    FrmCadProduto c(*ctx, qtui);
    c.idproduto = e.idproduto;
    c.FormCreate();
    FrmCadProdutoView v(c, qtui, nullptr);
    mostrar(v);
    auto* cst = v.findChild<QComboBox*>("edtCST");
    ASSERT_NE(cst, nullptr);
    EXPECT_TRUE(cst->isVisible());
    EXPECT_EQ(cst->currentIndex(), -1);
    EXPECT_EQ(cst->findText("45", Qt::MatchStartsWith), -1);
    EXPECT_EQ(cst->findText("80", Qt::MatchStartsWith), -1);
    EXPECT_NE(cst->findText("90 - Outras"), -1);
    // The list offers no 45, but shows the code the record holds.
    EXPECT_EQ(cst->placeholderText(), "45 - Isenta, não tributada ou diferida");
    const std::string movimentos = scalar("select count(*) from movimento_estoque");
    v.findChild<QLineEdit*>("xProd")->setFocus();
    EXPECT_EQ(mensagensDe([&] { clicar(v, "BtnGravar"); }),
              std::vector<std::string>{"Escolha a situação tributária: CST 45 não existe no leiaute 4.00."});
    EXPECT_EQ(v.focusWidget(), cst) << (v.focusWidget() ? v.focusWidget()->objectName().toStdString() : "none");
    EXPECT_EQ(scalar("select count(*) from movimento_estoque"), movimentos);
    cst->setCurrentIndex(cst->findText("90 - Outras") - 1);
    QTest::keyClick(cst, Qt::Key_Down);  // the operator moves onto 90
    EXPECT_EQ(c.qryEditProduto.texto("ICMS_CST"), "13");
    EXPECT_TRUE(mensagensDe([&] { clicar(v, "BtnGravar"); }).empty());
    EXPECT_EQ(scalar("select ICMS_CST from produto where produto_id = " + std::to_string(e.idproduto)), "13");
  }
  FrmCadCadastro c(*ctx, qtui);
  c.tipoCadastro = 1;
  c.FormCreate();
  FrmCadCadastroView v(c, qtui, nullptr);
  mostrar(v);
  digitar(v, "NOME", "COMERCIO CARIOCA LTDA");
  for (const auto& cidade : c.qryLookCidade)
    if (cidade.COD_IBGE_CIDADE == "3304557") c.CIDADE_IDChange(cidade.CIDADE_ID);
  auto* abas = v.findChild<QTabWidget*>();
  auto* ie = v.findChild<QLineEdit*>("INSCEST");
  ASSERT_NE(ie, nullptr);
  for (int i = 0; i < abas->count(); ++i)
    if (abas->widget(i)->isAncestorOf(ie)) abas->setCurrentIndex(i);
  digitar(v, "INSCEST", "12345678");
  abas->setCurrentIndex(0);
  v.findChild<QLineEdit*>("NOME")->setFocus();
  const auto mensagens = mensagensDe([&] { clicar(v, "BtnGravar"); });
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_EQ(mensagens[0], "Inscrição estadual inválida para RJ: Dígito verificador inválido.");
  EXPECT_EQ(v.focusWidget(), ie);
  EXPECT_TRUE(ie->isVisible());
  EXPECT_EQ(scalar("select count(*) from cadastro where NOME = 'COMERCIO CARIOCA LTDA'"), "0");
}

// A date box of an editor reads dd/mm/aaaa dates that exist: anything else is refused naming the
// box's caption, the box (on its page) gets the focus back and nothing is written.
TEST_F(RecordsWindowTest, AnEditorsDateBoxRefusesWhatIsNoDateNamingItsCaptionAndWritesNothing) {
  FrmCadCadastro c(*ctx, qtui);
  c.FormCreate();
  FrmCadCadastroView v(c, qtui, nullptr);
  mostrar(v);
  digitar(v, "NOME", "DATA RUIM");
  auto* abas = v.findChild<QTabWidget*>();
  ASSERT_NE(abas, nullptr);
  auto* nascimento = v.findChild<QLineEdit*>("NASCIMENTO");
  ASSERT_NE(nascimento, nullptr);
  const auto pagina = [&] {
    for (int i = 0; i < abas->count(); ++i)
      if (abas->widget(i)->isAncestorOf(nascimento)) return i;
    return -1;
  }();
  ASSERT_GT(pagina, 0);
  const struct {
    const char* texto;
    const char* guardado;  // nullptr: refused
  } casos[] = {{"31/02/2027", nullptr}, {"15/13/2027", nullptr}, {"2027-03-15", nullptr},
               {"15/03/27", nullptr},   {"abc", nullptr},        {"15/03/2027", "2027-03-15"}};
  for (const auto& k : casos) {
    SCOPED_TRACE(k.texto);
    mostrar(v);  // active again, as once the message box it showed is closed
    abas->setCurrentIndex(pagina);
    nascimento->setFocus();
    nascimento->selectAll();
    testsupport::typeKeys(k.texto);
    EXPECT_EQ(nascimento->text(), k.texto);
    abas->setCurrentIndex(0);
    v.findChild<QLineEdit*>("NOME")->setFocus();
    const auto mensagens = mensagensDe([&] { clicar(v, "BtnGravar"); });
    if (k.guardado) {
      EXPECT_TRUE(mensagens.empty()) << mensagens.front();
      EXPECT_EQ(scalar("select NASCIMENTO from cadastro where NOME = 'DATA RUIM'"), k.guardado);
      continue;
    }
    EXPECT_EQ(mensagens, std::vector<std::string>{"Anivesário: data inválida: '" + std::string(k.texto) + "'"});
    EXPECT_EQ(abas->currentIndex(), pagina);
    EXPECT_EQ(v.focusWidget(), nascimento);
    EXPECT_EQ(nascimento->selectedText(), k.texto);
    EXPECT_EQ(scalar("select count(*) from cadastro where NOME = 'DATA RUIM'"), "0");
  }
}

// The split's two quantity boxes read pt-BR numbers; a refusal names the box by its caption, gives
// it the focus and writes neither the entering product nor a movement.
TEST_F(RecordsWindowTest, TheSplitsQuantityBoxesTakePtBrNumbersAndRefuseTheRestNamingTheirCaption) {
  FrmCadProduto e(*ctx, ui);
  e.FormCreate();
  e.FormActivate();
  e.qryEditProduto.set("xProd", "Caixa 12 latas");
  e.qryEditProduto.set("PRECO", "60");
  e.qryEditProduto.set("VALORCUSTO", "36");
  preencherFiscal(e);
  e.BtnGravarClick();
  const long long caixa = e.idproduto;
  db->session().exec("delete from movimento_estoque");

  FrmCadModifProduto c(*ctx, qtui);
  c.idProdutoSai = caixa;
  c.FormCreate();
  FrmCadModifProdutoView v(c, qtui, nullptr);
  mostrar(v);
  // On the option's round mark: a radio button takes a click only on its mark and its text.
  for (auto* b : v.findChildren<QRadioButton*>())
    if (b->text() == "Novo") QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
  ASSERT_TRUE(c.qryLookEditProduto.aberto());
  const long long lata = c.idProdutoEntra;
  digitar(v, "DESCRICAO", "LATA");
  auto* sai = v.findChild<QLineEdit*>("edtQsai");
  auto* entra = v.findChild<QLineEdit*>("edtQentra");
  ASSERT_TRUE(sai && entra);
  const auto substituir = [](QLineEdit* caixaDeTexto, const char* texto) {
    caixaDeTexto->setFocus();
    caixaDeTexto->selectAll();
    QTest::keyClick(caixaDeTexto, Qt::Key_Backspace);
    testsupport::typeKeys(texto);
  };
  const struct {
    const char *sai, *entra, *mensagem;
    QLineEdit* foco;
  } recusados[] = {
      {"abc", "12", "Quantidade que sai: valor inválido: 'abc'", sai},
      {"1", "1.2.3", "Quantidade que entra: valor inválido: '1.2.3'", entra},
      {"1", "2.5", "Quantidade que entra: valor inválido: '2.5'", entra},
      {"-1", "12", "Quantidade que sai: valor inválido: '-1'", sai},
      {"1", "", "Quantidade que entra: valor inválido: ''", entra},
  };
  for (const auto& k : recusados) {
    SCOPED_TRACE(k.mensagem);
    mostrar(v);  // active again, as once the message box it showed is closed
    substituir(sai, k.sai);
    substituir(entra, k.entra);
    v.findChild<QLineEdit*>("DESCRICAO")->setFocus();
    EXPECT_EQ(mensagensDe([&] { clicar(v, "BtnGravar"); }), std::vector<std::string>{k.mensagem});
    EXPECT_EQ(v.focusWidget(), k.foco);
    EXPECT_TRUE(v.isVisible());
    EXPECT_EQ(scalar("select count(*) from produto where produto_id = " + std::to_string(lata)), "0");
    EXPECT_EQ(scalar("select count(*) from movimento_estoque"), "0");
  }
  mostrar(v);
  substituir(sai, "1");
  substituir(entra, "1.000,5");
  EXPECT_TRUE(mensagensDe([&] { clicar(v, "BtnGravar"); }).empty());
  EXPECT_EQ(scalar("select group_concat(concat(PRODUTO_ID, ' ', QUANTIDADE) order by MOVIMENTO_ESTOQUE_ID) from "
                   "movimento_estoque"),
            std::to_string(lata) + " 1000.5," + std::to_string(caixa) + " -1");
}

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

// The cashier's product editor: the price and tax boxes read-only (their lists disabled) and keys
// into them change nothing, the other boxes open; the partial level's editor has them all open.
TEST_F(RecordsWindowTest, ThePriceAndTaxBoxesAreReadOnlyForTheCashierAndOpenForLevelTwo) {
  db->session().exec("update emitente set CRT = 3 where nfe_emitente_id = 1");
  // A sound record under the normal regime, as the editor stores it (CST 00 is ordinal 0).
  db->session().exec(
      "insert into produto (produto_id, cProd, xProd, DESCRICAO, PRECO, ativo, cEAN, cEANTrib, NCM, uCom, uTrib, "
      "ICMS_orig, ICMS_CST, ICMS_pICMS, PIS_CST, PIS_pPIS, COFINSNT_CST, COFINS_pCOFINS) values (9, '9', 'Prego', "
      "'Prego', 3, 'S', 'SEM GTIN', 'SEM GTIN', '73170020', 'UN', 'UN', 0, 0, '18', '01', '1,65', '01', '7,6')");
  for (const std::string nivel : {"3", "2"}) {
    SCOPED_TRACE(nivel);
    usuario.sPermiID = nivel;
    const bool caixa = nivel == "3";
    FrmCadProduto c(*ctx, qtui);
    c.idproduto = 9;
    c.FormCreate();
    FrmCadProdutoView v(c, qtui, nullptr);
    mostrar(v);
    for (const char* texto : {"PRECO", "NCM", "edtAliquota", "ICMS_pRedBC", "PIS_pPIS", "COFINS_pCOFINS", "IPI_pIPI"}) {
      SCOPED_TRACE(texto);
      ASSERT_NE(v.findChild<QLineEdit*>(texto), nullptr);
      EXPECT_EQ(v.findChild<QLineEdit*>(texto)->isReadOnly(), caixa);
    }
    for (const char* lista : {"edtCST", "ICMS_orig", "edtModBC", "PIS_CST", "COFINSNT_CST", "IPITrib_CST"}) {
      SCOPED_TRACE(lista);
      ASSERT_NE(v.findChild<QComboBox*>(lista), nullptr);
      EXPECT_EQ(v.findChild<QComboBox*>(lista)->isEnabled(), !caixa);
    }
    EXPECT_FALSE(v.findChild<QLineEdit*>("DESCRICAO")->isReadOnly());
    QLineEdit* preco = v.findChild<QLineEdit*>("PRECO");
    preco->setFocus();
    preco->end(false);
    QTest::keyClicks(preco, "9");
    EXPECT_EQ(c.qryEditProduto.texto("PRECO"), caixa ? "3" : "39");
    QLineEdit* resumido = v.findChild<QLineEdit*>("DESCRICAO");
    resumido->setFocus();
    resumido->end(false);
    QTest::keyClicks(resumido, " 17x27");
    EXPECT_EQ(c.qryEditProduto.texto("DESCRICAO"), "Prego 17x27");
    v.close();
  }
}

// The cashier's locked boxes look locked (not the background of a box that takes typing) and say
// why; "Salvar" with nothing changed says so and writes nothing, while a change still saves.
TEST_F(RecordsWindowTest, TheCashiersLockedBoxesLookLockedAndSalvarWithNothingChangedSaysSo) {
  db->session().exec("update emitente set CRT = 3 where nfe_emitente_id = 1");
  // A sound record under the normal regime, as the editor stores it (CST 00 is ordinal 0).
  db->session().exec(
      "insert into produto (produto_id, cProd, xProd, DESCRICAO, PRECO, ativo, cEAN, cEANTrib, NCM, uCom, uTrib, "
      "ICMS_orig, ICMS_CST, ICMS_pICMS, PIS_CST, PIS_pPIS, COFINSNT_CST, COFINS_pCOFINS) values (9, '9', 'Prego', "
      "'Prego', 3, 'S', 'SEM GTIN', 'SEM GTIN', '73170020', 'UN', 'UN', 0, 0, '18', '01', '1,65', '01', '7,6')");
  for (const std::string nivel : {"3", "2"}) {
    SCOPED_TRACE(nivel);
    usuario.sPermiID = nivel;
    const bool caixa = nivel == "3";
    FrmCadProduto c(*ctx, qtui);
    c.idproduto = 9;
    c.FormCreate();
    FrmCadProdutoView v(c, qtui, nullptr);
    mostrar(v);
    const QColor aberta = v.findChild<QLineEdit*>("DESCRICAO")->palette().color(QPalette::Base);
    for (const char* nome : {"PRECO", "NCM", "edtAliquota", "ICMS_pRedBC", "PIS_pPIS", "COFINS_pCOFINS", "IPI_pIPI",
                             "edtCST", "ICMS_orig", "PIS_CST", "CEST", "cEAN", "cEANTrib"}) {
      SCOPED_TRACE(nome);
      QWidget* w = v.findChild<QWidget*>(nome);
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(w->toolTip().toStdString(), caixa ? FrmCadProduto::kDicaPrecoTributacao : "");
      if (auto* e = qobject_cast<QLineEdit*>(w)) {
        EXPECT_EQ(e->palette().color(QPalette::Base) != aberta, caixa);
      }
    }
    {
      testsupport::MessageBoxes caixas;
      QTest::mouseClick(v.findChild<QPushButton*>("BtnGravar"), Qt::LeftButton);
      EXPECT_EQ(caixas.texts, std::vector<std::string>{FrmCadProduto::kMsgNadaAlterado});
    }
    EXPECT_TRUE(v.isVisible());
    QLineEdit* resumido = v.findChild<QLineEdit*>("DESCRICAO");
    resumido->setFocus();
    resumido->end(false);
    QTest::keyClicks(resumido, " 18x27");
    {
      testsupport::MessageBoxes caixas;
      QTest::mouseClick(v.findChild<QPushButton*>("BtnGravar"), Qt::LeftButton);
      EXPECT_EQ(caixas.texts, std::vector<std::string>{});
    }
    EXPECT_EQ(scalar("select DESCRICAO from produto where produto_id = 9"),
              std::string("Prego 18x27") + (caixa ? "" : " 18x27"));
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
  c.pesquisar();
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
    e.qryEditProduto.set("PRECO", "1");
    preencherFiscal(e);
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
