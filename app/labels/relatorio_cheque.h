#pragma once
// The cheque report: millimetre units on a custom page 214.3 x 329.9 mm, one 76.2 mm detail band
// per cheque with its items where the printed cheque form expects them. The stub's payee wraps
// inside its 22.8 x 15.1 mm box and what does not fit is left out, so a long name never pushes
// the next cheque off its form.

#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/report/band_report.h"

namespace platform::report {
class FontTable;
}

// One cheque of the series (a record of RxMemoryData1).
struct Cheque {
  platform::Date VENCIMENTO;
  double VALOR = 0;
  std::string NOME, LOCAL;
};

class RelatorioCheque {
 public:
  RelatorioCheque(std::vector<Cheque> cheques, const platform::report::FontTable& fontes);
  RelatorioCheque(const RelatorioCheque&) = delete;
  RelatorioCheque& operator=(const RelatorioCheque&) = delete;

  platform::report::BandReport report;

  // The three computed texts of a cheque, as the band's handler sets them.
  static std::string valorExtenso(const Cheque& c);
  static std::string diaMes(const Cheque& c);
  static std::string ano(const Cheque& c);

 private:
  void montar();

  std::vector<Cheque> cheques_;
  const platform::report::FontTable& fontes_;
  int atual_ = -1;
};
