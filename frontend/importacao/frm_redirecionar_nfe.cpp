#include "frontend/importacao/frm_redirecionar_nfe.h"

#include <QDate>

#include <filesystem>
#include <optional>
#include <vector>

#include "app/dm_db.h"
#include "app/origem_lancamento.h"
#include "app/ui.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/conversao_nfe.h"
#include "frontend/dados/valor_item.h"
#include "frontend/importacao/fornecedor.h"
#include "frontend/importacao/leitura_nfe.h"
#include "frontend/importacao/nota_importada.h"
#include "frontend/importacao/registro_nota_emitida.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace {

QVariant texto(const std::string& s) { return QString::fromStdString(s); }

// Products whose code is set by one statement.
constexpr size_t kProdutosPorComando = 500;

// A rate or base as the product keeps it, in percent or money with a decimal comma. The windows
// that sell the product compute with the ICMS and COFINS rates, so a rate the note does not give
// is 0; only the base reduction stays empty when the note gives none.
std::string taxa(platform::Currency v) { return importacao::dinheiro(v); }
std::string reducao(platform::Currency v) {
  return v == platform::Currency() ? std::string() : importacao::dinheiro(v);
}

// One new product per item of the origin note (no existing product is reused), its id the
// database's own at the insert (its code, that id, is written once every product is in), the
// taxes' codes as the product editor's list positions.
int gravarProduto(DmDb& db, const fiscal::nfe::DetCollectionItem& det, double custo, double preco) {
  const auto& p = det.Prod;
  const auto& icms = det.Imposto.ICMS;
  const auto& imp = det.Imposto;
  const long long id = db.inserirRetornandoId(
      "produto", {
                     {"nItem", texto(std::to_string(p.nItem))},
                     {"cEAN", texto(p.cEAN)},
                     {"cEANTrib", texto(p.cEAN)},
                     {"xProd", texto(p.xProd)},
                     {"NCM", texto(p.NCM)},
                     {"uCom", texto(p.uCom)},
                     {"uTrib", texto(p.uTrib)},
                     {"xPed", texto(p.xPed)},
                     {"CEST", texto(p.CEST)},
                     {"infAdProd", texto(det.infAdProd)},
                     {"qCom", texto(importacao::quantidade(p.qCom.toDouble()))},
                     {"qTrib", texto(importacao::quantidade(p.qTrib.toDouble()))},
                     {"vUnCom", p.vUnCom},
                     {"vProd", p.vProd.toDouble()},
                     {"vUnTrib", p.vUnTrib},
                     {"vOutro", p.vOutro.toDouble()},
                     {"indTot", texto(fiscal::indTotToStr(p.IndTot))},
                     {"ICMS_orig", texto(importacao::ordinalOrigem(fiscal::OrigToStr(icms.orig)))},
                     {"ICMS_CSON", texto(importacao::ordinalCSOSN(fiscal::CSOSNIcmsToStr(icms.CSOSN)))},
                     {"ICMS_CST", texto(importacao::ordinalCST(fiscal::CSTICMSToStr(icms.CST)))},
                     {"ICMS_modBC", texto(importacao::ordinalModBC(fiscal::modBCToStr(icms.modBC)))},
                     {"ICMS_pRedBC", texto(reducao(icms.pRedBC))},
                     {"ICMS_pICMS", texto(taxa(icms.pICMS))},
                     {"PIS_CST", texto(fiscal::CSTPISToStr(imp.PIS.CST))},
                     {"PIS_pPIS", texto(taxa(imp.PIS.pPIS))},
                     {"COFINSNT_CST", texto(fiscal::CSTCOFINSToStr(imp.COFINS.CST))},
                     {"COFINSAliq_CST", texto(fiscal::CSTCOFINSToStr(imp.COFINS.CST))},
                     {"COFINSAliq_vBC", texto(taxa(imp.COFINS.vBC))},
                     {"COFINS_pCOFINS", texto(taxa(imp.COFINS.pCOFINS))},
                     {"IPITrib_CST", texto(fiscal::CSTIPIToStr(imp.IPI.CST))},
                     {"IPITrib_vBC", texto(taxa(imp.IPI.vBC))},
                     {"IPI_pIPI", texto(taxa(imp.IPI.pIPI))},
                     {"DESCRICAO", texto(platform::utf8Left(p.xProd, 25))},
                     {"PRECO", preco},
                     {"VALORCUSTO", custo},
                     {"tributado", texto("S")},
                     {"grupo", texto("Geral")},
                 });
  return static_cast<int>(id);
}

}  // namespace

void FrmRedirecionarNfe::butnAbrirXMLClick() {
  // The button itself carries the OK result: the window closes with it after any click.
  modalResult = ModalResult::Ok;
  BusyCursor ampulheta(ui_);
  carregarXML();
}

void FrmRedirecionarNfe::carregarXML() {
  const auto arquivo = ui_.pickOpenFile(kTituloDialogo, kFiltro);
  if (!arquivo) return;
  BusyCursor ampulheta(ui_);
  const fiscal::nfe::NFe& nota = frontend::carregarNota(FyxoNFe1, *arquivo);
  importacao::verificarLeiaute(nota, std::filesystem::path(*arquivo).filename().string());
  const std::string chave = frontend::RegistroNotaEmitida::chaveDaNota(nota);
  // The factor divides by the origin's products total: a note without one is refused before
  // anything is written.
  const platform::Currency totalProdutos = nota.Total.ICMSTot.vProd;
  if (totalProdutos == platform::Currency()) {
    ui_.error(kMsgSemTotal);
    return;
  }
  const double fator = edtTotalNota.toDouble() / totalProdutos.toDouble();

  DmDb& db = ctx_.dmDb;
  const platform::Date hoje = ctx_.clock.today();
  long long pessoa = 0;
  std::optional<int> id;
  // The person, the origin note, its products and their movements land together; a conflict with
  // another station's lock is retried once from the start, then told as DmDb::kMsgOutroTerminal
  // with nothing written.
  std::vector<int> produtos;
  db.gravarEmTransacao([&] {
    produtos.clear();
    pessoa = importacao::fornecedorOuNovo(db, importacao::Fornecedor::doEmitente(nota.Emit));
    frontend::RegistroNotaEmitida::Opcoes opcoes;
    // The same file redirected twice is recorded twice.
    opcoes.presenca = frontend::PresencaNota::Ignorar;
    opcoes.cadastroId = static_cast<int>(pessoa);
    opcoes.tipoNF = 0;  // an entry, whatever the file says
    opcoes.item = [&](const fiscal::nfe::DetCollectionItem& det, ItemNota& linha) {
      // The item's whole discount comes off its unit price once.
      const double custo = det.Prod.vUnCom - det.Prod.vDesc.toDouble();
      const double preco = custo * fator;
      // The product's sale price is money: whole cents, as every price the system stores.
      const double precoVenda = frontend::centavos(preco);
      linha.produto_id = gravarProduto(db, det, custo, precoVenda);
      produtos.push_back(linha.produto_id);
      db.inserirRegistro("movimento_estoque", {{"PRODUTO_ID", linha.produto_id},
                                               {"DATA", QDate(hoje.year, hoje.month, hoje.day)},
                                               {"QUANTIDADE", 0.0},
                                               {"ORIGEM", texto(textoDaOrigem(OrigemLancamento::ImportacaoNfe))},
                                               {"ORIGEM_ID", texto(chave)},
                                               {"VALORCUSTO", custo},
                                               {"VALORVENDA", precoVenda}});
      // The unit price keeps the layout's ten decimals; the item's value is its quantity × that
      // price in whole cents, as the note built from these rows declares it.
      linha.valor_unit_com = platform::roundHalfAway(preco, 10);
      linha.valor_und_tribut = linha.valor_unit_com;
      linha.valor_total_com = frontend::valorDoItem(linha.quant_com, linha.valor_unit_com, 0).vProd;
      // The discount is in the price already.
      linha.valor_desconto = 0;
    };
    id = frontend::RegistroNotaEmitida(db).gravar(nota, opcoes);
    // Each new product's code is its own id.
    for (size_t i = 0; i < produtos.size(); i += kProdutosPorComando) {
      std::string lista;
      for (size_t k = i; k < std::min(produtos.size(), i + kProdutosPorComando); ++k)
        lista += (k == i ? "" : ",") + std::to_string(produtos[k]);
      db.executarSql("update produto set cProd = produto_id where produto_id in (" + lista + ")");
    }
  });
  indice = fator;
  idcadastro = static_cast<int>(pessoa);
  idnfeimport = id.value_or(0);
}
