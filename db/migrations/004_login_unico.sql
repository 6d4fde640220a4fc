-- Brings a database of version 3 to version 4: a login belongs to one user. The login window finds
-- a user by LOGIN_USER, so two users with one login (two stations creating them at once, or typed
-- twice) made one of them unreachable, or let either password in; the unique key keeps it from
-- happening again, also when two stations save at once.
--
-- A database that already holds repeated logins keeps the login on its first user (the lowest
-- USUARIO_ID) and renames each later one to LOGIN + "_" + its USUARIO_ID (the login cut, when
-- needed, so the name fits the column's 45 characters). Logins compare as the column does (without
-- regard to letter case or trailing blanks), as the unique key will. Each renaming is written to the
-- migrations' log, schema_versao_log, under version 4: an administrator reads there which users
-- log in under another name now.
--
-- Each statement can run again over a database it has already changed: the log is written before
-- the renaming and only for renamings not logged yet, the renaming finds only logins still
-- repeated, and the key is added only when missing.

CREATE TABLE IF NOT EXISTS schema_versao_log (
  SCHEMA_VERSAO_LOG_ID INT NOT NULL AUTO_INCREMENT,
  VERSAO INT NOT NULL,
  TEXTO VARCHAR(500) NOT NULL,
  REGISTRADO DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (SCHEMA_VERSAO_LOG_ID),
  KEY idx_schema_versao_log_versao (VERSAO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

INSERT INTO schema_versao_log (VERSAO, TEXTO)
SELECT 4, r.TEXTO
  FROM (SELECT u.USUARIO_ID,
               CONCAT('Usuário ', u.USUARIO_ID, ' (', u.NOME_USER, '): login "', u.LOGIN_USER,
                      '" renomeado para "', CONCAT(LEFT(u.LOGIN_USER, 44 - CHAR_LENGTH(u.USUARIO_ID)), '_',
                                                   u.USUARIO_ID),
                      '"; o login "', p.LOGIN_USER, '" fica com o usuário ', p.USUARIO_ID, '.') AS TEXTO
          FROM usuario u
          JOIN (SELECT LOGIN_USER, MIN(USUARIO_ID) AS PRIMEIRO
                  FROM usuario
                 WHERE LOGIN_USER IS NOT NULL
                 GROUP BY LOGIN_USER
                HAVING COUNT(*) > 1) d
            ON u.LOGIN_USER = d.LOGIN_USER AND u.USUARIO_ID > d.PRIMEIRO
          JOIN usuario p ON p.USUARIO_ID = d.PRIMEIRO) r
 WHERE NOT EXISTS (SELECT 1 FROM schema_versao_log l WHERE l.VERSAO = 4 AND l.TEXTO = r.TEXTO)
 ORDER BY r.USUARIO_ID;

UPDATE usuario u
  JOIN (SELECT LOGIN_USER, MIN(USUARIO_ID) AS PRIMEIRO
          FROM usuario
         WHERE LOGIN_USER IS NOT NULL
         GROUP BY LOGIN_USER
        HAVING COUNT(*) > 1) d
    ON u.LOGIN_USER = d.LOGIN_USER AND u.USUARIO_ID > d.PRIMEIRO
   SET u.LOGIN_USER = CONCAT(LEFT(u.LOGIN_USER, 44 - CHAR_LENGTH(u.USUARIO_ID)), '_', u.USUARIO_ID);

ALTER TABLE usuario
  ADD UNIQUE KEY IF NOT EXISTS uk_usuario_login (LOGIN_USER);
