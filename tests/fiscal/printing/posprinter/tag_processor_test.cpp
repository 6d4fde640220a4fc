// The tag parser on its own: finding tags, cutting blocks, unregistered tags, the switches.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiscal/printing/posprinter/fyxo_tag_processor.h"

namespace {

using fiscal::printing::AcharProximaTag;
using fiscal::printing::FyxoTag;
using fiscal::printing::FyxoTagProcessor;

// Simple tags become "[tag]", blocks "{tag:content}", so the output shows what the parser did.
struct Parser {
  FyxoTagProcessor p;
  std::vector<std::string> respostas;
  Parser() {
    p.Tags.New("<n>", "Liga Negrito", false);
    p.Tags.New("</n>", "Desliga Negrito", false);
    p.Tags.New("<ce>", "Texto Centralizado", true);
    p.Tags.New("<ignorar_tags>", "Ignora", true);
    p.OnTraduzirTag = [](std::string_view tag, std::string& out) { out = "[" + std::string(tag) + "]"; };
    p.OnTraduzirTagBloco = [](std::string_view tag, std::string_view conteudo, std::string& out) {
      out = "{" + std::string(tag) + ":" + std::string(conteudo) + "}";
    };
    p.OnAdicionarBlocoResposta = [this](std::string_view b) { respostas.emplace_back(b); };
  }
};

TEST(TagProcessor, FindsTheTagThatALoneLessThanPrecedes) {
  struct Caso {
    std::string texto;
    bool achou;
    size_t inicio, tamanho;
  };
  for (const auto& c : std::vector<Caso>{
           {"ab<n>cd", true, 2, 3},
           {"a < b <n> c", true, 6, 3},
           {"a < b", false, 0, 0},
           {"a > b", false, 0, 0},
           {"<x<y<n>", true, 4, 3},
       }) {
    SCOPED_TRACE(c.texto);
    const auto t = AcharProximaTag(c.texto, 0);
    ASSERT_EQ(t.has_value(), c.achou);
    if (t) {
      EXPECT_EQ(t->Inicio, c.inicio);
      EXPECT_EQ(t->Tamanho, c.tamanho);
    }
  }
}

TEST(TagProcessor, TranslatesSimpleAndBlockTagsAndKeepsTheRest) {
  struct Caso {
    std::string texto, esperado;
  };
  for (const auto& c : std::vector<Caso>{
           {"a<N>b</n>c", "a[<n>]b[</n>]c"},
           // Unregistered tags print as text, lower-cased.
           {"x<FOO>y", "x<foo>y"},
           // Text before the last "<" stays plain.
           {"1 < 2 <n>", "1 < 2 [<n>]"},
           {"a < b", "a < b"},
           // Block content is translated before the block's handler sees it.
           {"<ce>a<n>b</ce>!", "{<ce>:a[<n>]b}!"},
           // The first closing tag ends the block: blocks of one name do not nest.
           {"<ce>a<ce>b</ce>c</ce>", "{<ce>:ab}c</ce>"},
           // A block without its closing tag vanishes; what follows is ordinary text.
           {"<ce>a<n>b", "a[<n>]b"},
           {"<CE>x</Ce>", "{<ce>:x}"},
           // A block left open does not hide a later block of another name; a closed block does
           // not close a later one of its name.
           {"<ce>a<ignorar_tags><n></ignorar_tags>b<ce>c", "a<n>bc"},
           {"<ce>a</ce><ce>b<n>", "{<ce>:a}b[<n>]"},
           // Tags inside "<ignorar_tags>" stay as written.
           {"<ignorar_tags><n>x</N></ignorar_tags>", "<n>x</N>"},
       }) {
    SCOPED_TRACE(c.texto);
    Parser p;
    EXPECT_EQ(p.p.DecodificarTagsFormatacao(c.texto), c.esperado);
  }
}

std::string repetir(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(TagProcessor, BlocksLeftOpenAreReadInOnePass) {
  // 50,000 blocks without their closing tag, at the outermost level and inside a block: searched
  // to the end of the text once per block, this would take many minutes.
  const int n = 50000;
  struct Caso {
    std::string nome, texto, esperado;
  };
  for (const auto& c : std::vector<Caso>{
           {"outermost", repetir("<ce>a<n>", n), repetir("a[<n>]", n)},
           {"inside a block", "<ce>" + repetir("<ignorar_tags>a", n) + "</ce>", "{<ce>:" + repetir("a", n) + "}"},
           {"inside a block of its name", "<ce>" + repetir("a<ce>", n) + "</ce>", "{<ce>:" + repetir("a", n) + "}"},
           {"two names", repetir("<ignorar_tags><ce>x", n), repetir("x", n)},
       }) {
    SCOPED_TRACE(c.nome);
    Parser p;
    EXPECT_EQ(p.p.DecodificarTagsFormatacao(c.texto), c.esperado);
  }
}

TEST(TagProcessor, HandsEachOutermostPieceToTheResponseEvent) {
  Parser p;
  p.p.DecodificarTagsFormatacao("a<n><ce>b<n></ce>c");
  EXPECT_EQ(p.respostas, (std::vector<std::string>{"a", "[<n>]", "{<ce>:b[<n>]}", "c"}));
}

TEST(TagProcessor, TranslationOffPassesTheTextUnchanged) {
  Parser p;
  p.p.TraduzirTags = false;
  EXPECT_EQ(p.p.DecodificarTagsFormatacao("a<N><ce>b</ce>"), "a<N><ce>b</ce>");
}

TEST(TagProcessor, IgnoringTagsDropsSimpleTagsAndKeepsBlockContentAsWritten) {
  Parser p;
  p.p.IgnorarTags = true;
  EXPECT_EQ(p.p.DecodificarTagsFormatacao("a<n>b<ce>c<n>d</ce><x>"), "abc<n>d<x>");
}

TEST(TagProcessor, WithoutHandlersTagsPrintNothingAndBlocksTheirContent) {
  FyxoTagProcessor p;
  p.Tags.New("<n>", "", false);
  p.Tags.New("<ce>", "", true);
  EXPECT_EQ(p.DecodificarTagsFormatacao("a<n>b<ce>c<n></ce>"), "abc<n>");
}

TEST(TagProcessor, ANameIsNormalisedWhenSet) {
  EXPECT_EQ(FyxoTag(" N ", "", false).Nome(), "<n>");
  EXPECT_EQ(FyxoTag("<CE", "", true).Nome(), "<ce>");
  EXPECT_EQ(FyxoTag("/corte>", "", false).Nome(), "</corte>");
  EXPECT_EQ(FyxoTag("/corte>", "", false).Tamanho(), 8u);
}

TEST(TagProcessor, AddTagsTakesTheHelpOfTheSameIndexAndNumbersTheTags) {
  FyxoTagProcessor p;
  const std::string_view nomes[] = {"<a>", "<b>", "<a>"};
  const std::string_view ajudas[] = {"primeira"};
  p.AddTags(nomes, ajudas, true);
  ASSERT_EQ(p.Tags.Count(), 3u);
  EXPECT_EQ(p.Tags[2].Sequencia, 3);
  EXPECT_EQ(p.Tags[1].Ajuda, "");
  // A lookup finds the first of two tags of one name.
  EXPECT_EQ(p.Tags.AcharTag("<A>")->Sequencia, 1);
  EXPECT_EQ(p.Tags.AcharTag("<z>"), nullptr);

  std::vector<std::string> linhas{"velha"};
  p.RetornarTags(linhas, true);
  EXPECT_EQ(linhas, (std::vector<std::string>{"<a> - Bloco - primeira", "<b> - Bloco - ", "<a> - Bloco - "}));
  p.RetornarTags(linhas, false);
  EXPECT_EQ(linhas, (std::vector<std::string>{"<a>", "<b>", "<a>"}));
}

}  // namespace
