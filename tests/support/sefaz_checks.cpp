/*
 * Takes a SOAP request body apart and records what it finds in a RequestChecks. checkRequest
 * parses the envelope, locates the message (inline, or base64 and gzip), validates it against the
 * schema its root and version select, then verifies each signed element. It returns early when a
 * step leaves nothing to work on, so later fields keep their defaults. Parsed schemas are shared
 * by all threads under a mutex, keys managers belong to one thread each, and libxmlsec1 is started
 * once, on the first signature.
 */
#include "tests/support/sefaz_checks.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>
#include <zlib.h>

#include <filesystem>
#include <memory>
#include <mutex>

namespace testsupport {

namespace {

constexpr const char* kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
// NONET keeps the parser from fetching anything over the network. The other two flags silence
// libxml2, so a malformed text shows only as a null document.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Node pointers belong to their document's tree: every xmlNode taken from a Doc dies with it.
struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

Doc parse(const std::string& text) {
  return Doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", kParseOptions));
}

std::string name(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }
std::string ns(const xmlNode* n) { return n->ns && n->ns->href ? reinterpret_cast<const char*>(n->ns->href) : ""; }
// xmlGetProp returns an allocated copy, which is released here. A missing attribute and an empty
// one both come out as an empty string.
std::string attr(xmlNode* n, const char* a) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(a));
  std::string r = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return r;
}
// A null node gives an empty string, so the result of child() can be passed in without a check.
std::string content(xmlNode* n) {
  xmlChar* v = xmlNodeGetContent(n);
  std::string r = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return r;
}

// Skips the whitespace and comments between elements. Null in gives null out, which lets lookups
// be chained.
xmlNode* firstElement(xmlNode* n) {
  for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return c;
  return nullptr;
}

// Looks at direct children only and compares the local name, whatever the namespace or prefix.
xmlNode* child(xmlNode* n, const std::string& nm) {
  for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && name(c) == nm) return c;
  return nullptr;
}

// The element as a document of its own, its namespaces declared where they are used.
std::string alone(xmlNode* n) {
  Doc d(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
  // The 1 asks for a deep copy. Once set as root the copy belongs to d and is freed with it, while
  // the source tree stays untouched.
  xmlNode* copy = xmlDocCopyNode(n, d.get(), 1);
  xmlDocSetRootElement(d.get(), copy);
  xmlChar* out = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(d.get(), &out, &size, "UTF-8");
  std::string r(reinterpret_cast<char*>(out), static_cast<size_t>(size));
  xmlFree(out);
  return r;
}

// Gathers 6 bits per character and emits a byte whenever 8 are ready; bits is the count of spare
// bits minus 8. For "TWFu": T (19) gives bits -2, W (22) gives val 1238 and bits 4, so 1238 >> 4 =
// 77, 'M', goes out and bits falls to -4. Characters outside the alphabet, such as line breaks and
// '=', are skipped.
std::string base64Decode(const std::string& in) {
  static const std::string abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int val = 0, bits = -8;
  for (char c : in) {
    const size_t p = abc.find(c);
    if (p == std::string::npos) continue;
    val = (val << 6) + static_cast<int>(p);
    bits += 6;
    if (bits >= 0) {
      out.push_back(static_cast<char>((val >> bits) & 0xFF));
      bits -= 8;
    }
  }
  return out;
}

// Bounded: a zipped message far past any real batch is refused.
bool gunzip(const std::string& in, std::string& out) {
  z_stream z{};
  // 15 is the largest window; adding 32 makes zlib detect a gzip or zlib header by itself.
  if (inflateInit2(&z, 15 + 32) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  char buf[65536];
  int rc = Z_OK;
  // Each pass drains up to 64 KiB. Truncated input ends in an error code rather than Z_STREAM_END,
  // so it is reported as a failure, with out holding whatever was inflated before.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
    // The limit is 32 MiB. Overwriting rc both stops the loop and turns a stream that has just
    // ended into a refusal.
    if (out.size() > (32u << 20)) rc = Z_MEM_ERROR;
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

// Root enviNFe with versao 4.00 gives enviNFe_v4.00.xsd. An empty result tells checkRequest that
// there is no schema to apply.
std::string schemaFor(const std::string& root, const std::string& versao) {
  if (root == "admCscNFCe") return {};
  std::string stem = root == "ConsCad" ? "consCad" : root;
  return stem + "_v" + versao + ".xsd";
}

void collectErrors(void* ctx, const xmlError* e) {
  auto* errors = static_cast<std::vector<std::string>*>(ctx);
  std::string m = e && e->message ? e->message : "erro";
  while (!m.empty() && m.back() == '\n') m.pop_back();
  // Past 50 errors the rest are dropped, which bounds the list for a badly broken document.
  if (errors->size() < 50) errors->push_back(m);
}

void xmlsecInitOnce() {
  static std::once_flag once;
  // Threads that arrive while the first is still initialising wait here until it has finished.
  std::call_once(once, [] {
    xmlSecInit();
    // A refused signature is a recorded result, not something to print.
    xmlSecErrorsDefaultCallbackEnableOutput(0);
    xmlSecCryptoAppInit(nullptr);
    xmlSecCryptoInit();
  });
}

// Expects the signed element as the root of its own document, with the element carrying the Id as
// its first child. id is filled before the signature is looked for, so a refused signature still
// reports which element it was on.
bool verifySignature(const std::string& xml, const std::string& caFile, std::string& id) {
  xmlsecInitOnce();
  Doc d = parse(xml);
  if (!d) return false;
  xmlNode* root = xmlDocGetRootElement(d.get());
  xmlNode* inf = firstElement(root);
  if (!inf) return false;
  id = attr(inf, "Id");
  const xmlChar* ids[] = {reinterpret_cast<const xmlChar*>("Id"), nullptr};
  // Without a DTD the parser does not know that Id is an identifier. Registering it lets the
  // signature's "#..." reference find its element.
  xmlSecAddIDs(d.get(), root, ids);
  xmlNode* sig = xmlSecFindNode(root, xmlSecNodeSignature, xmlSecDSigNs);
  if (!sig) return false;
  // A keys manager loads the system's trust store as it starts, which costs far more than a
  // verification: each serving thread keeps one per CA file.
  struct Gerentes {
    std::map<std::string, xmlSecKeysMngrPtr> porCa;
    ~Gerentes() {
      for (auto& [ca, m] : porCa) xmlSecKeysMngrDestroy(m);
    }
  };
  thread_local Gerentes gerentes;
  // A reference into the map: the first use of a CA file inserts a null entry, which the block
  // below fills in place.
  xmlSecKeysMngrPtr& mngr = gerentes.porCa[caFile];
  if (!mngr) {
    mngr = xmlSecKeysMngrCreate();
    if (mngr && (xmlSecCryptoAppDefaultKeysMngrInit(mngr) < 0 ||
                 xmlSecCryptoAppKeysMngrCertLoad(mngr, caFile.c_str(), xmlSecKeyDataFormatPem,
                                                 xmlSecKeyDataTypeTrusted) < 0)) {
      xmlSecKeysMngrDestroy(mngr);
      mngr = nullptr;
    }
  }
  if (!mngr) {
    // This ends the life of the entry mngr refers to, so mngr must not be touched afterwards.
    gerentes.porCa.erase(caFile);
    return false;
  }
  xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(mngr);
  // A non-negative return only means that the check ran to its end; the verdict itself is in
  // status, so both are tested.
  const bool ok = ctx && xmlSecDSigCtxVerify(ctx, sig) >= 0 && ctx->status == xmlSecDSigStatusSucceeded;
  if (ctx) xmlSecDSigCtxDestroy(ctx);
  return ok;
}

// Visits n, its following siblings and all their descendants in document order. A match does not
// stop the descent, so signed elements inside another are found too.
void findSigned(xmlNode* n, std::vector<xmlNode*>& out) {
  for (xmlNode* c = n; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    const std::string nm = name(c);
    if ((nm == "NFe" || nm == "evento" || nm == "inutNFe") && child(c, "Signature")) out.push_back(c);
    findSigned(c->children, out);
  }
}

// Each schema file is parsed once and kept for the life of the program: parsing the NF-e layout
// takes far longer than validating a message against it. A parsed schema is only read while
// documents are validated, so one may serve several threads.
xmlSchemaPtr schemaOf(const std::string& schemaFile) {
  static std::mutex mutex;
  static std::map<std::string, xmlSchemaPtr>* parsed = new std::map<std::string, xmlSchemaPtr>();
  // Held during the parse as well, so two threads wanting the same schema do not both parse it. A
  // failed parse is not stored and is tried again on the next call.
  std::lock_guard<std::mutex> lock(mutex);
  auto it = parsed->find(schemaFile);
  if (it != parsed->end()) return it->second;
  xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(schemaFile.c_str());
  xmlSchemaPtr schema = pctx ? xmlSchemaParse(pctx) : nullptr;
  if (pctx) xmlSchemaFreeParserCtxt(pctx);
  if (schema) (*parsed)[schemaFile] = schema;
  return schema;
}

}  // namespace

std::vector<std::string> validateAgainst(const std::string& xml, const std::string& schemaFile) {
  std::vector<std::string> errors;
  xmlSchemaPtr schema = schemaOf(schemaFile);
  if (!schema) return {"esquema ilegível: " + schemaFile};
  Doc d = parse(xml);
  if (!d) return {"documento mal formado"};
  xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
  xmlSchemaSetValidStructuredErrors(vctx, reinterpret_cast<xmlStructuredErrorFunc>(collectErrors), &errors);
  const int rc = xmlSchemaValidateDoc(vctx, d.get());
  // A failure that produced no message must not look like a valid document, since callers take an
  // empty list as success.
  if (rc != 0 && errors.empty()) errors.push_back("documento inválido");
  xmlSchemaFreeValidCtxt(vctx);
  return errors;
}

RequestChecks checkRequest(const std::string& body, const std::string& schemasDir, const std::string& caFile) {
  RequestChecks r;
  Doc env = parse(body);
  if (!env) return r;
  r.wellFormed = true;
  xmlNode* root = xmlDocGetRootElement(env.get());
  // Recorded without stopping: an envelope in another namespace still has its message checked.
  r.soap12 = name(root) == "Envelope" && ns(root) == kSoap12;
  r.hasHeader = child(root, "Header") != nullptr;
  xmlNode* soapBody = child(root, "Body");
  xmlNode* element = firstElement(soapBody);
  if (!element) return r;
  r.bodyElement = name(element);
  r.bodyNamespace = ns(element);
  // message points into either env or own, so both must live until the end of the function.
  Doc own;
  xmlNode* message = nullptr;
  if (r.bodyElement == "nfeDadosMsgZip") {
    r.zipped = true;
    std::string unzipped;
    if (!gunzip(base64Decode(content(element)), unzipped)) return r;
    // Kept before parsing, so text that unzips but is not well-formed XML can still be inspected.
    r.message = unzipped;
    own = parse(unzipped);
    message = own ? xmlDocGetRootElement(own.get()) : nullptr;
  } else {
    message = firstElement(element);
    // The distribution service and Mato Grosso's registry query take the message one level
    // deeper, inside nfeDadosMsg.
    if (message && (r.bodyElement == "nfeDistDFeInteresse" || r.bodyElement == "consultaCadastro") &&
        name(message) == "nfeDadosMsg")
      message = firstElement(message);
    if (message) r.message = alone(message);
  }
  if (!message) return r;
  r.root = name(message);
  r.schema = schemaFor(r.root, attr(message, "versao"));
  if (!r.schema.empty()) {
    r.schemaErrors = validateAgainst(r.message, (std::filesystem::path(schemasDir) / r.schema).string());
    if (r.root == "envEvento")
      for (xmlNode* ev = message->children; ev; ev = ev->next) {
        // Each event's detail is validated apart, against a schema chosen by its type: tpEvento
        // 110111 selects e110111_v1.00.xsd. Errors carry that type as a prefix, and an event
        // without detEvento is passed over here.
        if (ev->type != XML_ELEMENT_NODE || name(ev) != "evento") continue;
        xmlNode* inf = child(ev, "infEvento");
        xmlNode* det = child(inf, "detEvento");
        const std::string tp = content(child(inf, "tpEvento"));
        if (!det) continue;
        const auto esquema = std::filesystem::path(schemasDir) / ("e" + tp + "_v1.00.xsd");
        for (auto& e : validateAgainst(alone(det), esquema.string()))
          r.schemaErrors.push_back("detEvento " + tp + ": " + e);
      }
    // Evaluated after the event details are added, so one bad detEvento makes the whole message
    // invalid.
    r.schemaValid = r.schemaErrors.empty();
  } else {
    r.schemaErrors.push_back(r.root + " não tem esquema publicado");
  }
  std::vector<xmlNode*> signedElements;
  findSigned(message, signedElements);
  // Searches with an explicit stack, testing all children of a node before going deeper. The
  // branch pushed last is explored first, so with several matches the result need not be the first
  // in the document.
  auto descendant = [](xmlNode* n, const std::string& nm) {
    std::vector<xmlNode*> stack{n};
    while (!stack.empty()) {
      xmlNode* x = stack.back();
      stack.pop_back();
      for (xmlNode* c = x->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (name(c) == nm) return content(c);
        stack.push_back(c);
      }
    }
    return std::string();
  };
  for (xmlNode* s : signedElements) {
    const std::string nm = name(s);
    // inutNFe gets no item, though its signature is still verified in the loop below.
    if (nm == "NFe" || nm == "evento") {
      std::map<std::string, std::string> item;
      xmlNode* inf = firstElement(s);
      item["digVal"] = descendant(s, "DigestValue");
      if (nm == "NFe") {
        const std::string id = inf ? attr(inf, "Id") : "";
        // Only a leading "NFe" is cut: "NFe3519" becomes "3519", and an Id without it is kept
        // whole.
        item["chNFe"] = id.rfind("NFe", 0) == 0 ? id.substr(3) : id;
      } else {
        item["chNFe"] = content(child(inf, "chNFe"));
        item["tpEvento"] = content(child(inf, "tpEvento"));
        item["nSeqEvento"] = content(child(inf, "nSeqEvento"));
      }
      r.items.push_back(std::move(item));
    }
  }
  for (xmlNode* s : signedElements) {
    SignatureCheck c;
    c.element = name(s);
    c.valid = verifySignature(alone(s), caFile, c.id);
    r.signatures.push_back(c);
  }
  return r;
}

}  // namespace testsupport
