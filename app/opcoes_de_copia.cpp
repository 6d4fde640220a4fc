#include "app/opcoes_de_copia.h"

#include <stdexcept>

namespace opcoes_de_copia {

namespace {

// Every table is InnoDB: one consistent snapshot read inside a transaction stands in for the read
// locks the tool otherwise holds on every table for the whole dump.
const char* const kConsistente = "--single-transaction";
// A user's account bounds each statement of its sessions (60 s at the till); the dump, which reads
// a whole table in one statement, sets its own session free of that bound.
const char* const kSemLimiteDeTempo = "--max-statement-time=0";
// The client reads and writes in the binary character set: blobs as their bytes (no hexadecimal
// doubling them), text as the bytes the server keeps; the file's SET NAMES binary makes the restore
// read them back the same.
const char* const kComoBytes = "--default-character-set=binary";

}  // namespace

const std::vector<Linha>& tabela() {
  static const std::vector<Linha> t = {
      {Copia::Manual, "backup manual", {kConsistente, kSemLimiteDeTempo, kComoBytes, "-c", "-e"}, true, true},
      {Copia::Diario, "arquivo diário do backup de saída", {kConsistente, kSemLimiteDeTempo, kComoBytes}, false, true},
      {Copia::ArquivoXml,
       "arquivo de documentos do backup de saída",
       {kConsistente, kSemLimiteDeTempo, kComoBytes, "--no-create-info", "-c"},
       true,
       true},
  };
  return t;
}

const std::vector<std::string>& opcoes(Copia copia) {
  for (const auto& l : tabela())
    if (l.copia == copia) return l.opcoes;
  throw std::out_of_range("no dump options");
}

std::vector<std::string> manual(const std::string& banco) {
  std::vector<std::string> a = opcoes(Copia::Manual);
  a.insert(a.end(), {"--databases", banco});
  return a;
}

std::vector<std::string> diario(const std::string& banco) {
  std::vector<std::string> a = opcoes(Copia::Diario);
  a.insert(a.end(), {"--ignore-table-data=" + banco + ".nfe_xml",
                     // The outcome rows tell of this folder's backups, this one still running: a
                     // database restored from it starts without them.
                     "--ignore-table-data=" + banco + ".backup_saida", banco, "-v"});
  return a;
}

std::vector<std::string> arquivoXml(const std::string& banco, long long primeiro, long long ultimo) {
  std::vector<std::string> a = opcoes(Copia::ArquivoXml);
  a.insert(a.end(), {"--where=NFE_XML_ID > " + std::to_string(primeiro - 1) + " AND NFE_XML_ID <= " + std::to_string(ultimo),
                     banco, "nfe_xml"});
  return a;
}

}  // namespace opcoes_de_copia
