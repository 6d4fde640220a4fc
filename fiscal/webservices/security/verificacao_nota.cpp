#include "fiscal/webservices/security/verificacao_nota.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "fiscal/vocabulary/base64_dfe.h"
#include "fiscal/webservices/security/dfe_ssl.h"

namespace fiscal::webservices {

namespace {

constexpr const char* kXmlDSig = "http://www.w3.org/2000/09/xmldsig#";

struct LiberaDoc {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

bool nomeLocal(const xmlNode* no, const char* nome) {
  return no->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(no->name), nome) == 0;
}

bool deAssinatura(const xmlNode* no, const char* nome) {
  return nomeLocal(no, nome) && no->ns && no->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(no->ns->href), kXmlDSig) == 0;
}

// Every element named `nome` under `no` (itself included), in document order; iterative, so a
// deeply nested file cannot exhaust the stack.
std::vector<xmlNode*> todos(xmlNode* no, const char* nome) {
  std::vector<xmlNode*> r;
  std::vector<xmlNode*> pilha{no};
  while (!pilha.empty()) {
    xmlNode* n = pilha.back();
    pilha.pop_back();
    if (nomeLocal(n, nome)) r.push_back(n);
    std::vector<xmlNode*> filhos;
    for (xmlNode* c = n->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) filhos.push_back(c);
    pilha.insert(pilha.end(), filhos.rbegin(), filhos.rend());
  }
  return r;
}

// The only child element of `pai` named `nome` (in the signature's namespace when `dsig`); none
// when there is none or more than one.
xmlNode* unicoFilho(xmlNode* pai, const char* nome, bool dsig) {
  xmlNode* achado = nullptr;
  for (xmlNode* c = pai ? pai->children : nullptr; c; c = c->next) {
    if (!(dsig ? deAssinatura(c, nome) : nomeLocal(c, nome))) continue;
    if (achado) return nullptr;
    achado = c;
  }
  return achado;
}

std::string texto(const xmlNode* no) {
  if (!no) return {};
  xmlChar* t = xmlNodeGetContent(no);
  std::string r = t ? reinterpret_cast<const char*>(t) : "";
  xmlFree(t);
  return r;
}

std::string atributo(xmlNode* no, const char* nome) {
  xmlChar* t = xmlGetProp(no, reinterpret_cast<const xmlChar*>(nome));
  std::string r = t ? reinterpret_cast<const char*>(t) : "";
  xmlFree(t);
  return r;
}

VerificacaoNota recusa(std::string motivo) { return VerificacaoNota{false, std::move(motivo)}; }

}  // namespace

VerificacaoNota VerificarNotaAutorizada(std::string_view xml, std::string_view digValProtocolo) {
  if (xml.empty() || xml.size() > static_cast<size_t>(INT_MAX)) return recusa("arquivo vazio ou grande demais");
  // No entity expansion, no DTD, nothing from the network.
  std::unique_ptr<xmlDoc, LiberaDoc> doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
  xmlNode* raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!raiz) return recusa("XML ilegível");

  const auto notas = todos(raiz, "NFe");
  const auto infs = todos(raiz, "infNFe");
  if (notas.size() != 1 || infs.size() != 1 || infs.front()->parent != notas.front())
    return recusa("o arquivo deve conter exatamente uma NF-e");
  xmlNode* inf = infs.front();
  const std::string id = atributo(inf, "Id");
  if (id.empty()) return recusa("infNFe sem Id");

  // The note's one signature, its one reference, pointing at this infNFe.
  std::vector<xmlNode*> assinaturas;
  for (xmlNode* c = notas.front()->children; c; c = c->next)
    if (nomeLocal(c, "Signature")) assinaturas.push_back(c);
  if (assinaturas.size() != 1 || !deAssinatura(assinaturas.front(), "Signature"))
    return recusa("a NF-e deve ter exatamente uma assinatura");
  xmlNode* signedInfo = unicoFilho(assinaturas.front(), "SignedInfo", true);
  xmlNode* referencia = unicoFilho(signedInfo, "Reference", true);
  if (!referencia) return recusa("assinatura sem uma única referência");
  if (atributo(referencia, "URI") != "#" + id) return recusa("a assinatura não se refere a esta NF-e");
  const auto digestNota = DecodeBase64(texto(unicoFilho(referencia, "DigestValue", true)));
  if (!digestNota || digestNota->empty()) return recusa("DigestValue ausente ou inválido");

  // The protocol's digVal: the caller's, the file's, or both.
  const auto protocolos = todos(raiz, "protNFe");
  if (protocolos.size() > 1) return recusa("o arquivo tem mais de um protocolo");
  std::vector<std::string> digVals;
  if (!digValProtocolo.empty()) digVals.emplace_back(digValProtocolo);
  if (protocolos.size() == 1) {
    const auto valores = todos(protocolos.front(), "digVal");
    if (valores.size() != 1) return recusa("protocolo sem digVal");
    digVals.push_back(texto(valores.front()));
  }
  if (digVals.empty()) return recusa("nota sem protocolo de autorização");
  for (const std::string& d : digVals) {
    const auto bytes = DecodeBase64(d);
    if (!bytes || *bytes != *digestNota) return recusa("o digVal do protocolo difere do DigestValue da nota");
  }

  // The digest of the canonical infNFe and the signature value, with the certificate in the file.
  try {
    DFeSSL ssl;
    ssl.SetSSLCryptLib(cryOpenSSL);
    ssl.SetSSLXmlSignLib(xsLibXml2);
    std::string erro;
    if (!ssl.VerificarAssinatura(std::string(xml), erro, "infNFe"))
      return recusa(erro.empty() ? "SignatureValue não confere com o certificado" : erro);
  } catch (const std::exception& e) {
    return recusa(e.what());
  }
  return VerificacaoNota{true, {}};
}

}  // namespace fiscal::webservices
