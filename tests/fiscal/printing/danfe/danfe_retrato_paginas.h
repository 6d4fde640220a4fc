#pragma once
// The portrait DANFE's prepared pages read back for tests: which bands print, what each field
// says, where it stands (on the page and inside its band) and in which font; and an authorised
// NF-e to print, changed by each test to show its case.

#include "tests/fiscal/printing/danfe/componente_nfce.h"
#include "tests/fiscal/printing/danfe/nota_nfce.h"

#include "fiscal/printing/danfe/fyxo_nfe_danfe_rl.h"
#include "platform/report/prepared_report.h"

#include <QRectF>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

struct Pagina {
  std::set<std::string> bandas;
  std::map<std::string, std::string> textos;
  std::map<std::string, QRectF> posicoes;  // first rectangle of each element or band, on the page
  std::map<std::string, QRectF> naBanda;   // first rectangle of each element, from its band's corner
  std::map<std::string, std::vector<QRectF>> linhas;  // every rectangle of each text element
  std::map<std::string, platform::report::FontSpec> fontes;
  std::map<std::string, int> vezes;  // how many times each element prints
  std::set<std::string> codigos;

  std::string operator[](const std::string& e) const {
    auto it = textos.find(e);
    return it == textos.end() ? std::string("(ausente)") : it->second;
  }
};

inline std::vector<Pagina> ler(const platform::report::PreparedReport& r) {
  std::vector<Pagina> paginas;
  for (const auto& page : r.pages) {
    Pagina& p = paginas.emplace_back();
    std::map<std::string, QRectF> bandas;
    for (const auto& it : page.items) {
      using K = platform::report::DrawItem::Kind;
      if (it.kind == K::Band) {
        const std::string nome = it.band.substr(it.band.find(' ') + 1);
        p.bandas.insert(nome);
        p.posicoes.emplace(nome, it.rect);
        bandas[nome] = it.rect;
        continue;
      }
      if (it.element.empty()) continue;
      p.posicoes.emplace(it.element, it.rect);
      if (auto b = bandas.find(it.band); b != bandas.end()) {
        // Rounded to a thousandth, so the DANFE's whole figures compare exactly.
        const auto milesimo = [](double v) { return std::round(v * 1000) / 1000; };
        const QRectF q = it.rect.translated(-b->second.topLeft());
        p.naBanda.emplace(it.element,
                          QRectF(milesimo(q.left()), milesimo(q.top()), milesimo(q.width()), milesimo(q.height())));
      }
      ++p.vezes[it.element];
      if (it.kind == K::Text) {
        std::string& t = p.textos[it.element];
        t += (t.empty() ? "" : " ") + it.text;
        p.linhas[it.element].push_back(it.rect);
        p.fontes.emplace(it.element, it.font);
      } else if (it.kind == K::Modules) {
        p.codigos.insert(it.text);
      }
    }
  }
  return paginas;
}

inline fiscal::nfe::NFe notaNFe(int itens = 3) {
  fiscal::nfe::NFe n = notaNFCe(itens);
  n.Ide.modelo = 55;
  n.Ide.natOp = "VENDA DE MERCADORIA";
  n.Ide.tpNF = fiscal::tnSaida;
  n.Dest.xNome = "Cliente Exemplo";
  n.Dest.CNPJCPF = "98765432000110";
  n.procNFe.cStat = 100;
  n.procNFe.nProt = "135240000012345";
  n.procNFe.dhRecbto = platform::DateTime(2024, 1, 15, 10, 31, 0);
  return n;
}

struct DanfeRetratoFixture {
  ComponenteNFCe componente;
  fiscal::printing::FyxoNFeDANFeRL danfe;
  DanfeRetratoFixture() { danfe.SetFyxoNFE(&componente.nfe); }
  std::vector<Pagina> preparar(const fiscal::nfe::NFe& n, bool pdf = false) { return ler(danfe.Preparar({&n}, pdf)); }
};

}  // namespace testsupport
