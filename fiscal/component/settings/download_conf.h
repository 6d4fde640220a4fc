#pragma once
// Where documents downloaded from the national distribution service are saved.

#include <string>

namespace fiscal {

struct DownloadConf {
  // Empty until the first download folder is composed, which fills in the file group's PathSalvar.
  std::string PathDownload;
  // A folder level made of the letters and digits of the document issuer's name.
  bool SepararPorNome = false;

  void Assign(const DownloadConf& de) { *this = de; }
};

}  // namespace fiscal
