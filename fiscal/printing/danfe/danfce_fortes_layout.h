#pragma once
// The bands of the NFC-e receipts (sale and cancellation), their texts and their handlers.
// Heights come from the texts as the engine's fonts measure them: stacked texts are placed one
// under the other before each print.

#include "fiscal/nfe/nfe.h"
#include "platform/report/band_report.h"
#include "platform/report/font_table.h"

#include <QImage>

#include <memory>
#include <string>

namespace fiscal {
class FyxoNFe;
}

namespace fiscal::printing {

class FyxoNFeDANFCeFortes;

// Texts of the receipts that do not depend on the band being printed.
struct DanfceTextos {
  std::string numero, serie, emissao, via, urlConsulta, qrCode, chave;
  std::string enderecoEmitente, clicheCancelamento, enderecoConsumidor;
  bool naoEnviada = false;
};

// The consultation address and the QR code come from the note, or from the component when the
// note carries none.
DanfceTextos danfceTextos(const FyxoNFeDANFCeFortes& printer, const nfe::NFe& nfe, fiscal::FyxoNFe* componente);

class DanfceFortesLayout {
 public:
  DanfceFortesLayout(const FyxoNFeDANFCeFortes& printer, const nfe::NFe& nfe, fiscal::FyxoNFe* componente,
                     const platform::report::FontTable& fonts, bool resumido);

  // The page setup and margins must be set on `report` before the bands are built, since the
  // bands take its width.
  void montarVenda(platform::report::BandReport& report);
  void montarCancelamento(platform::report::BandReport& report);

 private:
  void montarCabecalhoVenda(platform::report::BandReport& r);
  void montarItens(platform::report::BandReport& r);
  void montarTotaisEPagamentos(platform::report::BandReport& r);
  void montarFechamentoVenda(platform::report::BandReport& r);
  void textoItem(platform::report::Band& band);

  // Places the named elements one under the other from `topo`, skipping hidden ones, and makes
  // the band as tall as the stack; returns its bottom.
  double empilhar(platform::report::Band& band, std::initializer_list<const char*> nomes, double topo = 0) const;
  double alturaTexto(const platform::report::Element& e) const;
  std::string ajustarDescricao(const std::string& antes, const std::string& descricao, const std::string& depois,
                               const platform::report::FontSpec& fonte, double largura) const;

  const FyxoNFeDANFCeFortes& p_;
  const nfe::NFe& n_;
  const platform::report::FontTable& fonts_;
  bool resumido_;
  DanfceTextos t_;
  platform::report::Units units_;
  double largura_ = 0;
  int numItem_ = -1;
  int numPagto_ = -1;
  std::shared_ptr<const QImage> logo_;
};

}  // namespace fiscal::printing
