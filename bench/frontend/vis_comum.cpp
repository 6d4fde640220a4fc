/*
 * Runs one action of a browser window without a person at the screen. The command line is first
 * checked against the action's table, and the resulting options then drive both the operator
 * object, which answers dialogs from them, and the run itself, which finds the row, acts on it and
 * prints its final state. Those options are shared by reference, so they must be complete before
 * the first dialog opens and must outlive the operator object. Helpers answer the voiding and
 * free-numbering windows from the same options. Results go to standard output, the opening time to
 * standard error.
 */
#include "vis_comum.h"

#include <QDate>
#include <QSqlQuery>

#include <cstdio>
#include <stdexcept>

#include "app/consulta_grade.h"
#include "app/dm_db.h"
#include "app/aviso_reserva.h"
#include "app/erros_banco.h"
#include "app/frm_vis_mod.h"
#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "platform/text.h"
#include "programa.h"

namespace benchfe::vis {

namespace {

// A database NULL and an empty string print alike, as nothing after the equals sign.
std::string texto(const QVariant& v) { return v.isNull() ? std::string() : v.toString().toStdString(); }

}  // namespace

// Options may come before the action, so whether they belong to it can only be checked once the
// loop has ended. The pointer daAcao refers into `acoes` and is not kept after the call.
OpcoesVis lerOpcoesVis(std::vector<std::string> args, const std::map<std::string, std::set<std::string>>& acoes) {
  OpcoesVis o;
  const std::set<std::string>* daAcao = nullptr;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) {
      if (!o.acao.empty()) throw Uso("one action at a time: " + o.acao + ", " + a);
      auto it = acoes.find(a);
      if (it == acoes.end()) throw Uso("unknown action: " + a);
      o.acao = a;
      daAcao = &it->second;
      continue;
    }
    // Every option takes the next argument as its value, even one that starts with "--": "--file
    // --id" stores "--id" as the file.
    if (i + 1 >= args.size()) throw Uso("option without its value: " + a);
    const std::string& v = args[++i];
    // --id, --from and --to have fields of their own and never enter `valores`, so the table of
    // actions does not need to list them.
    if (a == "--id") {
      const auto n = platform::parseInt(v);
      if (!n || *n <= 0) throw Uso("--id wants a row id: " + v);
      o.id = *n;
    } else if (a == "--from" || a == "--to") {
      const auto d = platform::parseDateBr(v);
      if (!d) throw Uso(a + " wants dd/mm/yyyy: " + v);
      (a == "--from" ? o.de : o.ate) = *d;
    } else {
      o.valores[a] = v;
    }
  }
  if (o.acao.empty()) throw Uso("an action is wanted");
  for (const auto& [nome, _] : o.valores)
    if (!daAcao->count(nome)) throw Uso(o.acao + " takes no option " + nome);
  if (o.de.has_value() != o.ate.has_value()) throw Uso("--from and --to go together");
  return o;
}

// Only a reference to the options is kept, so a value set later, such as the --confirm that
// lerOpcoesHoles fills in, is still seen by the questions.
UiVis::UiVis(const OpcoesVis& opcoes, std::map<std::string, std::string> opcaoDoTexto,
             std::deque<std::string> respostas)
    : opcoes_(opcoes), opcaoDoTexto_(std::move(opcaoDoTexto)), respostas_(std::move(respostas)) {}

// Looks up the exact text, then the option it names. The result is empty both for a text that is
// not in the map and for an option not given, and callers treat the two alike.
std::optional<std::string> UiVis::opcao(const std::string& t) const {
  auto o = opcaoDoTexto_.find(t);
  if (o == opcaoDoTexto_.end()) return std::nullopt;
  auto v = opcoes_.valores.find(o->second);
  if (v == opcoes_.valores.end()) return std::nullopt;
  return v->second;
}

// The refusal check comes first and only raises the flag, which is never lowered here; the text is
// still printed as an ordinary message or notice.
void UiVis::message(const std::string& text, Icon, const std::string&) {
  if (recusaDeAcesso(text)) acessoRecusado = true;
  // The standby's notice is a line of its own, so a checker finds it before the rows.
  if (text.rfind(aviso_reserva::kInicio, 0) == 0) {
    imprimir("aviso: " + linha(text));
    return;
  }
  imprimir("mensagem: " + linhaDoOperador(text));
}

// A missing option means yes, but a given one must be yes, sim (in any case) or 1. Any other
// value, "y" included, answers no.
bool UiVis::confirm(const std::string& text, const std::string&) {
  const auto r = opcao(text);
  const bool sim = !r || platform::lower(*r) == "yes" || platform::lower(*r) == "sim" || *r == "1";
  imprimir("pergunta: " + linha(text) + " -> " + (sim ? "Sim" : "Não"));
  return sim;
}

// The option mapped to the question wins over the general --confirm, and only when both are
// missing is the answer yes. For `holes` that last case does not arise with --void, since
// lerOpcoesHoles has already put "no" in --confirm.
bool UiVis::confirmDefaultNo(const std::string& text, const std::string&) {
  auto r = opcao(text);
  if (!r)
    if (auto v = opcoes_.valores.find("--confirm"); v != opcoes_.valores.end()) r = v->second;
  const bool sim = !r || platform::lower(*r) == "yes" || platform::lower(*r) == "sim" || *r == "1";
  imprimir("pergunta: " + linha(text) + " -> " + (sim ? "Sim" : "Não"));
  return sim;
}

std::optional<std::string> UiVis::inputBox(const std::string& caption, const std::string& prompt,
                                           const std::string& value) {
  std::optional<std::string> r;
  // Caption and prompt together identify a box; insert reports whether it is new. With option
  // value "x" and one queued answer "y", the first opening returns "x", the second "y", and the
  // third is cancelled.
  if (jaPerguntados_.insert(caption + "\n" + prompt).second) {
    r = opcao(prompt).value_or(value);
  } else if (!respostas_.empty()) {
    // The box opened again after a refusal.
    r = respostas_.front();
    respostas_.pop_front();
  }
  imprimir("entrada: " + linha(caption) + ": " + linha(prompt) + " -> " + (r ? linha(*r) : "cancelado"));
  return r;
}

// The open, save and folder dialogs all answer from --file, and an empty value counts as
// cancelling.
std::optional<std::string> UiVis::arquivo(const std::string& caption) {
  auto v = opcoes_.valores.find("--file");
  std::optional<std::string> r;
  if (v != opcoes_.valores.end() && !v->second.empty()) r = v->second;
  imprimir("arquivo: " + linha(caption) + " -> " + (r ? linha(*r) : "cancelado"));
  return r;
}

std::optional<std::string> UiVis::pickOpenFile(const std::string& caption, const std::string&, const std::string&) {
  return arquivo(caption);
}
std::optional<std::string> UiVis::pickSaveFile(const std::string& caption, const std::string&, const std::string&) {
  return arquivo(caption);
}
std::optional<std::string> UiVis::pickFolder(const std::string& caption, const std::string&) {
  return arquivo(caption);
}

// A given period answers its dialog before `abrir` is consulted, so a mode's hook cannot override
// it. For other windows, an empty result from the hook means it does not handle that window, which
// then falls through to the cancelled line.
WindowResult UiVis::openWindow(const std::string& window, const WindowArgs& args) {
  if (window == janela::FrmFilNfe && opcoes_.de && opcoes_.ate) {
    imprimir("janela: " + window + " -> " + platform::formatDate(*opcoes_.de) + " a " + platform::formatDate(*opcoes_.ate));
    return {true, {{"DateEdit1", platform::formatDate(*opcoes_.de)}, {"DateEdit2", platform::formatDate(*opcoes_.ate)}}};
  }
  if (abrir)
    if (auto r = abrir(window, args)) return *r;
  imprimir("janela: " + window + " -> cancelado");
  return {};
}

namespace {

void imprimirLista(const FrmVisMod& lista, DmDb& db) {
  for (int i = 0; i < lista.DtsModelo.rowCount(); ++i) {
    auto v = [&](const char* c) { return texto(consulta_grade::valor(lista.DtsModelo, i, c)); };
    const std::string id = v("NFE_DADOS_ID");
    // CANCELADA is read from the table by id, not from the list's model, at the cost of one query
    // per row. It prints empty if the row has gone since the list was loaded.
    QSqlQuery q = db.session().execBound("select cancelada from nfe_dados where nfe_dados_id = ?",
                                         {QString::fromStdString(id)});
    const std::string cancelada = q.next() ? texto(q.value(0)) : std::string();
    imprimir("NFE_DADOS_ID=" + id + "\tNUMERO=" + v("NUMERO") + "\tEMITIDA=" + v("EMITIDA") +
             "\tCANCELADA=" + cancelada + "\tCHAVENFE=" + v("CHAVENFE") + "\tVALOR_NF=" + v("VALOR_NF"));
  }
}

// Reads the row afresh by id, so it shows what the action left in the database and not what the
// grid holds. The issuer is the row's own; 1 is used when there is no row or its issuer is NULL.
void imprimirFinal(DmDb& db, std::optional<long long> id, int tipoImpressao) {
  QVariant emitente = 1;
  if (id) {
    QSqlQuery q = db.session().execBound(
        "select NFE_DADOS_ID, EMITIDA, cancelada, CHAVENFE, PROTOCOLO, NFE_EMITENTE_ID from nfe_dados "
        "where nfe_dados_id = ?",
        {*id});
    if (q.next()) {
      imprimir("linha NFE_DADOS_ID=" + texto(q.value(0)) + " EMITIDA=" + texto(q.value(1)) +
               " CANCELADA=" + texto(q.value(2)) + " CHAVENFE=" + texto(q.value(3)) +
               " PROTOCOLO=" + texto(q.value(4)));
      if (!q.value(5).isNull()) emitente = q.value(5);
    } else {
      imprimir("linha NFE_DADOS_ID=" + std::to_string(*id) + " (removida)");
    }
  }
  // Where several records match the issuer and print type, the one with the lowest NFE_INFO_ID is
  // taken. With none, the line is still printed, with an empty number.
  QSqlQuery n = db.session().execBound(
      "select NUMERO from nfe_info where NFE_EMITENTE_ID = ? and TIPOIMPRESSAO = ? order by NFE_INFO_ID limit 1",
      {emitente, tipoImpressao});
  imprimir("nfe_info NUMERO=" + (n.next() ? texto(n.value(0)) : std::string()));
}

}  // namespace

std::optional<WindowResult> dialogoInutilizacao(const OpcoesVis& o, const std::string& nome, const WindowArgs& args) {
  if (nome != janela::FrmInutilizarNFCe) return std::nullopt;
  static const std::pair<const char*, const char*> kCaixas[] = {
      {"--serie", "edtSerie"}, {"--de", "edtNumeroInicial"}, {"--ate", "edtNumeroFinal"}, {"--just", "edtJustificativa"}};
  // Starts as a copy of the browser's proposal, so a box whose option is missing keeps the
  // proposed content, and any other argument is passed back unchanged.
  WindowArgs campos = args;
  for (const auto& [opcao, caixa] : kCaixas)
    if (auto v = o.valores.find(opcao); v != o.valores.end()) campos.set(caixa, v->second);
  imprimir("janela: " + nome + " -> série " + campos.text("edtSerie") + ", de " + campos.text("edtNumeroInicial") +
           " a " + campos.text("edtNumeroFinal") + ", justificativa " + linha(campos.text("edtJustificativa")));
  return WindowResult{true, campos};
}

namespace {

// "10-15" gives 10 and 15, and "7-7" names a single number. "15-10" and a text without a dash are
// usage errors. An empty result means only that --void was not given.
std::optional<std::pair<long long, long long>> faixaDoVoid(const OpcoesVis& o) {
  const auto v = o.valores.find("--void");
  if (v == o.valores.end()) return std::nullopt;
  const size_t traco = v->second.find('-');
  if (traco == std::string::npos) throw Uso("--void wants DE-ATE: " + v->second);
  const auto de = platform::parseInt(v->second.substr(0, traco));
  const auto ate = platform::parseInt(v->second.substr(traco + 1));
  if (!de || !ate || *de <= 0 || *ate < *de) throw Uso("--void wants DE-ATE: " + v->second);
  return std::make_pair(*de, *ate);
}

}  // namespace

// Call this after lerOpcoesVis and before the windows open. It ties the options together: --just
// and --confirm need --void, and --void needs --just.
void lerOpcoesHoles(OpcoesVis& o) {
  if (o.acao != "holes") return;
  const auto faixa = faixaDoVoid(o);
  if (!faixa && (o.valores.count("--just") || o.valores.count("--confirm")))
    throw Uso("--just and --confirm go with --void");
  if (faixa && !o.valores.count("--just")) throw Uso("--void wants --just TEXT");
  // Stored as if typed, so the operator's questions find "no" and a voiding must be confirmed
  // explicitly.
  if (faixa && !o.valores.count("--confirm")) o.valores["--confirm"] = "no";
  if (auto c = o.valores.find("--confirm"); c != o.valores.end() && c->second != "yes" && c->second != "no")
    throw Uso("--confirm wants yes or no");
}

std::optional<WindowResult> janelaNumeracaoLivre(const OpcoesVis& o, const std::string& nome,
                                                 const std::vector<frontend::vis::FaixaLivre>& faixas) {
  if (nome != janela::FrmNumeracaoLivre) return std::nullopt;
  const auto escolhida = faixaDoVoid(o);
  std::optional<int> indice;
  for (size_t i = 0; i < faixas.size(); ++i) {
    const auto& f = faixas[i];
    std::string notas;
    for (const auto& n : f.notas) notas += (notas.empty() ? "" : ",") + std::to_string(n.id);
    imprimir("livre SERIE=" + std::to_string(f.serie) + "\tDE=" + std::to_string(f.de) + "\tATE=" +
             std::to_string(f.ate) + "\tNOTAS=" + notas);
    // Both ends must match exactly: with a free range of 5 to 9, --void 5-7 selects nothing and
    // leads to the error below, after all ranges have been printed.
    if (escolhida && f.de == escolhida->first && f.ate == escolhida->second) indice = static_cast<int>(i);
  }
  if (escolhida && !indice)
    throw std::runtime_error("a faixa " + std::to_string(escolhida->first) + "-" + std::to_string(escolhida->second) +
                             " não está na numeração não utilizada");
  if (!indice) return WindowResult{};
  // The answer is the zero-based position in `faixas`, so the caller must read it against the same
  // list in the same order.
  return WindowResult{true, {{"faixa", std::to_string(*indice)}}};
}

std::chrono::steady_clock::time_point inicioAbertura() { return std::chrono::steady_clock::now(); }

void imprimirAbertura(std::chrono::steady_clock::time_point inicio, const FrmVisMod& lista) {
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
  std::fprintf(stderr, "abertura: %.1f ms, %d linhas\n", ms, lista.DtsModelo.rowCount());
}

namespace {

// The row of `id` among the rows the list holds, scrolling on (the grid's next pages) until it is
// held or the list ends; -1 when it is not in the list.
int localizarRolando(FrmVisMod& lista, long long id) {
  // The search sees only the rows loaded so far, so each miss loads another page and searches
  // again. It ends because carregarMais either brings the row or eventually clears maisLinhas.
  for (;;) {
    const int linha = consulta_grade::localizar(lista.DtsModelo, "NFE_DADOS_ID", QVariant(id));
    if (linha >= 0 || !lista.maisLinhas) return linha;
    lista.carregarMais();
  }
}

// The browser as it opens in the month of the row `id` (the list at creation is the month's): a run
// given a row of another month without a period acts on it as the operator would in that month.
void abrirNoMesDaLinha(FrmVisMod& lista, DmDb& db, long long id) {
  // With no such row, or no issue date, the list is left as it was, and the caller's second search
  // then reports the row as missing.
  QSqlQuery q = db.session().execBound("select DATA_EMI from nfe_dados where NFE_DADOS_ID = ?", {id});
  if (!q.next() || q.value(0).isNull()) return;
  const QDate d = q.value(0).toDate();
  // The period must be set before abrirLista uses it. For a row of 17/02/2024 it runs from
  // 01/02/2024 to 29/02/2024, both days included in the pair.
  lista.valoresWhere = {QDate(d.year(), d.month(), 1), QDate(d.year(), d.month(), d.daysInMonth())};
  lista.locat = 0;
  lista.abrirLista();
}

}  // namespace

// The order matters: the search changes which rows are listed, the row must be current before the
// action uses it, and the final lines must come after the action to show its effect.
int executar(const OpcoesVis& opcoes, FrmVisMod& lista, DmDb& db, int tipoImpressao,
             const std::function<void()>& pesquisar, const std::function<bool(const std::string&)>& acao) {
  if (opcoes.de) pesquisar();
  // Kept as an id and not as a grid position, since the action may reload or reorder the list
  // before the final lines are read.
  std::optional<long long> selecionada = opcoes.id;
  if (opcoes.id) {
    // The move to the row's own month is tried only without a period; with one, a row outside it
    // is an error. That error is thrown before the action starts, so nothing is done to another
    // row.
    int linhaDoId = localizarRolando(lista, *opcoes.id);
    if (linhaDoId < 0 && !opcoes.de) {
      abrirNoMesDaLinha(lista, db, *opcoes.id);
      linhaDoId = localizarRolando(lista, *opcoes.id);
    }
    if (linhaDoId < 0) throw std::runtime_error("a linha " + std::to_string(*opcoes.id) + " não está na lista");
    lista.linhaAtual = linhaDoId;
  } else if (lista.linhaAtual >= 0) {
    // Without --id the grid stands on its first row, as the browser opens.
    selecionada = lista.campo("NFE_DADOS_ID").toLongLong();
  }
  int status = 0;
  // `list` is handled here and never reaches `acao`.
  if (opcoes.acao == "list") {
    // Every row of the list, as the grid shows them scrolled to its end.
    while (lista.maisLinhas) lista.carregarMais();
    imprimirLista(lista, db);
  } else {
    // Handlers are tried in order, so the specific ones must stay above std::exception. Usage
    // errors leave the function; a refusal or other failure sets the status to 1 and goes on.
    try {
      if (!acao(opcoes.acao)) throw Uso("unknown action: " + opcoes.acao);
    } catch (const Uso&) {
      throw;
    } catch (const niveis_acesso::AcessoRecusado& e) {
      // The list's handler refused the act for the user's level, as the window tells it.
      imprimir("mensagem: " + linha(e.what()));
      status = 1;
    } catch (const std::exception& e) {
      imprimir("erro: " + linhaDoOperador(e.what()));
      status = 1;
    }
  }
  // Reached after a failed action too, so the output shows what state the failure left.
  imprimirFinal(db, selecionada, tipoImpressao);
  return status;
}

}  // namespace benchfe::vis
