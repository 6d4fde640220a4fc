// The tag list as the operator sees it: every tag with its help text, in registration order.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reference_printer.h"

namespace {

// Compares the complete listing, text and order, with a fixed copy. The order is that of
// registration, which also decides which of two equal names a lookup finds, so moving an entry is
// more than a cosmetic change. A new tag needs its line here at the right place, the count raised
// in both tests of this file, and a sample row in the byte table of the tag translation tests.
TEST(TagHelp, EveryTagIsListedWithItsHelpText) {
  // Each line is the tag name, " - ", the word "Bloco" with another dash for tags that enclose
  // content, and the help text. "</ce>" and "<ce>" are separate entries: the first is a switch
  // that sends an alignment command, the second a block padded with spaces, and so only the second
  // carries the word. "<lt>" opens like a block but stands alone, so it has none. The "<LF>" in
  // the text of "</zera>" is part of the help and is listed as written. Accented letters are
  // compared as bytes, so the encoding of this source matters.
  const std::vector<std::string> esperado = {
      "<e> - Liga Expandido",
      "</e> - Desliga Expandido",
      "<a> - Liga Altura Dupla",
      "</a> - Desliga Altura Dupla",
      "<n> - Liga Negrito",
      "</n> - Desliga Negrito",
      "<s> - Liga Sublinhado",
      "</s> - Desliga Sublinhado",
      "<c> - Liga Condensado",
      "</c> - Desliga Condensado",
      "<i> - Liga Italico",
      "</i> - Desliga Italico",
      "</fn> - Fonte Normal",
      "</fa> - Liga Fonte Tipo A (normal)",
      "</fb> - Liga Fonte Tipo B (condensada)",
      "<in> - Liga Fonte Invertida (Fundo Preto)",
      "</in> - Desliga Fonte Invertida",
      "</ae> - Liga Alinhamento a Esquerda",
      "</ce> - Liga Alinhamento ao Centro",
      "</ad> - Liga Alinhamento a Direita",
      "</linha_simples> - Imprime Linha Simples",
      "</linha_dupla> - Imprime Linha Dupla",
      "</pular_linhas> - Pula N Linhas de acordo com propriedade do componente",
      "</logo> - Imprime Logotipo já gravado na Impressora (use utilitário do fabricante)",
      "</corte> - Efetua Corte, conforme configuração de \"TipoCorte\"",
      "</corte_parcial> - Efetua Corte Parcial no Papel (não disponivel em alguns modelos)",
      "</corte_total> - Efetua Corte Total no papel",
      "</abre_gaveta> - Aciona a abertura da Gaveta de Dinheiro",
      "</beep> - Emite um Beep na Impressora (não disponivel em alguns modelos)",
      "</zera> - Reseta as configurações de Fonte Alinhamento.<LF>Ajusta Página de Código e Espaço entre Linhas",
      "</lf> - Pula para a própxima linha",
      "</cr> - Retorna para o Inicio da Linha",
      "</reset> - Reseta as configurações de Fonte Alinhamento",
      "<ad> - Bloco - Texto Alinhado a Direita",
      "<ae> - Bloco - Texto Alinhado a Esquerda",
      "<ce> - Bloco - Texto Centralizado",
      "<ean8> - Bloco - Cod.Barras EAN8 - 7 numeros e 1 dig.verificador",
      "<ean13> - Bloco - Cod.Barras EAN13 - 12 numeros e 1 dig.verificador",
      "<std> - Bloco - Cod.Barras \"Standard 2 of 5\" - apenas números, tamanho livre",
      "<inter> - Bloco - Cod.Barras \"Interleaved 2 of 5\" - apenas números, tamanho PAR",
      "<code11> - Bloco - Cod.Barras Code11 - apenas números, tamanho livre",
      "<code39> - Bloco - Cod.Barras Code39 - Aceita: 0..9,A..Z, ,$,%,*,+,-,.,/, tamanho livre",
      "<code93> - Bloco - Cod.Barras Code93 - Aceita: 0..9,A..Z,-,., ,$,/,+,%, tamanho livre",
      "<code128> - Bloco - Cod.Barras Code128 - Todos os caracteres ASCII, tamanho livre",
      "<upca> - Bloco - Cod.Barras UPCA - 11 numeros e 1 dig.verificador",
      "<upce> - Bloco - Cod.Barras UPCE - 11 numeros e 1 dig.verificador",
      "<codabar> - Bloco - Cod.Barras CodaBar - Aceita: 0..9,A..D,a..d,$,+,-,.,/,:, tamanho livre",
      "<msi> - Bloco - Cod.Barra MSI - Apenas números, 1 dígito verificador",
      "<code128a> - Bloco - Cod.Barras Code128 - Subtipo A",
      "<code128b> - Bloco - Cod.Barras Code128 - Subtipo B (padrão) = <code128>",
      "<code128c> - Bloco - Cod.Barras Code128 - Subtipo C (informar valores em BCD)",
      "<qrcode> - Bloco - Cod.Barras QrCode",
      "<abre_gaveta> - Bloco - Abertura de Gaveta Específica (1 ou 2)",
      "<barra_mostrar> - Bloco - Configura se deve exibir conteudo abaixo do Cod.Barras: 0-NAO; 1-SIM",
      "<barra_largura> - Bloco - Configura a Largura das Barras do Cod.Barras: 0 a 5. (0=default)",
      "<barra_altura> - Bloco - Configura a Altura do Cod.Barras: 0 a 255. (0=default)",
      "<qrcode> - Bloco - Imprime QRCode de acordo com \"ConfigQRCode\"",
      "<qrcode_tipo> - Bloco - Configura o Tipo de QRCode: 1,2",
      "<qrcode_largura> - Bloco - Configura a Largura do QRCode: 1 a 16",
      "<qrcode_error> - Bloco - Configura o Error Level do QRCode: 0 a 3",
      "<bmp> - Bloco - Imprime Imagem BMP monocromática. Conteúdo pode ser: Path da Imagem, Stream em Base64 ou AscII Art (0 e 1)",
      "<mp> - Liga Modo de Impressão em Página (em memória)",
      "</mp> - Desliga Modo de Impressão Página (em memória)",
      "</mp_imprimir> - Comanda a Impressão da Página na memória",
      "<mp_direcao> - Bloco - Direção Texto no Modo Página: 0-Esquerda/Direta, 1-Topo/Baixo, 2-Direita/Esquerda, 3-Baixo/Topo",
      "<mp_esquerda> - Bloco - Posição Inicial Horizontal Modo Página (Esquerda)",
      "<mp_topo> - Bloco - Posição Inicial Vertical Modo Página (Topo)",
      "<mp_largura> - Bloco - Largura da Região no Modo Página",
      "<mp_altura> - Bloco - Altura da Região no Modo Página",
      "<mp_espaco> - Bloco - Espaço entre Linhas na Região no Modo Página",
      "</mp_configurar> - Envia a configuração de Coordenadas da Região e direção do Modo Página",
      "<mp_pos> - Bloco - Define Posição X,Y no Modo Página",
      "<logo_imprimir> - Bloco - Configura a Impressão ou não do Logo Tipo: 0-NÃO, 1-SIM (default = 1)",
      "<logo_kc1> - Bloco - Configura a posição KC1 do Logo a ser impresso. Ex: 0=48",
      "<logo_kc2> - Bloco - Configura a posição KC2 do Logo a ser impresso. Ex: 1=49",
      "<logo_fatorx> - Bloco - Configura o aumento Horizonal do Logo, de 1 a 4",
      "<logo_fatory> - Bloco - Configura o aumento Vertical do Logo, de 1 a 4",
      "<ignorar_tags> - Bloco - Ignora todas as Tags contidas no Bloco",
      "<lt> - Imprime o caractere \"<\" (use no lugar de cada \"<\" de um texto que não é tag)",
  };
  printing_test::ReferencePrinter p;
  std::vector<std::string> linhas;
  // The second argument asks for the help text after each name.
  p.tradutor.RetornarTags(linhas, true);
  // Stops here on a wrong count, so the loop can index linhas by the positions of esperado, which
  // also has 79 entries. It also catches a surplus entry at the end, which the loop would not
  // reach.
  ASSERT_EQ(linhas.size(), 79u);
  for (size_t i = 0; i < esperado.size(); ++i) EXPECT_EQ(linhas[i], esperado[i]) << "linha " << i + 1;
}

// Leaving out the help shortens the lines but drops no entry, so the count stays 79. A repeated
// name is listed as often as it is registered, not merged into one.
TEST(TagHelp, WithoutHelpOnlyTheNamesAreListedAndQrCodeAppearsTwice) {
  printing_test::ReferencePrinter p;
  std::vector<std::string> linhas;
  p.tradutor.RetornarTags(linhas, false);
  ASSERT_EQ(linhas.size(), 79u);
  EXPECT_EQ(linhas.front(), "<e>");
  // The two entries can't be told apart here, since only their help texts differ; the check below
  // uses that text to show which of them a lookup returns.
  EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "<qrcode>"), 2);
  // The first "<qrcode>" is the one a lookup finds; both translate alike.
  EXPECT_EQ(p.tradutor.TagProcessor().Tags.AcharTag("<qrcode>")->Ajuda, "Cod.Barras QrCode");
}

}  // namespace
