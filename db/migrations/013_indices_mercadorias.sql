-- Brings a database of version 12 to version 13: a person's goods ("Mercadorias") read one period
-- of the person's notes and documents, oldest first (date, then number), a page at a time. The
-- person's key gains the date and the number, so the server reads the period straight from the
-- key in the list's order and stops at the page, where the key on the person alone made it read
-- the person's whole history and sort it (the consumer without a name holds every anonymous sale).
-- Each new key starts with the person, so it serves every read by person the old one served; the
-- old one goes, or the server could take it by its single column and read the whole history again.
-- Nothing in the rows changes; each statement can run again over a database that has it.

ALTER TABLE nota
  ADD INDEX IF NOT EXISTS idx_nota_cadastro_data_numero (CADASTRO_ID, DATA, NUM_NOTA),
  DROP INDEX IF EXISTS idx_nota_cadastro;

ALTER TABLE nfe_dados
  ADD INDEX IF NOT EXISTS idx_nfe_dados_cadastro_data_numero (CADASTRO_ID, DATA_EMI, NUMERO),
  DROP INDEX IF EXISTS idx_nfe_dados_cadastro;
