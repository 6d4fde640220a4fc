// The plans of the sales reports, the notes browse, a person's goods and the person search on the
// filled plans database: each statement they send reads the notes, documents and stock movements
// through an index, never whole.
#include <gtest/gtest.h>

#include "app/notes/dm_nota.h"
#include "app/notes/frm_vis_nota_compra.h"
#include "app/notes/relatorio_vendas.h"
#include "app/records/frm_pes_cadastro.h"
#include "app/records/frm_vis_compra_cadastro.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "tests/support/planos.h"

namespace {

class PlanosNotasPessoas : public PlanosFixture {
 protected:
  // The current month as the filter dialog types it.
  FiltroNotas mes(const std::string& tipo) const {
    const platform::Date hoje = ctx->clock.today();
    const platform::Date primeiro(hoje.year, hoje.month, 1);
    return {tipo, platform::formatDate(primeiro), platform::formatDate(primeiro.addMonths(1).addDays(-1)), ""};
  }
};

TEST_F(PlanosNotasPessoas, TheMonthsSalesReportsReadTheMonthByAnIndex) {
  for (const char* tipo : {"Saida", "Todas"}) {
    SCOPED_TRACE(tipo);
    std::vector<VendaMesTipoPag> mensal;
    const auto enviados = capturar([&] {
      mensal = relatorioMensal(*db, mes(tipo));
      relatorioDiario(*db, mes(tipo));
    });
    EXPECT_FALSE(mensal.empty());
    EXPECT_TRUE(planos::semVarredura(enviados));
  }
}

TEST_F(PlanosNotasPessoas, TheNotesBrowseOpensAndSearchesTheMonthByAnIndex) {
  DmNota dmNota(*db);
  ctx->dmNota = &dmNota;
  FrmVisNotaCompra vendas(*ctx, ui, -1);
  const auto enviados = capturar([&] {
    vendas.FormCreate();
    vendas.FormShow();
    vendas.aplicarFiltro(mes("Saida"));
    vendas.carregarMais();
    vendas.aplicarFiltro(mes("Todas"));
  });
  EXPECT_GT(vendas.DtsModelo.rowCount(), 0);
  EXPECT_TRUE(planos::semVarredura(enviados));
}

TEST_F(PlanosNotasPessoas, APersonsGoodsReadOnlyThatPersonsNotesAndDocuments) {
  // The person with the most sales notes, and one with NF-e.
  for (const char* sql : {"select CADASTRO_ID from nota where CADASTRO_ID > 4 group by CADASTRO_ID order by "
                          "count(*) desc limit 1",
                          "select CADASTRO_ID from nfe_dados where CADASTRO_ID > 4 and TIPOIMPRESSAO = 1 limit 1"}) {
    const long long pessoa = std::stoll(db->getCampoTabela(sql));
    SCOPED_TRACE(pessoa);
    FrmVisCompraCadastro mercadorias(*ctx, ui);
    const auto enviados = capturar([&] {
      mercadorias.FormCreate();
      mercadorias.idcadastro = pessoa;
      mercadorias.FormShow();
    });
    EXPECT_GT(mercadorias.DtsModelo.rowCount(), 0);
    EXPECT_TRUE(planos::semVarredura(enviados));
  }
}

TEST_F(PlanosNotasPessoas, ThePersonSearchOpensAndSearchesWithoutTheNotes) {
  FrmPesCadastro pesquisa(*ctx, ui);
  const auto enviados = capturar([&] {
    pesquisa.FormCreate();
    pesquisa.FormShow();
    pesquisa.EdtTexto = "SILVA";
    pesquisa.pesquisar();
  });
  EXPECT_GT(pesquisa.qryModelo.rowCount(), 0);
  EXPECT_TRUE(planos::semVarredura(enviados));
}

}  // namespace
