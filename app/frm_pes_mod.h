#pragma once
// The search-and-pick dialog every search extends: a search text, the kind of match ("Parecido"
// contains, "Identico" equal), the field to search chosen among the first grid columns, and a
// grid. The derived dialog gives the query its text and the grid its columns and runs the search;
// after OK its opener reads the picked row.

#include <QSqlQueryModel>

#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/consulta_grade.h"
#include "app/form_controller.h"
#include "app/window_args.h"

class Ui;

class FrmPesMod : public FormController {
 public:
  FrmPesMod(AppContext& contexto, Ui& operador) : ctx(contexto), ui(operador) {}

  AppContext& ctx;
  Ui& ui;

  static constexpr const char* kParecido = "Parecido";
  static constexpr const char* kIdentico = "Identico";

  std::string lblCaptionForm = "  Consultar / Pesquisar  ";
  std::string EdtTexto;                 // the search text
  std::string CmbTPesq;                 // kParecido or kIdentico
  std::vector<std::string> comboPes;    // "title<TAB>field" per offered column
  int comboPesIndex = -1;
  int quantPes = 0;                     // last grid column offered in comboPes

  std::string textoConsulta;            // the stored text of qryModelo
  std::vector<QVariant> valoresConsulta;  // the values bound to its `?` marks, in order
  // Rows asked of the server at a time; 0 fetches the whole result. A big table's dialog shows
  // its first page at once and asks for more as the grid scrolls (carregarMais).
  int limiteLinhas = 0;
  bool maisLinhas = false;  // the last page came full: the server may hold more rows
  std::vector<ColunaGrade> colunas;     // grid columns
  QSqlQueryModel qryModelo;
  int linhaAtual = -1;                  // current row of the grid

  // Handlers; a derived dialog's handler calls the base one first.
  virtual void FormCreate();
  virtual void FormShow();
  // The search; each derived dialog supplies it (F3 runs it too).
  virtual void pesquisar() {}
  void BtnGravarClick() { modalResult = ModalResult::Ok; }
  void BtnCancelarClick() { modalResult = ModalResult::Cancel; }
  void btnCloseFormClick() { modalResult = ModalResult::Cancel; }
  // Enter or a double click on a row of the grid: that row is the one chosen.
  void escolherLinha() { modalResult = ModalResult::Ok; }

  // The field chosen in comboPes; empty when none is.
  std::string campoPesquisa() const;
  // The search condition of the derived dialogs: `inicio` (" and Upper(" or " WHERE Upper(") +
  // the field + ") " and, for "Identico", " = UPPER(?)", for "Parecido", " LIKE UPPER(?)"; the
  // typed text is the value of valorPesquisa(), bound to the mark.
  std::string condicaoPesquisa(const std::string& inicio) const;
  // The value of the search condition's mark: the text as typed for "Identico", the text between
  // "%" signs for "Parecido" (its own "%", "_" and backslashes matching only themselves).
  QVariant valorPesquisa() const;
  // Sets the query text and the values of its marks, and opens it (its first page when the
  // dialog pages).
  void abrir(const std::string& sql, std::vector<QVariant> valores = {});
  // The text of `sql` that asks for its first `limite` rows (all of them for 0).
  virtual std::string comLimite(const std::string& sql, int limite) const;
  // The next rows of a paged result, after those held.
  void carregarMais();
  // Rows of the whole result of the query held (asked of the server, not fetched).
  long long contarLinhas();
  // The picked row, by the query's column names.
  WindowArgs linhaEscolhida() const;
};
