// Enters notes through the note window's controller against the program's own database, as an
// operator would, and times each save from "Gravar" to its commit. No window opens.
//
//   bench_records notes --notes N --items M [--type sale|purchase|quote] [--customer ID]
//     [--payment ID] [--instalments K] [--discount X] [--first-due dd/mm/yyyy] [--change AMOUNT]
//     [--products P] [--item PRODUTO_ID:QTD[:PRECO[:DESCONTO]]]...
//   bench_records open-note --note NOTA_ID
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/janelas.h"
#include "app/notes/dm_nota.h"
#include "app/notes/frm_cad_nota_saida.h"
#include "app/notes/notes_windows.h"
#include "app/notes/recibo_impresso.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"
#include "app/ui.h"
#include "app/window_factory.h"
#include "bench/records/modes.h"
#include "bench/records/sessao_bench.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace {

using Relogio = std::chrono::steady_clock;
// Fractional milliseconds: the floating-point duration keeps the part below one millisecond that
// an integer cast would drop.
double ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The command line of the notes mode. A count of -1 means the option was not given, which
// lerOpcoes tells apart from a given 0; notas and itens must end up set, produtos falls back to
// itens.
struct Opcoes {
  long long notas = -1, itens = -1, produtos = -1;
  std::string tipo = "sale";
  long long cliente = 1, pagamento = 0;
  int parcelas = 1;
  std::string desconto = "0";
  // Left empty when the option is absent; UiOperador returns them unchanged as the answers to the
  // window's input boxes.
  std::optional<std::string> primeiroVencimento, troco;
  std::string pastaImpressao;  // --print-dir: each note's receipt as DIR/<NUM_NOTA>.pdf
  // --item: the items typed as an operator types them, in place of the generated ones.
  struct Item {
    long long produto = 0;
    std::string qtd;
    // Empty when the piece is absent, which differs from a piece typed as an empty text.
    std::optional<std::string> preco, desconto;
  };
  std::vector<Item> itensDigitados;
};

// "PRODUTO_ID:QTD[:PRECO[:DESCONTO]]", the texts kept as typed.
std::optional<Opcoes::Item> lerItem(const std::string& v) {
  std::vector<std::string> partes;
  size_t ini = 0;
  // Each turn takes the text up to the next colon and the line after the loop takes the rest, so
  // "7:2" gives two pieces and "7:2::1" gives four, the third an empty price.
  for (size_t fim; (fim = v.find(':', ini)) != std::string::npos; ini = fim + 1) partes.push_back(v.substr(ini, fim - ini));
  partes.push_back(v.substr(ini));
  // The product and the quantity are required; a fifth piece refuses the whole item.
  if (partes.size() < 2 || partes.size() > 4) return std::nullopt;
  const auto id = platform::parseInt(partes[0]);
  if (!id || *id <= 0) return std::nullopt;
  Opcoes::Item item{*id, partes[1], {}, {}};
  if (partes.size() > 2) item.preco = partes[2];
  if (partes.size() > 3) item.desconto = partes[3];
  return item;
}

// The receipt printer mapped to files of a folder: the receipt as <NUM_NOTA>.pdf and the booklet,
// its second document, as <NUM_NOTA>-2.pdf.
class ReciboEmPasta : public ServicoReciboNota {
 public:
  // Keeps references to db and ui, so both must outlive this object; the font table is a member so
  // that all the receipts of a run share it.
  ReciboEmPasta(DmDb& db, Ui& ui, std::string pasta) : db_(db), ui_(ui), pasta_(std::move(pasta)) {}
  void imprimir(const DadosReciboNota& d) override {
    // These printers have no mapping and serve only to measure the text, since the documents must
    // be laid out before any output file is chosen.
    const platform::printers::Printers medida;
    const ImpressoraRecibo medidor(medida, fontes_, ui_);
    const auto docs = desenhaReciboNota(d, db_.getParametro("imprimiCnpj") == "S", medidor.medidor());
    for (size_t i = 0; i < docs.size(); ++i) {
      // The first document takes the bare number and later ones their position: note 123 gives
      // 123.pdf, then 123-2.pdf.
      const std::string arquivo = pasta_ + "/" + d.numero + (i == 0 ? "" : "-" + std::to_string(i + 1)) + ".pdf";
      // Made anew for each document because the mapping ties the printer "Recibo" to a single
      // file.
      const platform::printers::Printers impressoras("Recibo=" + arquivo);
      ImpressoraRecibo(impressoras, fontes_, ui_).imprimir("Recibo", db_.sImagens + "/logo.bmp", d.larguraMm,
                                                           {docs[i]}, "Nota " + d.numero);
    }
  }

 private:
  DmDb& db_;
  Ui& ui_;
  std::string pasta_;
  const platform::report::FontTable fontes_;
};

// The operator of the bench: the first due date and the change as asked on the command line, the
// item dialog answered with the line discount of 0,50 (or the typed item's); messages go to the
// error stream and are kept.
class UiOperador : public Ui {
 public:
  // Holds the options by reference: the Opcoes must live as long as this object, as it does in
  // both modes below.
  explicit UiOperador(const Opcoes& o) : o_(o) {}
  // Grows over the whole run; modoNotes reads it to learn whether the window refused something.
  std::vector<std::string> mensagens;
  // Set by modoNotes just around the alterarItem of a typed item; while empty, the item dialog
  // gets "0,50".
  std::optional<std::string> descontoLinha;
  void message(const std::string& text, Icon, const std::string&) override {
    mensagens.push_back(text);
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  // Every question gets Yes when --change was given and No otherwise, so that option decides more
  // than the amount typed in "Dinheiro".
  bool confirm(const std::string&, const std::string&) override { return o_.troco.has_value(); }
  std::optional<std::string> inputBox(const std::string& caption, const std::string&, const std::string&) override {
    if (caption == "Dinheiro") return o_.troco;
    if (caption == "1° Vencimento") return o_.primeiroVencimento;
    return {};
  }
  std::optional<std::string> pickOpenFile(const std::string&, const std::string&, const std::string&) override {
    return {};
  }
  std::optional<std::string> pickSaveFile(const std::string&, const std::string&, const std::string&) override {
    return {};
  }
  std::optional<std::string> pickFolder(const std::string&, const std::string&) override { return {}; }
  WindowResult openWindow(const std::string& janela, const WindowArgs& args) override {
    if (janela != janela::FrmCadVendaTemp) return {};
    // Accepts the item dialog with the quantity and unit price it was opened with, so only the
    // line discount changes.
    return {true,
            {{"edtQtd", args.text("edtQtd")},
             {"edtDesconto", descontoLinha.value_or("0,50")},
             {"edtValorUnit", args.text("edtValorUnit")}}};
  }

 private:
  const Opcoes& o_;
};

// Returns the exit code 2, so a caller can print the usage and leave in one statement; failures
// after the options are read give 1.
int uso() {
  std::fprintf(stderr,
               "uso: bench_records notes --notes N --items M [--type sale|purchase|quote] [--customer ID] "
               "[--payment ID] [--instalments K] [--discount X] [--first-due dd/mm/yyyy] [--change AMOUNT] "
               "[--products P] [--print-dir DIR] [--item PRODUTO_ID:QTD[:PRECO[:DESCONTO]]]...\n"
               "      bench_records open-note --note NOTA_ID\n");
  return 2;
}

// Looks each option up in a table of readers that store the value in o and tell whether it is
// acceptable. An unknown option, a missing value or a refused one gives nullopt, which the caller
// turns into the usage text. An option given twice keeps its last value, except --item, which adds
// up.
std::optional<Opcoes> lerOpcoes(const std::vector<std::string>& args) {
  Opcoes o;
  const std::map<std::string, std::function<bool(const std::string&)>> leitores = {
      {"--notes", [&](const std::string& v) { return (o.notas = std::atoll(v.c_str())) > 0; }},
      {"--items", [&](const std::string& v) { return (o.itens = std::atoll(v.c_str())) >= 0; }},
      {"--products", [&](const std::string& v) { return (o.produtos = std::atoll(v.c_str())) >= 0; }},
      {"--type", [&](const std::string& v) { return (o.tipo = v) == "sale" || v == "purchase" || v == "quote"; }},
      {"--customer", [&](const std::string& v) { return (o.cliente = std::atoll(v.c_str())) > 0; }},
      {"--payment", [&](const std::string& v) { return (o.pagamento = std::atoll(v.c_str())) >= 0; }},
      {"--instalments", [&](const std::string& v) { return (o.parcelas = std::atoi(v.c_str())) >= 1; }},
      {"--discount", [&](const std::string& v) { return platform::parseFloatBr(o.desconto = v).has_value(); }},
      {"--first-due", [&](const std::string& v) { return platform::parseDateBr(*(o.primeiroVencimento = v)).has_value(); }},
      {"--change", [&](const std::string& v) { return platform::parseFloatBr(*(o.troco = v)).has_value(); }},
      {"--print-dir", [&](const std::string& v) { return !(o.pastaImpressao = v).empty(); }},
  };
  // Options come in pairs of name and value, hence the step of two.
  for (size_t i = 0; i < args.size(); i += 2) {
    if (args[i] == "--item" && i + 1 < args.size()) {
      auto item = lerItem(args[i + 1]);
      if (!item) return std::nullopt;
      o.itensDigitados.push_back(*item);
      // Typed items make --items unnecessary: with only --item given the count becomes 0 and
      // passes the required check below, while a count already read is kept.
      if (o.itens < 0) o.itens = 0;
      continue;
    }
    auto l = leitores.find(args[i]);
    // The order of the tests matters: the reader runs only once the option is known and a value is
    // there to be read.
    if (l == leitores.end() || i + 1 >= args.size() || !l->second(args[i + 1])) return std::nullopt;
  }
  if (o.notas < 0 || o.itens < 0) return std::nullopt;
  // Without --products, enough products are asked for to fill one note: --items 10 asks for 10.
  if (o.produtos < 0) o.produtos = o.itens;
  return o;
}

// The fields the main window's opener sets for the type.
WindowArgs abertura(const std::string& tipo) {
  if (tipo == "purchase") return {{"novo", "1"}, {"gera", "0"}, {"tiponota", "1"}, {"RxSpeedButton1.Visible", "False"}};
  if (tipo == "quote") return {{"novo", "1"}, {"tiponota", "0"}, {"gera", "0"}, {"RxSpeedButton1.Visible", "False"}};
  return {{"novo", "1"}, {"gera", "0"}, {"tiponota", "-1"}};
}

using Sessao = SessaoBench;

double percentil(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

}  // namespace

// Enters the notes one after another, each in a new window controller but over one session and one
// operator. The first refusal or missing record ends the run with 1, so the closing summary
// appears only when every note was saved.
int modoNotes(const std::vector<std::string>& args) {
  const auto opcoes = lerOpcoes(args);
  if (!opcoes) return uso();
  const Opcoes& o = *opcoes;
  Sessao sessao;
  DmDb& db = sessao.db;
  DmNota& dmNota = sessao.dmNota;
  AppContext& ctx = sessao.ctx;
  UiOperador ui(o);
  // Declared outside the if because ctx keeps a pointer to it that must stay valid while the notes
  // are saved.
  std::optional<ReciboEmPasta> recibo;
  if (!o.pastaImpressao.empty()) {
    recibo.emplace(db, ui, o.pastaImpressao);
    ctx.reciboNota = &*recibo;
  }

  // Has to come before the query below, which reads the products that this call may have just
  // added.
  garantirProdutos(db, o.produtos);
  std::vector<long long> ids;
  {
    QSqlQuery r = db.session().query(
        "select p.produto_id from produto p join estoque e on (e.PRODUTO_ID = p.produto_id) where p.ativo = 'S' "
        "order by p.produto_id limit " + std::to_string(o.itens));
    while (r.next()) ids.push_back(r.value(0).toLongLong());
  }
  // Checked before a window opens, because the item loop indexes ids up to o.itens - 1.
  if (static_cast<long long>(ids.size()) < o.itens) {
    std::fprintf(stderr, "bench_records: only %zu active products with stock\n", ids.size());
    return 1;
  }

  std::vector<double> tempos;
  for (long long n = 0; n < o.notas; ++n) {
    auto t0 = Relogio::now();
    // A new controller per note, so nothing typed in one note carries over to the next.
    // FormCreate, the opening fields and FormShow follow in that order, as in modoOpenNote.
    FrmCadNotaSaida c(ctx, ui);
    c.FormCreate();
    prepararNotaSaida(c, abertura(o.tipo));
    c.cbPrint = recibo.has_value();
    c.FormShow();
    // Only the first opening is reported; t0 is set again before the save, so neither time
    // includes the typing of the items.
    if (n == 0) std::printf("open: %.1f ms (%lld products)\n", ms(Relogio::now() - t0), o.produtos);

    auto cliente = dmNota.clientePorId(o.cliente);
    if (!cliente) {
      std::fprintf(stderr, "bench_records: no active person %lld\n", o.cliente);
      return 1;
    }
    c.escolherCliente(*cliente);
    // A refusal of what was typed: its message, and the window closed without writing.
    const auto recusado = [&] {
      // Any message kept so far counts as a refusal, which is why this is called right after the
      // steps that may show one.
      if (ui.mensagens.empty()) return false;
      std::printf("message: %s\n", ui.mensagens.front().c_str());
      ModalResult r = ModalResult::Cancel;
      c.FormClose(r);
      return true;
    };
    for (const auto& it : o.itensDigitados) {
      auto p = dmNota.produtoPorId(it.produto);
      if (!p) {
        std::fprintf(stderr, "bench_records: no active product %lld with stock\n", it.produto);
        return 1;
      }
      c.escolherProduto(*p);
      c.edtqtd = it.qtd;
      // An item typed without a price leaves the field as escolherProduto left it.
      if (it.preco) c.edtvalorunit = *it.preco;
      c.inserirProduto();
      if (recusado()) return 1;
      if (it.desconto) {
        // The discount reaches the row through the item dialog: alterarItem opens it and
        // UiOperador::openWindow answers with this text. The reset brings back the default answer.
        ui.descontoLinha = it.desconto;
        c.alterarItem();  // the new row is the grid's current one
        ui.descontoLinha.reset();
        if (recusado()) return 1;
      }
    }
    // Runs only when no item was typed, so typed and generated items never mix in a note.
    for (long long i = 0; o.itensDigitados.empty() && i < o.itens; ++i) {
      auto p = dmNota.produtoPorId(ids[i]);
      if (!p) return 1;
      c.escolherProduto(*p);
      // Quantities go round 1, 2, 3, 4, and every fifth item also passes through the item dialog:
      // in a note of 12 items, the 5th and the 10th get the 0,50 discount.
      c.edtqtd = std::to_string(1 + i % 4);
      c.inserirProduto();
      if ((i + 1) % 5 == 0) c.alterarItem();  // the new row is the grid's current one
    }
    c.aoMudarDesconto(o.desconto);
    if (recusado()) return 1;
    c.escolherTipoPagamento(o.pagamento);
    // Checked after the payment type is chosen, against the instalments the window then offers.
    if (o.parcelas > static_cast<int>(c.edtParcelas.size())) {
      std::fprintf(stderr, "bench_records: payment type %lld offers %zu instalments\n", o.pagamento,
                   c.edtParcelas.size());
      return 1;
    }
    // The index counts from zero: 3 instalments select index 2, within the list thanks to the
    // check above.
    c.edtParcelasIndex = o.parcelas - 1;
    t0 = Relogio::now();
    // The operator keeps the messages of the whole run, so the count before saving singles out the
    // first one that this save added.
    const size_t antes = ui.mensagens.size();
    c.gravarEFechar();
    const double t = ms(Relogio::now() - t0);
    // Only Ok means the note was stored; with any other result the window is closed as cancelled
    // and its time is left out of the figures.
    if (c.modalResult != ModalResult::Ok) {
      if (ui.mensagens.size() > antes) std::printf("message: %s\n", ui.mensagens[antes].c_str());
      ModalResult r = ModalResult::Cancel;
      c.FormClose(r);
      return 1;
    }
    tempos.push_back(t);
    std::printf("nota %lld total %s save %.1f ms\n", c.qryEditNota.NOTA_ID,
                platform::formatFixed(c.qryEditNota.VALOR, 2).c_str(), t);
    // Lets a reader on a pipe see each note as soon as it is saved.
    std::fflush(stdout);
    ModalResult r = ModalResult::Ok;
    c.FormClose(r);
  }
  std::printf("notes: %lld notes of %lld items, save median %.1f ms, p95 %.1f ms\n", o.notas, o.itens,
              percentil(tempos, 0.5), percentil(tempos, 0.95));
  return 0;
}

// Opens a stored note in the same window as modoNotes and prints its rows and totals separated by
// tabs. It never calls gravarEFechar, and it closes the window as cancelled.
int modoOpenNote(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[0] != "--note" || !platform::parseInt(args[1])) {
    std::fprintf(stderr, "uso: bench_records open-note --note NOTA_ID\n");
    return 2;
  }
  const long long id = *platform::parseInt(args[1]);
  Sessao sessao;
  DmDb& db = sessao.db;
  AppContext& ctx = sessao.ctx;
  // Default options make an operator who answers No and leaves the input boxes unanswered;
  // declared before ui, which refers to it.
  const Opcoes o;
  UiOperador ui(o);
  // The type is read first because the opening fields need it, and an unknown id ends here with no
  // window opened.
  QSqlQuery r = db.session().execBound("select TIPONOTA from nota where NOTA_ID = ?", {id});
  if (!r.next()) {
    std::fprintf(stderr, "bench_records: no note %lld\n", id);
    return 1;
  }
  // As the notes browse's "Alterar" opens it.
  FrmCadNotaSaida c(ctx, ui);
  c.FormCreate();
  prepararNotaSaida(c, {{"novo", "False"}, {"tiponota", r.value(0).toString().toStdString()},
                        {"idNota", std::to_string(id)}});
  c.FormShow();
  // One format for quantities and amounts alike, the window's own pattern.
  const auto valor = [](double v) { return platform::formatFloat(FrmCadNotaSaida::kPadraoValor, v); };
  for (const auto& i : c.itens())
    std::printf("item\t%lld\t%s\t%s\t%s\t%s\n", i.PRODUTO_ID, valor(i.QUANTIDADE).c_str(), valor(i.VALORUNIT).c_str(),
                valor(i.DESCONTO).c_str(), valor(i.VALORTOTAL()).c_str());
  std::printf("subtotal\t%s\n", valor(c.edtSubTotal).c_str());
  std::printf("desconto\t%s\n", valor(c.qryEditNota.DESCONTO).c_str());
  std::printf("total\t%s\n", valor(c.edtTotalNota).c_str());
  // The index may point at no entry, as with an empty list; "0" is printed then instead of reading
  // outside the list.
  const bool temParcelas = c.edtParcelasIndex >= 0 && c.edtParcelasIndex < static_cast<int>(c.edtParcelas.size());
  std::printf("parcelas\t%s\n", temParcelas ? c.edtParcelas[c.edtParcelasIndex].c_str() : "0");
  ModalResult fim = ModalResult::Cancel;
  c.FormClose(fim);
  return 0;
}
