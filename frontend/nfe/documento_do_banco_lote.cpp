#include "frontend/nfe/documento_do_banco_lote.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/dm_db.h"
#include "frontend/dados/dm_nfe.h"
#include "platform/db/db_session.h"

namespace frontend {

namespace {

std::string substituir(std::string texto, const std::string& de, const std::string& para) {
  const size_t pos = texto.find(de);
  if (pos == std::string::npos || texto.find(de, pos + 1) != std::string::npos)
    throw std::logic_error("leitura em lote: o texto de qryNfeEnvia mudou (" + de + ")");
  return texto.replace(pos, de.size(), para);
}

std::string marcadores(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += i == 0 ? "?" : ", ?";
  return s;
}

// The tables of qryNfeEnvia whose columns are the same on every item row of a note (each joined by
// its key): the note, its issuer, its recipient, the recipient's city and its state's rates, by the
// statement's aliases or their own names, as the driver names a column's table.
const std::vector<std::string> kTabelasDaNota = {"nd",       "ne",       "fo",      "cc",         "au",
                                                 "nfe_dados", "emitente", "cadastro", "cidades", "aliquota_uf"};

// The note a row of the batch belongs to; taken off the row before the builder sees it.
constexpr const char* kColunaDoLote = "lote_nfe_dados_id";

// qryNfeEnvia itself for a list of notes, the notes one after the other and each one's items in
// the order the one-note read gives them: one text, so the batch reads exactly the columns the
// builder reads.
std::string envioDoLote(size_t n) {
  std::string sql = substituir(DmNFE::kQryNfeEnvia, "from nfe_dados nd ",
                               std::string(", nd.nfe_dados_id ") + kColunaDoLote + " from nfe_dados nd ");
  sql = substituir(std::move(sql), "where nd.nfe_dados_id = ? ", "where nd.nfe_dados_id in (" + marcadores(n) + ") ");
  return substituir(std::move(sql), "order by npn.NFE_PRODUTO_NOTA_ID",
                    "order by nd.nfe_dados_id, npn.NFE_PRODUTO_NOTA_ID");
}

}  // namespace

void lerDocumentosEmLote(DmNFE& dm, const std::vector<NotaDoLote>& notas,
                         const std::function<void(const NotaDoLote&, LinhasDoDocumento&&)>& montar) {
  platform::db::DbSession& s = dm.dmDb().session();
  for (size_t inicio = 0; inicio < notas.size(); inicio += kNotasPorLeitura) {
    const size_t fim = std::min(notas.size(), inicio + kNotasPorLeitura);
    std::vector<QVariant> todas, fretes, pagamentos;
    std::unordered_map<int, const NotaDoLote*> porId;
    for (size_t i = inicio; i < fim; ++i) {
      todas.emplace_back(notas[i].idnfe);
      porId.emplace(notas[i].idnfe, &notas[i]);
      (notas[i].modelo == kModeloNFCe ? pagamentos : fretes).emplace_back(notas[i].idnfe);
    }
    // The small tables first, kept by note; then the items, each note handed on when its rows end.
    std::unordered_map<int, QSqlRecord> freteDe;
    if (!fretes.empty()) {
      // The note's first freight row, as the one-note read takes it.
      QSqlQuery q = s.execBound("select * from nfe_frete where nfe_dados_id in (" + marcadores(fretes.size()) +
                                    ") order by nfe_dados_id, NFE_FRETE_ID",
                                fretes);
      const int id = q.record().indexOf("NFE_DADOS_ID");
      const platform::db::LeitorDeRegistros registros(q);
      while (q.next()) freteDe.try_emplace(q.value(id).toInt(), registros.registro(q));
    }
    // The note's first invoice row and that invoice's instalments, as the one-note read takes them.
    std::unordered_map<int, QSqlRecord> faturaDe;
    std::unordered_map<long long, std::vector<QSqlRecord>> duplicatasDe;
    if (!fretes.empty()) {
      QSqlQuery q = s.execBound("select * from nfe_fatura where nfe_dados_id in (" + marcadores(fretes.size()) +
                                    ") order by nfe_dados_id, NFE_FATURA_ID",
                                fretes);
      const int id = q.record().indexOf("NFE_DADOS_ID");
      const platform::db::LeitorDeRegistros registros(q);
      while (q.next()) faturaDe.try_emplace(q.value(id).toInt(), registros.registro(q));
    }
    if (!faturaDe.empty()) {
      std::vector<QVariant> faturas;
      for (const auto& [nota, f] : faturaDe) faturas.push_back(f.value("NFE_FATURA_ID"));
      QSqlQuery q = s.execBound(
          QString::fromLatin1(DmNFE::kQryDuplicatas).arg(QString::fromStdString(marcadores(faturas.size()))).toStdString(),
          faturas);
      const platform::db::LeitorDeRegistros registros(q);
      while (q.next()) duplicatasDe[q.value(3).toLongLong()].push_back(registros.registro(q));
    }
    std::unordered_map<int, std::vector<PagamentoNota>> pagamentosDe;
    if (!pagamentos.empty()) {
      QSqlQuery q = s.execBound("select NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR from nfe_pagamento where NFE_DADOS_ID in (" +
                                    marcadores(pagamentos.size()) + ") order by NFE_DADOS_ID, NFE_PAGAMENTO_ID",
                                pagamentos);
      while (q.next()) pagamentosDe[q.value(0).toInt()].push_back({q.value(1).toInt(), q.value(2).toDouble()});
    }
    const auto entregar = [&](int idnfe, LinhasDoDocumento&& l) {
      const auto nota = porId.find(idnfe);
      if (nota == porId.end()) return;
      const NotaDoLote& n = *nota->second;
      porId.erase(nota);
      // A note without items reads nothing else, as the one-note read.
      if (!l.linhas.empty()) {
        if (n.modelo == kModeloNFCe) {
          if (auto p = pagamentosDe.find(idnfe); p != pagamentosDe.end()) l.pagamentos = std::move(p->second);
        } else {
          if (auto f = freteDe.find(idnfe); f != freteDe.end()) l.frete = std::move(f->second);
          if (auto f = faturaDe.find(idnfe); f != faturaDe.end()) {
            const auto d = duplicatasDe.find(f->second.value("NFE_FATURA_ID").toLongLong());
            l.fatura = faturaDasLinhas(f->second, d == duplicatasDe.end() ? std::vector<QSqlRecord>() : d->second);
          }
        }
      }
      montar(n, std::move(l));
    };
    {
      QSqlQuery q = s.execBound(envioDoLote(todas.size()), todas);
      const int coluna = q.record().indexOf(kColunaDoLote);
      platform::db::LeitorDeRegistros registros(q, coluna);
      // A note's item rows repeat the note's, its issuer's and its recipient's columns: those are
      // read from the note's first row only.
      registros.repetirDe(kTabelasDaNota);
      int atual = 0;
      LinhasDoDocumento linhas;
      while (q.next()) {
        const int id = q.value(coluna).toInt();
        if (id != atual && !linhas.linhas.empty()) entregar(atual, std::exchange(linhas, {}));
        atual = id;
        linhas.linhas.push_back(linhas.linhas.empty() ? registros.registro(q)
                                                      : registros.registro(q, linhas.linhas.back()));
      }
      if (!linhas.linhas.empty()) entregar(atual, std::move(linhas));
    }
    for (size_t i = inicio; i < fim; ++i)
      if (porId.count(notas[i].idnfe)) entregar(notas[i].idnfe, {});
  }
}

}  // namespace frontend
