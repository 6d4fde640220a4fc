#include "frontend/importacao/dm_import_nfe.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "app/dm_db.h"
#include "app/gravacao_financeiro.h"
#include "app/origem_lancamento.h"
#include "frontend/importacao/nota_importada.h"
#include "platform/db/db_session.h"
#include "platform/text.h"

using importacao::Linha;
using platform::db::fromQ;
using platform::db::toQ;

namespace {
// Rows per insert statement: few round trips, statements far below the server's packet size.
constexpr size_t kLinhasPorComando = 50;
const char* const kErroSql = "ERRO ao Executar Comando SQL\r\nMensagem Original:\r\n";

// Payment type of the payables: "Duplicata Mercantil" (the ids are the layout's payment means).
constexpr int kTipoPagDuplicata = 14;

QVariant dataIso(const std::string& ddmmyyyy) {
  auto d = platform::parseDateBr(ddmmyyyy);
  return d ? QVariant(toQ(platform::toIsoDate(*d))) : QVariant();
}
}  // namespace

void DmImportNFe::executar(const std::string& tabela, const std::string& sql, const std::vector<QVariant>& valores,
                           bool repetido) {
  try {
    if (repetido) dmDb.session().execPrepared(sql, valores);
    else dmDb.session().execBound(sql, valores);
  } catch (const platform::db::DbError& e) {
    // The clerk's sentence for the server's refusal, as every write of the database module
    // gives it; the server's own text only after the program's words. A lock conflict keeps the
    // server's words inside, so the retried save still knows it for one.
    std::string frase;
    try {
      frase = dmDb.mensagemDoErro(tabela, e.what());
    } catch (const std::exception&) {
      // The connection itself may be what failed.
    }
    throw platform::db::DbError(frase.empty() ? kErroSql + std::string(e.what()) : frase);
  }
}

bool DmImportNFe::notaImportada(const std::string& chave) {
  QSqlQuery q = dmDb.session().execBound("select n.infNFe_Id from import_nfe_dados n where n.infNFe_Id = ? limit 1",
                                         {toQ(chave)});
  return q.next();
}

void DmImportNFe::gravarNota(const std::string& chave, const fiscal::nfe::NFe& nfe) {
  const Linha cabecalho = importacao::cabecalho(chave, nfe);
  const std::vector<Linha> duplicatas = importacao::duplicatas(chave, nfe);
  const std::vector<Linha> itens = importacao::itens(chave, nfe);
  dmDb.gravarEmTransacao([&] {
    inserirLinhas("import_nfe_dados", {cabecalho});
    inserirLinhas("import_nfe_dup", duplicatas);
    inserirLinhas("import_nfe_det", itens);
  });
}

void DmImportNFe::registrarEntrada(const std::string& chave, const platform::Date& dia) {
  executar("import_nfe_dados",
           "update import_nfe_dados set DATA_ENTRADA = ? where infNFe_Id = ? and DATA_ENTRADA is null",
           {toQ(platform::toIsoDate(dia)), toQ(chave)}, false);
}

std::vector<Linha> DmImportNFe::consultar(const std::string& sql, const std::vector<QVariant>& valores) {
  QSqlQuery q = dmDb.session().execBound(sql, valores);
  std::vector<Linha> out;
  const QSqlRecord r = q.record();
  std::vector<std::string> nomes;
  for (int i = 0; i < r.count(); ++i) nomes.push_back(fromQ(r.fieldName(i)));
  auto colunas = std::make_shared<const importacao::Colunas>(std::move(nomes));
  const int n = r.count();
  while (q.next()) {
    std::vector<std::string> linha;
    linha.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const QVariant v = q.value(i);
      // The one number column (the items' sale price) in the text the import writes it in, never
      // in the driver's shortest form ("1e+06").
      if (v.isNull()) linha.push_back(std::string());
      else if (v.typeId() == QMetaType::Double) linha.push_back(importacao::textoValorVenda(v.toDouble()));
      else linha.push_back(fromQ(v.toString()));
    }
    out.emplace_back(colunas, std::move(linha));
  }
  return out;
}

std::vector<Linha> DmImportNFe::qryPesImportNfeProduto(const std::string& chave, bool naoSelecionados) {
  const std::string sql = std::string("select * from import_nfe_det where chNFe = ?") +
                          (naoSelecionados ? " and selecionado = 'N'" : "") + " order by import_produto_id";
  // The grid's statement goes to the trace file with the key written in, as it always did.
  if (naoSelecionados) dmDb.gravarTrace(sql, {toQ(chave)});
  return consultar(sql, {toQ(chave)});
}

std::optional<Linha> DmImportNFe::qryPesImportNfe(const std::string& chave) {
  auto l = consultar("select * from import_nfe_dados where infNFe_Id = ?", {toQ(chave)});
  if (l.empty()) return std::nullopt;
  return std::move(l.front());
}

std::vector<Linha> DmImportNFe::qryPesImportNfeDuplicata(const std::string& chave) {
  return consultar("select * from import_nfe_dup where chnfe = ?", {toQ(chave)});
}

void DmImportNFe::gravarEscolhas(const std::vector<Linha>& itens) {
  std::vector<std::vector<QVariant>> linhas;
  linhas.reserve(itens.size());
  for (const Linha& l : itens) {
    const auto preco = importacao::valorVenda(l["VALORVENDA"]);
    linhas.push_back({QVariant(static_cast<qlonglong>(std::stoll(l["import_produto_id"]))), toQ(l["selecionado"]),
                      toQ(l["RESUMIDO"]), preco ? QVariant(*preco) : QVariant()});
  }
  auto t = dmDb.transacao();
  for (size_t i = 0; i < linhas.size(); i += kLinhasPorComando) {
    const size_t n = std::min(kLinhasPorComando, linhas.size() - i);
    // One statement per block of rows; every id named exists (they were read from the table).
    std::string sql = "update import_nfe_det d join (";
    std::vector<QVariant> valores;
    for (size_t k = 0; k < n; ++k) {
      sql += k == 0 ? "select ? id, ? sel, ? res, ? preco" : " union all select ?, ?, ?, ?";
      for (const QVariant& v : linhas[i + k]) valores.push_back(v);
    }
    sql += ") e on d.import_produto_id = e.id set d.selecionado = e.sel, d.RESUMIDO = e.res, d.VALORVENDA = e.preco";
    executar("import_nfe_det", sql, valores);
  }
  t.commit();
}

bool DmImportNFe::notaNoFinanceiro(const std::string& chave) {
  // A payable of an imported note names the note's key in its details.
  QSqlQuery q = dmDb.session().execBound(
      "select FINANCEIRO_ID from financeiro where ORIGEM = ? and locate(?, DETALHES) > 0 limit 1",
      {QString(textoDaOrigem(OrigemLancamento::NotaFornecedor)), QVariant(QByteArray::fromStdString(chave))});
  return q.next();
}

int DmImportNFe::gravarContasAPagar(const std::string& chave, long long fornecedor, int usuario) {
  // A note's instalments are posted once, whatever the window was asked before.
  if (notaNoFinanceiro(chave)) return 0;
  const auto dups = qryPesImportNfeDuplicata(chave);
  if (dups.empty()) return 0;
  const auto h = qryPesImportNfe(chave);
  const Linha nota = h ? *h : Linha();
  const QVariant pessoa(static_cast<qlonglong>(fornecedor));
  const auto nNF = platform::parseInt(nota["nNF"]);
  const int empresa = empresaDoDestinatario(dmDb, nota["dest_CNPJ"]);
  int postados = 0;
  for (const Linha& d : dups) {
    LancamentoFinanceiro l;
    l.notaId = 0;
    l.empresa = empresa;
    l.usuarioId = usuario;
    l.tipo = -1;
    l.descricao = toQ("Nota " + nota["nNF"]);
    l.deId = pessoa;
    l.de = "CADASTRO";
    l.cadastroId = pessoa;
    l.origem = LancamentoFinanceiro::textoOrigem(OrigemLancamento::NotaFornecedor);
    l.origemId = nNF ? QVariant(static_cast<qlonglong>(*nNF)) : QVariant();
    l.lancamento = dataIso(nota["dhEmi"]);
    l.vencimento = dataIso(d["dVenc"]);
    l.valor = importacao::numero(d["vDup"]);
    l.detalhes =
        QVariant(QByteArray::fromStdString(nota["infCpl"] + "\n\r" + d["chNfe"] + "\n\r" + "DUPLICATA " + d["nDup"]));
    l.jurosId = 1;
    l.tipoPagId = kTipoPagDuplicata;
    l.contaId = 1;
    gravarLancamento(dmDb, l);
    ++postados;
  }
  return postados;
}

void DmImportNFe::inserirLinhas(const std::string& tabela, const std::vector<std::string>& colunas,
                                const std::vector<std::vector<QVariant>>& linhas) {
  dmDb.inserirLinhas(tabela, colunas, linhas, kLinhasPorComando);
}

void DmImportNFe::inserirLinhas(const std::string& tabela, const std::vector<Linha>& linhas) {
  if (linhas.empty()) return;
  std::vector<std::string> colunas;
  for (int i = 0; i < linhas.front().size(); ++i) colunas.push_back(linhas.front().nome(i));
  std::vector<std::vector<QVariant>> valores;
  valores.reserve(linhas.size());
  for (const Linha& l : linhas) {
    std::vector<QVariant> v;
    v.reserve(colunas.size());
    for (const std::string& c : colunas) v.push_back(toQ(l[c]));
    valores.push_back(std::move(v));
  }
  inserirLinhas(tabela, colunas, valores);
}

std::vector<long long> DmImportNFe::inserirProdutos(const std::vector<std::string>& colunas,
                                                    std::vector<std::vector<QVariant>> linhas) {
  if (linhas.empty()) return {};
  // The rows go in many to a statement, each with a code of this save's own (a working key no
  // other window holds); the ids the server gave them are then read back by that code, in the
  // order they were given (ids grow with each row inserted), and each code becomes its id.
  const QString marca = toQ("#" + std::to_string(dmDb.chaveDeTrabalho()));
  std::vector<std::string> comCodigo = colunas;
  comCodigo.push_back("cProd");
  for (auto& l : linhas) l.push_back(marca);
  auto t = dmDb.transacao();
  inserirLinhas("produto", comCodigo, linhas);
  std::vector<long long> ids;
  ids.reserve(linhas.size());
  {
    QSqlQuery q =
        dmDb.session().execBound("select produto_id from produto where cProd = ? order by produto_id", {marca});
    while (q.next()) ids.push_back(q.value(0).toLongLong());
  }
  if (ids.size() != linhas.size())
    throw platform::db::DbError("O banco de dados não informou o código de cada produto gravado (" +
                                std::to_string(ids.size()) + " de " + std::to_string(linhas.size()) + ").");
  // Each code set to its id by the row's key, so only this save's rows are touched.
  for (size_t i = 0; i < ids.size(); i += kLinhasPorComando * 10) {
    const size_t n = std::min(kLinhasPorComando * 10, ids.size() - i);
    std::string lista;
    for (size_t k = 0; k < n; ++k) lista += (k == 0 ? "" : ",") + std::to_string(ids[i + k]);
    executar("produto", "update produto set cProd = produto_id where produto_id in (" + lista + ")", {}, false);
  }
  t.commit();
  return ids;
}
