-- Brings a database of version 16 to version 17: the database's identity and the record of its
-- restores.
-- identidade_banco holds one row (ID 1): a random identity made when the database is made (or
-- brought to this version), and made anew by every restore of a backup (scripts/dbserver.sh
-- restore), which sets ORIGEM to 'restaurado'. A station that remembers the identity it last ran
-- against tells a restored database from the one it knew, although the backup carried the rows.
-- restauracao_registro gets, at each restore, the backup's last authorised number per model and
-- series: the notes above them were authorised after the backup and are missing from the books.
-- Both are written by the server script alone; the stations may read them.

CREATE TABLE IF NOT EXISTS identidade_banco (
  ID INT NOT NULL,
  IDENTIDADE VARCHAR(36) NOT NULL,
  CRIADO_EM DATETIME NOT NULL,
  ORIGEM VARCHAR(20) NOT NULL,
  PRIMARY KEY (ID),
  CONSTRAINT ck_identidade_banco_uma_linha CHECK (ID = 1)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

INSERT IGNORE INTO identidade_banco (ID, IDENTIDADE, CRIADO_EM, ORIGEM) VALUES (1, UUID(), NOW(), 'criado');

CREATE TABLE IF NOT EXISTS restauracao_registro (
  RESTAURACAO_ID INT NOT NULL AUTO_INCREMENT,
  DATA DATETIME NOT NULL,
  ARQUIVO VARCHAR(255) NOT NULL,
  MODELO INT NOT NULL,
  SERIE INT NOT NULL,
  ULTIMO_NUMERO INT NOT NULL,
  PRIMARY KEY (RESTAURACAO_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
