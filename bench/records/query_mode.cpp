// The free query as a logged-in user opens it from the main window's "Consultas": the opener's
// level check, then Enter in the memo with the given text.
//
//   bench_records query --user LOGIN --sql TEXT
// Prints the result's rows tab-separated and "linhas: N", or "message: TEXT" and exits 1.
#include <QSqlQuery>

#include <cstdio>
#include <string>
#include <vector>

#include "app/admin/frm_consulta.h"
#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/ui.h"
#include "app/window_factory.h"
#include "bench/records/modes.h"
#include "bench/records/sessao_bench.h"
#include "platform/clock.h"

namespace {

// Keeps the first error the window shows; nothing else is ever asked.
class UiConsulta : public UiSemOperador {
 public:
  std::string erro;
  void message(const std::string& text, Icon icon, const std::string&) override {
    if (icon == Icon::Error && erro.empty()) erro = text;
    if (icon != Icon::Error) std::fprintf(stderr, "%s\n", text.c_str());
  }
};

}  // namespace

int modoQuery(const std::vector<std::string>& args) {
  std::string login, sql;
  bool temSql = false;
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--user") login = args[i + 1];
    else if (args[i] == "--sql") sql = args[i + 1], temSql = true;
    else login.clear(), i = args.size();
  }
  if (login.empty() || !temSql || args.size() != 4) {
    std::fprintf(stderr, "uso: bench_records query --user LOGIN --sql TEXT\n");
    return 2;
  }
  SessaoBench sessao(login);
  AppContext& ctx = sessao.ctx;
  UiConsulta ui;
  FrmConsulta c(ctx, ui);
  if (c.FormCreate()) {
    c.Memo1 = sql;
    c.executarConsulta();
  }
  if (!ui.erro.empty()) {
    std::printf("message: %s\n", ui.erro.c_str());
    return 1;
  }
  const int linhas = c.minhaqry.rowCount();
  for (int r = 0; r < linhas; ++r) {
    std::string linha;
    for (int k = 0; k < c.minhaqry.columnCount(); ++k) {
      if (k) linha += '\t';
      const QVariant v = c.minhaqry.data(c.minhaqry.index(r, k));
      linha += v.isNull() ? std::string() : v.toString().toStdString();
    }
    std::printf("%s\n", linha.c_str());
  }
  std::printf("linhas: %d\n", linhas);
  ModalResult fim = ModalResult::Cancel;
  c.FormClose(fim);
  return 0;
}
