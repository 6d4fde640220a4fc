#pragma once
// The modes of bench_component; each reads its own arguments. Results go to `out`, timings to `err`.

#include <iosfwd>
#include <span>

namespace bench {

using Mode = int (*)(std::span<char*> args, std::ostream& out, std::ostream& err);

// settings write FILE [--section S] [--chave KEY] [--set Group.Setting=VALUE]...
// settings show [--ini FILE] [--chave KEY] [--set Group.Setting=VALUE]...
int settingsMode(std::span<char*> args, std::ostream& out, std::ostream& err);
// path --kind nfe|evento|inu|download [--cnpj X] [--ie Y] [--modelo 0|55|65] [--data YYYY-MM-DD]
//      [--switches cnpj,ie,modelo,ano,mes,dia,literal] [--tpevento CODE] [--nome XNOME]
//      [--separar-por-nome]
int pathMode(std::span<char*> args, std::ostream& out, std::ostream& err);
// mail: builds a message with the e-mail component and sends or saves it.
int mailMode(std::span<char*> args, std::ostream& out, std::ostream& err);
// addr [--ini FILE] [--schemas DIR] (--all | MODEL AUTHORITY ENV SERVICE VERSION)
int addrMode(std::span<char*> args, std::ostream& out, std::ostream& err);
// qrcode [--tz ±hh:mm] [--ini FILE] < lines of the NFC-e's fields
int qrcodeMode(std::span<char*> args, std::ostream& out, std::ostream& err);
// contingencia FILE...
int contingenciaMode(std::span<char*> args, std::ostream& out, std::ostream& err);
// load [--gerar] [--repeat N] [--out DIR] PATH...
int loadMode(std::span<char*> args, std::ostream& out, std::ostream& err);
// rules [--now YYYY-MM-DDThh:mm:ss] [--uf UF] [--ambiente 1|2] [--forma N] [--repeat N] FILE...
//       (no FILE: lines FILE<TAB>NOW<TAB>UF<TAB>AMBIENTE<TAB>FORMA from standard input)
int rulesMode(std::span<char*> args, std::ostream& out, std::ostream& err);
// sign --pfx FILE --password TEXT [--out DIR] FILE...
int signMode(std::span<char*> args, std::ostream& out, std::ostream& err);
// ini [--from-ini] [--repeat N] --out DIR PATH...
int iniMode(std::span<char*> args, std::ostream& out, std::ostream& err);

}  // namespace bench
