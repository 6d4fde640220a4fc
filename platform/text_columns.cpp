/*
 * Fits UTF-8 text into fixed widths, either wrapping it into lines joined by CRLF or padding and
 * cutting it to a field. Widths count characters (code points) while cuts need byte offsets, and
 * posicaoDoCaractere converts between them so that no character is split. QuebraLinhas hands each
 * source line to quebrarLinha with a fresh buffer; PadSpace leaves the final width to PadRight.
 */
#include "platform/text_columns.h"

#include <algorithm>
#include <vector>

#include "platform/text.h"

namespace platform {

namespace {

size_t largura(std::string_view s) { return utf8Length(s); }

bool continuacao(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset of the character after the first n characters.
size_t posicaoDoCaractere(std::string_view s, size_t n) {
  size_t i = 0;
  // Each pass takes one character with its continuation bytes; text shorter than n characters
  // gives s.size().
  for (size_t contados = 0; i < s.size() && contados < n; ++contados) {
    ++i;
    while (i < s.size() && continuacao(s[i])) ++i;
  }
  return i;
}

// One line of the source text (without its line break) broken at blanks.
void quebrarLinha(std::string_view linha, size_t n, std::string& out) {
  // `out` must come in empty, because that is how fechar knows no line was closed before.
  // atualLargura never exceeds n, which keeps n - atualLargura from wrapping around.
  std::string atual;
  size_t atualLargura = 0;
  auto fechar = [&] {
    while (!atual.empty() && atual.back() == ' ') atual.pop_back();
    if (!out.empty()) out += "\r\n";
    out += atual;
    atual.clear();
    atualLargura = 0;
  };
  size_t i = 0;
  while (i < linha.size()) {
    const size_t fimPalavra = std::min(linha.find(' ', i), linha.size());
    std::string_view palavra = linha.substr(i, fimPalavra - i);
    i = fimPalavra < linha.size() ? fimPalavra + 1 : fimPalavra;
    if (palavra.empty()) {
      // Blanks inside a line are kept while they fit.
      if (atualLargura > 0 && atualLargura < n) {
        atual += ' ';
        ++atualLargura;
      }
      continue;
    }
    size_t w = largura(palavra);
    // The 1 is the blank between words. At n = 7, "um dois" just fits (2 + 1 + 4), and a following
    // "tres" starts a new line.
    if (atualLargura > 0 && atualLargura + 1 + w > n)
      fechar();
    else if (atualLargura > 0) {
      atual += ' ';
      ++atualLargura;
    }
    while (w > n - atualLargura) {  // a word longer than a line
      // The current line is empty whenever this loop runs, so cabe equals n: "abcdefgh" at 3
      // closes "abc" and "def" and leaves "gh" for the next words to join.
      const size_t cabe = n - atualLargura;
      const size_t corte = posicaoDoCaractere(palavra, cabe);
      atual.append(palavra.substr(0, corte));
      palavra.remove_prefix(corte);
      w -= cabe;
      fechar();
    }
    atual.append(palavra);
    atualLargura += w;
  }
  const bool quebrada = !out.empty();
  if (quebrada) {
    while (!atual.empty() && atual.back() == ' ') atual.pop_back();
    out += "\r\n";
  }
  out += atual;
}

}  // namespace

std::string QuebraLinhas(std::string_view texto, int n) {
  // A width below 1 turns wrapping off, and the text keeps its own line breaks instead of getting
  // CRLF.
  if (n < 1) return std::string(texto);
  std::string out;
  bool primeira = true;
  size_t i = 0;
  while (true) {
    size_t fim = texto.find('\n', i);
    const bool ultima = fim == std::string_view::npos;
    if (ultima) fim = texto.size();
    std::string_view linha = texto.substr(i, fim - i);
    if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
    std::string parte;
    quebrarLinha(linha, static_cast<size_t>(n), parte);
    // Testing out.empty() would not do here: after an empty first line `out` is still empty, but
    // its break must be written.
    if (!primeira) out += "\r\n";
    out += parte;
    primeira = false;
    if (ultima) break;
    i = fim + 1;
  }
  return out;
}

std::string PadRight(std::string_view texto, int n, char preenchimento) {
  if (n <= 0) return {};
  const size_t w = largura(texto);
  const auto un = static_cast<size_t>(n);
  if (w >= un) return std::string(texto.substr(0, posicaoDoCaractere(texto, un)));
  return std::string(texto) + std::string(un - w, preenchimento);
}

std::string PadLeft(std::string_view texto, int n, char preenchimento) {
  if (n <= 0) return {};
  const size_t w = largura(texto);
  const auto un = static_cast<size_t>(n);
  // Text that is too wide keeps its first characters here too, not its last: "12345" in 3 gives
  // "123".
  if (w >= un) return std::string(texto.substr(0, posicaoDoCaractere(texto, un)));
  return std::string(un - w, preenchimento) + std::string(texto);
}

std::string PadCenter(std::string_view texto, int n, char preenchimento) {
  if (n <= 0) return {};
  const size_t w = largura(texto);
  const auto un = static_cast<size_t>(n);
  if (w >= un) return std::string(texto.substr(0, posicaoDoCaractere(texto, un)));
  // An odd blank goes to the right: "abc" in 6 gets one before and two after.
  const size_t esquerda = (un - w) / 2;
  return std::string(esquerda, preenchimento) + std::string(texto) + std::string(un - w - esquerda, preenchimento);
}

std::string PadSpace(std::string_view texto, int n, char separador, char preenchimento) {
  if (n <= 0) return {};
  std::vector<std::string_view> partes;
  for (size_t i = 0;;) {
    const size_t p = texto.find(separador, i);
    partes.push_back(texto.substr(i, p == std::string_view::npos ? std::string_view::npos : p - i));
    if (p == std::string_view::npos) break;
    i = p + 1;
  }
  // Without a separator there is no gap to widen, and the divisions by separadores below would
  // divide by zero.
  if (partes.size() == 1) return PadRight(texto, n, preenchimento);

  const size_t separadores = partes.size() - 1;
  const auto un = static_cast<size_t>(n);
  size_t resto = 0;  // width of every part but the first
  for (size_t i = 1; i < partes.size(); ++i) resto += largura(partes[i]);
  std::string primeira(partes[0]);
  size_t larguraPrimeira = largura(primeira);
  if (larguraPrimeira + resto > un) {
    // Only the first part gives way. If the others alone exceed n it becomes empty, and the
    // closing PadRight cuts the rest.
    const size_t cabe = un > resto ? un - resto : 0;
    primeira = primeira.substr(0, posicaoDoCaractere(primeira, cabe));
    larguraPrimeira = std::min(larguraPrimeira, cabe);
  }
  const size_t total = larguraPrimeira + resto;
  const size_t brancos = un > total ? un - total : 0;
  // The remainder goes to the first gaps, one each: "a|b|c" split at '|' in 8 has 5 blanks, so the
  // gaps are 3 and 2.
  const size_t cada = brancos / separadores, sobra = brancos % separadores;
  std::string out = primeira;
  for (size_t i = 1; i < partes.size(); ++i) {
    out.append(cada + (i <= sobra ? 1 : 0), preenchimento);
    out.append(partes[i]);
  }
  return PadRight(out, n, preenchimento);
}

}  // namespace platform
