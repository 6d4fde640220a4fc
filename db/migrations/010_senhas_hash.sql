-- Brings a database of version 9 to version 10: the users' passwords are kept as salted slow hashes
-- ("$pbkdf2-sha256$<rounds>$<salt>$<hash>", see platform/senha_hash.h), never in clear, so a backup,
-- the free query's account or a copy of the table no longer hand out every login's password.
--
-- The column is widened for the hash. The passwords already stored are hashed in place by
-- vondrel_hash_senhas, which scripts/dbserver.sh (start, install) runs after these statements and
-- before it records the version: SQL alone has no salted slow hash. A row that already holds a hash
-- is left as it is, so the migration can run again over itself.

ALTER TABLE usuario
  MODIFY SENHA_USER VARCHAR(255);
