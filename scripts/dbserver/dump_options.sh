# shellcheck shell=bash
# Part of dbserver.sh: the dump tool's options of each dump the script makes, in one place.
#
# Every dump reads the database in one consistent read (--single-transaction: nothing is locked,
# the tills sell on), and carries the documents' archive (nfe_xml, gzip bytes) as the bytes it
# holds, in the binary character set, as the exit backup's archive files do: a blob in
# hexadecimal doubles on the wire and on disk. None uses --hex-blob. The text columns travel in the
# same character set, byte for byte as the server stores them; the dump writes the character set
# it read each table and routine in before creating it.

# Prints the options of dump $1, one a line:
#   seed             the copy of the primary a standby is made from (start --standby-of): the
#                    tables, routines, triggers and events, and the primary's GTID position as a
#                    comment
#   antes-de-trocar  the safety copy restore --replace writes before it replaces a database: the
#                    tables alone (the routines and triggers come from db/ at a restore)
dump_options() {
  case $1 in
    seed)
      printf '%s\n' --single-transaction --default-character-set=binary --gtid --master-data=2 --routines \
        --triggers --events --max-allowed-packet=1G
      ;;
    antes-de-trocar)
      printf '%s\n' --single-transaction --default-character-set=binary --max-allowed-packet=1G -c -e \
        --skip-routines --skip-triggers
      ;;
    *)
      echo "dbserver.sh: dump_options: dump desconhecido: $1" >&2
      return 1
      ;;
  esac
}

# The names dump_options knows, one a line (read by the tests).
# shellcheck disable=SC2317 # run by the tests, not by the script
dump_names() {
  printf '%s\n' seed antes-de-trocar
}
