/*
 * Works out where a PDF is written and how item numbers are formatted. The two setters share one
 * parser, so a full path given to either is divided between the stored folder and the stored file
 * name. ArquivoPDFPadrao joins them again when a file is needed, and PathPDF is computed on each
 * call because the sub-folder may depend on the current note and date.
 */
#include "fiscal/printing/danfe/fyxo_dfe_report.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <cmath>

namespace fiscal::printing {

namespace {

// An empty folder stays empty; adding the slash would turn it into the root folder.
std::string comBarraFinal(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Splits at the last '/' (a Windows '\' counts too): folder with its delimiter, and file name.
std::pair<std::string, std::string> separar(const std::string& value) {
  const size_t pos = value.find_last_of("/\\");
  if (pos == std::string::npos) return {{}, value};
  std::string folder = value.substr(0, pos + 1);
  std::replace(folder.begin(), folder.end(), '\\', '/');
  return {folder, value.substr(pos + 1)};
}

// Needs text on both sides of the last dot: "nota.pdf" has an extension, ".pdf" and "nota." have
// none.
bool temExtensao(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  return dot != std::string::npos && dot > 0 && dot + 1 < fileName.size();
}

}  // namespace

void CasasDecimais::setQCom(int v) { qCom_ = std::clamp(v, 0, 4); }
void CasasDecimais::setVUnCom(int v) { vUnCom_ = std::clamp(v, 0, 10); }
void CasasDecimais::setAliquota(int v) { aliquota_ = std::clamp(v, 0, 4); }

std::string mascaraDecimais(int casas) {
  if (casas <= 0) return ",0";
  return ",0." + std::string(static_cast<size_t>(casas), '0');
}

FyxoDFeReport::FyxoDFeReport() : Sistema("Vondrel - gestão para o comércio") {}

std::string FyxoDFeReport::PathPDF() {
  std::string folder = platform::trim(pathPDF_);
  if (folder.empty()) folder = (platform::paths::installFolder() / "pdf").string() + "/";
  folder = comBarraFinal(folder);
  // The virtual call lets a derived printer add its sub-folder; this class returns the folder
  // unchanged.
  if (UsaSeparadorPathPDF) folder = comBarraFinal(GetSeparadorPathPDF(folder));
  return folder;
}

// "/out/nota.pdf" stores the folder "/out/" and the name "nota.pdf". "/out/lote" has no extension,
// so all of it is the folder, stored as "/out/lote/".
void FyxoDFeReport::setPathPDF(const std::string& value) {
  if (value == pathPDF_) return;
  const std::string v = platform::trim(value);
  auto [folder, file] = separar(v);
  if (temExtensao(file)) {
    setNomeDocumento(file);
  } else {
    folder = v;
  }
  if (!folder.empty()) pathPDF_ = comBarraFinal(folder);
}

void FyxoDFeReport::setNomeDocumento(const std::string& value) {
  if (value == nomeDocumento_) return;
  const std::string v = platform::trim(value);
  auto [folder, file] = separar(v);
  // Stored before the check for an empty name, so "/out/" changes the folder and keeps the current
  // file name.
  if (!folder.empty()) pathPDF_ = folder;
  if (file.empty()) return;
  if (!temExtensao(file)) file += ".pdf";
  nomeDocumento_ = file;
}

std::string FyxoDFeReport::ArquivoPDFPadrao(const std::string& nomePadrao) {
  return PathPDF() + (nomeDocumento_.empty() ? nomePadrao : nomeDocumento_);
}

std::string FyxoDFeReport::FormatarQuantidade(double value, bool forcarDecimais) const {
  double inteira = 0;
  // Without forced decimals, a whole value skips the mask: 3 is written without decimals, while
  // 3.5 takes the column's format.
  if (!(std::modf(value, &inteira) > 0) && !forcarDecimais) return platform::floatToStr(value);
  const std::string mask =
      CasasDecimais.Formato == tdetMascara ? CasasDecimais.MaskqCom : mascaraDecimais(CasasDecimais.qCom());
  return platform::formatFloat(mask, value);
}

std::string FyxoDFeReport::FormatarValorUnitario(double value) const {
  const std::string mask =
      CasasDecimais.Formato == tdetMascara ? CasasDecimais.MaskvUnCom : mascaraDecimais(CasasDecimais.vUnCom());
  return platform::formatFloat(mask, value);
}

std::string FyxoDFeReport::FormatarAliquota(double value) const {
  const std::string mask = CasasDecimais.Formato == tdetMascara ? CasasDecimais.MaskAliquota
                                                                 : mascaraDecimais(CasasDecimais.Aliquota());
  return platform::formatFloat(mask, value);
}

}  // namespace fiscal::printing
