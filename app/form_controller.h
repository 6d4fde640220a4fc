#pragma once
// What every window controller shares with its view: the modal result a handler sets to end the
// window, and the notice that the window's state changed and the view should show it again.

#include <functional>

enum class ModalResult { None, Ok, Cancel };

class FormController {
 public:
  virtual ~FormController() = default;

  // Set by a handler to end the modal showing; the view then asks FormCloseQuery and closes.
  ModalResult modalResult = ModalResult::None;

  // Whether the window may close now (a derived window may refuse, e.g. while a check fails).
  virtual bool FormCloseQuery() { return true; }
  // The window is closing with `result` (the modal result, or Cancel when closed otherwise);
  // a window may change the result here.
  virtual void FormClose(ModalResult& /*result*/) {}

  // The closing protocol, which the view runs after each handler: when a handler set modalResult,
  // FormCloseQuery may refuse (modalResult is cleared and the window stays), then FormClose
  // settles the result. Returns the result the window closes with, or None while it stays open.
  ModalResult fecharSePedido() {
    return modalResult == ModalResult::None ? ModalResult::None : fechar(modalResult);
  }
  // A close asked for another way (the window's close box): starts from Cancel.
  ModalResult fechar(ModalResult inicial = ModalResult::Cancel) {
    if (!FormCloseQuery()) {
      modalResult = ModalResult::None;
      return ModalResult::None;
    }
    ModalResult r = inicial;
    FormClose(r);
    modalResult = r;
    return r;
  }

  // The view sets this to repaint its widgets from the controller's state; handlers that change
  // what the operator sees while they are still running call changed().
  std::function<void()> onChange;
  void changed() {
    if (onChange) onChange();
  }
};
