// The element index of the NF-e reader: how end tags that match nothing, or something far out,
// close the elements of broken markup; which elements end at their own end tag; and that many
// mismatched end tags cost time in proportion to the text.

#include "fiscal/nfe/indice_xml.h"

#include <gtest/gtest.h>

#include <string>

using fiscal::nfe::IndiceXml;

namespace {

// The index as a tree: each element by name, its children in brackets, a "!" after the name when
// it did not end at its own end tag, and its content in braces when it has no children.
std::string Arvore(const IndiceXml& indice, uint32_t de, uint32_t ate) {
  std::string out;
  for (uint32_t i = de; i < ate; i = indice[i].fimSubarvore) {
    if (!out.empty()) out += ' ';
    out += indice[i].nome;
    if (!indice.Fechado(i)) out += '!';
    if (indice[i].fimSubarvore > i + 1)
      out += '[' + Arvore(indice, i + 1, indice[i].fimSubarvore) + ']';
    else
      out += '{' + std::string(indice.Conteudo(i)) + '}';
  }
  return out;
}

std::string Arvore(const std::string& xml) {
  const IndiceXml indice(xml);
  return Arvore(indice, 0, indice.Quantidade());
}

struct CasoMarcacao {
  const char* xml;
  const char* arvore;
};

class BrokenMarkup : public testing::TestWithParam<CasoMarcacao> {};

TEST_P(BrokenMarkup, ClosesEachElementWhereItsEndTagOrAnOuterOneStands) {
  EXPECT_EQ(Arvore(GetParam().xml), GetParam().arvore) << GetParam().xml;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenMarkup,
    testing::Values(
        CasoMarcacao{"<a><b>x</b><c>y</c></a>", "a[b{x} c{y}]"},
        // an end tag that matches nothing open is passed over
        CasoMarcacao{"<a></b>x</a>", "a{</b>x}"},
        CasoMarcacao{"<a><b>1</b></b></c>2</a>", "a[b{1}]"},
        // an outer end tag closes what was left open inside
        CasoMarcacao{"<a><b>x</a>", "a[b!{x}]"},
        CasoMarcacao{"<a><b><c>x</a><d>y</d>", "a[b![c!{x}]] d{y}"},
        // the innermost open element of the name closes, not an outer one
        CasoMarcacao{"<a><b><a>x</a>y</b></a>", "a[b[a{x}]]"},
        CasoMarcacao{"<a><b><a>x</a>", "a![b![a{x}]]"},
        // names match exactly: another spelling of a name is another name
        CasoMarcacao{"<x><X>1</x></X>", "x[X!{1}]"},
        CasoMarcacao{"<ab><Ab><aB>1</Ab></aB></ab>", "ab[Ab[aB!{1}]]"},
        CasoMarcacao{"<Ab><ab><AB>1</AB></ab></Ab>", "Ab[ab[AB{1}]]"},
        // a namespace prefix is dropped on both tags
        CasoMarcacao{"<nfe:a><b>1</b></a>", "a[b{1}]"},
        CasoMarcacao{"<a><nfe:b>1</nfe:b></ds:a>", "a[b{1}]"},
        // what is open at the end of the text closes there
        CasoMarcacao{"<a><b>x", "a![b!{x}]"},
        CasoMarcacao{"<a><b>x</b", "a![b!{x</b}]"},
        // the short empty form is not listed
        CasoMarcacao{"<a><b/><c/></a>", "a{<b/><c/>}"}));

// Each case is sized so that walking the open elements for every end tag would take minutes.
struct CasoLonge {
  const char* nome;
  std::string xml;
  uint32_t elementos;
  bool fechados[3];  // Fechado() of the first, the middle and the last element
};

std::string Repetir(std::string_view s, size_t vezes) {
  std::string out;
  out.reserve(s.size() * vezes);
  for (size_t i = 0; i < vezes; ++i) out += s;
  return out;
}

constexpr uint32_t kMuitos = 300000;

class MismatchedEndTags : public testing::TestWithParam<CasoLonge> {};

TEST_P(MismatchedEndTags, TakeTimeInProportionToTheText) {
  const CasoLonge& c = GetParam();
  const IndiceXml indice(c.xml);
  ASSERT_EQ(indice.Quantidade(), c.elementos);
  EXPECT_EQ(indice.Fechado(0), c.fechados[0]);
  EXPECT_EQ(indice.Fechado(indice.Quantidade() / 2), c.fechados[1]);
  EXPECT_EQ(indice.Fechado(indice.Quantidade() - 1), c.fechados[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MismatchedEndTags,
    testing::Values(
        CasoLonge{"OfANameNeverOpened", Repetir("<x>", kMuitos) + Repetir("</y>", kMuitos), kMuitos,
                  {false, false, false}},
        CasoLonge{"OfAnotherSpellingOfTheOpenName", Repetir("<x>", kMuitos) + Repetir("</X>", kMuitos), kMuitos,
                  {false, false, false}},
        CasoLonge{"OfANameNoLongerOpen", "<y></y>" + Repetir("<x>", kMuitos) + Repetir("</y>", kMuitos),
                  kMuitos + 1, {true, false, false}},
        // each end tag closes the innermost element, deep inside many open ones
        CasoLonge{"ClosingTheInnermost", Repetir("<x>", kMuitos) + Repetir("<y></y>", kMuitos), 2 * kMuitos,
                  {false, true, true}}),
    [](const testing::TestParamInfo<CasoLonge>& caso) { return caso.param.nome; });

TEST(IndiceXmlSearch, FindsAnElementByItsExactNameOrWithoutRegardToCase) {
  const std::string xml = "<r><Det>1</Det><det>2</det><DET>3</DET></r>";
  const IndiceXml indice(xml);
  EXPECT_EQ(indice.Procurar("det", 0, indice.Quantidade(), false), 2u);
  EXPECT_EQ(indice.Procurar("det", 0, indice.Quantidade(), true), 1u);
  EXPECT_EQ(indice.Procurar("DET", 0, indice.Quantidade(), false), 3u);
  EXPECT_EQ(indice.Procurar("dEt", 0, indice.Quantidade(), false), IndiceXml::npos);
  EXPECT_EQ(indice.Procurar("det", 3, indice.Quantidade(), true), 3u);
}

}  // namespace
