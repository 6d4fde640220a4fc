#pragma once
// The main window: a borderless window dragged by its surface, with the title label, the picture
// whose right-click menu holds the less used entries, the speed bar with the application label
// (its click pops up the other menu), the buttons of the window's surface and the bottom panel
// with the user, the date, the settings and connection buttons and a clock. Every button and
// menu entry runs the controller's opener of the same name. The two menus are built each time
// they open (the free query's entry only for the levels that may use it).

#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <map>
#include <string>

#include "app/frm_principal.h"
#include "app/qt_ui.h"

class FrmPrincipalView : public QWidget {
 public:
  FrmPrincipalView(FrmPrincipal& controller, QtUi& ui);
  ~FrmPrincipalView() override;

  // The button of that name; nullptr when there is none. Menu entries exist only while their
  // menu is open.
  QObject* controle(const std::string& nome) const;

  // Where a window of `tamanho` whose top-left corner is asked at `canto` goes so that it stays
  // inside `area` (its top-left corner kept visible when it is larger than the area).
  static QPoint dentroDaArea(QPoint canto, QSize tamanho, const QRect& area);

 protected:
  void showEvent(QShowEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* alvo, QEvent* e) override;

 private:
  template <class F>
  void rodar(F&& handler) {
    protegido(ui_, handler);
    atualizar();
  }
  void atualizar();
  QWidget* criarBarra();
  QWidget* criarSuperficie();
  QWidget* criarRodape();
  // The application label's menu (PopupMenu1) and the picture's (PopupMenu2).
  void montarMenuDoRotulo(QMenu& m);
  void montarMenuDaFigura(QMenu& m);
  QToolButton* item(QWidget* pai, const char* nome, const QString& texto, int icone);
  // A menu entry that runs the opener of its name.
  void entrada(QMenu& menu, const char* nome, const QString& texto);
  // Runs `trabalho` when the menu entry is chosen, once the menu's own event has been handled.
  template <class F>
  void depoisDoMenu(QAction* entrada, F&& trabalho);
  void ligar(QObject* controle, const std::string& nome);

  FrmPrincipal& c;
  QtUi& ui_;
  bool mostrado_ = false;
  bool arrastando_ = false;
  QPoint pegaNaJanela_;  // where the left button took the window, from its top-left corner
  std::map<std::string, QObject*> controles_;
  QLabel* Label3 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* LblVisModelo = nullptr;
  QLabel* PnlUsuario = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* relogio = nullptr;
  QToolButton* btnUser = nullptr;
  QTimer timerRelogio;
};
