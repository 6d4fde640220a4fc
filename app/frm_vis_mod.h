#pragma once
// The list window every list extends: "Novo", "Alterar", "Excluir", "Pesquisar" and "Sair" over a
// read-only grid. A derived list sets the three parts of its query and the key column to return
// to, opens the list, and opens its editors from the handlers.

#include <QSqlQueryModel>

#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/consulta_grade.h"
#include "app/form_controller.h"

class Ui;

class FrmVisMod : public FormController {
 public:
  FrmVisMod(AppContext& contexto, Ui& operador) : ctx(contexto), ui(operador) {}

  AppContext& ctx;
  Ui& ui;

  // The list query: select-and-join part, where part, order-by part.
  std::string comandoCampos, comandowhere, comandoorder;
  // Values bound, in order, to the `?` marks of comandowhere (typed filters).
  std::vector<QVariant> valoresWhere;
  // Rows asked of the server at a time; 0 fetches the whole list. A list over a big table holds
  // its first rows and asks for more as the grid scrolls (carregarMais); locating a row pages on
  // until it is held.
  int limiteLinhas = 0;
  bool maisLinhas = false;  // the last page came full: the server may hold more rows
  // Key column and value to return to after (re)opening; locat 0 or less: none.
  std::string locate;
  long long locat = 0;

  std::string lblCaptionForm;             // title on the title panel
  std::vector<ColunaGrade> colunas;       // grid columns; empty shows every query column
  QSqlQueryModel DtsModelo;               // the grid's data
  int linhaAtual = -1;                    // current row of the grid; -1 when there is none
  bool BtnExcluirEnabled = true;

  // Handlers; a derived list's handler calls the base one first.
  virtual void FormCreate();
  virtual void novo() {}       // "Novo"
  virtual void abrir();        // "Alterar" (the NF-e list's "&Consultar"), or a double click on a row
  virtual void excluir();      // "Excluir"
  virtual void pesquisar() {}  // "Pesquisar"
  void btnSairClick() { modalResult = ModalResult::Cancel; }
  void btnCloseFormClick() { modalResult = ModalResult::Cancel; }

  // (Re)opens the list: comandoCampos + " " + comandowhere + " " + comandoorder, with the
  // hourglass on, then returns to the row whose `locate` column holds `locat`.
  void abrirLista();
  // The next rows of a paged list, after those held; the current row stays.
  void carregarMais();
  bool temRegistro() const { return DtsModelo.rowCount() > 0; }
  // The statement of the list's first `limite` rows (0: every row): comandoCampos + " " +
  // comandowhere + " " + comandoorder, cut by a LIMIT. A list made of several reads replaces it to
  // cut each read at the page as well.
  virtual std::string comandoPagina(int limite) const;
  // A field of the current row.
  QVariant campo(const std::string& nome) const;

 private:
  int paginaAtual_ = 0;  // rows asked for by the last (re)opening
};
