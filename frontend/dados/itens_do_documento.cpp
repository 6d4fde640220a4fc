/*
 * Replaces the product names, codes and units of a note's items with those of its authorised
 * document. Both identificarPeloDocumento overloads first check the note's status, then take its
 * key to identificacaoDoDocumento, which loads the XML from the archive and parses it. Items are
 * matched by position alone, so the rows must come in document order. When no usable document is
 * found, the items keep what they were read with.
 */
#include "frontend/dados/itens_do_documento.h"

#include <QSqlQuery>
#include <QVariant>

#include <exception>

#include "app/dm_db.h"
#include "fiscal/nfe/nfe_r.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/dados/situacao_nota.h"
#include "platform/db/db_session.h"
#include "platform/text.h"

namespace frontend {

namespace {

// NULL becomes an empty text, which then fails the key's length test like any other missing key.
std::string texto(const QVariant& v) { return v.isNull() ? std::string() : v.toString().toStdString(); }

// The statuses of a note the authority authorised (a cancelled one was authorised first).
bool autorizada(const std::string& emitida) {
  const std::string e = platform::trim(emitida);
  return emitidaPelaSefaz(e);
}

}  // namespace

std::optional<std::vector<IdentificacaoVendida>> identificacaoDoDocumento(DmDb& db, const std::string& chave) {
  const std::string digitos = platform::trim(chave);
  // Spaces around the key are tolerated, but separators inside it are not; a malformed key never
  // reaches the archive.
  if (digitos.size() != 44 || platform::onlyDigits(digitos) != digitos) return std::nullopt;
  std::optional<std::string> xml;
  try {
    xml = arquivo::lerAutorizada(db, digitos);
  } catch (const arquivo::ArquivoCorrompido&) {
    // Just a corrupt archive entry counts as no document; other errors of the read, such as the
    // database's, go up to the caller.
    return std::nullopt;
  }
  if (!xml) return std::nullopt;
  fiscal::nfe::NFe nota;
  fiscal::nfe::NFeR leitor(nota);
  leitor.Leitor.setArquivo(std::move(*xml));
  try {
    if (!leitor.LerXml()) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // A document filed under another key than its own says nothing about this note.
  if (platform::onlyDigits(nota.infNFe.ID) != digitos) return std::nullopt;
  std::vector<IdentificacaoVendida> itens;
  itens.reserve(static_cast<size_t>(nota.Det.Count()));
  for (const auto& det : nota.Det) {
    const auto& p = det.Prod;
    itens.push_back({p.cProd, p.xProd, p.NCM, p.uCom, p.uTrib});
  }
  return itens;
}

std::optional<std::vector<IdentificacaoVendida>> identificacaoDaNota(DmDb& db, long long idnfe) {
  QSqlQuery q = db.session().execBound("select EMITIDA, CHAVENFE from nfe_dados where NFE_DADOS_ID = ?", {idnfe});
  if (!q.next() || !autorizada(texto(q.value(0)))) return std::nullopt;
  return identificacaoDoDocumento(db, texto(q.value(1)));
}

void identificarPeloDocumento(DmDb& db, long long idnfe, std::vector<ItemNota>& itens) {
  if (itens.empty()) return;
  const auto doc = identificacaoDaNota(db, idnfe);
  // With two rows and three document items no pairing by position can be trusted, so nothing is
  // changed, not even the first two.
  if (!doc || doc->size() != itens.size()) return;
  for (size_t i = 0; i < itens.size(); ++i) {
    const IdentificacaoVendida& v = (*doc)[i];
    ItemNota& it = itens[i];
    it.descricao = v.xProd;
    it.cprod = v.cProd;
    it.ncm = v.NCM;
    it.ucom = v.uCom;
    // An empty taxable unit takes the commercial one: uCom "UN" with no uTrib gives "UN" in both.
    it.utrib = v.uTrib.empty() ? v.uCom : v.uTrib;
  }
}

void identificarPeloDocumento(DmDb& db, std::vector<QSqlRecord>& linhas) {
  if (linhas.empty()) return;
  const QSqlRecord& primeira = linhas.front();
  // Status and key are read from the first row alone, so all the rows must belong to one note.
  if (!autorizada(texto(platform::db::valorDoCampo(primeira, "emitida")))) return;
  const auto doc = identificacaoDoDocumento(db, texto(platform::db::valorDoCampo(primeira, "chavenfe")));
  if (!doc || doc->size() != linhas.size()) return;
  for (size_t i = 0; i < linhas.size(); ++i) {
    const IdentificacaoVendida& v = (*doc)[i];
    QSqlRecord& r = linhas[i];
    r.setValue("prod_desc", QString::fromStdString(v.xProd));
    r.setValue("prod_cod", QString::fromStdString(v.cProd));
    r.setValue("prod_ncm", QString::fromStdString(v.NCM));
    r.setValue("prod_ucom", QString::fromStdString(v.uCom));
    r.setValue("prod_utrib", QString::fromStdString(v.uTrib.empty() ? v.uCom : v.uTrib));
  }
}

}  // namespace frontend
