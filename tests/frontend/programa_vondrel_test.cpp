// The real program run in-process, from its login to an authorised NFC-e: the program's own wiring
// (its database module on the test database, its window factory, the fiscal components its factory
// makes from the settings file, whose [Certificado] ArquivoCAServidor names the fake authority's CA),
// driven through its windows with real key and mouse events as an operator does: admin logs in, makes
// a product in the product editor, sells it in "Emitir Nota de Saida" by scanning its bar code at a
// scanner's speed, then sells it again at the point of sale, where F9 has the fake authority
// authorise the NFC-e. The windows open modally, so the operator acts from the event loop, one step
// after the window it waits for is on screen.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "program/programa_vondrel.h"
#include "frontend/importacao/notas_a_recuperar.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/importacao/nota_assinada.h"
#include "tests/frontend/importacao/nota_xml.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/popup_item.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/run_command.h"
#include "tests/support/sefaz_checks.h"
#include "tests/support/window_harness.h"

namespace {

using testsupport::FakeSefaz;

const std::string kEAN = "7891000100028";

FakeSefaz::Reply autorizada() {
  const std::string ns = " xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"";
  return {200,
          {},
          "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
          "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/X\"><retEnviNFe" +
              ns +
              "><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL009</verAplic><cStat>104</cStat><xMotivo>Lote "
              "processado</xMotivo><cUF>35</cUF><dhRecbto>{dhRecbto}</dhRecbto><protNFe versao=\"4.00\"><infProt "
              "Id=\"ID{nProt}\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL009</verAplic><chNFe>{chNFe}</chNFe><dhRecbto>"
              "{dhRecbto}</dhRecbto><nProt>{nProt}</nProt><digVal>{digVal}</digVal><cStat>100</cStat><xMotivo>"
              "Autorizado o uso da NF-e</xMotivo></infProt></protNFe></retEnviNFe></nfeResultMsg></soap:Body>"
              "</soap:Envelope>"};
}

// The modal window on screen that holds a control named `controle`; none when it is not up.
QWidget* janelaCom(const char* controle) {
  QWidget* m = QApplication::activeModalWidget();
  return m && m->isVisible() && m->findChild<QWidget*>(controle) ? m : nullptr;
}

// The main window when no other window is open over it and its button `botao` can be clicked.
QWidget* principalCom(const char* botao) {
  if (QApplication::activeModalWidget()) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* b = w->findChild<QToolButton*>(botao); b && w->isVisible() && b->isVisible() && b->isEnabled()) return w;
  return nullptr;
}

template <class W>
W* em(QWidget* janela, const char* nome) {
  W* w = janela ? janela->findChild<W*>(nome) : nullptr;
  if (!w) ADD_FAILURE() << "no control " << nome;
  return w;
}

// Keys into a box, as the operator types them after clicking it: what the box held is selected
// first, so the keys replace it.
void digitar(QWidget* caixa, const QString& texto, int intervaloMs = 0) {
  if (!caixa) return;
  caixa->window()->activateWindow();
  caixa->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(caixa, Qt::Key_A, Qt::ControlModifier);
  testsupport::typeKeys(texto, intervaloMs);
}

// A list chosen from the keyboard: the arrows move it (each move is the operator's choice) until
// it shows `texto`.
void escolher(QComboBox* lista, const QString& texto) {
  if (!lista) return;
  lista->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(lista, Qt::Key_Home);
  for (int i = 0; i < lista->count() && lista->currentText() != texto; ++i) QTest::keyClick(lista, Qt::Key_Down);
  EXPECT_EQ(lista->currentText(), texto);
}

// A click that may open a modal window: it runs from the event loop, so the operator's next step
// can act inside that window while it is open.
void clicarDepois(QAbstractButton* botao) {
  if (!botao) return;
  QPointer<QAbstractButton> b = botao;
  QTimer::singleShot(0, [b] {
    if (b) QTest::mouseClick(b, Qt::LeftButton);
  });
}

// The operator: steps that each wait for their window, and the answer to every message box the
// program shows on the way (its escape button: "Não" to the change calculation, "OK" to a notice).
class Operador {
 public:
  struct Passo {
    std::string nome;
    std::function<QWidget*()> janela;  // the window the step waits for
    std::function<void(QWidget*)> agir;
  };
  std::vector<Passo> passos;
  std::vector<std::string> mensagens;  // the message boxes seen
  std::string parouEm;                 // the step that never found its window

  void comecar() {
    relogio_.start();
    QObject::connect(&tique_, &QTimer::timeout, [this] { tique(); });
    tique_.start(25);
  }
  void parar() { tique_.stop(); }

 private:
  void tique() {
    if (ocupado_) return;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* caixa = qobject_cast<QMessageBox*>(w); caixa && caixa->isVisible()) {
        mensagens.push_back(caixa->text().toStdString());
        QAbstractButton* b = caixa->escapeButton() ? caixa->escapeButton() : caixa->buttons().value(0);
        if (b) b->click();
        return;
      }
    if (desmontando_) {
      desmontar();
      return;
    }
    if (atual_ >= passos.size()) return;
    // A step whose window never comes ends the run; the bound is one no load reaches.
    if (relogio_.elapsed() > 1200000) {
      parouEm = passos[atual_].nome;
      desmontando_ = true;
      return;
    }
    QWidget* janela = passos[atual_].janela();
    if (!janela) return;
    Passo& p = passos[atual_++];
    QPointer<QWidget> alvo = janela;
    QTimer::singleShot(0, [this, &p, alvo] {
      if (!alvo) return;
      ocupado_ = true;
      p.agir(alvo);
      ocupado_ = false;
    });
  }
  // A run that stopped halfway closes its windows, so the program still ends.
  void desmontar() {
    if (QWidget* m = QApplication::activeModalWidget()) {
      if (auto* d = qobject_cast<QDialog*>(m))
        d->reject();
      else
        m->close();
      return;
    }
    QCoreApplication::exit(1);
  }

  QTimer tique_;
  QElapsedTimer relogio_;
  size_t atual_ = 0;
  bool ocupado_ = false;
  bool desmontando_ = false;
};

// The program run from its login with `op` at its windows; its exit status in `rc`, and the messages
// the operator saw, one a line, for a failure's text.
std::string executarCom(Operador& op, int& rc) {
  op.comecar();
  rc = executarVondrel(*qApp);
  op.parar();
  std::string vistas;
  for (const auto& m : op.mensagens) vistas += "\n  " + m;
  return vistas;
}

class ProgramaVondrelTest : public FiscalFixture {
 protected:
  FakeSefaz sefaz{sefazteste::configuracao()};
  testsupport::TempDir saida;
  testsupport::ScopedEnv impressoras{"CORVANEX_PRINTERS", ("Caixa=" + (saida.path() / "caixa.pdf").string()).c_str()};
  // The connection check finds nothing listening: no test reaches past this machine.
  testsupport::ScopedEnv conexao{"CORVANEX_CHECK_URL", "http://127.0.0.1:9/"};

  void SetUp() override {
    FiscalFixture::SetUp();
    // A shop as its owner set it up: a bar-code reader at the till with the quantity asked (a scan
    // still goes in at once), the receipt printer, the issuer under the Simples Nacional, NFC-e
    // numbered from 119 with cash as its payment.
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "nfe_pagamento", "financeiro", "movimento",
                                         "movimento_estoque", "venda_temp", "nota"});
    db->executarSql("delete from estoque where PRODUTO_ID >= 6");
    db->executarSql("delete from produto where produto_id >= 6");
    db->executarSql("update parametros set leitorcodigobarra = 'S', umnota = '0', impressora = 'Caixa'");
    db->executarSql("update emitente set CRT = 1, CEP = '01001-000' where NFE_EMITENTE_ID = 1");
    db->executarSql("update nfe_info set NUMERO = 119, MODELO = 65 where TIPOIMPRESSAO = 4");
    db->executarSql("update nfe_info set TIPONF = 1, TIPOPAG = 1");
    // The authority's addresses, and the settings file the program's fiscal factory reads: the
    // company certificate, NFC-e in homologation in SP, and the CA file of the authority's server.
    testsupport::writeFile(raiz / "FyxoNFeServicos.ini",
                           "[NFCe_SP_H]\nNfeAutorizacao_4.00=" + sefaz.url("/ws/nfce") +
                               "\nURL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"
                               "\nURL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta\n");
    testsupport::writeFile(raiz / "vondrel.ini",
                           "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" +
                               sefazteste::pki("empresa.pfx") + "\nSenha=senha123\nArquivoCAServidor=" +
                               sefazteste::pki("ca-rfb.pem") +
                               "\n[Geral]\nModeloDF=1\nVersaoDF=3\nPathSchemas=\nIdToken=1\n"
                               "Token=123456789012345678901234567890123456\n"
                               "[WebService]\nUF=SP\nAmbiente=1\nAguardar=0\nIntervalo=0\nTentativas=5\nTimeOut=120000\n");
    sefaz.script("/ws/nfce", {autorizada()});
  }
  std::string coluna(const std::string& sql) { return scalar(sql); }
};

TEST_F(ProgramaVondrelTest, AdminMakesAProductSellsItByScanningAndTheNFCeIsAuthorised) {
  Operador op;
  int itensNaNota = -1, itensNoPdv = -1;
  QString eanNaCaixa;
  op.passos = {
      {"login", [] { return janelaCom("EdtLogin"); },
       [](QWidget* j) {
         digitar(em<QLineEdit>(j, "EdtLogin"), "admin");
         digitar(em<QLineEdit>(j, "EdtSenha"), "admin");
         clicarDepois(em<QPushButton>(j, "BtnEntrar"));
       }},
      {"main window, Cadastrar Produto", [] { return principalCom("btnCadProduto"); },
       [](QWidget* j) { clicarDepois(em<QToolButton>(j, "btnCadProduto")); }},
      {"product editor", [] { return janelaCom("NCM"); },
       [](QWidget* j) {
         digitar(em<QLineEdit>(j, "cProd"), "A5");
         digitar(em<QLineEdit>(j, "cEAN"), QString::fromStdString(kEAN));
         digitar(em<QLineEdit>(j, "xProd"), "ARROZ TIPO 1 5KG");
         digitar(em<QLineEdit>(j, "NCM"), "10063021");
         digitar(em<QLineEdit>(j, "DESCRICAO"), "ARROZ 5KG");
         digitar(em<QLineEdit>(j, "PRECO"), "18,90");
         escolher(em<QComboBox>(j, "edtCSON"), "102 - Tributada sem permissão de crédito");
         escolher(em<QComboBox>(j, "ICMS_orig"), "Nacional");
         escolher(em<QComboBox>(j, "PIS_CST"), "01");
         digitar(em<QLineEdit>(j, "PIS_pPIS"), "1,65");
         escolher(em<QComboBox>(j, "COFINSNT_CST"), "01");
         digitar(em<QLineEdit>(j, "COFINS_pCOFINS"), "7,6");
         clicarDepois(em<QPushButton>(j, "BtnGravar"));
       }},
      {"main window, Emitir Nota de Saida", [] { return principalCom("btnCadnotaSaida"); },
       [](QWidget* j) { clicarDepois(em<QToolButton>(j, "btnCadnotaSaida")); }},
      {"sale note, scan and Gravar", [] { return janelaCom("btnInserirProd"); },
       [&](QWidget* j) {
         auto* ean = em<QLineEdit>(j, "edtPesEan");
         // At a scanner's speed; the code is typed whole before its Enter.
         digitar(ean, QString::fromStdString(kEAN), 0);
         eanNaCaixa = ean ? ean->text() : QString();
         testsupport::typeKeys("\n");
         if (auto* grade = j->findChild<QTableWidget*>("wwDBGrid1")) itensNaNota = grade->rowCount();
         clicarDepois(em<QPushButton>(j, "btnGravar"));
       }},
      {"main window, Emitir Cupom Fiscal", [] { return principalCom("btnCadNfce"); },
       [](QWidget* j) { clicarDepois(em<QToolButton>(j, "btnCadNfce")); }},
      {"point of sale, scan and F9", [] { return janelaCom("RxSpeedButton2"); },
       [&](QWidget* j) {
         digitar(em<QLineEdit>(j, "edtPesEan"), QString::fromStdString(kEAN + "\n"), 10);
         if (auto* grade = j->findChild<QAbstractItemView*>("DbgVendaTemp")) itensNoPdv = grade->model()->rowCount();
         QPointer<QWidget> pdv = j;
         QTimer::singleShot(0, [pdv] {
           if (pdv) QTest::keyClick(pdv->focusWidget() ? pdv->focusWidget() : pdv.data(), Qt::Key_F9);
         });
       }},
      {"point of sale, the sale authorised",
       [this] {
         QWidget* j = janelaCom("RxSpeedButton2");
         return j && coluna("select count(*) from nfe_dados where EMITIDA = 'S'") == "1" ? j : nullptr;
       },
       [](QWidget* j) { testsupport::requestClose(j); }},
      {"main window, Sair", [] { return principalCom("btnSair"); },
       [](QWidget* j) { clicarDepois(em<QToolButton>(j, "btnSair")); }},
  };
  int rc = -1;
  const std::string vistas = executarCom(op, rc);
  ASSERT_EQ(op.parouEm, "") << "messages seen:" << vistas;
  EXPECT_EQ(rc, 0);

  // The product as its editor stored it.
  const std::string produto = coluna("select produto_id from produto where cEAN = '" + kEAN + "'");
  ASSERT_NE(produto, "");
  EXPECT_EQ(coluna("select concat_ws('|', cProd, xProd, DESCRICAO, NCM, PRECO, ICMS_CSON, ICMS_orig, PIS_CST, "
                   "PIS_pPIS, COFINSNT_CST, COFINS_pCOFINS, ativo) from produto where produto_id = " + produto),
            "A5|ARROZ TIPO 1 5KG|ARROZ 5KG|10063021|18.9|2|0|01|1,65|01|7,6|S");

  // The sale note: the scan kept every digit and made one item of quantity 1 at the price.
  EXPECT_EQ(eanNaCaixa.toStdString(), kEAN);
  EXPECT_EQ(itensNaNota, 1);
  EXPECT_EQ(coluna("select concat_ws('|', TIPONOTA, VALOR) from nota"), "-1|18.9");
  EXPECT_EQ(coluna("select concat_ws('|', ORIGEM_ID, QUANTIDADE, VALOR) from movimento"), produto + "|1|18.9");
  EXPECT_EQ(coluna("select count(*) from venda_temp"), "0");

  // The NFC-e: one item, authorised by the authority, filed with the authority's protocol.
  EXPECT_EQ(itensNoPdv, 1);
  const std::string chave = coluna("select CHAVENFE from nfe_dados where EMITIDA = 'S'");
  ASSERT_EQ(chave.size(), 44u) << "messages seen:" << vistas;
  EXPECT_EQ(chave.substr(20, 2), "65");
  EXPECT_EQ(coluna("select NUMERO from nfe_dados"), "120");
  EXPECT_EQ(coluna("select length(PROTOCOLO) from nfe_dados"), "15");
  const auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_TRUE(pedidos[0].checks.schemaValid);

  const std::filesystem::path arquivo = raiz / "Docs" / (chave + "-nfe.xml");
  const std::string xml = testsupport::readFile(arquivo.string());
  for (const std::string& parte :
       {std::string("<nfeProc"), "<cEAN>" + kEAN + "</cEAN>", std::string("<cProd>A5</cProd>"),
        std::string("<NCM>10063021</NCM>"), std::string("<CSOSN>102</CSOSN>"), std::string("<qCom>1.0000</qCom>"),
        std::string("<vProd>18.90</vProd>"), std::string("<vNF>18.90</vNF>"), std::string("<cStat>100</cStat>"),
        "<chNFe>" + chave + "</chNFe>"})
    EXPECT_NE(xml.find(parte), std::string::npos) << parte;
  const auto erros =
      testsupport::validateAgainst(xml, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/procNFe_v4.00.xsd");
  EXPECT_TRUE(erros.empty()) << erros.front();
}


// A manual backup from the picture's menu, the folder typed into the folder dialog, twice; after each
// the operator opens "Cadastro" and the till. The menu that chose "backup" is gone by the time the
// dump ends: the program lives on, under the sanitizers, and each backup is a whole file.
TEST_F(ProgramaVondrelTest, TwoManualBackupsLeaveTheProgramWholeAndItsWindowsOpen) {
  const std::filesystem::path pasta = saida.path() / "backups";
  std::filesystem::create_directories(pasta);
  auto backups = [pasta] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(pasta))
      if (e.path().filename().string().rfind("Backup", 0) == 0) ++n;
    return n;
  };
  Operador op;
  int cadastros = 0, caixas = 0;
  bool menuAbriu[2] = {false, false};
  op.passos = {{"login", [] { return janelaCom("EdtLogin"); },
                [](QWidget* j) {
                  digitar(em<QLineEdit>(j, "EdtLogin"), "admin");
                  digitar(em<QLineEdit>(j, "EdtSenha"), "admin");
                  clicarDepois(em<QPushButton>(j, "BtnEntrar"));
                }}};
  for (int rodada = 1; rodada <= 2; ++rodada) {
    const std::string n = " " + std::to_string(rodada);
    op.passos.push_back({"picture's menu, backup" + n,
                         [=] { return backups() == rodada - 1 ? principalCom("btnCadastro") : nullptr; },
                         [&menuAbriu, rodada](QWidget* j) {
                           auto* figura = j->findChild<QLabel*>("Image1");
                           if (!figura) return ADD_FAILURE() << "no picture";
                           menuAbriu[rodada - 1] =
                               testsupport::chooseInPopup(testsupport::rightClickOn(figura), "backup").clicked;
                         }});
    op.passos.push_back({"folder dialog" + n,
                         [] {
                           auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                           return d && d->isVisible() ? d : nullptr;
                         },
                         [pasta](QWidget* j) {
                           auto* nome = j->findChild<QLineEdit*>("fileNameEdit");
                           if (!nome) return ADD_FAILURE() << "no name box in the folder dialog";
                           digitar(nome, QString::fromStdString(pasta.string()));
                           QPointer<QWidget> d = j;
                           QTimer::singleShot(0, [d] {
                             if (d) QTest::keyClick(d->focusWidget() ? d->focusWidget() : d.data(), Qt::Key_Return);
                           });
                         }});
    op.passos.push_back({"main window, Cadastro after backup" + n,
                         [=] { return backups() == rodada ? principalCom("btnCadastro") : nullptr; },
                         [](QWidget* j) { clicarDepois(em<QToolButton>(j, "btnCadastro")); }});
    op.passos.push_back({"people list after backup" + n, [] { return janelaCom("RxDBGrid1"); },
                         [&cadastros](QWidget* j) {
                           ++cadastros;
                           testsupport::requestClose(j);
                         }});
    op.passos.push_back({"main window, Emitir Cupom Fiscal after backup" + n,
                         [] { return principalCom("btnCadNfce"); },
                         [](QWidget* j) { clicarDepois(em<QToolButton>(j, "btnCadNfce")); }});
    op.passos.push_back({"till after backup" + n, [] { return janelaCom("RxSpeedButton2"); },
                         [&caixas](QWidget* j) {
                           ++caixas;
                           testsupport::requestClose(j);
                         }});
  }
  op.passos.push_back({"main window, Sair", [] { return principalCom("btnSair"); },
                       [](QWidget* j) { clicarDepois(em<QToolButton>(j, "btnSair")); }});
  int rc = -1;
  const std::string vistas = executarCom(op, rc);
  ASSERT_EQ(op.parouEm, "") << "messages seen:" << vistas;
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(menuAbriu[0] && menuAbriu[1]);
  EXPECT_EQ(std::count_if(op.mensagens.begin(), op.mensagens.end(),
                          [](const std::string& m) { return m.rfind("Backup Efetuado Com Sucesso!\n", 0) == 0; }),
            2)
      << vistas;
  EXPECT_EQ(cadastros, 2);
  EXPECT_EQ(caixas, 2);
  // Each file is a whole dump of the shop's database.
  ASSERT_EQ(backups(), 2);
  for (const auto& e : std::filesystem::directory_iterator(pasta)) {
    const std::string dump = testsupport::readFile(e.path().string());
    EXPECT_NE(dump.find("CREATE TABLE `produto`"), std::string::npos) << e.path();
    EXPECT_NE(dump.find("-- Dump completed"), std::string::npos) << e.path();
  }
}

// The notes the authority holds that the books lack, as admin meets them in the real program: the
// login tells of them, the NFC-e list tells again, and its popup's "Notas a recuperar" lists them.
// Number 120 is known from F9's "número ocupado" and has no document: "Recuperar" asks for the
// file, a file of another note is refused naming both keys, its own file recovers it. Number 121 is
// a station's file the login's import confirmed with the authority: "Recuperar" takes it from the
// archive. Both end recorded whole, and the list is empty.
TEST_F(ProgramaVondrelTest, AdminIsToldOfTheNotesTheAuthorityHoldsAndRecoversThemFromTheNfceListsPopup) {
  testsupport::TestDatabase::truncate({"nfe_xml", "arquivolog"});
  db->executarSql("update emitente set CPF_CNPJ = '11222333000181' where NFE_EMITENTE_ID = 1");
  testsupport::writeFile(raiz / "FyxoNFeServicos.ini", sefazteste::servicosNFCe(sefaz));
  FakeSefaz::Reply estado;
  estado.authority = true;
  sefaz.script("/ws/nfce", {estado});
  testnota::NotaXml ocupada, daEstacao;
  ocupada.nNF = 120;
  daEstacao.nNF = 121;
  const std::string arquivoOcupada =
      testnota::gravarArquivo(saida.path(), "nota-120.xml", testnota::autorizadaPor(sefaz, ocupada));
  // F9 met number 120 held at the authority and logged its key; 121 waits in the station's folder.
  db->InsArquivoLog(frontend::notas_a_recuperar::kAcaoNumeroOcupado,
                    "Número 120 da série 1 autorizado na SEFAZ com a chave " + ocupada.chave(), ocupada.chave(), 1, 0,
                    120, 0, clock.now(), clock.now());
  std::filesystem::create_directories(raiz / "Docs");
  const std::string arquivoEstacao = testnota::gravarAutorizada(daEstacao, raiz / "Docs", sefaz);

  Operador op;
  int linhasAntes = -1, linhasDepois = -1;
  QStringList itens;
  auto clicarEm = [](QWidget* j, int linha) {
    auto* grade = em<QTableWidget>(j, "grdNotas");
    if (!grade || linha >= grade->rowCount()) return ADD_FAILURE() << "no line " << linha;
    const QRect r = grade->visualItemRect(grade->item(linha, 0));
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, r.center());
  };
  auto dialogo = [] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    return d && d->isVisible() ? static_cast<QWidget*>(d) : nullptr;
  };
  auto escolherArquivo = [](const std::string& arquivo) {
    return [arquivo](QWidget* d) {
      digitar(em<QLineEdit>(d, "fileNameEdit"), QString::fromStdString(arquivo));
      QPointer<QWidget> dd = d;
      QTimer::singleShot(0, [dd] {
        if (dd) QTest::keyClick(dd->focusWidget() ? dd->focusWidget() : dd.data(), Qt::Key_Return);
      });
    };
  };
  // The window with `n` lines, once the program has said `depois` (nothing: at once). A recovery may
  // run the event loop while it asks the authority: a step waits for the outcome it follows.
  const std::string semDocumento =
      "O banco de dados não guarda o XML da nota " + ocupada.chave() + ": escolha o arquivo da nota.";
  const std::string outraNota = "O arquivo escolhido é da nota " + daEstacao.chave() + ", não da nota " +
                                ocupada.chave() + ". Nada foi registrado.";
  const std::string recuperada120 = "NFC-e nº 120, série 1 recuperada.";
  const std::string recuperada121 = "NFC-e nº 121, série 1 recuperada.";
  auto notas = [&op](int n, std::string depois = {}) {
    return [&op, n, depois] () -> QWidget* {
      if (!depois.empty() && std::find(op.mensagens.begin(), op.mensagens.end(), depois) == op.mensagens.end())
        return nullptr;
      QWidget* j = janelaCom("grdNotas");
      auto* g = j ? j->findChild<QTableWidget*>("grdNotas") : nullptr;
      return g && g->rowCount() == n ? j : nullptr;
    };
  };
  op.passos = {
      {"login", [] { return janelaCom("EdtLogin"); },
       [](QWidget* j) {
         digitar(em<QLineEdit>(j, "EdtLogin"), "admin");
         digitar(em<QLineEdit>(j, "EdtSenha"), "admin");
         clicarDepois(em<QPushButton>(j, "BtnEntrar"));
       }},
      {"main window, NFC-e", [] { return principalCom("btnNfce"); },
       [](QWidget* j) { clicarDepois(em<QToolButton>(j, "btnNfce")); }},
      {"NFC-e list, its popup", [] { return janelaCom("RxDBGrid1"); },
       [&itens](QWidget* j) {
         auto* grade = em<QAbstractItemView>(j, "RxDBGrid1");
         if (!grade) return;
         const QPoint vazio = grade->viewport()->rect().center();
         QTest::mousePress(grade->viewport(), Qt::RightButton, {}, vazio);
         QTest::mouseRelease(grade->viewport(), Qt::RightButton, {}, vazio);
         QContextMenuEvent e(QContextMenuEvent::Mouse, vazio, grade->viewport()->mapToGlobal(vazio));
         QApplication::sendEvent(grade->viewport(), &e);
         auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
         if (!popup) return ADD_FAILURE() << "no popup";
         itens = testsupport::menuItems(*popup);
         QAction* item = nullptr;
         for (QAction* a : popup->actions())
           if (a->text() == "Notas a recuperar") item = a;
         if (!item) {
           popup->close();
           return ADD_FAILURE() << "no item Notas a recuperar";
         }
         QTimer::singleShot(0, popup, [popup, item] {
           const QPoint centro = popup->actionGeometry(item).center();
           QTest::mouseMove(popup, centro);
           QTest::mouseClick(popup, Qt::LeftButton, {}, centro);
         });
       }},
      {"Notas a recuperar, 120 without its document: Recuperar", notas(2),
       [&](QWidget* j) {
         linhasAntes = em<QTableWidget>(j, "grdNotas")->rowCount();
         clicarEm(j, 0);
         clicarDepois(em<QPushButton>(j, "BtnGravar"));
       }},
      {"Notas a recuperar, Abrir arquivo", notas(2, semDocumento),
       [&](QWidget* j) { clicarDepois(em<QPushButton>(j, "butnAbrirXML")); }},
      {"file dialog, another note's file", dialogo, escolherArquivo(arquivoEstacao)},
      {"Notas a recuperar, Abrir arquivo again", notas(2, outraNota),
       [&](QWidget* j) { clicarDepois(em<QPushButton>(j, "butnAbrirXML")); }},
      {"file dialog, its own file", dialogo, escolherArquivo(arquivoOcupada)},
      {"Notas a recuperar, 121 from the archive", notas(1, recuperada120),
       [&](QWidget* j) {
         clicarEm(j, 0);
         clicarDepois(em<QPushButton>(j, "BtnGravar"));
       }},
      {"Notas a recuperar, empty: Fechar", notas(0, recuperada121),
       [&](QWidget* j) {
         linhasDepois = 0;
         clicarDepois(em<QPushButton>(j, "BtnCancelar"));
       }},
      {"NFC-e list, closed",
       [] {
         QWidget* j = janelaCom("RxDBGrid1");
         return j && !janelaCom("grdNotas") ? j : nullptr;
       },
       [](QWidget* j) { testsupport::requestClose(j); }},
      {"main window, Sair", [] { return principalCom("btnSair"); },
       [](QWidget* j) { clicarDepois(em<QToolButton>(j, "btnSair")); }},
  };
  int rc = -1;
  const std::string vistas = executarCom(op, rc);
  ASSERT_EQ(op.parouEm, "") << "messages seen:" << vistas;
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(itens.contains("Notas a recuperar"));
  EXPECT_EQ(linhasAntes, 2);
  EXPECT_EQ(linhasDepois, 0);

  const std::string aviso =
      "A SEFAZ tem 2 notas que não estão no banco de dados (a primeira: NFC-e nº 120, série 1). Abra NFC-e → Notas "
      "a recuperar.";
  const std::vector<std::string> esperadas = {
      aviso,  // at the login
      aviso,  // at the NFC-e list's opening
      semDocumento, outraNota, recuperada120, recuperada121,
  };
  std::vector<std::string> semOutras;
  for (const std::string& m : op.mensagens)
    if (std::find(esperadas.begin(), esperadas.end(), m) != esperadas.end()) semOutras.push_back(m);
  EXPECT_EQ(semOutras, esperadas) << "messages seen:" << vistas;

  // Both recorded as authorised, whole: the payment, the receivable, the item and its stock.
  for (const auto* n : {&ocupada, &daEstacao}) {
    const std::string id = coluna("select NFE_DADOS_ID from nfe_dados where CHAVENFE = '" + n->chave() + "'");
    ASSERT_NE(id, "") << n->nNF;
    EXPECT_EQ(coluna("select concat(EMITIDA, ' ', NUMERO) from nfe_dados where NFE_DADOS_ID = " + id),
              "S " + std::to_string(n->nNF));
    EXPECT_EQ(coluna("select count(*) from nfe_pagamento where NFE_DADOS_ID = " + id), "1");
    EXPECT_EQ(coluna("select count(*) from nfe_produto_nota where NFE_DADOS_ID = " + id), "1");
    EXPECT_EQ(coluna("select count(*) from financeiro where DESCRICAO = 'NFC-e " + std::to_string(n->nNF) + "'"), "1");
  }
  EXPECT_TRUE(frontend::notas_a_recuperar::listar(*db).empty());
  testsupport::TestDatabase::truncate({"nfe_xml", "arquivolog"});
}

}  // namespace
