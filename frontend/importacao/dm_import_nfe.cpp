#include "frontend/importacao/dm_import_nfe.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "app/dm_db.h"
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

const std::map<std::string, long long>& DmImportNFe::larguras(const std::string& tabela) {
  const std::string nome = platform::lower(tabela);
  auto it = larguras_.find(nome);
  if (it != larguras_.end()) return it->second;
  std::map<std::string, long long> m;
  QSqlQuery q = dmDb.session().execBound(
      "select lower(COLUMN_NAME), CHARACTER_MAXIMUM_LENGTH from information_schema.COLUMNS "
      "where TABLE_SCHEMA = database() and lower(TABLE_NAME) = ? and CHARACTER_MAXIMUM_LENGTH is not null",
      {toQ(nome)});
  while (q.next()) m.emplace(fromQ(q.value(0).toString()), q.value(1).toLongLong());
  return larguras_.emplace(nome, std::move(m)).first->second;
}

void DmImportNFe::inserirLinhas(const std::string& tabela, const std::vector<std::string>& colunas,
                                const std::vector<std::vector<QVariant>>& linhas) {
  if (linhas.empty()) return;
  const auto& largura = larguras(tabela);
  std::vector<long long> limite;
  std::string nomes, marcas;
  for (const std::string& c : colunas) {
    auto it = largura.find(platform::lower(c));
    limite.push_back(it == largura.end() ? 0 : it->second);
    nomes += (nomes.empty() ? "`" : ", `") + c + "`";
    marcas += marcas.empty() ? "?" : ", ?";
  }
  const std::string linha = "(" + marcas + ")";
  auto t = dmDb.transacao();
  for (size_t i = 0; i < linhas.size(); i += kLinhasPorComando) {
    const size_t n = std::min(kLinhasPorComando, linhas.size() - i);
    std::string sql = "insert into `" + platform::lower(tabela) + "` (" + nomes + ") values ";
    std::vector<QVariant> valores;
    valores.reserve(n * colunas.size());
    for (size_t k = 0; k < n; ++k) {
      sql += k == 0 ? linha : ", " + linha;
      const auto& l = linhas[i + k];
      for (size_t c = 0; c < colunas.size(); ++c) {
        QVariant v = c < l.size() ? l[c] : QVariant();
        // Text longer than its column is cut to it, as every write of the program does.
        if (limite[c] > 0 && v.typeId() == QMetaType::QString && v.toString().size() > limite[c]) {
          const std::string s = fromQ(v.toString());
          if (static_cast<long long>(platform::utf8Length(s)) > limite[c])
            v = toQ(platform::utf8Left(s, static_cast<size_t>(limite[c])));
        }
        valores.push_back(std::move(v));
      }
    }
    executar(tabela, sql, valores);
  }
  t.commit();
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
