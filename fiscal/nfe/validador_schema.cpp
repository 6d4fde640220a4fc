/*
 * Compiles an XML Schema once and checks documents against it, gathering libxml2's messages into a
 * string. The constructor parses the schema under a lock, with a local-only entity loader swapped
 * in for that time. Erros calls Validar, which parses the text and hands the tree to
 * ValidarDocumento. That method makes a validation context per call, so the shared schema is only
 * read.
 */
#include "fiscal/nfe/validador_schema.h"

#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemas.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"

namespace fiscal::nfe {

namespace {

// While a schema is parsed only local files may be read.
xmlParserInputPtr carregadorLocal(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  if (url && (std::strncmp(url, "http:", 5) == 0 || std::strncmp(url, "https:", 6) == 0 ||
              std::strncmp(url, "ftp:", 4) == 0))
    return nullptr;
  return xmlNoNetExternalEntityLoader(url, id, ctxt);
}

// ctx is the std::string given at registration, so that string must outlive the context reporting
// into it. Messages are appended as they come, each cut at 1023 bytes.
void acumular(void* ctx, const char* msg, ...) {
  char buf[1024];
  va_list args;
  va_start(args, msg);
  vsnprintf(buf, sizeof buf, msg, args);
  va_end(args);
  static_cast<std::string*>(ctx)->append(buf);
}

// The entity loader is process-wide: schema parses take turns and put the previous one back.
std::mutex& mutexCarregador() {
  static std::mutex m;
  return m;
}

}  // namespace

ValidadorSchema::ValidadorSchema(const std::string& arquivoSchema) : arquivo_(arquivoSchema) {
  xmlInitParser();
  std::string erros;
  {
    // The lock covers reading, replacing and restoring the loader; a second parse in between could
    // save carregadorLocal as the previous loader and leave it installed.
    std::lock_guard<std::mutex> trava(mutexCarregador());
    const xmlExternalEntityLoader anterior = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(carregadorLocal);
    xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(arquivoSchema.c_str());
    if (pctx) {
      xmlSchemaSetParserErrors(pctx, acumular, acumular, &erros);
      schema_ = xmlSchemaParse(pctx);
      xmlSchemaFreeParserCtxt(pctx);
    }
    xmlSetExternalEntityLoader(anterior);
  }
  // A parser context that could not be made also ends here, then without messages.
  if (!schema_) throw EFyxoDFeException("Não foi possível carregar o schema \"" + arquivoSchema + "\": " + erros);
}

ValidadorSchema::~ValidadorSchema() {
  if (schema_) xmlSchemaFree(schema_);
}

bool ValidadorSchema::Validar(std::string_view xml, std::string& erros) const {
  erros.clear();
  xmlParserCtxtPtr pctx = xmlNewParserCtxt();
  if (!pctx) {
    erros = "Sem memória para ler o documento";
    return false;
  }
  xmlDocPtr doc = xmlCtxtReadMemory(pctx, xml.data(), static_cast<int>(xml.size()), "documento.xml", "UTF-8",
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) {
    // The error belongs to the parser context, so its text is copied before the context is freed.
    const xmlError* e = xmlCtxtGetLastError(pctx);
    erros = "Documento XML mal formado";
    if (e && e->message) erros += std::string(": ") + e->message;
    xmlFreeParserCtxt(pctx);
    return false;
  }
  xmlFreeParserCtxt(pctx);
  const bool valido = ValidarDocumento(doc, erros);
  xmlFreeDoc(doc);
  return valido;
}

bool ValidadorSchema::ValidarDocumento(xmlDoc* doc, std::string& erros) const {
  erros.clear();
  xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema_);
  if (!vctx) {
    erros = "Sem memória para validar o documento";
    return false;
  }
  xmlSchemaSetValidErrors(vctx, acumular, acumular, &erros);
  // Zero means valid, a positive number an invalid document and -1 an internal failure; the last
  // two both return false.
  const int r = xmlSchemaValidateDoc(vctx, doc);
  xmlSchemaFreeValidCtxt(vctx);
  if (r != 0 && erros.empty()) erros = "Documento inválido";
  return r == 0;
}

std::string ValidadorSchema::Erros(std::string_view xml) const {
  std::string erros;
  Validar(xml, erros);
  return erros;
}

}  // namespace fiscal::nfe
