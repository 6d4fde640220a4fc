// The NF-e reader on hostile or damaged documents: a note cut short, a text past the size limit,
// more items than the limit, items and fields whose end tags are missing, decimals that are no
// finite numbers, and single-byte characters among UTF-8 ones.

#include <gtest/gtest.h>

#include <string>

#include "fiscal/nfe/nfe_r.h"
#include "fiscal/vocabulary/fyxo_exception.h"
#include "nfe_r_textos.h"
#include "platform/text.h"

using namespace fiscal;
using namespace fiscal::nfe;
using leituratest::ErroAoLer;
using leituratest::Ler;
using leituratest::Nota;
using platform::Currency;

namespace {

// The groups run from ide to pag in document order. A cut anywhere leaves pag missing or
// unfinished, and the value 10.00 and the single payment serve as proof of a full read in the
// tests of whole notes.
const std::string kConteudo =
    "<ide><cUF>35</cUF><natOp>VENDA</natOp></ide><emit><xNome>LOJA</xNome></emit>"
    "<total><ICMSTot><vProd>10.00</vProd><vNF>10.00</vNF></ICMSTot></total>"
    "<transp><modFrete>9</modFrete></transp><pag><detPag><tPag>01</tPag><vPag>10.00</vPag></detPag></pag>";

// The text up to (not including) the first `marca`, plus `resto` characters of it.
std::string CortarEm(const std::string& xml, const std::string& marca, size_t resto = 0) {
  // With "<vNF>" and resto 3 the text ends in "<vN", in the middle of a tag. The mark must occur
  // in the text: otherwise find returns npos, which gives the whole text when resto is 0 and wraps
  // round to resto - 1 characters when it is not.
  return xml.substr(0, xml.find(marca) + resto);
}

std::string Processada() { return leituratest::Processada(Nota(kConteudo), "135240000000001", 100, "2024-05-10T10:00:00-03:00"); }

// elemento is the outermost element left open, written without its namespace prefix: the prefixed
// case also expects NFe.
struct CasoCortado {
  const char* nome;
  std::string xml;
  const char* elemento;  // the element named in the error
};

class NotaCortada : public testing::TestWithParam<CasoCortado> {};

TEST_P(NotaCortada, IsRefusedAsIncompleteWithNoGroupRead) {
  NFe n;
  // The 99 is not in the text, so finding it afterwards proves that the refusal came before ide
  // was touched, and that the tree was not cleared either.
  n.Ide.cUF = 99;
  EXPECT_EQ(ErroAoLer(GetParam().xml, n),
            std::string("Documento XML incompleto: não encontrei o fim do elemento ") + GetParam().elemento);
  EXPECT_EQ(n.Ide.cUF, 99);
  EXPECT_EQ(n.pag.Count(), 0);
}

// The cuts fall inside a tag, inside a value ("<natOp>" with 9 leaves "<natOp>VE"), between
// elements and inside the last end tag, which lacks only its closing bracket. In the processed
// cases the note itself is complete, yet the text is refused because nfeProc is not closed.
// InfNFeAlone drops the wrapper by the position of infNFe in an empty note, which works because
// the text before it does not depend on the content.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotaCortada,
    testing::Values(
        CasoCortado{"InsideTotal", CortarEm(Nota(kConteudo), "<vNF>", 3), "NFe"},
        CasoCortado{"InsideIde", CortarEm(Nota(kConteudo), "<natOp>", 9), "NFe"},
        CasoCortado{"AfterInfNFe", CortarEm(Nota(kConteudo), "</NFe>"), "NFe"},
        CasoCortado{"InsideTheLastEndTag", CortarEm(Nota(kConteudo), "</NFe>", 5), "NFe"},
        CasoCortado{"WithPrefixes", CortarEm(leituratest::ComPrefixos(Nota(kConteudo)), "</nfe:NFe>"), "NFe"},
        CasoCortado{"ProcessedInsideTheProtocol", CortarEm(Processada(), "<cStat>"), "nfeProc"},
        CasoCortado{"ProcessedAfterTheProtocol", CortarEm(Processada(), "</nfeProc>"), "nfeProc"},
        CasoCortado{"InfNFeAlone", CortarEm(Nota(kConteudo), "</infNFe>").substr(Nota("").find("<infNFe")),
                    "infNFe"}),
    [](const testing::TestParamInfo<CasoCortado>& caso) { return caso.param.nome; });

TEST(NotaInteira, ReadsWheneverTheNoteElementIsClosedEvenWithInnerEndTagsMissing) {
  // The fourth text is infNFe without NFe around it, cut out by its start and length. The fifth
  // lacks the end tag of ICMSTot, yet vNF is still 10 and pag is still found: only the outer
  // element must be closed.
  for (const std::string& xml :
       {Nota(kConteudo), leituratest::ComPrefixos(Nota(kConteudo)), Processada(),
        Nota(kConteudo).substr(Nota("").find("<infNFe"), Nota(kConteudo).find("</NFe>") - Nota("").find("<infNFe")),
        Nota(platform::replaceAll(kConteudo, "</ICMSTot>", ""))}) {
    NFe n;
    ASSERT_EQ(ErroAoLer(xml, n), "") << xml;
    EXPECT_EQ(n.Total.ICMSTot.vNF, Currency::fromInt(10)) << xml;
    EXPECT_EQ(n.pag.Count(), 1) << xml;
  }
}

TEST(TamanhoDaNota, RefusesATextPastTheLimitBeforeReadingAnything) {
  const std::string nota = Nota("<ide><cUF>35</cUF></ide>");
  // The comment markers take 4 + 3 = 7 characters, so the padding brings the text to exactly the
  // limit, which is still accepted. A comment adds size without adding anything to read.
  std::string xml = nota + "<!--" + std::string(NFeR::kTamanhoMaximo - nota.size() - 7, 'x') + "-->";
  ASSERT_EQ(xml.size(), NFeR::kTamanhoMaximo);
  EXPECT_EQ(Ler(xml).Ide.cUF, 35);

  // One space after the note makes it 16777217 bytes. The document is otherwise the same as the
  // one just accepted, so only its size can cause the refusal.
  xml.insert(nota.size(), " ");
  NFe n;
  n.Ide.cUF = 99;
  EXPECT_EQ(ErroAoLer(xml, n), "Documento XML grande demais para uma NF-e: 16777217 bytes (o limite é de 16777216 bytes)");
  EXPECT_EQ(n.Ide.cUF, 99);
  EXPECT_EQ(n.infNFe.ID, "");
}

// The closing total is needed for the items to be read at all; an empty one is enough. cProd
// repeats the item number, so a test can recognise the last item.
std::string Itens(int quantidade) {
  std::string out;
  for (int i = 1; i <= quantidade; ++i)
    out += "<det nItem=\"" + std::to_string(i) + "\"><prod><cProd>" + std::to_string(i) + "</cProd></prod></det>";
  return out + "<total></total>";
}

TEST(ItensDaNota, RefusesMoreItemsThanTheLimit) {
  // The limit is inclusive: a note with exactly kMaximoItens items is read to the last one, and
  // one more is refused. The expected message spells out 10000, so a new limit has to be carried
  // there by hand.
  const NFe n = Ler(Nota(Itens(NFeR::kMaximoItens)));
  ASSERT_EQ(n.Det.Count(), NFeR::kMaximoItens);
  EXPECT_EQ(n.Det[NFeR::kMaximoItens - 1].Prod.cProd, std::to_string(NFeR::kMaximoItens));

  NFe mais;
  EXPECT_EQ(ErroAoLer(Nota(Itens(NFeR::kMaximoItens + 1)), mais), "NF-e com itens demais: mais de 10000 elementos det");
}

struct CasoEntradas {
  int autXML;
  int dup;
  bool recusada;
};

class EntradasDeListas : public testing::TestWithParam<CasoEntradas> {};

// One count covers all the lists. With 40000 autXML and 60001 dup neither list passes 100000
// alone, but the sum of 100001 is refused, while 40000 and 60000 pass.
TEST_P(EntradasDeListas, AreLimitedForAllTheListsOfTheNoteTogether) {
  const CasoEntradas& c = GetParam();
  std::string conteudo;
  for (int i = 0; i < c.autXML; ++i) conteudo += "<autXML><CPF>1</CPF></autXML>";
  conteudo += "<cobr>";
  for (int i = 0; i < c.dup; ++i) conteudo += "<dup><nDup>1</nDup></dup>";
  conteudo += "</cobr>";
  NFe n;
  const std::string erro = ErroAoLer(Nota(conteudo), n);
  if (c.recusada) {
    EXPECT_EQ(erro, "NF-e com grupos repetidos demais: mais de 100000 entradas de listas (itens, referências, "
                    "volumes, pagamentos...)");
  } else {
    EXPECT_EQ(erro, "");
    // Both lists are counted after an accepted read, so entries dropped silently to stay within
    // the limit would fail the test.
    EXPECT_EQ(n.autXML.Count(), c.autXML);
    EXPECT_EQ(n.Cobr.Dup.Count(), c.dup);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EntradasDeListas,
                         testing::Values(CasoEntradas{100000, 0, false}, CasoEntradas{100001, 0, true},
                                         CasoEntradas{40000, 60000, false}, CasoEntradas{40000, 60001, true}));

// --- end tags missing inside the note ------------------------------------------------------------

TEST(MarcacaoQuebradaNosItens, AnItemWithoutItsEndTagDoesNotTakeInTheItemsAfterIt) {
  // The first det has no end tag, so it ends where the second begins. If it ran on to the next end
  // tag, item 1 would pick up the infAdProd written only in item 2.
  const NFe n = Ler(Nota("<det nItem=\"1\"><prod><xProd>A</xProd></prod>"
                         "<det nItem=\"2\"><prod><xProd>B</xProd></prod><infAdProd>SO DO ITEM 2</infAdProd></det>"
                         "<total></total>"));
  ASSERT_EQ(n.Det.Count(), 2);
  EXPECT_EQ(n.Det[0].Prod.xProd, "A");
  EXPECT_EQ(n.Det[0].infAdProd, "");
  EXPECT_EQ(n.Det[1].Prod.xProd, "B");
  EXPECT_EQ(n.Det[1].infAdProd, "SO DO ITEM 2");
}

TEST(MarcacaoQuebradaNosItens, AFieldWithoutItsEndTagEndsWhereTheNextElementBegins) {
  // xProd is never closed, so its value stops at the NCM start tag and loses the space before it:
  // "CAFE " becomes "CAFE". The fields that follow are still read normally.
  const NFe n = Ler(Nota("<det nItem=\"1\"><prod><xProd>CAFE <NCM>09012100</NCM><CFOP>5102</CFOP></prod></det>"
                         "<total></total>"));
  ASSERT_EQ(n.Det.Count(), 1);
  EXPECT_EQ(n.Det[0].Prod.xProd, "CAFE");
  EXPECT_EQ(n.Det[0].Prod.NCM, "09012100");
  EXPECT_EQ(n.Det[0].Prod.CFOP, "5102");
}

// Items nested by missing end tags, each with a field left open: read as the whole rest of the
// text, each field would copy it again, so a text of 130 KB would fill some hundreds of MB.
TEST(MarcacaoQuebradaNosItens, NestedItemsWithFieldsLeftOpenCopyTheTextOnce) {
  constexpr int kItens = 1000;
  std::string conteudo;
  // Neither det, prod nor xProd is closed, so each xProd ends at the next det and is empty; only
  // the last one receives the long text. All items are numbered 1, and repeated numbers are
  // accepted.
  for (int i = 0; i < kItens; ++i) conteudo += "<det nItem=\"1\"><prod><xProd>";
  conteudo += std::string(100000, 'x') + "<total></total>";
  const NFe n = Ler(Nota(conteudo));
  ASSERT_EQ(n.Det.Count(), kItens);
  // Adding up the sizes measures the copying: 100000 in total means each character was stored
  // once, where reading to the end in every item would give at least a thousand times that.
  size_t copiado = 0;
  for (int i = 0; i < kItens; ++i) copiado += n.Det[i].Prod.xProd.size();
  EXPECT_EQ(copiado, 100000u);
  EXPECT_EQ(n.Det[kItens - 1].Prod.xProd, std::string(100000, 'x'));
}

// --- decimals that are no finite numbers ---------------------------------------------------------

class DecimalNaoFinito : public testing::TestWithParam<const char*> {};

TEST_P(DecimalNaoFinito, IsRefusedInAmountsAndInDoubles) {
  const std::string valor = GetParam();
  // The message quotes the value as written, including its letter case and sign.
  const std::string erro = "'" + valor + "' não é um valor decimal válido";
  NFe n;
  EXPECT_EQ(ErroAoLer(Nota("<total><ICMSTot><vNF>" + valor + "</vNF></ICMSTot></total>"), n), erro);
  EXPECT_EQ(ErroAoLer(Nota("<det nItem=\"1\"><prod><vUnCom>" + valor + "</vUnCom></prod></det><total></total>"), n),
            erro);
  // In the versao attribute the same value is reported as a missing attribute, not as an invalid
  // decimal, so the expected text differs from the two above.
  EXPECT_EQ(ErroAoLer("<NFe><infNFe Id=\"NFe35\" versao=\"" + valor + "\"></infNFe></NFe>", n),
            "Não encontrei o atributo: versao");
}

// These are forms that the C function strtod accepts as NaN or infinity, with optional sign and in
// any letter case, so a conversion that merely succeeds is not enough to accept a value.
INSTANTIATE_TEST_SUITE_P(Spellings, DecimalNaoFinito,
                         testing::Values("NaN", "nan", "-NaN", "NAN(123)", "inf", "+inf", "-INF", "Infinity",
                                         "-infinity", "iNfInItY"));

TEST(DecimalForaDoComum, NumbersPastTheRangeOfADoubleAreRefusedNotReadAsZero) {
  // This is 1 followed by 400 zeros, far above the largest double of about 1.8e308.
  const std::string grande = "1" + std::string(400, '0');
  NFe n;
  EXPECT_EQ(ErroAoLer(Nota("<total><ICMSTot><vNF>" + grande + ".00</vNF></ICMSTot></total>"), n),
            "'" + grande + ".00' não é um valor decimal válido");
  EXPECT_EQ(ErroAoLer(Nota("<det nItem=\"1\"><prod><vUnCom>" + grande + "</vUnCom></prod></det><total></total>"), n),
            "'" + grande + "' não é um valor decimal válido");
  // A fraction too small for a double is zero as written.
  const NFe pequeno =
      Ler(Nota("<det nItem=\"1\"><prod><vUnCom>0." + std::string(400, '0') + "1</vUnCom></prod></det><total></total>"));
  // The value is 10 to the power of -401, below the smallest positive double, so underflow gives 0
  // and is accepted, unlike overflow.
  EXPECT_EQ(pequeno.Det[0].Prod.vUnCom, 0.0);
}

// Letters in a number field are refused naming the field: read as 0 (or as their digits alone)
// a wrong total would pass as a read note.
TEST(DecimalForaDoComum, HexadecimalExponentAndLetterFormsAreRefusedNamingTheField) {
  // The cases cover a double, amounts and an integer. In '12a' the leading digits must not be
  // taken as 12, and 1e3 is refused although it is a finite number in exponent form.
  const struct {
    const char* xml;
    const char* erro;
  } casos[] = {
      {"<det nItem=\"1\"><prod><vUnCom>0x1p3</vUnCom></prod></det><total></total>", "vUnCom '0x1p3' não é um número válido"},
      {"<det nItem=\"1\"><prod><vProd>1e3</vProd></prod></det><total></total>", "vProd '1e3' não é um número válido"},
      {"<total><ICMSTot><vNF>abc</vNF></ICMSTot></total>", "vNF 'abc' não é um número válido"},
      {"<ide><nNF>12a</nNF></ide>", "nNF '12a' não é um número válido"},
  };
  for (const auto& c : casos) {
    NFe n;
    EXPECT_EQ(ErroAoLer(Nota(c.xml), n), c.erro) << c.xml;
  }
}

// --- single-byte characters among UTF-8 ones -----------------------------------------------------

TEST(Codificacao, ABytePastUtf8IsReadAsWindows1252AndTheUtf8AroundItIsKept) {
  NFe n;
  // The literals are split after \xA0 and \x87 because a hex escape takes in every hex digit that
  // follows, and the D of DE and the A of AS are such digits. Each field mixes valid UTF-8 pairs
  // with lone bytes, so decoding the whole text in a single encoding would damage one or the
  // other.
  n.SetXMLString(Nota("<ide><natOp>VENDA\xA0" "DE PE\xC3\x87" "AS</natOp></ide>"
                      "<emit><xNome>JO\xC3\x83O E FILHOS \x93LTDA\x94</xNome></emit>"));
  EXPECT_EQ(n.Ide.natOp, "VENDA\u00A0DE PEÇAS");
  EXPECT_EQ(n.Emit.xNome, "JOÃO E FILHOS \u201CLTDA\u201D");
}

}  // namespace
