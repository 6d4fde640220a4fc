/*
 * Turns stock of one product into stock of another. FormShow reads the leaving product for
 * display, and rgOpcoesClick loads the entering one into qryLookEditProduto, the edit set that the
 * save writes. An option has to be chosen before saving; the save checks both quantities, then
 * stores the product and books its two movements in one transaction. For a copy, idProdutoEntra is
 * provisional until that transaction succeeds.
 */
#include "app/records/frm_cad_modif_produto.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <stdexcept>

#include "app/dm_db.h"
#include "app/niveis_acesso.h"
#include "app/records/dm_produto.h"
#include "app/ui.h"
#include "app/origem_lancamento.h"
#include "platform/db/db_session.h"
#include "platform/text.h"
#include "platform/typed_field.h"

using platform::db::fromQ;

FrmCadModifProduto::FrmCadModifProduto(AppContext& contexto, Ui& operador)
    : FrmCadMod(contexto), ui(operador), qryLookEditProduto(contexto.dmDb, "produto", "produto_id") {}

void FrmCadModifProduto::FormCreate() {
  FrmCadMod::FormCreate();
  caption = "modificar produto";
  lblCaptionForm = " Desmembrar Produto  ";
  idProdutoEntra = 0;
  qryLookProduto.clear();
  QSqlQuery q = ctx.dmDb.session().query("select produto_id, xProd from produto order by xprod");
  while (q.next()) qryLookProduto.emplace_back(q.value(0).toLongLong(), fromQ(q.value(1).toString()));
  edtQsai = "1";
  dicaVisivel = true;
}

void FrmCadModifProduto::FormShow() {
  produtoSai.clear();
  Registro sai(ctx.dmDb, "produto", "produto_id");
  // If the leaving product is not found, the display map stays empty; the save looks the row up
  // again and refuses.
  if (!sai.abrir(idProdutoSai)) return;
  for (const char* c : {"xProd", "cEAN", "cProd", "NCM", "uCom", "DESCRICAO", "infAdProd", "PRECO", "vProd",
                        "VALORCUSTO"})
    produtoSai[c] = sai.texto(c);
  changed();
}

// The choice is kept twice because copiarDe overwrites idProdutoEntra with the new id. With
// product 12 chosen and 40 as the next id, a second "Copiar" still copies 12.
void FrmCadModifProduto::edtLookProdutoChange(long long produtoId) {
  edtLookProduto = produtoId;
  idProdutoEntra = produtoId;
}

void FrmCadModifProduto::copiarDe(long long origem) {
  qryLookEditProduto.descartar();
  Registro fonte(ctx.dmDb, "produto", "produto_id");
  fonte.abrir(origem);
  idProdutoEntra = ctx.dmDb.GetAutoIncremento("produto");
  qryLookEditProduto.novo(idProdutoEntra);
  Registro& p = qryLookEditProduto;
  for (const char* c : {"nItem", "xProd", "NCM", "qTrib", "indTot", "xPed", "CEST", "ICMS_orig", "ICMS_CSON",
                        "ICMS_CST", "ICMS_modBC", "ICMS_pRedBC", "ICMS_pICMS", "PIS_CST", "PISAliq_CST", "PIS_pPIS",
                        "COFINSNT_CST", "COFINSAliq_CST", "COFINSAliq_vBC", "COFINS_pCOFINS", "cEnq", "IPITrib_CST",
                        "IPITrib_vBC", "IPI_pIPI", "tributado", "grupo", "vUnCom", "vProd", "vUnTrib", "vOutro"})
    p.set(c, fonte.texto(c));
  // The description starts as the source's xProd because the save writes DESCRICAO back over
  // xProd. PRECO and VALORCUSTO are not copied.
  p.set("DESCRICAO", fonte.texto("xProd"));
  for (const char* c : {"cEAN", "cEANTrib", "infAdProd"}) p.set(c, "");
  for (const char* c : {"uCom", "uTrib", "qCom"}) p.set(c, "UN");
  p.set("ativo", "S");
  p.set("cProd", std::to_string(idProdutoEntra));
  // The id in cProd is only the expected one, so the column is tied to the key in case the
  // database assigns another.
  p.seguirChave("cProd");
  edtLookProdutoReadOnly = true;
}

void FrmCadModifProduto::rgOpcoesClick(int opcao) {
  rgOpcoes = opcao;
  if (opcao == Copiar) {
    copiarDe(edtLookProduto);
  } else if (opcao == Editar) {
    qryLookEditProduto.descartar();
    qryLookEditProduto.abrir(idProdutoEntra);  // no such product: stays empty
  } else if (opcao == Novo) {
    copiarDe(idProdutoSai);
  }
  changed();
}

// Affects the hint only; a bad quantity is refused at the save.
void FrmCadModifProduto::edtQsaiExit() {
  auto q = platform::parseFloatBr(edtQsai);
  dicaVisivel = q && *q > 0;
  changed();
}

void FrmCadModifProduto::ConcluirMovimento() {
  Registro& p = qryLookEditProduto;
  if (!p.aberto()) throw std::runtime_error("Nenhum produto de entrada: escolha \"Copiar\", \"Editar\" ou \"Novo\".");
  // Both quantities as typed, before anything is written; a quantity below zero would turn the
  // split around.
  const double qsai = platform::readNumberField(kLegendaQsai, edtQsai, platform::kPositiveAmount);
  const double qentra = platform::readNumberField(kLegendaQentra, edtQentra, platform::kPositiveAmount);
  if (!ctx.dmProduto) throw std::logic_error("dmProduto não foi criado");
  // The GTINs are the partial level's (niveis_acesso::campoDePrecoOuTributacao): below it an
  // existing product keeps them as its row holds them.
  if (p.texto("cEANTrib") != p.texto("cEAN") &&
      !niveis_acesso::recusa(niveis_acesso::acao::PrecoTributacaoProduto, ctx.usuario.sPermiID))
    p.set("cEANTrib", p.texto("cEAN"));
  p.set("xProd", p.texto("DESCRICAO"));
  const double custo = p.numero("VALORCUSTO");
  const double preco = p.numero("PRECO");
  // Read afresh, so the outgoing movement takes cost and price from the stored row and not from
  // the displayed copy.
  Registro sai(ctx.dmDb, "produto", "produto_id");
  if (!sai.abrir(idProdutoSai)) throw std::runtime_error("O produto que sai do estoque não foi encontrado.");
  // Taken after the name and GTIN adjustments, so a restored editor keeps them.
  const Registro antes = p;
  try {
    ctx.dmDb.gravarEmTransacao(
        [&] {
          p.gravar();  // a new entering product is stored under the id the database gives it
          // Must follow gravar, which settles p.id(). Each movement names the other product as its
          // origin.
          ctx.dmProduto->LancaEstoque(OrigemLancamento::MovimentoProduto, p.id(), idProdutoSai, qentra, custo, preco);
          ctx.dmProduto->LancaEstoque(OrigemLancamento::MovimentoProduto, idProdutoSai, p.id(), -qsai, sai.numero("VALORCUSTO"),
                                      sai.numero("PRECO"));
        },
        [&] { p = antes; });
  } catch (...) {
    p = antes;
    throw;
  }
  idProdutoEntra = p.id();
}

// The save runs first: if it throws, the base class's handling of the button is not reached.
void FrmCadModifProduto::BtnGravarClick() {
  ConcluirMovimento();
  FrmCadMod::BtnGravarClick();
}

void FrmCadModifProduto::BtnCancelarClick() {
  FrmCadMod::BtnCancelarClick();
  qryLookEditProduto.descartar();
}
