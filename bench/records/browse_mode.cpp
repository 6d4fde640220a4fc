// The lists a busy shop's database fills, opened through their windows' controllers:
//   bench_records browse --window notes [--type Todas|Entrada|Saida|Orçamento] [--from dd/mm/yyyy --to dd/mm/yyyy]
//   bench_records browse --window notes --footer dd/mm/yyyy [--print-footer FILE.pdf]
//   bench_records browse --window person-search [--text TEXT]
//   bench_records person-goods --person CADASTRO_ID [--from dd/mm/yyyy --to dd/mm/yyyy] [--scroll]
// Each times the step named and counts the rows the grid then holds. The peak resident memory of
// the process goes to the error stream.
#include <QDate>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
#include "app/notes/relatorio_vendas.h"
#include "app/records/frm_pes_cadastro.h"
#include "app/records/frm_vis_compra_cadastro.h"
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

// "--name value" pairs; none when a name is unknown, repeated or its value missing.
std::optional<std::map<std::string, std::string>> pares(const std::vector<std::string>& args,
                                                        const std::vector<std::string>& nomes) {
  std::map<std::string, std::string> out;
  for (size_t i = 0; i < args.size(); i += 2) {
    if (i + 1 >= args.size() || std::find(nomes.begin(), nomes.end(), args[i]) == nomes.end() || out.count(args[i]))
      return std::nullopt;
    out[args[i]] = args[i + 1];
  }
  return out;
}

using Sessao = SessaoBench;

// The operator of the notes browse: the filter dialog opened for real, the note type (the sales
// unless told) and the period typed (or its default, the current month), "Pesquisar em tela" and
// "Confirmar  ". Messages go to standard output.
class UiFiltro : public UiSemOperador {
 public:
  UiFiltro(AppContext& ctx, std::string tipo, std::optional<std::string> de, std::optional<std::string> ate)
      : ctx_(ctx), tipo_(std::move(tipo)), de_(std::move(de)), ate_(std::move(ate)) {}
  std::vector<std::string> mensagens;
  void message(const std::string& text, Icon, const std::string&) override {
    mensagens.push_back(text);
    std::printf("message: %s\n", text.c_str());
  }
  WindowResult openWindow(const std::string& janela, const WindowArgs&) override {
    if (janela != janela::FrmFilNota) return {};
    FrmFilNota f(ctx_, *this, fontes_, nullptr, nullptr);
    f.FormCreate();
    f.edtTipoNota = tipo_;
    if (de_) f.edtIni = *de_;
    if (ate_) f.edtFim = *ate_;
    f.RadioGroup1 = FrmFilNota::PesquisarEmTela;
    f.BtnGravarClick();
    return {f.modalResult == ModalResult::Ok, f.resultado()};
  }

 private:
  AppContext& ctx_;
  std::string tipo_;
  std::optional<std::string> de_, ate_;
  const platform::report::FontTable fontes_;
};

class UiMensagens : public UiSemOperador {
 public:
  void message(const std::string& text, Icon, const std::string&) override {
    std::printf("message: %s\n", text.c_str());
  }
};

// The operator of "Mercadorias": confirms the browsers' period dialog with the dates given (when
// given; none: the dialog is cancelled) and prints each message.
class UiPeriodo : public UiMensagens {
 public:
  UiPeriodo(std::string de, std::string ate) : de_(std::move(de)), ate_(std::move(ate)) {}
  WindowResult openWindow(const std::string& janela, const WindowArgs&) override {
    if (janela != janela::FrmFilNfe || de_.empty()) return {};
    return {true, {{"DateEdit1", de_}, {"DateEdit2", ate_}}};
  }

 private:
  std::string de_, ate_;
};

// The peak resident memory of this process in MB (VmHWM); 0 where the system does not say.
double memoriaPicoMb() {
  std::ifstream f("/proc/self/status");
  std::string linha;
  while (std::getline(f, linha))
    if (linha.rfind("VmHWM:", 0) == 0) return std::atof(linha.c_str() + 6) / 1024.0;
  return 0;
}

void mostrarMemoria() { std::fprintf(stderr, "memória: %.1f MB\n", memoriaPicoMb()); }

int usoBrowse() {
  std::fprintf(stderr,
               "uso: bench_records browse --window notes [--type Todas|Entrada|Saida|Orçamento] "
               "[--from dd/mm/yyyy --to dd/mm/yyyy]\n"
               "     bench_records browse --window notes --footer dd/mm/yyyy [--print-footer FILE.pdf]\n"
               "     bench_records browse --window person-search [--text TEXT]\n");
  return 2;
}

// The sales list's footer for a day: its label, and with `arquivo` its print button's printout on
// the receipt printer mapped to that file.
int rodapeNotas(const std::string& dia, const std::optional<std::string>& arquivo) {
  const auto d = platform::parseDateBr(dia);
  if (!d) return usoBrowse();
  Sessao s;
  UiMensagens ui;
  const std::string impressora = "Recibo";
  const platform::printers::Printers impressoras(arquivo ? impressora + "=" + *arquivo : std::string());
  const platform::report::FontTable fontes;
  ImpressoraRecibo recibo(impressoras, fontes, ui);
  ImpressosVendas impressos(s.db, recibo, ui);
  if (arquivo) s.db.nomeimpressora = impressora;
  FrmVisNotaCompra browse(s.ctx, ui, -1, &impressos);
  browse.FormCreate();
  browse.FormShow();
  auto t0 = Relogio::now();
  browse.dataRodapeChange(*d);
  std::printf("rodape: %s\n", browse.lblRodape.c_str());
  std::fprintf(stderr, "rodape: %.1f ms\n", ms(Relogio::now() - t0));
  if (arquivo) {
    // What the printer wrote, not an older file of that name.
    std::error_code ec;
    std::filesystem::remove(*arquivo, ec);
    t0 = Relogio::now();
    browse.btnPrintRodapeClick();
    if (!std::filesystem::exists(*arquivo)) return 1;
    std::fprintf(stderr, "impressao: %.1f ms\n", ms(Relogio::now() - t0));
  }
  mostrarMemoria();
  return 0;
}

int browseNotas(const std::map<std::string, std::string>& o) {
  if (o.count("--text")) return usoBrowse();
  if (o.count("--footer")) {
    if (o.count("--from") || o.count("--to") || o.count("--type")) return usoBrowse();
    return rodapeNotas(o.at("--footer"),
                       o.count("--print-footer") ? std::optional(o.at("--print-footer")) : std::nullopt);
  }
  if (o.count("--print-footer")) return usoBrowse();
  // Both ends of the period or neither: the dialog's own dates are the current month.
  if (o.count("--from") != o.count("--to")) return usoBrowse();
  for (const char* nome : {"--from", "--to"})
    if (o.count(nome) && !platform::parseDateBr(o.at(nome))) return usoBrowse();
  const std::string tipo = o.count("--type") ? o.at("--type") : "Saida";
  if (tipo != "Todas" && tipo != "Entrada" && tipo != "Saida" && tipo != "Orçamento") return usoBrowse();
  Sessao s;
  UiFiltro ui(s.ctx, tipo, o.count("--from") ? std::optional(o.at("--from")) : std::nullopt,
              o.count("--to") ? std::optional(o.at("--to")) : std::nullopt);
  // The main window's sales list.
  auto t0 = Relogio::now();
  FrmVisNotaCompra browse(s.ctx, ui, -1);
  browse.FormCreate();
  browse.FormShow();
  std::fprintf(stderr, "abertura: %.1f ms, %d linhas\n", ms(Relogio::now() - t0), browse.DtsModelo.rowCount());
  t0 = Relogio::now();
  browse.pesquisar();
  const double t = ms(Relogio::now() - t0);
  if (!ui.mensagens.empty()) return 1;
  std::printf("browse: %.1f ms, %d linhas\n", t, browse.DtsModelo.rowCount());
  mostrarMemoria();
  return 0;
}

int browsePessoas(const std::map<std::string, std::string>& o) {
  if (o.count("--from") || o.count("--to")) return usoBrowse();
  Sessao s;
  UiMensagens ui;
  // As the people list's "Pesquisar" opens it: every active person, in name order.
  auto t0 = Relogio::now();
  FrmPesCadastro pesquisa(s.ctx, ui);
  pesquisa.FormCreate();
  pesquisa.FormShow();
  double t = ms(Relogio::now() - t0);
  if (o.count("--text")) {
    std::fprintf(stderr, "abertura: %.1f ms, %d linhas\n", t, pesquisa.qryModelo.rowCount());
    // "Parecido" on the first search field, "Nome", the text typed, then F3.
    pesquisa.CmbTPesq = FrmPesMod::kParecido;
    pesquisa.comboPesIndex = 0;
    pesquisa.EdtTexto = o.at("--text");
    t0 = Relogio::now();
    pesquisa.pesquisar();
    t = ms(Relogio::now() - t0);
  }
  std::printf("browse: %.1f ms, %d linhas\n", t, pesquisa.qryModelo.rowCount());
  mostrarMemoria();
  return 0;
}

}  // namespace

int modoBrowse(const std::vector<std::string>& args) {
  const auto o = pares(args, {"--window", "--from", "--to", "--text", "--type", "--footer", "--print-footer"});
  if (!o || !o->count("--window")) return usoBrowse();
  if (o->at("--window") == "notes") return browseNotas(*o);
  if (o->at("--window") == "person-search") {
    if (o->count("--type") || o->count("--footer") || o->count("--print-footer")) return usoBrowse();
    return browsePessoas(*o);
  }
  return usoBrowse();
}

int modoPersonGoods(const std::vector<std::string>& args) {
  // --scroll stands alone; the other options are pairs.
  std::vector<std::string> resto;
  int rolar = 0;
  for (const std::string& a : args) {
    if (a == "--scroll")
      ++rolar;
    else
      resto.push_back(a);
  }
  const auto o = rolar <= 1 ? pares(resto, {"--person", "--from", "--to"}) : std::nullopt;
  const auto id = o && o->count("--person") ? platform::parseInt(o->at("--person")) : std::nullopt;
  bool periodoValido = o && o->count("--from") == o->count("--to");
  for (const char* nome : {"--from", "--to"})
    if (periodoValido && o->count(nome) && !platform::parseDateBr(o->at(nome))) periodoValido = false;
  if (!id || *id <= 0 || !periodoValido) {
    std::fprintf(stderr,
                 "uso: bench_records person-goods --person CADASTRO_ID [--from dd/mm/yyyy --to dd/mm/yyyy] [--scroll]\n");
    return 2;
  }
  Sessao s;
  // The period dialog of "Pesquisar" confirms the period of --from/--to.
  UiPeriodo ui(o->count("--from") ? o->at("--from") : "", o->count("--to") ? o->at("--to") : "");
  // As the people list's "Movimentações > Mercadorias" opens it: the last 90 days.
  auto t0 = Relogio::now();
  FrmVisCompraCadastro janela(s.ctx, ui);
  janela.FormCreate();
  janela.idcadastro = *id;
  janela.FormShow();
  if (o->count("--from")) {
    std::fprintf(stderr, "abertura: %.1f ms, %d linhas\n", ms(Relogio::now() - t0), janela.DtsModelo.rowCount());
    t0 = Relogio::now();
    janela.pesquisar();
  }
  // The grid scrolled to its end: each page asked for as the last row held comes into view.
  if (rolar)
    while (janela.maisLinhas) janela.carregarMais();
  const double t = ms(Relogio::now() - t0);
  // Each line as the grid shows it: its columns in order, separated by a TAB.
  const int linhas = janela.DtsModelo.rowCount();
  for (int i = 0; i < linhas; ++i) {
    janela.linhaAtual = i;
    std::string linha;
    for (const auto& c : janela.colunas) {
      const QVariant v = janela.campo(c.campo);
      std::string texto;
      if (v.typeId() == QMetaType::QDate)
        texto = v.toDate().toString("dd/MM/yyyy").toStdString();
      else if (v.typeId() == QMetaType::Double)
        texto = platform::floatToStr(v.toDouble());
      else
        texto = v.toString().toStdString();
      linha += (&c == &janela.colunas.front() ? "" : "\t") + texto;
    }
    std::printf("%s\n", linha.c_str());
  }
  std::printf("mercadorias: %d linhas, %.1f ms\n", linhas, t);
  mostrarMemoria();
  return 0;
}
