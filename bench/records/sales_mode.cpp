// The receipt printouts and the sales reports against the program's own database:
//   bench_records receipt --note N [--width 58|80] --out FILE.pdf
//   bench_records year --notes N --year YYYY
//   bench_records report monthly|daily --from dd/mm/yyyy --to dd/mm/yyyy [--type Todas|Entrada|Saida|Orçamento]
//                 [--payment DESCRIPTION] --out FILE.pdf
//   bench_records delete-note --note N
// The receipt printer is mapped to the output file; the logo is the images folder's logo.bmp.
#include <QSqlQuery>
#include <QVariant>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/janelas.h"
#include "app/notes/dm_nota.h"
#include "app/notes/frm_fil_nota.h"
#include "app/notes/frm_vis_nota_compra.h"
#include "app/notes/recibo_impresso.h"
#include "app/notes/relatorio_mensal.h"
#include "app/notes/relatorio_vendas.h"
#include "app/ui.h"
#include "app/window_factory.h"
#include "bench/records/modes.h"
#include "bench/records/sessao_bench.h"
#include "platform/clock.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"
#include "platform/report/pdf_export.h"
#include "platform/report/report_preparer.h"
#include "platform/text.h"

namespace {

using Relogio = std::chrono::steady_clock;
// Fractional milliseconds, so runs shorter than one still show in the "%.1f" timings.
double ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Used twice in each printing mode: as db.nomeimpressora and as the left side of the "Recibo=FILE"
// mapping given to Printers. Both must carry the same name for the output to reach the file.
const char* const kImpressora = "Recibo";

// Messages to the error stream; every question answered Yes.
class UiBench : public UiSemOperador {
 public:
  std::vector<std::string> mensagens;
  void message(const std::string& text, Icon, const std::string&) override {
    mensagens.push_back(text);
    // Goes to standard output, among the mode's own result lines.
    std::printf("%s\n", text.c_str());
  }
  bool confirm(const std::string&, const std::string&) override { return true; }
};

// "--name value" pairs; none when a name is unknown or a value is missing.
std::optional<std::map<std::string, std::string>> pares(const std::vector<std::string>& args, size_t desde,
                                                        const std::vector<std::string>& nomes) {
  std::map<std::string, std::string> out;
  // `desde` skips leading words that are not pairs: report passes 1 to step over "monthly" or
  // "daily". With nothing after it the map comes back empty rather than nullopt, so callers still
  // check for the names they require.
  for (size_t i = desde; i < args.size(); i += 2) {
    if (i + 1 >= args.size() || std::find(nomes.begin(), nomes.end(), args[i]) == nomes.end()) return std::nullopt;
    // A name given twice keeps its last value.
    out[args[i]] = args[i + 1];
  }
  return out;
}

// Text that does not start with a number, or a number out of range, gives -1, which the callers'
// range checks reject together with missing options. Only the leading digits count: "12abc" reads
// as 12.
long long inteiro(const std::string& s) {
  try {
    return std::stoll(s);
  } catch (const std::exception&) {
    return -1;
  }
}

}  // namespace

// Exit 2 for a bad command line, decided before the database is touched; 1 when imprimeNota
// reports failure; 0 once the receipt is printed. The time printed leaves out the login.
int modoReceipt(const std::vector<std::string>& args) {
  const auto o = pares(args, 0, {"--note", "--width", "--out"});
  if (!o || !o->count("--note") || !o->count("--out") || inteiro(o->at("--note")) <= 0) {
    std::fprintf(stderr, "uso: bench_records receipt --note N [--width 58|80] --out FILE.pdf\n");
    return 2;
  }
  DmDb db;
  login_bench::entrarOuFalhar(db);
  // Any width other than "58" counts as 80. Without the option the width already in db stays. The
  // two values fall on either side of the 200 that modoReport compares against.
  if (o->count("--width")) db.largbobina = o->at("--width") == "58" ? 180 : 290;
  db.nomeimpressora = kImpressora;
  const platform::printers::Printers impressoras(std::string(kImpressora) + "=" + o->at("--out"));
  const platform::report::FontTable fontes;
  UiBench ui;
  ImpressoraRecibo impressora(impressoras, fontes, ui);
  ImpressosVendas impressos(db, impressora, ui);
  const auto t0 = Relogio::now();
  if (!impressos.imprimeNota(inteiro(o->at("--note")))) return 1;
  std::printf("receipt: %.1f ms\n", ms(Relogio::now() - t0));
  return 0;
}

// Fills the year with n generated notes, computed from the row index alone, so the same arguments
// and payment types give the same dates, types and values on each run.
int modoYear(const std::vector<std::string>& args) {
  const auto o = pares(args, 0, {"--notes", "--year"});
  const long long n = o && o->count("--notes") ? inteiro(o->at("--notes")) : -1;
  const long long ano = o && o->count("--year") ? inteiro(o->at("--year")) : -1;
  if (n <= 0 || ano < 1900 || ano > 9999) {
    std::fprintf(stderr, "uso: bench_records year --notes N --year YYYY\n");
    return 2;
  }
  DmDb db;
  login_bench::entrarOuFalhar(db);
  std::vector<long long> tipos;
  {
    // Real ids are read so the notes refer to payment types that exist; up to six are used in
    // rotation.
    QSqlQuery q = db.session().query("select TIPOPAG_ID from tipopag order by TIPOPAG_ID limit 6");
    while (q.next()) tipos.push_back(q.value(0).toLongLong());
  }
  // The rotation below takes k modulo this size, which must not be zero.
  if (tipos.empty()) return 1;
  const platform::Date inicio(static_cast<int>(ano), 1, 1);
  // Both ends count, hence the + 1: 365 days, or 366 in a leap year.
  const int dias = static_cast<int>(platform::Date(static_cast<int>(ano), 12, 31).serial() - inicio.serial()) + 1;
  const auto t0 = Relogio::now();
  constexpr long long kLote = 2000;
  // One multi-row insert and one transaction per batch of up to 2000. Batches already committed
  // stay if a later one fails.
  for (long long feito = 0; feito < n;) {
    auto t = db.transacao();
    std::string sql = "insert into nota (CADASTRO_ID, AGENTE_ID, VALOR, DESCONTO, DATA, DATA_SAIDA, TIPONOTA, "
                      "TIPOPAG_ID, CAMPOC) values ";
    const long long fim = std::min(n, feito + kLote);
    // k runs on across batches, so the spread covers the whole year instead of restarting with
    // each one.
    for (long long k = feito; k < fim; ++k) {
      // Multiplying before the integer division spreads the notes evenly: with n = 1000 and 365
      // days, k = 0 falls on 1 January, k = 500 gives offset 182 (2 July) and k = 999 gives 364
      // (31 December).
      const std::string data = "'" + platform::toIsoDate(inicio.addDays(k * dias / n)) + "'";
      // Of every ten notes, seven get -1 (k ending in 0 to 6), two get 1 (7 and 8) and one gets 0
      // (9).
      const int tipo = k % 10 < 7 ? -1 : k % 10 < 9 ? 1 : 0;
      // Scattered but repeatable values from 5.00 to 1004.99: k = 1 gives 5 + 79.19 = 84.19, and k
      // = 13 wraps from 102947 to 2947, giving 34.47.
      const double valor = 5 + static_cast<double>((k * 7919) % 100000) / 100.0;
      sql += (k > feito ? "," : "") + std::string("(1, 1, ") + platform::formatFixed(valor, 2) + ", 0, " + data + ", " +
             data + ", " + std::to_string(tipo) + ", " + std::to_string(tipos[static_cast<size_t>(k) % tipos.size()]) +
             ", '')";
    }
    db.session().exec(sql);
    // The number copies the id the insert has just generated, in the same transaction, so no note
    // of the batch is committed without one. It also numbers any older note whose NUM_NOTA is
    // null.
    db.session().exec("update nota set NUM_NOTA = NOTA_ID where NUM_NOTA is null");
    t.commit();
    feito = fim;
  }
  std::printf("year: %lld notes over %d days in %.0f ms\n", n, dias, ms(Relogio::now() - t0));
  return 0;
}

int modoReport(const std::vector<std::string>& args) {
  const bool mensal = !args.empty() && args[0] == "monthly";
  const auto o = pares(args, 1, {"--from", "--to", "--type", "--payment", "--out"});
  // args.empty() is tested first because args[0] is read right after it.
  if (args.empty() || (!mensal && args[0] != "daily") || !o || !o->count("--from") || !o->count("--to") ||
      !o->count("--out")) {
    std::fprintf(stderr,
                 "uso: bench_records report monthly|daily --from dd/mm/yyyy --to dd/mm/yyyy "
                 "[--type Todas|Entrada|Saida|Orçamento] [--payment DESCRIPTION] --out FILE.pdf\n");
    return 2;
  }
  // The dates pass on as typed; without --type the report covers "Entrada", and without --payment
  // the payment filter is empty.
  const FiltroNotas filtro{o->count("--type") ? o->at("--type") : "Entrada", o->at("--from"), o->at("--to"),
                           o->count("--payment") ? o->at("--payment") : ""};
  DmDb db;
  login_bench::entrarOuFalhar(db);
  db.nomeimpressora = kImpressora;
  const platform::printers::Printers impressoras(std::string(kImpressora) + "=" + o->at("--out"));
  const platform::report::FontTable fontes;
  UiBench ui;
  const auto t0 = Relogio::now();
  // Monthly is prepared and saved straight to the PDF; daily goes through the receipt printer
  // mapped above. In both, an empty result shows the message and exits 1 before anything is
  // rendered.
  if (mensal) {
    auto linhas = relatorioMensal(db, filtro);
    const double consulta = ms(Relogio::now() - t0);
    if (linhas.empty()) {
      ui.message(kSemDadosRelatorio, Ui::Icon::Information, {});
      return 1;
    }
    // Counted now because the rows are moved into the report below.
    const size_t n = linhas.size();
    const auto t1 = Relogio::now();
    RelatorioMensal rel(std::move(linhas));
    platform::report::ReportPreparer preparer(fontes, platform::SystemClock::instance());
    platform::report::PdfExport(fontes).save(preparer.prepare(rel.report), {"Relatório Anual", "", "", "Vondrel"},
                                             o->at("--out"));
    std::printf("report: %zu rows, query %.1f ms, render %.1f ms\n", n, consulta, ms(Relogio::now() - t1));
    return 0;
  }
  const auto linhas = relatorioDiario(db, filtro);
  const double consulta = ms(Relogio::now() - t0);
  if (linhas.empty()) {
    ui.message(kSemDadosRelatorio, Ui::Icon::Information, {});
    return 1;
  }
  ImpressoraRecibo impressora(impressoras, fontes, ui);
  const auto t1 = Relogio::now();
  // A start date that does not parse falls back to the first row's date, which exists since the
  // empty case has already returned.
  const auto inicio = platform::parseDateBr(filtro.inicio);
  // A db width of up to 200 prints as 58, a larger one as 80. The drawing is measured with the
  // same printer object that prints it.
  if (!impressora.imprimir(kImpressora, db.sImagens + "/logo.bmp", db.largbobina <= 200 ? 58 : 80,
                           desenhaRelatorioDiario(inicio ? *inicio : linhas.front().DATA, linhas, impressora.medidor()),
                           "Relatório vendas"))
    return 1;
  std::printf("report: %zu rows, query %.1f ms, render %.1f ms\n", linhas.size(), consulta, ms(Relogio::now() - t1));
  return 0;
}

// Deletes through the browse window's own steps: search by number, select the row, excluir. The
// time covers those steps, not the login or the opening of the window.
int modoDeleteNote(const std::vector<std::string>& args) {
  const auto o = pares(args, 0, {"--note"});
  const long long id = o && o->count("--note") ? inteiro(o->at("--note")) : -1;
  if (id <= 0) {
    std::fprintf(stderr, "uso: bench_records delete-note --note N\n");
    return 2;
  }
  SessaoBench sessao;
  DmDb& db = sessao.db;
  AppContext& ctx = sessao.ctx;
  UiBench ui;
  FrmVisNotaCompra browse(ctx, ui, -1);
  browse.FormCreate();
  // The window searches by NUM_NOTA while the command line gives NOTA_ID, so the number is looked
  // up first. When that comes back empty, the id itself is searched for, matching the notes
  // modoYear numbers by their id.
  browse.edtNumNota = db.getCampoTabela("select NUM_NOTA from nota where NOTA_ID = " + std::to_string(id));
  if (browse.edtNumNota.empty()) browse.edtNumNota = std::to_string(id);
  const auto t0 = Relogio::now();
  try {
    browse.btnPesquisaNumeroClick();
    for (int i = 0; i < browse.DtsModelo.rowCount(); ++i) {
      browse.linhaAtual = i;
      if (browse.campo("NOTA_ID").toLongLong() == id) break;
    }
    browse.excluir();
  } catch (const std::exception& e) {
    ui.message(e.what(), Ui::Icon::Error, {});
    return 1;
  }
  std::printf("delete-note: %.1f ms\n", ms(Relogio::now() - t0));
  return 0;
}
