#include "schema_validation.h"

#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemas.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tests/support/temp_dir.h"

namespace nfetest {

namespace {

// Only local files may be loaded while the schemas are read: no request ever leaves the machine.
xmlParserInputPtr carregadorLocal(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  if (url && (std::strncmp(url, "http:", 5) == 0 || std::strncmp(url, "https:", 6) == 0 ||
              std::strncmp(url, "ftp:", 4) == 0))
    return nullptr;
  return xmlNoNetExternalEntityLoader(url, id, ctxt);
}

void acumular(void* ctx, const char* msg, ...) {
  char buf[1024];
  va_list args;
  va_start(args, msg);
  vsnprintf(buf, sizeof buf, msg, args);
  va_end(args);
  static_cast<std::string*>(ctx)->append(buf);
}

}  // namespace

std::string caminhoFixture(const std::string& nome) {
  return std::string(VONDREL_SOURCE_ROOT) + "/tests/fixtures/nfe/" + nome;
}

std::string lerFixture(const std::string& nome) { return testsupport::readFile(caminhoFixture(nome)); }

std::string validarContraSchema(const std::string& xml, const std::string& arquivoSchema) {
  xmlSetExternalEntityLoader(carregadorLocal);
  std::string erros;
  const std::string caminho = std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/" + arquivoSchema;
  xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(caminho.c_str());
  xmlSchemaSetParserErrors(pctx, acumular, acumular, &erros);
  xmlSchemaPtr schema = xmlSchemaParse(pctx);
  xmlSchemaFreeParserCtxt(pctx);
  if (!schema) return "schema não carregado: " + erros;
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "mem.xml", nullptr,
                                XML_PARSE_NONET);
  if (!doc) {
    xmlSchemaFree(schema);
    return "documento malformado";
  }
  xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
  xmlSchemaSetValidErrors(vctx, acumular, acumular, &erros);
  const int r = xmlSchemaValidateDoc(vctx, doc);
  xmlSchemaFreeValidCtxt(vctx);
  xmlFreeDoc(doc);
  xmlSchemaFree(schema);
  if (r != 0 && erros.empty()) erros = "inválido";
  return r == 0 ? std::string() : erros;
}

}  // namespace nfetest
