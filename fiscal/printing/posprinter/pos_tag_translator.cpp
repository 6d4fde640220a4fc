/*
 * Turns the tags of a receipt text into printer bytes. The tag processor finds the tags and calls
 * back here; an unsupported tag is sorted out first, then the model's command set may translate
 * the tag itself, and otherwise the common translation below applies, which builds its bytes from
 * the model's commands. Simple tags also update the font, alignment and page-mode state in the
 * shared context, and setting blocks change its configuration. Later tags read both, so the result
 * depends on the order of tags in the text.
 */
#include "fiscal/printing/posprinter/pos_tag_translator.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "fiscal/printing/posprinter/base64.h"
#include "fiscal/printing/posprinter/fyxo_image.h"
#include "fiscal/printing/posprinter/pos_log_text.h"
#include "fiscal/printing/posprinter/pos_tag_table.h"
#include "platform/text.h"

namespace fiscal::printing {

namespace {

// Font switches: tag, attribute, on or off.
struct TagFonte {
  std::string_view tag;
  FyxoPosTipoFonte tipo;
  bool ligar;
};
// "</fa>" and "</fb>" share one attribute: font A is font B switched off.
constexpr TagFonte kTagsFonte[] = {
    {"<e>", ftExpandido, true},    {"</e>", ftExpandido, false},   {"<a>", ftAlturaDupla, true},
    {"</a>", ftAlturaDupla, false}, {"<n>", ftNegrito, true},       {"</n>", ftNegrito, false},
    {"<s>", ftSublinhado, true},   {"</s>", ftSublinhado, false},  {"<c>", ftCondensado, true},
    {"</c>", ftCondensado, false}, {"<i>", ftItalico, true},       {"</i>", ftItalico, false},
    {"</fa>", ftFonteB, false},    {"</fb>", ftFonteB, true},      {"<in>", ftInvertido, true},
    {"</in>", ftInvertido, false},
};

struct TagAlinhamento {
  std::string_view tag;
  // A pointer to the member and not the command itself, so one table serves every model: the bytes
  // are read from the current command set at translation.
  std::string FyxoPosComandos::*comando;
  FyxoPosTipoAlinhamento alinhamento;
};
constexpr TagAlinhamento kTagsAlinhamento[] = {
    {"</ae>", &FyxoPosComandos::AlinhadoEsquerda, alEsquerda},
    {"</ce>", &FyxoPosComandos::AlinhadoCentro, alCentro},
    {"</ad>", &FyxoPosComandos::AlinhadoDireita, alDireita},
};

// What each bar code keeps of its content before it is cut to 255 bytes.
enum class Filtro { Nenhum, Digitos, Code39, Ascii7, Codabar };
struct AjusteCodBarras {
  std::string_view tag;
  Filtro filtro;
  size_t tamanho;  // digits to fill with "0" in front and cut to; 0 = free length
  bool par;        // a "0" in front of an odd count
};
// The fixed sizes leave out the check digit: 7 for EAN-8, 12 for EAN-13, 11 for UPC-A. A tag
// without a row here is not treated as a bar code by traducaoBloco.
constexpr AjusteCodBarras kAjustes[] = {
    {"<ean8>", Filtro::Digitos, 7, false},     {"<ean13>", Filtro::Digitos, 12, false},
    {"<std>", Filtro::Digitos, 0, false},      {"<inter>", Filtro::Digitos, 0, true},
    {"<code11>", Filtro::Digitos, 0, false},   {"<code39>", Filtro::Code39, 0, false},
    {"<code93>", Filtro::Ascii7, 0, false},    {"<code128>", Filtro::Nenhum, 0, false},
    {"<upca>", Filtro::Digitos, 11, false},    {"<upce>", Filtro::Digitos, 0, false},
    {"<codabar>", Filtro::Codabar, 0, false},  {"<msi>", Filtro::Digitos, 0, false},
    {"<code128a>", Filtro::Nenhum, 0, false},  {"<code128b>", Filtro::Nenhum, 0, false},
    {"<code128c>", Filtro::Digitos, 0, false},
};

// Compares exactly, so the tag must come with its brackets and in the letter case of the tables.
// The result points into the table; null means no row.
template <typename T, size_t N>
const T* acharTag(const T (&tabela)[N], std::string_view tag) {
  for (const auto& e : tabela)
    if (e.tag == tag) return &e;
  return nullptr;
}

// Decides byte by byte. Code39 drops lower-case letters and does not convert them: "Ab1" keeps
// "A1".
bool mantem(Filtro f, unsigned char c) {
  const bool digito = c >= '0' && c <= '9';
  switch (f) {
    case Filtro::Nenhum: return true;
    case Filtro::Digitos: return digito;
    case Filtro::Code39:
      return digito || (c >= 'A' && c <= 'Z') || std::string_view(" $%*+-./").find(static_cast<char>(c)) !=
                                                        std::string_view::npos;
    case Filtro::Ascii7: return c < 128;
    case Filtro::Codabar:
      return digito || (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd') ||
             std::string_view("$+-./:").find(static_cast<char>(c)) != std::string_view::npos;
  }
  return true;
}

// The filter runs first, so separators do not count towards the length. For "<ean13>", "789"
// becomes "000000000789", and the 13 digits "7891234567895" are cut to "789123456789", which drops
// the check digit.
std::string ajustarCodBarras(const AjusteCodBarras& a, std::string_view conteudo) {
  std::string code;
  for (char c : conteudo)
    if (mantem(a.filtro, static_cast<unsigned char>(c))) code += c;
  if (a.tamanho > 0) {
    if (code.size() < a.tamanho) code.insert(0, a.tamanho - code.size(), '0');
    code.resize(a.tamanho);
  }
  // Interleaved 2 of 5 encodes digits in pairs, so "123" becomes "0123".
  if (a.par && code.size() % 2) code.insert(0, "0");
  if (code.size() > 255) code.resize(255);
  return code;
}

// A number outside the range of int counts as no number at all, so callers keep their old value or
// take their default.
std::optional<int> inteiro(std::string_view s) {
  const auto v = platform::parseInt(s);
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<int>(*v);
}

// A number (non-zero for yes) or the words True and False in any case.
std::optional<bool> booleano(std::string_view s) {
  // The number is tried first: "0" is false, "2" is true. Text that is neither a number nor one of
  // the two words gives nothing, and the setting stays as it was.
  if (const auto v = inteiro(s)) return *v != 0;
  const std::string t = platform::trim(s);
  if (platform::equalsIgnoreCase(t, "true")) return true;
  if (platform::equalsIgnoreCase(t, "false")) return false;
  return std::nullopt;
}

// Leaves the destination untouched when the content is not a number.
template <typename T>
void seInteiro(std::string_view conteudo, T& destino) {
  if (const auto v = inteiro(conteudo)) destino = static_cast<T>(*v);
}

// Judges by the first ten characters at most. Empty text would pass as a picture, so imagem
// returns before asking.
bool ehAsciiArt(std::string_view s) {
  const std::string_view inicio = s.substr(0, 10);
  return std::all_of(inicio.begin(), inicio.end(), [](char c) { return c == '0' || c == '1'; });
}

std::vector<std::string> linhas(std::string_view s) {
  std::vector<std::string> out;
  size_t p = 0;
  // The "<=" lets a final "\n" yield one more, empty line: "01\n" gives "01" and "". A "\r" before
  // the break is removed.
  while (p <= s.size()) {
    size_t fim = s.find('\n', p);
    if (fim == std::string_view::npos) fim = s.size();
    std::string linha(s.substr(p, fim - p));
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    out.push_back(std::move(linha));
    p = fim + 1;
  }
  return out;
}

// Applies the first row's block flag to the whole group, so the group must not be empty and its
// rows must share one flag.
void registrar(FyxoTagProcessor& p, std::span<const PosTagDefinicao> grupo) {
  std::vector<std::string_view> nomes, ajudas;
  for (const auto& d : grupo) {
    nomes.push_back(d.nome);
    ajudas.push_back(d.ajuda);
  }
  p.AddTags(nomes, ajudas, grupo.front().bloco);
}

}  // namespace

PosTagTranslator::PosTagTranslator(PosPrinterContext& contexto, FyxoPosPrinterClass& comandos)
    : ctx_(contexto), comandos_(&comandos) {
  registrarTags();
  // The handlers capture this object's address, so they are valid only while it exists in the same
  // place. They read comandos_ at each call and not a copy taken here.
  processor_.OnTraduzirTag = [this](std::string_view tag, std::string& out) { TraduzirTag(tag, out); };
  processor_.OnTraduzirTagBloco = [this](std::string_view tag, std::string_view conteudo, std::string& out) {
    TraduzirTagBloco(tag, conteudo, out);
  };
  processor_.OnAdicionarBlocoResposta = [this](std::string_view bloco) { comandos_->AdicionarBlocoResposta(bloco); };
}

void PosTagTranslator::registrarTags() {
  // The order of the groups fixes the sequence numbers and, for a name registered twice, which row
  // a lookup finds.
  for (auto grupo : {TagsFonte(), TagsFonteAlinhamento(), TagsLinhas(), TagsComandos(), TagsAlinhamentoBloco(),
                     TagsCodBarras()})
    registrar(processor_, grupo);
  for (const auto& d : TagsAvulsas()) processor_.Tags.New(d.nome, d.ajuda, d.bloco);
}

// A smaller ratio means narrower characters and more columns: 48 columns at a ratio of 0.7 give
// 68.57, cut to 68 so that a full line still fits.
int PosTagTranslator::ColunasFonteCondensada() const {
  return static_cast<int>(std::trunc(ctx_.ColunasFonteNormal / comandos_->RazaoColunaFonte.Condensada));
}

int PosTagTranslator::ColunasFonteExpandida() const {
  return static_cast<int>(std::trunc(ctx_.ColunasFonteNormal / comandos_->RazaoColunaFonte.Expandida));
}

// Condensed wins when both attributes are on. The rules and the aligned blocks take their width
// from here.
int PosTagTranslator::Colunas() const {
  if (ctx_.FonteStatus.contains(ftCondensado)) return ColunasFonteCondensada();
  if (ctx_.FonteStatus.contains(ftExpandido)) return ColunasFonteExpandida();
  return ctx_.ColunasFonteNormal;
}

void PosTagTranslator::log(const std::string& linha) const {
  if (OnGravarLog) OnGravarLog(TraduzirNaoImprimiveis(linha));
}

// An unsupported tag yields nothing and leaves the state alone, so the context does not record an
// attribute the printer never received.
void PosTagTranslator::TraduzirTag(std::string_view tag, std::string& traduzida) {
  traduzida.clear();
  if (comandos_->TagNaoSuportada(tag)) return;
  // The model comes first; when it declines, the common translation replaces whatever it left in
  // the output.
  if (!comandos_->TraduzirTag(tag, traduzida)) traduzida = traducaoSimples(tag);
  // Runs after the translation, which therefore still sees the state before this tag, and also
  // runs when the model translated the tag itself.
  atualizarEstado(tag);
  // The test avoids building the text when nobody listens.
  if (OnGravarLog) log("TraduzirTag(" + std::string(tag) + ") -> " + traduzida);
}

void PosTagTranslator::TraduzirTagBloco(std::string_view tag, std::string_view conteudo, std::string& traduzido) {
  // The content is the default result, so a return before translation prints the data itself.
  traduzido.assign(conteudo);
  // An unsupported alignment prints unpadded and an unsupported bar code prints its data as text.
  if (comandos_->TagNaoSuportada(tag)) return;
  // A model that returns true has written the final result, and the common translation is skipped.
  if (comandos_->TraduzirTagBloco(tag, conteudo, traduzido)) return;
  traduzido = traducaoBloco(tag, conteudo);
  if (OnGravarLog)
    log("TraduzirTagBloco(" + std::string(tag) + ", " + std::string(conteudo) + ") -> " + traduzido);
}

// The paper feed comes before the cut and is sent even when CortaPapel is off; then the receipts
// are separated by blank lines alone.
std::string PosTagTranslator::corte(bool parcial) {
  FyxoPosPrinterClass& c = *comandos_;
  std::string out = c.ComandoPuloLinhas(ctx_.LinhasEntreCupons);
  if (ctx_.CortaPapel) out += parcial ? c.Cmd.CorteParcial : c.Cmd.CorteTotal;
  return out;
}

std::string PosTagTranslator::traducaoSimples(std::string_view tag) {
  FyxoPosPrinterClass& c = *comandos_;
  if (const auto* f = acharTag(kTagsFonte, tag)) return c.ComandoFonte(f->tipo, f->ligar);
  if (const auto* a = acharTag(kTagsAlinhamento, tag)) return c.Cmd.*(a->comando);
  if (tag == "</fn>") return c.Cmd.FonteNormal;
  // The clamp matters because a negative count converted to size_t would ask for an enormous
  // string.
  if (tag == "</linha_simples>") return std::string(static_cast<size_t>(std::max(Colunas(), 0)), '-');
  if (tag == "</linha_dupla>") return std::string(static_cast<size_t>(std::max(Colunas(), 0)), '=');
  if (tag == "</pular_linhas>") return c.ComandoPuloLinhas(ctx_.LinhasEntreCupons);
  if (tag == "</logo>") return ctx_.ConfigLogo.IgnorarLogo ? std::string() : c.ComandoLogo();
  if (tag == "</corte>") return corte(ctx_.TipoCorte == ctParcial);
  if (tag == "</corte_parcial>") return corte(true);
  if (tag == "</corte_total>") return corte(false);
  if (tag == "</abre_gaveta>") return c.ComandoGaveta(1);
  if (tag == "</beep>") return c.Cmd.Beep;
  // The reset goes first, so that what the initialisation sets comes after it.
  if (tag == "</zera>") return c.Cmd.Zera + c.ComandoInicializa();
  if (tag == "</lf>") return c.ComandoPuloLinhas(1);
  if (tag == "</cr>") return "\x0D";
  if (tag == "</reset>") return c.Cmd.Zera;
  if (tag == "<mp>") return c.Cmd.LigaModoPagina;
  // The page is printed before page mode is left, while it is still the current mode.
  if (tag == "</mp>") return c.Cmd.ImprimePagina + c.Cmd.DesligaModoPagina;
  if (tag == "</mp_imprimir>") return c.Cmd.ImprimePagina;
  if (tag == "</mp_configurar>") return c.ComandoConfiguraModoPagina();
  if (tag == kTagMenorQue) return "<";
  // A tag unknown here prints nothing.
  return {};
}

// Keeps the context in step with what was sent to the printer. limparAtributos leaves ftNormal and
// ftFonteB as they were, whereas "</fn>" also drops ftFonteB.
void PosTagTranslator::atualizarEstado(std::string_view tag) {
  auto limparAtributos = [this] {
    for (auto t : {ftCondensado, ftExpandido, ftNegrito, ftSublinhado, ftInvertido, ftItalico, ftAlturaDupla})
      ctx_.FonteStatus.exclude(t);
  };
  if (const auto* f = acharTag(kTagsFonte, tag)) {
    ctx_.FonteStatus.set(f->tipo, f->ligar);
  } else if (const auto* a = acharTag(kTagsAlinhamento, tag)) {
    ctx_.Alinhamento = a->alinhamento;
  } else if (tag == "</fn>") {
    // clear() would take ftNormal away too, so its presence is noted and restored.
    const bool normal = ctx_.FonteStatus.contains(ftNormal);
    ctx_.FonteStatus.clear();
    if (normal) ctx_.FonteStatus.include(ftNormal);
  } else if (tag == "</zera>") {
    // "</zera>" includes the initialisation commands and "</reset>" does not, hence the opposite
    // values of this flag.
    ctx_.Inicializada = true;
    limparAtributos();
  } else if (tag == "</reset>") {
    ctx_.Inicializada = false;
    limparAtributos();
  } else if (tag == "<mp>") {
    ctx_.ModoPagina = true;
  } else if (tag == "</mp>") {
    ctx_.ModoPagina = false;
  }
}

// Works in bytes, at the width of the font in force. With 48 columns, "TOTAL" lacks 43: "<ad>"
// puts them in front, "<ae>" behind, and "<ce>" puts 21 in front and 22 behind. Longer content is
// cut to the width.
std::string PosTagTranslator::alinhar(std::string_view tag, std::string_view conteudo) const {
  const size_t largura = static_cast<size_t>(std::max(Colunas(), 0));
  if (conteudo.size() >= largura) return std::string(conteudo.substr(0, largura));
  const size_t falta = largura - conteudo.size();
  if (tag == "<ad>") return std::string(falta, ' ') + std::string(conteudo);
  if (tag == "<ae>") return std::string(conteudo) + std::string(falta, ' ');
  return std::string(falta / 2, ' ') + std::string(conteudo) + std::string(falta - falta / 2, ' ');
}

// Tries the three forms of content in order: a drawing of 0 and 1, a file path, then Base64. A
// drawing that yields no raster prints nothing.
std::string PosTagTranslator::imagem(std::string_view bruto) {
  FyxoPosPrinterClass& c = *comandos_;
  const std::string conteudo = platform::trim(bruto);
  if (conteudo.empty()) return {};
  if (ehAsciiArt(conteudo)) {
    const RasterStr r = AscIIToRasterStr(linhas(conteudo));
    if (r.Bytes.empty() || r.Width <= 0 || r.Height <= 0) return {};
    return c.ComandoImprimirImagemRasterStr(r.Bytes, r.Width, r.Height);
  }
  // A file of that name comes first: a short name such as "logo" also reads as Base64.
  std::error_code ec;
  // The form with an error code answers false where the other would throw, for instance when a
  // long Base64 text is no usable path.
  if (std::filesystem::is_regular_file(std::filesystem::path(conteudo), ec))
    return c.ComandoImprimirImagemArquivo(conteudo);
  if (const auto bmp = decodificarBase64(conteudo)) return c.ComandoImprimirImagemStream(*bmp);
  return c.ComandoImprimirImagemArquivo(conteudo);  // raises "Arquivo: ... não encontrado"
}

// Returns true when the tag is a setting, even if its content was unreadable and changed nothing,
// so that such content is not printed as text.
bool PosTagTranslator::traduzirConfiguracao(std::string_view tag, std::string_view conteudo) {
  auto& barras = ctx_.ConfigBarras;
  auto& qr = ctx_.ConfigQRCode;
  auto& mp = ctx_.ConfigModoPagina;
  auto& logo = ctx_.ConfigLogo;
  if (tag == "<barra_mostrar>") {
    if (const auto b = booleano(conteudo)) barras.MostrarCodigo = *b;
  } else if (tag == "<barra_largura>") {
    seInteiro(conteudo, barras.LarguraLinha);
  } else if (tag == "<barra_altura>") {
    seInteiro(conteudo, barras.Altura);
  } else if (tag == "<qrcode_tipo>") {
    // Goes through the setters, which clamp: a type of 5 is stored as 2.
    if (const auto v = inteiro(conteudo)) qr.SetTipo(*v);
  } else if (tag == "<qrcode_largura>") {
    if (const auto v = inteiro(conteudo)) qr.SetLarguraModulo(*v);
  } else if (tag == "<qrcode_error>") {
    if (const auto v = inteiro(conteudo)) qr.SetErrorLevel(*v);
  } else if (tag == "<mp_direcao>") {
    // Unlike the other settings, an unreadable or out-of-range direction does not keep the old
    // value but falls back to left-to-right.
    const int d = inteiro(conteudo).value_or(0);
    mp.Direcao = d >= dirEsquerdaParaDireita && d <= dirBaixoParaTopo ? static_cast<FyxoPosDirecao>(d)
                                                                        : dirEsquerdaParaDireita;
  } else if (tag == "<mp_esquerda>") {
    seInteiro(conteudo, mp.Esquerda);
  } else if (tag == "<mp_topo>") {
    seInteiro(conteudo, mp.Topo);
  } else if (tag == "<mp_largura>") {
    seInteiro(conteudo, mp.Largura);
  } else if (tag == "<mp_altura>") {
    seInteiro(conteudo, mp.Altura);
  } else if (tag == "<mp_espaco>") {
    seInteiro(conteudo, mp.EspacoEntreLinhas);
  } else if (tag == "<logo_imprimir>") {
    // The tag says whether to print and the field whether to ignore, so the value is inverted: "1"
    // stores false.
    if (const auto b = booleano(conteudo)) logo.IgnorarLogo = !*b;
  } else if (tag == "<logo_kc1>") {
    seInteiro(conteudo, logo.KeyCode1);
  } else if (tag == "<logo_kc2>") {
    seInteiro(conteudo, logo.KeyCode2);
  } else if (tag == "<logo_fatorx>") {
    seInteiro(conteudo, logo.FatorX);
  } else if (tag == "<logo_fatory>") {
    seInteiro(conteudo, logo.FatorY);
  } else {
    return false;
  }
  return true;
}

std::string PosTagTranslator::traducaoBloco(std::string_view tag, std::string_view conteudo) {
  FyxoPosPrinterClass& c = *comandos_;
  if (tag == "<ad>" || tag == "<ae>" || tag == "<ce>") return alinhar(tag, conteudo);
  if (const auto* a = acharTag(kAjustes, tag)) return c.ComandoCodBarras(tag, ajustarCodBarras(*a, conteudo));
  if (tag == "<qrcode>") return c.ComandoQrCode(conteudo);
  // Content that is not a number opens drawer 1, as "</abre_gaveta>" does.
  if (tag == "<abre_gaveta>") return c.ComandoGaveta(inteiro(conteudo).value_or(1));
  if (tag == "<bmp>") return imagem(conteudo);
  if (tag == "<mp_pos>") {
    // "10,20" gives x 10 and y 20. Without a comma the whole content is x, because substr accepts
    // npos as a length, and y is 0.
    const size_t virgula = conteudo.find(',');
    const int x = inteiro(conteudo.substr(0, virgula)).value_or(0);
    const int y = virgula == std::string_view::npos ? 0 : inteiro(conteudo.substr(virgula + 1)).value_or(0);
    return c.ComandoPosicionaModoPagina(x, y);
  }
  // A setting sends no bytes of its own; it takes effect in commands built afterwards.
  if (traduzirConfiguracao(tag, conteudo)) return {};
  // Blocks without a translation, such as "<ignorar_tags>", come out as their bare content, with
  // the enclosing tags gone.
  return std::string(conteudo);
}

}  // namespace fiscal::printing
