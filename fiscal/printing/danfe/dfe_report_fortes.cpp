/*
 * Carries a printer's settings over to the band engine and its outputs, and fits text to a given
 * width. The routines are static and keep no state: each one changes the object passed to it or
 * returns a new string. The text fitting relies on measured widths, with espalharTexto building
 * every candidate line that EspacejarTextoGrafico measures.
 */
#include "fiscal/printing/danfe/dfe_report_fortes.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fiscal::printing {

namespace fs = std::filesystem;

void DFeReportFortes::AjustarReport(ReportJob& job, const FyxoDFeReport& printer) {
  job.showProgress = printer.MostraStatus;
  job.printJob.showDialog = printer.MostraSetup && !printer.MostraPreview;
  // With zero copies the job keeps its own printer and copy count, even if the settings name a
  // printer.
  if (printer.NumCopias() > 0) {
    if (!printer.Impressora.empty()) job.printJob.printer = printer.Impressora;
    job.printJob.copies = printer.NumCopias();
  }
}

void DFeReportFortes::AjustarMargem(platform::report::BandReport& report, const FyxoDFeReport& printer) {
  report.page.marginTopMm = printer.MargemSuperior;
  report.page.marginBottomMm = printer.MargemInferior;
  report.page.marginLeftMm = printer.MargemEsquerda;
  report.page.marginRightMm = printer.MargemDireita;
}

void DFeReportFortes::AjustarFiltroPDF(PdfFilter& filter, const FyxoDFeReport& printer, const std::string& file) {
  const std::string nome = platform::trim(file);
  if (nome.empty()) throw std::runtime_error("Erro ao gerar PDF. Arquivo não informado");
  fs::path path(nome);
  // Only a name without any folder is moved: "nota.pdf" goes to the install folder, while
  // "saida/nota.pdf" stays relative to the working directory.
  if (!path.has_parent_path()) path = platform::paths::installFolder() / path;
  const fs::path folder = path.parent_path();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder))
      throw std::runtime_error("Erro ao gerar PDF. Diretório: " + folder.string() + " não pode ser criado");
  }
  // The filter is filled only after the folder is known to exist, so an exception leaves it
  // unchanged.
  filter.showProgress = printer.MostraStatus;
  filter.file = path;
}

void DFeReportFortes::EsvaziarStream(std::ostream& stream) {
  if (auto* texto = dynamic_cast<std::stringbuf*>(stream.rdbuf())) texto->str("");
  // Error flags must be cleared first, because seekp does nothing on a stream in a failed state.
  stream.clear();
  stream.seekp(0);
}

void DFeReportFortes::AjustarFiltroStream(PdfFilter& filter, const FyxoDFeReport& printer) {
  filter.showProgress = printer.MostraStatus;
}

bool DFeReportFortes::CarregarLogo(QImage& image, const std::string& logo) {
  image = QImage();
  if (platform::trim(logo).empty()) return false;
  // The settings may name the logo by its Windows path ("C:\\Corvanex\\logo.bmp").
  std::error_code ec;
  fs::path arquivo;
  // Long texts are taken for image bytes and not tried as a path. The error-code overloads keep an
  // unusable path from throwing.
  if (logo.size() < 4096) {
    if (fs::is_regular_file(fs::path(logo), ec))
      arquivo = logo;
    else if (logo.find(":\\") == 1 && fs::is_regular_file(platform::paths::fromWindows(logo), ec))
      arquivo = platform::paths::fromWindows(logo);
  }
  // Once a file is found it decides the result: if it cannot be decoded, the text itself is not
  // tried as image data.
  if (!arquivo.empty()) {
    if (image.load(QString::fromStdString(arquivo.string()))) return true;
    image = QImage();
    return false;
  }
  if (image.loadFromData(reinterpret_cast<const uchar*>(logo.data()), static_cast<int>(logo.size()))) return true;
  image = QImage();
  return false;
}

void DFeReportFortes::AjustarLogo(platform::report::Element& image, const ExpandeLogoMarcaConfig& config) {
  using platform::report::PictureMode;
  // Stretching wins when both options are set; with neither, the picture is centred.
  image.pictureMode = config.Esticar ? PictureMode::Stretch : config.Dimensionar ? PictureMode::Scale : PictureMode::Centre;
  // One positive value is enough to take over all four, zeros included.
  if (config.Altura > 0 || config.Esquerda > 0 || config.Topo > 0 || config.Largura > 0) {
    image.top = config.Topo;
    image.left = config.Esquerda;
    image.height = config.Altura;
    image.width = config.Largura;
  }
}

void DFeReportFortes::DiminuirFonteSeNecessario(platform::report::Element& memo, int tamanhoMinimo,
                                                const platform::report::FontTable& fonts,
                                                const platform::report::Units& units) {
  // Sizes are tried on a copy, and only the final point size goes back to the memo. Text still too
  // wide at the minimum keeps that minimum.
  platform::report::FontSpec fonte = memo.font;
  const double minimo = std::max(1, tamanhoMinimo);
  while (fonte.points > minimo && fonts.width(fonte, units, memo.text) > memo.width) fonte.points -= 1;
  memo.font.points = fonte.points;
}

// Lengths count UTF-8 characters, not bytes. "a|b|c" with n = 10 has 3 letters and 7 blanks to
// share: 3 for each bar and 1 left over, so the gaps are 3 and 4. If n is below the letter count,
// the bars simply vanish and the result is longer than n.
std::string espalharTexto(const std::string& texto, size_t n) {
  const size_t barras = static_cast<size_t>(std::count(texto.begin(), texto.end(), '|'));
  const size_t comprimento = platform::utf8Length(texto);
  if (barras == 0) return n > comprimento ? texto + std::string(n - comprimento, ' ') : texto;
  const size_t semBarras = comprimento - barras;
  const size_t brancos = n > semBarras ? n - semBarras : 0;
  const size_t cada = brancos / barras;
  const size_t resto = brancos % barras;
  std::string out;
  out.reserve(texto.size() + brancos);
  size_t barra = 0;
  // Going byte by byte is correct here, since the bar's byte cannot occur inside a multi-byte
  // UTF-8 character.
  for (char c : texto) {
    if (c != '|') {
      out += c;
      continue;
    }
    out.append(cada + (barra >= barras - resto ? 1 : 0), ' ');
    ++barra;
  }
  return out;
}

std::string DFeReportFortes::EspacejarTextoGrafico(const std::string& texto, double largura,
                                                   const platform::report::FontSpec& fonte,
                                                   const platform::report::FontTable& fonts,
                                                   const platform::report::Units& units) {
  size_t n = platform::utf8Length(texto);
  // Each step adds one blank; the bound keeps an absurd width from running on.
  const size_t limite = n + 4096;
  while (n < limite && fonts.width(fonte, units, espalharTexto(texto, n)) < largura) ++n;
  // The loop stops at the first length that reaches the width, so the one before it is used:
  // stopping at 40 returns 39 characters. The zero test keeps the unsigned subtraction from
  // wrapping on empty text.
  return espalharTexto(texto, n == 0 ? 0 : n - 1);
}

}  // namespace fiscal::printing
