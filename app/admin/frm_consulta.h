#pragma once
// The free query: the text of the memo runs, as one read-only SELECT, on a connection of its own
// logged in as the query account (which may only read the program's database: no file of the
// server, none of its own tables) and the grid shows its result. Only a user of level 1 or below
// may open it: the account can read every table of the shop, passwords included.

#include <QSqlQueryModel>

#include <memory>
#include <string>

#include "app/app_context.h"
#include "app/form_controller.h"
#include "platform/db/db_session.h"

class Ui;

class FrmConsulta : public FormController {
  // The query account's connection, opened at the first query; declared before the grid's model,
  // which reads its rows through it, so the model goes first.
  std::unique_ptr<platform::db::DbSession> conexao_;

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
  // refused, nothing runs), on the query account's connection (opened at the first query, kept
  // while the window is open) inside a read-only transaction that is rolled back, traced as every
  // statement of the program is. What the account may not do (another database, the server's
  // tables or files) is refused as a text outside the rule is; another failure shows the
  // database's message. Either way the grid stays empty; a query without rows says so.
  void Memo1Enter();
  // Whether a text is one plain SELECT that reads and writes no file and no variable: no INTO (of
  // a file or a variable, however spaced, commented or quoted), no LOAD_FILE, no locking read.
  static bool somenteConsulta(const std::string& texto);
  // Closing drops the result.
  void FormClose(ModalResult& result) override;

  static constexpr const char* kMsgSemRegistros = "A consulta não retornou registros.";
  static constexpr const char* kMsgAcesso = "Consulta ao banco de dados: acesso permitido somente ao nível 1.";
  static constexpr const char* kMsgSomenteSelect = "Somente consultas (SELECT) aos dados da loja são permitidas.";
  static constexpr const char* kPrefixoErro = "Erro na consulta: ";
};
