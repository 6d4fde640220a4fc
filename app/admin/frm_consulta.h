#pragma once
// The free query: the text of the memo runs, as one read-only SELECT, on the database module's
// connection and the grid shows its result. Only a user of level 1 or below may open it: the
// connection can read every table, passwords included.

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

  // The opener's check of the logged-in user's level; false (after saying so) for any level
  // above 1: the window is then not shown.
  bool FormCreate();
  // Enter in the memo: runs its text when it is one SELECT that writes nothing anywhere (else
  // refused, nothing runs), inside a read-only transaction that is rolled back, traced as every
  // statement of the program is. A failing statement shows the database's message and leaves the
  // grid empty; a query without rows says so.
  void Memo1Enter();
  // Why a text is not one plain SELECT; nothing when it is.
  static bool somenteConsulta(const std::string& texto);
  // Closing drops the result.
  void FormClose(ModalResult& result) override;

  static constexpr const char* kMsgSemRegistros = "A consulta não retornou registros.";
  static constexpr const char* kMsgAcesso = "Consulta ao banco de dados: acesso permitido somente ao nível 1.";
  static constexpr const char* kMsgSomenteSelect = "Somente consultas (SELECT) são permitidas.";
  static constexpr const char* kPrefixoErro = "Erro na consulta: ";
};
