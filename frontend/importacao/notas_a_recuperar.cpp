/*
 * Finds the NFC-e (model 65) that the authority or the XML archive knows and the database lacks,
 * warns about them, and records one from its XML. listar joins three sources: the log of occupied
 * numbers, archived XMLs without a note, and the last restore of each series. An entry with a key
 * is one known note; an entry without a key stands for an open range of a series from a number on.
 * aviso and recuperar both branch on that difference, so an empty key must never be used for
 * anything else.
 */
#include "frontend/importacao/notas_a_recuperar.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "app/dm_db.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/fiscal_context.h"
#include "frontend/importacao/arquivo_estacao.h"
#include "frontend/importacao/documento_autorizado.h"
#include "frontend/importacao/registro_nota_emitida.h"
#include "platform/text.h"

namespace frontend::notas_a_recuperar {

namespace fs = std::filesystem;

std::vector<NotaARecuperar> listar(DmDb& db) {
  // Keyed by access key, so a note found by both the log and the archive is listed once.
  std::map<std::string, NotaARecuperar> porChave;
  const auto anotar = [&](const std::string& chave, const std::string& origem) {
    // Counting from 0, the key holds the model at 20 and 21, the series at 22 to 24 and the number
    // at 25 to 33: "65", "001", "000001234" is series 1, number 1234. The length is tested first
    // because substr throws when it starts past the end.
    if (chave.size() != 44 || chave.substr(20, 2) != "65") return;
    // This creates a blank entry for a new key, which is why an empty chave below means the note
    // was not seen before.
    NotaARecuperar& n = porChave[chave];
    if (n.chave.empty()) {
      n.chave = chave;
      n.modelo = 65;
      n.serie = std::stoi(chave.substr(22, 3));
      n.numero = std::stoll(chave.substr(25, 9));
      n.origem = origem;
    } else if (origem == "sefaz") {
      // The authority's word outranks the archive's as the origin, whichever source is read first.
      n.origem = origem;
    }
  };
  QSqlQuery l = db.session().execBound(
      "select distinct l.CAMPOCHAR from arquivolog l where l.ACAO = ? and not exists "
      "(select 1 from nfe_dados d where d.CHAVENFE = l.CAMPOCHAR)",
      {QString::fromUtf8(kAcaoNumeroOcupado)});
  while (l.next()) anotar(platform::trim(l.value(0).toString().toStdString()), "sefaz");
  QSqlQuery x = db.session().query(
      "select x.CHAVE from nfe_xml x where x.TIPO = 'autorizada' and x.NFE_DADOS_ID is null and not exists "
      "(select 1 from nfe_dados d where d.CHAVENFE = x.CHAVE)");
  while (x.next()) {
    const std::string chave = x.value(0).toString().toStdString();
    anotar(chave, "arquivo");
    // anotar may have turned the key down; without this test, operator[] would add an entry with
    // no key, which the rest of the code takes for a restore.
    if (porChave.count(chave)) porChave[chave].documento = true;
  }
  std::vector<NotaARecuperar> r;
  for (auto& [chave, n] : porChave) {
    // Notes known from the log may still have their XML archived; only those not flagged yet cost
    // this extra look.
    if (!n.documento) n.documento = !arquivo::registros(db, chave, arquivo::Tipo::Autorizada).empty();
    r.push_back(n);
  }
  // The last restore of each series, while no authorised note of that series has gone past the
  // backup's last number: the notes after it, if any, are known only to the authority. The entry
  // starts after the notes already known of that series.
  std::vector<std::pair<int, long long>> restauradas;
  // The highest restore is picked for each series, not overall, so a series that the latest
  // restore did not record keeps its own earlier one.
  QSqlQuery rest = db.session().query(
      "select r.SERIE, r.ULTIMO_NUMERO from restauracao_registro r where r.MODELO = 65 and r.RESTAURACAO_ID = "
      "(select max(u.RESTAURACAO_ID) from restauracao_registro u where u.MODELO = 65 and u.SERIE = r.SERIE)");
  while (rest.next()) restauradas.emplace_back(rest.value(0).toInt(), rest.value(1).toLongLong());
  // The notes' issuers, one row each from the key of issuer, model, series and number: that key
  // then serves each series' search from the number after the backup's last, where a series
  // computed from the column would read every note of the shop.
  std::vector<QVariant> emitentes;
  // SQL's IN never matches NULL, so notes without an issuer are tracked apart and get their own
  // condition.
  bool semEmitente = false;
  if (!restauradas.empty()) {
    QSqlQuery e = db.session().query("select distinct d.NFE_EMITENTE_ID from nfe_dados d");
    while (e.next()) {
      if (e.value(0).isNull())
        semEmitente = true;
      else
        emitentes.push_back(QVariant(e.value(0).toLongLong()));
    }
  }
  for (const auto& [serie, ultimo] : restauradas) {
    bool passou = false;
    // No note is of series 0: one without series, or of series 0, is of series 1, as the
    // numbering counts it.
    if (serie != 0 && (semEmitente || !emitentes.empty())) {
      // Every "?" must be appended in the order its value is pushed. With issuers 3 and 5, some
      // notes without issuer and series 2, the text begins "(d.NFE_EMITENTE_ID in (?, ?) or
      // d.NFE_EMITENTE_ID is null) and d.MODELO = 65 and d.SERIE = ?", and the values begin 3, 5,
      // 2. The enclosing test ensures that the parentheses are not left empty.
      std::string sql = "select 1 from nfe_dados d where (";
      std::vector<QVariant> valores;
      if (!emitentes.empty()) {
        sql += "d.NFE_EMITENTE_ID in (";
        for (size_t i = 0; i < emitentes.size(); ++i) {
          sql += i ? ", ?" : "?";
          valores.push_back(emitentes[i]);
        }
        sql += ")";
      }
      if (semEmitente) sql += emitentes.empty() ? "d.NFE_EMITENTE_ID is null" : " or d.NFE_EMITENTE_ID is null";
      sql += ") and d.MODELO = 65 and ";
      if (serie == 1) {
        sql += "(d.SERIE is null or d.SERIE in (0, 1))";
      } else {
        sql += "d.SERIE = ?";
        valores.push_back(QVariant(serie));
      }
      // Notes logged as an occupied number or as recovered do not count as the series having moved
      // on; otherwise recovering one lost note would hide the warning about the rest.
      sql += " and d.NUMERO > ? and d.EMITIDA in ('S', 'C') and not exists (select 1 from arquivolog l where "
             "l.CAMPOCHAR = d.CHAVENFE and l.ACAO in (?, ?)) limit 1";
      valores.push_back(QVariant(ultimo));
      valores.push_back(QVariant(QString::fromUtf8(kAcaoNumeroOcupado)));
      valores.push_back(QVariant(QString::fromUtf8(kAcaoRecuperada)));
      QSqlQuery q = db.session().execBound(sql, valores);
      passou = q.next();
    }
    if (passou) continue;
    NotaARecuperar n;
    n.serie = serie;
    n.numero = ultimo + 1;
    // Ends one past the highest known number, whatever the order of the list: with the backup's
    // last at 120 and 121 and 125 known, the start goes 121, 122, 126.
    for (const NotaARecuperar& conhecida : r)
      if (!conhecida.chave.empty() && conhecida.serie == n.serie && conhecida.numero >= n.numero)
        n.numero = conhecida.numero + 1;
    n.origem = "restauracao";
    r.push_back(n);
  }
  // Needed because the map's order follows the whole key, which begins with state, date and
  // issuer; aviso takes the front of the list as the first note.
  std::sort(r.begin(), r.end(), [](const NotaARecuperar& a, const NotaARecuperar& b) {
    return std::tie(a.serie, a.numero) < std::tie(b.serie, b.numero);
  });
  return r;
}

std::string aviso(const std::vector<NotaARecuperar>& notas) {
  std::vector<const NotaARecuperar*> conhecidas, restauracoes;
  // The pointers refer to elements of `notas`, which has to outlive both lists.
  for (const NotaARecuperar& n : notas) (n.chave.empty() ? restauracoes : conhecidas).push_back(&n);
  // Restores are mentioned only when no single note is known, so the operator gets one message at
  // a time. Nothing in either list gives an empty text, which avisar takes as no message.
  if (conhecidas.empty()) {
    if (restauracoes.empty()) return {};
    const NotaARecuperar& a = *restauracoes.front();
    return "Depois da restauração do backup, a SEFAZ pode ter NFC-e a partir do nº " + std::to_string(a.numero) +
           ", série " + std::to_string(a.serie) + ", que não estão no banco de dados. Abra NFC-e → Notas a recuperar.";
  }
  const NotaARecuperar& a = *conhecidas.front();
  const std::string qual = "NFC-e nº " + std::to_string(a.numero) + ", série " + std::to_string(a.serie);
  const std::string quantas = conhecidas.size() == 1 ? "1 nota que não está no banco de dados (" + qual + ")"
                                                     : std::to_string(conhecidas.size()) +
                                                           " notas que não estão no banco de dados (a primeira: " +
                                                           qual + ")";
  return "A SEFAZ tem " + quantas + ". Abra NFC-e → Notas a recuperar.";
}

void avisar(DmDb& db, ::Ui& ui, const std::string& permissao) {
  // Users at any other level are turned away before the database is queried.
  if (niveis_acesso::nivel(permissao) != 1) return;
  std::string texto;
  // A failed search is only logged: the text stays empty and no message appears, so this notice
  // cannot interrupt whoever calls it.
  try {
    texto = aviso(listar(db));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "notas a recuperar: %s\n", e.what());
  }
  if (!texto.empty()) ui.message(texto, ::Ui::Icon::Warning);
}

std::string textoOrigem(const std::string& origem) {
  if (origem == "sefaz") return "SEFAZ (número ocupado)";
  if (origem == "arquivo") return "arquivo de uma estação";
  if (origem == "restauracao") return "restauração do backup";
  return origem;
}

Recuperacao recuperar(FiscalContext& fctx, const std::string& chave, const std::optional<fs::path>& arquivo) {
  NotaARecuperar nota;
  // Only the key is filled in. A restore's entry needs the other overload, since its series and
  // number decide which notes are accepted.
  nota.chave = chave;
  return recuperar(fctx, nota, arquivo);
}

// Works as a chain of checks in which each early return fills motivo, and recuperada is set only
// once the note is recorded. The order matters: the XML is checked first, then its key is compared
// with the entry, and only then is it loaded and registered.
Recuperacao recuperar(FiscalContext& fctx, const NotaARecuperar& entrada, const std::optional<fs::path>& arquivo) {
  DmDb& db = fctx.app.dmDb;
  const std::string& chave = entrada.chave;
  Recuperacao r;
  std::string xml;
  // A chosen file takes precedence over the archived XML, even for a known key.
  if (arquivo) {
    // Binary mode keeps the bytes as they are on disk, with no newline translation, before the
    // document is checked.
    std::ifstream in(*arquivo, std::ios::binary);
    if (!in) {
      r.motivo = "Não foi possível ler o arquivo " + arquivo->string() + ".";
      return r;
    }
    xml.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else if (chave.empty()) {
    r.motivo = "O banco de dados não sabe quais NFC-e a SEFAZ autorizou depois do backup restaurado: escolha o "
               "arquivo da nota.";
    return r;
  } else {
    std::optional<std::string> guardado;
    try {
      // Only a corrupt archive entry becomes a reason here; other exceptions go on to the caller.
      guardado = arquivo::lerAutorizada(db, chave);
    } catch (const arquivo::ArquivoCorrompido& e) {
      r.motivo = e.what();
      return r;
    }
    if (!guardado) {
      r.motivo = "O banco de dados não guarda o XML da nota " + chave + ": escolha o arquivo da nota.";
      return r;
    }
    xml = std::move(*guardado);
  }
  const auto conferencia = arquivo_estacao::conferenciaDaEstacao(fctx);
  // An archived XML goes through the same check as a chosen file. `conferencia` has to stay alive
  // during the call, which gets a plain pointer to its autoridade.
  const documento_autorizado::Resultado v =
      documento_autorizado::conferir(db, conferencia, xml, conferencia.autoridade.get());
  if (v.veredito != documento_autorizado::Veredito::Aceito) {
    r.motivo = v.motivo;
    return r;
  }
  const std::string& lida = v.documento.chave;
  const std::string daLida = lida.empty() ? std::string("?") : lida;
  if (v.documento.tipo != arquivo::Tipo::Autorizada || (!chave.empty() && lida != chave)) {
    r.motivo = "O arquivo escolhido é da nota " + daLida + ", não da nota " + chave + ". Nada foi registrado.";
    return r;
  }
  // A restore's entry takes a note of its series from its number on.
  if (chave.empty() && (lida.size() != 44 || lida.substr(20, 2) != "65" || std::stoi(lida.substr(22, 3)) != entrada.serie ||
                        std::stoll(lida.substr(25, 9)) < entrada.numero)) {
    // The length test comes first in the condition, so substr and the conversions are reached only
    // with 44 characters. For an entry of series 1 from 121, number 121 or 300 of that series
    // passes and 120 is refused.
    r.motivo = "O arquivo escolhido é da nota " + daLida + ", que não é uma NFC-e da série " +
               std::to_string(entrada.serie) + " a partir do nº " + std::to_string(entrada.numero) +
               ". Nada foi registrado.";
    return r;
  }
  ComponenteDaJanela janela = fctx.componentes.criar(JanelaFiscal::VisNFCe);
  if (!janela.componente) {
    r.motivo = janela.erro;
    return r;
  }
  fiscal::FyxoNFe& nfe = janela.componente->NFe();
  // Clearing first makes Items(0) below the note of this document and not one loaded earlier.
  nfe.NotasFiscais().Clear();
  nfe.NotasFiscais().LoadFromString(v.documento.xml);
  if (nfe.NotasFiscais().Count() == 0) {
    r.motivo = "O XML da nota " + chave + " não pôde ser lido.";
    return r;
  }
  // This refers into the component held by `janela`, so it is valid only while that stays alive
  // and its notes are not cleared.
  const fiscal::nfe::NFe& nota = nfe.NotasFiscais().Items(0).NFe();
  if (const std::string motivo = motivoParaNaoRegistrarNFCe(nota); !motivo.empty()) {
    r.motivo = motivo;
    return r;
  }
  std::optional<int> id;
  try {
    // The text stored is the one the note was just loaded from, so the record and its XML agree.
    id = registrarNFCeAutorizada(db, nota, QString::fromStdString(fctx.app.usuario.sUserID).toInt(),
                                 v.documento.xml);
  } catch (const std::exception& e) {
    // Another document of the key in the archive ("… já tem outro XML autorizado …"), a stored
    // one that cannot be read, or the server's refusal: nothing was recorded.
    r.motivo = e.what();
    return r;
  }
  if (!id) {
    r.motivo = RegistroNotaEmitida::kMsgJaExiste;
    return r;
  }
  // Set before the log is written, so a failure there does not report a recorded note as lost.
  r.recuperada = true;
  r.nfeDadosId = *id;
  r.numero = nota.Ide.nNF;
  // The recovery in the log: who recovered which note, and what tells it from a sale of this
  // database. The note stands recorded whatever happens here.
  try {
    const platform::DateTime agora = fctx.app.clock.now();
    // listar looks for this action in the log; without the entry, a recovered note past the
    // backup's last number could pass for an ordinary sale and end the series' restore warning.
    db.InsArquivoLog(kAcaoRecuperada,
                     "NFC-e nº " + std::to_string(r.numero) + ", série " + std::to_string(nota.Ide.serie) +
                         " recuperada " + (arquivo ? "do arquivo " + arquivo->filename().string() : std::string("do banco")),
                     v.documento.chave, QString::fromStdString(fctx.app.usuario.sUserID).toInt(), *id,
                     static_cast<double>(r.numero), 0, agora, agora);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "notas a recuperar: %s\n", e.what());
  }
  return r;
}

}  // namespace frontend::notas_a_recuperar
