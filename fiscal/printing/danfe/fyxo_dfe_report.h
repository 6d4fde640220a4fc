#pragma once
// What every printer of fiscal documents holds: printer name, copies, preview and progress
// switches, the PDF folder and file name, logo, footer texts, margins and the number formats of
// the item columns. Layouts are always drawn in report pixels of 1/96 inch, so the rescaling
// switches (AlterarEscalaPadrao, NovaEscala) are kept as settings but change no output.

#include "platform/clock.h"

#include <string>

namespace fiscal::printing {

enum TDetFormato { tdetInteger, tdetMascara };

// Number formats of the item columns; the decimal counts are clamped to their ranges.
class CasasDecimais {
 public:
  TDetFormato Formato = tdetInteger;
  std::string MaskqCom = ",0.00";
  std::string MaskvUnCom = ",0.00";
  std::string MaskAliquota = ",0.00";

  int qCom() const { return qCom_; }
  void setQCom(int v);
  int vUnCom() const { return vUnCom_; }
  void setVUnCom(int v);
  int Aliquota() const { return aliquota_; }
  void setAliquota(int v);

 private:
  int qCom_ = 2;
  int vUnCom_ = 2;
  int aliquota_ = 2;
};

// Placement of the logo picture, in report pixels.
struct ExpandeLogoMarcaConfig {
  int Altura = 0;
  int Esquerda = 0;
  int Topo = 0;
  int Largura = 0;
  bool Dimensionar = false;
  bool Esticar = true;
};

// The mask of n decimals: ",0." and n zeros; ",0" for none.
std::string mascaraDecimais(int casas);

class FyxoDFeReport {
 public:
  FyxoDFeReport();
  virtual ~FyxoDFeReport() = default;
  FyxoDFeReport(const FyxoDFeReport&) = delete;
  FyxoDFeReport& operator=(const FyxoDFeReport&) = delete;

  // The class name the refusal messages print.
  virtual std::string ClassName() const { return "TFyxoDFeReport"; }

  std::string Impressora;
  bool MostraPreview = true;
  bool MostraSetup = false;
  bool MostraStatus = true;
  bool UsaSeparadorPathPDF = false;
  std::string Logo;
  std::string Sistema;
  std::string Usuario, Site, Email;
  double MargemInferior = 8.0, MargemSuperior = 8.0, MargemEsquerda = 6.0, MargemDireita = 5.1;
  bool ExpandeLogoMarca = false;
  fiscal::printing::ExpandeLogoMarcaConfig ExpandeLogoMarcaConfig;
  fiscal::printing::CasasDecimais CasasDecimais;
  bool AlterarEscalaPadrao = false;
  int NovaEscala = 96;
  bool FormularioContinuo = false;
  int IndexImpressaoIndividual = 0;
  int IndexImpressaoEventosIndividual = 0;

  int NumCopias() const { return numCopias_; }
  void setNumCopias(int v) {
    if (v >= 0) numCopias_ = v;
  }

  // The PDF folder: the stored folder, or <install folder>/pdf/ when none; with
  // UsaSeparadorPathPDF, the document sub-folder of GetSeparadorPathPDF. Always ends with '/'.
  std::string PathPDF();
  // A value with a file extension gives its file part to NomeDocumento; an empty folder keeps the
  // current one.
  void setPathPDF(const std::string& value);
  const std::string& NomeDocumento() const { return nomeDocumento_; }
  // A value with a folder moves the folder to PathPDF; a name without extension gets ".pdf"; an
  // empty name keeps the current one.
  void setNomeDocumento(const std::string& value);
  // The files the last PDF operation wrote, joined by CR LF.
  const std::string& ArquivoPDF() const { return arquivoPDF_; }

  // The clock that dates document sub-folders and the receipts' fields; the system's by default.
  const platform::Clock& Relogio() const { return *relogio_; }
  void setRelogio(const platform::Clock& relogio) { relogio_ = &relogio; }

  virtual std::string GetSeparadorPathPDF(const std::string& folder) { return folder; }
  virtual std::string FormatarQuantidade(double value, bool forcarDecimais = true) const;
  virtual std::string FormatarValorUnitario(double value) const;
  virtual std::string FormatarAliquota(double value) const;

 protected:
  // The file of one PDF: NomeDocumento when set, else the default name, in the PDF folder.
  std::string ArquivoPDFPadrao(const std::string& nomePadrao);
  void setArquivoPDF(std::string v) { arquivoPDF_ = std::move(v); }

 private:
  const platform::Clock* relogio_ = &platform::SystemClock::instance();
  int numCopias_ = 1;
  std::string pathPDF_;
  std::string nomeDocumento_;
  std::string arquivoPDF_;
};

}  // namespace fiscal::printing
