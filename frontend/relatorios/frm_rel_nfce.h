#pragma once
// The NFC-e sales report ("Nota Fiscal Eletrônica ao Consumidor"): the NFC-e receivables of a day,
// the month or a period per issue date and payment type, printed at once on the receipt printer
// named in the parameters, in the narrow layout (paper width code 200 or less) or the wide one.

#include <memory>
#include <string>
#include <vector>

#include "app/form_controller.h"
#include "platform/datetime.h"
#include "platform/report/band_report.h"

class DmNFE;
class DmDb;
namespace platform {
class Clock;
}
namespace platform::printers {
class Printers;
}
namespace platform::report {
class FontTable;
}

// One row of the totals per issue date and payment type.
struct VendaNfceTipoPag {
  long long contnota = 0;
  double valor = 0;
  std::string tippag;
  platform::Date DATA_EMI;
};

// A layout of the report (qrNota57 narrow, qrNota80 wide); `logo` empty prints without one.
class RelNfceLayout {
 public:
  enum class Largura { Estreita, Larga };
  RelNfceLayout(Largura largura, std::vector<VendaNfceTipoPag> linhas, std::string logo);
  RelNfceLayout(const RelNfceLayout&) = delete;
  RelNfceLayout& operator=(const RelNfceLayout&) = delete;

  platform::report::BandReport report;

 private:
  void montar(Largura largura);
  const VendaNfceTipoPag& atual() const { return linhas_[static_cast<size_t>(linha_)]; }

  std::vector<VendaNfceTipoPag> linhas_;
  std::string logo_;
  int linha_ = -1;
  platform::Date dataGrupo_;
  double totalGrupo_ = 0;
  double total_ = 0;
};

class FrmRelNfce : public FormController {
 public:
  FrmRelNfce(DmNFE& dmNFE, const platform::Clock& clock, const platform::printers::Printers& impressoras,
             const platform::report::FontTable& fontes);

  static constexpr const char* kCaption = "Nota Fiscal Eletrônica ao Consumidor";
  static constexpr const char* kItens[] = {"Dia", "Mês", "Período"};

  int RadioGroup1 = -1;  // "Tipo do relatório": none chosen at start
  platform::Date edtIni, edtFim;

  // RadioGroup1 "Tipo do relatório", an item clicked: "Dia" and "Mês" set the dates and print at
  // once; "Período" waits for "Imprimir".
  void escolherPeriodo(int item);
  void imprimirRelatorio();  // BitBtn1 "Imprimir": the report of the dates shown

  // The layout the paper width code chooses: wide above 200.
  static RelNfceLayout::Largura larguraDe(int largbobina);
  // The rows of the period.
  std::vector<VendaNfceTipoPag> linhas(const platform::Date& de, const platform::Date& ate);
  // The printer the report goes to: the parameters' name when it is a printer of this machine,
  // else the default printer (empty name).
  std::string impressora() const;

 private:
  DmNFE& dmNFE_;
  const platform::Clock& clock_;
  const platform::printers::Printers& impressoras_;
  const platform::report::FontTable& fontes_;
};
