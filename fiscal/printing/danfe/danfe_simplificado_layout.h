#pragma once
// The simplified DANFE: a short form of one NF-e on pages 90 mm wide and 500 mm long, with its
// items, or in label mode (Etiqueta) without them, as a label for the package. Items that do not
// fit a page continue on further pages of the same size under the repeated column headers.

#include "fiscal/nfe/nfe.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfe_rl.h"
#include "platform/report/band_report.h"
#include "platform/report/font_table.h"

#include <string>

namespace fiscal::printing {

// The status message under "DESTINATÁRIO": each rule, in order, replaces the one before; empty
// when none applies.
std::string mensagemSimplificado(TpcnTipoAmbiente tpAmb, bool cancelada, int cStat, const std::string& xMotivo,
                                 TpcnTipoEmissao tpEmis);
// The protocol caption of the key band.
std::string legendaProtocoloSimplificado(TpcnTipoEmissao tpEmis, int cStat);
// "Valor aprox. dos tributos: 12,34(5,67%)(Fonte: IBPT)", 0,00% when the total is not above zero.
std::string textoTributosSimplificado(platform::Currency vTotTrib, platform::Currency vNF);

class DanfeSimplificadoLayout {
 public:
  DanfeSimplificadoLayout(const FyxoNFeDANFeRL& printer, const nfe::NFe& nfe, const platform::report::FontTable& fonts);
  // A layout that may also write the printer's settings back (ProtocoloNFE).
  DanfeSimplificadoLayout(FyxoNFeDANFeRL& printer, const nfe::NFe& nfe, const platform::report::FontTable& fonts);
  void montar(platform::report::BandReport& report);

  // Stores a protocol text into the printer's ProtocoloNFE setting, which the key band prints in
  // place of the note's own protocol. Only a layout made over a writable printer can do it.
  void ProtocoloNFE(const std::string& texto);

 private:
  void chave(platform::report::BandReport& r);
  void emitente(platform::report::BandReport& r);
  void dadosGerais(platform::report::BandReport& r);
  void destinatario(platform::report::BandReport& r);
  void itens(platform::report::BandReport& r);
  void totais(platform::report::BandReport& r);
  void fatura(platform::report::BandReport& r);
  void duplicatas(platform::report::BandReport& r);
  void tributosEObservacoes(platform::report::BandReport& r);
  void textoItem(platform::report::Band& linha1, platform::report::Band& linha2) const;
  std::string numero() const;
  std::string endereco(const std::string& lgr, const std::string& nro, const std::string& cpl, const std::string& bairro,
                       const std::string& mun, const std::string& uf) const;

  const FyxoNFeDANFeRL& p_;
  FyxoNFeDANFeRL* gravavel_ = nullptr;
  const nfe::NFe& n_;
  const platform::report::FontTable& fonts_;
  int numItem_ = -1;
};

}  // namespace fiscal::printing
