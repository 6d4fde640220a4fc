/*
 * Puts a Qt window over an FrmVisNFe controller, which does the fiscal work. The constructor
 * extends the inherited list window, then wires its buttons and popup entries to controller
 * methods through rodar. Results come back the other way: atualizar copies the controller's
 * respostaXml into the reply box, and aoMostrar passes activation on to the controller.
 */
#include "frontend/vis/frm_vis_nfe_view.h"

#include <QHBoxLayout>
#include <QStyle>

#include "app/menu_contexto.h"

FrmVisNFeView::FrmVisNFeView(FrmVisNFe& controller, QtUi& ui, QWidget* dono)
    : FrmVisModView(controller, ui, dono), c_(controller) {
  setWindowTitle(QString::fromUtf8(FrmVisNFe::kTitulo).trimmed());
  BtnAlterar->setText("&Consultar");
  btnImprimir = itemBarra("btnImprimir", "Imprimir", QStyle::SP_FileDialogDetailedView, SpbTop);
  btnSintegra = itemBarra("btnSintegra", "Sintegra", QStyle::SP_DriveFDIcon, SpbTop);
  btnDirect = itemBarra("btnDirect", "Direcionar", QStyle::SP_ArrowForward, SpbTop);
  // After "&Pesquisar", before the space that keeps "Sair" at the right end.
  auto* barra = static_cast<QHBoxLayout*>(SpbTop->layout());
  // Counted from the search button, so the three keep their order: with it at index 3, they go to
  // 4, 5 and 6.
  const int depoisDePesquisar = barra->indexOf(BtnPesquisar) + 1;
  barra->insertWidget(depoisDePesquisar, btnImprimir);
  barra->insertWidget(depoisDePesquisar + 1, btnSintegra);
  barra->insertWidget(depoisDePesquisar + 2, btnDirect);

  menuDeGrade(RxDBGrid1, [this](QMenu& m) {
    const struct {
      const char* nome;
      const char* texto;
      void (FrmVisNFe::*handler)();
    } itens[] = {
        {"C1", "Cancelar Nota ", &FrmVisNFe::cancelarNota},
        {"r1", "Re-Imprimir", &FrmVisNFe::reimprimirDanfe},
        {"s1", "Status do Serviço", &FrmVisNFe::consultarStatusServico},
        {"CartadeCorreo1", "Carta de Correção", &FrmVisNFe::enviarCartaDeCorrecao},
        {"ImprimirEvento1", "Imprimir Evento", &FrmVisNFe::imprimirEvento},
        {"I2", "Inutilizar Numeração", &FrmVisNFe::inutilizarNumeracao},
        {"N2", "Numeração não utilizada", &FrmVisNFe::numeracaoNaoUtilizada},
    };
    for (const auto& i : itens) {
      QAction* a = m.addAction(QString::fromUtf8(i.texto));
      a->setObjectName(i.nome);
      // The handler is copied into the closure because itens and i are gone by the time the
      // operator picks an entry.
      connect(a, &QAction::triggered, this, [this, h = i.handler] {
        FrmVisNFe& lista = c_;
        rodar([&lista, h] { (lista.*h)(); });
      });
    }
  });

  // The last reply, as written to "temp.xml".
  WbResposta = new QPlainTextEdit(this);
  WbResposta->setObjectName("WbResposta");
  WbResposta->setReadOnly(true);
  WbResposta->setMaximumHeight(80);
  corpo->addWidget(WbResposta);

  connect(btnImprimir, &QToolButton::clicked, this, [this] { rodar([this] { c_.imprimirLista(); }); });
  connect(btnSintegra, &QToolButton::clicked, this, [this] { rodar([this] { c_.abrirSintegra(); }); });
  connect(btnDirect, &QToolButton::clicked, this, [this] { rodar([this] { c_.redirecionarNota(); }); });
  // Called once more here because a virtual call made while the base was being constructed could
  // not reach this class's override.
  atualizar();
}

void FrmVisNFeView::aoMostrar() { rodar([this] { c_.FormActivate(); }); }

void FrmVisNFeView::atualizar() {
  FrmVisModView::atualizar();
  const QString resposta = QString::fromStdString(c_.respostaXml);
  // Setting the text resets the cursor and scroll position, so an unchanged reply is left alone.
  if (WbResposta && WbResposta->toPlainText() != resposta) WbResposta->setPlainText(resposta);
}
