#include "programa.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/erros_banco.h"
#include "app/niveis_acesso.h"
#include "bench/common/login_bench.h"
#include "platform/report/pdf_export.h"
#include "platform/report/pdf_pages.h"
#include "platform/report/preview/report_preview_dialog.h"
#include "platform/text.h"

namespace benchfe {

void PreviewBench::preview(const platform::report::PreparedReport& report,
                           const platform::report::PreviewOptions& options) {
  previewPages(platform::report::ReportPages(report), options);
}

void PreviewBench::previewPages(const platform::report::PageSource& report,
                                const platform::report::PreviewOptions& options) {
  // Marked before the pages are saved or printed, so that work stays out of the time
  // msAtePaginasProntas gives.
  paginasProntas = std::chrono::steady_clock::now();
  if (arquivo_.empty()) {
    platform::report::printPages(platform::printers::Printers::fromEnvironment(), report, fontes_, options.printJob);
    return;
  }
  platform::report::savePdf(fontes_, report, options.pdfInfo, arquivo_);
  imprimir("visualizacao: " + options.caption + " -> " + arquivo_);
}

// A mark older than inicio belongs to an earlier print and is ignored: with the button at 80 ms
// and a mark at 50 ms, the current time is used instead.
double msAtePaginasProntas(const PreviewBench& preview, std::chrono::steady_clock::time_point inicio) {
  const auto fim =
      preview.paginasProntas && *preview.paginasProntas >= inicio ? *preview.paginasProntas : std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(fim - inicio).count();
}

// Words it does not know stay in args in their order, for the mode to judge. The word after a
// common option is taken as its value whatever it looks like. A repeated option keeps its last
// value, except --resposta, which adds to the queue.
OpcoesComuns lerOpcoesComuns(std::vector<std::string>& args) {
  OpcoesComuns o;
  std::vector<std::string> resto;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool comum = a == "--ini" || a == "--ca" || a == "--default-printer" || a == "--user" || a == "--resposta" ||
                       a == "--preview-pdf";
    if (!comum) {
      resto.push_back(a);
      continue;
    }
    if (i + 1 >= args.size()) throw Uso(a + " wants a value");
    const std::string& v = args[++i];
    if (a == "--ini") o.ini = v;
    else if (a == "--ca") o.ca = v;
    else if (a == "--default-printer") o.impressoraPadrao = v;
    else if (a == "--user") o.usuario = v;
    else if (a == "--preview-pdf") o.previewPdf = v;
    else o.respostas.push_back(v);
  }
  // Replaced only after the loop, since a and v refer to elements of args.
  args = std::move(resto);
  return o;
}

// std::stod stops at the first character it cannot use, so the length read is compared with the
// whole text: `12x` reads 2 of 3 characters and is refused. Text that is no number, or one out of
// range, throws and is refused the same way; isfinite turns away `inf` and `nan`.
double valorOpcao(const std::string& opcao, const std::string& texto) {
  size_t usado = 0;
  double v = 0;
  try {
    v = std::stod(texto, &usado);
  } catch (const std::exception&) {
    usado = 0;
  }
  if (texto.empty() || usado != texto.size() || !std::isfinite(v))
    throw Uso(opcao + " wants a number with a decimal point: " + texto);
  return v;
}

int inteiroOpcao(const std::string& opcao, const std::string& texto) {
  const auto v = platform::parseInt(texto);
  // Checked before narrowing, so 2147483648 is refused instead of changing value in the cast.
  if (!v || *v < INT32_MIN || *v > INT32_MAX) throw Uso(opcao + " wants a whole number: " + texto);
  return static_cast<int>(*v);
}

std::string linha(const std::string& texto) {
  std::string r;
  r.reserve(texto.size());
  for (size_t i = 0; i < texto.size(); ++i) {
    // Drops the CR of a CR LF pair so the pair gives one mark, not two; a lone CR or LF gives one
    // as well.
    if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') continue;
    if (texto[i] == '\n' || texto[i] == '\r') r += "\\n";
    else r += texto[i];
  }
  return r;
}

// The translation comes first and so sees the text with its line breaks still in place.
std::string linhaDoOperador(const std::string& texto) { return linha(erros_banco::paraOperador(texto)); }

void imprimir(const std::string& texto) {
  std::fwrite(texto.data(), 1, texto.size(), stdout);
  std::fputc('\n', stdout);
}

void UiLinha::message(const std::string& text, Icon, const std::string&) {
  imprimir("mensagem: " + linhaDoOperador(text));
}

// Uses up one reply whatever it says. Only `sim` or `s`, in either case, and `1` mean yes; other
// words, and an empty queue, mean no.
bool UiLinha::confirm(const std::string& text, const std::string&) {
  const auto r = proxima();
  const bool sim = r && (platform::lower(*r) == "sim" || *r == "1" || platform::lower(*r) == "s");
  imprimir("pergunta: " + linha(text) + " -> " + (sim ? "Sim" : "Não"));
  return sim;
}

// The proposed value is not used: with no reply left the box is cancelled. An empty reply is
// returned as empty text, unlike in arquivo.
std::optional<std::string> UiLinha::inputBox(const std::string& caption, const std::string& prompt,
                                             const std::string&) {
  const auto r = proxima();
  imprimir("entrada: " + linha(caption) + ": " + linha(prompt) + " -> " + (r ? linha(*r) : "cancelado"));
  return r;
}

std::optional<std::string> UiLinha::arquivo(const std::string& caption) {
  auto r = proxima();
  // An empty reply cancels the choice, but is still taken from the queue.
  if (r && r->empty()) r.reset();
  imprimir("arquivo: " + linha(caption) + " -> " + (r ? linha(*r) : "cancelado"));
  return r;
}

std::optional<std::string> UiLinha::pickOpenFile(const std::string& caption, const std::string&, const std::string&) {
  return arquivo(caption);
}
std::optional<std::string> UiLinha::pickSaveFile(const std::string& caption, const std::string&, const std::string&) {
  return arquivo(caption);
}
std::optional<std::string> UiLinha::pickFolder(const std::string& caption, const std::string&) { return arquivo(caption); }

void UiLinha::progress(const std::string& text, int, int) {
  // Calls that change only the counts print nothing. progressEnd clears the stored text, so a
  // later job with the same text is printed again.
  if (text == progresso_) return;
  progresso_ = text;
  imprimir("progresso: " + linha(text));
}

// The access rule is asked before the mode's handler. A refusal is shown as a message and the
// caller gets an empty result; an allowed window with no handler set throws.
WindowResult UiLinha::openWindow(const std::string& window, const WindowArgs& args) {
  if (janelas)
    if (const auto r = janelas->recusa(window, args)) {
      message(*r, Icon::Warning, {});
      return {};
    }
  if (!abrir) throw std::runtime_error("janela não disponível neste programa: " + window);
  return abrir(window, args);
}

// All prompts share this queue, so one question more or less in a window shifts every later reply.
std::optional<std::string> UiLinha::proxima() {
  if (respostas_.empty()) return std::nullopt;
  std::string r = respostas_.front();
  respostas_.pop_front();
  return r;
}

Programa::Programa(const OpcoesComuns& o) : ui(o.respostas) {
  // Every printer of the run (the windows' DANFE printers, the reports) reads its default here,
  // so an empty printer name means this one, whatever the machine's default.
  if (!o.impressoraPadrao.empty()) ::setenv("CORVANEX_DEFAULT_PRINTER", o.impressoraPadrao.c_str(), 1);
  dmDb = o.conexao ? std::make_unique<DmDb>(*o.conexao) : std::make_unique<DmDb>();
  // As the login does (bench/common/login_bench.h): at a station the person's own account with the
  // password of CORVANEX_SENHA_ARQUIVO; a database of another version is refused before anything
  // is read or written.
  const auto logado = login_bench::entrar(*dmDb, o.usuario);
  if (!logado) throw std::runtime_error("Usuário não encontrado: " + o.usuario);
  usuario = *logado;
  ui.janelas = &janelas;
  // Needs the logged-in user, so it can only follow the login.
  janelas.definirRegra(niveis_acesso::regraDasJanelas(usuario));
  montado = std::make_unique<ProgramaMontado>(*dmDb, ui, usuario, janelas, platform::SystemClock::instance());
  // These pointers refer to parts owned by montado and are valid only while it lives.
  ctx = &montado->ctx();
  dmNFE = &montado->dmNFE();
  componentes = &montado->componentes();
  fctx = &montado->fiscal();
  // Nobody watches the run: a preview's pages go to the PDF file or the printer.
  preview = std::make_unique<PreviewBench>(o.previewPdf);
  // The context and the component factory get plain pointers; the preview member keeps ownership.
  ctx->previewRelatorio = preview.get();
  ctx->fontesRelatorio = &preview->fontes();
  componentes->setPreview(preview.get());
  if (!o.ini.empty()) componentes->setArquivoIni(o.ini);
  // Set even when empty, unlike the settings file above.
  componentes->setArquivoCA(o.ca);
  montado->registrarJanelas();
}

Programa::~Programa() {
  // The wiring goes before the database module it was made over.
  montado.reset();
  dmDb.reset();
}

// Recognises the refusal by its fixed middle and its final full stop, so it depends on that exact
// wording.
bool recusaDeAcesso(const std::string& texto) {
  static const std::string kMeio = ": acesso permitido somente ao nível ";
  const size_t i = texto.find(kMeio);
  return i != std::string::npos && !texto.empty() && texto.back() == '.';
}

bool recusado(const Programa& p, const std::string& chave) {
  const auto r = niveis_acesso::recusa(chave, p.usuario.sPermiID);
  if (r) imprimir("mensagem: " + linha(*r));
  return r.has_value();
}

}  // namespace benchfe
