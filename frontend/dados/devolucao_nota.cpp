/*
 * Finds the note a return refers to, decides whether this person may return it, and works out what
 * the return's items may carry from it. lerNotaReferenciada checks the key, gathers the note's
 * lines per product and passes them through completar, which adds the position index, the
 * quantities already returned and the unit values. The resulting NotaReferenciada is then read,
 * never changed, by conferirItens, precificar and despesas, which look products up through item().
 * precificar and despesas both walk the items in order and count units taken so far, so give them
 * the same list in the same order.
 */
#include "frontend/dados/devolucao_nota.h"

#include <QDate>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>

#include "app/dm_db.h"
#include "app/origem_lancamento.h"
#include "fiscal/component/rules/icms_interestadual.h"
#include "frontend/dados/finalidade_nota.h"
#include "frontend/dados/rateio_despesas.h"
#include "frontend/dados/valor_item.h"
#include "frontend/importacao/nota_importada.h"
#include "platform/datetime.h"
#include "platform/db/db_session.h"
#include "platform/text.h"
#include "frontend/dados/situacao_nota.h"

namespace frontend::devolucao {

namespace {

// NULL and blank text both come out empty, so one empty() test covers the two cases wherever a
// column is checked below.
std::string texto(const QVariant& v) { return v.isNull() ? std::string() : platform::trim(v.toString().toStdString()); }
QVariant q(const std::string& s) { return QString::fromStdString(s); }
// Shows at most four decimals and no trailing zeros: 3 has no decimal part and 2.5 has one digit
// after the separator.
std::string quantidade(double v) { return platform::formatFloat("#,##0.####", v); }
// Quantities compare to the four decimals an item carries.
constexpr double kFolga = 0.00005;

struct Pessoa {
  std::string documento, nome;
};
// An id with no record gives two empty strings, so callers must not take two empty documents for a
// match.
Pessoa pessoa(DmDb& db, long long id) {
  QSqlQuery r = db.session().execBound("select CPF_CNPJ, NOME from cadastro where CADASTRO_ID = ?", {id});
  if (!r.next()) return {};
  return {platform::onlyDigits(texto(r.value(0))), texto(r.value(1))};
}

// The items of the shop's note `idnfe`, in the order the document builder numbered them, with
// their shares of the note's expenses as it spread them.
std::vector<ItemReferenciado> itensDaEmpresa(DmDb& db, long long idnfe, double frete, double seguro, double outro) {
  // Columns are read by position below, so a new one belongs at the end of the list. The left join
  // keeps an item whose product record is gone, with an empty description.
  QSqlQuery r = db.session().execBound(
      "select i.NFE_PRODUTO_ID, coalesce(p.DESCRICAO, ''), i.QUANT_COM, i.VALOR_UNIT_COM, i.VALOR_DESCONTO, "
      "i.ICMS_CST, i.ICMS_CSOSN, i.ICMS_ORIGEM, i.ICMS_MODBC, i.ICMS_ALIQUOTA, i.ICMS_PREDBC, i.PIS_CST, "
      "i.PIS_ALIQUOTA, i.COFINS_CST, i.COFINS_ALIQUOTA "
      "from nfe_produto_nota i left join produto p on (p.produto_id = i.NFE_PRODUTO_ID) "
      "where i.NFE_DADOS_ID = ? order by i.NFE_PRODUTO_NOTA_ID",
      {idnfe});
  struct Linha {
    ItemNota item;
    ValorItem valor;
  };
  std::vector<Linha> linhas;
  // Runs parallel to linhas: entry k here, linhas[k] and later partes[k] are the same line, so the
  // three must be filled and read in one order.
  std::vector<platform::Currency> valores;
  while (r.next()) {
    Linha l;
    ItemNota& i = l.item;
    i.produto_id = r.value(0).toInt();
    i.descricao = texto(r.value(1));
    i.quant_com = r.value(2).toDouble();
    i.valor_unit_com = r.value(3).toDouble();
    i.icms_cst = r.value(5).toInt();
    i.icms_cson = texto(r.value(6));
    i.icms_origem = r.value(7).toInt();
    i.icms_modbc = r.value(8).toInt();
    i.icms_aliquota = r.value(9).toDouble();
    i.icms_predbc = r.value(10).toDouble();
    i.pis_cst = texto(r.value(11));
    i.pis_ppis = r.value(12).toDouble();
    i.cofinsnt_cst = texto(r.value(13));
    i.cofins_pcofins = r.value(14).toDouble();
    // The line as the document carried it (the builder's reading of the row).
    l.valor = valorDoItem(i.quant_com, i.valor_unit_com, std::fabs(r.value(4).toDouble()));
    valores.push_back(platform::Currency::fromDouble(l.valor.vProd));
    linhas.push_back(std::move(l));
  }
  // A note without lines never reaches ratearDespesas; partes stays empty and the loop below does
  // not index it.
  const std::vector<DespesasDoItem> partes =
      linhas.empty() ? std::vector<DespesasDoItem>{}
                     : ratearDespesas(DespesasDaNota::emCentavos(frete, seguro, outro), valores);
  std::vector<ItemReferenciado> itens;
  std::map<int, size_t> porProduto;
  for (size_t k = 0; k < linhas.size(); ++k) {
    const Linha& l = linhas[k];
    // itens.size() is the position a new entry is about to take. Lines of products 7, 9 and 7 map
    // 7 to 0 and 9 to 1, and the third line adds to itens[0].
    auto [pos, novo] = porProduto.try_emplace(l.item.produto_id, itens.size());
    if (novo) {
      ItemReferenciado ir;
      ir.produto = l.item.produto_id;
      ir.descricao = l.item.descricao;
      // Only the product's first line is kept whole. Later lines add to the quantity and the
      // amounts, but their codes, rates and unit price are not looked at.
      ir.linha = l.item;
      ir.daEmpresa = true;
      itens.push_back(std::move(ir));
    }
    ItemReferenciado& ir = itens[pos->second];
    ir.quantidade += l.item.quant_com;
    // Rounding after each addition keeps the totals on whole cents, so binary residue does not
    // build up over many lines.
    ir.valor = centavos(ir.valor + l.valor.vProd);
    ir.desconto = centavos(ir.desconto + l.valor.vDesc);
    ir.frete = centavos(ir.frete + partes[k].frete.toDouble());
    ir.seguro = centavos(ir.seguro + partes[k].seguro.toDouble());
    ir.outro = centavos(ir.outro + partes[k].outro.toDouble());
  }
  return itens;
}

// The goods of imported note `chave` that were taken in, each by the product its import made.
std::vector<ItemReferenciado> itensImportados(DmDb& db, const std::string& chave) {
  // A line counts only if a stock movement of the import exists for the product created from that
  // same item number. Without distinct, several movements of one product would repeat the line and
  // add its quantity and amounts more than once.
  QSqlQuery r = db.session().execBound(
      "select distinct p.produto_id, coalesce(p.DESCRICAO, d.xProd), d.qCom, d.vProd, d.vDesc, d.vFrete, d.vSeg, "
      "d.vOutro, d.ICMS_PICMS, d.import_produto_id from import_nfe_det d "
      "join movimento_estoque m on (m.ORIGEM = ? and m.ORIGEM_ID = d.chNFe) "
      "join produto p on (p.produto_id = m.PRODUTO_ID and p.nItem = d.nItem) "
      "where d.chNFe = ? order by d.import_produto_id",
      {q(textoDaOrigem(OrigemLancamento::ImportacaoNfe)), q(chave)});
  std::vector<ItemReferenciado> itens;
  std::map<int, size_t> porProduto;
  const auto numero = [&](int i) { return importacao::numero(texto(r.value(i))); };
  while (r.next()) {
    const int produto = r.value(0).toInt();
    auto [pos, novo] = porProduto.try_emplace(produto, itens.size());
    if (novo) {
      ItemReferenciado ir;
      ir.produto = produto;
      ir.descricao = texto(r.value(1));
      // The rate is the only tax field an imported note supplies. daEmpresa stays false, which is
      // how precificar knows not to copy the rest of linha.
      ir.linha.icms_aliquota = numero(8);
      itens.push_back(std::move(ir));
    }
    ItemReferenciado& ir = itens[pos->second];
    ir.quantidade += numero(2);
    ir.valor = centavos(ir.valor + numero(3));
    ir.desconto = centavos(ir.desconto + numero(4));
    ir.frete = centavos(ir.frete + numero(5));
    ir.seguro = centavos(ir.seguro + numero(6));
    ir.outro = centavos(ir.outro + numero(7));
  }
  return itens;
}

// What the authorised, uncancelled returns of key `chave` took of each product (this note's own
// row left out). Returns come after their note: the emission date's index bounds the search.
std::map<int, double> jaDevolvido(DmDb& db, const std::string& chave, const platform::Date& desde, long long idnfe) {
  std::map<int, double> r;
  // The coalesce on CANCELADA matters: NULL <> 'S' is not true in SQL, so returns with no
  // cancellation mark would drop out of the sum and their units could be returned again. The sum
  // covers all lines of a product across all matching returns.
  QSqlQuery s = db.session().execBound(
      "select i.NFE_PRODUTO_ID, sum(i.QUANT_COM) from nfe_dados n "
      "join nfe_produto_nota i on (i.NFE_DADOS_ID = n.NFE_DADOS_ID) "
      "where n.DATA_EMI >= ? and n.EMITIDA = " + sqlDaSituacao(SituacaoNota::Autorizada) +
          " and n.FINNFE = 3 and coalesce(n.CANCELADA, '') <> 'S' "
          "and n.CH_NFE_REF = ? and n.NFE_DADOS_ID <> ? group by i.NFE_PRODUTO_ID",
      {QDate(desde.year, desde.month, desde.day), q(chave), idnfe});
  while (s.next()) r[s.value(0).toInt()] = s.value(1).toDouble();
  return r;
}

// Needs n.chave and n.itens already filled. The index holds positions, so itens must not be
// reordered or shortened afterwards.
void completar(NotaReferenciada& n, DmDb& db, const platform::Date& desde, long long idnfe) {
  const std::map<int, double> devolvido = jaDevolvido(db, n.chave, desde, idnfe);
  for (size_t k = 0; k < n.itens.size(); ++k) n.indice[n.itens[k].produto] = k;
  for (ItemReferenciado& i : n.itens) {
    const auto d = devolvido.find(i.produto);
    if (d != devolvido.end()) i.devolvida = d->second;
    // Ten decimals let the unit value rebuild the amount: 10.00 over 3 units gives 3.3333333333.
    // When 3 units at 0.333 were valued at 1.00, the product 0.999 is within half a cent, so the
    // check below restores 0.333 in place of 0.3333333333. A quantity of 0 gives 0 and avoids the
    // division.
    i.valorUnit = i.quantidade > 0 ? platform::roundHalfAway(i.valor / i.quantidade, 10) : 0;
    // A product sold on one line (or at one price) keeps its unit value exactly.
    if (i.linha.valor_unit_com > 0 && std::fabs(i.linha.valor_unit_com * i.quantidade - i.valor) < 0.005)
      i.valorUnit = i.linha.valor_unit_com;
  }
}

// A missing or invalid date falls back to 1900, so the date bound in jaDevolvido becomes wide and
// earlier returns are still counted.
platform::Date dataDe(const QVariant& v) {
  const QDate d = v.toDate();
  return d.isValid() ? platform::Date(d.year(), d.month(), d.day()) : platform::Date(1900, 1, 1);
}

}  // namespace

// Floors at zero: 5 units on the note with 6 already returned leave 0, not -1.
double ItemReferenciado::restante() const { return std::max(0.0, quantidade - devolvida); }

// Returns null for a product not on the note. The pointer leads into itens, so it is good only
// while this object lives and the vector is unchanged.
const ItemReferenciado* NotaReferenciada::item(int produto) const {
  const auto i = indice.find(produto);
  return i == indice.end() ? nullptr : &itens[i->second];
}

std::string msgChaveNaoAutorizada(const std::string& chave) {
  return "A chave " + chave + " não é de uma nota autorizada desta empresa.";
}
std::string msgOutraPessoa(const std::string& chave, const std::string& nomeDaNota, const std::string& nomeDaDevolucao) {
  return "A nota " + chave + " foi emitida para " + nomeDaNota + ", não para " + nomeDaDevolucao + ".";
}
std::string msgChaveNaoRecebida(const std::string& chave) {
  return "A chave " + chave +
         " não é de uma nota de fornecedor importada nem de uma nota de entrada autorizada desta empresa.";
}
std::string msgOutroFornecedor(const std::string& chave, const std::string& emitente, const std::string& nomeDaDevolucao) {
  return "A nota " + chave + " foi emitida por " + emitente + ", não por " + nomeDaDevolucao + ".";
}
// The remainder is passed in rather than computed here, so the text shows the same floored figure
// that restante() gives.
std::string msgQuantidade(const std::string& produto, long long numero, double vendida, double devolvida,
                          double restante) {
  return produto + ": a nota " + std::to_string(numero) + " vendeu " + quantidade(vendida) + "; já foram devolvidos " +
         quantidade(devolvida) + "; restam " + quantidade(restante) + ".";
}
std::string msgForaDaNota(const std::string& produto, long long numero) {
  return produto + ": não está na nota " + std::to_string(numero) + ".";
}
std::string msgQuantidadeZero(const std::string& produto) {
  return produto + ": a quantidade devolvida deve ser maior que zero.";
}

// Answers with either the note or a refusal text, never both. The shop's own row is looked up
// first; the imported notes are consulted only for an exit whose key did not yield a usable entry
// note of the shop.
Leitura lerNotaReferenciada(DmDb& db, const Devolucao& d) {
  // The key is reduced to its digits, so one typed with spaces or punctuation still matches the
  // stored keys.
  const std::string chave = platform::onlyDigits(d.chave);
  const Pessoa quem = pessoa(db, d.pessoa);
  QSqlQuery e = db.session().execBound("select CPF_CNPJ from emitente where NFE_EMITENTE_ID = ?", {d.emitente});
  const std::string cnpjEmpresa = e.next() ? platform::onlyDigits(texto(e.value(0))) : std::string();
  // In a 44-digit key the issuer's CNPJ takes the 14 digits after the first 6, and the model the 2
  // digits after that. The length is tested first because substr throws when its start lies past
  // the end.
  const bool daEmpresa = chave.size() == 44 && !cnpjEmpresa.empty() && chave.substr(6, 14) == cnpjEmpresa;
  const std::string modeloChave = chave.size() == 44 ? chave.substr(20, 2) : std::string();

  // The shop's own row of the key, the authorised one first.
  struct Linha {
    long long id = 0, numero = 0, cadastro = 0;
    int modelo = 0, tiponf = 0, finnfe = 0;
    std::string emitida, cancelada, documento, nome;
    double frete = 0, seguro = 0, outro = 0;
    platform::Date data;
  };
  std::optional<Linha> linha;
  if (daEmpresa) {
    // The comparison in the order by gives 1 for an authorised row and 0 for another, so
    // descending order puts the authorised one first. Only that single row is examined.
    QSqlQuery r = db.session().execBound(
        "select n.NFE_DADOS_ID, n.NUMERO, n.CADASTRO_ID, n.MODELO, n.TIPONF, n.FINNFE, coalesce(n.EMITIDA, ''), "
        "coalesce(n.CANCELADA, ''), c.CPF_CNPJ, c.NOME, n.VALOR_FRETE, n.VALOR_SEGURO, n.VALOR_OUTRO, n.DATA_EMI "
        "from nfe_dados n left join cadastro c on (c.CADASTRO_ID = n.CADASTRO_ID) "
        "where n.CHAVENFE = ? order by (n.EMITIDA = " + sqlDaSituacao(SituacaoNota::Autorizada) + ") desc limit 1",
        {q(chave)});
    if (r.next()) {
      // A row that fails the test below leaves linha empty, and the rest of the function behaves
      // as if the shop had no note with this key.
      Linha l;
      l.id = r.value(0).toLongLong();
      l.numero = r.value(1).toLongLong();
      l.cadastro = r.value(2).toLongLong();
      l.modelo = r.value(3).toInt();
      l.tiponf = r.value(4).toInt();
      l.finnfe = r.value(5).toInt();
      l.emitida = texto(r.value(6));
      l.cancelada = texto(r.value(7));
      l.documento = platform::onlyDigits(texto(r.value(8)));
      l.nome = texto(r.value(9));
      l.frete = r.value(10).toDouble();
      l.seguro = r.value(11).toDouble();
      l.outro = r.value(12).toDouble();
      l.data = dataDe(r.value(13));
      // Authorised, not cancelled, an NF-e or an NFC-e whose model the key says too.
      if (l.emitida == "S" && l.cancelada != "S" && (l.modelo == 55 || l.modelo == 65) &&
          std::to_string(l.modelo) == modeloChave)
        linha = l;
    }
  }
  // The note's recipient is this note's person: the same CPF/CNPJ (a person without one, the same
  // record); an NFC-e sold to nobody named is anyone's.
  const auto mesmaPessoa = [&](const Linha& l) {
    // documento is also empty when the person's record is gone, since the left join then returns
    // NULL.
    if (l.documento.empty()) return (l.modelo == 65 && l.tiponf == 1) || l.cadastro == d.pessoa;
    return l.documento == quem.documento;
  };
  const auto daLinha = [&](const Linha& l) {
    NotaReferenciada n;
    n.chave = chave;
    n.numero = l.numero;
    n.daEmpresa = true;
    n.itens = itensDaEmpresa(db, l.id, l.frete, l.seguro, l.outro);
    // Runs last because it searches earlier returns by n.chave and divides the amounts gathered in
    // n.itens.
    completar(n, db, l.data, d.idnfe);
    return Leitura{n, {}};
  };

  // Every path in this block returns, so a customer's return is never matched against imported
  // supplier notes.
  if (d.tipoNF == 0) {
    // Goods a customer brings back: a sale of the shop (an exit that is no return itself).
    if (!linha || linha->tiponf != 1 || linha->finnfe == kFinalidadeDevolucao) return {std::nullopt, msgChaveNaoAutorizada(chave)};
    if (!mesmaPessoa(*linha))
      return {std::nullopt, msgOutraPessoa(chave, linha->nome.empty() ? "CONSUMIDOR" : linha->nome, quem.nome)};
    return daLinha(*linha);
  }

  // Goods going back to a supplier: the shop's own entry note made for it...
  if (linha && linha->tiponf == 0 && linha->modelo == 55 && linha->finnfe != kFinalidadeDevolucao) {
    if (!mesmaPessoa(*linha)) return {std::nullopt, msgOutraPessoa(chave, linha->nome, quem.nome)};
    return daLinha(*linha);
  }
  // ... or its own note, imported.
  QSqlQuery r = db.session().execBound(
      "select emit_CNPJ, emit_xNome, nNF, dhEmi from import_nfe_dados where infNFe_Id = ?", {q(chave)});
  if (!r.next()) return {std::nullopt, msgChaveNaoRecebida(chave)};
  const std::string emitente = platform::onlyDigits(texto(r.value(0)));
  // The empty test is needed because a person without a document has an empty one too, and the two
  // would compare equal.
  if (emitente.empty() || emitente != quem.documento)
    return {std::nullopt, msgOutroFornecedor(chave, texto(r.value(1)), quem.nome)};
  NotaReferenciada n;
  n.chave = chave;
  // A number that cannot be parsed becomes 0, and the refusal texts then show 0.
  n.numero = platform::parseInt(texto(r.value(2))).value_or(0);
  n.daEmpresa = false;
  n.itens = itensImportados(db, chave);
  const std::string emissao = texto(r.value(3));
  // Only the first ten characters, the yyyy-mm-dd part of the timestamp, are parsed. If that
  // fails, 1900 widens the search for earlier returns.
  completar(n, db, platform::parseIsoDate(emissao.substr(0, 10)).value_or(platform::Date(1900, 1, 1)), d.idnfe);
  return {n, {}};
}

// Works on running totals so that the parts add up exactly. For 10.00 over 3 units returned one at
// a time, the totals are 3.33, 6.67 and 10.00, and the parts 3.33, 3.34 and 3.33. Rounding each
// part alone would give 3.33 three times and lose a cent.
double parte(double total, double Q, double antes, double q) {
  if (Q <= 0) return 0;
  const auto ate = [&](double unidades) {
    // Capping the units at Q means nothing beyond the note's amount is handed out. Rounding to ten
    // decimals first keeps a residue of the division from tipping a half cent: 0.12499999999999
    // becomes 0.125 and then 0.13.
    return platform::roundHalfAway(platform::roundHalfAway(total * std::min(unidades, Q) / Q, 10), 2);
  };
  // The difference of two amounts in cents may carry binary residue, hence the final rounding.
  return centavos(ate(antes + q) - ate(antes));
}

std::string conferirItens(const NotaReferenciada& n, const std::vector<ItemNota>& itens) {
  // Adds up what this return asks of each product over all its lines. With 5 left, two lines of 3
  // pass the first time and are refused at the second, when the total reaches 6.
  std::map<int, double> pedido;
  for (const ItemNota& i : itens) {
    // Written as a negation so that a quantity that is not a number is refused as well.
    if (!(i.quant_com > 0)) return msgQuantidadeZero(i.descricao);
    const ItemReferenciado* r = n.item(i.produto_id);
    if (!r) return msgForaDaNota(i.descricao, n.numero);
    const double total = pedido[i.produto_id] += i.quant_com;
    // The tolerance absorbs binary addition: 0.1 plus 0.2 comes out slightly above 0.3 and would
    // otherwise be refused with exactly 0.3 left.
    if (total > r->restante() + kFolga)
      return msgQuantidade(i.descricao, n.numero, r->quantidade, r->devolvida, r->restante());
  }
  return {};
}

void precificar(const NotaReferenciada& n, std::vector<ItemNota>& itens, bool porCSOSN) {
  std::map<int, double> tomado;
  for (ItemNota& i : itens) {
    const ItemReferenciado* r = n.item(i.produto_id);
    if (!r) continue;
    // The first line of a product starts from what earlier returns took, and later lines continue
    // from there. With 2 of 10 units returned before, lines of 3 and 4 start at 2 and 5.
    double& antes = tomado.try_emplace(i.produto_id, r->devolvida).first->second;
    i.quant_tribut = i.quant_com;
    i.valor_unit_com = i.valor_und_tribut = r->valorUnit;
    // Must run before antes advances, since the share is measured from the units taken so far.
    // With a discount of 1.00 over those 10 units, the lines get 0.30 and 0.40. A negative
    // quantity counts as zero and takes nothing.
    i.valor_desconto = parte(r->desconto, r->quantidade, antes, std::max(0.0, i.quant_com));
    antes += std::max(0.0, i.quant_com);
    if (r->daEmpresa) {
      // The goods go back under the codes and rates the sale declared them with.
      const ItemNota& l = r->linha;
      i.icms_cst = l.icms_cst;
      i.icms_cson = l.icms_cson;
      i.icms_origem = l.icms_origem;
      i.icms_modbc = l.icms_modbc;
      i.icms_aliquota = l.icms_aliquota;
      i.icms_predbc = l.icms_predbc;
      i.pis_cst = l.pis_cst;
      i.pis_ppis = l.pis_ppis;
      i.cofinsnt_cst = l.cofinsnt_cst;
      i.cofins_pcofins = l.cofins_pcofins;
    } else if (!porCSOSN && fiscal::cobraIcmsProprio(static_cast<fiscal::TpcnCSTIcms>(i.icms_cst)) &&
               r->linha.icms_aliquota > 0) {
      // The supplier's rate: what the shop took as credit goes back as debit.
      i.icms_aliquota = r->linha.icms_aliquota;
    }
  }
}

// Repeats the unit count of precificar, so each expense is split over the same units as the
// discount. Lines without a positive quantity or not on the note add nothing and do not move the
// count.
Despesas despesas(const NotaReferenciada& n, const std::vector<ItemNota>& itens) {
  Despesas d;
  std::map<int, double> tomado;
  for (const ItemNota& i : itens) {
    const ItemReferenciado* r = n.item(i.produto_id);
    if (!r || !(i.quant_com > 0)) continue;
    double& antes = tomado.try_emplace(i.produto_id, r->devolvida).first->second;
    // The three shares use the same antes, so it advances only after all of them are taken.
    d.frete = centavos(d.frete + parte(r->frete, r->quantidade, antes, i.quant_com));
    d.seguro = centavos(d.seguro + parte(r->seguro, r->quantidade, antes, i.quant_com));
    d.outro = centavos(d.outro + parte(r->outro, r->quantidade, antes, i.quant_com));
    antes += i.quant_com;
  }
  return d;
}

}  // namespace frontend::devolucao
