// The label window and the cheque dialog driven from the command line:
//   bench_records labels [--note NOTA_ID] --calls FILE --out FILE.pdf
//   bench_records cheques --payee TEXT --amount TEXT --count N --date dd/mm/yyyy --place TEXT --out FILE.pdf
// The label printer is the output file (the batch copies the command file there); the cheque
// report is written to the output file in place of its preview.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/labels/envio_etiquetas.h"
#include "app/labels/frm_cad_cheque.h"
#include "app/labels/frm_etiqueta.h"
#include "app/labels/label_printer_library.h"
#include "app/labels/report_label_printer.h"
#include "app/qt_ui.h"
#include "app/window_factory.h"
#include "bench/records/modes.h"
#include "bench/records/sessao_bench.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"
#include "platform/report/pdf_export.h"
#include "platform/report/preview/preview_port.h"

namespace {

using Relogio = std::chrono::steady_clock;
double ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The operator: every message on standard output; nothing else is ever asked.
class Operador : public UiSemOperador {
 public:
  int mensagens = 0;
  void message(const std::string& text, Icon, const std::string&) override {
    ++mensagens;
    std::printf("message: %s\n", text.c_str());
  }
};

// "--name value" options among `nomes`; none when an option is unknown, repeated or lacks its value.
std::optional<std::map<std::string, std::string>> opcoes(const std::vector<std::string>& args,
                                                         const std::vector<std::string>& nomes) {
  std::map<std::string, std::string> out;
  for (size_t i = 0; i < args.size(); i += 2) {
    if (i + 1 >= args.size() || std::find(nomes.begin(), nomes.end(), args[i]) == nomes.end() ||
        !out.emplace(args[i], args[i + 1]).second)
      return std::nullopt;
  }
  return out;
}

// The preview's place taken by the PDF file.
class PreviewEmArquivo : public platform::report::PreviewPort {
 public:
  PreviewEmArquivo(const platform::report::FontTable& fontes, std::string arquivo)
      : fontes_(fontes), arquivo_(std::move(arquivo)) {}
  size_t paginas = 0;
  bool mostrado = false;
  void preview(const platform::report::PreparedReport& r, const platform::report::PreviewOptions& o) override {
    platform::report::PdfExport(fontes_).save(r, o.pdfInfo, arquivo_);
    paginas = r.pages.size();
    mostrado = true;
  }

 private:
  const platform::report::FontTable& fontes_;
  std::string arquivo_;
};

}  // namespace

int modoLabels(const std::vector<std::string>& args) {
  const auto o = opcoes(args, {"--note", "--calls", "--out"});
  if (!o || !o->count("--calls") || !o->count("--out")) {
    std::fprintf(stderr, "uso: bench_records labels [--note NOTA_ID] --calls FILE --out FILE.pdf\n");
    return 2;
  }
  SessaoBench sessao;
  sessao.usuario = {};
  AppContext& ctx = sessao.ctx;
  const platform::Clock& relogio = ctx.clock;
  Operador ui;
  const platform::report::FontTable fontes;
  ReportLabelPrinter ppla(fontes, relogio);
  LabelCallRecorder chamadas(&ppla);
  const EnvioEtiquetas envio(platform::paths::publicDocuments(), o->at("--out"));
  const platform::printers::Printers impressoras;
  FrmEtiqueta c(ctx, ui, RecursosEtiqueta{chamadas, envio, fontes, impressoras});

  const auto t0 = Relogio::now();
  c.FormShow();
  if (o->count("--note")) {
    c.edtPesquisa = o->at("--note");
    c.pesquisar();
    // A note number the filter refused prints nothing.
    if (ui.mensagens > 0) return 1;
  }
  const auto t1 = Relogio::now();
  protegido(ui, [&] { c.btnEnviarClick(); });
  const size_t etiquetas = c.memApoio.size();
  const auto t2 = Relogio::now();
  protegido(ui, [&] { c.btnImprimirClick(); });
  const auto t3 = Relogio::now();

  std::ofstream saida(o->at("--calls"), std::ios::binary | std::ios::trunc);
  for (const auto& chamada : chamadas.calls) saida << chamada << "\n";
  saida.close();
  if (!saida) {
    std::fprintf(stderr, "bench_records: não foi possível gravar %s\n", o->at("--calls").c_str());
    return 1;
  }
  std::printf("labels: note %s, %zu rows, %zu labels, %zu calls; open %.1f ms, send to list %.1f ms, print %.1f ms\n",
              c.edtPesquisa.c_str(), c.linhas(), etiquetas, chamadas.calls.size(), ms(t1 - t0), ms(t2 - t1),
              ms(t3 - t2));
  return ui.mensagens == 0 ? 0 : 1;
}

int modoCheques(const std::vector<std::string>& args) {
  const auto o = opcoes(args, {"--payee", "--amount", "--count", "--date", "--place", "--out"});
  if (!o || o->size() != 6) {
    std::fprintf(stderr,
                 "uso: bench_records cheques --payee TEXT --amount TEXT --count N --date dd/mm/yyyy --place TEXT "
                 "--out FILE.pdf\n");
    return 2;
  }
  SessaoBench sessao;
  sessao.usuario = {};
  AppContext& ctx = sessao.ctx;
  Operador ui;
  const platform::report::FontTable fontes;
  PreviewEmArquivo pdf(fontes, o->at("--out"));
  FrmCadCheque c(ctx, ui, fontes, &pdf);
  c.FormCreate();
  c.edtNominal = o->at("--payee");
  c.edtValor = o->at("--amount");
  c.edtQuantidade = o->at("--count");
  c.edtData = o->at("--date");
  c.edtLocal = o->at("--place");
  const auto t0 = Relogio::now();
  protegido(ui, [&] { c.gerarSerie(); });
  const double tempo = ms(Relogio::now() - t0);
  if (!pdf.mostrado) return 1;
  std::printf("cheques: %zu cheques, %zu pages, %.1f ms\n", c.RxMemoryData1.size(), pdf.paginas, tempo);
  return 0;
}
