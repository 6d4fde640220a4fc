// parametros: the parameters dialog ("Parametros") opened as the main window's "Ajustes" opens it,
// its controls set by column, then its buttons.
//
//   bench_records parametros [--user LOGIN] [--set COLUNA=TEXTO]... [--esta-estacao [--nome NOME]]
//                            [--salvar | --cancelar]
//     --set gives the control bound to COLUNA the stored text (the check boxes 'S'/'N', "Um Item na
//     Nota" "1"/"0", the lists their values); --esta-estacao presses "esta estação" and answers "Nome
//     desta estação:" with NOME, or with the name proposed (the one kept before, or the computer's);
//     --salvar presses "Salvar", --cancelar "Cancelar" (the question
//     about changes answered "Não"); neither leaves with the dialog's "X" answered the same way.
//     Prints each text the dialog showed as "mensagem: TEXT", then "parametro COLUNA=VALOR" per bound
//     column as stored after the closing, and "backup-saida: <the dialog's label>". Exit 0 when the
//     dialog stored the row, 1 when it was refused or failed (the dialog kept open, or the level).
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QSqlQuery>

#include "app/admin/frm_config_parametros.h"
#include "app/form_controller.h"
#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "bench/records/modes.h"
#include "bench/records/sessao_bench.h"

namespace {

class UiDosParametros : public UiSemOperador {
 public:
  void message(const std::string& text, Icon, const std::string&) override {
    std::printf("mensagem: %s\n", text.c_str());
  }
  // "Nome desta estação:": NOME when given, else the name proposed.
  std::optional<std::string> inputBox(const std::string&, const std::string&, const std::string& proposto) override {
    return nome.empty() ? proposto : nome;
  }
  std::string nome;
};

int uso() {
  std::fprintf(stderr,
               "uso: bench_records parametros [--user LOGIN] [--set COLUNA=TEXTO]... [--esta-estacao [--nome NOME]] "
               "[--salvar | --cancelar]\n");
  return 2;
}

void imprimirLinha(DmDb& db) {
  std::string colunas;
  for (const std::string& c : FrmConfigParametros::colunas()) colunas += (colunas.empty() ? "" : ", ") + c;
  QSqlQuery q = db.session().query("select " + colunas + " from parametros limit 1");
  const bool tem = q.next();
  int i = 0;
  for (const std::string& c : FrmConfigParametros::colunas())
    std::printf("parametro %s=%s\n", c.c_str(), tem ? q.value(i++).toString().toStdString().c_str() : "");
}

}  // namespace

int modoParametros(const std::vector<std::string>& args) {
  std::string login = "admin", nome;
  std::vector<std::pair<std::string, std::string>> valores;
  bool estaEstacao = false, salvar = false, cancelar = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool temValor = i + 1 < args.size();
    if (a == "--user" && temValor) {
      login = args[++i];
    } else if (a == "--set" && temValor) {
      const std::string v = args[++i];
      const size_t igual = v.find('=');
      if (igual == std::string::npos || igual == 0) return uso();
      valores.emplace_back(v.substr(0, igual), v.substr(igual + 1));
    } else if (a == "--esta-estacao") {
      estaEstacao = true;
    } else if (a == "--nome" && temValor) {
      nome = args[++i];
    } else if (a == "--salvar") {
      salvar = true;
    } else if (a == "--cancelar") {
      cancelar = true;
    } else {
      return uso();
    }
  }
  if ((salvar && cancelar) || (!nome.empty() && !estaEstacao)) return uso();
  SessaoBench sessao(login);
  UiDosParametros ui;
  // The main window's "Ajustes": level 1 only.
  if (!niveis_acesso::permitir(ui, sessao.usuario, janela::FrmConfigParametros)) return 1;
  ui.nome = nome;
  FrmConfigParametros p(sessao.ctx, ui);
  int saida = 1;
  try {
    p.FormActivate();
    for (const auto& [coluna, texto] : valores)
      if (!p.definir(coluna, texto)) {
        std::printf("mensagem: A caixa %s não está disponível nos parâmetros\n", coluna.c_str());
        p.cancelar();
        p.fecharSePedido();
        return 1;
      }
    if (estaEstacao) p.backupSaidaNestaEstacao();
    ModalResult r;
    if (salvar) {
      p.salvar();
      r = p.fecharSePedido();
    } else if (cancelar) {
      p.cancelar();
      r = p.fecharSePedido();
    } else {
      r = p.fechar();
    }
    // A dialog left open is a refusal (shown above).
    saida = r == ModalResult::None ? 1 : 0;
  } catch (const std::exception& e) {
    std::printf("mensagem: %s\n", e.what());
  }
  imprimirLinha(sessao.db);
  std::printf("backup-saida: %s\n", p.lblBackupSaida.c_str());
  return saida;
}
