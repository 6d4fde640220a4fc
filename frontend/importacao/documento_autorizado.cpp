/*
 * Decides whether an XML text may be stored as a fiscal document, and compares two authorised
 * notes for identity. conferir takes the cheap refusals first (size, DTD, parse), then branches on
 * the root element and fills one Resultado as it reads, so a refusal can still carry part of the
 * document. Only an authorised note that the database does not vouch for reaches the Autoridade;
 * its answer travels as a RespostaSefaz and is reduced to an Autorizacao for comparison with the
 * file. AutoridadeDaEstacao keeps its components and the first failure between calls, so one
 * object should serve a whole run.
 */
#include "frontend/importacao/documento_autorizado.h"

#include <QSqlQuery>
#include <QVariant>
#include <libxml/tree.h>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "app/dm_db.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/nfe/proc_nfe.h"
#include "fiscal/vocabulary/base64_dfe.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/leitor_xml.h"
#include "fiscal/vocabulary/texto_documento.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "fiscal/webservices/security/verificacao_nota.h"
#include "fiscal/webservices/services/web_services.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "platform/text.h"

namespace frontend::documento_autorizado {

namespace ws = fiscal::webservices;
using arquivo::Tipo;

namespace {

// A null node, an absent attribute and an empty one all give an empty string, so callers test only
// the value. xmlGetProp hands over an allocated copy, which must be released after it is copied
// into r; xmlFree accepts null.
std::string atributo(fiscal::LeitorXml::No no, const char* nome) {
  if (!no) return {};
  xmlChar* t = xmlGetProp(no, reinterpret_cast<const xmlChar*>(nome));
  std::string r = t ? reinterpret_cast<const char*>(t) : "";
  xmlFree(t);
  return r;
}

// For an element with a declared prefix, libxml keeps the prefix outside name, so a root written
// x:NFe compares as NFe.
std::string nomeLocal(fiscal::LeitorXml::No no) { return no && no->name ? reinterpret_cast<const char*>(no->name) : ""; }

// Gives -1 for text that is not a plain number, which matches none of the statuses tested here and
// fails the range tests. The limit of nine characters keeps std::stoi from overflowing: 999999999
// fits an int, while ten digits may not. A sign counts as a non-digit, so "-5" also gives -1.
int inteiro(const std::string& s) {
  const std::string t = platform::trim(s);
  if (t.size() > 9 || !fiscal::texto::somenteDigitos(t)) return -1;
  return std::stoi(t);
}

// A text without its trailing full stop and blanks, to sit inside a sentence.
std::string semPontoFinal(std::string s) {
  while (!s.empty() && (s.back() == '.' || s.back() == ' ' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
  // "Falha. \r\n" comes back as "Falha", and a text made only of stops and blanks comes back
  // empty.
  return s;
}

// The signature of the element named `inf` (infEvento, infInut) with the certificate it carries:
// empty when it verifies, else why not.
std::string motivoAssinatura(const std::string& xml, const char* inf) {
  // Exceptions become a reason here, so a broken signature ends as a refusal in conferir instead
  // of stopping the caller's run.
  try {
    ws::DFeSSL ssl;
    ssl.SetSSLCryptLib(fiscal::cryOpenSSL);
    ssl.SetSSLXmlSignLib(fiscal::xsLibXml2);
    std::string erro;
    if (ssl.VerificarAssinatura(xml, erro, inf)) return {};
    // Callers read an empty result as a verified signature, so a failed check that left erro empty
    // needs a text of its own.
    return erro.empty() ? "SignatureValue não confere com o certificado" : erro;
  } catch (const std::exception& e) {
    return e.what();
  }
}

// The fixed message loses its full stop so that the reason can follow it in brackets.
std::string assinaturaNaoConfere(const std::string& motivo) {
  return semPontoFinal(ws::kMsgAssinaturaNaoConfere) + " (" + motivo + ")";
}

// Whether the text is read in UTF-8 as it declares (no declaration, or one without another
// encoding): the hardened reader reads every text as UTF-8, so only then is its tree the one the
// signature check would read.
bool lidoComoDeclara(const std::string& xml) {
  // A UTF-8 byte order mark takes three bytes, so the declaration is looked for after it, at
  // offset 3 instead of 0.
  const size_t inicio = xml.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (xml.compare(inicio, 5, "<?xml") != 0) return true;
  const size_t fim = xml.find("?>", inicio);
  // A declaration that is never closed says nothing reliable about the encoding, so it counts as
  // not read as declared.
  if (fim == std::string::npos) return false;
  const std::string declaracao = platform::lower(xml.substr(inicio, fim - inicio));
  const size_t enc = declaracao.find("encoding");
  if (enc == std::string::npos) return true;
  const size_t aspa = declaracao.find_first_of("\"'", enc);
  if (aspa == std::string::npos) return false;
  return declaracao.compare(aspa + 1, 6, "utf-8") == 0 && aspa + 7 < declaracao.size() &&
         declaracao[aspa + 7] == declaracao[aspa];
}

// The shop's own records vouch for an authorised note: a row of the key authorised or cancelled
// under the same protocol number, and a signed version of the key with the same digest.
bool avalizadaPeloBanco(DmDb& db, const arquivo::Documento& d) {
  // Without a protocol number or a digest there is nothing to match. An empty number would
  // otherwise be compared with the trimmed column and could match a row whose protocol is blank.
  if (d.protocolo.empty() || d.digestValue.empty()) return false;
  QSqlQuery q = db.session().execBound(
      "select 1 from nfe_dados where CHAVENFE = ? and EMITIDA in ('S', 'C') and trim(PROTOCOLO) = ? limit 1",
      {QString::fromStdString(d.chave), QString::fromStdString(d.protocolo)});
  // The row settles only the protocol number; the digest still has to be found among the signed
  // versions in the archive below, so both records must agree with the file.
  if (!q.next()) return false;
  for (const arquivo::Registro& r : arquivo::registros(db, d.chave, Tipo::Assinada))
    if (platform::upper(platform::trim(r.digestValue)) == platform::upper(d.digestValue)) return true;
  return false;
}

// The file's NFe element, byte for byte, with the authority's protNFe, as an nfeProc. A note whose
// elements carry a prefix cannot be cut out of its file and keeps its file's protocol, which the
// caller found equal to the authority's in key, number, digest and status.
std::string comProtocoloDaSefaz(const std::string& xml, const RespostaSefaz& r) {
  fiscal::nfe::ProcNFe proc;
  proc.XML_NFe = xml;
  proc.XML_prot = r.xmlProtNFe;
  proc.Versao = "4.00";
  // With no protNFe from the authority, or when GerarXML fails, the input comes back unchanged, so
  // the caller has a document to store in either case.
  if (r.xmlProtNFe.empty() || !proc.GerarXML()) return xml;
  return proc.Gerador.ArquivoFormatoXML;
}

// The certificate of a note's signature: the issuer's own, from an authority the program trusts,
// valid when the note was issued. Empty when it is.
std::string motivoCertificado(const std::string& xml, const std::string& cnpj, const ws::ConfiancaCertificado& c) {
  // The message is returned only when confere() is false; the callers take any non-empty text as
  // the reason to refuse.
  const ws::VerificacaoCertificado cert = ws::VerificarCertificadoDaNota(xml, cnpj, c);
  return cert.confere() ? std::string() : cert.mensagem;
}

}  // namespace

// Checks in the order DTD, signature, certificate, and returns the first failure. Unlike conferir,
// which takes the CNPJ from the key, this holds the certificate to cnpjPrincipal, so a note of
// another of the shop's issuers is measured against the main one.
std::string assinaturaDaNota(const Emitentes& e, const std::string& xml) {
  if (declaraDtd(xml)) return kMsgDtd;
  // The reader is a temporary and its tree goes with it; only the result of the null test may
  // outlive this statement.
  const bool autorizada = fiscal::LeitorXml(xml).primeiro("protNFe") != nullptr;
  // A text without protNFe has no digVal to compare, so the digest taken from the document itself
  // is passed in its place.
  const ws::VerificacaoNota v = autorizada ? ws::VerificarNotaAutorizada(xml)
                                           : ws::VerificarNotaAutorizada(xml, arquivo::digestDoDocumento(xml));
  if (!v.confere) return ws::kMsgAssinaturaNaoConfere;
  return motivoCertificado(xml, e.cnpjPrincipal, {e.arquivoCA, true});
}

// The reason is stripped first so the sentence ends in one full stop: 217 with "Nota inexistente.
// " ends in "217 - Nota inexistente."
std::string mensagemSefazNaoConfirma(int cStat, const std::string& xMotivo) {
  return "A SEFAZ não confirma esta nota: " + std::to_string(cStat) + " - " + semPontoFinal(xMotivo) + ".";
}

std::string mensagemSefazInacessivel(const std::string& motivo) {
  return "Não foi possível consultar a SEFAZ: " + semPontoFinal(motivo) + ". A nota não foi resgatada.";
}

// A plain, case-sensitive search of the raw text, because it has to run before any parser sees it.
// The markers also count inside a comment or CDATA section, so such a file is refused too.
bool declaraDtd(const std::string& xml) {
  return xml.find("<!DOCTYPE") != std::string::npos || xml.find("<!ENTITY") != std::string::npos;
}

// The authority's number comes before the file's. Both are strings, so a call with them swapped
// would compile and tell the operator the reverse.
std::string mensagemOutroProtocolo(const std::string& chave, const std::string& daSefaz,
                                   const std::string& doArquivo) {
  return "A SEFAZ autorizou a chave " + chave + " com o protocolo " + daSefaz + ", e o arquivo traz o protocolo " +
         doArquivo + ": nada foi registrado.";
}

std::string mensagemOutroConteudo(const std::string& chave) {
  return "A SEFAZ guarda outro conteúdo para a chave " + chave +
         ": este arquivo foi alterado ou assinado de novo; nada foi registrado.";
}

std::string mensagemAConferir(const std::string& motivoConsulta) {
  return "Não foi possível consultar a SEFAZ: " + semPontoFinal(motivoConsulta) + "; o arquivo fica a conferir.";
}

Emitentes emitentesDoBanco(DmDb& db, const std::string& arquivoCA) {
  Emitentes c;
  c.arquivoCA = arquivoCA;
  // The order matters for the choice of cnpjPrincipal: the first row with digits is taken, and row
  // 1 replaces it whenever it has digits. Ids 0 and 1 give row 1; ids 2 and 3 give row 2; if row 1
  // is blank, the first usable row stands.
  QSqlQuery q = db.session().query("select NFE_EMITENTE_ID, CPF_CNPJ from emitente order by NFE_EMITENTE_ID");
  while (q.next()) {
    const std::string cnpj = platform::onlyDigits(q.value(1).toString().toStdString());
    // An issuer without digits is left out, as an empty entry in cnpjs would make a document with
    // no CNPJ look like the shop's own.
    if (cnpj.empty()) continue;
    if (q.value(0).toInt() == 1 || c.cnpjPrincipal.empty()) c.cnpjPrincipal = cnpj;
    c.cnpjs.push_back(cnpj);
  }
  return c;
}

// Only a reference is kept, so the factory must outlive this object.
AutoridadeDaEstacao::AutoridadeDaEstacao(FabricaComponenteFiscal& fabrica) : fabrica_(fabrica) {}
// Defined here, where ComponenteDaJanela is complete: the header only declares it, and the
// unique_ptr in the map needs the full type to delete it.
AutoridadeDaEstacao::~AutoridadeDaEstacao() = default;

RespostaSefaz AutoridadeDaEstacao::consultar(const std::string& chave) {
  // An authority that could not be reached is not asked again in this run: each file would wait
  // for the whole time-out.
  if (!inacessivel_.empty()) throw std::runtime_error(inacessivel_);
  try {
    return consultarNaSefaz(chave);
  } catch (const std::exception& e) {
    // The text is shared by all models and covers every std::exception, including a component that
    // could not be configured and an answer that could not be read. A failure on a key of model 55
    // therefore also stops later queries for model 65.
    inacessivel_ = e.what();
    throw;
  }
}

RespostaSefaz AutoridadeDaEstacao::consultarNaSefaz(const std::string& chave) {
  // The access key holds state (2), year and month (4) and CNPJ (14) before the model, so the
  // model is the two digits at offset 20. A key of another length is treated as model 65.
  const int modelo = chave.size() == 44 ? std::atoi(chave.substr(20, 2).c_str()) : 65;
  // A reference into the map, so the component made below is stored and reused by the next key of
  // the same model.
  auto& componente = componentes_[modelo];
  if (!componente)
    componente = std::make_unique<ComponenteDaJanela>(
        fabrica_.criar(modelo == 55 ? JanelaFiscal::VisNFe : JanelaFiscal::VisNFCe));
  // The holder stays in the map even when it has no component; its erro then serves as the reason
  // for the failure.
  if (!componente->componente) throw std::runtime_error(componente->erro);
  return consultarPelaChave(componente->componente->NFe(), chave);
}

RespostaSefaz consultarPelaChave(fiscal::FyxoNFe& nfe, const std::string& chave) {
  auto* servicos = dynamic_cast<ws::WebServices*>(nfe.WebServices());
  if (!servicos) throw std::runtime_error("serviços da SEFAZ não associados");
  // Asked by the key alone, nothing of the file sent: the answer is the authority's own word.
  nfe.NotasFiscais().Clear();
  // The key and the option must be set before ConsultaExecutar, and Consulta() is read only after
  // it.
  servicos->SetConsultaNFeChave(chave);
  servicos->SetConsultaExtrairEventos(false);
  servicos->ConsultaExecutar();
  const auto& c = servicos->Consulta();
  // A status of zero is treated as no answer and thrown, so conferir leaves the file to be checked
  // later instead of refusing it as unconfirmed.
  if (c.cStat() == 0) throw std::runtime_error("a resposta da SEFAZ não pôde ser lida");
  RespostaSefaz r;
  r.cStat = c.cStat();
  r.xMotivo = c.XMotivo();
  // The protocol's status is kept apart from the query's because conferir decides by this one and
  // uses the query's only in its message.
  r.cStatProtocolo = c.protNFe().cStat;
  r.chNFe = platform::onlyDigits(c.protNFe().chNFe);
  r.nProt = platform::trim(c.protNFe().nProt);
  r.digVal = platform::trim(c.protNFe().digVal);
  r.xmlProtNFe = c.XMLprotNFe();
  return r;
}

namespace {

// A Base64 text decoded, white space inside it ignored; empty when it is none.
std::string decodificado(const std::string& base64) {
  const auto d = fiscal::DecodeBase64(platform::trim(base64));
  // Undecodable text becomes empty, and mesmaAutorizacao rejects an empty digest, so two
  // unreadable digests never count as equal.
  return d ? *d : std::string();
}

}  // namespace

// Reads in steps and returns what it has at the first missing part, without an error. A signed
// note with no infProt thus yields its key and digest, with the protocol fields empty and cStat 0,
// which mesmaAutorizacao finds incomplete.
Autorizacao autorizacaoDe(const std::string& xml) {
  Autorizacao a;
  if (xml.empty() || xml.size() > arquivo::kTamanhoMaximo || declaraDtd(xml)) return a;
  const fiscal::LeitorXml l(xml);
  if (!l.ok()) return a;
  const auto nfe = l.primeiro("NFe");
  if (!nfe) return a;
  const std::string id = atributo(l.primeiro("infNFe", nfe), "Id");
  // 47 characters are the prefix NFe plus the 44 digits of the key; an Id of another shape leaves
  // chave empty.
  if (id.size() == 47 && id.compare(0, 3, "NFe") == 0) a.chave = id.substr(3);
  // The search is limited to the Signature inside this NFe, so a DigestValue elsewhere in the text
  // is not picked up.
  if (const auto assinatura = l.primeiro("Signature", nfe)) a.digest = decodificado(l.texto("DigestValue", assinatura));
  const auto prot = l.primeiro("infProt");
  if (!prot) return a;
  a.chaveProtocolo = platform::trim(l.texto("chNFe", prot));
  a.digVal = decodificado(l.texto("digVal", prot));
  a.nProt = platform::trim(l.texto("nProt", prot));
  a.cStat = inteiro(l.texto("cStat", prot));
  return a;
}

// The answer has one key and one digest, so each fills both the note's field and the protocol's.
// The equality tests inside mesmaAutorizacao then hold by construction, and the answer is judged
// on its key format, digest, number and status.
Autorizacao autorizacaoDe(const RespostaSefaz& r) {
  Autorizacao a;
  a.chave = a.chaveProtocolo = r.chNFe;
  a.digest = a.digVal = decodificado(r.digVal);
  a.nProt = r.nProt;
  a.cStat = r.cStatProtocolo;
  return a;
}

bool mesmaAutorizacao(const Autorizacao& a, const Autorizacao& b) {
  // Each side must be complete and consistent in itself before the two are compared; otherwise two
  // empty Autorizacao values would count as the same document.
  const auto inteira = [](const Autorizacao& x) {
    return x.chave.size() == 44 && fiscal::texto::somenteDigitos(x.chave) && x.chaveProtocolo == x.chave &&
           !x.digest.empty() && x.digVal == x.digest && !x.nProt.empty() && (x.cStat == 100 || x.cStat == 150);
  };
  // The statuses are not compared with each other: a file with 100 and an answer with 150 still
  // match when key, digest and number agree.
  return inteira(a) && inteira(b) && a.chave == b.chave && a.digest == b.digest && a.nProt == b.nProt;
}

// Two identical texts still give false when they cannot be read or carry no valid authorisation,
// so this is no general test of equality.
bool mesmoDocumento(const std::string& a, const std::string& b) {
  return mesmaAutorizacao(autorizacaoDe(a), autorizacaoDe(b));
}

// Each root type has its own branch, which ends in a return, and r starts as Recusado, so
// acceptance has to be set explicitly. A null autoridade is allowed: authorised notes are then
// accepted only when avalizadaPeloBanco vouches for them, and the others come back as AConferir.
Resultado conferir(DmDb& db, const Emitentes& e, const std::string& xml, Autoridade* autoridade) {
  Resultado r;
  arquivo::Documento& d = r.documento;
  // Returns a copy of r with whatever documento holds by then, so a refused note may already carry
  // its type, key and bytes. Callers must go by veredito and not by filled fields.
  const auto recusar = [&r](std::string motivo) {
    r.veredito = Veredito::Recusado;
    r.motivo = std::move(motivo);
    return r;
  };
  if (xml.empty()) return recusar("arquivo vazio");
  // The size in the message is fixed text; a change to kTamanhoMaximo has to be made here as well.
  if (xml.size() > arquivo::kTamanhoMaximo) return recusar("arquivo maior que o limite de 16 MB");
  // No document of the authority declares a DTD; one that does is hostile (entities) and refused
  // before any parsing.
  if (declaraDtd(xml)) return recusar(kMsgDtd);
  // This reader owns the tree, and the nodes taken from it below are valid only while it lives.
  const fiscal::LeitorXml l(xml);
  if (!l.ok()) return recusar("não é um XML bem formado (ilegível ou incompleto)");
  const std::string raiz = nomeLocal(l.raiz());
  d.xml = xml;
  const auto deOutroEmitente = [&e](const std::string& cnpj) {
    return std::find(e.cnpjs.begin(), e.cnpjs.end(), cnpj) == e.cnpjs.end();
  };
  const ws::ConfiancaCertificado confianca{e.arquivoCA, true};

  if (raiz == "nfeProc" || raiz == "NFe") {
    const bool autorizada = raiz == "nfeProc";
    d.tipo = autorizada ? Tipo::Autorizada : Tipo::Assinada;
    const std::string id = atributo(l.primeiro("infNFe"), "Id");
    if (id.size() != 47 || id.compare(0, 3, "NFe") != 0 || !fiscal::texto::somenteDigitos(id.substr(3)))
      return recusar("NF-e sem chave de acesso válida");
    d.chave = id.substr(3);
    if (!fiscal::ValidarChave(d.chave)) return recusar("chave de acesso com dígito verificador inválido");
    // The issuer's CNPJ is the 14 digits at offset 6 of the key, after state, year and month. It
    // is checked against the shop's issuers here and against the certificate further down, which
    // ties the signer to the key.
    const std::string cnpjChave = d.chave.substr(6, 14);
    if (deOutroEmitente(cnpjChave)) return recusar("documento de outro emitente (CNPJ " + cnpjChave + ")");
    d.digestValue = platform::trim(l.texto("DigestValue"));
    if (autorizada) {
      const auto prot = l.primeiro("infProt");
      if (!prot) return recusar("nfeProc sem protocolo de autorização");
      // The protocol must name the key of this note; otherwise a genuine authorisation of another
      // note could be attached to it.
      if (platform::onlyDigits(l.texto("chNFe", prot)) != d.chave) return recusar("o protocolo é de outra chave");
      const int cStat = inteiro(l.texto("cStat", prot));
      if (cStat != 100 && cStat != 150)
        return recusar("o protocolo não autoriza a nota (cStat " + l.texto("cStat", prot) + ")");
      d.protocolo = platform::trim(l.texto("nProt", prot));
    }
    // The signature is checked on the tree read above when it is the same one, so a note of
    // hundreds of items is parsed once.
    const std::string_view digValNota = autorizada ? std::string_view() : std::string_view(d.digestValue);
    const ws::VerificacaoNota v = lidoComoDeclara(xml) ? ws::VerificarNotaAutorizada(l.raiz()->doc, digValNota)
                                                       : ws::VerificarNotaAutorizada(xml, digValNota);
    if (!v.confere) return recusar(ws::kMsgAssinaturaNaoConfere);
    if (const std::string m = motivoCertificado(xml, cnpjChave, confianca); !m.empty()) return recusar(m);
    // Signature and certificate have already passed here, so the shop's records can spare the
    // query but not those checks. A merely signed note claims no authorisation and is accepted
    // without one.
    if (!autorizada || avalizadaPeloBanco(db, d)) {
      r.veredito = Veredito::Aceito;
      return r;
    }
    // The authority decides.
    const auto aConferir = [&r](std::string motivo) {
      r.veredito = Veredito::AConferir;
      // Kept without its full stop so that a caller can place the reason inside its own sentence;
      // motivo is the ready-made one.
      r.motivoConsulta = semPontoFinal(std::move(motivo));
      r.motivo = mensagemAConferir(r.motivoConsulta);
      return r;
    };
    if (!autoridade) return aConferir("a SEFAZ não é consultada nesta leitura");
    RespostaSefaz s;
    try {
      // Set before the call, so it is also true when the query throws: it records that the
      // authority was asked, not that it answered.
      r.consultada = true;
      s = autoridade->consultar(d.chave);
    } catch (const std::exception& ex) {
      return aConferir(ex.what());
    }
    // The protocol's status decides: a query status of 101 with a protocol status of 100 for this
    // key passes, while an answer without a protocol leaves 0 and is refused.
    if ((s.cStatProtocolo != 100 && s.cStatProtocolo != 150) || s.chNFe != d.chave)
      return recusar(mensagemSefazNaoConfirma(s.cStat, s.xMotivo));
    // The digests are compared as decoded bytes, against the one the signature check returned and
    // not the text in the file. A digVal that cannot be decoded counts as other content.
    const auto digVal = fiscal::DecodeBase64(s.digVal);
    if (!digVal || *digVal != v.digest) return recusar(mensagemOutroConteudo(d.chave));
    // The cancellation carries the authorisation's number: a file with another one is not the
    // authority's document, whatever else it holds.
    if (s.nProt != d.protocolo) return recusar(mensagemOutroProtocolo(d.chave, s.nProt, d.protocolo));
    // The station's own file, as it is, when its authorisation is the authority's; a file whose
    // protNFe says otherwise (another digVal, a status not 100/150) gets the authority's.
    if (!mesmaAutorizacao(autorizacaoDe(xml), autorizacaoDe(s))) d.xml = comProtocoloDaSefaz(xml, s);
    d.protocolo = s.nProt;
    r.veredito = Veredito::Aceito;
    return r;
  }

  if (raiz == "procEventoNFe") {
    d.tipo = Tipo::Evento;
    // Both evento and retEvento contain an infEvento, so each is searched under its own parent; a
    // search from the root could take one for the other.
    const auto evento = l.primeiro("evento");
    const auto inf = evento ? l.primeiro("infEvento", evento) : nullptr;
    const auto ret = l.primeiro("retEvento");
    const auto infRet = ret ? l.primeiro("infEvento", ret) : nullptr;
    if (!inf || !infRet) return recusar("procEventoNFe sem o evento ou sem o retorno da SEFAZ");
    d.chave = platform::trim(l.texto("chNFe", inf));
    if (d.chave.size() != 44 || !fiscal::texto::somenteDigitos(d.chave))
      return recusar("evento sem chave de acesso válida");
    d.tpEvento = inteiro(l.texto("tpEvento", inf));
    d.nSeqEvento = inteiro(l.texto("nSeqEvento", inf));
    // Text that is not a number arrives as -1, so this refuses unreadable values along with zero.
    if (d.tpEvento <= 0 || d.nSeqEvento <= 0) return recusar("evento sem tipo ou sequência");
    const std::string cnpj = platform::onlyDigits(l.texto("CNPJ", inf));
    // The CNPJ in the event must be one of the shop's and also the one in the note's key, so one
    // of its issuers cannot bring an event on another's note.
    if (deOutroEmitente(cnpj) || d.chave.substr(6, 14) != cnpj)
      return recusar("documento de outro emitente (CNPJ " + cnpj + ")");
    const int cStat = inteiro(l.texto("cStat", infRet));
    if (cStat != 135 && cStat != 136 && cStat != 155)
      return recusar("o retorno da SEFAZ não registra o evento (cStat " + l.texto("cStat", infRet) + ")");
    if (platform::onlyDigits(l.texto("chNFe", infRet)) != d.chave) return recusar("o retorno é de outra chave");
    d.protocolo = platform::trim(l.texto("nProt", infRet));
    if (const std::string m = motivoAssinatura(xml, "infEvento"); !m.empty()) return recusar(assinaturaNaoConfere(m));
    // The certificate is judged at the event's own time, dhEvento, so one that has expired since
    // then does not invalidate an old event.
    const ws::VerificacaoCertificado cert =
        ws::VerificarCertificadoDoDocumento(xml, "evento", cnpj, l.texto("dhEvento", inf), confianca);
    if (!cert.confere()) return recusar(cert.mensagem);
    d.digestValue = platform::trim(l.texto("DigestValue"));
    r.veredito = Veredito::Aceito;
    return r;
  }

  // The voiding's schema names its root ProcInutNFe; older files wrote procInutNFe.
  if (raiz == "procInutNFe" || raiz == "ProcInutNFe") {
    d.tipo = Tipo::Inutilizacao;
    // The request and the return each have an infInut, so again each is looked up under its
    // parent.
    const auto inut = l.primeiro("inutNFe");
    const auto inf = inut ? l.primeiro("infInut", inut) : nullptr;
    const auto ret = l.primeiro("retInutNFe");
    const auto infRet = ret ? l.primeiro("infInut", ret) : nullptr;
    if (!inf || !infRet) return recusar("procInutNFe sem o pedido ou sem o retorno da SEFAZ");
    const std::string id = atributo(inf, "Id");
    // 43 characters are the prefix ID plus 41 digits: state (2), year (2), CNPJ (14), model (2),
    // series (3) and the two ends of the range (9 each). These digits serve as the document's
    // chave, which is therefore shorter than a note's.
    if (id.size() != 43 || id.compare(0, 2, "ID") != 0 || !fiscal::texto::somenteDigitos(id.substr(2)))
      return recusar("inutilização sem Id válido");
    d.chave = id.substr(2);
    const std::string cnpj = platform::onlyDigits(l.texto("CNPJ", inf));
    // The CNPJ starts at offset 4 here and not at 6 as in an access key, because this Id has a
    // year but no month.
    if (deOutroEmitente(cnpj) || d.chave.substr(4, 14) != cnpj)
      return recusar("documento de outro emitente (CNPJ " + cnpj + ")");
    const int cStat = inteiro(l.texto("cStat", infRet));
    if (cStat != 102)
      return recusar("o retorno da SEFAZ não homologa a inutilização (cStat " + l.texto("cStat", infRet) + ")");
    d.protocolo = platform::trim(l.texto("nProt", infRet));
    if (const std::string m = motivoAssinatura(xml, "infInut"); !m.empty()) return recusar(assinaturaNaoConfere(m));
    // The time used for the certificate is dhRecbto from the authority's return, whereas an event
    // uses the time in its own request.
    const ws::VerificacaoCertificado cert =
        ws::VerificarCertificadoDoDocumento(xml, "inutNFe", cnpj, l.texto("dhRecbto", infRet), confianca);
    if (!cert.confere()) return recusar(cert.mensagem);
    d.digestValue = platform::trim(l.texto("DigestValue"));
    r.modelo = inteiro(l.texto("mod", inf));
    r.serie = inteiro(l.texto("serie", inf));
    r.nNFIni = inteiro(l.texto("nNFIni", inf));
    r.nNFFin = inteiro(l.texto("nNFFin", inf));
    // Series 0 is valid and a range may be one number, such as 10 to 10; 10 to 9 or a start at 0
    // is refused. The fields are filled before this test, so a refused result may hold -1 in them.
    if (r.modelo < 0 || r.serie < 0 || r.nNFIni <= 0 || r.nNFFin < r.nNFIni)
      return recusar("inutilização sem modelo, série ou faixa válidos");
    r.veredito = Veredito::Aceito;
    return r;
  }
  // An unknown root is named in the message, with a question mark when it has no name.
  return recusar("não é uma NF-e, um evento nem uma inutilização (" + (raiz.empty() ? "?" : raiz) + ")");
}

}  // namespace frontend::documento_autorizado
