#pragma once
// The A4 DANFE printer: the settings its layouts read (fonts, column widths, row heights, item
// spacing and colours, logo placement, watermark picture), the layout it chooses by TipoDANFE,
// and the title and keywords its PDFs carry.

#include "fiscal/printing/danfe/fyxo_nfe_danfe_class.h"

#include <string>

namespace fiscal::printing {

enum TNomeFonte { nfTimesNewRoman, nfCourierNew, nfArial };

// The fonts of the A4 layouts; sizes are points.
struct Fonte {
  TNomeFonte Nome = nfTimesNewRoman;
  bool Negrito = false;
  int TamanhoFonteRazaoSocial = 8;
  int TamanhoFonteEndereco = 0;
  int TamanhoFonteInformacoesComplementares = 8;
  int TamanhoFonteDemaisCampos = 8;
};

// The layout forms the A4 printer can draw.
enum class LayoutDANFe { Retrato, Paisagem, Simplificado };

// The face name a report font of TNomeFonte stands for.
std::string nomeDaFonte(TNomeFonte nome);

// What a DANFE's PDF tells about the note in its document information.
struct InformacaoPDF {
  std::string titulo;
  std::string palavrasChave;
};
// Title "DANFE - Nota fiscal nº " + number (000.001.234 when formatted) and the keywords with
// number, emission date, recipient, CNPJ and total.
InformacaoPDF AdicionaInformacaoPDF(const nfe::NFe& nfe, bool formatarNumeroDocumento);

class FyxoNFeDANFeRL : public FyxoNFeDANFEClass {
 public:
  std::string ClassName() const override { return "TFyxoNFeDANFeRL"; }

  std::string MarcadAgua;  // path of a watermark picture, drawn when the file exists
  int LarguraCodProd = 54;
  fiscal::printing::Fonte Fonte;
  int AltLinhaComun = 30;
  int EspacoEntreProdutos = 7;
  bool AlternaCoresProdutos = false;
  unsigned CorDestaqueProdutos = 0xFFFFFF;
  int TamanhoLogoHeight = 0;
  int TamanhoLogoWidth = 0;
  int RecuoEndereco = 0;
  int RecuoEmpresa = 0;
  int RecuoLogo = 0;
  bool LogoemCima = false;
  bool ImprimeContinuacaoDadosAdicionaisPrimeiraPagina = false;

  // The portrait layout has no GTIN column: switching to it, or asking for the column in it,
  // leaves ExibeEAN off.
  void SetTipoDANFE(TpcnTipoImpressao value) override;
  bool ExibeEAN() const { return exibeEAN_; }
  virtual void SetExibeEAN(bool value);

  // Landscape and simplified by name; every other type prints the portrait layout.
  LayoutDANFe LayoutEscolhido() const;

 private:
  bool exibeEAN_ = false;
};

}  // namespace fiscal::printing
