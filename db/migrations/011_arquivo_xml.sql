-- Brings a database of version 10 to version 11: the shop's fiscal documents are kept in the
-- database, so that every computer sharing it reads the same signed notes, authorised notes, events
-- and voidings, and every backup carries them (frontend/dados/arquivo_xml.h).
--
-- One row per document, inserted and never changed: the bytes as one gzip stream (XML), their
-- SHA-256 and count. CHAVE_UNICA is the document's slot, written by the program: a signed version
-- per key and digest, one authorised document per key, an event per key, type and sequence, one
-- row per voiding. Two stations storing one slot at once leave one row. The table is made only
-- when missing, so the migration can run again over itself (a start stopped part-way).

CREATE TABLE IF NOT EXISTS nfe_xml (
  NFE_XML_ID BIGINT NOT NULL AUTO_INCREMENT,
  NFE_DADOS_ID INT NULL,
  CHAVE VARCHAR(44) NOT NULL,
  TIPO VARCHAR(12) NOT NULL,
  TP_EVENTO INT NULL,
  N_SEQ_EVENTO INT NULL,
  PROTOCOLO VARCHAR(20) NULL,
  DIGEST_VALUE VARCHAR(64) COLLATE utf8mb4_bin NULL,
  SHA256 CHAR(64) NOT NULL,
  TAMANHO INT NOT NULL,
  XML LONGBLOB NOT NULL,
  DATA_HORA DATETIME NOT NULL,
  CHAVE_UNICA VARCHAR(120) COLLATE utf8mb4_bin NOT NULL,
  PRIMARY KEY (NFE_XML_ID),
  UNIQUE KEY uq_nfe_xml_chave_unica (CHAVE_UNICA),
  KEY idx_nfe_xml_nfe_dados (NFE_DADOS_ID),
  KEY idx_nfe_xml_chave (CHAVE, TIPO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
