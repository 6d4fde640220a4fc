/*
 * Holds the vocabulary of the tag language as constant tables and hands them out as spans, one per
 * group. The translator registers the groups in a fixed order, so the row order here decides each
 * tag's sequence number and its place in the operator's list. The tables give name, help and kind;
 * what a tag does is decided in the translator or in a model's command set. TextoLiteral works the
 * other way: it prepares data so that the tag language prints it instead of obeying it.
 */
#include "fiscal/printing/posprinter/pos_tag_table.h"

namespace fiscal::printing {

namespace {

// The translator registers this group with the block flag of its first row, so the rows must all
// carry the same flag. That holds for every group except kAvulsas.
constexpr PosTagDefinicao kFonte[] = {
    {"<e>", "Liga Expandido", false},
    {"</e>", "Desliga Expandido", false},
    {"<a>", "Liga Altura Dupla", false},
    {"</a>", "Desliga Altura Dupla", false},
    {"<n>", "Liga Negrito", false},
    {"</n>", "Desliga Negrito", false},
    {"<s>", "Liga Sublinhado", false},
    {"</s>", "Desliga Sublinhado", false},
    {"<c>", "Liga Condensado", false},
    {"</c>", "Desliga Condensado", false},
    {"<i>", "Liga Italico", false},
    {"</i>", "Desliga Italico", false},
    {"</fn>", "Fonte Normal", false},
};

// "</fa>", "</fb>" and the three alignment tags are switches that stand alone despite the slash:
// one choice replaces the other and no opening tag exists for them. Only "<in>" and "</in>" form a
// pair.
constexpr PosTagDefinicao kFonteAlinhamento[] = {
    {"</fa>", "Liga Fonte Tipo A (normal)", false},
    {"</fb>", "Liga Fonte Tipo B (condensada)", false},
    {"<in>", "Liga Fonte Invertida (Fundo Preto)", false},
    {"</in>", "Desliga Fonte Invertida", false},
    {"</ae>", "Liga Alinhamento a Esquerda", false},
    {"</ce>", "Liga Alinhamento ao Centro", false},
    {"</ad>", "Liga Alinhamento a Direita", false},
};

// The two rules are as wide as the columns of the font in force when the tag is translated, so the
// same tag can give lines of different length in one receipt.
constexpr PosTagDefinicao kLinhas[] = {
    {"</linha_simples>", "Imprime Linha Simples", false},
    {"</linha_dupla>", "Imprime Linha Dupla", false},
    {"</pular_linhas>", "Pula N Linhas de acordo com propriedade do componente", false},
};

// "</corte>" follows the configured TipoCorte while the other two cut tags name their kind.
// "</zera>" sends the reset and then the initialisation; "</reset>" sends the reset alone.
constexpr PosTagDefinicao kComandos[] = {
    {"</logo>", "Imprime Logotipo já gravado na Impressora (use utilitário do fabricante)", false},
    {"</corte>", "Efetua Corte, conforme configuração de \"TipoCorte\"", false},
    {"</corte_parcial>", "Efetua Corte Parcial no Papel (não disponivel em alguns modelos)", false},
    {"</corte_total>", "Efetua Corte Total no papel", false},
    {"</abre_gaveta>", "Aciona a abertura da Gaveta de Dinheiro", false},
    {"</beep>", "Emite um Beep na Impressora (não disponivel em alguns modelos)", false},
    {"</zera>",
     "Reseta as configurações de Fonte Alinhamento.<LF>Ajusta Página de Código e Espaço entre Linhas", false},
    {"</lf>", "Pula para a própxima linha", false},
    {"</cr>", "Retorna para o Inicio da Linha", false},
    {"</reset>", "Reseta as configurações de Fonte Alinhamento", false},
};

// These pad their content with blanks to the line width, unlike "</ad>", "</ae>" and "</ce>",
// which send the printer's own alignment command and stay in force.
constexpr PosTagDefinicao kAlinhamentoBloco[] = {
    {"<ad>", "Texto Alinhado a Direita", true},
    {"<ae>", "Texto Alinhado a Esquerda", true},
    {"<ce>", "Texto Centralizado", true},
};

// Names here need a row in the translator's kAjustes to be printed as bar codes, except
// "<qrcode>", which the translator handles by itself. "<qrcode>" also stands in kAvulsas; this
// group is registered first, so a lookup by name finds this row, while the list shows both.
constexpr PosTagDefinicao kCodBarras[] = {
    {"<ean8>", "Cod.Barras EAN8 - 7 numeros e 1 dig.verificador", true},
    {"<ean13>", "Cod.Barras EAN13 - 12 numeros e 1 dig.verificador", true},
    {"<std>", "Cod.Barras \"Standard 2 of 5\" - apenas números, tamanho livre", true},
    {"<inter>", "Cod.Barras \"Interleaved 2 of 5\" - apenas números, tamanho PAR", true},
    {"<code11>", "Cod.Barras Code11 - apenas números, tamanho livre", true},
    {"<code39>", "Cod.Barras Code39 - Aceita: 0..9,A..Z, ,$,%,*,+,-,.,/, tamanho livre", true},
    {"<code93>", "Cod.Barras Code93 - Aceita: 0..9,A..Z,-,., ,$,/,+,%, tamanho livre", true},
    {"<code128>", "Cod.Barras Code128 - Todos os caracteres ASCII, tamanho livre", true},
    {"<upca>", "Cod.Barras UPCA - 11 numeros e 1 dig.verificador", true},
    {"<upce>", "Cod.Barras UPCE - 11 numeros e 1 dig.verificador", true},
    {"<codabar>", "Cod.Barras CodaBar - Aceita: 0..9,A..D,a..d,$,+,-,.,/,:, tamanho livre", true},
    {"<msi>", "Cod.Barra MSI - Apenas números, 1 dígito verificador", true},
    {"<code128a>", "Cod.Barras Code128 - Subtipo A", true},
    {"<code128b>", "Cod.Barras Code128 - Subtipo B (padrão) = <code128>", true},
    {"<code128c>", "Cod.Barras Code128 - Subtipo C (informar valores em BCD)", true},
    {"<qrcode>", "Cod.Barras QrCode", true},
};

// Block and simple tags are mixed here, so the translator registers them one by one with their own
// flags. The setting tags among them print nothing: they change the context, and commands built
// later read it.
constexpr PosTagDefinicao kAvulsas[] = {
    {"<abre_gaveta>", "Abertura de Gaveta Específica (1 ou 2)", true},
    {"<barra_mostrar>", "Configura se deve exibir conteudo abaixo do Cod.Barras: 0-NAO; 1-SIM", true},
    {"<barra_largura>", "Configura a Largura das Barras do Cod.Barras: 0 a 5. (0=default)", true},
    {"<barra_altura>", "Configura a Altura do Cod.Barras: 0 a 255. (0=default)", true},
    {"<qrcode>", "Imprime QRCode de acordo com \"ConfigQRCode\"", true},
    {"<qrcode_tipo>", "Configura o Tipo de QRCode: 1,2", true},
    {"<qrcode_largura>", "Configura a Largura do QRCode: 1 a 16", true},
    {"<qrcode_error>", "Configura o Error Level do QRCode: 0 a 3", true},
    {"<bmp>",
     "Imprime Imagem BMP monocromática. Conteúdo pode ser: Path da Imagem, Stream em Base64 ou AscII Art "
     "(0 e 1)",
     true},
    {"<mp>", "Liga Modo de Impressão em Página (em memória)", false},
    {"</mp>", "Desliga Modo de Impressão Página (em memória)", false},
    {"</mp_imprimir>", "Comanda a Impressão da Página na memória", false},
    {"<mp_direcao>",
     "Direção Texto no Modo Página: 0-Esquerda/Direta, 1-Topo/Baixo, 2-Direita/Esquerda, 3-Baixo/Topo", true},
    {"<mp_esquerda>", "Posição Inicial Horizontal Modo Página (Esquerda)", true},
    {"<mp_topo>", "Posição Inicial Vertical Modo Página (Topo)", true},
    {"<mp_largura>", "Largura da Região no Modo Página", true},
    {"<mp_altura>", "Altura da Região no Modo Página", true},
    {"<mp_espaco>", "Espaço entre Linhas na Região no Modo Página", true},
    {"</mp_configurar>", "Envia a configuração de Coordenadas da Região e direção do Modo Página", false},
    {"<mp_pos>", "Define Posição X,Y no Modo Página", true},
    {"<logo_imprimir>", "Configura a Impressão ou não do Logo Tipo: 0-NÃO, 1-SIM (default = 1)", true},
    {"<logo_kc1>", "Configura a posição KC1 do Logo a ser impresso. Ex: 0=48", true},
    {"<logo_kc2>", "Configura a posição KC2 do Logo a ser impresso. Ex: 1=49", true},
    {"<logo_fatorx>", "Configura o aumento Horizonal do Logo, de 1 a 4", true},
    {"<logo_fatory>", "Configura o aumento Vertical do Logo, de 1 a 4", true},
    {"<ignorar_tags>", "Ignora todas as Tags contidas no Bloco", true},
    // A text that comes from data (a product name, an address) writes this in place of each of
    // its "<", so nothing in it is read as a tag.
    {kTagMenorQue, "Imprime o caractere \"<\" (use no lugar de cada \"<\" de um texto que não é tag)", false},
};

}  // namespace

// The spans look into constant arrays that live as long as the program, so callers may keep them
// and the views inside.
std::span<const PosTagDefinicao> TagsFonte() { return kFonte; }
std::span<const PosTagDefinicao> TagsFonteAlinhamento() { return kFonteAlinhamento; }
std::span<const PosTagDefinicao> TagsLinhas() { return kLinhas; }
std::span<const PosTagDefinicao> TagsComandos() { return kComandos; }
std::span<const PosTagDefinicao> TagsAlinhamentoBloco() { return kAlinhamentoBloco; }
std::span<const PosTagDefinicao> TagsCodBarras() { return kCodBarras; }
std::span<const PosTagDefinicao> TagsAvulsas() { return kAvulsas; }

// For example, "A<B" becomes "A<lt>B", which prints as "A<B". A ">" needs no replacement, because
// without a "<" before it no tag is found.
std::string TextoLiteral(std::string_view texto, bool quebrasDeLinha) {
  std::string out;
  // A lower bound: each "<" grows from one byte to four.
  out.reserve(texto.size());
  for (const char c : texto) {
    // Unsigned, so that the bytes of UTF-8 letters, 0x80 and above, are not taken for control
    // characters where char is signed.
    const auto u = static_cast<unsigned char>(c);
    // With quebrasDeLinha, CR and LF pass and other control characters, a tab for instance, still
    // become a blank. Without it, a line break becomes a blank too and the text stays on one line.
    if (c == '<')
      out += kTagMenorQue;
    else if ((u < 0x20 || u == 0x7F) && !(quebrasDeLinha && (c == '\r' || c == '\n')))
      out += ' ';
    else
      out += c;
  }
  return out;
}

}  // namespace fiscal::printing
