#include "fiscal/webservices/security/escritor_xml.h"

#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "fiscal/webservices/security/escapar.h"

namespace fiscal::webservices {

namespace {

std::string_view sv(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// libxml2's escapes when it saves a UTF-8 document: text and attribute values.
void escaparTexto(std::string& out, std::string_view t) {
  Escapar(out, t, [](char c) -> const char* {
    switch (c) {
      case '<': return "&lt;";
      case '>': return "&gt;";
      case '&': return "&amp;";
      case '\r': return "&#13;";
      default: return nullptr;
    }
  });
}

void escaparAtributo(std::string& out, std::string_view t) {
  Escapar(out, t, [](char c) -> const char* {
    switch (c) {
      case '<': return "&lt;";
      case '>': return "&gt;";
      case '&': return "&amp;";
      case '"': return "&quot;";
      case '\n': return "&#10;";
      case '\r': return "&#13;";
      case '\t': return "&#9;";
      default: return nullptr;
    }
  });
}

class Escritor {
 public:
  explicit Escritor(std::string& out) : out_(out) {}

  // False for a node this writer does not reproduce.
  bool No(const xmlNode* n) {
    switch (n->type) {
      case XML_ELEMENT_NODE: return Elemento(n);
      case XML_TEXT_NODE:
        // Text the tree marks as already escaped goes out as it is.
        if (n->name == xmlStringTextNoenc)
          out_ += sv(n->content);
        else
          escaparTexto(out_, sv(n->content));
        return true;
      case XML_CDATA_SECTION_NODE: {
        const std::string_view c = sv(n->content);
        if (c.find("]]>") != std::string_view::npos) return false;
        out_ += "<![CDATA[";
        out_ += c;
        out_ += "]]>";
        return true;
      }
      case XML_COMMENT_NODE:
        out_ += "<!--";
        out_ += sv(n->content);
        out_ += "-->";
        return true;
      case XML_PI_NODE:
        out_ += "<?";
        out_ += sv(n->name);
        if (n->content) {
          out_ += ' ';
          out_ += sv(n->content);
        }
        out_ += "?>";
        return true;
      case XML_ENTITY_REF_NODE:
        out_ += '&';
        out_ += sv(n->name);
        out_ += ';';
        return true;
      default: return false;
    }
  }

 private:
  void Nome(const xmlNode* n, const xmlNs* ns) {
    if (ns && ns->prefix) {
      out_ += sv(ns->prefix);
      out_ += ':';
    }
    out_ += sv(n->name);
  }

  bool Elemento(const xmlNode* e) {
    out_ += '<';
    Nome(e, e->ns);
    for (const xmlNs* d = e->nsDef; d; d = d->next) {
      if (d->type != XML_NAMESPACE_DECL || !d->href) return false;
      if (sv(d->prefix) == "xml") continue;
      // Namespace names are written unescaped; one holding a quote takes other quotes.
      if (sv(d->href).find('"') != std::string_view::npos) return false;
      if (d->prefix) {
        out_ += " xmlns:";
        out_ += sv(d->prefix);
      } else {
        out_ += " xmlns";
      }
      out_ += "=\"";
      out_ += sv(d->href);
      out_ += '"';
    }
    for (const xmlAttr* a = e->properties; a; a = a->next) {
      if (a->type != XML_ATTRIBUTE_NODE) return false;
      out_ += ' ';
      Nome(reinterpret_cast<const xmlNode*>(a), a->ns);
      out_ += "=\"";
      for (const xmlNode* c = a->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE) {
          escaparAtributo(out_, sv(c->content));
        } else if (c->type == XML_ENTITY_REF_NODE) {
          out_ += '&';
          out_ += sv(c->name);
          out_ += ';';
        } else {
          return false;
        }
      }
      out_ += '"';
    }
    out_ += '>';
    for (const xmlNode* c = e->children; c; c = c->next)
      if (!No(c)) return false;
    out_ += "</";
    Nome(e, e->ns);
    out_ += '>';
    return true;
  }

  std::string& out_;
};

}  // namespace

std::optional<std::string> EscreverElementoUtf8(const xmlNode* elemento) {
  if (!elemento || elemento->type != XML_ELEMENT_NODE) return std::nullopt;
  std::string out;
  out.reserve(4096);
  if (!Escritor(out).No(elemento)) return std::nullopt;
  return out;
}

namespace {

constexpr std::string_view kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr std::string_view kAssinaturaXmlDSig = " xmlns=\"http://www.w3.org/2000/09/xmldsig#\"";
constexpr std::string_view kFimAssinatura = "</Signature>";

// Character classes of the reading below, one table lookup per character.
enum Classe : unsigned char { kLetra = 1, kNome = 2, kTextoEspecial = 4, kAtributoEspecial = 8 };

constexpr std::array<unsigned char, 256> classes() {
  std::array<unsigned char, 256> c{};
  for (int i = 'a'; i <= 'z'; ++i) c[i] |= kLetra | kNome;
  for (int i = 'A'; i <= 'Z'; ++i) c[i] |= kLetra | kNome;
  c['_'] |= kLetra | kNome;
  for (int i = '0'; i <= '9'; ++i) c[i] |= kNome;
  c['-'] |= kNome;
  c['.'] |= kNome;
  for (unsigned char e : {'<', '&', '>', '\r', '\n'}) c[e] |= kTextoEspecial;
  for (unsigned char e : {'"', '<', '&', '>', '\t', '\r', '\n'}) c[e] |= kAtributoEspecial;
  return c;
}
constexpr std::array<unsigned char, 256> kClasses = classes();

bool eh(char c, Classe k) { return kClasses[static_cast<unsigned char>(c)] & k; }

// Reads the text as the writer would write it again, in one pass: what reads back unchanged is
// copied in blocks, the few differences (a reference the writer writes as the character, a '>' it
// escapes, the old signature, the new one) are put in as met. Any form it does not know ends the
// reading, and the caller writes the tree instead.
class Reescritor {
 public:
  Reescritor(std::string_view texto, std::string& out) : t_(texto), out_(out) {}

  // Fills `lido` (the text in `out_`) when the text reads back as it is written.
  bool Documento(std::string_view alvo, std::string_view inf, TextoEscrito& lido) {
    if (!t_.starts_with(kDeclaracao)) return false;
    p_ = copiado_ = kDeclaracao.size();
    size_t profundidadeAlvo = kNenhum;
    bool marcada = false;
    if (p_ >= t_.size() || t_[p_] != '<') return false;  // nothing but the root after the declaration
    do {
      if (!Texto() || p_ >= t_.size()) return false;
      if (p_ + 1 < t_.size() && t_[p_ + 1] == '/') {
        const size_t inicio = p_;
        p_ += 2;
        const std::string_view n = Nome();
        if (abertos_.empty() || n != abertos_.back().nome || !Consumir('>')) return false;
        if (abertos_.size() == profundidadeAlvo && !marcada) {
          Copiar(inicio);
          lido.assinatura = out_.size();
          marcada = true;
        }
        if (abertos_.size() == profundidadeInf_ && lido.infFim == kNenhum) {
          Copiar(p_);
          lido.infFim = out_.size();
        }
        abertos_.pop_back();
        continue;
      }
      const size_t inicio = p_++;
      const std::string_view n = Nome();
      if (n.empty()) return false;
      if (n == "Signature") {
        Copiar(inicio);
        if (!PularAssinaturaAntiga()) return false;
        copiado_ = p_;
        continue;
      }
      const bool ehInf = profundidadeInf_ == kNenhum && n == inf;
      if (ehInf) {
        Copiar(inicio);
        lido.infInicio = out_.size();
      }
      std::optional<std::string_view> ns;
      if (!Atributos(ns)) return false;
      // The default namespace in scope: the element's own declaration, else its parent's.
      const std::string_view nsEmEscopo = ns ? *ns : abertos_.empty() ? std::string_view() : abertos_.back().ns;
      abertos_.push_back({n, ++elementos_, nsEmEscopo});
      if (ehInf) {
        profundidadeInf_ = abertos_.size();
        if (abertos_.size() > 1) paiInf_ = abertos_[abertos_.size() - 2].numero;
        lido.nsInf = nsEmEscopo;
      }
      if (profundidadeAlvo == kNenhum && (alvo.empty() || n == alvo)) profundidadeAlvo = abertos_.size();
    } while (!abertos_.empty());
    Copiar(p_);
    return p_ == t_.size() && marcada;
  }

 private:
  static constexpr size_t kNenhum = std::string_view::npos;

  struct Aberto {
    std::string_view nome;
    size_t numero;        // order of its start tag
    std::string_view ns;  // default namespace in scope on it
  };

  // The text read so far and not yet given out goes out as it is.
  void Copiar(size_t ate) {
    out_.append(t_.data() + copiado_, ate - copiado_);
    copiado_ = ate;
  }

  // A difference: the text from p_ for `n` characters goes out as `escrito`.
  void Trocar(size_t n, std::string_view escrito) {
    Copiar(p_);
    out_ += escrito;
    p_ += n;
    copiado_ = p_;
  }

  bool Consumir(char c) {
    if (p_ >= t_.size() || t_[p_] != c) return false;
    ++p_;
    return true;
  }

  // ASCII names without prefix, the only ones the reader is sure to see as spelled.
  std::string_view Nome() {
    const size_t i = p_;
    const char* p = t_.data() + p_;
    const char* const fim = t_.data() + t_.size();
    while (p != fim && eh(*p, kNome)) ++p;
    p_ = static_cast<size_t>(p - t_.data());
    if (p_ == i || !eh(t_[i], kLetra)) return {};
    return t_.substr(i, p_ - i);
  }

  // The predefined entity at p_, as the writer writes the character it stands for.
  bool Referencia(bool atributo) {
    const std::string_view r = t_.substr(p_, 6);
    if (r.starts_with("&lt;") || r.starts_with("&gt;")) {
      p_ += 4;
    } else if (r.starts_with("&amp;")) {
      p_ += 5;
    } else if (r == "&quot;") {
      if (atributo)
        p_ += 6;
      else
        Trocar(6, "\"");
    } else if (r == "&apos;") {
      Trocar(6, "'");
    } else {
      return ReferenciaNumerica(atributo);
    }
    return true;
  }

  // A character reference to printable ASCII (the writer of notes writes '\'' as "&#39;"): the
  // character itself, escaped as the writer escapes it. Others (blanks, line breaks, beyond ASCII)
  // are left to the tree.
  bool ReferenciaNumerica(bool atributo) {
    size_t i = p_ + 2;
    if (t_.compare(p_, 2, "&#") != 0) return false;
    const bool hexa = i < t_.size() && t_[i] == 'x';
    if (hexa) ++i;
    unsigned valor = 0;
    const size_t digitos = i;
    for (; i < t_.size() && i - digitos < 4; ++i) {
      const char c = t_[i];
      unsigned d;
      if (c >= '0' && c <= '9')
        d = static_cast<unsigned>(c - '0');
      else if (hexa && c >= 'a' && c <= 'f')
        d = static_cast<unsigned>(c - 'a' + 10);
      else if (hexa && c >= 'A' && c <= 'F')
        d = static_cast<unsigned>(c - 'A' + 10);
      else
        break;
      valor = valor * (hexa ? 16 : 10) + d;
    }
    if (i == digitos || i >= t_.size() || t_[i] != ';' || valor < 0x20 || valor > 0x7E) return false;
    const char c = static_cast<char>(valor);
    const char simples[2] = {c, '\0'};
    const char* escrito = c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : c == '"' && atributo ? "&quot;" : simples;
    Trocar(i + 1 - p_, escrito);
    return true;
  }

  // p_ moved past the characters that are not of class k.
  void Saltar(Classe k) {
    const char* p = t_.data() + p_;
    const char* const fim = t_.data() + t_.size();
    while (p != fim && !eh(*p, k)) ++p;
    p_ = static_cast<size_t>(p - t_.data());
  }

  // Character data up to the next tag.
  bool Texto() {
    for (;;) {
      Saltar(kTextoEspecial);
      if (p_ >= t_.size() || t_[p_] == '<') return true;
      if (t_[p_] == '>')
        Trocar(1, "&gt;");
      else if (t_[p_] != '&' || !Referencia(false))
        return false;
    }
  }

  // ` name="value"` pairs up to '>', one blank before each; the default namespace first and
  // without references or '>' (the writer writes namespace names unescaped).
  bool Atributos(std::optional<std::string_view>& ns) {
    bool primeiro = true;
    while (!Consumir('>')) {
      if (!Consumir(' ')) return false;
      const std::string_view n = Nome();
      if (n.empty() || (n == "xmlns" && !primeiro) || !Consumir('=') || !Consumir('"')) return false;
      const bool espaco = n == "xmlns";
      const size_t valor = p_;
      for (;;) {
        Saltar(kAtributoEspecial);
        if (p_ >= t_.size() || t_[p_] == '"') break;
        if (espaco) return false;
        if (t_[p_] == '>')
          Trocar(1, "&gt;");
        else if (t_[p_] != '&' || !Referencia(true))
          return false;
      }
      if (espaco) ns = t_.substr(valor, p_ - valor);
      if (!Consumir('"')) return false;
      primeiro = false;
    }
    return true;
  }

  // The old signature, whose name was just read: left out when it is the one the signer takes out
  // of the tree (declaring the XML-signature namespace, a child of the parent of the first `inf`
  // after it), the only element named Signature.
  bool PularAssinaturaAntiga() {
    if (assinaturaPulada_ || profundidadeInf_ == kNenhum || profundidadeInf_ < 2 ||
        abertos_.size() != profundidadeInf_ - 1 || abertos_.back().numero != paiInf_)
      return false;
    if (t_.compare(p_, kAssinaturaXmlDSig.size(), kAssinaturaXmlDSig) != 0) return false;
    const size_t depois = p_ + kAssinaturaXmlDSig.size();
    if (depois >= t_.size() || (t_[depois] != '>' && t_[depois] != ' ')) return false;
    const size_t fim = t_.find(kFimAssinatura, depois);
    if (fim == std::string_view::npos) return false;
    p_ = fim + kFimAssinatura.size();
    assinaturaPulada_ = true;
    return true;
  }

  std::string_view t_;
  std::string& out_;
  size_t p_ = 0;
  size_t copiado_ = 0;  // t_ up to here is in out_
  std::vector<Aberto> abertos_;
  size_t elementos_ = 0;
  size_t profundidadeInf_ = kNenhum;
  size_t paiInf_ = 0;
  bool assinaturaPulada_ = false;
};

}  // namespace

std::optional<TextoEscrito> LerTextoComoEscrito(std::string_view texto, std::string_view alvo, std::string_view inf,
                                               bool comDeclaracao, size_t folga) {
  TextoEscrito lido;
  lido.texto.reserve(texto.size() + folga);
  if (comDeclaracao) lido.texto += kDeclaracao;
  if (!Reescritor(texto, lido.texto).Documento(alvo, inf, lido)) return std::nullopt;
  return lido;
}

std::optional<std::string> EscreverTextoAssinado(std::string_view texto, std::string_view alvo, std::string_view inf,
                                                 std::string_view assinatura, bool comDeclaracao) {
  std::optional<TextoEscrito> lido = LerTextoComoEscrito(texto, alvo, inf, comDeclaracao, assinatura.size());
  if (!lido) return std::nullopt;
  lido->texto.insert(lido->assinatura, assinatura);
  return std::move(lido->texto);
}

std::optional<std::string> EscreverDocumentoUtf8(xmlDoc* doc) {
  // Without a declared encoding libxml2 writes non-ASCII characters as references: left to it.
  if (!doc || doc->intSubset || doc->extSubset || !doc->version || !doc->encoding) return std::nullopt;
  std::string out;
  out.reserve(64 * 1024);
  out += "<?xml version=\"";
  out += sv(doc->version);
  out += "\" encoding=\"UTF-8\"";
  if (doc->standalone == 1) out += " standalone=\"yes\"";
  if (doc->standalone == 0) out += " standalone=\"no\"";
  out += "?>\n";
  Escritor escritor(out);
  for (const xmlNode* n = doc->children; n; n = n->next) {
    if (!escritor.No(n)) return std::nullopt;
    out += '\n';
  }
  return out;
}

}  // namespace fiscal::webservices
