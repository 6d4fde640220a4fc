#pragma once
// The certificate list as a modal dialog: the grid of the list's rows under its header, with
// cancel and OK. It serves the settings window's store button and the security facade's picker.

class QWidget;
class FrSelecionarCertificado;

// Shows `lista` over `dono`; true on OK, with the selected row in `lista.linhaSelecionada`.
bool mostrarListaCertificados(QWidget* dono, FrSelecionarCertificado& lista);
