-- Brings a database of version 17 to version 18: the exit backup is made by one station of the
-- shop, and each exit backup's outcome is kept where every station reads it.
--
-- parametros names the station that makes the exit backup: its identifier (the one of its root
-- folder's estacao.id) and the computer's name, shown in the parameters window. Empty until the
-- first station making an exit backup names itself there.
--
-- backup_saida holds one row per date: the station that made it, the files written (the daily file
-- and the archive files it added), their bytes, the highest archive id the backup holds, and the
-- result: 'iniciado' while it runs, 'ok', or 'falhou' with the reason the next login shows. Its key
-- is the date, so two stations exiting at once never both dump.

ALTER TABLE parametros
  ADD COLUMN IF NOT EXISTS BACKUP_ESTACAO VARCHAR(64) NULL,
  ADD COLUMN IF NOT EXISTS BACKUP_ESTACAO_NOME VARCHAR(100) NULL;

CREATE TABLE IF NOT EXISTS backup_saida (
  DATA DATE NOT NULL,
  ESTACAO VARCHAR(64) NOT NULL,
  ESTACAO_NOME VARCHAR(100) NOT NULL DEFAULT '',
  RESULTADO VARCHAR(10) NOT NULL,
  MOTIVO VARCHAR(1000) NOT NULL DEFAULT '',
  ARQUIVOS VARCHAR(2000) NOT NULL DEFAULT '',
  BYTES BIGINT NOT NULL DEFAULT 0,
  ARQUIVO_XML_ATE BIGINT NOT NULL DEFAULT 0,
  INICIO DATETIME NOT NULL,
  FIM DATETIME NULL,
  PRIMARY KEY (DATA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
