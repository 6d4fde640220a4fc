#include "frontend/vis/frm_vis_nfe_view.h"

#include <QHBoxLayout>
#include <QStyle>

#include <functional>

FrmVisNFeView::FrmVisNFeView(FrmVisNFe& controller, QtUi& ui, QWidget* dono)
    : FrmVisModView(controller, ui, dono), c_(controller) {
  setWindowTitle(QString::fromUtf8(FrmVisNFe::kTitulo).trimmed());
  BtnAlterar->setText("&Consultar");
  btnImprimir = itemBarra("btnImprimir", "Imprimir", QStyle::SP_FileDialogDetailedView, SpbTop);
  btnSintegra = itemBarra("btnSintegra", "Sintegra", QStyle::SP_DriveFDIcon, SpbTop);
  btnDirect = itemBarra("btnDirect", "Direcionar", QStyle::SP_ArrowForward, SpbTop);
  // After "&Pesquisar", before the space that keeps "Sair" at the right end.
  auto* barra = static_cast<QHBoxLayout*>(SpbTop->layout());
  const int depoisDePesquisar = barra->indexOf(BtnPesquisar) + 1;
  barra->insertWidget(depoisDePesquisar, btnImprimir);
  barra->insertWidget(depoisDePesquisar + 1, btnSintegra);
  barra->insertWidget(depoisDePesquisar + 2, btnDirect);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  auto item = [this](const char* nome, const char* texto, std::function<void()> handler) {
    QAction* a = PopupMenu1->addAction(QString::fromUtf8(texto));
    a->setObjectName(nome);
    connect(a, &QAction::triggered, this, [this, handler] { rodar(handler); });
  };
  item("C1", "Cancelar Nota ", [this] { c_.C1Click(); });
  item("r1", "Re-Imprimir", [this] { c_.r1Click(); });
  item("s1", "Status do Serviço", [this] { c_.s1Click(); });
  item("CartadeCorreo1", "Carta de Correção", [this] { c_.CartadeCorreo1Click(); });
  item("ImprimirEvento1", "Imprimir Evento", [this] { c_.ImprimirEvento1Click(); });
  RxDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(RxDBGrid1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu1->popup(RxDBGrid1->viewport()->mapToGlobal(p)); });

  // The last reply, as written to "temp.xml".
  WbResposta = new QPlainTextEdit(this);
  WbResposta->setObjectName("WbResposta");
  WbResposta->setReadOnly(true);
  WbResposta->setMaximumHeight(80);
  corpo->addWidget(WbResposta);

  connect(btnImprimir, &QToolButton::clicked, this, [this] { rodar([this] { c_.btnImprimirClick(); }); });
  connect(btnSintegra, &QToolButton::clicked, this, [this] { rodar([this] { c_.btnSintegraClick(); }); });
  connect(btnDirect, &QToolButton::clicked, this, [this] { rodar([this] { c_.btnDirectClick(); }); });
  atualizar();
}

void FrmVisNFeView::aoMostrar() { rodar([this] { c_.FormActivate(); }); }

void FrmVisNFeView::atualizar() {
  FrmVisModView::atualizar();
  const QString resposta = QString::fromStdString(c_.respostaXml);
  if (WbResposta && WbResposta->toPlainText() != resposta) WbResposta->setPlainText(resposta);
}
