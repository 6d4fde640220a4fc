#include "app/caixa_de_busca.h"

#include "app/lista_abaixo.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QComboBox>
#include <QCompleter>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

CaixaDeBusca::CaixaDeBusca(QComboBox* caixa, Buscar buscar)
    : QObject(caixa), caixa_(caixa), buscar_(std::move(buscar)), modelo_(new QStringListModel(this)) {
  // A completer's popup is shown without focus and hands the keys typed while it is open to the
  // box, unlike the combo box's own list, which would take the keyboard at the first key. In the
  // unfiltered mode it shows every row of the answer, which the database already filtered.
  completer_ = new QCompleter(modelo_, this);
  completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  completer_->setCaseSensitivity(Qt::CaseInsensitive);
  completer_->setMaxVisibleItems(12);
  caixa_->lineEdit()->setCompleter(completer_);
  // The completer watches its popup's keys; this filter, installed after it, sees Enter first.
  completer_->popup()->installEventFilter(this);
  // The list opens under the box where the box really is on the screen.
  lista_abaixo::manterSob(completer_->popup(), caixa_);
  caixa_->installEventFilter(this);

  // The list follows the text the operator types (not the text the list itself puts in the box).
  connect(caixa_->lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& t) { modelo_->setStringList(t.isEmpty() ? QStringList() : buscar_(t)); });
  connect(completer_, QOverload<const QModelIndex&>::of(&QCompleter::activated), this,
          [this](const QModelIndex& i) {
            const int linha = linhaDe(i);
            if (linha >= 0 && aoEscolher) aoEscolher(linha);
          });
}

int CaixaDeBusca::linhaDe(const QModelIndex& indice) const {
  if (!indice.isValid()) return -1;
  QModelIndex origem = indice;
  if (indice.model() != modelo_)
    if (auto* proxy = qobject_cast<const QAbstractProxyModel*>(indice.model())) origem = proxy->mapToSource(indice);
  return origem.model() == modelo_ && origem.row() < modelo_->rowCount() ? origem.row() : -1;
}

bool CaixaDeBusca::eventFilter(QObject*, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return false;
  const int tecla = static_cast<QKeyEvent*>(e)->key();
  if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter) return false;
  QAbstractItemView* lista = completer_->popup();
  int linha = -1;
  if (lista->isVisible()) {
    // A row counts as chosen only when the operator moved to it; the row the list merely
    // highlights as the nearest match does not.
    const QModelIndexList escolhidas = lista->selectionModel()->selectedIndexes();
    if (!escolhidas.isEmpty()) linha = linhaDe(escolhidas.first());
    lista->hide();
  }
  if (aoEnter) aoEnter(linha, caixa_->lineEdit()->text());
  return true;
}
