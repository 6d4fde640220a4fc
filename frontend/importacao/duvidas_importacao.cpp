/*
 * Collects the doubts about an incoming note that the operator should see, and joins them into one
 * question. documentosDaEmpresa supplies the company's own numbers, duvidasDaNota tests a loaded
 * note against them, and perguntaDuvidas turns the resulting lines into text. Nothing is refused
 * here: an empty list means no doubt was found.
 */
#include "frontend/importacao/duvidas_importacao.h"

#include <QSqlQuery>

#include <algorithm>

#include "app/dm_db.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/nfe/nfe.h"
#include "fiscal/vocabulary/formatadores.h"
#include "platform/text.h"

namespace importacao {

std::vector<std::string> documentosDaEmpresa(DmDb& db) {
  std::vector<std::string> docs;
  QSqlQuery q = db.session().query("select CPF_CNPJ from emitente");
  while (q.next()) {
    // Reduced to digits because duvidasDaNota compares digits only; punctuation left in would make
    // every comparison fail.
    const std::string d = platform::onlyDigits(q.value(0).toString().toStdString());
    if (!d.empty()) docs.push_back(d);
  }
  return docs;
}

namespace {

// Eleven digits are formatted as a CPF and any other count as a CNPJ. The foreign id is used only
// when there are no digits: id X1 with name Ana gives "estrangeiro X1 Ana".
std::string destinatario(const fiscal::nfe::Dest& dest) {
  const std::string nome = platform::trim(dest.xNome);
  const std::string digitos = platform::onlyDigits(dest.CNPJCPF);
  std::string doc;
  if (!digitos.empty())
    doc = digitos.size() == 11 ? fiscal::FormatarCPF(digitos) : fiscal::FormatarCNPJ(digitos);
  else if (!platform::trim(dest.idEstrangeiro).empty())
    doc = "estrangeiro " + platform::trim(dest.idEstrangeiro);
  if (doc.empty() && nome.empty()) return "não informado";
  if (doc.empty()) return nome;
  return nome.empty() ? doc : doc + " " + nome;
}

// The layout version as the file writes it ("4.00", "3.10").
std::string versao(double v) { return platform::formatFixed(v, 2, '.'); }

}  // namespace

// The tests do not stop at the first doubt, so a note may bring up to four lines: recipient,
// model, version and signature.
std::vector<std::string> duvidasDaNota(fiscal::NotaFiscal& nf, const std::vector<std::string>& documentos) {
  const fiscal::nfe::NFe& nota = nf.NFe();
  std::vector<std::string> d;
  const std::string doDestinatario = platform::onlyDigits(nota.Dest.CNPJCPF);
  if (doDestinatario.empty() || std::find(documentos.begin(), documentos.end(), doDestinatario) == documentos.end())
    d.push_back("- não é destinada a esta empresa: destinatário " + destinatario(nota.Dest));
  if (nota.Ide.modelo == 65)
    d.push_back("- é uma NFC-e (modelo 65), não uma NF-e de compra");
  else if (nota.Ide.modelo != 55)
    d.push_back("- é do modelo " + std::to_string(nota.Ide.modelo));
  // Compared as text with two decimals, which avoids an exact comparison of doubles: 4.0 becomes
  // "4.00" and 3.1 becomes "3.10".
  if (versao(nota.infNFe.Versao) != "4.00")
    d.push_back("- está na versão " + versao(nota.infNFe.Versao) + " do leiaute (esperada 4.00)");
  // The raw text is searched too, so a signature from which no values were read goes on to
  // verification instead of being reported as absent.
  const bool assinada = !nota.signature.SignatureValue.empty() || !nota.signature.DigestValue.empty() ||
                        nf.XMLOriginal().find("Signature") != std::string::npos;
  if (!assinada)
    d.push_back("- não tem assinatura digital");
  else if (!nf.VerificarAssinatura())
    // The reference digest of infNFe and the signature value, checked with the certificate in the
    // note: a copy whose values were changed after signing fails here.
    d.push_back("- a assinatura digital não confere: o arquivo foi alterado depois de assinado");
  return d;
}

// Each doubt gets its own line between the fixed opening and closing. An empty list still gives
// both, so the caller should test for doubts before asking.
std::string perguntaDuvidas(const std::vector<std::string>& duvidas) {
  std::string t = kInicioDuvidas;
  for (const std::string& l : duvidas) t += "\r\n" + l;
  return t + "\r\n" + kFimDuvidas;
}

}  // namespace importacao
