/*
 * Writes a document as text in two formats at once: XML appended to ArquivoFormatoXML and, when a
 * layout is set, "|"-separated records in ArquivoFormatoTXT. wGrupo opens and closes groups,
 * keeping the tag path for alerts, the indentation level and the current TXT record; wCampo
 * formats and checks one value and sends it to both outputs. For the TXT, gtNivel copies template
 * lines, gtCampo fills their placeholders and gtAjustarRegistros finishes the text. That last step
 * must follow all the fields, since it removes the record ids by which lines are found.
 * SomenteValidar keeps the alerts but writes no XML.
 */
#include "fiscal/nfe/gerador.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <unordered_set>

#include "fiscal/nfe/auxiliar.h"
#include "fiscal/nfe/formatador_campo.h"
#include "fiscal/vocabulary/fyxo_exception.h"
#include "platform/text.h"

namespace fiscal::nfe {

namespace {

std::vector<std::string> lerLista(std::string_view lista) {
  std::vector<std::string> entradas;
  size_t i = 0;
  while (i <= lista.size()) {
    const size_t fim = lista.find('|', i);
    const std::string_view entrada = lista.substr(i, fim == std::string_view::npos ? std::string_view::npos : fim - i);
    // Empty entries must be dropped: casaLista matches by prefix, and an empty prefix would match
    // every tag. "a||b" gives "a" and "b".
    if (!entrada.empty()) entradas.emplace_back(entrada);
    if (fim == std::string_view::npos) break;
    i = fim + 1;
  }
  return entradas;
}

// Splits TXT text into its lines (each ended by CR LF).
std::vector<std::string> linhasTXT(const std::string& texto) {
  std::vector<std::string> linhas;
  size_t i = 0;
  while (i < texto.size()) {
    const size_t fim = texto.find("\r\n", i);
    // A last line without CR LF is kept, while a text that ends in CR LF yields no extra empty
    // line.
    if (fim == std::string::npos) {
      linhas.push_back(texto.substr(i));
      break;
    }
    linhas.push_back(texto.substr(i, fim - i));
    i = fim + 2;
  }
  return linhas;
}

constexpr std::string_view kTrema = "\xC2\xA8";  // "¨", the end of a TXT placeholder

}  // namespace

void Gerador::setIgnorarTagNivel(std::string_view lista) { ignorarTagNivel_ = lerLista(lista); }
void Gerador::setIgnorarTagIdentacao(std::string_view lista) { ignorarTagIdentacao_ = lerLista(lista); }

bool Gerador::casaLista(const std::vector<std::string>& lista, std::string_view tag) {
  // Matching by prefix lets the entry "det" catch a tag with attributes such as "det nItem=...";
  // it catches "detPag" too. A closing tag starts with "/", so it needs an entry of its own.
  for (const auto& entrada : lista)
    if (tag.starts_with(entrada)) return true;
  return false;
}

void Gerador::identar() {
  // The level can drop below zero, and a negative count cast to size_t would ask for an enormous
  // string, hence the test.
  if (Opcoes.IdentarXML && nivelIdentacao_ > 0)
    ArquivoFormatoXML.append(static_cast<size_t>(nivelIdentacao_ * Opcoes.TamanhoIdentacao), ' ');
}

// ---------------------------------------------------------------------------------------------
// Groups

void Gerador::atualizarTagNivel(std::string_view tag) {
  if (casaLista(ignorarTagNivel_, tag)) return;
  if (tag.ends_with('/')) return;  // a self-closed element opens no group
  if (!tag.starts_with('/')) {
    tagNivel_ += '<';
    tagNivel_ += tag;
    tagNivel_ += '>';
    return;
  }
  // A closing tag removes its group, the latest one of that name, attributes and all (the item's
  // start tag carries its nItem attribute, the Reference its URI).
  const std::string_view nome = tag.substr(1);
  std::string alvo;
  alvo.reserve(nome.size() + 2);
  alvo += '<';
  alvo += nome;
  size_t p = std::string::npos;
  // Searches from the right for the name followed by ">" or a blank, so a longer name does not
  // match. With the path `<det nItem="1"><detPag>` and the tag "/det", "<detPag" is passed over
  // because "P" follows, and the det entry is erased up to its ">". At q == 0 the search ends, as
  // q - 1 would wrap around to the end of the string.
  for (size_t q = tagNivel_.rfind(alvo); q != std::string::npos; q = q == 0 ? std::string::npos : tagNivel_.rfind(alvo, q - 1)) {
    const char seguinte = q + alvo.size() < tagNivel_.size() ? tagNivel_[q + alvo.size()] : '\0';
    if (seguinte == '>' || seguinte == ' ') {
      p = q;
      break;
    }
  }
  if (p == std::string::npos) return;
  const size_t fim = tagNivel_.find('>', p);
  tagNivel_.erase(p, fim == std::string::npos ? std::string::npos : fim - p + 1);
}

void Gerador::wGrupo(std::string_view TAG, std::string_view ID, bool Identar) {
  tag_.clear();
  const bool fecha = TAG.starts_with('/');
  // The slash goes ahead of Prefixo: with the prefix "ns:" the tag "/det" becomes "/ns:det".
  if (fecha) tag_ += '/';
  tag_ += Prefixo;
  tag_ += fecha ? TAG.substr(1) : TAG;

  // Starts the TXT record before the attribute is handed over below, because gtCampo fills the
  // latest record of the current IDNivel.
  gtNivel(ID);
  if (!LayoutArquivoTXT.empty()) {
    // The group's first attribute also reaches the TXT record.
    const size_t branco = tag_.find(' ');
    if (branco != std::string::npos) {
      const size_t igual = tag_.find('=', branco);
      if (igual != std::string::npos) {
        size_t aspas = igual + 1;
        if (aspas < tag_.size() && tag_[aspas] == ' ') ++aspas;
        // For `det nItem="1"` the name is nItem and the value 1, which fills the placeholder nItem
        // has in the record. An attribute whose value is not in double quotes is left out of the
        // TXT.
        if (aspas < tag_.size() && tag_[aspas] == '"') {
          const size_t fimAspas = tag_.find('"', aspas + 1);
          const std::string nome(platform::trimmed(std::string_view(tag_).substr(branco + 1, igual - branco - 1)));
          const std::string valor = tag_.substr(aspas + 1, fimAspas == std::string::npos ? std::string::npos : fimAspas - aspas - 1);
          gtCampo(nome, valor);
        }
      }
    }
  }
  atualizarTagNivel(tag_);

  // The level drops before a closing tag is written and rises after an opening one, so the two
  // line up. A self-closed element has no closing call to undo the rise and needs Identar false.
  if (fecha && Identar) --nivelIdentacao_;
  // A listed tag is written one level further left; when it opens a group, the content takes the
  // level the tag itself would have had.
  if (casaLista(ignorarTagIdentacao_, tag_)) --nivelIdentacao_;
  if (!Opcoes.SomenteValidar) {
    identar();
    ArquivoFormatoXML += '<';
    ArquivoFormatoXML += tag_;
    ArquivoFormatoXML += '>';
    if (Opcoes.IdentarXML) ArquivoFormatoXML += "\r\n";
  }
  if (!fecha && Identar) ++nivelIdentacao_;
}

// ---------------------------------------------------------------------------------------------
// Fields

void Gerador::escreverAtributo(std::string_view Atributo) {
  if (Atributo.empty()) return;
  ArquivoFormatoXML += ' ';
  const size_t igual = Atributo.find('=');
  // Text without "=" goes out as it stands, unescaped. Otherwise the value loses its own quotes,
  // is escaped and gets double quotes, so x='1' is written as x="1".
  if (igual == std::string_view::npos) {
    ArquivoFormatoXML += Atributo;
    return;
  }
  std::string_view valor = platform::trimmed(Atributo.substr(igual + 1));
  if (valor.size() >= 2 && (valor.front() == '"' || valor.front() == '\'') && valor.back() == valor.front())
    valor = valor.substr(1, valor.size() - 2);
  ArquivoFormatoXML += platform::trimmed(Atributo.substr(0, igual));
  ArquivoFormatoXML += "=\"";
  EscaparTextoXMLAppend(ArquivoFormatoXML, valor);
  ArquivoFormatoXML += '"';
}

void Gerador::wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                     int ocorrencias, const ValorCampo& valor, std::string_view Descricao,
                     bool ParseTextoXML, std::string_view Atributo) {
  if (ocorrencias < 0) return;
  ID = platform::trimmed(ID);
  Atributo = platform::trimmed(Atributo);
  tag_.assign(Prefixo);
  tag_ += platform::trimmed(TAG);

  // Leaves the formatted text in campo_, which the alert check, the TXT and the XML all read
  // below; the next field overwrites it.
  const CampoFormatado f = FormatarCampo(FormaDoTipo(Tipo), valor, min, max, ocorrencias, Opcoes.DecimalChar,
                                         Opcoes.SuprimirDecimais, campo_);
  const bool vazio = f.vazio;
  if (f.digitosInvalidos) wAlerta(ID, tag_, Descricao, ERR_MSG_INVALIDO);
  const std::string_view alerta = AlertaDoCampo(campo_, vazio, min, max, ocorrencias);
  if (!alerta.empty()) {
    if (alerta != ERR_MSG_VAZIO && !vazio)
      wAlerta(ID, tag_, Descricao, std::string(alerta) + " [" + valor.comoTexto() + "]");
    else
      wAlerta(ID, tag_, Descricao, alerta);
  }

  if (Opcoes.SomenteValidar) return;
  // Comes before the test for empty values so that an empty field still clears its placeholder in
  // the TXT. The TXT takes campo_ as formatted; filtering and escaping apply only to the XML. The
  // name looked up includes Prefixo.
  gtCampo(tag_, vazio ? std::string_view() : std::string_view(campo_));

  if (ocorrencias != 1 && vazio) return;
  identar();
  ArquivoFormatoXML += '<';
  ArquivoFormatoXML += tag_;
  escreverAtributo(Atributo);
  if (ocorrencias == 1 && vazio) {
    if (Opcoes.TagVaziaNoFormatoResumido) {
      ArquivoFormatoXML += "/>";
    } else {
      ArquivoFormatoXML += "></";
      ArquivoFormatoXML += tag_;
      ArquivoFormatoXML += '>';
    }
  } else {
    ArquivoFormatoXML += '>';
    if (ParseTextoXML)
      FiltrarTextoXMLAppend(ArquivoFormatoXML, Opcoes.RetirarEspacos, campo_, Opcoes.RetirarAcentos, true,
                            Opcoes.QuebraLinha);
    else
      ArquivoFormatoXML += campo_;
    ArquivoFormatoXML += "</";
    ArquivoFormatoXML += tag_;
    ArquivoFormatoXML += '>';
  }
  if (Opcoes.IdentarXML) ArquivoFormatoXML += "\r\n";
}

void Gerador::wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                            bool obrigatorio, bool PreencheZeros) {
  std::string valor = platform::onlyDigits(platform::trimmed(CNPJCPF));
  const int ocorrencias = obrigatorio ? 1 : 0;
  // Follows the same rules as AddNodeCNPJCPF of the tree writer, and the two should stay in step.
  // Twelve digits such as "123456789012" count as a CNPJ and are padded to "00123456789012"; an
  // empty optional number stays empty.
  if (!valor.empty() && valor.size() <= 11) {
    if (PreencheZeros && valor.size() != 11) valor.insert(0, 11 - valor.size(), '0');
    wCampo(tcStr, ID2, "CPF", 0, 11, ocorrencias, valor);
    if (!ValidarCPF(valor)) wAlerta(ID2, "CPF", "CPF", ERR_MSG_INVALIDO);
  } else {
    if (PreencheZeros && valor.size() != 14 && (obrigatorio || !valor.empty())) {
      if (valor.size() > 14)
        valor.resize(14);
      else
        valor.insert(0, 14 - valor.size(), '0');
    }
    wCampo(tcStr, ID1, "CNPJ", 0, 14, ocorrencias, valor);
    if (!valor.empty() && !ValidarCNPJ(valor)) wAlerta(ID1, "CNPJ", "CNPJ", ERR_MSG_INVALIDO);
  }
  if (valor.size() != 0 && valor.size() != 11 && valor.size() != 14)
    wAlerta(std::string(ID1) + "-" + std::string(ID2), "CNPJ-CPF", "CNPJ/CPF", ERR_MSG_INVALIDO);
}

void Gerador::wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais, bool obrigatorio) {
  // For another cPais the number passed in is ignored and an empty required element keeps the
  // place of the field, without a check of the digits.
  if (cPais != 1058) {
    wCampo(tcStr, ID, "CNPJ", 0, 0, 1, "");
    return;
  }
  const std::string valor = platform::onlyDigits(CNPJ);
  wCampo(tcEsp, ID, "CNPJ", 14, 14, obrigatorio ? 1 : 0, valor, "CNPJ(MF)");
  if (!valor.empty() && !ValidarCNPJ(valor)) wAlerta(ID, "CNPJ", "CNPJ(MF)", ERR_MSG_INVALIDO);
}

void Gerador::wCampoCPF(std::string_view ID, std::string_view CPF, int cPais, bool obrigatorio) {
  if (cPais != 1058) {
    wCampo(tcStr, ID, "CPF", 0, 0, 1, "");
    return;
  }
  const std::string valor = platform::onlyDigits(CPF);
  // Unlike wCampoCNPJCPF this adds no leading zeros: the digits go out as given, with 11 as both
  // minimum and maximum size.
  wCampo(tcEsp, ID, "CPF", 11, 11, obrigatorio ? 1 : 0, valor, "CPF");
  if (!valor.empty() && !ValidarCPF(valor)) wAlerta(ID, "CPF", "CPF", ERR_MSG_INVALIDO);
}

void Gerador::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                      std::string_view Alerta) {
  if (platform::trimmed(Alerta).empty()) return;
  static constexpr std::string_view marcas[] = {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"};
  const std::string_view valores[] = {tagNivel_, TAG, ID, Alerta, platform::trimmed(Descricao)};
  const std::string& modelo = Opcoes.FormatoAlerta;
  std::string linha;
  linha.reserve(modelo.size() + tagNivel_.size() + Alerta.size() + Descricao.size() + 16);
  // One pass over the format, copying values in without scanning them again, so a mark that
  // happens to occur inside an alert or description stays plain text. A "%" that begins no mark is
  // copied as a character.
  size_t i = 0;
  while (i < modelo.size()) {
    bool trocou = false;
    if (modelo[i] == '%') {
      for (size_t k = 0; k < std::size(marcas); ++k) {
        if (std::string_view(modelo).substr(i).starts_with(marcas[k])) {
          linha += valores[k];
          i += marcas[k].size();
          trocou = true;
          break;
        }
      }
    }
    if (!trocou) linha += modelo[i++];
  }
  ListaDeAlertas.push_back(std::move(linha));
}

void Gerador::wTexto(std::string_view Texto) {
  // The text goes in raw, with no escaping, indentation or change to the tag path, so the caller
  // must pass well-formed XML.
  if (!Opcoes.SomenteValidar) ArquivoFormatoXML += Texto;
}

// ---------------------------------------------------------------------------------------------
// TXT output

void Gerador::setLayoutArquivoTXT(std::string_view texto) {
  LayoutArquivoTXT.clear();
  size_t i = 0;
  while (i < texto.size()) {
    size_t fim = texto.find_first_of("\r\n", i);
    if (fim == std::string_view::npos) fim = texto.size();
    // CR and LF each end a line and empty pieces are skipped, so CR LF does not produce blank
    // template lines.
    if (fim > i) LayoutArquivoTXT.emplace_back(texto.substr(i, fim - i));
    i = fim + 1;
  }
}

void Gerador::esquecerTXT() {
  inicioLinhaTXT_.clear();
  registrosTXT_.clear();
  // Recording the present length makes sincronizarTXT take the emptied index as current; it will
  // not search the text again until the length changes.
  tamanhoTXT_ = ArquivoFormatoTXT.size();
}

// The text was cleared or changed from outside since the last TXT step: its lines and records are
// found again (a record is a run of lines under the same leading "<id>"; the latest run counts).
void Gerador::sincronizarTXT() {
  if (ArquivoFormatoTXT.size() == tamanhoTXT_) return;
  esquecerTXT();
  const std::string_view texto = ArquivoFormatoTXT;
  std::string_view idAnterior;
  size_t i = 0;
  while (i < texto.size()) {
    const size_t fim = texto.find("\r\n", i);
    const std::string_view linha = texto.substr(i, fim == std::string_view::npos ? fim : fim - i);
    std::string_view id;
    if (linha.starts_with('<')) {
      const size_t gt = linha.find('>');
      if (gt != std::string_view::npos) id = linha.substr(1, gt - 1);
    }
    const size_t k = inicioLinhaTXT_.size();
    inicioLinhaTXT_.push_back(i);
    if (!id.empty()) {
      RegistroTXT& r = registrosTXT_[std::string(id)];
      if (id != idAnterior || r.fim != k) r.primeira = k;
      r.fim = k + 1;
    }
    idAnterior = id;
    if (fim == std::string_view::npos) break;
    i = fim + 2;
  }
}

void Gerador::gtNivel(std::string_view ID) {
  // Set even when no TXT is written or ID is empty. An empty IDNivel matches no record, so the
  // fields that follow leave the TXT alone.
  IDNivel = platform::upper(ID);
  if (LayoutArquivoTXT.empty() || ID.empty() || Opcoes.SomenteValidar) return;
  sincronizarTXT();
  const std::string marca = "<" + IDNivel + ">";
  RegistroTXT registro;
  // Taken after sincronizarTXT, which may rebuild the line index. If no template line carries the
  // id, first and end are equal and gtCampo finds nothing to fill.
  registro.primeira = inicioLinhaTXT_.size();
  for (const auto& linha : LayoutArquivoTXT)
    if (linha.find(marca) != std::string::npos) {
      inicioLinhaTXT_.push_back(ArquivoFormatoTXT.size());
      ArquivoFormatoTXT += linha;
      ArquivoFormatoTXT += "\r\n";
    }
  registro.fim = inicioLinhaTXT_.size();
  registrosTXT_[IDNivel] = registro;
  tamanhoTXT_ = ArquivoFormatoTXT.size();
}

// Fills the field's placeholder in the lines of the latest record of IDNivel only: the same
// record id recurs in every item, and an earlier item's line keeps what was written for it.
void Gerador::gtCampo(std::string_view Tag, std::string_view ConteudoProcessado) {
  if (LayoutArquivoTXT.empty() || ArquivoFormatoTXT.empty()) return;
  sincronizarTXT();
  const auto it = registrosTXT_.find(IDNivel);
  if (it == registrosTXT_.end()) return;
  const RegistroTXT registro = it->second;
  std::string placeholder = "|";
  placeholder += platform::upper(platform::trimmed(Tag));
  // The end mark belongs to the search, so the placeholder of a short name does not match the
  // start of a longer one.
  placeholder += kTrema;
  for (size_t k = registro.primeira; k < registro.fim && k < inicioLinhaTXT_.size(); ++k) {
    const size_t inicio = inicioLinhaTXT_[k];
    // The 2 taken off is the CR LF that ends the line.
    const size_t fim = (k + 1 < inicioLinhaTXT_.size() ? inicioLinhaTXT_[k + 1] : ArquivoFormatoTXT.size()) - 2;
    const std::string_view linha = std::string_view(ArquivoFormatoTXT).substr(inicio, fim - inicio);
    const size_t p = linha.find(placeholder);
    if (p == std::string_view::npos) continue;
    // The "|" stays; the field name and its end mark give way to the value.
    ArquivoFormatoTXT.replace(inicio + p + 1, placeholder.size() - 1, ConteudoProcessado);
    // Later line starts move by the change in length, which can be negative. "|VPROD¨" has 8
    // bytes, 7 of them replaced; the value "10.00" has 5, so they move back by 2.
    const auto delta = static_cast<std::ptrdiff_t>(ConteudoProcessado.size()) -
                       static_cast<std::ptrdiff_t>(placeholder.size() - 1);
    for (size_t j = k + 1; j < inicioLinhaTXT_.size(); ++j)
      inicioLinhaTXT_[j] = static_cast<size_t>(static_cast<std::ptrdiff_t>(inicioLinhaTXT_[j]) + delta);
  }
  // Records this edit as the class's own, so the next step does not rebuild the index.
  tamanhoTXT_ = ArquivoFormatoTXT.size();
}

void Gerador::gtAjustarRegistros(std::string_view ID) {
  if (LayoutArquivoTXT.empty()) return;
  // The template lines, and every placeholder of the layout ("|" + name + "¨").
  std::unordered_set<std::string_view> modelos(LayoutArquivoTXT.begin(), LayoutArquivoTXT.end());
  std::unordered_set<std::string_view> placeholders;
  for (const std::string_view linha : LayoutArquivoTXT) {
    size_t i = linha.find('|');
    while (i != std::string_view::npos) {
      const size_t fim = linha.find(kTrema, i + 1);
      const size_t proxima = linha.find('|', i + 1);
      if (fim == std::string_view::npos) break;
      // The mark belongs to this "|" only when no other "|" comes first. In "|A|B¨" the first bar
      // is passed over and "|B¨" is taken.
      if (proxima == std::string_view::npos || fim < proxima)
        placeholders.insert(linha.substr(i, fim + kTrema.size() - i));
      i = proxima;
    }
  }
  std::string resultado;
  resultado.reserve(ArquivoFormatoTXT.size());
  std::vector<std::string_view> removidos;  // the placeholders already emptied in this line
  std::string linha;
  for (const std::string& original : linhasTXT(ArquivoFormatoTXT)) {
    // (a) a record none of whose fields was written
    if (original.find(kTrema) != std::string::npos && modelos.contains(original)) continue;
    linha = original;
    // (b) the document's Id
    const size_t id = linha.find("^ID^", 1);
    if (id != std::string::npos) linha.replace(id, 4, ID);
    // (c) placeholders left empty: the first occurrence of each in the line keeps its bare "|"
    if (linha.find(kTrema) != std::string::npos) {
      removidos.clear();
      std::string limpa;
      limpa.reserve(linha.size());
      size_t i = 0;
      while (i < linha.size()) {
        if (linha[i] == '|') {
          const size_t fim = linha.find(kTrema, i + 1);
          const size_t proxima = linha.find('|', i + 1);
          if (fim != std::string::npos && (proxima == std::string::npos || fim < proxima)) {
            const std::string_view ph = std::string_view(linha).substr(i, fim + kTrema.size() - i);
            const bool primeira = std::find(removidos.begin(), removidos.end(), ph) == removidos.end();
            // A text that merely looks like a placeholder but is not in the layout is kept, so a
            // value containing the mark survives.
            if (placeholders.contains(ph) && primeira) {
              removidos.push_back(ph);
              limpa += '|';
              i += ph.size();
              continue;
            }
          }
        }
        limpa += linha[i++];
      }
      // `removidos` holds views into the old `linha`, so it is not read past this point and is
      // cleared before the next use.
      linha = std::move(limpa);
    }
    // (d) the record id
    const size_t gt = linha.find('>');
    if (gt != std::string::npos) linha = platform::trim(std::string_view(linha).substr(gt + 1));
    // (e) the record name's last letter back in lower case ("B12A" -> "B12a")
    const size_t barra = linha.find('|');
    const size_t fimNome = barra == std::string::npos ? linha.size() : barra;
    // Works on the start of the line and so needs the record id gone already. Names of one or two
    // characters, names ending in a digit and "NOTA FISCAL" stay as they are.
    if (fimNome > 2 && linha.compare(0, fimNome, "NOTA FISCAL") != 0) {
      char& ultima = linha[fimNome - 1];
      if (ultima >= 'A' && ultima <= 'Z') ultima = static_cast<char>(ultima - 'A' + 'a');
    }
    resultado += linha;
    resultado += "\r\n";
  }
  ArquivoFormatoTXT = std::move(resultado);
  // The ids are gone from the text, so the old index no longer fits. A later gtCampo finds no
  // record until gtNivel starts a new one.
  esquecerTXT();
}

bool Gerador::SalvarArquivo(const std::string& CaminhoArquivo, TpcnFormatoGravacao FormatoGravacao) const {
  // Binary mode keeps each CR LF as written on Windows too, and an existing file is replaced.
  std::ofstream arquivo(CaminhoArquivo, std::ios::binary | std::ios::trunc);
  // A format other than fgTXT saves the XML.
  const std::string& texto = FormatoGravacao == fgTXT ? ArquivoFormatoTXT : ArquivoFormatoXML;
  if (arquivo) arquivo << texto << "\r\n";
  if (!arquivo) throw EFyxoException("Não foi possível gravar o arquivo \"" + CaminhoArquivo + "\"");
  return true;
}

}  // namespace fiscal::nfe
