// The plans of the reads of a whole year or day over every kind of note and document, on the filled
// plans database: the notes browse of every kind ("Todas") paging through a year, the daily and
// monthly sales reports of a year, the NFC-e sales report of a year and the day's sales of the
// browse's footer. Each reads its period through an index, in the list's order where it pages.
#include <gtest/gtest.h>

#include <string>

#include "app/notes/dm_nota.h"
#include "app/notes/frm_vis_nota_compra.h"
#include "app/notes/relatorio_vendas.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/relatorios/frm_rel_nfce.h"
#include "platform/printers/printers.h"
#include "platform/datetime.h"
#include "platform/report/font_table.h"
#include "platform/text.h"
#include "tests/support/planos.h"

namespace {

class PlanosDoAno : public PlanosFixture {
 protected:
  // Last calendar year, which the fill covers whole, as the filter dialog types it.
  platform::Date inicioDoAno() const { return {ctx->clock.today().year - 1, 1, 1}; }
  platform::Date fimDoAno() const { return {ctx->clock.today().year - 1, 12, 31}; }
  FiltroNotas ano(const std::string& tipo) const {
    return {tipo, platform::formatDate(inicioDoAno()), platform::formatDate(fimDoAno()), ""};
  }
};

TEST_F(PlanosDoAno, TheNotesBrowseOfEveryKindPagesThroughAYearInItsOrderByAnIndex) {
  DmNota dmNota(*db);
  ctx->dmNota = &dmNota;
  FrmVisNotaCompra notas(*ctx, ui, -1);
  notas.FormCreate();
  const auto enviados = capturar([&] {
    notas.aplicarFiltro(ano("Todas"));
    notas.carregarMais();
    notas.carregarMais();
  });
  EXPECT_EQ(notas.DtsModelo.rowCount(), 4 * FrmVisNotaCompra::kPagina);
  EXPECT_TRUE(planos::semVarredura(enviados));
}

TEST_F(PlanosDoAno, TheDailyAndMonthlySalesReportsOfAYearReadThatYearByAnIndex) {
  for (const char* tipo : {"Todas", "Saida", "Entrada"}) {
    SCOPED_TRACE(tipo);
    std::vector<VendaMesTipoPag> mensal;
    std::vector<VendaDiaTipoPag> diario;
    const auto enviados = capturar([&] {
      mensal = relatorioMensal(*db, ano(tipo));
      diario = relatorioDiario(*db, ano(tipo));
    });
    EXPECT_FALSE(mensal.empty());
    EXPECT_FALSE(diario.empty());
    EXPECT_TRUE(planos::semVarredura(enviados));
  }
}

TEST_F(PlanosDoAno, TheNfceSalesReportOfAYearReadsThatYearByAnIndex) {
  DmNFE dmNFE(*db);
  platform::printers::Printers nenhuma("");
  platform::report::FontTable fontes;
  FrmRelNfce relatorio(dmNFE, ctx->clock, nenhuma, fontes);
  std::vector<VendaNfceTipoPag> linhas;
  const auto enviados = capturar([&] { linhas = relatorio.linhas(inicioDoAno(), fimDoAno()); });
  EXPECT_FALSE(linhas.empty());
  EXPECT_TRUE(planos::semVarredura(enviados));
}

TEST_F(PlanosDoAno, TheDaysSalesOfTheBrowsesFooterReadTheDayByAnIndex) {
  DmNota dmNota(*db);
  ctx->dmNota = &dmNota;
  FrmVisNotaCompra notas(*ctx, ui, -1);
  notas.FormCreate();
  // The busiest day of the fill's NFC-e, so the footer has every kind of line to read.
  const std::string dia = db->getCampoTabela(
      "select DATA_EMI from nfe_dados where TIPOIMPRESSAO = 4 group by DATA_EMI order by count(*) desc limit 1");
  const auto d = platform::parseIsoDate(dia);
  ASSERT_TRUE(d) << dia;
  const auto enviados = capturar([&] { notas.dataRodapeChange(*d); });
  EXPECT_NE(notas.lblRodape.find("NFC-e "), std::string::npos) << notas.lblRodape;
  EXPECT_TRUE(planos::semVarredura(enviados));
}

}  // namespace
