-- Brings a database of version 7 to version 8: the NF-e and NFC-e browsers' key gains the note's
-- number, the last column of their order (newest issue date first, then the highest number). The
-- server then reads a period backwards along the key and stops at the page the grid asks for,
-- where the key without the number made it read and sort every note of the period (a year of a
-- busy shop's NFC-e: 100,000 rows for a page of 100). The key it replaces is its own prefix, so
-- every other read of a kind over a period (the NFC-e reports, the accountant's export) keeps an
-- index. Nothing in the rows changes; each statement can run again over a database that has it.

CREATE INDEX IF NOT EXISTS idx_nfe_dados_tipo_data_numero ON nfe_dados (TIPOIMPRESSAO, DATA_EMI, NUMERO);

DROP INDEX IF EXISTS idx_nfe_dados_tipo_data ON nfe_dados;
