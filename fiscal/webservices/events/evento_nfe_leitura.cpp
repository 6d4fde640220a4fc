// The loaders of the event batch: an event file, an event text, and a whole batch as INI text.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "fiscal/nfe/arquivo_texto.h"
#include "fiscal/nfe/valor_lido.h"
#include "fiscal/vocabulary/fyxo_exception.h"
#include "fiscal/vocabulary/layout_nfe.h"
#include "fiscal/webservices/events/evento_nfe.h"
#include "fiscal/webservices/events/ret_evento_nfe.h"
#include "platform/ini_text.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace {

// INI content given as text or as the name of a file holding it.
std::string textoIni(const std::string& AIniString) {
  // All three characters must be present for the argument to count as INI text. A path such as
  // lote.ini has none of them and goes on to be opened as a file.
  const bool ehTexto = AIniString.find('[') != std::string::npos && AIniString.find(']') != std::string::npos &&
                       AIniString.find('=') != std::string::npos;
  if (ehTexto) return AIniString;
  const std::string nome = platform::trim(AIniString);
  // A leading < points to XML passed by mistake. This and the length test give a clear message
  // before the disk is touched.
  if (nome.empty() || nome.front() == '<' || nome.size() > 254) throw EFyxoException("String INI informada não é válida.");
  // With the error code the check does not throw for a file system error; such a path is reported
  // as not found.
  std::error_code erro;
  if (!std::filesystem::is_regular_file(nome, erro)) throw EFyxoException("Arquivo: " + nome + " não encontrado.");
  return nfe::CarregarArquivoTexto(nome);
}

// Typed reading of the INI text. Numbers that cannot be read fall back to a default without
// notice, while a malformed date raises, so only a bad date stops the load from here.
class LeitorIni {
 public:
  explicit LeitorIni(const std::string& texto) : ini_(texto) {}

  std::string texto(const std::string& secao, const char* chave, const char* padrao = "") const {
    return ini_.readString(secao, chave, padrao);
  }
  // The key is read with an empty default, so a missing key, an empty value and text that is no
  // number all end in padrao.
  int64_t inteiro(const std::string& secao, const char* chave, int64_t padrao) const {
    auto v = platform::parseInt(texto(secao, chave));
    return v ? *v : padrao;
  }
  int inteiro32(const std::string& secao, const char* chave, int padrao) const {
    const int64_t v = inteiro(secao, chave, padrao);
    // A value that does not fit an int is replaced and not cut: 3000000000 is above 2147483647 and
    // gives padrao.
    return v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max() ? padrao : static_cast<int>(v);
  }
  // pt-BR ("2,5") or with a point; 0 when the text is no number.
  double decimal(const std::string& secao, const char* chave) const {
    return nfe::StringToFloatDef(texto(secao, chave), 0);
  }
  // "dd/mm/yyyy hh:nn:ss" with "/", "-" or "." between the date's parts; empty or "0" is the zero
  // date; anything else that is no date-time raises.
  platform::DateTime dataHora(const std::string& secao, const char* chave) const {
    const std::string valor = platform::trim(texto(secao, chave));
    if (valor.empty() || valor == "0") return {};
    std::string normal = valor;
    const size_t fimData = normal.find(' ');
    // Only the date part, up to the first space, is normalized, so 05-03-2024 14:07:09 becomes
    // 05/03/2024 14:07:09. Without a space fimData is npos, and the minimum keeps the loop inside
    // the text.
    for (size_t i = 0; i < std::min(fimData, normal.size()); ++i)
      if (normal[i] == '-' || normal[i] == '.') normal[i] = '/';
    auto dh = platform::parseDateTimeBr(normal);
    // The message quotes the value as it was given, not the normalized form.
    if (!dh) throw EFyxoException("'" + valor + "' não é uma data e hora válida");
    return *dh;
  }
  bool existe(const std::string& secao) const { return ini_.sectionExists(secao); }

 private:
  platform::IniText ini_;
};

// Adapts the vocabulary's converters to a plain call. The ok flag is dropped, so an unknown code
// silently becomes whatever value the converter returns for it.
template <typename E>
E converter(E (*conversor)(bool&, std::string_view), const std::string& codigo) {
  bool ok = false;
  return conversor(ok, codigo);
}

std::string secao(const char* nome, int n, int digitos) {
  char texto[32];
  // The number is padded with zeros to the given width: EVENTO, 1 and 3 give EVENTO001, while
  // autXML, 1 and 2 give autXML01.
  std::snprintf(texto, sizeof texto, "%s%0*d", nome, digitos, n);
  return texto;
}

// Tells a real amount from the end of a numbered list: the default FIM and an empty value have no
// digit.
bool temDigito(const std::string& s) { return s.find_first_of("0123456789") != std::string::npos; }

// Reads the fields and lists that belong to one event type only. LerFromIni calls it last, once
// the type is known and the common fields are filled.
void lerListas(const LeitorIni& ini, const std::string& sec, TpcnTpEvento tipo, DetEvento& det) {
  switch (tipo) {
    case tePedProrrog1:
    case tePedProrrog2:
      for (int i = 1; i <= 999; ++i) {
        // The section name has no event number, so every extension request in the same text reads
        // the same items. The lists of parties and payments work alike.
        const std::string s = secao("itemPedido", i, 3);
        const std::string qtde = ini.texto(s, "qtdeItem", "FIM");
        // The first section without a quantity ends the list; items numbered after a gap are not
        // read.
        if (!temDigito(qtde)) break;
        // NaN marks text that is no number, because 0 would look like a real quantity. A value
        // such as 12abc has digits, passes the test above and raises here.
        const double valor = nfe::StringToFloatDef(qtde, std::numeric_limits<double>::quiet_NaN());
        if (std::isnan(valor)) throw EFyxoException("'" + qtde + "' não é um valor decimal válido");
        auto& item = det.itemPedido.New();
        item.numItem = ini.inteiro32(s, "numItem", 0);
        item.qtdeItem = platform::Currency::fromDouble(valor);
      }
      break;
    case teCanPedProrrog1:
    case teCanPedProrrog2:
      det.idPedidoCancelado = ini.texto(sec, "idPedidoCancelado");
      break;
    case teComprEntregaNFe:
      det.tpAutor = converter(StrToTipoAutor, ini.texto(sec, "tpAutor", "1"));
      det.dhEntrega = ini.dataHora(sec, "dhEntrega");
      det.nDoc = ini.texto(sec, "nDoc");
      det.xNome = ini.texto(sec, "xNome");
      det.latGPS = ini.decimal(sec, "latGPS");
      det.longGPS = ini.decimal(sec, "longGPS");
      det.hashComprovante = ini.texto(sec, "hashComprovante");
      det.dhHashComprovante = ini.dataHora(sec, "dhHashComprovante");
      break;
    case teCancComprEntregaNFe:
      det.tpAutor = converter(StrToTipoAutor, ini.texto(sec, "tpAutor", "1"));
      det.nProtEvento = ini.texto(sec, "nProtEvento");
      break;
    case teAtorInteressadoNFe:
      det.tpAutor = converter(StrToTipoAutor, ini.texto(sec, "tpAutor", "1"));
      det.tpAutorizacao = converter(StrToAutorizacao, ini.texto(sec, "tpAutorizacao"));
      for (int i = 1; i <= 99; ++i) {
        // FIM has no digits, so a missing section and a document without digits both end the list.
        // The value is stored without punctuation.
        const std::string digitos = platform::onlyDigits(ini.texto(secao("autXML", i, 2), "CNPJCPF", "FIM"));
        if (digitos.empty()) break;
        det.autXML.New().CNPJCPF = digitos;
      }
      break;
    case teInsucessoEntregaNFe:
      // The national environment registers these events.
      det.cOrgaoAutor = ini.inteiro32(sec, "cOrgaoAutor", 92);
      det.dhTentativaEntrega = ini.dataHora(sec, "dhTentativaEntrega");
      det.nTentativa = ini.inteiro32(sec, "nTentativa", 1);
      det.tpMotivo = converter(StrTotpMotivo, ini.texto(sec, "tpMotivo", "1"));
      det.xJustMotivo = ini.texto(sec, "xJustMotivo");
      det.latGPS = ini.decimal(sec, "latGPS");
      det.longGPS = ini.decimal(sec, "longGPS");
      det.hashTentativaEntrega = ini.texto(sec, "hashTentativaEntrega");
      det.dhHashTentativaEntrega = ini.dataHora(sec, "dhHashTentativaEntrega");
      det.UF = ini.texto(sec, "UF");
      break;
    case teCancInsucessoEntregaNFe:
      // This replaces the author code LerFromIni has just read, whose default is 0, by one that
      // defaults to 92.
      det.cOrgaoAutor = ini.inteiro32(sec, "cOrgaoAutor", 92);
      det.nProtEvento = ini.texto(sec, "nProtEvento");
      break;
    case teConcFinanceira:
      for (int i = 1; i <= 999; ++i) {
        const std::string s = secao("dePag", i, 3);
        const std::string vPag = ini.texto(s, "vPag", "FIM");
        // The amount decides whether the payment exists; a section that has the other keys but no
        // digit in vPag ends the list.
        if (!temDigito(vPag)) break;
        auto& pag = det.detPag.New();
        pag.indPag = converter(StrToIndpag, ini.texto(s, "indPag"));
        pag.tPag = converter(StrToFormaPagamento, ini.texto(s, "tPag", "01"));
        pag.xPag = ini.texto(s, "xPag");
        // Unlike an item's quantity, an amount that has digits but is no number becomes 0 and does
        // not raise.
        pag.vPag = platform::Currency::fromDouble(nfe::StringToFloatDef(vPag, 0));
        // Read with the date-time rules, so a malformed date raises; only the date is kept.
        pag.dPag = ini.dataHora(s, "dPag").date;
        pag.CNPJPag = ini.texto(s, "CNPJPag");
        pag.UFPag = ini.texto(s, "UFPag");
        pag.CNPJIF = ini.texto(s, "CNPJIF");
        pag.tBand = converter(StrToBandeiraCartao, ini.texto(s, "tBand"));
        pag.cAut = ini.texto(s, "cAut");
        pag.CNPJReceb = ini.texto(s, "CNPJReceb");
        pag.UFReceb = ini.texto(s, "UFReceb");
      }
      break;
    case teCancConcFinanceira:
      det.nProtEvento = ini.texto(sec, "nProtEvento");
      break;
    default:
      break;
  }
}

}  // namespace

bool EventoNFe::LerXML(const std::string& CaminhoArquivo) {
  return LerXMLFromString(nfe::CarregarArquivoTexto(CaminhoArquivo));
}

bool EventoNFe::LerXMLFromString(const std::string& AXML) {
  // A separate reader parses the text, and its results are then copied into a new entry, so the
  // events already in the batch are not touched.
  RetEventoNFe leitor;
  leitor.XmlRetorno = AXML;
  const bool lido = leitor.LerXml();

  InfEventoCollectionItem& entrada = Evento.New();
  // The text is kept exactly as received, even when it could not be read.
  entrada.XML = AXML;
  const InfEvento& lidoEvento = leitor.InfEvento;
  InfEvento& evento = entrada.InfEvento;
  evento.id = lidoEvento.id;
  evento.setcOrgao(lidoEvento.getcOrgao());
  evento.tpAmb = lidoEvento.tpAmb;
  evento.CNPJ = lidoEvento.CNPJ;
  evento.chNFe = lidoEvento.chNFe;
  evento.dhEvento = lidoEvento.dhEvento;
  evento.tpEvento = lidoEvento.tpEvento;
  evento.nSeqEvento = lidoEvento.nSeqEvento;
  evento.versaoEvento = lidoEvento.versaoEvento;

  // Every detail field the reader fills; the rest stays empty.
  const DetEvento& de = lidoEvento.detEvento;
  DetEvento& para = evento.detEvento;
  para.descEvento = de.descEvento;
  para.xCorrecao = de.xCorrecao;
  // Through the setter, an event of any type that came without this text ends up holding the
  // correction letter's wording. That does not reach the message of other types, since only teCCe
  // writes the stored text.
  para.setxCondUso(de.xCondUso());
  para.nProt = de.nProt;
  para.xJust = de.xJust;
  para.cOrgaoAutor = de.cOrgaoAutor;
  para.tpAutor = de.tpAutor;
  para.verAplic = de.verAplic;
  para.dhEmi = de.dhEmi;
  para.tpNF = de.tpNF;
  para.IE = de.IE;
  para.dest = de.dest;
  para.vNF = de.vNF;
  para.vICMS = de.vICMS;
  para.vST = de.vST;
  para.dhEntrega = de.dhEntrega;
  para.nDoc = de.nDoc;
  para.xNome = de.xNome;
  para.latGPS = de.latGPS;
  para.longGPS = de.longGPS;
  para.hashComprovante = de.hashComprovante;
  para.dhHashComprovante = de.dhHashComprovante;
  para.nProtEvento = de.nProtEvento;
  para.tpAutorizacao = de.tpAutorizacao;
  para.dhTentativaEntrega = de.dhTentativaEntrega;
  para.nTentativa = de.nTentativa;
  para.tpMotivo = de.tpMotivo;
  para.xJustMotivo = de.xJustMotivo;
  para.hashTentativaEntrega = de.hashTentativaEntrega;
  para.dhHashTentativaEntrega = de.dhHashTentativaEntrega;
  // Only the first party is kept, which agrees with the limit of one that gerarDetEvento applies.
  if (!de.autXML.empty()) para.autXML.New().CNPJCPF = de.autXML.Items(0).CNPJCPF;

  // A filled URI is what makes gerarEvento write the signature group, so the four values are
  // carried over together.
  entrada.signature.URI = leitor.signature.URI;
  entrada.signature.DigestValue = leitor.signature.DigestValue;
  entrada.signature.SignatureValue = leitor.signature.SignatureValue;
  entrada.signature.X509Certificate = leitor.signature.X509Certificate;

  // Only the first answer in the document is taken. Without any, the entry keeps the initial
  // values of its RetInfEvento.
  if (!leitor.retEvento.empty()) {
    const RetInfEvento& r = leitor.retEvento.Items(0).RetInfEvento;
    RetInfEvento& ret = entrada.RetInfEvento;
    ret.Id = r.Id;
    ret.tpAmb = r.tpAmb;
    ret.verAplic = r.verAplic;
    ret.cOrgao = r.cOrgao;
    ret.cStat = r.cStat;
    ret.xMotivo = r.xMotivo;
    ret.chNFe = r.chNFe;
    ret.tpEvento = r.tpEvento;
    ret.xEvento = r.xEvento;
    ret.nSeqEvento = r.nSeqEvento;
    ret.cOrgaoAutor = r.cOrgaoAutor;
    ret.CNPJDest = r.CNPJDest;
    ret.emailDest = r.emailDest;
    ret.dhRegEvento = r.dhRegEvento;
    ret.nProt = r.nProt;
    ret.XML = r.XML;
  }
  return lido;
}

bool EventoNFe::LerFromIni(const std::string& AIniString, bool CCe) {
  // The batch is emptied before the argument is examined, so a call that raises does not bring the
  // old events back. Events read before a bad date further on stay in the batch.
  Evento.Clear();
  const LeitorIni ini(textoIni(AIniString));
  // The batch number under EVENTO wins, the one under CCE serves as its default, and 0 remains
  // when neither can be read.
  idLote = ini.inteiro("EVENTO", "idLote", ini.inteiro("CCE", "idLote", 0));

  for (int n = 1; n <= 999; ++n) {
    const std::string sec = secao("EVENTO", n, 3);
    const std::string chave = ini.texto(sec, "chNFe", "FIM");
    // The access key decides whether an event exists: the first section without one ends the
    // batch, even if higher numbers follow.
    if (chave == "FIM" || chave.empty()) break;

    InfEvento& evento = Evento.New().InfEvento;
    evento.chNFe = chave;
    evento.setcOrgao(ini.inteiro32(sec, "cOrgao", 0));
    evento.CNPJ = ini.texto(sec, "CNPJ");
    evento.dhEvento = ini.dataHora(sec, "dhEvento");
    // With CCe the tpEvento key is not read at all, so a text that names another type still gives
    // correction letters.
    evento.tpEvento = CCe ? teCCe : converter(StrToTpEventoNFe, ini.texto(sec, "tpEvento"));
    evento.nSeqEvento = ini.inteiro32(sec, "nSeqEvento", 1);
    evento.versaoEvento = ini.texto(sec, "versaoEvento", "1.00");

    DetEvento& det = evento.detEvento;
    det.cOrgaoAutor = ini.inteiro32(sec, "cOrgaoAutor", 0);
    det.verAplic = ini.texto(sec, "verAplic", "1.0");
    // The advance-issue event shares almost nothing with the others, so its keys are read here and
    // the correction and cancellation texts are skipped.
    if (evento.tpEvento == teEPECNFe) {
      det.tpAutor = converter(StrToTipoAutor, ini.texto(sec, "tpAutor", "1"));
      det.dhEmi = ini.dataHora(sec, "dhEmi");
      det.tpNF = converter(StrToTpNF, ini.texto(sec, "tpNF", "1"));
      det.IE = ini.texto(sec, "IE");
      // The recipient sits in a single section without a number, so several advance-issue events
      // in one text would all get the same recipient.
      det.dest.UF = ini.texto("DEST", "DestUF");
      det.dest.CNPJCPF = ini.texto("DEST", "DestCNPJCPF");
      det.dest.IE = ini.texto("DEST", "DestIE");
      det.vNF = platform::Currency::fromDouble(ini.decimal(sec, "vNF"));
      det.vICMS = platform::Currency::fromDouble(ini.decimal(sec, "vICMS"));
      det.vST = platform::Currency::fromDouble(ini.decimal(sec, "vST"));
    } else {
      det.xCorrecao = ini.texto(sec, "xCorrecao");
      det.setxCondUso(ini.texto(sec, "xCondUso"));
      det.nProt = ini.texto(sec, "nProt");
      det.xJust = ini.texto(sec, "xJust");
      det.chNFeRef = ini.texto(sec, "chNFeRef");
      det.nProtEvento = ini.texto(sec, "nProtEvento");
    }
    // This has to come after the common fields: for the failed-delivery types it sets cOrgaoAutor
    // again, and the earlier read with default 0 would otherwise undo the 92.
    lerListas(ini, sec, evento.tpEvento, det);
  }
  // Failures leave as exceptions, so a normal return is true, even when no event was found.
  return true;
}

}  // namespace fiscal::webservices
