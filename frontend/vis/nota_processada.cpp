#include "frontend/vis/nota_processada.h"

#include "fiscal/component/nota_fiscal.h"
#include "frontend/config/pastas_fiscais.h"
#include "platform/atomic_file_writer.h"
#include "platform/text.h"

namespace frontend {

void gravarArquivoInteiro(const std::filesystem::path& arquivo, const std::string& conteudo) {
  if (arquivo.has_parent_path()) std::filesystem::create_directories(arquivo.parent_path());
  platform::AtomicFileWriter w(arquivo);
  w.write(conteudo);
  w.commit();
}

std::string comDeclaracaoUtf8(const std::string& xml) {
  size_t i = 0;
  if (xml.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  if (xml.compare(i, 5, "<?xml") == 0) return xml;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + xml;
}

void arquivarProcessada(const fiscal::NotaFiscal& nf) {
  const std::string chave = platform::onlyDigits(nf.NumID());
  // The copy there may be named in another letter case: it is the one replaced.
  gravarArquivoInteiro(pastas::arquivo(pastas::Docs(), chave + "-nfe.xml"), nf.XMLOriginal());
}

}  // namespace frontend
