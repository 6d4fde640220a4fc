/*
 * Builds small NF-e documents, rewrites them in other textual forms and runs the reader on them
 * for the tests. The rewriting functions share one scanner, which cuts the text into tags and
 * other pieces and hands them over in order; each caller keeps its own state in captured locals.
 * The scanner expects well-formed input. Reading wraps the caller's tree in a reader, so whatever
 * was stored before an error stays there, and a variant turns the exception into its message.
 */
#include "nfe_r_textos.h"

#include <stdexcept>
#include <string_view>

#include "fiscal/nfe/nfe_r.h"

namespace leituratest {

namespace {

constexpr std::string_view kCDATA = "<![CDATA[";

// Compares in place without copying the tail. A tail shorter than the prefix simply does not
// match.
bool comecaCom(const std::string& s, size_t i, std::string_view p) { return s.compare(i, p.size(), p) == 0; }

// Calls tag(text of the tag) for every tag and text(piece) for everything else, in order; a CDATA
// section counts as text.
template <typename FTag, typename FTexto>
void percorrer(const std::string& xml, FTag&& tag, FTexto&& texto) {
  size_t i = 0;
  while (i < xml.size()) {
    // CDATA has to be tested before the plain "<" case, because it starts with the same character
    // and would be cut at the first ">" inside it.
    if (comecaCom(xml, i, kCDATA)) {
      const size_t fim = xml.find("]]>", i) + 3;
      texto(xml.substr(i, fim - i));
      i = fim;
    } else if (xml[i] == '<') {
      const size_t fim = xml.find('>', i) + 1;
      tag(xml.substr(i, fim - i));
      i = fim;
    } else {
      // After the last tag find returns npos, and the minimum turns that into the end of the text.
      const size_t fim = std::min(xml.find('<', i), xml.size());
      texto(xml.substr(i, fim - i));
      i = fim;
    }
  }
}

// True only for a tag that opens a level: closing tags, instructions, declarations and self-closed
// tags such as "<a/>" are ruled out, the last by the character before ">".
bool ehInicio(const std::string& t) { return t[1] != '/' && t[1] != '?' && t[1] != '!' && t[t.size() - 2] != '/'; }

}  // namespace

std::string Identar(const std::string& xml, const std::string& quebra) {
  std::string out;
  int nivel = 0;
  bool depoisDeTag = false;
  percorrer(
      xml,
      [&](const std::string& t) {
        // The level drops before a closing tag is written and rises after an opening one, so both
        // line up. "<a><b>x</b></a>" puts b on a new line with two blanks and the closing a on a
        // new line with none.
        if (t[1] == '/') --nivel;
        if (depoisDeTag) out += quebra + std::string(2 * nivel, ' ');
        out += t;
        if (ehInicio(t)) ++nivel;
        depoisDeTag = true;
      },
      [&](const std::string& t) {
        out += t;
        // Text switches the break off for the next tag, so no blanks are added to an element's
        // value.
        depoisDeTag = false;
      });
  return out;
}

std::string AspasSimples(const std::string& xml) {
  std::string out;
  percorrer(
      xml,
      [&](std::string t) {
        for (char& c : t)
          if (c == '"') c = '\'';
        out += t;
      },
      [&](const std::string& t) { out += t; });
  return out;
}

std::string ComPrefixos(const std::string& xml) {
  std::string out;
  int assinatura = 0;  // depth inside the Signature element
  percorrer(
      xml,
      [&](const std::string& t) {
        if (t[1] == '?' || t[1] == '!') {
          out += t;
          return;
        }
        const bool fim = t[1] == '/';
        const size_t nome = fim ? 2 : 1;
        // The blank or ">" after the name keeps SignatureValue and SignatureMethod from matching.
        if (!fim && (comecaCom(t, nome, "Signature ") || comecaCom(t, nome, "Signature>"))) assinatura = 1;
        else if (assinatura > 0 && !fim && ehInicio(t)) ++assinatura;
        const std::string prefixo = assinatura > 0 ? "ds" : "nfe";
        // The depth falls only after the prefix is chosen, so the closing Signature tag, at depth
        // 1, still gets "ds".
        if (fim && assinatura > 0) --assinatura;
        std::string novo = t.substr(0, nome) + prefixo + ":" + t.substr(nome);
        const size_t xmlns = novo.find("xmlns=");
        if (xmlns != std::string::npos) novo.replace(xmlns, 6, "xmlns:" + prefixo + "=");
        out += novo;
      },
      [&](const std::string& t) { out += t; });
  return out;
}

std::string Processada(const std::string& nota, const std::string& nProt, int cStat, const std::string& dhRecbto) {
  const size_t id = nota.find("Id=\"NFe");
  // The searched text is 7 characters long, so the 44-digit key starts right after it.
  const std::string chave = id == std::string::npos ? std::string() : nota.substr(id + 7, 44);
  return "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + nota +
         "<protNFe versao=\"4.00\"><infProt Id=\"ID" + nProt + "\"><tpAmb>1</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
         "<chNFe>" + chave + "</chNFe><dhRecbto>" + dhRecbto + "</dhRecbto><nProt>" + nProt +
         "</nProt><digVal>vFL68WETQ+mvj1aJAMDx+oVi928=</digVal><cStat>" + std::to_string(cStat) +
         "</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
}

std::string Nota(const std::string& conteudo, const std::string& versao) {
  // The result ends in the six characters "</NFe>", which tests cut off to append siblings of
  // infNFe.
  return "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"" + versao + "\" Id=\"" + kId + "\">" +
         conteudo + "</infNFe></NFe>";
}

void Ler(const std::string& xml, fiscal::nfe::NFe& n) {
  fiscal::nfe::NFeR r(n);
  r.Leitor.setArquivo(xml);
  r.LerXml();
}

fiscal::nfe::NFe Ler(const std::string& xml) {
  fiscal::nfe::NFe n;
  Ler(xml, n);
  return n;
}

std::string ErroAoLer(const std::string& xml, fiscal::nfe::NFe& n) {
  try {
    Ler(xml, n);
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace leituratest
