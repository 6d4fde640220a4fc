/*
 * Turns print requests into bytes, with plain-text fallbacks that model subclasses override.
 * Aplicar layers a model's differences onto Cmd and the tag list, and the Comando methods then
 * combine Cmd with the settings in PosPrinter. A picture or logo, from a file or from BMP bytes,
 * becomes a raster first and then goes to one virtual raster command, so a model that overrides
 * this command serves both sources. Answers read from the printer collect in Info through AddInfo
 * and leave as text through InfoTexto.
 */
#include "fiscal/printing/posprinter/fyxo_pos_printer_class.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "fiscal/printing/posprinter/bmp_codec.h"
#include "fiscal/printing/posprinter/e_pos_printer_exception.h"
#include "fiscal/printing/posprinter/fyxo_image.h"
#include "platform/text.h"

namespace fiscal::printing {

namespace {

// Holds pointers to members of Cmd, not the bytes themselves, so one constant table serves every
// model and reads whatever Aplicar has put in that object's Cmd.
struct FonteComandos {
  FyxoPosTipoFonte tipo;
  std::string FyxoPosComandos::*liga;
  std::string FyxoPosComandos::*desliga;
};
// Font B is ended by selecting font A, so its "off" entry is another font's command.
constexpr FonteComandos kFontes[] = {
    {ftCondensado, &FyxoPosComandos::LigaCondensado, &FyxoPosComandos::DesligaCondensado},
    {ftExpandido, &FyxoPosComandos::LigaExpandido, &FyxoPosComandos::DesligaExpandido},
    {ftNegrito, &FyxoPosComandos::LigaNegrito, &FyxoPosComandos::DesligaNegrito},
    {ftSublinhado, &FyxoPosComandos::LigaSublinhado, &FyxoPosComandos::DesligaSublinhado},
    {ftInvertido, &FyxoPosComandos::LigaInvertido, &FyxoPosComandos::DesligaInvertido},
    {ftItalico, &FyxoPosComandos::LigaItalico, &FyxoPosComandos::DesligaItalico},
    {ftFonteB, &FyxoPosComandos::FonteB, &FyxoPosComandos::FonteA},
    {ftAlturaDupla, &FyxoPosComandos::LigaAlturaDupla, &FyxoPosComandos::DesligaAlturaDupla},
};

// The picture file's bytes; the name is used as given (UTF-8), never converted to the printer's
// code page, so accented folder and file names open.
std::string lerArquivo(const std::string& arquivo) {
  const std::filesystem::path p(arquivo);
  std::error_code ec;
  // The error_code overload makes a failed lookup return false instead of throwing
  // filesystem_error, so callers see one exception type. A folder's name is refused here too.
  if (arquivo.empty() || !std::filesystem::is_regular_file(p, ec))
    throw EPosPrinterException("Arquivo: " + arquivo + " não encontrado");
  // Binary mode keeps the bytes as stored; text mode on Windows would alter line-end bytes inside
  // the picture.
  std::ifstream in(p, std::ios::binary);
  if (!in) throw EPosPrinterException("Arquivo: " + arquivo + " não encontrado");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loaded into a picture and thresholded; pixels of luminance 127 or less print.
RasterStr rasterDoArquivo(const std::string& arquivo) {
  return BitmapToRasterStr(decodeBmp(lerArquivo(arquivo)), true, 127);
}

}  // namespace

// Neither the context nor the read side is owned here, so both must outlive this object.
FyxoPosPrinterClass::FyxoPosPrinterClass(PosPrinterContext& posPrinter, PosPrinterIO* io)
    : PosPrinter(posPrinter), IO(io) {}

bool FyxoPosPrinterClass::TagNaoSuportada(std::string_view tag) const {
  return std::find(TagsNaoSuportadas.begin(), TagsNaoSuportadas.end(), tag) != TagsNaoSuportadas.end();
}

// An empty ModeloStr keeps the inherited name. Supported tags are removed after the unsupported
// ones are added, so a tag present in both lists ends up supported.
void FyxoPosPrinterClass::Aplicar(const PosModeloDiferencas& d) {
  if (!d.ModeloStr.empty()) ModeloStr = std::string(d.ModeloStr);
  aplicarComandos(Cmd, d.Comandos);
  for (auto tag : d.TagsNaoSuportadas)
    if (!TagNaoSuportada(tag)) TagsNaoSuportadas.emplace_back(tag);
  for (auto tag : d.TagsSuportadas) std::erase(TagsNaoSuportadas, std::string(tag));
}

// The check waits until a read is asked for, so a command set without a read side can still build
// its commands.
PosPrinterIO& FyxoPosPrinterClass::Porta() const {
  if (!IO) throw std::logic_error("Comandos " + ModeloStr + " sem ligação com a impressora");
  return *IO;
}

void FyxoPosPrinterClass::AntesDecodificar(std::string&) {}
void FyxoPosPrinterClass::AdicionarBlocoResposta(std::string_view) {}
void FyxoPosPrinterClass::DepoisDecodificar(std::string&) {}
// False tells the caller that the tag was not handled here, and the translation is left untouched.
bool FyxoPosPrinterClass::TraduzirTag(std::string_view, std::string&) { return false; }
bool FyxoPosPrinterClass::TraduzirTagBloco(std::string_view, std::string_view, std::string&) { return false; }

// Without a bar-code command the code itself is printed as text, and the tag is ignored.
std::string FyxoPosPrinterClass::ComandoCodBarras(std::string_view, std::string_view codigo) {
  return std::string(codigo);
}
std::string FyxoPosPrinterClass::ComandoQrCode(std::string_view dados) { return std::string(dados); }

// Zero asks for the model's default spacing. Another value follows the command prefix as one raw
// byte, so 30 appends byte 0x1E.
std::string FyxoPosPrinterClass::ComandoEspacoEntreLinhas(uint8_t espaco) {
  if (espaco == 0) return Cmd.EspacoEntreLinhasPadrao;
  // Without a prefix the spacing byte would reach the paper as text: 65 would print "A".
  if (Cmd.EspacoEntreLinhas.empty()) return {};
  return Cmd.EspacoEntreLinhas + static_cast<char>(espaco);
}

std::string FyxoPosPrinterClass::ComandoPaginaCodigo(FyxoPosPaginaCodigo) { return {}; }
std::string FyxoPosPrinterClass::ComandoGaveta(int) { return {}; }

// Both parts are virtual calls, so a model that overrides only the code page or the spacing still
// gets a complete start-up sequence.
std::string FyxoPosPrinterClass::ComandoInicializa() {
  return ComandoEspacoEntreLinhas(PosPrinter.EspacoEntreLinhas) + ComandoPaginaCodigo(PosPrinter.PaginaDeCodigo);
}

// A skipped line is a space followed by PuloDeLinha, so 3 gives that pair three times. Zero or a
// negative count gives an empty string.
std::string FyxoPosPrinterClass::ComandoPuloLinhas(int linhas) {
  std::string out;
  for (int i = 0; i < linhas; ++i) out += " " + Cmd.PuloDeLinha;
  return out;
}

std::string FyxoPosPrinterClass::ComandoFonte(FyxoPosTipoFonte tipo, bool ligar) {
  for (const auto& f : kFontes)
    if (f.tipo == tipo) return Cmd.*(ligar ? f.liga : f.desliga);
  return {};  // ftNormal
}

std::string FyxoPosPrinterClass::ComandoConfiguraModoPagina() { return {}; }
std::string FyxoPosPrinterClass::ComandoPosicionaModoPagina(int, int) { return {}; }
std::string FyxoPosPrinterClass::ComandoCarregaCheque(bool, int) { return {}; }
std::string FyxoPosPrinterClass::ComandoEjetarCheque() { return {}; }
void FyxoPosPrinterClass::Configurar() {}
void FyxoPosPrinterClass::LerStatus(FyxoPosPrinterStatus&) {}
std::string FyxoPosPrinterClass::LerInfo() { return {}; }
std::string FyxoPosPrinterClass::ComandoLerCMC7(int) { return {}; }
std::string FyxoPosPrinterClass::LeituraCheque() { return {}; }
// With this fallback a picture request still reads and converts the file, so a missing file raises
// its error even though no bytes result.
std::string FyxoPosPrinterClass::ComandoImprimirImagemRasterStr(std::string_view, int, int) { return {}; }
std::string FyxoPosPrinterClass::ComandoLogo() { return {}; }
std::string FyxoPosPrinterClass::ComandoGravarLogoRasterStr(std::string_view, int, int) { return {}; }
std::string FyxoPosPrinterClass::ComandoApagarLogo() { return {}; }

std::string FyxoPosPrinterClass::ComandoImprimirImagemArquivo(const std::string& arquivo) {
  const RasterStr r = rasterDoArquivo(arquivo);
  return ComandoImprimirImagemRasterStr(r.Bytes, r.Width, r.Height);
}

// Goes straight through BMPMonoToRasterStr, without the 127 luminance threshold that the file
// variant applies.
std::string FyxoPosPrinterClass::ComandoImprimirImagemStream(std::string_view bmp) {
  const RasterStr r = BMPMonoToRasterStr(bmp, true);
  return ComandoImprimirImagemRasterStr(r.Bytes, r.Width, r.Height);
}

std::string FyxoPosPrinterClass::ComandoGravarLogoArquivo(const std::string& arquivo) {
  const RasterStr r = rasterDoArquivo(arquivo);
  return ComandoGravarLogoRasterStr(r.Bytes, r.Width, r.Height);
}

std::string FyxoPosPrinterClass::ComandoGravarLogoStream(std::string_view bmp) {
  const RasterStr r = BMPMonoToRasterStr(bmp, true);
  return ComandoGravarLogoRasterStr(r.Bytes, r.Width, r.Height);
}

void FyxoPosPrinterClass::AddInfo(std::string_view nome, std::string_view valor) {
  std::string v = platform::trim(valor);
  // One character is dropped and the rest is not trimmed again: ":1.05" becomes "1.05" and "::1"
  // becomes ":1". A lone ":" ends up empty and is discarded below, leaving an earlier value of
  // that name in place.
  if (!v.empty() && (v.front() == ':' || v.front() == '_')) v.erase(0, 1);
  if (v.empty()) return;
  // A repeated name takes the new value but keeps its first position, so names stay unique in
  // Info.
  for (auto& [n, existente] : Info)
    if (n == nome) {
      existente = v;
      return;
    }
  Info.emplace_back(std::string(nome), std::move(v));
}

// The explicit string_view is needed: a bare literal converts to bool in preference to
// string_view, and this overload would call itself without end.
void FyxoPosPrinterClass::AddInfo(std::string_view nome, bool valor) { AddInfo(nome, std::string_view(valor ? "1" : "0")); }

std::string FyxoPosPrinterClass::InfoTexto() const {
  std::string out;
  for (const auto& [nome, valor] : Info) out += nome + "=" + valor + "\r\n";
  return out;
}

}  // namespace fiscal::printing
