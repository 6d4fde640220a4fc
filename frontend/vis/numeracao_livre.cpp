#include "frontend/vis/numeracao_livre.h"

#include <QDate>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "app/dm_db.h"
#include "fiscal/vocabulary/state_table.h"
#include "frontend/dados/numeracao_nfe.h"
#include "frontend/dados/situacao_nota.h"
#include "frontend/vis/inutilizacao.h"
#include "platform/text.h"

namespace frontend::vis {

namespace {

QDate qd(const platform::Date& d) { return QDate(d.year, d.month, d.day); }

// The series condition of a number's rows: a row without a series goes out as series 1.
std::string condicaoSerie(int serie, std::vector<QVariant>& valores) {
  if (serie == 1) return "(SERIE = 1 or SERIE = 0 or SERIE is null)";
  valores.push_back(serie);
  return "SERIE = ?";
}

struct Intervalo {
  long long de, ate;
};

// The accepted voidings the archive keeps for the issuer's model and series: the ranges their Ids
// name (cUF 2, year 2, CNPJ 14, model 2, series 3, first 9, last 9 digits). The Ids of the issuer's
// state and CNPJ, of each year from `primeiroAno` to `ultimoAno`, are read by their prefix through
// the archive's key; without the issuer's state or CNPJ, every voiding is read.
std::vector<Intervalo> inutilizacoesGuardadas(DmDb& db, const std::string& uf, const std::string& cnpj, int modelo,
                                              int serie, int primeiroAno, int ultimoAno) {
  std::vector<Intervalo> r;
  const auto ler = [&](QSqlQuery& q) {
    while (q.next()) {
      const std::string id = platform::onlyDigits(q.value(0).toString().toStdString());
      if (id.size() != 41) continue;
      if (!cnpj.empty() && id.substr(4, 14) != cnpj) continue;
      if (platform::parseInt(id.substr(18, 2)).value_or(0) != modelo) continue;
      if (NumeracaoNfe::serieDaNota(static_cast<int>(platform::parseInt(id.substr(20, 3)).value_or(0))) != serie)
        continue;
      const long long de = platform::parseInt(id.substr(23, 9)).value_or(0);
      const long long ate = platform::parseInt(id.substr(32, 9)).value_or(0);
      if (de > 0 && ate >= de) r.push_back({de, ate});
    }
  };
  const int cUF = fiscal::UFtoCUF(platform::upper(platform::trim(uf)));
  if (cUF <= 0 || cnpj.size() != 14) {
    QSqlQuery q = db.session().execBound("select CHAVE from nfe_xml where TIPO = 'inutilizacao'", {});
    ler(q);
    return r;
  }
  for (int ano = primeiroAno; ano <= ultimoAno; ++ano) {
    char prefixo[64];
    std::snprintf(prefixo, sizeof prefixo, "%02d%02d%s%02d%03d%%", cUF, ano % 100, cnpj.c_str(), modelo, serie);
    QSqlQuery q = db.session().execBound("select CHAVE from nfe_xml where CHAVE like ? and TIPO = 'inutilizacao'",
                                         {QString::fromLatin1(prefixo)});
    ler(q);
  }
  return r;
}

std::string numeros(const std::vector<const FaixaLivre::Nota*>& notas) {
  std::string s;
  for (const FaixaLivre::Nota* n : notas) s += (s.empty() ? "" : ", ") + std::to_string(n->numero);
  return s;
}

}  // namespace

std::vector<FaixaLivre> numeracaoNaoUtilizada(DmDb& db, int modelo, const platform::Date& inicio,
                                              const platform::Date& fim, const platform::Date& hoje) {
  std::vector<FaixaLivre> faixas;
  // The period's numbers per issuer and series, by the browser's key (kind, issue date, number).
  QSqlQuery p = db.session().execBound(
      "select coalesce(NFE_EMITENTE_ID, 1) emitente, case when coalesce(SERIE, 0) <= 0 then 1 else SERIE end serie, "
      "min(NUMERO), max(NUMERO) from nfe_dados where TIPOIMPRESSAO = ? and DATA_EMI between ? and ? and NUMERO > 0 "
      "group by 1, 2 order by 1, 2",
      {tipoDaNumeracao(modelo), qd(inicio), qd(fim)});
  struct Grupo {
    int emitente, serie;
    long long de, ate;
  };
  std::vector<Grupo> grupos;
  while (p.next())
    grupos.push_back({p.value(0).toInt(), p.value(1).toInt(), p.value(2).toLongLong(), p.value(3).toLongLong()});
  // The period's rows refused ('E') or never sent ('G'), by the key of date and situation.
  std::multimap<std::pair<int, int>, FaixaLivre::Nota> soltasDoPeriodo;
  {
    QSqlQuery s = db.session().execBound(
        "select coalesce(NFE_EMITENTE_ID, 1), case when coalesce(SERIE, 0) <= 0 then 1 else SERIE end, NUMERO, "
        "NFE_DADOS_ID, EMITIDA from nfe_dados where DATA_EMI between ? and ? and TIPOIMPRESSAO = ? and EMITIDA in " +
            sqlDasSituacoes({SituacaoNota::Gerada, SituacaoNota::Recusada}) +
            " and NUMERO > 0 order by NUMERO, NFE_DADOS_ID",
        {qd(inicio), qd(fim), tipoDaNumeracao(modelo)});
    while (s.next())
      soltasDoPeriodo.emplace(std::make_pair(s.value(0).toInt(), s.value(1).toInt()),
                              FaixaLivre::Nota{s.value(3).toLongLong(), s.value(2).toLongLong(),
                                               ehSituacao(s.value(4).toString().toStdString(), SituacaoNota::Recusada)});
  }

  for (const Grupo& g : grupos) {
    std::string cnpj, uf;
    {
      QSqlQuery e =
          db.session().execBound("select CPF_CNPJ, UF from emitente where NFE_EMITENTE_ID = ?", {g.emitente});
      if (e.next()) {
        cnpj = platform::onlyDigits(e.value(0).toString().toStdString());
        uf = e.value(1).toString().toStdString();
      }
    }
    std::vector<QVariant> valores{g.emitente, modelo};
    const std::string series = condicaoSerie(g.serie, valores);
    // The numbers of the span no row holds at all: the gaps between consecutive numbers, found by
    // the server over the issuer's numbering key alone (a stray low number makes the span as wide
    // as the whole numbering, and the gaps cost the key's entries, not its rows).
    std::vector<QVariant> vao = valores;
    vao.insert(vao.end(), {g.de, g.ate});
    QSqlQuery q = db.session().execBound(
        "select NUMERO + 1, PROXIMO - 1 from (select NUMERO, lead(NUMERO) over (order by NUMERO) PROXIMO from "
        "nfe_dados where NFE_EMITENTE_ID = ? and MODELO = ? and " + series +
            " and NUMERO between ? and ?) t where PROXIMO > NUMERO + 1",
        vao);
    std::vector<Intervalo> livres;
    while (q.next()) livres.push_back({q.value(0).toLongLong(), q.value(1).toLongLong()});
    // The period's refused and never sent rows: their numbers are free unless another row holds
    // them (authorised, cancelled, voided, pending or being recorded).
    std::vector<FaixaLivre::Nota> soltas;
    for (const auto& [chave, nota] : soltasDoPeriodo)
      if (chave.first == g.emitente && chave.second == g.serie) soltas.push_back(nota);
    std::set<long long> presos;
    for (size_t i = 0; i < soltas.size(); i += 500) {
      std::vector<QVariant> v = valores;
      std::string marcas;
      for (size_t k = i; k < soltas.size() && k < i + 500; ++k) {
        marcas += marcas.empty() ? "?" : ", ?";
        v.push_back(soltas[k].numero);
      }
      QSqlQuery o = db.session().execBound(
          "select distinct NUMERO from nfe_dados where NFE_EMITENTE_ID = ? and MODELO = ? and " + series +
              " and NUMERO in (" + marcas + ") and coalesce(EMITIDA, '') not in " + sqlDasSituacoes({SituacaoNota::Gerada, SituacaoNota::Recusada}),
          v);
      while (o.next()) presos.insert(o.value(0).toLongLong());
    }
    for (const FaixaLivre::Nota& n : soltas)
      if (!presos.count(n.numero)) livres.push_back({n.numero, n.numero});
    // Adjacent numbers make one range; what an accepted voiding covers is no longer owed.
    std::sort(livres.begin(), livres.end(), [](const Intervalo& a, const Intervalo& b) { return a.de < b.de; });
    std::vector<Intervalo> juntos;
    for (const Intervalo& l : livres) {
      if (!juntos.empty() && l.de <= juntos.back().ate + 1)
        juntos.back().ate = std::max(juntos.back().ate, l.ate);
      else
        juntos.push_back(l);
    }
    // A number of the period is voided in its year or a later one.
    std::vector<Intervalo> inutilizados =
        inutilizacoesGuardadas(db, uf, cnpj, modelo, g.serie, inicio.year, std::max(fim.year, hoje.year));
    std::sort(inutilizados.begin(), inutilizados.end(),
              [](const Intervalo& a, const Intervalo& b) { return a.de < b.de; });
    for (const Intervalo& l : juntos) {
      long long de = l.de;
      for (const Intervalo& v : inutilizados) {
        if (v.ate < de) continue;
        if (v.de > l.ate) break;
        if (v.de > de) faixas.push_back({g.emitente, g.serie, de, v.de - 1, {}});
        de = std::max(de, v.ate + 1);
        if (de > l.ate) break;
      }
      if (de <= l.ate) faixas.push_back({g.emitente, g.serie, de, l.ate, {}});
    }
  }
  // Each range with the refused and never sent rows of the period in it.
  for (FaixaLivre& f : faixas)
    for (const auto& [chave, nota] : soltasDoPeriodo)
      if (chave.first == f.emitente && chave.second == f.serie && nota.numero >= f.de && nota.numero <= f.ate)
        f.notas.push_back(nota);
  return faixas;
}

std::string textoDaFaixa(const FaixaLivre& f) {
  std::string t = "Série " + std::to_string(f.serie) + ": " + std::to_string(f.de);
  if (f.ate != f.de) t += " a " + std::to_string(f.ate);
  std::vector<const FaixaLivre::Nota*> nunca, recusadas;
  for (const FaixaLivre::Nota& n : f.notas) (n.recusada ? recusadas : nunca).push_back(&n);
  std::vector<std::string> partes;
  if (!nunca.empty())
    partes.push_back((nunca.size() == 1 ? "nota nunca enviada nº " : "notas nunca enviadas nº ") + numeros(nunca));
  if (!recusadas.empty())
    partes.push_back((recusadas.size() == 1 ? "nota recusada nº " : "notas recusadas nº ") + numeros(recusadas));
  if (!partes.empty()) {
    t += " (" + partes[0];
    for (size_t i = 1; i < partes.size(); ++i) t += "; " + partes[i];
    t += ")";
  }
  return t;
}

}  // namespace frontend::vis
