#pragma once
// A combo box whose list drops down under the box (or over it when the screen has no room below),
// the same place every time. Some styles open a non-editable combo box's list as a menu centred on
// the current entry, so the row under the mouse changes with the entry chosen last and the same
// click picks a different entry from one time to the next. Every combo box of the point of sale
// and of the payment dialog goes through this.

#include <QComboBox>
#include <QProxyStyle>

namespace lista_abaixo {

// The application's style, except that a combo box's list is never a menu placed over the box.
class EstiloListaAbaixo : public QProxyStyle {
 public:
  int styleHint(StyleHint dica, const QStyleOption* opcao = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* retorno = nullptr) const override {
    if (dica == QStyle::SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(dica, opcao, widget, retorno);
  }
};

// The box's list opens below it from now on; the style lives as long as the box.
inline void abrirAbaixo(QComboBox* caixa) {
  auto* estilo = new EstiloListaAbaixo;
  estilo->setParent(caixa);
  caixa->setStyle(estilo);
}

}  // namespace lista_abaixo
