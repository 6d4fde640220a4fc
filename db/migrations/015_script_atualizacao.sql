-- Brings a database of version 14 to version 15: the update script beside the program (a data
-- correction delivered as <program>script.sql) leaves one row per script applied, written in the
-- same transaction as the script's statements. The digest of the file's bytes is unique, so a
-- script lands once per database whichever station (or how many at once) finds it: the second
-- one's insert waits on the first's row, then finds it and applies nothing.

CREATE TABLE IF NOT EXISTS script_atualizacao (
  SCRIPT_ATUALIZACAO_ID INT NOT NULL AUTO_INCREMENT,
  ARQUIVO VARCHAR(255) NOT NULL,
  SHA256 CHAR(64) NOT NULL,
  USUARIO VARCHAR(50) NOT NULL,
  ESTACAO VARCHAR(64) NOT NULL,
  APLICADO DATETIME NOT NULL,
  PRIMARY KEY (SCRIPT_ATUALIZACAO_ID),
  UNIQUE KEY uq_script_atualizacao_sha256 (SHA256)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
