#include "fiscal/webservices/security/dfe_ssl_xml_sign_lib_xml2.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <stdexcept>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "fiscal/nfe/validador_schema.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/xml_dfe.h"
#include "fiscal/vocabulary/base64_dfe.h"
#include "fiscal/webservices/security/hexa.h"
#include "fiscal/webservices/security/c14n_subconjunto.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "fiscal/webservices/security/escritor_xml.h"
#include "platform/codepage.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace {

constexpr const char* kXmlDSig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* kDeclaracaoUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr const char* kFalhaParse = "Erro: Falha ao interpretar o XML \"xmlParseDoc\"";

struct LiberaDoc {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Documento = std::unique_ptr<xmlDoc, LiberaDoc>;

// No entity expansion, no DTD, nothing from the network; errors are kept, not printed.
Documento lerDocumento(std::string_view xml) {
  if (xml.size() > static_cast<size_t>(INT_MAX)) return nullptr;
  xmlResetLastError();
  return Documento(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT));
}

std::string TentaPegarMensagemErroDetalhada(const std::string& msg) {
  const xmlError* e = xmlGetLastError();
  if (!e || e->code == XML_ERR_OK) return msg;
  std::string r = msg + " --> " + std::to_string(e->code);
  if (e->message) r += std::string(" - ") + e->message;
  return r;
}

std::string_view nomeLocal(std::string_view nome) {
  const size_t p = nome.find(':');
  return p == std::string_view::npos ? nome : nome.substr(p + 1);
}

bool encontrado(const xmlNode* no, std::string_view nome, const char* ns) {
  if (no->type != XML_ELEMENT_NODE || nome != reinterpret_cast<const char*>(no->name)) return false;
  if (!ns) return true;
  return no->ns && no->ns->href && std::strcmp(reinterpret_cast<const char*>(no->ns->href), ns) == 0;
}

// The node itself or its first match in depth-first, pre-order.
xmlNode* procurar(xmlNode* no, std::string_view nome, const char* ns = nullptr) {
  if (!no) return nullptr;
  nome = nomeLocal(nome);
  if (platform::trimmed(nome).empty() || encontrado(no, nome, ns)) return no;
  xmlNode* atual = no->children;
  while (atual && atual != no) {
    if (encontrado(atual, nome, ns)) return atual;
    if (atual->type == XML_ELEMENT_NODE && atual->children) {
      atual = atual->children;
      continue;
    }
    while (atual != no && !atual->next) atual = atual->parent;
    if (atual == no) break;
    atual = atual->next;
  }
  return nullptr;
}

xmlNode* acharAssinatura(xmlDoc* doc, std::string_view infElement) {
  xmlNode* raiz = xmlDocGetRootElement(doc);
  if (!raiz) return nullptr;
  xmlNode* inf = procurar(raiz, infElement);
  xmlNode* pai = inf && inf->parent && inf->parent->type == XML_ELEMENT_NODE ? inf->parent : nullptr;
  if (pai)
    for (xmlNode* c = pai->last; c && c != inf; c = c->prev)
      if (encontrado(c, "Signature", kXmlDSig)) return c;
  if (inf)
    for (xmlNode* c = inf->next; c; c = c->next)
      if (encontrado(c, "Signature", kXmlDSig)) return c;
  if (raiz->last && encontrado(raiz->last, "Signature", kXmlDSig)) return raiz->last;
  for (xmlNode* c = raiz->next; c; c = c->next)
    if (encontrado(c, "Signature", kXmlDSig)) return c;
  return nullptr;
}

int anexar(void* contexto, const char* buffer, int tamanho) {
  static_cast<std::string*>(contexto)->append(buffer, static_cast<size_t>(tamanho));
  return tamanho;
}

// Canonical XML 1.0 without comments of the element taken as a document subset (the namespaces in
// scope rendered on it), or of the whole document when the element is none or the root.
std::string canonico(xmlDoc* doc, xmlNode* no, size_t reserva = 4096) {
  if (no && no != xmlDocGetRootElement(doc)) return CanonicoSubconjunto(no, reserva);
  std::string saida;
  xmlOutputBuffer* buf = xmlOutputBufferCreateIO(anexar, nullptr, &saida, nullptr);
  if (!buf) throw EFyxoDFeException("Erro ao aplicar transformação C14N");
  const int r = xmlC14NExecute(doc, nullptr, nullptr, XML_C14N_1_0, nullptr, 0, buf);
  const int fechado = xmlOutputBufferClose(buf);
  if (r < 0 || fechado < 0 || saida.empty()) throw EFyxoDFeException("Erro ao aplicar transformação C14N");
  return saida;
}

std::string canonicoPorNome(xmlDoc* doc, std::string_view nome, size_t reserva = 4096) {
  if (nomeLocal(nome).empty()) return canonico(doc, nullptr);
  xmlNode* raiz = xmlDocGetRootElement(doc);
  if (!raiz) throw EFyxoDFeException("Erro: Falha ao localizar o nó Raiz");
  xmlNode* no = procurar(raiz, nome);
  if (!no) throw EFyxoDFeException("Erro: Falha ao localizar o nó de Assinatura");
  return canonico(doc, no, reserva);
}

bool declaraUtf8(std::string_view xml) {
  const std::string inicio = platform::lower(xml.substr(0, 50));
  const size_t enc = inicio.find("encoding");
  return enc != std::string::npos && inicio.find("utf-8", enc) != std::string::npos;
}

// The first XML declaration ("<?" to the next "?>"), as position and length.
std::pair<size_t, size_t> declaracao(std::string_view xml) {
  const size_t p = xml.find("<?");
  if (p == std::string_view::npos) return {std::string_view::npos, 0};
  const size_t f = xml.find("?>", p);
  if (f == std::string_view::npos) return {std::string_view::npos, 0};
  return {p, f + 2 - p};
}

// The encoding a declaration names; empty when none.
std::string codificacaoDeclarada(std::string_view decl) {
  const size_t e = decl.find("encoding");
  if (e == std::string_view::npos) return {};
  const size_t a = decl.find_first_of("\"'", e);
  if (a == std::string_view::npos) return {};
  const size_t f = decl.find(decl[a], a + 1);
  if (f == std::string_view::npos) return {};
  return std::string(decl.substr(a + 1, f - a - 1));
}

bool temQuebras(std::string_view s) {
  return std::memchr(s.data(), '\n', s.size()) || std::memchr(s.data(), '\r', s.size());
}

// Line breaks are few in a note (the writer puts one after the declaration and one after the
// root): the text between them is moved in blocks instead of character by character.
void removerQuebras(std::string& s) {
  const auto proxima = [&s](size_t de) {
    const char* inicio = s.data() + de;
    const size_t n = s.size() - de;
    // A search of n bytes, not a string: no terminator is read or written.
    const void* lf = std::memchr(inicio, '\n', n);  // NOLINT(bugprone-not-null-terminated-result)
    const void* cr = std::memchr(inicio, '\r', n);  // NOLINT(bugprone-not-null-terminated-result)
    const char* p = static_cast<const char*>(!lf ? cr : !cr ? lf : std::min(lf, cr));
    return p ? static_cast<size_t>(p - s.data()) : s.size();
  };
  size_t escrito = proxima(0);
  size_t lido = escrito;
  while (lido < s.size()) {
    while (lido < s.size() && (s[lido] == '\r' || s[lido] == '\n')) ++lido;
    const size_t fim = proxima(lido);
    if (lido != escrito) std::memmove(s.data() + escrito, s.data() + lido, fim - lido);
    escrito += fim - lido;
    lido = fim;
  }
  s.resize(escrito);
}

// The document text in UTF-8 behind a UTF-8 declaration, without line breaks: the digest then
// covers exactly what the one-line result holds.
std::string textoDeTrabalho(const std::string& ConteudoXML) {
  std::string texto;
  if (declaraUtf8(ConteudoXML)) {
    texto = ConteudoXML;
  } else {
    // A declaration counts only when nothing but blanks comes before it: it is looked for there
    // only, not through the whole note.
    const size_t primeiro = ConteudoXML.find_first_not_of(' ');
    const auto [p, n] = primeiro != std::string::npos && ConteudoXML.compare(primeiro, 2, "<?") == 0
                            ? declaracao(ConteudoXML)
                            : std::pair<size_t, size_t>{std::string::npos, 0};
    std::string corpo = ConteudoXML;
    std::string codificacao;
    if (p != std::string::npos && ConteudoXML.compare(0, p, std::string(p, ' ')) == 0) {
      codificacao = codificacaoDeclarada(std::string_view(ConteudoXML).substr(p, n));
      corpo.erase(p, n);
    }
    if (!codificacao.empty()) {
      try {
        corpo = platform::convertCodePage(corpo, codificacao.c_str(), "UTF-8");
      } catch (const std::exception&) {
        throw EFyxoDFeException("Erro: Codificação \"" + codificacao + "\" do XML não suportada");
      }
    }
    texto = kDeclaracaoUtf8 + corpo;
  }
  removerQuebras(texto);
  return texto;
}

void definirConteudo(xmlNode* assinatura, const char* nome, const std::string& valor) {
  xmlNode* no = procurar(assinatura, nome, kXmlDSig);
  if (!no) throw EFyxoDFeException(std::string("Node ") + nome + " não encontrado");
  xmlNodeSetContent(no, reinterpret_cast<const xmlChar*>(valor.c_str()));
}

std::string conteudo(xmlNode* no) {
  if (!no) return {};
  xmlChar* c = xmlNodeGetContent(no);
  std::string r = c ? reinterpret_cast<const char*>(c) : "";
  xmlFree(c);
  return r;
}

std::string escreverDocumento(xmlDoc* doc) {
  if (auto rapido = EscreverDocumentoUtf8(doc)) return std::move(*rapido);
  std::string saida;
  xmlSaveCtxt* ctx = xmlSaveToIO(anexar, nullptr, &saida, "UTF-8", XML_SAVE_NO_EMPTY);
  if (!ctx) throw EFyxoDFeException("Erro ao gravar o XML assinado");
  const long r = xmlSaveDoc(ctx, doc);
  if (xmlSaveClose(ctx) < 0 || r < 0) throw EFyxoDFeException("Erro ao gravar o XML assinado");
  return saida;
}

// Signing a note builds its tree (about a megabyte for 50 items) and drops it. With glibc's
// defaults the freed top of the heap goes back to the system after each note and is faulted in
// again for the next one, a quarter of the time of signing it; keeping up to 32 MB free in the heap
// (and taking blocks under 4 MB from it rather than mapping each) makes a batch of notes reuse the
// same memory.
void manterMemoriaEntreNotas() {
#if defined(__GLIBC__)
  static std::once_flag uma;
  std::call_once(uma, [] {
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
  });
#endif
}

}  // namespace

DFeSSLXmlSignLibXml2::DFeSSLXmlSignLibXml2(DFeSSL& ADFeSSL) : DFeSSLXmlSignClass(ADFeSSL) {
  xmlInitParser();
  manterMemoriaEntreNotas();
}

DFeSSLXmlSignLibXml2::~DFeSSLXmlSignLibXml2() {
  xmlFreeDoc(ultimoAssinado_);
  xmlFreeDoc(modelo_);
}

std::string DFeSSLXmlSignLibXml2::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                                          const std::string& infElement, const std::string&, const std::string&,
                                          const std::string& IdSignature, const std::string& IdAttr,
                                          const std::string& IdSignatureValue) {
  const bool utf8 = declaraUtf8(ConteudoXML);
  // A note as the writer makes it (UTF-8, one line) is read as it is, without a working copy.
  std::string copia;
  std::string_view texto = ConteudoXML;
  if (!utf8 || temQuebras(ConteudoXML)) {
    copia = textoDeTrabalho(ConteudoXML);
    texto = copia;
  }
  const std::string URI = EncontrarURI(texto, docElement, IdAttr);

  // The previous note's tree goes first: the new one is built in the memory it leaves.
  xmlFreeDoc(ultimoAssinado_);
  ultimoAssinado_ = nullptr;
  ultimoTexto_.clear();
  Documento doc = lerDocumento(texto);
  if (!doc) throw EFyxoDFeException(TentaPegarMensagemErroDetalhada(kFalhaParse));
  if (xmlNode* antiga = acharAssinatura(doc.get(), infElement)) {
    xmlUnlinkNode(antiga);
    xmlFreeNode(antiga);
  }
  // The text read is most often what the tree would be written as: then the signed text is that
  // text with the old signature left out and the new one put in, and the signed element's canonical
  // form is read from it, without writing or walking the whole tree again.
  std::string_view nomeAlvo = nomeLocal(docElement);
  if (platform::trimmed(nomeAlvo).empty()) nomeAlvo = {};
  const std::string_view nomeInf = nomeLocal(infElement);
  std::optional<TextoEscrito> lido = LerTextoComoEscrito(texto, nomeAlvo, nomeInf, utf8, 4096);
  std::optional<std::string> entradaDoTexto;
  if (lido && !URI.empty() && !platform::trimmed(nomeInf).empty() && lido->infInicio != std::string::npos &&
      lido->infFim != std::string::npos)
    entradaDoTexto = CanonicoDoEscrito(
        std::string_view(lido->texto).substr(lido->infInicio, lido->infFim - lido->infInicio), lido->nsInf);
  // The signed element is most of the note: its canonical form gets the note's size up front.
  const std::string entrada = entradaDoTexto ? std::move(*entradaDoTexto)
                              : URI.empty()  ? canonico(doc.get(), nullptr)
                                             : canonicoPorNome(doc.get(), infElement, texto.size());

  // A reference of plain characters reads into the attribute as written: then the template kept for
  // these options serves, with the reference set on the copy. Any other is read with its template.
  const bool uriSimples = URI.find_first_of("<>&\"'\t\r\n") == std::string::npos;
  Documento docModelo;
  xmlDoc* modelo = nullptr;
  if (uriSimples) {
    std::string chave = SignatureElement("", true, IdSignature, FpDFeSSL.SSLDgst, IdSignatureValue);
    if (!modelo_ || chave != chaveModelo_) {
      Documento lidoModelo = lerDocumento(chave);
      if (!lidoModelo) throw EFyxoDFeException(TentaPegarMensagemErroDetalhada(kFalhaParse));
      xmlFreeDoc(modelo_);
      modelo_ = lidoModelo.release();
      chaveModelo_ = std::move(chave);
    }
    modelo = modelo_;
  } else {
    docModelo = lerDocumento(SignatureElement(URI, true, IdSignature, FpDFeSSL.SSLDgst, IdSignatureValue));
    if (!docModelo) throw EFyxoDFeException(TentaPegarMensagemErroDetalhada(kFalhaParse));
    modelo = docModelo.get();
  }
  xmlNode* raiz = xmlDocGetRootElement(doc.get());
  xmlNode* alvo = nomeLocal(docElement).empty() ? raiz : procurar(raiz, docElement);
  if (!alvo) throw EFyxoDFeException("Nenhum elemento encontrado");
  xmlNode* assinatura = xmlDocCopyNode(xmlDocGetRootElement(modelo), doc.get(), 1);
  if (!assinatura || !xmlAddChild(alvo, assinatura)) {
    xmlFreeNode(assinatura);
    throw EFyxoDFeException("Nenhum elemento encontrado");
  }
  if (uriSimples && !URI.empty()) {
    xmlNode* referencia = procurar(assinatura, "Reference", kXmlDSig);
    if (!referencia) throw EFyxoDFeException("Node Reference não encontrado");
    xmlSetProp(referencia, reinterpret_cast<const xmlChar*>("URI"), reinterpret_cast<const xmlChar*>(("#" + URI).c_str()));
  }

  definirConteudo(assinatura, "DigestValue", FpDFeSSL.CalcHash(entrada, FpDFeSSL.SSLDgst, outBase64, false));
  xmlNode* signedInfo = procurar(assinatura, "SignedInfo", kXmlDSig);
  if (!signedInfo) throw EFyxoDFeException("Node SignedInfo não encontrado");
  const std::string valor = FpDFeSSL.CalcHash(canonico(doc.get(), signedInfo), FpDFeSSL.SSLDgst, outBase64, true);
  definirConteudo(assinatura, "SignatureValue", valor);
  definirConteudo(assinatura, "X509Certificate", FpDFeSSL.DadosCertificado().DERBase64);

  std::optional<std::string> resultado;
  std::optional<std::string> textoAssinatura;
  if (lido) textoAssinatura = EscreverElementoUtf8(assinatura);
  if (textoAssinatura) {
    removerQuebras(*textoAssinatura);
    resultado = std::move(lido->texto);
    resultado->insert(lido->assinatura, *textoAssinatura);
  } else {
    resultado = escreverDocumento(doc.get());
    if (!utf8) {
      const auto [p, n] = declaracao(*resultado);
      if (p != std::string::npos) resultado->erase(p, n);
    }
    removerQuebras(*resultado);
  }

  ultimoAssinado_ = doc.release();
  ultimoTexto_ = *resultado;
  return std::move(*resultado);
}

const nfe::ValidadorSchema* DFeSSLXmlSignLibXml2::Schema(const std::string& ArqSchema, std::string& MsgErro) {
  std::error_code ec;
  const auto alteracao = std::filesystem::last_write_time(ArqSchema, ec);
  auto it = schemas_.find(ArqSchema);
  if (it != schemas_.end() && !ec && it->second.alteracao == alteracao) return it->second.schema.get();
  if (it != schemas_.end()) schemas_.erase(it);
  xmlResetLastError();
  try {
    auto schema = std::make_unique<nfe::ValidadorSchema>(ArqSchema);
    const nfe::ValidadorSchema* r = schema.get();
    if (!ec) schemas_[ArqSchema] = SchemaGuardado{alteracao, std::move(schema)};
    else
      schemas_[ArqSchema] = SchemaGuardado{{}, std::move(schema)};
    return r;
  } catch (const EFyxoDFeException&) {
    MsgErro = TentaPegarMensagemErroDetalhada("Erro: Schema inválido");
    return nullptr;
  }
}

bool DFeSSLXmlSignLibXml2::Validar(const std::string& ConteudoXML, const std::string& ArqSchema,
                                   std::string& MsgErro) {
  MsgErro.clear();
  Documento lido;
  xmlDoc* doc = nullptr;
  if (ultimoAssinado_ && ConteudoXML == ultimoTexto_) {
    doc = ultimoAssinado_;
  } else {
    lido = lerDocumento(ConteudoXML);
    if (!lido || !xmlDocGetRootElement(lido.get())) {
      MsgErro = TentaPegarMensagemErroDetalhada(kFalhaParse);
      return false;
    }
    doc = lido.get();
  }
  const nfe::ValidadorSchema* schema = Schema(ArqSchema, MsgErro);
  if (!schema) return false;
  xmlResetLastError();
  std::string erros;
  if (schema->ValidarDocumento(doc, erros)) return true;
  MsgErro = TentaPegarMensagemErroDetalhada("");
  if (MsgErro.empty()) MsgErro = "Erro indefinido, ao validar o Documento com o Schema";
  return false;
}

bool DFeSSLXmlSignLibXml2::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                               const std::string& infElement, const std::string&,
                                               const std::string&, const std::string&, const std::string&) {
  MsgErro.clear();
  Documento doc = lerDocumento(ConteudoXML);
  if (!doc) {
    MsgErro = TentaPegarMensagemErroDetalhada(kFalhaParse);
    return false;
  }
  return VerificarAssinaturaDoDocumento(doc.get(), MsgErro, infElement);
}

bool DFeSSLXmlSignLibXml2::VerificarAssinaturaDoDocumento(xmlDoc* doc, std::string& MsgErro,
                                                          const std::string& infElement) {
  MsgErro.clear();
  // The check loads the signer's public certificate in place of the company's.
  struct Descarregar {
    DFeSSL& ssl;
    ~Descarregar() { ssl.DescarregarCertificado(); }
  } descarregar{FpDFeSSL};

  if (!xmlDocGetRootElement(doc)) {
    MsgErro = "Erro: Falha ao localizar o nó Raiz";
    return false;
  }
  xmlNode* assinatura = acharAssinatura(doc, infElement);
  if (!assinatura) {
    MsgErro = "Erro: Falha ao localizar o nó de Assinatura";
    return false;
  }

  std::string textoAssinatura;
  {
    xmlBuffer* buf = xmlBufferCreate();
    xmlNodeDump(buf, doc, assinatura, 0, 0);
    textoAssinatura.assign(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                           static_cast<size_t>(xmlBufferLength(buf)));
    xmlBufferFree(buf);
  }
  std::string URI;
  if (const size_t p = textoAssinatura.find("<Reference URI=\""); p != std::string::npos) {
    const size_t inicio = p + 16;
    const size_t f = textoAssinatura.find("\">", inicio);
    if (f != std::string::npos) URI = textoAssinatura.substr(inicio, f - inicio);
  }
  const TSSLDgst algoritmo = GetSignDigestAlgorithm(textoAssinatura);
  const auto digest = DecodeBase64(conteudo(procurar(assinatura, "DigestValue", kXmlDSig)));
  xmlNode* signedInfo = procurar(assinatura, "SignedInfo", kXmlDSig);
  if (!signedInfo) {
    MsgErro = "Node SignedInfo não encontrado";
    return false;
  }
  const std::string canonicoSignedInfo = canonico(doc, signedInfo);
  const auto valor = DecodeBase64(conteudo(procurar(assinatura, "SignatureValue", kXmlDSig)));
  const std::string certificado = conteudo(procurar(assinatura, "X509Certificate", kXmlDSig));

  std::string entrada;
  if (!URI.empty()) {
    entrada = canonicoPorNome(doc, infElement);
  } else {
    xmlUnlinkNode(assinatura);
    xmlFreeNode(assinatura);
    entrada = canonico(doc, nullptr);
  }
  // The digest must equal the one written, not merely occur inside it.
  if (!digest || FpDFeSSL.CalcHash(entrada, algoritmo, outBinary, false) != *digest) {
    MsgErro = "DigestValue não confere. Conteúdo de \"" + infElement + "\" foi alterado";
    return false;
  }
  if (!valor || valor->empty() || !FpDFeSSL.CarregarCertificadoPublico(certificado)) return false;
  return FpDFeSSL.ValidarHash(canonicoSignedInfo, algoritmo, *valor, true);
}

}  // namespace fiscal::webservices
