#pragma once
// Helpers of the NF-e INI text tests: a component of the fakes, notes read from INI texts, and
// the INI text split into its sections.

#include <map>
#include <string>
#include <vector>

#include "tests/fiscal/component/componente_teste.h"

namespace fiscal::teste {

class IniTeste : public ComponenteTeste {
 protected:
  // A new note read from the text through the collection.
  NotaFiscal& ler(const std::string& ini) {
    auto& notas = nfe.NotasFiscais();
    EXPECT_TRUE(notas.LoadFromIni(ini));
    return notas.Items(notas.Count() - 1);
  }

  // The message of the exception the call raises ("(no exception)" without one).
  template <class F>
  static std::string mensagemDe(F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no exception)";
  }

  // The note's infNFe element (the writer's XML without the signature and the supplement).
  static std::string infNFe(const std::string& xml) {
    const size_t inicio = xml.find("<infNFe");
    const size_t fim = xml.find("</infNFe>");
    if (inicio == std::string::npos || fim == std::string::npos) return "(no infNFe)";
    return xml.substr(inicio, fim + 9 - inicio);
  }

  // The text without one of its sections (header and keys).
  static std::string semSecao(const std::string& ini, const std::string& secao) {
    const std::string cabecalho = "[" + secao + "]\r\n";
    const size_t inicio = ini.find(cabecalho);
    if (inicio == std::string::npos) return ini;
    size_t fim = ini.find("\r\n[", inicio + cabecalho.size());
    fim = fim == std::string::npos ? ini.size() : fim + 2;
    return ini.substr(0, inicio) + ini.substr(fim);
  }

  // The lines of one section, "key=value" each.
  static std::vector<std::string> linhas(const std::string& ini, const std::string& secao) {
    std::vector<std::string> out;
    const std::string cabecalho = "[" + secao + "]\r\n";
    size_t p = ini.find(cabecalho);
    if (p == std::string::npos) return out;
    p += cabecalho.size();
    while (p < ini.size() && ini[p] != '[') {
      const size_t fim = ini.find("\r\n", p);
      out.push_back(ini.substr(p, fim - p));
      p = fim + 2;
    }
    return out;
  }
};

}  // namespace fiscal::teste
