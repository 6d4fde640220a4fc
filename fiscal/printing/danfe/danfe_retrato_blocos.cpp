// The portrait DANFE's blocks between the recipient and the items (pick-up and delivery places,
// the invoice, the instalment and payment grids, the transported volumes) and the ISSQN footer.

#include "fiscal/printing/danfe/danfe_retrato_campos.h"
#include "fiscal/printing/danfe/danfe_retrato_layout.h"
#include "fiscal/printing/danfe/danfe_retrato_regras.h"
#include "fiscal/vocabulary/descricoes_nfe.h"
#include "fiscal/vocabulary/formatadores.h"

#include <functional>

namespace fiscal::printing {

using platform::report::Align;
using platform::report::Band;
using platform::report::BandReport;
using platform::report::Element;
using namespace retrato;

namespace {

std::string dinheiro(platform::Currency v) { return textoMonetario(v); }
// A weight of zero or less prints as blank rather than 0.000, so a volume without weights leaves
// those cells empty.
std::string peso(platform::Currency v) {
  return v > platform::Currency() ? platform::formatFloat(",0.000", v.toDouble()) : std::string();
}

// A framed block under its title: the frame `linhas` rows of h high, with its row dividers.
void quadro(Band& band, int linhas, int h) {
  // Two rows of 20 give a frame 2 * 20 + 1 = 41 high, and the band then ends 2 below it, at 10 +
  // 41 + 2 = 53.
  band.add(Element::frame(band.name + "Quadro", 0, kTopoQuadro, kLarguraLinha, linhas * h + 1));
  for (int i = 1; i < linhas; ++i)
    band.add(Element::line(band.name + "Linha" + std::to_string(i), 0, kTopoQuadro + i * h, kLarguraLinha,
                           kTopoQuadro + i * h));
  band.height = kTopoQuadro + linhas * h + 1 + 2;
}

}  // namespace

// Pick-up and delivery places: each only when its street is given.
void DanfeRetratoLayout::montarLocais(BandReport& r) {
  const struct { const char* banda; const char* titulo; const char* prefixo; const nfe::Local& local; } locais[] = {
      {"rlbRetirada", "INFORMAÇÕES DO LOCAL DE RETIRADA", "rllRetirada", n_.Retirada},
      {"rlbEntrega", "INFORMAÇÕES DO LOCAL DE ENTREGA", "rllEntrega", n_.Entrega},
  };
  // Row, left, width, caption and name suffix. Both rows add up to 742 (372 + 130 + 120 + 120 and
  // 282 + 150 + 80 + 190 + 40), and each left is the sum of the widths before it, so changing one
  // width moves the cells after it.
  const struct { int linha; double x, largura; const char* legenda; const char* campo; } celulas[] = {
      {0, 0, 372, "NOME / RAZÃO SOCIAL", "Nome"},      {0, 372, 130, "CNPJ / CPF", "CNPJ"},
      {0, 502, 120, "INSCRIÇÃO ESTADUAL", "IE"},       {0, 622, 120, "TELEFONE / FAX", "Fone"},
      {1, 0, 282, "ENDEREÇO", "Endereco"},             {1, 282, 150, "BAIRRO / DISTRITO", "Bairro"},
      {1, 432, 80, "CEP", "CEP"},                      {1, 512, 190, "MUNICÍPIO", "Cidade"},
      {1, 702, 40, "UF", "UF"},
  };
  const int h = h_;
  for (const auto& l : locais) {
    Band& band = r.band(l.banda);
    band.visible = !l.local.xLgr.empty();
    // A hidden band gets no elements here, so code that later looks one up by name must check
    // visible first.
    if (!band.visible) continue;
    rotulo(band, std::string(l.prefixo) + "Titulo", 0, 0, 400, 9, l.titulo, kTagTitulo);
    quadro(band, 2, h);
    for (const auto& c : celulas)
      celula(band, kTopoQuadro, c.linha, c.x, c.largura, c.legenda, l.prefixo + std::string(c.campo), Align::Left);
    const nfe::Local& e = l.local;
    const std::string p = l.prefixo;
    band.element(p + "Nome").text = e.xNome;
    band.element(p + "CNPJ").text = FormatarCNPJouCPF(e.CNPJCPF);
    band.element(p + "IE").text = e.IE;
    band.element(p + "Fone").text = FormatarFone(e.fone);
    // Street, number and complement share the cell, as in Rua A, 10 - Sala 2. A number of "0"
    // drops out together with its comma.
    band.element(p + "Endereco").text = enderecoComNumero(e.xLgr, e.nro) + (e.xCpl.empty() ? "" : " - " + e.xCpl);
    band.element(p + "Bairro").text = e.xBairro;
    band.element(p + "CEP").text = e.CEP ? FormatarCEP(e.CEP) : "";
    band.element(p + "Cidade").text = e.xMun;
    band.element(p + "UF").text = e.UF;
  }
}

// The invoice row: from layout 4.00 only a note with an invoice number shows it.
void DanfeRetratoLayout::montarFaturaReal(BandReport& r) {
  Band& band = r.band("rlbFaturaReal");
  const auto& fat = n_.Cobr.Fat;
  const bool temNumero = !fat.nFat.empty();
  std::string primeira;
  band.visible = p_.ExibeCampoFatura;
  // The tolerance lets a 4.00 held with a tiny rounding error still count as 4.00.
  if (n_.infNFe.Versao >= 4.0 - 1e-9) {
    primeira = "DADOS DA FATURA";
    band.visible = band.visible && temNumero;
  } else {
    // Before 4.00 a note paid at sight or on term keeps its row even without an invoice number, as
    // the row still carries the payment wording; the other kinds need the number.
    switch (n_.Ide.indPag) {
      case ipVista: primeira = "PAGAMENTO A VISTA"; break;
      case ipPrazo: primeira = "PAGAMENTO A PRAZO"; break;
      default:
        primeira = "OUTROS";
        band.visible = band.visible && temNumero;
        break;
    }
  }
  if (!band.visible) return;
  const int h = h_;
  rotulo(band, "rllTituloFatura", 0, 0, 300, 9, "FATURA", kTagTitulo);
  band.add(Element::filledRect("rliFundoFatura", 0, kTopoQuadro, kLarguraLinha, 10, kCinzaBarra));
  const Quadro q = quadroFatura(h);
  band.add(Element::frame("rlbFaturaRealQuadro", 0, kTopoQuadro, kLarguraLinha, q.altura));
  band.height = alturaBanda(static_cast<int>(kTopoQuadro), q);
  // The layouts before 4.00 caption the first cell "PAGAMENTO"; from 4.00 the cell names itself.
  rotulo(band, "rllFaturaPagamento", 3, kTopoQuadro + 1, 250, 8, n_.infNFe.Versao >= 4.0 - 1e-9 ? "" : "PAGAMENTO",
         kTagLegenda);
  rotulo(band, "rllFaturaDados", 3, kTopoQuadro + h - kAlturaValor, 250, kAlturaValor, primeira, kTagValor);
  const struct { double x; const char* legenda; const char* nome; std::string valor; } celulas[] = {
      {264, "NÚMERO", "rllFaturaNumero", fat.nFat},
      {439, "VALOR ORIGINAL", "rllFaturaValorOriginal", dinheiro(fat.vOrig)},
      {541, "VALOR DESCONTO", "rllFaturaValorDesconto", dinheiro(fat.vDesc)},
      {652, "VALOR LÍQUIDO", "rllFaturaValorLiquido", dinheiro(fat.vLiq)},
  };
  for (size_t i = 0; i < std::size(celulas); ++i) {
    const auto& c = celulas[i];
    // A cell runs to the next one's divider, 4 before that cell's left, and its texts stop 3
    // before the divider: the number's cell goes from 264 to 435, leaving a text width of 168.
    const double fim = i + 1 < std::size(celulas) ? celulas[i + 1].x - 4 : kLarguraLinha;
    band.add(Element::line(std::string(c.nome) + "Divisor", c.x - 4, kTopoQuadro, c.x - 4, kTopoQuadro + q.altura));
    // Without a number the captions and amounts stay blank, but the dividers and empty labels are
    // still added; this happens only before 4.00, for payment at sight or on term.
    rotulo(band, std::string(c.nome) + "Titulo", c.x, kTopoQuadro + 1, fim - c.x - 3, 8, temNumero ? c.legenda : "",
           kTagLegenda);
    rotulo(band, c.nome, c.x, kTopoQuadro + h - kAlturaValor, fim - c.x - 3, kAlturaValor, temNumero ? c.valor : "",
           kTagValor, i == 0 ? Align::Left : Align::Right);
  }
}

// A grid of four columns of slots, filled left to right and row by row, 13 units per row.
void DanfeRetratoLayout::montarGrades(BandReport& r) {
  const double coluna = kLarguraLinha / 4.0;
  // Shared by both grids. campos, alinhamentos, legendas, nomes and the texts from valores run in
  // parallel and are indexed up to campos.size(), so each must hold at least that many entries.
  // The offsets in campos count from the left of a slot's column.
  const auto grade = [&](Band& band, const char* titulo, int quantidade, int vagas,
                         const std::vector<std::pair<double, double>>& campos, const std::vector<Align>& alinhamentos,
                         const std::vector<std::string>& legendas,
                         const std::function<std::vector<std::string>(int)>& valores,
                         const std::vector<std::string>& nomes) {
    const Grade g = retrato::grade(quantidade, vagas);
    rotulo(band, band.name + "Titulo", 0, 0, 300, 9, titulo, kTagTitulo);
    band.add(Element::filledRect(band.name + "Fundo", 0, kTopoQuadro, kLarguraLinha, 10, kCinzaBarra));
    band.add(Element::frame(band.name + "Quadro", 0, kTopoQuadro, kLarguraLinha, g.alturaQuadro));
    for (int c = 1; c < 4; ++c)
      band.add(Element::line(band.name + "Divisor" + std::to_string(c), c * coluna, kTopoQuadro, c * coluna,
                             kTopoQuadro + g.alturaQuadro));
    for (int c = 0; c < 4; ++c)
      for (size_t k = 0; k < campos.size(); ++k)
        rotulo(band, band.name + "Legenda" + std::to_string(c) + "_" + std::to_string(k), c * coluna + campos[k].first,
               kTopoQuadro + 1, campos[k].second, 8, legendas[k], kTagLegenda, alinhamentos[k]);
    for (int i = 0; i < g.preenchidos; ++i) {
      // The sixth slot, i = 5, lands in the second column of the second row: x is one column in
      // and y is 10 + 12 + 13 = 35. The 12 clears the caption line.
      const double x = (i % 4) * coluna;
      const double y = kTopoQuadro + 12 + 13 * (i / 4);
      const auto textos = valores(i);
      // Payment labels are numbered from 0 and instalment labels from 1. The grid is recognised by
      // its slot count, so the two counts must stay different, or the instalments would be
      // numbered from 0 as well. A value too long for its field may shrink to 5 points.
      for (size_t k = 0; k < campos.size(); ++k)
        rotulo(band, nomes[k] + std::to_string(vagas == kSlotsPagamentos ? i : i + 1), x + campos[k].first, y,
               campos[k].second, 12, textos[k], kTagValor, alinhamentos[k])
            .fitMinPoints = kMenorFonteValor;
    }
    band.height = g.alturaBanda;
  };

  Band& dup = r.band("rlbFatura");
  const auto& dups = n_.Cobr.Dup;
  dup.visible = dups.Count() > 0 && p_.ExibeCampoDuplicata;
  if (dup.visible)
    grade(dup, "DUPLICATAS", dups.Count(), kSlotsDuplicatas, {{3, 58}, {62, 60}, {123, 59}},
          {Align::Left, Align::Centre, Align::Right}, {"Nº DUPLICATA", "VENC.", "VALOR"},
          [&](int i) {
            const auto& d = dups[i];
            return std::vector<std::string>{d.nDup, d.dVenc.isNull() ? "" : platform::formatDateTime("dd/mm/yyyy", d.dVenc),
                                            dinheiro(d.vDup)};
          },
          {"rllFatNum", "rllFatData", "rllFatValor"});

  Band& pag = r.band("rlbPagamentoReal");
  // Only eipQuadro prints the payments in this grid; with another setting, or with no payment in
  // the note, the band is hidden and gets no elements here.
  pag.visible = p_.ExibeCampoDePagamento == eipQuadro && n_.pag.Count() > 0;
  if (pag.visible)
    grade(pag, "PAGAMENTO", n_.pag.Count(), kSlotsPagamentos, {{3, 110}, {115, 67}},
          {Align::Left, Align::Right}, {"DESCRIÇÃO", "VALOR"},
          [&](int i) {
            const auto& pg = n_.pag[i];
            return std::vector<std::string>{FormaPagamentoToDescricao(pg.tPag, pg.xPag), dinheiro(pg.vPag)};
          },
          {"RLPagDescricao", "RLPagValor"});
}

// The transport frame and its volume rows: the first volume in the frame's third row, each further
// one in a copy of that row one label height lower, the frame growing to hold them.
void DanfeRetratoLayout::montarVolumes(BandReport& r) {
  Band& band = r.band("rlbTransp");
  const int h = h_;
  const auto& vols = n_.Transp.Vol;
  // max keeps a note without volumes at zero extras, so its frame does not grow; the block is
  // still built, with its value cells left blank.
  const int extras = std::max(0, vols.Count() - 1);
  const Quadro q = quadroTransporte(h, extras, static_cast<int>(kAlturaValor));
  band.add(Element::frame("rlbTranspQuadro", 0, kTopoQuadro, kLarguraLinha, q.altura));
  for (size_t i = 0; i < q.divisores.size(); ++i) {
    const double y = kTopoQuadro + q.divisores[i];
    band.add(Element::line("rlbTranspLinha" + std::to_string(i + 1), 0, y, kLarguraLinha, y));
  }
  band.height = alturaBanda(static_cast<int>(kTopoQuadro), q);

  const struct { double x, largura; const char* legenda; const char* nome; Align alinhamento; } colunas[] = {
      {0, 90, "QUANTIDADE", "rllTransQTDE", Align::Right},       {90, 130, "ESPÉCIE", "rllTransEspecie", Align::Left},
      {220, 130, "MARCA", "rllTransMarca", Align::Left},         {350, 130, "NUMERAÇÃO", "rllTransNumeracao", Align::Left},
      {480, 130, "PESO BRUTO", "rllTransPesoBruto", Align::Right}, {610, 132, "PESO LÍQUIDO", "rllTransPesoLiq", Align::Right},
  };
  for (const auto& c : colunas) {
    celula(band, kTopoQuadro, 2, c.x, c.largura, c.legenda, c.nome, c.alinhamento);
    // The volume row's dividers reach the frame's bottom, past the extra rows.
    if (c.x > 0) {
      // The top stays and only the height grows, to end on the frame's bottom edge at 10 +
      // q.altura. The first column, at 0, is skipped because the frame itself is its left line.
      Element& divisor = band.element(std::string(c.nome) + "Divisor");
      divisor.height = kTopoQuadro + q.altura - divisor.top;
    }
  }
  // The texts come in the order of colunas and are matched by position, so a column added or moved
  // there must change here too. A quantity of zero prints blank, as the weights do.
  const auto textos = [](const nfe::VolCollectionItem& v) {
    return std::vector<std::string>{v.qVol > 0 ? std::to_string(v.qVol) : "", v.esp, v.marca, v.nVol, peso(v.pesoB),
                                     peso(v.pesoL)};
  };
  if (vols.Count() == 0) return;
  const auto primeira = textos(vols[0]);
  for (size_t k = 0; k < std::size(colunas); ++k) band.element(colunas[k].nome).text = primeira[k];
  for (int v = 1; v < vols.Count(); ++v) {
    const auto linha = textos(vols[v]);
    for (size_t k = 0; k < std::size(colunas); ++k) {
      // Looked up by the bare column name, so it is the first volume's label whichever row is
      // being built. It is held by value because campo adds elements to the same band below.
      const Element modelo = band.element(colunas[k].nome);
      Element copia = modelo;
      copia.name = modelo.name + std::to_string(v);
      // The third volume, v = 2, stands two label heights below the first. The frame grew by
      // kAlturaValor per extra volume, so the label height must equal it, or the last rows would
      // leave the frame or fall short of its bottom.
      copia.top = modelo.top + v * modelo.height;
      copia.text = linha[k];
      campo(band, std::move(copia), kTagValor);
    }
  }
}

// ISSQN: always with ExibeDadosISSQN, else only for services of an issuer with a municipal
// registration.
void DanfeRetratoLayout::montarISSQN(BandReport& r) {
  Band& band = r.band("rlbISSQN");
  const auto& iss = n_.Total.ISSQNtot;
  // One positive amount among services, base and tax is normally enough, since their sum is
  // tested, and a registration made of blanks counts as none. When the band is hidden its labels
  // are not created.
  band.visible = p_.ExibeDadosISSQN ||
                 (iss.vServ + iss.vBC + iss.vISS > platform::Currency() && !platform::trimmed(n_.Emit.IM).empty());
  if (!band.visible) return;
  rotulo(band, "rllTituloISSQN", 0, 0, 300, 9, "CÁLCULO DO ISSQN", kTagTitulo);
  const int h = h_;
  quadro(band, 1, h);
  // The four widths, 186 + 185 + 186 + 185, come to 742 like the rows of the other blocks. Each
  // value waits in the table and is set by name once celula has made its label.
  const struct { double x, largura; const char* legenda; const char* nome; std::string valor; Align alinhamento; }
      celulas[] = {
          {0, 186, "INSCRIÇÃO MUNICIPAL", "rllISSQNInscricao", n_.Emit.IM, Align::Left},
          {186, 185, "VALOR TOTAL DOS SERVIÇOS", "rllISSQNValorServicos", dinheiro(iss.vServ), Align::Right},
          {371, 186, "BASE DE CÁLCULO DO ISSQN", "rllISSQNBaseCalculo", dinheiro(iss.vBC), Align::Right},
          {557, 185, "VALOR DO ISSQN", "rllISSQNValorISSQN", dinheiro(iss.vISS), Align::Right},
      };
  for (const auto& c : celulas) {
    celula(band, kTopoQuadro, 0, c.x, c.largura, c.legenda, c.nome, c.alinhamento);
    band.element(c.nome).text = c.valor;
  }
}

}  // namespace fiscal::printing
