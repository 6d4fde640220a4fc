#pragma once
// The monthly sales report: a title band, a group per month with its year and month in the
// header and the month's total in the footer, and a detail line per payment type.

#include <vector>

#include "app/notes/relatorio_vendas.h"
#include "platform/report/band_report.h"

class RelatorioMensal {
 public:
  explicit RelatorioMensal(std::vector<VendaMesTipoPag> linhas);
  RelatorioMensal(const RelatorioMensal&) = delete;
  RelatorioMensal& operator=(const RelatorioMensal&) = delete;

  platform::report::BandReport report;

 private:
  void montar();
  const VendaMesTipoPag& atual() const { return linhas_[static_cast<size_t>(linha_)]; }

  std::vector<VendaMesTipoPag> linhas_;
  int linha_ = -1;
  int mesGrupo_ = 0;
  double totalGrupo_ = 0;
};
