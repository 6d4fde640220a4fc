/*
 * Stores a note's original XML under a file name made from the digits of its NumID, creating the
 * folder first so that the writer finds it.
 */
#include "frontend/vis/nota_processada.h"

#include <filesystem>

#include "fiscal/component/nota_fiscal.h"
#include "frontend/config/pastas_fiscais.h"
#include "platform/atomic_file_writer.h"
#include "platform/text.h"

namespace frontend {

void arquivarProcessada(const fiscal::NotaFiscal& nf) {
  const std::filesystem::path pasta = pastas::Docs();
  std::filesystem::create_directories(pasta);
  platform::AtomicFileWriter w(pastas::arquivo(pasta, platform::onlyDigits(nf.NumID()) + "-nfe.xml"));
  w.write(nf.XMLOriginal());
  w.commit();
}

}  // namespace frontend
