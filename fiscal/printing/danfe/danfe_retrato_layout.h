#pragma once
// The portrait A4 DANFE on the band engine. Fields are rows of one table (band, position, size,
// role tag, caption or value name) so the role fonts apply to all of them alike; the note's
// texts are filled into them by name, and the rules that move or resize fields come from
// danfe_retrato_regras.

#include "fiscal/nfe/nfe.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfe_rl.h"
#include "platform/report/band_report.h"
#include "platform/report/font_table.h"

#include <unordered_map>
#include <string>

namespace fiscal {
class FyxoNFe;
}

namespace fiscal::printing {

// The font a field of a role tag prints with under the printer's Fonte: values (703) take the
// face, boldness and size of the other fields, complementary memos (20) their own size, and the
// face applies to every field but the complementary memos (Courier New to all, one point less
// for values and the key-area lines).
platform::report::FontSpec fonteDoPapel(int tag, platform::report::FontSpec desenho, const Fonte& fonte);

// The note declares the destination state's share of an interstate sale (any of the ICMSTot
// totals vFCPUFDest, vICMSUFDest, vICMSUFRemet above zero): the tax block prints the three.
bool exibePartilha(const nfe::NFe& nfe);

class DanfeRetratoLayout {
 public:
  // `pdf` narrows left-aligned values as a PDF needs; `componente` gives the contingency data
  // code and may be null.
  DanfeRetratoLayout(const FyxoNFeDANFeRL& printer, const nfe::NFe& nfe, const fiscal::FyxoNFe* componente,
                     const platform::report::FontTable& fonts, bool pdf);

  // The report's page and margins are set here; the report must outlive nothing of this object
  // but the note and the printer.
  void montar(platform::report::BandReport& report);

  // The role tag a field was made with (0 for none), for layouts built on this one.
  int tagDoCampo(const std::string& nome) const {
    auto it = tags_.find(nome);
    return it == tags_.end() ? 0 : it->second;
  }

 private:
  // A field of a role tag: the font rules find it by its name.
  platform::report::Element& campo(platform::report::Band& band, platform::report::Element e, int tag);
  platform::report::Element& rotulo(platform::report::Band& band, std::string nome, double x, double y,
                                    double largura, double altura, std::string texto, int tag,
                                    platform::report::Align alinhamento = platform::report::Align::Left);
  // A boxed cell of row `linha` of a frame whose top is `topo`: the divider at its left (none at
  // the frame's edge), the caption 3 right of it and 1 below the row's line, the value ending at
  // the row's bottom line.
  void celula(platform::report::Band& band, double topo, int linha, double x, double largura,
              const std::string& legenda, const std::string& valor, platform::report::Align alinhamento,
              double recuoValor = 3);

  // danfe_retrato_layout.cpp
  void criarCampos(platform::report::BandReport& r);
  void preencherTextos(platform::report::BandReport& r);
  void montarItens(platform::report::BandReport& r);
  void definirObservacoes(platform::report::BandReport& r);
  void aplicarFontes(platform::report::BandReport& r);
  void textoItem(platform::report::Band& band) const;
  std::string valorProtocolo() const;

  // danfe_retrato_blocos.cpp: the blocks between the recipient and the items, and the ISSQN.
  void montarLocais(platform::report::BandReport& r);
  void montarFaturaReal(platform::report::BandReport& r);
  void montarGrades(platform::report::BandReport& r);
  void montarVolumes(platform::report::BandReport& r);
  void montarISSQN(platform::report::BandReport& r);

  // danfe_retrato_emitente.cpp: the stubs, the logo, the pre-printed form and the watermark.
  void montarCanhoto(platform::report::BandReport& r, platform::report::BandKind tipo);
  void montarCanhotoBarra(platform::report::BandReport& r, platform::report::BandKind tipo);
  void montarLogo(platform::report::Band& emitente);
  void aplicarFormularioContinuo(platform::report::BandReport& r);
  void montarMarcaDagua(platform::report::BandReport& r);
  void posicionarMarcaDagua(platform::report::BandReport& r);
  std::string fraseCanhoto() const;
  std::string resumoCanhoto() const;

  const FyxoNFeDANFeRL& p_;
  const nfe::NFe& n_;
  const fiscal::FyxoNFe* componente_;
  const platform::report::FontTable& fonts_;
  bool pdf_;
  // The row height and code column width of the settings, kept within what the page can show.
  int h_;
  int larguraCodigo_;
  int numItem_ = -1;
  std::unordered_map<std::string, int> tags_;
};

}  // namespace fiscal::printing
