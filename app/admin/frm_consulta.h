#pragma once
// The free query: the text of the memo runs, as one read-only SELECT, on a connection of its own
// logged in as the level-1 user's own account with the role that only reads the program's
// database (no file of the server, none of its own tables, no routine), and the grid shows its
// result. Only a user of level 1 or below may open it: it reads every table of the shop.
// Its connections count against the account's own connection limit, as the program's others do.
//
// A query cannot hold the server for long: its connection runs each statement under a limit of
// 30 seconds, which the server enforces itself (so a statement whose program was killed still
// ends), and closing the window while the query runs stops it at once. The statement runs on a
// thread of its own while the window goes on answering, so the operator can close it.

#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QVector>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_context.h"
#include "app/form_controller.h"

class Ui;

// The rows of a query read whole on another connection, shown as the grid's model.
class ResultadoConsulta : public QSqlQueryModel {
 public:
  void mostrar(QSqlRecord colunas, std::vector<QVector<QVariant>> linhas);
  void clear() override;
  int rowCount(const QModelIndex& pai = QModelIndex()) const override;
  int columnCount(const QModelIndex& pai = QModelIndex()) const override;
  QVariant data(const QModelIndex& item, int papel = Qt::DisplayRole) const override;
  QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;

 private:
  QSqlRecord colunas_;
  std::vector<QVector<QVariant>> linhas_;
};

class FrmConsulta : public FormController {
 public:
  FrmConsulta(AppContext& contexto, Ui& operador) : ctx(contexto), ui(operador) {}
  ~FrmConsulta() override;
  AppContext& ctx;
  Ui& ui;

  std::string lblCaptionForm = "Consulta  ao banco de dados";
  std::string Memo1;
  ResultadoConsulta minhaqry;

  // The longest a statement may run, in seconds (tests shorten it).
  double limiteSegundos = 30;

  // The opener's check of the logged-in user's level; false (after saying so) for any level
  // above 1: the window is then not shown.
  bool FormCreate();
  // Enter in the memo: runs its text when it is one SELECT that writes nothing anywhere (else
  // refused, nothing runs), on a connection of the user's account made for it
  // (DmDb::conexaoDoUsuario) with the role that only reads, inside a read-only transaction that is
  // rolled back, traced as every statement of the program is. What the role may not do (another
  // database, the server's tables or files, a routine, a write) is refused as a text
  // outside the rule is; a statement past the limit is stopped by the server with
  // kMsgTempoEsgotado; another failure shows the database's message. Either way the grid stays
  // empty; a query without rows says so. Enter while a query runs does nothing.
  void executarConsulta();
  // Whether a text is one plain SELECT that reads and writes no file and no variable: no INTO (of
  // a file or a variable, however spaced, commented or quoted), no LOAD_FILE, no locking read.
  static bool somenteConsulta(const std::string& texto);
  // Closing stops the running query (the server is told from another connection of the account)
  // and drops the result.
  void FormClose(ModalResult& result) override;
  // Whether a query is running now.
  bool executando() const { return execucao_ != nullptr; }

  static constexpr const char* kMsgSemRegistros = "A consulta não retornou registros.";
  static constexpr const char* kMsgAcesso = "Consulta ao banco de dados: acesso permitido somente ao nível 1.";
  static constexpr const char* kMsgSomenteSelect = "Somente consultas (SELECT) aos dados da loja são permitidas.";
  static constexpr const char* kMsgTempoEsgotado = "A consulta passou de 30 segundos e foi interrompida.";
  static constexpr const char* kPrefixoErro = "Erro na consulta: ";

  struct Execucao;

 private:
  // Tells the server to stop the running statement.
  void interromper();
  std::shared_ptr<Execucao> execucao_;
  std::thread trabalho_;
  bool fechando_ = false;
};
