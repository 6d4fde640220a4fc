// issuer-edit: the issuer editor (the single `emitente` row 1) opened as the people list opens it,
// its boxes typed and its lists chosen as an operator would, then "Salvar".
//
//   bench_records issuer-edit [--set COLUMN=TEXT]... [--list COLUMN=SHOWN TEXT]...
//     --set types TEXT into the box bound to COLUMN (the editor's boxes, among them TRIB_FED and
//     TRIB_EST, the approximate tax rates, typed as pt-BR numbers "12,5"); --list chooses in CRT or
//     CIDADE the item showing that text. Prints "emitente 1", or "message: TEXT" with exit status 1
//     and nothing written (what the editor refused at "Salvar", a box or list item it does not have).
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "app/admin/frm_cad_emitente.h"
#include "app/form_controller.h"
#include "bench/records/modes.h"
#include "bench/records/sessao_bench.h"
#include "platform/text.h"

namespace {

// Keeps the first message the editor showed.
class UiDoEmitente : public UiSemOperador {
 public:
  void message(const std::string& text, Icon, const std::string&) override {
    if (mensagem.empty()) mensagem = text;
  }
  std::string mensagem;
};

int uso() {
  std::fprintf(stderr, "uso: bench_records issuer-edit [--set COLUNA=TEXTO]... [--list COLUNA=TEXTO]...\n");
  return 2;
}

int resposta(const std::string& mensagem) {
  std::printf("message: %s\n", mensagem.c_str());
  return 1;
}

bool par(const std::string& arg, std::pair<std::string, std::string>& out) {
  const size_t igual = arg.find('=');
  if (igual == std::string::npos || igual == 0) return false;
  out = {platform::upper(arg.substr(0, igual)), arg.substr(igual + 1)};
  return true;
}

bool temCaixa(const std::string& coluna) {
  for (const auto* lista : {&FrmCadEmitente::campos(), &FrmCadEmitente::aliquotasAproximadas()})
    for (const FrmCadEmitente::Campo& c : *lista)
      if (coluna == c.coluna) return true;
  return false;
}

// Chooses `mostrado` in the list bound to `coluna`; false when the list has no such item.
bool escolher(FrmCadEmitente& e, const std::string& coluna, const std::string& mostrado) {
  if (coluna == "CRT") {
    for (const FrmCadEmitente::ItemCrt& i : FrmCadEmitente::listaCrt())
      if (mostrado == i.texto) {
        e.CRT = i.valor;
        return true;
      }
    return false;
  }
  if (coluna == "CIDADE") {
    for (const std::string& nome : e.nomesCidades())
      if (nome == mostrado) {
        e.CIDADE = nome;
        return true;
      }
  }
  return false;
}

int editarEmitente(AppContext& ctx, const std::vector<std::string>& args) {
  std::vector<std::pair<std::string, std::string>> caixas, listas;
  for (size_t i = 0; i < args.size(); ++i) {
    std::pair<std::string, std::string> p;
    if (args[i] == "--set" && i + 1 < args.size() && par(args[++i], p)) caixas.push_back(p);
    else if (args[i] == "--list" && i + 1 < args.size() && par(args[++i], p)) listas.push_back(p);
    else return uso();
  }
  UiDoEmitente ui;
  FrmCadEmitente e(ctx, ui);
  try {
    e.FormCreate();
  } catch (const std::exception& ex) {
    return resposta(ex.what());
  }
  // Closing without "Salvar" drops whatever was typed, as "Cancelar" does.
  const auto cancelar = [&](const std::string& mensagem) {
    e.BtnCancelarClick();
    e.fecharSePedido();
    e.FormDestroy();
    return resposta(mensagem);
  };
  for (const auto& [coluna, texto] : caixas) {
    if (!temCaixa(coluna)) return cancelar("A caixa " + coluna + " não está disponível no cadastro do emitente");
    e.valores[coluna] = texto;
  }
  for (const auto& [coluna, texto] : listas)
    if (!escolher(e, coluna, texto)) return cancelar("A lista " + coluna + " não tem o item '" + texto + "'");
  e.BtnGravarClick();
  if (e.fecharSePedido() != ModalResult::Ok) return cancelar(ui.mensagem.empty() ? "Cancelado" : ui.mensagem);
  try {
    e.FormDestroy();
  } catch (const std::exception& ex) {
    return resposta(ex.what());
  }
  std::printf("emitente 1\n");
  return 0;
}

}  // namespace

int modoIssuerEdit(const std::vector<std::string>& args) {
  SessaoBench sessao;
  return editarEmitente(sessao.ctx, args);
}
