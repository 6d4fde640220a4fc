#pragma once
// The options of every dump the program makes, in one table: the manual backup, and the exit
// backup's daily file and archive files (app/backup_saida.h). The server script's own dumps (the
// standby's seed, the safety copy before a replacing restore) name theirs in scripts/dbserver/.
//
// Every dump is one consistent read inside a transaction (no table is locked, tills keep selling)
// and its session is free of the account's bound on a statement's time. Every dump reads and
// writes its rows in the binary character set: the documents' archive (nfe_xml, gzip bytes in a
// blob) and every other blob travel as the bytes they are, never doubled into hexadecimal, and
// text columns travel as the bytes the server keeps. scripts/dbserver.sh restore loads such a file
// byte for byte, and still loads the hexadecimal blobs of earlier versions' backups.

#include <string>
#include <vector>

namespace opcoes_de_copia {

enum class Copia { Manual, Diario, ArquivoXml };

struct Linha {
  Copia copia;
  const char* nome;                   // what the dump is, for messages and tests
  std::vector<std::string> opcoes;    // the options every run of this dump takes
  bool levaArquivo;                   // whether it holds the archive's rows (nfe_xml)
  bool levaBlobs;                     // whether its rows hold blobs (the archive's or others)
};

// One line per dump the program makes.
const std::vector<Linha>& tabela();
const std::vector<std::string>& opcoes(Copia copia);

// The whole argument list of each dump of database `banco`:
// - the manual backup: every table and its rows, with the CREATE DATABASE and USE of `banco`;
std::vector<std::string> manual(const std::string& banco);
// - the exit backup's daily file: every table, the rows of all but the archive (nfe_xml) and the
//   exit backups' own outcome rows (backup_saida);
std::vector<std::string> diario(const std::string& banco);
// - an exit backup's archive file: the archive rows of ids primeiro..ultimo, without their table's
//   definition.
std::vector<std::string> arquivoXml(const std::string& banco, long long primeiro, long long ultimo);

}  // namespace opcoes_de_copia
