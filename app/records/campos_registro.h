#pragma once
// Widgets bound to the columns of an editor's Registro: what the operator types goes into the
// record at once, and atualizar() shows the record again after a handler changed it. A text box
// takes no more characters than its column holds.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/records/registro.h"

class CamposRegistro {
 public:
  // Shown text and stored value of a list.
  using Itens = std::vector<std::pair<std::string, std::string>>;

  explicit CamposRegistro(Registro& r) : r_(r) {}

  QLineEdit* texto(const std::string& coluna, QWidget* pai, bool somenteLeitura = false);
  // A list whose items store `valor`; an editable list stores what is typed as well.
  QComboBox* lista(const std::string& coluna, const Itens& itens, QWidget* pai, bool editavel = false);
  QCheckBox* flag(const std::string& coluna, const QString& titulo, const std::string& sim, const std::string& nao,
                  QWidget* pai);
  void atualizar();
  // Makes the boxes of the columns `coluna` answers true for read-only (a list or a check box
  // disabled). Run after whatever else enables the boxes.
  void somenteLeitura(const std::function<bool(const std::string& coluna)>& coluna, const char* dica = nullptr);
  // Gives the record the caption each bound box has in the forms under `raiz` (the label of its
  // form row), so the save's messages name the box as the operator sees it.
  void lerLegendas(QWidget* raiz);

  static Itens itensDe(const std::vector<std::string>& valores);

 private:
  Registro& r_;
  std::vector<std::function<void()>> mostrar_;
  std::vector<std::pair<QWidget*, std::string>> ligados_;  // each bound widget and its column
};
