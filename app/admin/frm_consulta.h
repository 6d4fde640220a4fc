#pragma once
// The free query: the text of the memo runs, as one statement, on the database module's
// connection and the grid shows its result.

#include <QSqlQueryModel>

#include <string>

#include "app/app_context.h"
#include "app/form_controller.h"

class Ui;

class FrmConsulta : public FormController {
 public:
  FrmConsulta(AppContext& ctx, Ui& ui) : ctx(ctx), ui(ui) {}
  AppContext& ctx;
  Ui& ui;

  std::string lblCaptionForm = "Consulta  ao banco de dados";
  std::string Memo1;
  QSqlQueryModel minhaqry;

  // Enter in the memo: runs its text, one statement (a text of several is refused). A failing
  // statement (an empty memo included) shows the database's message and leaves the grid empty;
  // a statement that ran without rows to show says so.
  void Memo1Enter();
  // Closing drops the result.
  void FormClose(ModalResult& result) override;

  static constexpr const char* kMsgUmComando = "Digite um só comando SQL por consulta.";
  static constexpr const char* kMsgSemRegistros = "A consulta não retornou registros.";
  // "Comando executado: <n> registro(s) afetado(s). Não há registros para mostrar."
  static std::string msgSemResultado(long long afetados);
};
