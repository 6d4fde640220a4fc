-- Brings a database of version 27 to version 28: an account made or moved to another level by the
-- users window gets its level's bound on a statement's time (MAX_STATEMENT_TIME: level 1 900 s,
-- level 2 300 s, level 3 60 s), as the accounts scripts/dbserver.sh makes: a forgotten or killed
-- query of a cashier's session does not run for ever. The accounts already there get it at the
-- server script's next start.

DELIMITER //

-- Gives every host entry of account p_conta the role of level p_nivel as its only role of this
-- database (and the free query's role too at level 1), active at connect, and the level's bound on
-- a statement's time (MAX_STATEMENT_TIME), so an account the users window makes or moves to
-- another level is bounded like those the server script makes. Changes only what differs, so
-- running it again changes nothing.
CREATE OR REPLACE PROCEDURE vondrel_acertar_papeis(IN p_conta VARCHAR(128) CHARACTER SET utf8mb3, IN p_nivel INT)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_papel VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin
    DEFAULT CONCAT(DATABASE(), '#nivel', LEAST(GREATEST(COALESCE(p_nivel, 3), 1), 3));
  DECLARE v_leitura VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin
    DEFAULT IF(p_nivel = 1, CONCAT(DATABASE(), '#leitura'), '');
  DECLARE v_prefixo VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin DEFAULT CONCAT(DATABASE(), '#');
  -- The longest a statement of the level's sessions runs, in seconds (scripts/dbserver/accounts.sh
  -- gives the accounts it makes the same: STATEMENT_SECONDS).
  DECLARE v_tempo INT DEFAULT ELT(LEAST(GREATEST(COALESCE(p_nivel, 3), 1), 3), 900, 300, 60);
  FOR h IN (SELECT Host, JSON_VALUE(Priv, '$.default_role') AS papel_padrao,
                   COALESCE(CAST(JSON_VALUE(Priv, '$.max_statement_time') AS DECIMAL(20, 6)), 0) AS tempo
              FROM mysql.global_priv WHERE User = p_conta) DO
    FOR r IN (SELECT Role FROM mysql.roles_mapping
               WHERE User = p_conta AND Host = h.Host AND LEFT(Role, CHAR_LENGTH(v_prefixo)) = v_prefixo
                 AND Role <> v_papel AND Role <> v_leitura) DO
      EXECUTE IMMEDIATE CONCAT('REVOKE ', QUOTE(r.Role), ' FROM ', QUOTE(p_conta), '@', QUOTE(h.Host));
    END FOR;
    IF NOT EXISTS (SELECT 1 FROM mysql.roles_mapping WHERE User = p_conta AND Host = h.Host AND Role = v_papel) THEN
      EXECUTE IMMEDIATE CONCAT('GRANT ', QUOTE(v_papel), ' TO ', QUOTE(p_conta), '@', QUOTE(h.Host));
    END IF;
    IF v_leitura <> '' AND NOT EXISTS (SELECT 1 FROM mysql.roles_mapping
                                        WHERE User = p_conta AND Host = h.Host AND Role = v_leitura) THEN
      EXECUTE IMMEDIATE CONCAT('GRANT ', QUOTE(v_leitura), ' TO ', QUOTE(p_conta), '@', QUOTE(h.Host));
    END IF;
    IF NOT (h.papel_padrao <=> v_papel) THEN
      EXECUTE IMMEDIATE CONCAT('SET DEFAULT ROLE ', QUOTE(v_papel), ' FOR ', QUOTE(p_conta), '@', QUOTE(h.Host));
    END IF;
    IF h.tempo <> v_tempo THEN
      EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(p_conta), '@', QUOTE(h.Host), ' WITH MAX_STATEMENT_TIME ', v_tempo);
    END IF;
  END FOR;
END //

DELIMITER ;
