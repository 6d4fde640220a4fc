#include "app/lista_abaixo.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

#include "platform/window_system/screen_corner.h"

namespace lista_abaixo {

namespace {

// Watches a list's openings and moves it under its box.
class Vigia : public QObject {
 public:
  Vigia(QWidget* lista, QWidget* caixa) : QObject(caixa), lista_(lista), caixa_(caixa) {
    lista_->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* alvo, QEvent* e) override {
    // The toolkit has just placed the list and is about to show it, or placed it again while it is
    // open (a look-up's list follows the rows of each key typed): the list goes where the box
    // really is.
    const bool colocada = e->type() == QEvent::Show ||
                          ((e->type() == QEvent::Move || e->type() == QEvent::Resize) && lista_->isVisible());
    if (alvo == lista_ && colocada && !colocando_) {
      colocando_ = true;
      colocar();
      colocando_ = false;
    }
    return false;
  }

 private:
  void colocar() {
    const QRect caixa(naTela(caixa_), caixa_->size());
    QScreen* tela = QGuiApplication::screenAt(caixa.center());
    if (!tela) tela = caixa_->screen();
    if (!tela) return;
    const QRect area = tela->availableGeometry();
    const QPoint canto = posicaoDaLista(caixa, lista_->height(), area);
    // The list keeps the width the toolkit gave it, from the box's left edge, inside the screen.
    const int x = std::max(area.left(), std::min(canto.x(), area.right() + 1 - lista_->width()));
    if (lista_->pos() != QPoint(x, canto.y())) lista_->move(x, canto.y());
  }

  QWidget* lista_;
  QWidget* caixa_;
  bool colocando_ = false;
};

}  // namespace

QPoint naTela(const QWidget* w, const QPoint& local) {
  const QWidget* janela = w->window();
  QPoint canto;
  // Only a window that is on the screen has a place the window system can tell.
  if (janela->isVisible() && janela->internalWinId() != 0 &&
      platform::window_system::screenCorner(janela->internalWinId(), canto)) {
    const qreal escala = janela->devicePixelRatioF() > 0 ? janela->devicePixelRatioF() : 1.0;
    return QPoint(qRound(canto.x() / escala), qRound(canto.y() / escala)) + w->mapTo(janela, local);
  }
  return w->mapToGlobal(local);
}

QPoint posicaoDaLista(const QRect& caixa, int altura, const QRect& tela) {
  const int abaixo = tela.bottom() + 1 - (caixa.bottom() + 1);
  const int acima = caixa.top() - tela.top();
  if (altura <= abaixo || abaixo >= acima) return QPoint(caixa.left(), caixa.bottom() + 1);
  return QPoint(caixa.left(), caixa.top() - altura);
}

void manterSob(QWidget* lista, QWidget* caixa) { new Vigia(lista, caixa); }

void abrirAbaixo(QComboBox* caixa) {
  if (dynamic_cast<EstiloListaAbaixo*>(caixa->style())) return;  // already wired
  auto* estilo = new EstiloListaAbaixo;
  estilo->setParent(caixa);
  caixa->setStyle(estilo);
  // The list's window is the view's container, made with the view and kept while the box lives
  // (a view set later with setView goes into the same container).
  manterSob(caixa->view()->window(), caixa);
}

}  // namespace lista_abaixo
