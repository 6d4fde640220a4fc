// The finance windows' controllers against the program's own database:
//   bench_records finance --rows N [--year YYYY]
//   bench_records pay --id FINANCEIRO_ID [--date TEXT | --cancel-date] [--amount TEXT | --cancel-amount]
//                 [--out FILE.pdf]
//   bench_records person-finance --person ID [--from dd/mm/yyyy] [--to dd/mm/yyyy]
//                 [--key Lançamento|Vencimento|Pagamento] [--situation Aberto|Pago|Todas]
//                 [--accounts Receber|Pagar|Todas] [--payment TIPOPAG_ID] [--desc TEXT]
//   bench_records cash --type 1|-1 --desc TEXT --amount TEXT
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/finance/dm_financeiro.h"
#include "app/finance/frm_cad_finan_rapid.h"
#include "app/finance/frm_cad_movimento_financeiro.h"
#include "app/finance/frm_vis_fin_cadastro.h"
#include "app/finance/frm_vis_financeiro.h"
#include "app/janelas.h"
#include "app/notes/recibo_impresso.h"
#include "app/notes/relatorio_vendas.h"
#include "app/ui.h"
#include "app/window_factory.h"
#include "bench/records/modes.h"
#include "bench/records/sessao_bench.h"
#include "platform/clock.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"
#include "platform/text.h"

namespace {

using Relogio = std::chrono::steady_clock;
double ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Used twice in modoPay, as the database module's nomeimpressora and as the name on the left of
// the Printers mapping; the two must stay equal for the receipt to reach the output file.
const char* const kImpressora = "Recibo";

// The operator of these modes: input boxes answered from a script (nothing: keep the offered
// text; an empty optional: cancel), the quick cash entry typed with the texts given, messages kept.
class UiFinanceiro : public Ui {
 public:
  // Answers are matched to questions by position alone, since inputBox ignores the caption and
  // prompt it is given. Entries must therefore stand in the order the window asks its questions.
  std::vector<std::optional<std::optional<std::string>>> respostas;  // outer empty: the offered text
  size_t perguntas = 0;
  // Set by a cancelled input box and not cleared afterwards, so modoPay can tell a cancelled
  // payment from a finished one once the click has returned.
  bool cancelou = false;
  std::vector<std::string> mensagens;
  std::optional<std::pair<std::string, std::string>> entrada;  // description and amount
  // Not owned. It has to be set together with entrada, or openWindow answers with an empty result
  // and no cash entry is typed.
  AppContext* ctx = nullptr;

  void message(const std::string& text, Icon, const std::string&) override { mensagens.push_back(text); }
  // Every question is answered yes, so a controller that asks before acting goes ahead without a
  // scripted reply.
  bool confirm(const std::string&, const std::string&) override { return true; }
  std::optional<std::string> inputBox(const std::string&, const std::string&, const std::string& value) override {
    // Questions beyond the end of the script count as unscripted: with two answers given, a third
    // question gets the outer empty value and returns the text it was offered.
    const auto r = perguntas < respostas.size() ? respostas[perguntas] : std::nullopt;
    ++perguntas;
    if (!r) return value;
    if (!*r) cancelou = true;
    return *r;
  }
  std::optional<std::string> pickOpenFile(const std::string&, const std::string&, const std::string&) override {
    return {};
  }
  std::optional<std::string> pickSaveFile(const std::string&, const std::string&, const std::string&) override {
    return {};
  }
  std::optional<std::string> pickFolder(const std::string&, const std::string&) override { return {}; }
  // Runs the real quick entry controller in place of a modal window: fill, type, save, then report
  // Ok only if the controller closed with it. Passing *this as its Ui collects its messages in the
  // same list. The parameter shares its name with the namespace janela, which works because a name
  // before :: is looked up only among namespaces and types.
  WindowResult openWindow(const std::string& janela, const WindowArgs& args) override {
    if (janela != janela::FrmCadFinanRapid || !entrada || !ctx) return {};
    FrmCadFinanRapid c(*ctx, *this, *ctx->dmFinanceiro);
    // The caller's arguments go in before the two texts, so that the typed description and amount
    // are what BtnGravarClick finds.
    c.preencher(args);
    c.edtDescricao = entrada->first;
    c.edtValor = entrada->second;
    c.BtnGravarClick();
    return {c.modalResult == ModalResult::Ok, {}};
  }
};

// "--name value" pairs and bare "--flag"s; none when a name is unknown or a value is missing.
std::optional<std::map<std::string, std::string>> opcoes(const std::vector<std::string>& args,
                                                          const std::set<std::string>& comValor,
                                                          const std::set<std::string>& marcas = {}) {
  // A repeated option keeps its last value, and no arguments at all give an empty map rather than
  // none. The word after a value option is taken as it stands, so "--date --cancel-date" stores
  // "--cancel-date" as the date text and does not set the flag.
  std::map<std::string, std::string> out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (marcas.count(args[i])) {
      out[args[i]] = "";
    } else if (comValor.count(args[i]) && i + 1 < args.size()) {
      out[args[i]] = args[i + 1];
      ++i;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// An absent option and one that is not a number both come back empty. A caller that must tell them
// apart checks count first, as modoFinance does for --year.
std::optional<long long> inteiro(const std::map<std::string, std::string>& o, const std::string& nome) {
  auto it = o.find(nome);
  if (it == o.end()) return std::nullopt;
  const auto v = platform::parseInt(it->second);
  return v ? std::optional<long long>(*v) : std::nullopt;
}

// The program's window context on the database module, as the administrator.
struct Contexto {
  // Must stay the first member: the references below are bound to its parts, and members are
  // initialised in declaration order. Copying this struct would leave the copy's references
  // pointing into the original.
  SessaoBench sessao;
  DmDb& db = sessao.db;
  DmFinanceiro& dm = *sessao.ctx.dmFinanceiro;
  AppContext& ctx = sessao.ctx;
};

// People of the bench's rows: active people past the reserved ids, made when there are fewer than
// eight.
std::vector<long long> pessoas(DmDb& db) {
  // Kept as a lambda because the list is read again after the inserts, which picks up the ids the
  // database gave the new people.
  auto ler = [&] {
    std::vector<long long> out;
    QSqlQuery q = db.session().query("select CADASTRO_ID from cadastro where CADASTRO_ID > 4 and ATIVO = 'S' "
                                     "order by CADASTRO_ID limit 8");
    while (q.next()) out.push_back(q.value(0).toLongLong());
    return out;
  };
  auto out = ler();
  if (out.size() >= 8) return out;
  static const char* const nomes[] = {"ANA LIMA",     "BRUNO COSTA",  "CARLA DIAS", "DANIEL REIS",
                                      "EDUARDA MELO", "FABIO NUNES", "GABRIELA PAZ", "HUGO ALVES"};
  // Starts at the number already found, so five existing people add only the last three names. The
  // second reading applies the same filter, so a new row that got an id of 4 or less is left out
  // and the result can still be shorter than eight.
  for (size_t k = out.size(); k < 8; ++k)
    db.session().execBound("insert into cadastro (NOME, CPF_CNPJ, CIDADE_ID, DATACAD, ATIVO, TIPO_PESSOA, SOCPF) "
                           "values (?, '', 0, curdate(), 'S', 0, 'N')",
                           {QString(nomes[k])});
  return ler();
}

// Adds finance rows spread evenly over the year until the table holds `n`: two in three
// receivables, paid up to the year's middle, a tenth of them with interest that the totals written
// here leave out (the table's triggers count it as the rows are stored). Returns the rows added.
long long garantirFinanceiro(DmDb& db, long long n, int ano) {
  const long long existentes = std::stoll(db.getCampoTabela("select count(*) from financeiro"));
  // Rows are only ever added. A table that already holds enough is left alone, whatever year was
  // asked for.
  if (existentes >= n) return 0;
  const auto gente = pessoas(db);
  std::vector<long long> tipos;
  QSqlQuery q = db.session().query("select TIPOPAG_ID from tipopag order by TIPOPAG_ID");
  while (q.next()) tipos.push_back(q.value(0).toLongLong());
  // Both lists are used below as divisors of a remainder, so an empty one has to stop the work
  // here.
  if (gente.empty() || tipos.empty()) throw std::runtime_error("sem pessoas ou formas de pagamento");
  static const char* const descricoes[] = {"Nota", "Parcela", "Aluguel", "Fornecedor", "Serviço", "Energia"};
  const platform::Date inicio(ano, 1, 1);
  // The 1 added counts both end days, giving 365, or 366 in a leap year.
  const int dias = static_cast<int>(platform::Date(ano, 12, 31).serial() - inicio.serial()) + 1;
  const long long faltam = n - existentes;
  constexpr long long kLote = 2000;
  // One transaction spans all the batches, while each batch of at most 2000 rows is a single
  // insert, which bounds the length of the statement text.
  auto t = db.transacao();
  for (long long feito = 0; feito < faltam;) {
    std::string sql =
        "insert into financeiro (NOTA_ID, CIAEMPRESA_ID, USUARIO_ID, TIPO, DESCRICAO, DE_ID, DE, ORIGEM, ORIGEM_ID, "
        "DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI, DATA_PAGAMENTO, VALOR, VALORDADO, VALORJUROS, "
        "VALORMULTA, VALORACRESCIMO, VALORDESCONTO, VALORTOTAL, VALORPAGO, JUROS_ID, TIPOPAG_ID, CONTA_ID, "
        "CADASTRO_ID, PARCELA) values ";
    const long long fim = std::min(faltam, feito + kLote);
    for (long long k = feito; k < fim; ++k) {
      // Multiplying before dividing keeps the spread even. With 1000 rows to add in a 365-day
      // year, k = 500 gives day offset 182, which is 2 July, and k = 999 gives 364, which is 31
      // December; since k stays below faltam, the date cannot leave the year.
      const platform::Date venc = inicio.addDays(k * dias / faltam);
      const std::string v = "'" + platform::toIsoDate(venc) + "'";
      const std::string lanc = "'" + platform::toIsoDate(venc.addDays(-30)) + "'";
      // One row in five stays open even in the first half of the year, so those months hold both
      // paid and unpaid rows.
      const bool pago = venc.month <= 6 && k % 5 != 0;
      const int tipo = k % 3 == 2 ? -1 : 1;
      // Amounts run from 5.00 to 1004.99 and depend on k alone, so equal runs write equal amounts:
      // k = 1 gives 84.19, and k = 13 gives 102947, cut to 2947, hence 34.47.
      const double valor = 5 + static_cast<double>((k * 7919) % 100000) / 100.0;
      // Multiples of ten are also multiples of five, so the rows with interest are among those
      // left unpaid above.
      const double juros = k % 10 == 0 ? 1.5 : 0;
      const std::string sv = platform::formatFixed(valor, 2);
      // The values must follow the column list above in order. The comma is left out for the first
      // row of each batch, not just for k = 0. Seven rows in a row share a person: k = 0 to 6 take
      // the first, 7 to 13 the second.
      sql += (k > feito ? "," : "") + std::string("(0, 1, 1, ") + std::to_string(tipo) + ", '" +
             descricoes[k % 6] + " " + std::to_string(k % 997) + "', 0, '', 'BENCH', 0, " + lanc + ", " + v + ", " +
             v + ", " + (pago ? v : "null") + ", " + sv + ", " + sv + ", " + platform::formatFixed(juros, 2) +
             ", 0, 0, 0, " + sv + ", " + (pago ? sv : "null") + ", 0, " +
             std::to_string(tipos[static_cast<size_t>(k) % tipos.size()]) + ", 0, " +
             std::to_string(gente[static_cast<size_t>(k / 7) % gente.size()]) + ", " + std::to_string(1 + k % 12) +
             ")";
    }
    db.session().exec(sql);
    feito = fim;
  }
  t.commit();
  return faltam;
}

// Every row of a paged list.
void carregarTudo(FrmVisMod& lista) {
  while (lista.maisLinhas) lista.carregarMais();
}

// Status 2 marks a wrong command line, while the modes return 1 for a refused or failed operation.
// The text goes to standard error, apart from the results.
int uso(const char* texto) {
  std::fprintf(stderr, "uso: bench_records %s\n", texto);
  return 2;
}

}  // namespace

int modoFinance(const std::vector<std::string>& args) {
  const auto o = opcoes(args, {"--rows", "--year"});
  const auto n = o ? inteiro(*o, "--rows") : std::nullopt;
  // The current year stands in only when --year is absent; a --year that is not a number leaves
  // this empty and ends in the usage text.
  const auto ano = o && o->count("--year") ? inteiro(*o, "--year")
                                           : std::optional<long long>(platform::SystemClock::instance().today().year);
  if (!n || *n <= 0 || !ano || *ano < 1900 || *ano > 9999) return uso("finance --rows N [--year YYYY]");
  Contexto x;
  UiFinanceiro ui;
  auto t0 = Relogio::now();
  const long long novas = garantirFinanceiro(x.db, *n, static_cast<int>(*ano));
  if (novas) std::fprintf(stderr, "added %lld rows in %.0f ms\n", novas, ms(Relogio::now() - t0));
  double tempos[2] = {0, 0};
  // Each pass builds a new window, so nothing held by the first window helps the second, though
  // the session is shared. Only FormShow is timed, not the creation.
  for (double& tempo : tempos) {
    FrmVisFinanceiro lista(x.ctx, ui);
    lista.FormCreate();
    t0 = Relogio::now();
    lista.FormShow();
    tempo = ms(Relogio::now() - t0);
  }
  std::printf("list first: %.1f ms\n", tempos[0]);
  std::printf("list again: %.1f ms\n", tempos[1]);
  // The person with the most rows, over the year's first quarter by due date.
  const std::string pessoa =
      x.db.getCampoTabela("select CADASTRO_ID from financeiro where CADASTRO_ID > 4 group by CADASTRO_ID order by "
                          "count(*) desc, CADASTRO_ID limit 1");
  FrmVisFinCadastro p(x.ctx, ui, x.dm);
  p.FormCreate();
  p.preencher({{"idcadastro", pessoa.empty() ? "1" : pessoa}});
  p.FormShow();
  p.edtDataInicial = "01/01/" + std::to_string(*ano);
  p.edtDataFinal = "31/03/" + std::to_string(*ano);
  t0 = Relogio::now();
  p.pesquisar();
  // Taken before the remaining pages are loaded, so the time covers the search alone while the row
  // count printed below covers the whole list.
  const double busca = ms(Relogio::now() - t0);
  carregarTudo(p);
  std::printf("person search: %.1f ms, %d rows\n", busca, p.DtsModelo.rowCount());
  std::printf("finance: %s rows, list %.1f ms\n", x.db.getCampoTabela("select count(*) from financeiro").c_str(),
              tempos[1]);
  return 0;
}

int modoPay(const std::vector<std::string>& args) {
  const auto o = opcoes(args, {"--id", "--date", "--amount", "--out"}, {"--cancel-date", "--cancel-amount"});
  const auto id = o ? inteiro(*o, "--id") : std::nullopt;
  if (!id || *id <= 0 || (o->count("--date") && o->count("--cancel-date")) ||
      (o->count("--amount") && o->count("--cancel-amount")))
    return uso("pay --id FINANCEIRO_ID [--date TEXT | --cancel-date] [--amount TEXT | --cancel-amount] [--out FILE.pdf]");
  Contexto x;
  UiFinanceiro ui;
  const platform::report::FontTable fontes;
  std::unique_ptr<platform::printers::Printers> impressoras;
  std::unique_ptr<ImpressoraRecibo> impressora;
  std::unique_ptr<ImpressosVendas> impressos;
  // Without --out the three pointers stay null and the context keeps whatever impressosVendas the
  // session gave it. They are declared in order of dependence, so the printing objects are
  // destroyed before the printers they were built on.
  if (o->count("--out")) {
    x.db.nomeimpressora = kImpressora;
    impressoras = std::make_unique<platform::printers::Printers>(std::string(kImpressora) + "=" + o->at("--out"));
    impressora = std::make_unique<ImpressoraRecibo>(*impressoras, fontes, ui);
    impressos = std::make_unique<ImpressosVendas>(x.db, *impressora, ui);
    x.ctx.impressosVendas = impressos.get();
  }
  auto resposta = [&](const char* texto, const char* cancela) -> std::optional<std::optional<std::string>> {
    // The inner optional is spelled out because a plain nullopt would fill the outer level, which
    // means keeping the offered text, and the payment would go through instead of being cancelled.
    if (o->count(cancela)) return std::optional<std::string>();
    if (o->count(texto)) return std::optional<std::string>(o->at(texto));
    return std::nullopt;
  };
  ui.respostas = {resposta("--date", "--cancel-date"), resposta("--amount", "--cancel-amount")};
  // The left join still finds a finance row whose person does not exist; the name is then empty.
  QSqlQuery q = x.db.session().execBound(
      "select f.CADASTRO_ID, c.NOME from financeiro f left join cadastro c on (c.CADASTRO_ID = f.CADASTRO_ID) where "
      "f.FINANCEIRO_ID = ?",
      {QVariant(static_cast<qlonglong>(*id))});
  if (!q.next()) {
    std::printf("message: Parcela %lld não encontrada\n", *id);
    return 1;
  }
  FrmVisFinCadastro p(x.ctx, ui, x.dm);
  p.FormCreate();
  p.preencher({{"idcadastro", q.value(0).toString().toStdString()},
               {"lblCaptionForm", "Financeiro de : " + q.value(1).toString().toStdString()}});
  p.FormShow();
  // Stands on the row, paging on until it is held.
  p.locat = *id;
  p.abrirLista();
  const auto t0 = Relogio::now();
  try {
    p.PagamentoClick();
  } catch (const std::exception& e) {
    // An exception joins the messages, so a thrown error and a shown one are reported alike with
    // status 1.
    ui.mensagens.push_back(e.what());
  }
  std::fprintf(stderr, "pay: %.1f ms\n", ms(Relogio::now() - t0));
  // Checked before the cancel flag: a payment that was cancelled but also showed a message ends
  // with status 1, while a quiet cancel ends with 0.
  if (!ui.mensagens.empty()) {
    for (const auto& m : ui.mensagens) std::printf("message: %s\n", m.c_str());
    return 1;
  }
  if (ui.cancelou) {
    std::printf("cancelled\n");
    return 0;
  }
  std::printf("paid %lld\n", *id);
  return 0;
}

int modoPersonFinance(const std::vector<std::string>& args) {
  const auto o = opcoes(args, {"--person", "--from", "--to", "--key", "--situation", "--accounts", "--payment",
                               "--desc"});
  const auto pessoa = o ? inteiro(*o, "--person") : std::nullopt;
  if (!pessoa)
    return uso("person-finance --person ID [--from dd/mm/yyyy] [--to dd/mm/yyyy] "
               "[--key Lançamento|Vencimento|Pagamento] [--situation Aberto|Pago|Todas] "
               "[--accounts Receber|Pagar|Todas] [--payment TIPOPAG_ID] [--desc TEXT]");
  Contexto x;
  UiFinanceiro ui;
  FrmVisFinCadastro p(x.ctx, ui, x.dm);
  p.FormCreate();
  p.preencher({{"idcadastro", std::to_string(*pessoa)}});
  p.FormShow();
  // Only the options given overwrite a box; the others keep what the window holds after FormShow.
  auto valor = [&](const char* nome, std::string& campo) {
    if (o->count(nome)) campo = o->at(nome);
  };
  valor("--from", p.edtDataInicial);
  valor("--to", p.edtDataFinal);
  valor("--key", p.cbData);
  valor("--situation", p.cbSituacao);
  valor("--accounts", p.cbContas);
  valor("--desc", p.edtDescricao);
  if (o->count("--payment")) {
    const auto tipo = inteiro(*o, "--payment");
    // The window filters by the description of the payment form, so the id is translated through
    // its own list. An id that is not a number matches no entry and gets the same message as an
    // unknown one.
    const auto forma = std::find_if(p.formasPagamento.begin(), p.formasPagamento.end(),
                                    [&](const auto& f) { return tipo && f.TIPOPAG_ID == *tipo; });
    if (forma == p.formasPagamento.end()) {
      std::printf("message: Forma de pagamento não encontrada: %s\n", o->at("--payment").c_str());
      return 1;
    }
    p.edtFormaPagamento = forma->DESCRICAO;
  }
  const auto t0 = Relogio::now();
  try {
    p.pesquisar();
  } catch (const std::exception& e) {
    std::printf("message: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "person search: %.1f ms\n", ms(Relogio::now() - t0));
  carregarTudo(p);
  for (int i = 0; i < p.DtsModelo.rowCount(); ++i) {
    // campo reads from the current row, so linhaAtual has to move before each read.
    p.linhaAtual = i;
    std::printf("%lld\n", p.campo("FINANCEIRO_ID").toLongLong());
  }
  return 0;
}

int modoCash(const std::vector<std::string>& args) {
  const auto o = opcoes(args, {"--type", "--desc", "--amount"});
  const auto tipo = o ? inteiro(*o, "--type") : std::nullopt;
  if (!tipo || (*tipo != 1 && *tipo != -1) || !o->count("--desc") || !o->count("--amount"))
    return uso("cash --type 1|-1 --desc TEXT --amount TEXT");
  Contexto x;
  UiFinanceiro ui;
  ui.ctx = &x.ctx;
  ui.entrada = std::make_pair(o->at("--desc"), o->at("--amount"));
  FrmCadMovimentoFinanceiro c(x.ctx, ui, x.dm);
  c.FormCreate();
  if (*tipo > 0)
    c.btnEntradaCaixaClick();
  else
    c.btnRetiradaCaixaClick();
  // Messages come first, but the cash lines and total are printed even after a refusal; the exit
  // status is what tells the two outcomes apart.
  for (const auto& m : ui.mensagens) std::printf("%s\n", m.c_str());
  for (const auto& l : c.caixa())
    std::printf("%s\t%s\n", l.ORIGEM.c_str(), platform::formatFloat("#,##0.00", l.valor).c_str());
  std::printf("caixa: %s\n", c.lblTotalCaixa.c_str());
  return ui.mensagens.empty() ? 0 : 1;
}
