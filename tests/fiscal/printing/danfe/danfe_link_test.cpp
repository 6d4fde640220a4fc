// The two-way link between the NF-e component and its DANFE printer, with the real component and
// real NFC-e receipt printers: linking from either side, relinking, either side going away, a
// component of another kind, and the component printing through the printer it holds.

#include "tests/fiscal/printing/danfe/componente_nfce.h"
#include "tests/fiscal/printing/danfe/nota_nfce.h"

#include "fiscal/printing/danfe/fyxo_nfe_danfce_fortes.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

using fiscal::printing::FyxoNFeDANFCeFortes;

// Each step changes the link from one side and then reads the getters of both, so a setter that
// updated only its own pointer would fail here.
TEST(DanfeLink, LinkingFromEitherSideLinksBothAndRelinkingMovesTheComponent) {
  testsupport::ComponenteNFCe c;
  FyxoNFeDANFCeFortes p, q;

  p.SetFyxoNFE(&c.nfe);
  EXPECT_EQ(c.nfe.DANFE(), &p);
  EXPECT_EQ(p.FyxoNFE(), &c.nfe);

  c.nfe.SetDANFE(&q);
  EXPECT_EQ(p.FyxoNFE(), nullptr) << "the printer the component dropped";
  EXPECT_EQ(q.FyxoNFE(), &c.nfe);
  EXPECT_EQ(c.nfe.DANFE(), &q);

  // The component already holds q at this point, so the call has to clear q's pointer as well as
  // move the component to p.
  p.SetFyxoNFE(&c.nfe);
  EXPECT_EQ(q.FyxoNFE(), nullptr) << "relinking the first printer takes the component back";
  EXPECT_EQ(c.nfe.DANFE(), &p);
  EXPECT_EQ(p.FyxoNFE(), &c.nfe);

  // A printer moved to another component leaves the first without one.
  testsupport::ComponenteNFCe outro;
  p.SetFyxoNFE(&outro.nfe);
  EXPECT_EQ(c.nfe.DANFE(), nullptr);
  EXPECT_EQ(outro.nfe.DANFE(), &p);

  // Unlinking from either side.
  p.SetFyxoNFE(nullptr);
  EXPECT_EQ(outro.nfe.DANFE(), nullptr);
  q.SetFyxoNFE(&c.nfe);
  c.nfe.SetDANFE(nullptr);
  EXPECT_EQ(q.FyxoNFE(), nullptr);
}

// Each inner block ends the life of one side while the other still stands. The survivor must then
// answer null, since a pointer kept to the destroyed object would dangle.
TEST(DanfeLink, WhicheverSideGoesFirstTheOtherIsLeftWithoutALink) {
  testsupport::ComponenteNFCe c;
  {
    FyxoNFeDANFCeFortes p;
    c.nfe.SetDANFE(&p);
  }
  EXPECT_EQ(c.nfe.DANFE(), nullptr);

  FyxoNFeDANFCeFortes p;
  {
    testsupport::ComponenteNFCe breve;
    p.SetFyxoNFE(&breve.nfe);
  }
  EXPECT_EQ(p.FyxoNFE(), nullptr);
  EXPECT_EQ(p.CaractereQuebraDeLinha(), "|") << "nothing of the gone component is read";
}

TEST(DanfeLink, AComponentOfAnotherKindIsRefusedAndTheLinkKept) {
  testsupport::ComponenteNFCe c;
  FyxoNFeDANFCeFortes p;
  p.SetFyxoNFE(&c.nfe);
  // The setter's parameter accepts the base component type, so the refusal can only come at run
  // time, as an exception. The old link must survive it on both sides.
  fiscal::FyxoDFe base;
  try {
    p.SetFyxoNFE(&base);
    ADD_FAILURE() << "no exception";
  } catch (const fiscal::EFyxoNFeException& e) {
    EXPECT_STREQ(e.what(), "FyxoDANFE.NFE deve ser do tipo TFyxoNFe");
  }
  EXPECT_EQ(p.FyxoNFE(), &c.nfe);
  EXPECT_EQ(c.nfe.DANFE(), &p);
}

TEST(DanfeLink, TheComponentPrintsItsNotesThroughThePrinterItHolds) {
  testsupport::TempDir dir;
  testsupport::ComponenteNFCe c;
  c.notas.notas.push_back(testsupport::notaNFCe());
  // Declared after the component, the printer is destroyed before it, with the link still set.
  // That is the first order of the lifetime test above.
  auto recibo = std::make_unique<FyxoNFeDANFCeFortes>();
  recibo->setPathPDF(dir.path().string());
  recibo->SetTipoDANFE(fiscal::tiNFCe);
  c.nfe.SetDANFE(recibo.get());

  // All the calls below go through the base report type, so they reach the receipt printer by the
  // interface the component knows.
  fiscal::FyxoDFeDANFeReport& danfe = *c.nfe.DANFE();
  EXPECT_EQ(danfe.TipoDANFE(), fiscal::tiNFCe);
  danfe.ImprimirDANFEPDF();
  EXPECT_EQ(danfe.ArquivoPDF(), dir.path().string() + "/" + testsupport::kChaveNFCe + "-nfe.pdf");
  std::ostringstream stream;
  danfe.ImprimirDANFEResumidoPDF(stream);
  // A search with rfind from position 0 can match only at the very start, so 0 means the stream
  // opens with the PDF signature.
  EXPECT_EQ(stream.str().rfind("%PDF", 0), 0u);
  try {
    danfe.ImprimirINUTILIZACAO();
    ADD_FAILURE() << "no exception";
  } catch (const fiscal::EFyxoNFeException& e) {
    EXPECT_STREQ(e.what(), "ImprimirINUTILIZACAO não implementado em: TFyxoNFeDANFCeFortes");
  }
}

}  // namespace
