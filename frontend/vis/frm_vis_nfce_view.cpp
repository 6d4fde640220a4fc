/*
 * Builds the NFC-e list's extra buttons, its reply line and its grid popup, and routes each
 * command to a method of the controller. Buttons and menu entries come from local tables pairing a
 * caption with a member function pointer, which is run through rodar(). The controller holds the
 * state: a refresh copies its reply summary into the line and enables the XML button when there is
 * XML to show. The popup is filled anew at each opening, after the controller has prepared for the
 * selected row.
 */
#include "frontend/vis/frm_vis_nfce_view.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QStyle>
#include <QTableView>

#include "app/menu_contexto.h"

FrmVisNFCeView::FrmVisNFCeView(FrmVisNFCe& controlador, QtUi& ui, QWidget* dono)
    : FrmVisModView(controlador, ui, dono), c_(controlador) {
  // The cast is unchecked: it relies on the list base having given SpbTop a horizontal layout.
  auto* barra = static_cast<QHBoxLayout*>(SpbTop->layout());
  // The list's own buttons go after "Pesquisar", before the stretch that keeps "Sair" right.
  int posicao = barra->indexOf(BtnPesquisar) + 1;
  using Handler = void (FrmVisNFCe::*)();
  // The order of the rows is the order on the bar, since each button is inserted one place after
  // the one before it.
  const struct {
    const char* nome;
    const char* texto;
    QStyle::StandardPixmap icone;
    Handler handler;
  } botoes[] = {
      {"btnConfig", "Ajustes", QStyle::SP_FileDialogDetailedView, &FrmVisNFCe::abrirAjustes},
      {"btnImprimir", "Imprimir", QStyle::SP_DialogSaveButton, &FrmVisNFCe::imprimirLista},
      {"btnZipadd", "zip", QStyle::SP_DirIcon, &FrmVisNFCe::abrirArquivoZip},
      {"btnContabil", "Contábil", QStyle::SP_DialogYesButton, &FrmVisNFCe::exportarParaContador},
      {"btnRelatorio", "Relatórios", QStyle::SP_FileDialogListView, &FrmVisNFCe::abrirRelatorios},
  };
  for (const auto& b : botoes) {
    auto* t = new QToolButton(SpbTop);
    t->setObjectName(b.nome);
    t->setText(QString::fromUtf8(b.texto));
    t->setIcon(style()->standardIcon(b.icone));
    t->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    t->setAutoRaise(true);
    t->setMinimumWidth(72);
    barra->insertWidget(posicao++, t);
    // The handler is copied into the lambda because the table is local to the constructor and is
    // gone by the time of a click.
    connect(t, &QToolButton::clicked, this, [this, h = b.handler] {
      FrmVisNFCe& lista = c_;
      rodar([&lista, h] { (lista.*h)(); });
    });
  }
  // The small flat resend button at the bar's right end.
  auto* SpeedButton2 = new QToolButton(SpbTop);
  SpeedButton2->setObjectName("SpeedButton2");
  SpeedButton2->setAutoRaise(true);
  SpeedButton2->setFixedSize(23, 22);
  SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  // Appended rather than inserted at posicao, so it lands after everything already on the bar, the
  // stretch included.
  barra->addWidget(SpeedButton2);
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { rodar([this] { c_.reenviarNota(); }); });

  // The last reply in one line; its XML (as written to "temp.xml") behind "Ver XML".
  auto* linhaResposta = new QHBoxLayout;
  WBResposta = new QLineEdit(this);
  WBResposta->setObjectName("WBResposta");
  WBResposta->setReadOnly(true);
  linhaResposta->addWidget(WBResposta, 1);
  btnVerXml = new QPushButton(QStringLiteral("Ver XML"), this);
  btnVerXml->setObjectName("btnVerXml");
  btnVerXml->setEnabled(false);
  linhaResposta->addWidget(btnVerXml);
  corpo->addLayout(linhaResposta);
  connect(btnVerXml, &QPushButton::clicked, this, [this] { verXml(); });

  menuDeGrade(RxDBGrid1, [this](QMenu& m) { montarMenu(m); });
}

void FrmVisNFCeView::montarMenu(QMenu& m) {
  // "Transmitir para SEFAZ" is offered only on a row not yet authorised.
  rodar([this] { c_.prepararMenuDaGrade(); });
  using Handler = void (FrmVisNFCe::*)();
  // A row with a null handler becomes a separator; its "-" text is not shown. The other rows
  // appear in table order under their captions.
  const struct {
    const char* nome;
    const char* texto;
    Handler handler;
  } itens[] = {
      {"I1", "Re-Imprimir Cupon", &FrmVisNFCe::reimprimirCupom},
      {"C2", "Cancelar NFC-e", &FrmVisNFCe::cancelarNFCe},
      {"C1", "Resgatar xml", &FrmVisNFCe::resgatarXml},
      {"S1", "Status do Serviço", &FrmVisNFCe::consultarStatusServico},
      {"C3", "Re-impressao por xml", &FrmVisNFCe::reimprimirPorXml},
      {"D1", "Duplicidade", &FrmVisNFCe::repararDuplicidade},
      {"R2", "Notas a recuperar", &FrmVisNFCe::notasARecuperar},
      {"N1", "-", nullptr},
      {"TrSefaz", "Transmitir para SEFAZ", &FrmVisNFCe::transmitirParaSefaz},
      {"d2", "download XML", &FrmVisNFCe::baixarXml},
      {"I2", "Inutilizar Numeração", &FrmVisNFCe::inutilizarNumeracao},
      {"N2", "Numeração não utilizada", &FrmVisNFCe::numeracaoNaoUtilizada},
  };
  for (const auto& i : itens) {
    // TrSefazVisible is read only after prepararMenuDaGrade() has run above. When it is false, 11
    // of the 12 rows are added and "download XML" follows the separator directly.
    if (i.handler == &FrmVisNFCe::transmitirParaSefaz && !c_.TrSefazVisible) continue;
    QAction* a = i.handler ? m.addAction(QString::fromUtf8(i.texto)) : m.addSeparator();
    a->setObjectName(i.nome);
    if (i.handler)
      connect(a, &QAction::triggered, this, [this, h = i.handler] {
        FrmVisNFCe& lista = c_;
        rodar([&lista, h] { (lista.*h)(); });
      });
  }
}

void FrmVisNFCeView::atualizar() {
  FrmVisModView::atualizar();
  const QString resumo = QString::fromStdString(c_.resumoResposta);
  // The null checks let a refresh come before the constructor has created these widgets.
  if (WBResposta && WBResposta->text() != resumo) {
    WBResposta->setText(resumo);
    // After setText the cursor stands at the end, and a long reply would show its tail; position 0
    // shows its beginning, and the tooltip carries the whole line.
    WBResposta->setCursorPosition(0);
    WBResposta->setToolTip(resumo);
  }
  if (btnVerXml) btnVerXml->setEnabled(!c_.respostaXml.empty());
}

// The dialog lives on the stack and owns its widgets, so all of them go when exec() returns. The
// text is a copy of respostaXml taken at opening.
void FrmVisNFCeView::verXml() {
  QDialog d(this);
  d.setObjectName("frmVerXml");
  d.setWindowTitle(QStringLiteral("XML da resposta da SEFAZ"));
  auto* layout = new QVBoxLayout(&d);
  auto* texto = new QPlainTextEdit(&d);
  texto->setObjectName("xmlResposta");
  texto->setReadOnly(true);
  texto->setPlainText(QString::fromStdString(c_.respostaXml));
  layout->addWidget(texto);
  auto* botoes = new QDialogButtonBox(QDialogButtonBox::Close, &d);
  botoes->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fechar"));
  // A Close button has the reject role, so its click arrives as rejected, not accepted.
  connect(botoes, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  layout->addWidget(botoes);
  d.resize(760, 480);
  d.exec();
}

// Each step has its own rodar() call, so the exception that reports a settings error ends that
// step alone, and the activation and the notice of notes to recover still follow.
void FrmVisNFCeView::aoMostrar() {
  rodar([this] {
    // A value of the settings file the reader could not convert is shown as the window opens.
    if (!c_.erroLeitura.empty()) {
      const std::string erro = c_.erroLeitura;
      // Copied and cleared before the throw, since nothing after it would run; the error is thus
      // reported once, not at each showing.
      c_.erroLeitura.clear();
      throw std::runtime_error(erro);
    }
  });
  rodar([this] { c_.FormActivate(); });
  rodar([this] { c_.avisarNotasARecuperar(); });
}
