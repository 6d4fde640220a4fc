/*
 * Each factory method creates a widget and wires it both ways: an operator's edit writes its
 * column in the record at once, and a closure kept in mostrar_ copies the record back to the
 * widget when atualizar() runs. Text boxes and lists are also noted in ligados_, which
 * somenteLeitura() and lerLegendas() walk, so both act only on widgets created before the call.
 * The closures and signal handlers hold this object's address, so it must outlive any use of the
 * widgets.
 */
#include "app/records/campos_registro.h"

#include <QFormLayout>
#include <QPalette>
#include <QTabWidget>

#include <algorithm>

#include "app/form_view.h"

QLineEdit* CamposRegistro::texto(const std::string& coluna, QWidget* pai, bool somenteLeitura) {
  auto* e = new QLineEdit(pai);
  e->setObjectName(QString::fromStdString(coluna));
  e->setReadOnly(somenteLeitura);
  // A size of zero or less sets no limit, and the box keeps Qt's own.
  if (const long long n = r_.tamanho(coluna); n > 0) e->setMaxLength(static_cast<int>(n));
  ligados_.emplace_back(e, coluna);
  // textEdited fires for typing but not for setText, so showing the record does not write back
  // into it.
  QObject::connect(e, &QLineEdit::textEdited, e, [this, coluna](const QString& t) { r_.set(coluna, t.toStdString()); });
  mostrar_.push_back([this, e, coluna] { mostrarTexto(e, r_.texto(coluna)); });
  return e;
}

QComboBox* CamposRegistro::lista(const std::string& coluna, const Itens& itens, QWidget* pai, bool editavel) {
  auto* c = new QComboBox(pai);
  c->setObjectName(QString::fromStdString(coluna));
  c->setEditable(editavel);
  // lineEdit() is null until the list is editable, so editavel is tested before it is used.
  if (const long long n = r_.tamanho(coluna); editavel && n > 0) c->lineEdit()->setMaxLength(static_cast<int>(n));
  ligados_.emplace_back(c, coluna);
  for (const auto& [texto, valor] : itens) c->addItem(QString::fromStdString(texto), QString::fromStdString(valor));
  QObject::connect(c, &QComboBox::activated, c, [this, c, coluna](int i) {
    r_.set(coluna, c->itemData(i).toString().toStdString());
  });
  if (editavel)
    QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c,
                     [this, coluna](const QString& t) { r_.set(coluna, t.toStdString()); });
  mostrar_.push_back([this, c, coluna, editavel] {
    const QString v = QString::fromStdString(r_.texto(coluna));
    // The search is by stored value, not shown text. A value outside the items appears as typed
    // text in an editable list and as no selection in a fixed one; the record keeps it either way,
    // since activated fires only on the operator's choice.
    int i = c->findData(v);
    if (i >= 0) c->setCurrentIndex(i);
    else if (editavel) c->setEditText(v);
    else c->setCurrentIndex(-1);
  });
  return c;
}

QCheckBox* CamposRegistro::flag(const std::string& coluna, const QString& titulo, const std::string& sim,
                                const std::string& nao, QWidget* pai) {
  auto* b = new QCheckBox(titulo, pai);
  b->setObjectName(QString::fromStdString(coluna));
  // A stored value other than sim shows unticked and stays as it is until the operator clicks.
  QObject::connect(b, &QCheckBox::clicked, b, [this, coluna, sim, nao](bool on) { r_.set(coluna, on ? sim : nao); });
  mostrar_.push_back([this, b, coluna, sim] { b->setChecked(r_.texto(coluna) == sim); });
  return b;
}

void CamposRegistro::somenteLeitura(const std::function<bool(const std::string&)>& coluna, const char* dica) {
  for (const auto& [widget, c] : ligados_) {
    if (!coluna(c)) continue;
    if (auto* e = qobject_cast<QLineEdit*>(widget)) {
      // A read-only box drawn as the style draws a disabled one's background, so it does not
      // invite typing; its text stays readable and selectable.
      if (!e->isReadOnly()) {
        e->setReadOnly(true);
        QPalette p = e->palette();
        for (auto grupo : {QPalette::Active, QPalette::Inactive})
          p.setColor(grupo, QPalette::Base, p.color(grupo, QPalette::Window));
        e->setPalette(p);
      }
    } else {
      widget->setEnabled(false);
    }
    if (dica) widget->setToolTip(QString::fromUtf8(dica));
  }
}

void CamposRegistro::lerLegendas(QWidget* raiz) {
  const auto formularios = raiz->findChildren<QFormLayout*>();
  // Captions are gathered first because a repeat can only be counted once all are known.
  // "&Percentual:" is kept as "Percentual".
  std::vector<std::pair<QWidget*, QString>> achadas;  // each bound widget and its label's text
  for (const auto& [widget, coluna] : ligados_) {
    for (QFormLayout* f : formularios) {
      auto* rotulo = qobject_cast<QLabel*>(f->labelForField(widget));
      if (!rotulo) continue;
      QString t = rotulo->text().remove('&').trimmed();
      if (t.endsWith(':')) t.chop(1);
      if (!t.isEmpty()) achadas.emplace_back(widget, t);
      break;
    }
  }
  // A caption on several pages ("Percentual" of PIS, COFINS and IPI) names its page in brackets,
  // "Percentual (PIS)", as the window's messages do; the window finds the box by both.
  const auto abas = raiz->findChildren<QTabWidget*>();
  for (const auto& [widget, legenda] : achadas) {
    QString t = legenda;
    const auto repetidas =
        std::count_if(achadas.begin(), achadas.end(), [&](const auto& a) { return a.second == legenda; });
    // Each tab page holding the widget adds its title, so nested tabs add several; a caption found
    // once stays bare.
    if (repetidas > 1)
      for (QTabWidget* a : abas)
        for (int i = 0; i < a->count(); ++i)
          if (a->widget(i)->isAncestorOf(widget)) t += " (" + a->tabText(i).remove('&') + ")";
    for (const auto& [w, coluna] : ligados_)
      if (w == widget) r_.legenda(coluna, t.toStdString());
  }
}

void CamposRegistro::atualizar() {
  for (auto& m : mostrar_) m();
}

// Shown text and stored value are the same here.
CamposRegistro::Itens CamposRegistro::itensDe(const std::vector<std::string>& valores) {
  Itens out;
  for (const auto& v : valores) out.emplace_back(v, v);
  return out;
}
